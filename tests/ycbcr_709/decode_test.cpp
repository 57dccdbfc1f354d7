// BT.709 decoders: computer-graphics range from 4:4:4 and 4:2:0 planes, HDTV
// range from 4:2:0 planes and packed CbYCr 4:2:2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "ref709.h"

namespace {

using namespace ref709;
constexpr uint8_t kAlpha = 0xC7;

// ---- planar forms ----

enum class Planar { Csc444, Csc420, Hdtv420 };

struct PlanarForm {
    const char* name;
    Planar kind;
    int channels;
    // strides: one per plane (the 4:4:4 forms receive strides[0]).
    StatusCode (*call)(const uint8_t* const src[3], const int32_t* strides, uint8_t* dst,
                       int32_t dstStride, RegionSize size);
};
void PrintTo(const PlanarForm& f, std::ostream* os) { *os << f.name; }

const PlanarForm kPlanar[] = {
    {"YCbCrToBGR_709CSC_8u_P3C3R", Planar::Csc444, 3,
     [](const uint8_t* const s[3], const int32_t* st, uint8_t* d, int32_t ds, RegionSize sz) {
         return vokiYCbCrToBGR_709CSC_8u_P3C3R(s, st[0], d, ds, sz);
     }},
    {"YCbCrToBGR_709CSC_8u_P3C4R", Planar::Csc444, 4,
     [](const uint8_t* const s[3], const int32_t* st, uint8_t* d, int32_t ds, RegionSize sz) {
         return vokiYCbCrToBGR_709CSC_8u_P3C4R(s, st[0], d, ds, sz, kAlpha);
     }},
    {"YCbCr420ToBGR_709CSC_8u_P3C3R", Planar::Csc420, 3,
     [](const uint8_t* const s[3], const int32_t* st, uint8_t* d, int32_t ds, RegionSize sz) {
         return vokiYCbCr420ToBGR_709CSC_8u_P3C3R(s, st, d, ds, sz);
     }},
    {"YCbCr420ToBGR_709HDTV_8u_P3C4R", Planar::Hdtv420, 4,
     [](const uint8_t* const s[3], const int32_t* st, uint8_t* d, int32_t ds, RegionSize sz) {
         return vokiYCbCr420ToBGR_709HDTV_8u_P3C4R(s, st, d, ds, sz, kAlpha);
     }},
};

bool is420(const PlanarForm& f) { return f.kind != Planar::Csc444; }

Bgr planarPixel(const PlanarForm& f, bool vec, int y, int cb, int cr) {
    switch (f.kind) {
        case Planar::Csc444: return vec ? cscVector(y, cb, cr, 4) : cscExact(y, cb, cr);
        case Planar::Csc420: return vec ? cscVector(y, cb, cr, 0) : cscExact(y, cb, cr);
        case Planar::Hdtv420: break;
    }
    return vec ? hdtvVector(y, cb, cr) : hdtvExact(y, cb, cr);
}

// Source planes (chroma subsampled in the 4:2:0 forms, only the samples the
// conversion reads) and a destination sized to the converted area.
struct PlanarCase {
    kit::Plane y, cb, cr;
    Checked dst;
    int w, h, outW, outH;
    PlanarCase(const PlanarForm& f, int width, int height, const kit::Layout& l)
        : y(size_t(width), height, l),
          cb(size_t(is420(f) ? width / 2 : width), is420(f) ? height / 2 : height, l),
          cr(size_t(is420(f) ? width / 2 : width), is420(f) ? height / 2 : height, l),
          dst(size_t((is420(f) ? width & ~1 : width) * f.channels), is420(f) ? height & ~1 : height,
              l),
          w(width), h(height), outW(is420(f) ? width & ~1 : width),
          outH(is420(f) ? height & ~1 : height) {}

