// BT.709 4:2:0 encoders from BGR and BGRA: computer-graphics range (three
// planes in both chroma orders, two planes) and HDTV range (three planes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "ref709.h"
#include "ycbcr/bt709_encode420.h"

namespace {

using namespace ref709;

enum class Out { YCbCr, YCrCb, Pairs };
enum class Chroma { Subtract, SubtractEighth, Signed, Hdtv };

struct Form {
    const char* name;
    int channels;
    Out out;
    Chroma chroma;
    // P3: a, b are planes 1 and 2; Pairs: a is the chroma plane, b unused.
    StatusCode (*call)(const uint8_t* src, int srcStride, uint8_t* y, int ys, uint8_t* a, int as,
                       uint8_t* b, int bs, RegionSize size);
};

template <auto F>
StatusCode planar(const uint8_t* src, int srcStride, uint8_t* y, int ys, uint8_t* a, int as,
                  uint8_t* b, int bs, RegionSize size) {
    uint8_t* const dst[3] = {y, a, b};
    const int32_t strides[3] = {ys, as, bs};
    return F(src, srcStride, dst, strides, size);
}
template <auto F>
StatusCode pairs(const uint8_t* src, int srcStride, uint8_t* y, int ys, uint8_t* a, int as,
                 uint8_t*, int, RegionSize size) {
    return F(src, srcStride, y, ys, a, as, size);
}

const Form kForms[] = {
    {"BGRToYCbCr420_709CSC_8u_C3P3R", 3, Out::YCbCr, Chroma::Subtract,
     planar<vokiBGRToYCbCr420_709CSC_8u_C3P3R>},
    {"BGRToYCrCb420_709CSC_8u_C3P3R", 3, Out::YCrCb, Chroma::Subtract,
     planar<vokiBGRToYCrCb420_709CSC_8u_C3P3R>},
    {"BGRToYCbCr420_709CSC_8u_C3P2R", 3, Out::Pairs, Chroma::Subtract,
     pairs<vokiBGRToYCbCr420_709CSC_8u_C3P2R>},
    {"BGRToYCbCr420_709CSC_8u_AC4P3R", 4, Out::YCbCr, Chroma::Signed,
     planar<vokiBGRToYCbCr420_709CSC_8u_AC4P3R>},
    {"BGRToYCrCb420_709CSC_8u_AC4P3R", 4, Out::YCrCb, Chroma::Signed,
     planar<vokiBGRToYCrCb420_709CSC_8u_AC4P3R>},
    {"BGRToYCbCr420_709CSC_8u_AC4P2R", 4, Out::Pairs, Chroma::SubtractEighth,
     pairs<vokiBGRToYCbCr420_709CSC_8u_AC4P2R>},
    {"BGRToYCbCr420_709HDTV_8u_AC4P3R", 4, Out::YCbCr, Chroma::Hdtv,
     planar<vokiBGRToYCbCr420_709HDTV_8u_AC4P3R>},
};

// Pixels of a row pair taken by the vector rule.
int vectorEnd(const Form& f, int w) { return f.channels == 3 ? w & ~15 : w & ~7; }

uint8_t refLuma(const Form& f, bool vec, const uint8_t* p) {
    if (f.chroma == Chroma::Hdtv)
        return vec ? hdtvLumaVector(p[2], p[1], p[0]) : hdtvLumaExact(p[2], p[1], p[0]);
    return vec ? cscLumaVector(p[2], p[1], p[0]) : cscLumaExact(p[2], p[1], p[0]);
}

void refChroma(const Form& f, bool vec, int sr, int sg, int sb, uint8_t& cb, uint8_t& cr) {
    if (!vec) {
        cb = f.chroma == Chroma::Hdtv ? hdtvCbExact2x2(sr, sg, sb) : cscCbExact(sr, sg, sb);
        cr = f.chroma == Chroma::Hdtv ? hdtvCrExact2x2(sr, sg, sb) : cscCrExact(sr, sg, sb);
        return;
    }
    switch (f.chroma) {
        case Chroma::Subtract:
        case Chroma::SubtractEighth: {
            const int k = f.chroma == Chroma::Subtract ? 16448 : 16400;
            cb = cscCbSubtract(sr, sg, sb, k);
            cr = cscCrSubtract(sr, sg, sb, k);
            break;
        }
        case Chroma::Signed:
            cb = cscCbSigned(sr, sg, sb);
            cr = cscCrSigned(sr, sg, sb);
            break;
        case Chroma::Hdtv:
            cb = hdtvCbVector(sr, sg, sb, 11);
            cr = hdtvCrVector(sr, sg, sb, 11);
            break;
    }
}

// Destination planes sized to the converted area, so every byte the
// function may not write lies outside their regions.
struct Planes {
    Checked y, a, b;
    Planes(const Form& f, int w, int h, const kit::Layout& l)
        : y(size_t(w & ~1), h & ~1, l),
          a(size_t(f.out == Out::Pairs ? (w & ~1) : w / 2), h / 2, l),
          b(size_t(f.out == Out::Pairs ? 0 : w / 2), f.out == Out::Pairs ? 0 : h / 2, l) {}
};

void expectedOutput(const Form& f, const kit::Plane& src, int w, int h, Planes& d) {
    const int ch = f.channels, v = vectorEnd(f, w);
    for (int j = 0; j < h / 2; ++j) {
        for (int x = 0; x + 1 < w; x += 2) {
            const bool vec = x < v;
            int sr = 0, sg = 0, sb = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = src.row(2 * j + dy) + (x + dx) * ch;
                    d.y.want.row(2 * j + dy)[x + dx] = refLuma(f, vec, p);
                    sr += p[2];
                    sg += p[1];
                    sb += p[0];
                }
            uint8_t cb = 0, cr = 0;
            refChroma(f, vec, sr, sg, sb, cb, cr);
            switch (f.out) {
                case Out::YCbCr:
                    d.a.want.row(j)[x / 2] = cb;
                    d.b.want.row(j)[x / 2] = cr;
                    break;
                case Out::YCrCb:
                    d.a.want.row(j)[x / 2] = cr;
                    d.b.want.row(j)[x / 2] = cb;
                    break;
                case Out::Pairs:
                    d.a.want.row(j)[x] = cb;
                    d.a.want.row(j)[x + 1] = cr;
                    break;
            }
        }
    }
}

