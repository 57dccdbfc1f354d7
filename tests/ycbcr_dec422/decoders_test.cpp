// Every decoder against its scalar reference, byte for byte, over widths that
// cover every block and tail switch, several heights, padded, misaligned and
// negative strides, with the bytes around each destination watched.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "reference.h"

namespace {

using Planes = std::vector<kit::Plane>;
using RowBytes = std::function<size_t(int)>;
// Passed to the decoders that take an alpha argument and expected back in the fourth byte of their
// pixels. It is neither 0 nor 255, so a decoder that wrote one of those constants instead of its
// argument would fail the comparison.
constexpr uint8_t kAlpha = 0xA5;

// Plane pointers and strides of one call.
struct Args {
    // The tests value-initialise Args, so slots beyond a form's planes stay null here and zero in
    // the strides.
    const uint8_t* s[3];
    int32_t ss[3];
    uint8_t* d[3];
    int32_t ds[3];
};

// One decoder under test, paired with the reference that predicts its output. Both tests work only
// through this table entry, so a decoder is added by adding a Form, not a test.
struct Form {
    // Also used as the GoogleTest parameter name, so it must be unique and made of letters, digits
    // and underscores.
    std::string name;
    // Smallest width the form is run with. The geometry sweep skips narrower widths and the
    // guard-page test starts here.
    int minWidth;
    // One entry per plane, giving its bytes per row for a width; the vector's length is therefore
    // the plane count.
    std::vector<RowBytes> src, dst;
    std::function<StatusCode(const Args& a, int w, int h)> call;
    // Writes the expected bytes of row y into the destination planes.
    std::function<void(const Planes& s, Planes& d, int w, int y)> ref;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would dump the raw bytes of the struct.
void PrintTo(const Form& s, std::ostream* os) { *os << s.name; }

size_t bytes1(int w) { return size_t(w); }
// An odd width leaves two bytes for the last pixel: width 5 gives 10 bytes, which is two whole
// pairs, one luma byte and one chroma byte.
size_t bytes2(int w) { return size_t(2 * w); }
size_t bytes3(int w) { return size_t(3 * w); }
size_t bytes4(int w) { return size_t(4 * w); }
// Rounds down, so width 5 has 2 chroma bytes and none for the fifth pixel.
size_t half(int w) { return size_t(w / 2); }
// Rounds down: width 7 has a single chroma byte, and widths below 4 have none.
size_t quarter(int w) { return size_t(w / 4); }

// ---- 4:4:4 ----------------------------------------------------------------
using P3C = StatusCode (*)(const uint8_t* const[3], int32_t, uint8_t*, int32_t, RegionSize);
using P3C4 = StatusCode (*)(const uint8_t* const[3], int32_t, uint8_t*, int32_t, RegionSize, uint8_t);
using CC = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, RegionSize);
using CC4 = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, RegionSize, uint8_t);

// Vector rule on pixels below count(w), exact rule on the rest.
struct Split {
    // count(w) is where the rule changes. With by4 and width 10, pixels 0 to 7 follow vec and
    // pixels 8 and 9 follow exact.
    ref::Rule vec, exact;
    int (*count)(int);
    ref::RGB at(int x, int w, int y, int cb, int cr) const {
        return x < count(w) ? vec(y, cb, cr) : exact(y, cb, cr);
    }
};

// Predicts one interleaved row from three full-resolution planes. ch is the byte step between
// pixels; three-channel callers pass -1 for alpha because their pixels have no fourth byte.
void ref444Planar(const Planes& s, uint8_t* q, int w, int y, const Split& sp, bool bgr, int ch,
                  int alpha) {
    for (int x = 0; x < w; ++x)
        ref::put(q + ch * x, sp.at(x, w, s[0].row(y)[x], s[1].row(y)[x], s[2].row(y)[x]), bgr, alpha);
}