    void expect(const PlanarForm& f) {
        const int v = w & ~15;
        const int sub = is420(f) ? 1 : 0;
        for (int r = 0; r < outH; ++r)
            for (int x = 0; x < outW; ++x) {
                const Bgr p = planarPixel(f, x < v, y.row(r)[x], cb.row(r >> sub)[x >> sub],
                                          cr.row(r >> sub)[x >> sub]);
                putPixel(dst.want.row(r) + x * f.channels, p, f.channels, kAlpha);
            }
    }
    StatusCode run(const PlanarForm& f) {
        const uint8_t* const planes[3] = {y.data(), cb.data(), cr.data()};
        const int32_t strides[3] = {y.stride32(), cb.stride32(), cr.stride32()};
        return f.call(planes, strides, dst.got.data(), dst.got.stride32(), {w, h});
    }
};

class DecodePlanar : public ::testing::TestWithParam<PlanarForm> {};

TEST_P(DecodePlanar, MatchesReferenceOverGeometries) {
    const PlanarForm& f = GetParam();
    int pass = 0;
    kit::forEachGeometry(kit::sweepWidths(70), {1, 2, 3, 4, 5}, kit::sweepLayouts(),
                         [&](int w, int h, const kit::Layout& l) {
                             PlanarCase c(f, w, h, l);
                             const bool extremes = (pass++ & 1) != 0;
                             fillContent(c.y, 3u * w + h, extremes);
                             fillContent(c.cb, 5u * w + h, extremes);
                             fillContent(c.cr, 7u * w + h, extremes);
                             c.expect(f);
                             const StatusCode want =
                                 is420(f) && ((w | h) & 1) ? StatusSizeNotMultiple : StatusOk;
                             EXPECT_EQ(c.run(f), want);
                             EXPECT_TRUE(c.dst.check(c.outW, f.channels));
                         });
}

// Planes that end at an inaccessible page: nothing past the last sample is
// read, nothing past the last pixel written.
TEST_P(DecodePlanar, StaysInsideBuffersThatEndAtAPage) {
    const PlanarForm& f = GetParam();
    for (int w : {1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 48, 50}) {
        SCOPED_TRACE(w);
        const int h = 2, cw = is420(f) ? w / 2 : w, ch = is420(f) ? 1 : h;
        kit::GuardedImage y(size_t(w), h), cb(size_t(cw > 0 ? cw : 1), ch),
            cr(size_t(cw > 0 ? cw : 1), ch), dst(size_t(w * f.channels), h);
        kit::Rng(2).fill(y.data(), y.bytes());
        const uint8_t* const planes[3] = {y.data(), cb.data(), cr.data()};
        // The 4:4:4 forms share the luma stride.
        const int32_t strides[3] = {y.stride32(), is420(f) ? cb.stride32() : y.stride32(),
                                    is420(f) ? cr.stride32() : y.stride32()};
        const StatusCode want = is420(f) && (w & 1) ? StatusSizeNotMultiple : StatusOk;
        EXPECT_EQ(f.call(planes, strides, dst.data(), dst.stride32(), {w, h}), want);
    }
}

TEST_P(DecodePlanar, ArgumentChecksInOrder) {
    const PlanarForm& f = GetParam();
    kit::Plane y(32, 2), cb(32, 2), cr(32, 2), dst(32 * 4, 2);
    uint8_t* d = dst.data();
    const uint8_t* const good[3] = {y.data(), cb.data(), cr.data()};
    const uint8_t* const noCb[3] = {y.data(), nullptr, cr.data()};
    const uint8_t* const noCr[3] = {y.data(), cb.data(), nullptr};
    const int32_t strides[3] = {32, 32, 32};
    auto call = [&](const uint8_t* const* s, uint8_t* dp, RegionSize sz) {
        return [=, &f, &strides] { return f.call(s, strides, dp, 128, sz); };
    };
    // The 4:4:4 forms test plane pointers before the size, the 4:2:0 forms after.
    const StatusCode planeFirst = is420(f) ? StatusBadSize : StatusNullPointer;
    kit::expectArgChecks(
        {
            {"null src, 0x0", call(nullptr, d, {0, 0}), StatusNullPointer},
            {"null dst, 0x0", call(good, nullptr, {0, 0}), StatusNullPointer},
            {"null Cb, width 0", call(noCb, d, {0, 2}), planeFirst},
            {"null Cr, height 0", call(noCr, d, {2, 0}), planeFirst},
            {"null Cb", call(noCb, d, {2, 2}), StatusNullPointer},
            {"width 0", call(good, d, {0, 2}), StatusBadSize},
            {"height -1", call(good, d, {2, -1}), StatusBadSize},
        },
        {&dst});
    if (is420(f)) {
        kit::expectArgChecks(
            {{"null strides", [&] { return f.call(good, nullptr, d, 128, {2, 2}); },
              StatusNullPointer},
             {"null strides, width 0", [&] { return f.call(good, nullptr, d, 128, {0, 2}); },
              StatusBadSize}},
            {&dst});
    }
}

INSTANTIATE_TEST_SUITE_P(All, DecodePlanar, ::testing::ValuesIn(kPlanar),
                         [](const auto& param) { return std::string(param.param.name); });

// Planar frames of 16 MiB and more: rows that start aligned (16 bytes for
// four-byte pixels, 32 for three) are written with non-temporal stores, the
// others as usual. For four-byte rows a pitch of 16 mod 32 aligns every row,
// one of 28 mod 32 only every fourth (and never both rows of a 4:2:0 pair);
// three-byte rows of these pitches start aligned every 16th row. The tail of
// 14 pixels takes the exact rule.
constexpr int kLargeW = 2062, kLargeH = 2048;
// Rows of a large frame of Ch-byte pixels: 16 MiB or more.
constexpr int largeHeight(int channels) { return channels == 4 ? kLargeH : 2736; }
static_assert(int64_t(kLargeW) * 3 * largeHeight(3) >= int64_t(16) << 20);
const kit::Layout kLargeLayouts[] = {{24, false, 0}, {4, false, 0}, {24, true, 0}};

TEST(DecodeLarge, PlanarFramesMatchTheReference) {
    for (const PlanarForm& f : kPlanar) {
        for (const kit::Layout& l : kLargeLayouts) {
            SCOPED_TRACE(std::string(f.name) + " pad " + std::to_string(l.padBytes));
            PlanarCase c(f, kLargeW, largeHeight(f.channels), l);
            fillContent(c.y, 1, false);
            fillContent(c.cb, 2, false);
            fillContent(c.cr, 3, false);
            c.expect(f);
            EXPECT_EQ(c.run(f), StatusOk);
            EXPECT_TRUE(c.dst.check(c.outW, f.channels));
        }
    }
}

// One pixel (Y, Cb, Cr) through a planar form at a width that puts it in
// the vector part (16) or the exact part (15); B, G, R of pixel 0.
Bgr onePlanar(const PlanarForm& f, int w, uint8_t y, uint8_t cb, uint8_t cr) {
    PlanarCase c(f, w, 2, {});
    c.y.fillRegion(y);
    c.cb.fillRegion(cb);
    c.cr.fillRegion(cr);
    c.run(f);
    const uint8_t* p = c.dst.got.row(1) + 0;
    return {p[0], p[1], p[2]};
}

void expectBgr(Bgr got, int b, int g, int r) {
    EXPECT_EQ(got.b, b);
    EXPECT_EQ(got.g, g);
    EXPECT_EQ(got.r, r);
}

TEST(DecodeValues, DocumentedPlanarPixels) {
    const PlanarForm &c444 = kPlanar[0], &c444a = kPlanar[1], &c420 = kPlanar[2], &h420 = kPlanar[3];
    for (const PlanarForm* f : {&c444, &c444a, &c420})
        for (int w : {14, 16}) expectBgr(onePlanar(*f, w, 16, 128, 128), 0, 0, 0);
    // Y 235: 255 by the exact rule and the 4:4:4 vector rule, 254 by the 4:2:0 one.
    expectBgr(onePlanar(c444, 14, 235, 128, 128), 255, 255, 255);
    expectBgr(onePlanar(c444, 16, 235, 128, 128), 255, 255, 255);
    expectBgr(onePlanar(c420, 14, 235, 128, 128), 255, 255, 255);
    expectBgr(onePlanar(c420, 16, 235, 128, 128), 254, 254, 254);
    expectBgr(onePlanar(c444, 16, 100, 128, 128), 98, 98, 98);
    expectBgr(onePlanar(c420, 14, 100, 128, 128), 98, 98, 98);
    expectBgr(onePlanar(c420, 16, 100, 128, 128), 97, 97, 97);
    expectBgr(onePlanar(c444, 15, 255, 0, 255), 7, 238, 255);
    expectBgr(onePlanar(c444a, 16, 255, 0, 255), 7, 237, 255);
    // HDTV: no luma offset; 255 / 173 or 174 at full chroma.
    expectBgr(onePlanar(h420, 14, 16, 128, 128), 16, 16, 16);
    expectBgr(onePlanar(h420, 16, 16, 128, 128), 16, 16, 16);
    expectBgr(onePlanar(h420, 14, 255, 255, 255), 255, 173, 255);
    expectBgr(onePlanar(h420, 16, 255, 255, 255), 255, 174, 255);
}

// The C4 forms write the alpha value in every converted pixel.
TEST(DecodeValues, AlphaInEveryConvertedPixel) {
    for (const PlanarForm& f : kPlanar) {
        if (f.channels != 4) continue;
        SCOPED_TRACE(f.name);
        PlanarCase c(f, 37, 2, {});
        c.y.fillRandom(1);
        c.run(f);
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < c.outW; ++x) EXPECT_EQ(c.dst.got.row(r)[4 * x + 3], kAlpha);
    }
}