StatusCode run(const Form& f, const uint8_t* src, int srcStride, Planes& d, RegionSize size) {
    return f.call(src, srcStride, d.y.got.data(), d.y.got.stride32(), d.a.got.data(),
                  d.a.got.stride32(), d.b.got.data(), d.b.got.stride32(), size);
}

StatusCode expectedStatus(int w, int h) {
    return ((w | h) & 1) ? StatusSizeNotMultiple : StatusOk;
}

void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

class Encode420 : public ::testing::TestWithParam<Form> {};

// Every width up to 70 and some large ones, odd heights, padded, misaligned
// and upward strides, random and extreme content: byte-exact against the
// reference, nothing written outside the converted area.
TEST_P(Encode420, MatchesReferenceOverGeometries) {
    const Form& f = GetParam();
    int pass = 0;
    std::vector<int> widths = kit::sweepWidths(70);
    widths.erase(widths.begin());  // width 1 is rejected
    kit::forEachGeometry(widths, {2, 3, 4, 5}, kit::sweepLayouts(),
                         [&](int w, int h, const kit::Layout& l) {
                             kit::Plane src(size_t(w) * f.channels, h, l);
                             fillContent(src, 1000u + w * 31u + h, (pass++ & 1) != 0);
                             Planes d(f, w, h, l);
                             expectedOutput(f, src, w, h, d);
                             src.snapshot();
                             EXPECT_EQ(run(f, src.data(), src.stride32(), d, {w, h}),
                                       expectedStatus(w, h));
                             EXPECT_TRUE(d.y.check(w & ~1, 1)) << "luma";
                             EXPECT_TRUE(d.a.check(int(d.a.got.rowBytes()), 1)) << "plane 1";
                             EXPECT_TRUE(d.b.check(int(d.b.got.rowBytes()), 1)) << "plane 2";
                             EXPECT_TRUE(src.unchanged());
                         });
}