// The decoder takes one source stride for all three planes, so ss[0] stands for them all. That
// holds because the three planes have equal row bytes and the tests build them with the same
// layout.
Form planar444(std::string name, P3C fn, bool bgr, Split sp) {
    return {name, 1, {bytes1, bytes1, bytes1}, {bytes3},
            [fn](const Args& a, int w, int h) {
                return fn(a.s, a.ss[0], a.d[0], a.ds[0], {w, h});
            },
            [bgr, sp](const Planes& s, Planes& d, int w, int y) {
                ref444Planar(s, d[0].row(y), w, y, sp, bgr, 3, -1);
            }};
}

// As planar444, but with four bytes per pixel and kAlpha both passed to the decoder and expected
// by the reference.
Form planar444C4(std::string name, P3C4 fn, bool bgr, Split sp) {
    return {name, 1, {bytes1, bytes1, bytes1}, {bytes4},
            [fn](const Args& a, int w, int h) {
                return fn(a.s, a.ss[0], a.d[0], a.ds[0], {w, h}, kAlpha);
            },
            [bgr, sp](const Planes& s, Planes& d, int w, int y) {
                ref444Planar(s, d[0].row(y), w, y, sp, bgr, 4, kAlpha);
            }};
}

// ---- planar 4:2:2 and 4:1:1 -------------------------------------------------
using P3S = StatusCode (*)(const uint8_t* const[3], const int32_t[3], uint8_t*, int32_t, RegionSize);
using P3S4 = StatusCode (*)(const uint8_t* const[3], const int32_t[3], uint8_t*, int32_t, RegionSize,
                            uint8_t);

// The minimum width is 2 because at width 1 the chroma planes would have no bytes. At width 35 the
// reference uses q12 for pixels 0 to 31, folded for 32 and 33, and leaves pixel 34 alone; the
// comparison then expects the destination's earlier random bytes there.
Form planar422(std::string name, P3S fn, bool bgr) {
    return {name, 2, {bytes1, half, half}, {bytes3},
            [fn](const Args& a, int w, int h) {
                return fn(a.s, a.ss, a.d[0], a.ds[0], {w, h});
            },
            [bgr](const Planes& s, Planes& d, int w, int y) {
                // The last pixel of an odd row is left as it was.
                for (int x = 0; x < w / 2 * 2; ++x) {
                    const int yy = s[0].row(y)[x], cb = s[1].row(y)[x / 2], cr = s[2].row(y)[x / 2];
                    ref::put(d[0].row(y) + 3 * x,
                             x < w / 16 * 16 ? ref::q12(yy, cb, cr) : ref::folded(yy, cb, cr), bgr);
                }
            }};
}

// Needs a width of at least 4, otherwise the tail group would be -1. At width 18, pixels 0 to 15
// take groups 0 to 3 with q12, while pixels 16 and 17 reuse group 3 with exactC.
void ref411(const Planes& s, uint8_t* q, int w, int y, int ch, int alpha) {
    for (int x = 0; x < w; ++x) {
        const int g = x < w / 4 * 4 ? x / 4 : w / 4 - 1;  // tail: last complete group
        const int yy = s[0].row(y)[x], cb = s[1].row(y)[g], cr = s[2].row(y)[g];
        ref::put(q + ch * x, x < w / 4 * 4 ? ref::q12(yy, cb, cr) : ref::exactC(yy, cb, cr), true,
                 alpha);
    }
}

// ---- packed 4:2:2 -----------------------------------------------------------
// Byte positions of Y0, Cb, Y1, Cr in a pair.
struct Order {
    int y0, cb, y1, cr;
};
// In kCbYCr the chroma bytes come first: byte 0 is Cb, 1 is Y0, 2 is Cr and 3 is Y1.
constexpr Order kYCbCr{0, 1, 2, 3}, kYCrCb{0, 3, 2, 1}, kCbYCr{1, 0, 3, 2};