// ---- packed CbYCr 4:2:2 ----

struct PackedForm {
    const char* name;
    int channels;
    StatusCode (*call)(const uint8_t*, int32_t, uint8_t*, int32_t, RegionSize);
};
void PrintTo(const PackedForm& f, std::ostream* os) { *os << f.name; }

const PackedForm kPacked[] = {
    {"CbYCr422ToBGR_709HDTV_8u_C2C3R", 3, vokiCbYCr422ToBGR_709HDTV_8u_C2C3R},
    {"CbYCr422ToBGR_709HDTV_8u_C2C4R", 4,
     [](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, RegionSize sz) {
         return vokiCbYCr422ToBGR_709HDTV_8u_C2C4R(s, ss, d, ds, sz, kAlpha);
     }},
};

void expectedPackedRow(const uint8_t* s, uint8_t* d, int w, int ch) {
    const int v = w & ~7;
    for (int x = 0; x < w; ++x) {
        const int pair = 4 * (x / 2);
        const int y = s[2 * x + 1], cb = s[pair];
        int cr;
        if (x == w - 1 && (w & 1))
            cr = w == 1 ? cb : s[pair - 2];  // lone last pixel: previous pair's Cr
        else
            cr = s[pair + 2];
        putPixel(d + x * ch, x < v ? hdtvVector(y, cb, cr) : hdtvExact(y, cb, cr), ch, kAlpha);
    }
}