// A region that ends at the end of its buffers: no byte after the last
// pixel is read or written (the pages after them are inaccessible). Then a
// source that starts right after an inaccessible page: no byte before its
// first pixel is read.
TEST_P(Encode420, StaysInsideBuffersThatEndAtAPage) {
    const Form& f = GetParam();
    for (bool sourceAtFront : {false, true})
        for (int w : {2, 8, 14, 16, 17, 24, 31, 40, 47, 48, 64, 70, 100}) {
            SCOPED_TRACE(w);
            SCOPED_TRACE(sourceAtFront ? "source after a guard page" : "buffers before a guard page");
            const int h = 2;
            kit::GuardedImage src(size_t(w) * f.channels, h), y(size_t(w & ~1), h);
            const int cw = f.out == Out::Pairs ? (w & ~1) : w / 2;
            kit::GuardedImage a(size_t(cw), 1), b(size_t(w / 2), 1);
            uint8_t* const s = sourceAtFront ? src.front() : src.data();
            kit::Rng(5).fill(s, src.bytes());
            EXPECT_EQ(f.call(s, src.stride32(), y.data(), y.stride32(), a.data(), a.stride32(),
                             b.data(), b.stride32(), {w, h}),
                      expectedStatus(w, h));
        }
}

// Checks in the documented order; nothing is written on an error.
TEST_P(Encode420, ArgumentChecksInOrder) {
    const Form& f = GetParam();
    kit::Plane src(64 * 4, 4), y(64, 4), a(64, 2), b(64, 2);
    src.fillRandom(3);
    const uint8_t* s = src.data();
    auto call = [&](const uint8_t* sp, uint8_t* yp, uint8_t* ap, uint8_t* bp, RegionSize sz) {
        return [=, &f] { return f.call(sp, 256, yp, 64, ap, 64, bp, 64, sz); };
    };
    uint8_t *yp = y.data(), *ap = a.data(), *bp = b.data();
    std::vector<kit::ArgCase> cases = {
        {"null src, 0x0", call(nullptr, yp, ap, bp, {0, 0}), StatusNullPointer},
        {"null luma, 0x0", call(s, nullptr, ap, bp, {0, 0}), StatusNullPointer},
        {"null plane 1, 0x0", call(s, yp, nullptr, bp, {0, 0}), StatusNullPointer},
        {"width 1", call(s, yp, ap, bp, {1, 4}), StatusBadSize},
        {"height 1", call(s, yp, ap, bp, {4, 1}), StatusBadSize},
        {"negative width", call(s, yp, ap, bp, {-4, 4}), StatusBadSize},
        {"negative height", call(s, yp, ap, bp, {4, INT32_MIN}), StatusBadSize},
    };
    if (f.out != Out::Pairs)
        cases.push_back({"null plane 2, 0x0", call(s, yp, ap, nullptr, {0, 0}), StatusNullPointer});
    kit::expectArgChecks(cases, {&y, &a, &b});
}

INSTANTIATE_TEST_SUITE_P(All, Encode420, ::testing::ValuesIn(kForms),
                         [](const auto& param) { return std::string(param.param.name); });

// The plane-array forms: a null plane array, and a null stride array after
// every other check (checked last: a bad size still reports StatusBadSize).
TEST(Encode420Strides, NullArraysAreReported) {
    kit::Plane src(64 * 4, 4), y(64, 4), a(64, 2), b(64, 2);
    uint8_t* const dst[3] = {y.data(), a.data(), b.data()};
    const int32_t strides[3] = {64, 64, 64};
    using Fn = StatusCode (*)(const uint8_t*, int32_t, uint8_t* const[3], const int32_t[3],
                              RegionSize);
    for (Fn fn : {Fn(vokiBGRToYCbCr420_709CSC_8u_C3P3R), Fn(vokiBGRToYCrCb420_709CSC_8u_C3P3R),
                  Fn(vokiBGRToYCbCr420_709CSC_8u_AC4P3R), Fn(vokiBGRToYCrCb420_709CSC_8u_AC4P3R),
                  Fn(vokiBGRToYCbCr420_709HDTV_8u_AC4P3R)}) {
        kit::expectArgChecks(
            {
                {"null plane array", [&] { return fn(src.data(), 256, nullptr, strides, {4, 4}); },
                 StatusNullPointer},
                {"null strides, bad size", [&] { return fn(src.data(), 256, dst, nullptr, {1, 4}); },
                 StatusBadSize},
                {"null strides", [&] { return fn(src.data(), 256, dst, nullptr, {4, 4}); },
                 StatusNullPointer},
            },
            {&y, &a, &b});
    }
}