// Y, Cb, Cr of pixel x of a packed row; an odd last pixel as its own half
// pair (ownBoth: its chroma byte as Cb and Cr; otherwise in its own role with
// the other value from the previous pair).
void packedSample(const uint8_t* row, Order o, int w, int x, bool ownBoth, int& y, int& cb, int& cr) {
    // The last pixel of an odd row has an even index, so its half pair starts at byte 2 * x. At
    // width 5 that is byte 8 of 10, and reading a full pair there would run past the row.
    if ((w & 1) && x == w - 1) {
        const uint8_t* q = row + 2 * x;
        y = q[o.y0];
        // Luma sits at byte 0 or 1 of the half pair, so 1 - y0 is the chroma byte beside it.
        const int own = q[1 - o.y0];
        // At width 1 there is no previous pair to borrow from, so the single chroma byte serves as
        // both values even when ownBoth is false.
        if (ownBoth || w == 1) {
            cb = cr = own;
            return;
        }
        // Both chroma values are first taken from the previous whole pair, then the one whose
        // position lies in the first two bytes is replaced by the pixel's own. For kYCrCb at width
        // 5, Cb stays from byte 7 and Cr comes from byte 9.
        const uint8_t* prev = q - 4;
        cb = prev[o.cb];
        cr = prev[o.cr];
        (o.cb < 2 ? cb : cr) = own;
        return;
    }
    // x / 2 picks the pair and the low bit of x picks its luma: pixel 3 uses the pair at byte 4
    // and its Y1, sharing chroma with pixel 2.
    const uint8_t* q = row + 4 * (x / 2);
    y = q[(x & 1) ? o.y1 : o.y0];
    cb = q[o.cb];
    cr = q[o.cr];
}

// Exactly one of fn3 and fn4 may be non-null, and it must agree with ch, which sizes the
// destination rows and sets the reference's pixel step. vecMultiple sets where vec gives way to
// exactA: at width 45 a multiple of 16 switches at pixel 32, a multiple of 8 at pixel 40.
Form packedToPixel(std::string name, Order o, bool bgr, int ch, int vecMultiple, ref::Rule vec,
                   bool ownBoth, int minWidth, CC fn3, CC4 fn4) {
    return {name, minWidth, {bytes2}, {ch == 3 ? RowBytes(bytes3) : RowBytes(bytes4)},
            [fn3, fn4](const Args& a, int w, int h) {
                return fn3 ? fn3(a.s[0], a.ss[0], a.d[0], a.ds[0], {w, h})
                           : fn4(a.s[0], a.ss[0], a.d[0], a.ds[0], {w, h},
                                 kAlpha);
            },
            [=](const Planes& s, Planes& d, int w, int y) {
                // The closure captures by value because the Form outlives this function's
                // parameters.
                for (int x = 0; x < w; ++x) {
                    int yy, cb, cr;
                    packedSample(s[0].row(y), o, w, x, ownBoth, yy, cb, cr);
                    ref::put(d[0].row(y) + ch * x,
                             x < w / vecMultiple * vecMultiple ? vec(yy, cb, cr) : ref::exactA(yy, cb, cr),
                             bgr, ch == 4 ? kAlpha : -1);
                }
            }};
}

using C2P3 = StatusCode (*)(const uint8_t*, int32_t, uint8_t* const[3], int32_t, RegionSize);

// Writes three separate planes that share one destination stride. An odd last pixel keeps its
// chroma byte in its own role, as ownBoth is false; q13b covers whole groups of four pixels and
// folded the rest.
Form packedToPlanes(std::string name, Order o, C2P3 fn) {
    return {name, 1, {bytes2}, {bytes1, bytes1, bytes1},
            [fn](const Args& a, int w, int h) {
                return fn(a.s[0], a.ss[0], a.d, a.ds[0], {w, h});
            },
            [o](const Planes& s, Planes& d, int w, int y) {
                for (int x = 0; x < w; ++x) {
                    int yy, cb, cr;
                    packedSample(s[0].row(y), o, w, x, false, yy, cb, cr);
                    const ref::RGB c = x < w / 4 * 4 ? ref::q13b(yy, cb, cr) : ref::folded(yy, cb, cr);
                    d[0].row(y)[x] = uint8_t(c.r);
                    d[1].row(y)[x] = uint8_t(c.g);
                    d[2].row(y)[x] = uint8_t(c.b);
                }
            }};
}

// Used as Split::count when one rule covers the whole row, so the exact rule is not reached.
int all(int w) { return w; }
int by4(int w) { return w / 4 * 4; }
int by8(int w) { return w / 8 * 8; }