class DecodePacked : public ::testing::TestWithParam<PackedForm> {};

TEST_P(DecodePacked, MatchesReferenceOverGeometries) {
    const PackedForm& f = GetParam();
    int pass = 0;
    kit::forEachGeometry(kit::sweepWidths(70), {1, 2, 3}, kit::sweepLayouts(),
                         [&](int w, int h, const kit::Layout& l) {
                             kit::Plane src(size_t(2 * w), h, l);
                             fillContent(src, 11u * w + h, (pass++ & 1) != 0);
                             Checked d(size_t(w * f.channels), h, l);
                             for (int r = 0; r < h; ++r)
                                 expectedPackedRow(src.row(r), d.want.row(r), w, f.channels);
                             EXPECT_EQ(f.call(src.data(), src.stride32(), d.got.data(),
                                              d.got.stride32(), {w, h}),
                                       StatusOk);
                             EXPECT_TRUE(d.check(w, f.channels));
                         });
}

TEST_P(DecodePacked, StaysInsideBuffersThatEndAtAPage) {
    const PackedForm& f = GetParam();
    for (int w = 1; w <= 40; ++w) {
        SCOPED_TRACE(w);
        kit::GuardedImage src(size_t(2 * w), 2), dst(size_t(w * f.channels), 2);
        kit::Rng(6).fill(src.data(), src.bytes());
        EXPECT_EQ(f.call(src.data(), src.stride32(), dst.data(), dst.stride32(), {w, 2}), StatusOk);
    }
}