// The fourth byte of a BGRA pixel never reaches a result.
TEST(Encode420Values, AlphaBytesAreIgnored) {
    for (const Form& f : kForms) {
        if (f.channels != 4) continue;
        SCOPED_TRACE(f.name);
        const int w = 45, h = 4;
        kit::Plane src(size_t(w) * 4, h);
        src.fillRandom(7);
        Planes a(f, w, h, {}), b(f, w, h, {});
        run(f, src.data(), src.stride32(), a, {w, h});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) src.row(y)[4 * x + 3] ^= 0xFF;
        run(f, src.data(), src.stride32(), b, {w, h});
        EXPECT_TRUE(kit::samePixels(a.y.got, b.y.got, w & ~1, h, 1));
        EXPECT_TRUE(kit::samePixels(a.a.got, b.a.got, int(a.a.got.rowBytes()), h / 2, 1));
        EXPECT_TRUE(kit::samePixels(a.b.got, b.b.got, int(a.b.got.rowBytes()), h / 2, 1));
    }
}

// Uniform colours through every form: the documented values of each rule.
struct Uniform {
    uint8_t b, g, r;
    int width;
    // Expected luma (-1: not checked), and Cb, Cr of each block from the
    // left (empty: not checked).
    int luma;
    std::vector<uint8_t> cb, cr;
};

void expectUniform(const Form& f, const Uniform& u) {
    const int w = u.width, h = 2;
    kit::Plane src(size_t(w) * f.channels, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = src.row(y) + x * f.channels;
            p[0] = u.b, p[1] = u.g, p[2] = u.r;
            if (f.channels == 4) p[3] = 0x5A;
        }
    Planes d(f, w, h, {});
    EXPECT_EQ(run(f, src.data(), src.stride32(), d, {w, h}), StatusOk);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w && u.luma >= 0; ++x) EXPECT_EQ(d.y.got.row(y)[x], u.luma) << "x " << x;
    for (int i = 0; i < w / 2; ++i) {
        uint8_t cb, cr;
        if (f.out == Out::Pairs) {
            cb = d.a.got.row(0)[2 * i], cr = d.a.got.row(0)[2 * i + 1];
        } else if (f.out == Out::YCbCr) {
            cb = d.a.got.row(0)[i], cr = d.b.got.row(0)[i];
        } else {
            cr = d.a.got.row(0)[i], cb = d.b.got.row(0)[i];
        }
        if (!u.cb.empty()) {
            EXPECT_EQ(cb, u.cb[size_t(i)]) << "Cb of block " << i;
        }
        if (!u.cr.empty()) {
            EXPECT_EQ(cr, u.cr[size_t(i)]) << "Cr of block " << i;
        }
    }
}

std::vector<uint8_t> rep(uint8_t v, int n, uint8_t last, int nLast = 0) {
    std::vector<uint8_t> r(size_t(n), v);
    r.insert(r.end(), size_t(nLast), last);
    return r;
}

TEST(Encode420Values, DocumentedColours) {
    const Form &c3 = kForms[0], &c3swap = kForms[1], &c3pairs = kForms[2], &ac4 = kForms[3],
               &ac4pairs = kForms[5], &hdtv = kForms[6];
    // White and black: every path.
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.name);
        const bool hd = f.chroma == Chroma::Hdtv;
        expectUniform(f, {255, 255, 255, 18, hd ? 254 : 235, rep(128, 9, 0), rep(128, 9, 0)});
        expectUniform(f, {0, 0, 0, 18, hd ? 1 : 16, rep(128, 9, 0), rep(128, 9, 0)});
    }
    // Pure green: Cb 42 by the vector rules but AC4P2R's, 41 by the exact rule.
    expectUniform(c3, {0, 255, 0, 18, 173, rep(42, 8, 41, 1), rep(26, 9, 0)});
    expectUniform(c3swap, {0, 255, 0, 18, 173, rep(42, 8, 41, 1), rep(26, 9, 0)});
    expectUniform(c3pairs, {0, 255, 0, 18, 173, rep(42, 8, 41, 1), rep(26, 9, 0)});
    expectUniform(ac4, {0, 255, 0, 10, 173, rep(42, 4, 41, 1), rep(26, 5, 0)});
    expectUniform(ac4pairs, {0, 255, 0, 10, 173, rep(41, 5, 0), rep(26, 5, 0)});
    // Pure blue: Cr 118 by the vector rules but AC4P2R's, 117 otherwise.
    expectUniform(c3, {255, 0, 0, 18, 32, rep(240, 9, 0), rep(118, 8, 117, 1)});
    expectUniform(ac4pairs, {255, 0, 0, 10, 32, rep(240, 5, 0), rep(117, 5, 0)});
    // Pure red: the same on every path.
    expectUniform(ac4, {0, 0, 255, 10, 63, rep(102, 5, 0), rep(240, 5, 0)});
    // HDTV: green 182 / Cb 28 vector, 27 exact / Cr 10 and 9; saturated
    // colours reach the clamp.
    expectUniform(hdtv, {0, 255, 0, 10, 182, rep(28, 4, 27, 1), rep(10, 4, 9, 1)});
    expectUniform(hdtv, {0, 255, 255, 10, -1, rep(1, 5, 0), {}});    // yellow
    expectUniform(hdtv, {255, 255, 0, 10, -1, {}, rep(1, 5, 0)});    // cyan
    expectUniform(hdtv, {255, 0, 0, 10, -1, rep(254, 5, 0), {}});    // blue
    expectUniform(hdtv, {0, 0, 255, 10, -1, {}, rep(254, 5, 0)});    // red
}