// Builds a fresh table on each call. The rules and block sizes given here are the expected
// behaviour of each decoder, so a change in a decoder's block size or tail arithmetic has to be
// matched in its entry.
std::vector<Form> forms() {
    std::vector<Form> v;
    v.push_back(planar444C4("YCbCrToRGB_8u_P3C4R", vokiYCbCrToRGB_8u_P3C4R, false,
                            {ref::q13, ref::exactA, by8}));
    // Unlike its RGB counterpart above, this form follows q13 to the end of the row.
    v.push_back(planar444C4("YCbCrToBGR_8u_P3C4R", vokiYCbCrToBGR_8u_P3C4R, true,
                            {ref::q13, ref::q13, all}));
    v.push_back(planar444("YCbCrToRGB_8u_P3C3R", vokiYCbCrToRGB_8u_P3C3R, false,
                          {ref::q12, ref::exactA, by4}));
    v.push_back(planar444("YCbCrToBGR_8u_P3C3R", vokiYCbCrToBGR_8u_P3C3R, true,
                          {ref::q12, ref::exactA, by4}));
    // Spelled out because the 4:4:4 helpers write interleaved pixels, while this form writes three
    // planes.
    v.push_back({"YCbCrToRGB_8u_P3R", 1, {bytes1, bytes1, bytes1}, {bytes1, bytes1, bytes1},
                 [](const Args& a, int w, int h) {
                     return vokiYCbCrToRGB_8u_P3R(a.s, a.ss[0], a.d, a.ds[0], {w, h});
                 },
                 [](const Planes& s, Planes& d, int w, int y) {
                     for (int x = 0; x < w; ++x) {
                         const int a = s[0].row(y)[x], b = s[1].row(y)[x], c = s[2].row(y)[x];
                         const ref::RGB o = x < w / 4 * 4 ? ref::q13b(a, b, c) : ref::exactInverse(a, b, c);
                         d[0].row(y)[x] = uint8_t(o.r);
                         d[1].row(y)[x] = uint8_t(o.g);
                         d[2].row(y)[x] = uint8_t(o.b);
                     }
                 }});
    // The split point comes from ref::vectorCountC3 instead of a fixed multiple, so it has to be
    // asked for per width.
    v.push_back({"YCbCrToRGB_8u_C3R", 1, {bytes3}, {bytes3},
                 [](const Args& a, int w, int h) {
                     return vokiYCbCrToRGB_8u_C3R(a.s[0], a.ss[0], a.d[0],
                                                  a.ds[0], {w, h});
                 },
                 [](const Planes& s, Planes& d, int w, int y) {
                     const uint8_t* p = s[0].row(y);
                     for (int x = 0; x < w; ++x) {
                         const int a = p[3 * x], b = p[3 * x + 1], c = p[3 * x + 2];
                         ref::put(d[0].row(y) + 3 * x,
                                  x < ref::vectorCountC3(w) ? ref::q12(a, b, c) : ref::exactA(a, b, c), false);
                     }
                 }});
    // One rule covers the row at every width. The random fill left in the fourth byte of the
    // expected image exposes a decoder that writes there.
    v.push_back({"YCbCrToRGB_8u_AC4R", 1, {bytes4}, {bytes4},
                 [](const Args& a, int w, int h) {
                     return vokiYCbCrToRGB_8u_AC4R(a.s[0], a.ss[0], a.d[0],
                                                   a.ds[0], {w, h});
                 },
                 [](const Planes& s, Planes& d, int w, int y) {
                     const uint8_t* p = s[0].row(y);
                     for (int x = 0; x < w; ++x)  // the fourth byte stays as it was
                         ref::put(d[0].row(y) + 4 * x,
                                  ref::exactInverseTrunc(p[4 * x], p[4 * x + 1], p[4 * x + 2]), false);
                 }});
    v.push_back(planar422("YCbCr422ToRGB_8u_P3C3R", vokiYCbCr422ToRGB_8u_P3C3R, false));
    v.push_back(planar422("YCbCr422ToBGR_8u_P3C3R", vokiYCbCr422ToBGR_8u_P3C3R, true));
    v.push_back(packedToPlanes("YCbCr422ToRGB_8u_C2P3R", kYCbCr, vokiYCbCr422ToRGB_8u_C2P3R));
    v.push_back(packedToPlanes("YCrCb422ToRGB_8u_C2P3R", kYCrCb, vokiYCrCb422ToRGB_8u_C2P3R));
    // Width 4 is the least that gives the chroma planes a byte and ref411 a complete group.
    v.push_back({"YCbCr411ToBGR_8u_P3C3R", 4, {bytes1, quarter, quarter}, {bytes3},
                 [](const Args& a, int w, int h) {
                     return vokiYCbCr411ToBGR_8u_P3C3R(a.s, a.ss, a.d[0], a.ds[0], {w, h});
                 },
                 [](const Planes& s, Planes& d, int w, int y) { ref411(s, d[0].row(y), w, y, 3, -1); }});
    v.push_back({"YCbCr411ToBGR_8u_P3C4R", 4, {bytes1, quarter, quarter}, {bytes4},
                 [](const Args& a, int w, int h) {
                     return vokiYCbCr411ToBGR_8u_P3C4R(a.s, a.ss, a.d[0], a.ds[0], {w, h},
                                                       kAlpha);
                 },
                 [](const Planes& s, Planes& d, int w, int y) {
                     ref411(s, d[0].row(y), w, y, 4, kAlpha);
                 }});
    // name, order, bgr, channels, vector multiple, vector rule, own chroma as both, min width
    v.push_back(packedToPixel("YCbCr422ToRGB_8u_C2C3R", kYCbCr, false, 3, 16, ref::q12, false, 1,
                              vokiYCbCr422ToRGB_8u_C2C3R, nullptr));
    // Starts at width 2, so the single-pixel case is not run for this form, unlike the other
    // packed ones.
    v.push_back(packedToPixel("YCbCr422ToBGR_8u_C2C3R", kYCbCr, true, 3, 16, ref::q12, false, 2,
                              vokiYCbCr422ToBGR_8u_C2C3R, nullptr));
    // The two YCbCr four-channel forms use an odd last pixel's chroma byte for both Cb and Cr; the
    // other packed forms borrow the missing value from the previous pair.
    v.push_back(packedToPixel("YCbCr422ToRGB_8u_C2C4R", kYCbCr, false, 4, 16, ref::q12, true, 1,
                              nullptr, vokiYCbCr422ToRGB_8u_C2C4R));
    v.push_back(packedToPixel("YCbCr422ToBGR_8u_C2C4R", kYCbCr, true, 4, 16, ref::q12, true, 1,
                              nullptr, vokiYCbCr422ToBGR_8u_C2C4R));
    v.push_back(packedToPixel("YCrCb422ToRGB_8u_C2C3R", kYCrCb, false, 3, 16, ref::q12, false, 1,
                              vokiYCrCb422ToRGB_8u_C2C3R, nullptr));
    v.push_back(packedToPixel("YCrCb422ToBGR_8u_C2C3R", kYCrCb, true, 3, 16, ref::q12, false, 1,
                              vokiYCrCb422ToBGR_8u_C2C3R, nullptr));
    v.push_back(packedToPixel("YCrCb422ToRGB_8u_C2C4R", kYCrCb, false, 4, 16, ref::q12, false, 1,
                              nullptr, vokiYCrCb422ToRGB_8u_C2C4R));
    v.push_back(packedToPixel("YCrCb422ToBGR_8u_C2C4R", kYCrCb, true, 4, 16, ref::q12, false, 1,
                              nullptr, vokiYCrCb422ToBGR_8u_C2C4R));
    v.push_back(packedToPixel("CbYCr422ToRGB_8u_C2C3R", kCbYCr, false, 3, 16, ref::q12, false, 1,
                              vokiCbYCr422ToRGB_8u_C2C3R, nullptr));
    // The one packed-to-pixel form here with blocks of 8 and rule q13, so its tail is at most 7
    // pixels.
    v.push_back(packedToPixel("CbYCr422ToBGR_8u_C2C4R", kCbYCr, true, 4, 8, ref::q13, false, 1,
                              nullptr, vokiCbYCr422ToBGR_8u_C2C4R));
    return v;
}