TEST_P(DecodePacked, ArgumentChecksInOrder) {
    const PackedForm& f = GetParam();
    kit::Plane src(64, 2), dst(128, 2);
    const uint8_t* s = src.data();
    uint8_t* d = dst.data();
    auto call = [&](const uint8_t* sp, uint8_t* dp, RegionSize sz) {
        return [=, &f] { return f.call(sp, 64, dp, 128, sz); };
    };
    kit::expectArgChecks({{"null src, 0x0", call(nullptr, d, {0, 0}), StatusNullPointer},
                          {"null dst, 0x0", call(s, nullptr, {0, 0}), StatusNullPointer},
                          {"width 0", call(s, d, {0, 2}), StatusBadSize},
                          {"height 0", call(s, d, {2, 0}), StatusBadSize}},
                         {&dst});
}

// Every Cb, Cr pair once, with luma running through 0..255 and its mirror,
// in rows of 512 pairs (all by the vector rule): the per-pair offsets must
// match the per-pixel arithmetic for the whole chroma plane.
TEST_P(DecodePacked, EveryChromaPairByTheVectorRule) {
    const PackedForm& f = GetParam();
    const int w = 1024, h = 128;
    kit::Plane src(size_t(2 * w), h);
    for (int r = 0; r < h; ++r) {
        uint8_t* q = src.row(r);
        for (int i = 0; i < w / 2; ++i) {
            const int pair = r * (w / 2) + i;
            q[4 * i] = uint8_t(pair & 255);
            q[4 * i + 1] = uint8_t(pair * 7);
            q[4 * i + 2] = uint8_t(pair >> 8);
            q[4 * i + 3] = uint8_t(255 - pair * 7);
        }
    }
    Checked d(size_t(w * f.channels), h, kit::Layout{});
    for (int r = 0; r < h; ++r) expectedPackedRow(src.row(r), d.want.row(r), w, f.channels);
    EXPECT_EQ(f.call(src.data(), src.stride32(), d.got.data(), d.got.stride32(), {w, h}), StatusOk);
    EXPECT_TRUE(d.check(w, f.channels));
}

INSTANTIATE_TEST_SUITE_P(All, DecodePacked, ::testing::ValuesIn(kPacked),
                         [](const auto& param) { return std::string(param.param.name); });