// 17x3 through a BGR form: 16 columns of two rows by the vector rule, column
// 16 and row 2 untouched, eight chroma samples per plane.
TEST(Encode420Values, OddRegionLeavesLastColumnAndRow) {
    const int w = 17, h = 3;
    kit::Plane src(size_t(w) * 3, h);
    src.fillRandom(11);
    kit::Plane y(size_t(w), h), cb(9, 2), cr(9, 2);
    uint8_t* const dst[3] = {y.data(), cb.data(), cr.data()};
    const int32_t strides[3] = {y.stride32(), cb.stride32(), cr.stride32()};
    y.snapshot(), cb.snapshot(), cr.snapshot();
    const kit::Plane y0 = y, cb0 = cb, cr0 = cr;
    EXPECT_EQ(vokiBGRToYCbCr420_709CSC_8u_C3P3R(src.data(), src.stride32(), dst, strides, {w, h}),
              StatusSizeNotMultiple);
    for (int x = 0; x < w; ++x) EXPECT_EQ(y.row(2)[x], y0.row(2)[x]) << "row 2, x " << x;
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(y.row(r)[16], y0.row(r)[16]);
        for (int x = 0; x < 16; ++x) {
            const uint8_t* p = src.row(r) + 3 * x;
            EXPECT_EQ(y.row(r)[x], cscLumaVector(p[2], p[1], p[0]));
        }
    }
    EXPECT_EQ(cb.row(0)[8], cb0.row(0)[8]);
    EXPECT_EQ(cr.row(0)[8], cr0.row(0)[8]);
    for (int r = 1; r < 2; ++r)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(cb.row(r)[x], cb0.row(r)[x]);
}

// The whole-image worker behind the BGRA two-plane entry checks nothing and
// converts floor(h / 2) row pairs: none at height 1, one at height 3, the
// same bytes as the entry.
TEST(Encode420Worker, ConvertsWholeRowPairsOnly) {
    const int w = 21;
    kit::Plane src(size_t(w) * 4, 3);
    src.fillRandom(8);
    for (int h : {1, 3}) {
        SCOPED_TRACE(h);
        kit::Plane y(size_t(w), 3), c(size_t(w), 2), y2(size_t(w), 3), c2(size_t(w), 2);
        q5_ownBGRToYCbCr420_709CSC_8u_AC4P2R(src.data(), src.stride32(), y.data(), y.stride32(),
                                             c.data(), c.stride32(), {w, h});
        if (h == 1) {
            EXPECT_TRUE(y.unchanged());
            EXPECT_TRUE(c.unchanged());
            continue;
        }
        EXPECT_EQ(vokiBGRToYCbCr420_709CSC_8u_AC4P2R(src.data(), src.stride32(), y2.data(),
                                                     y2.stride32(), c2.data(), c2.stride32(),
                                                     {w, h}),
                  StatusSizeNotMultiple);
        EXPECT_TRUE(kit::samePixels(y, y2, w, 3, 1));
        EXPECT_TRUE(kit::samePixels(c, c2, w, 2, 1));
    }
}

}  // namespace