// Holds no state; it exists to give the parameterised tests their suite.
class Decoder : public ::testing::TestWithParam<Form> {};

// Destination strides differ from the source's, so a swapped stride shows.
kit::Layout dstLayout(const kit::Layout& l) { return {l.padBytes ? l.padBytes + 7 : 0, l.negative, l.offset + 3}; }

TEST_P(Decoder, MatchesReferenceOverGeometries) {
    const Form& fm = GetParam();
    // Grows with every plane filled, so planes get different seeds while a run stays repeatable.
    uint64_t seed = 1;
    kit::forEachGeometry(kit::sweepWidths(), {1, 2, 3, 5}, kit::sweepLayouts(),
                         [&](int w, int h, const kit::Layout& l) {
        if (w < fm.minWidth) return;
        Planes s, got;
        for (const auto& rb : fm.src) {
            // All source planes share the layout l, which the forms reading only ss[0] rely on.
            s.emplace_back(rb(w), h, l);
            s.back().fillRandom(seed++);
        }
        for (const auto& rb : fm.dst) {
            got.emplace_back(rb(w), h, dstLayout(l));
            got.back().fillRandom(seed++);
        }
        // The expected image starts with the same random bytes as the real destination, so pixels
        // and alpha bytes that a decoder must leave alone are compared as well.
        Planes want = got;
        // Must come after the fill and before the call, since outsideUnchanged compares against
        // this state.
        for (auto& p : got) p.snapshot();
        Args a{};
        for (size_t k = 0; k < s.size(); ++k) a.s[k] = s[k].data(), a.ss[k] = s[k].stride32();
        for (size_t k = 0; k < got.size(); ++k) a.d[k] = got[k].data(), a.ds[k] = got[k].stride32();
        // A failed ASSERT inside the lambda returns from the lambda alone, ending this geometry.
        ASSERT_EQ(fm.call(a, w, h), StatusOk);
        for (int y = 0; y < h; ++y) fm.ref(s, want, w, y);
        for (size_t k = 0; k < got.size(); ++k) {
            // The width passed is the row's byte count with one channel, so every byte is
            // compared: width 5 in a four-byte form checks 20 bytes per row.
            ASSERT_TRUE(kit::samePixels(got[k], want[k], int(fm.dst[k](w)), h, 1)) << "plane " << k;
            ASSERT_TRUE(got[k].outsideUnchanged()) << "plane " << k;
        }
    });
}