// Which Cr serves an odd last pixel: width 1 its own Cb, width 3 byte 2,
// width 7 byte 10, width 9 byte 14 (after a vector block of 8).
TEST(DecodeValues, OddLastPixelTakesThePreviousPairsCr) {
    for (const PackedForm& f : kPacked) {
        for (int w : {1, 3, 7, 9}) {
            SCOPED_TRACE(w);
            std::vector<uint8_t> src(size_t(2 * w), 128), dst(size_t(w * f.channels), 0);
            for (int x = 0; x < w; ++x) src[size_t(2 * x + 1)] = 100;
            const int cbAt = 2 * w - 2, crAt = w == 1 ? cbAt : 2 * w - 4;
            src[size_t(cbAt)] = 60;
            if (w > 1) src[size_t(crAt)] = 200;
            f.call(src.data(), 2 * w, dst.data(), w * f.channels, {w, 1});
            const Bgr want = hdtvExact(100, 60, w == 1 ? 60 : 200);
            const uint8_t* p = dst.data() + (w - 1) * f.channels;
            expectBgr({p[0], p[1], p[2]}, want.b, want.g, want.r);
            if (f.channels == 4) {
                EXPECT_EQ(p[3], kAlpha);
            }
        }
    }
}

// ---- large frames with 32-byte aligned rows ----

// Moves a plane's rows (pad bytes apart) so that its first row starts 32-byte
// aligned; with a pitch that is a multiple of 32 every row is. The second
// reset needs no larger buffer, so the address does not move.
void alignTo32(kit::Plane& p, int pad, bool negative) {
    p.reset(p.rowBytes(), p.height(), {pad, negative, 31});
    const uintptr_t at = reinterpret_cast<uintptr_t>(p.data()) - 31;
    p.reset(p.rowBytes(), p.height(), {pad, negative, int((32 - (at & 31)) & 31)});
}

// Large frames whose every row starts 32-byte aligned (4:2:0: both rows of
// every pair) take 32-byte non-temporal stores throughout.
TEST(DecodeLarge, PlanarFramesWithAlignedRowPairs) {
    for (const PlanarForm& f : kPlanar) {
        if (f.kind != Planar::Hdtv420 && f.channels != 3) continue;
        const int pad = (32 - kLargeW * f.channels % 32) % 32;
        for (bool negative : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (negative ? " negative" : ""));
            PlanarCase c(f, kLargeW, largeHeight(f.channels), {});
            alignTo32(c.dst.got, pad, negative);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(c.dst.got.data()) & 31, 0u);
            unsigned seed = negative ? 7 : 4;
            for (kit::Plane* p : {&c.y, &c.cb, &c.cr}) fillContent(*p, seed++, false);
            c.expect(f);
            EXPECT_EQ(c.run(f), StatusOk);
            EXPECT_TRUE(c.dst.check(c.outW, f.channels));
        }
    }
}

// Packed frames of 16 MiB and more: rows that start 32-byte aligned are
// written with non-temporal stores, the others as usual (a pitch of 16 mod 32
// aligns every other row). Width 2075 adds blocks of 16 and 8, an exact pair
// and an odd last pixel to the steps of 32.
TEST(DecodeLarge, PackedFramesMatchTheReference) {
    for (const PackedForm& f : kPacked) {
        const int w = 2075, h = f.channels == 4 ? 2048 : 2700;
        const int rowBytes = w * f.channels, pad = (32 - rowBytes % 32) % 32;
        const kit::Layout layouts[] = {{pad, false, 0}, {pad + 16, false, 0}, {pad, true, 0}};
        kit::Plane src(size_t(2 * w), h);
        fillContent(src, 9, false);
        kit::Plane want(size_t(rowBytes), h);
        for (int r = 0; r < h; ++r) expectedPackedRow(src.row(r), want.row(r), w, f.channels);
        for (const kit::Layout& l : layouts) {
            SCOPED_TRACE(std::string(f.name) + " pad " + std::to_string(l.padBytes) +
                         (l.negative ? " negative" : ""));
            kit::Plane got(size_t(rowBytes), h);
            alignTo32(got, l.padBytes, l.negative);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(got.data()) & 31, 0u);
            EXPECT_EQ(f.call(src.data(), src.stride32(), got.data(), got.stride32(), {w, h}),
                      StatusOk);
            EXPECT_TRUE(kit::samePixels(got, want, w, h, f.channels));
            EXPECT_TRUE(got.outsideUnchanged());
        }
    }
}

}  // namespace