// Source and destination rows end against an inaccessible page: any read or
// write past the region faults.
TEST_P(Decoder, TouchesNothingPastTheRegion) {
    const Form& fm = GetParam();
    // Consecutive widths up to 72 reach every remainder of a 16-pixel block, both with and without
    // several full blocks before it.
    for (int w = fm.minWidth; w <= 72; ++w) {
        SCOPED_TRACE(w);
        const int h = 2;
        // Owns the images until the call has finished, because Args holds plain pointers into
        // them.
        std::vector<std::unique_ptr<kit::GuardedImage>> imgs;
        Args a{};
        for (size_t k = 0; k < fm.src.size(); ++k) {
            imgs.push_back(std::make_unique<kit::GuardedImage>(fm.src[k](w), h));
            // The contents do not affect the verdict, as this test checks accesses and the status
            // and compares no pixels.
            kit::Rng(uint64_t(w)).fill(imgs.back()->data(), imgs.back()->bytes());
            a.s[k] = imgs.back()->data();
            a.ss[k] = imgs.back()->stride32();
        }
        for (size_t k = 0; k < fm.dst.size(); ++k) {
            imgs.push_back(std::make_unique<kit::GuardedImage>(fm.dst[k](w), h));
            a.d[k] = imgs.back()->data();
            a.ds[k] = imgs.back()->stride32();
        }
        // EXPECT lets the loop go on to the remaining widths after a bad status.
        EXPECT_EQ(fm.call(a, w, h), StatusOk);
    }
}

// A pixel-order destination of 16 MiB or more. The row pitch is an odd
// multiple of 16, so 32-byte aligned and misaligned rows alternate; the width
// leaves a partial block and exact pixels after the full blocks.
class StreamedDecoder : public ::testing::TestWithParam<Form> {};

// Every form with one pixel-order destination it only writes (the AC4R form
// keeps the destination's alpha and never streams).
std::vector<Form> streamedForms() {
    std::vector<Form> v;
    // Requiring a single destination plane drops the planar outputs. The name test matches just
    // the AC4R form, since names ending in C2C4R or P3C4R do not contain that text.
    for (Form& f : forms())
        if (f.dst.size() == 1 && f.name.find("AC4R") == std::string::npos) v.push_back(f);
    return v;
}

TEST_P(StreamedDecoder, LargeFrameMatchesReference) {
    const Form& fm = GetParam();
    // 2068 is 2064 + 4, so forms with blocks of 8 or 16 have four pixels left over.
    const int w = 2068;
    const size_t rowBytes = fm.dst[0](w);
    // The division rounds down, so extra rows are needed to reach 16 MiB. Three-byte pixels give
    // rows of 6204 bytes and 2704 + 2 rows; four-byte pixels give 8272 bytes and 2028 + 2 rows.
    const int h = int((int64_t(16) << 20) / int64_t(rowBytes)) + 2;
    ASSERT_GE(int64_t(rowBytes) * h, int64_t(16) << 20);
    Planes s, got;
    for (const auto& rb : fm.src) {
        s.emplace_back(rb(w), h);
        // The size is read after the plane is added, so the seeds are 1, 2 and 3.
        s.back().fillRandom(uint64_t(s.size()));
    }
    // Rounds the row up to a multiple of 32 and adds 16. For 6204 bytes the pad is 4 + 16 = 20 and
    // the pitch 6224, or 389 * 16; for 8272 it is 32 and the pitch 8304, or 519 * 16.
    const int pad = int(((rowBytes + 31) & ~size_t(31)) - rowBytes + 16);
    got.emplace_back(rowBytes, h, kit::Layout{pad, false, 0});
    // The first row must start on a 32-byte boundary for the alternation to be known. The
    // misalignment is measured, then the plane is rebuilt with an offset that makes up the
    // difference: 16 bytes off gives an offset of 16.
    const int mis = int(reinterpret_cast<uintptr_t>(got[0].data()) & 31);
    if (mis) got[0].reset(rowBytes, h, kit::Layout{pad, false, 32 - mis});
    // Confirms that the rebuilt plane really landed on the boundary, as the offset was worked out
    // from the earlier address.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(got[0].data()) & 31, 0u);
    // Filled after the possible rebuild, then copied and snapshotted, so both the expected image
    // and the watched bytes describe the final buffer.
    got[0].fillRandom(7);
    Planes want = got;
    got[0].snapshot();
    Args a{};
    for (size_t k = 0; k < s.size(); ++k) a.s[k] = s[k].data(), a.ss[k] = s[k].stride32();
    a.d[0] = got[0].data(), a.ds[0] = got[0].stride32();
    ASSERT_EQ(fm.call(a, w, h), StatusOk);
    for (int y = 0; y < h; ++y) fm.ref(s, want, w, y);
    // Both checks use EXPECT, so a run can report wrong pixels and stray writes together.
    EXPECT_TRUE(kit::samePixels(got[0], want[0], rowBytes, h, 1));
    EXPECT_TRUE(got[0].outsideUnchanged());
}

// The generator turns each form's name into the test suffix, so one decoder can be selected with a
// test filter.
INSTANTIATE_TEST_SUITE_P(All, Decoder, ::testing::ValuesIn(forms()),
                         [](const ::testing::TestParamInfo<Form>& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(All, StreamedDecoder, ::testing::ValuesIn(streamedForms()),
                         [](const ::testing::TestParamInfo<Form>& i) { return i.param.name; });

}  // namespace
