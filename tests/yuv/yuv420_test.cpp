// Analog YUV 4:2:0: every function against the scalar reference band by
// band (block and tail recipes, the aligned-kernel choice, the odd last
// column and row left untouched with StatusSizeNotMultiple), known values,
// argument checks.
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "frame/internal.h"
#include "yuv/yuv_kernels.h"
#include "yuv_harness.h"
#include "yuv_reference.h"

namespace {

using namespace yuvt;
using Tri = std::array<uint8_t, 3>;
using QuadEnc = std::function<ref::Quad(const uint8_t* const[4])>;
using PixDec = std::function<ref::Rgb(int, int, int)>;

// Band j of an image: pixel x of band row r (0 or 1) and chroma sample k.
struct EncBand {
    // Pixels cross this interface as R, G, B whatever the memory layout; the closures built in
    // encIO do the reordering, so the recipes can work on one order.
    std::function<Tri(int r, int x)> px;
    std::function<void(int r, int x, uint8_t)> y;
    // Chroma is written once per 2x2 block, so k counts pixel pairs and covers columns 2k and 2k +
    // 1 of both rows.
    std::function<void(int k, uint8_t)> u, v;
};
struct DecBand {
    std::function<uint8_t(int r, int x)> y;
    std::function<uint8_t(int k)> u, v;
    // Takes the pixel as R, G, B; the closure chosen in decIO puts the bytes in the order of the
    // destination.
    std::function<void(int r, int x, Tri)> out;
};

// Samples k < blockEnd by block, the others by tail.
void encBand(const EncBand& b, int n, int blockEnd, const QuadEnc& block, const QuadEnc& tail) {
    // n is the number of chroma samples, so the highest column reached is 2n - 1. With w = 7 the
    // callers pass n = 3, columns 0 to 5 are converted and column 6 keeps its old bytes, which is
    // the result expected for an odd width.
    for (int k = 0; k < n; ++k) {
        // The order is top left, top right, bottom left, bottom right, and q.y comes back in the
        // same order. The recipes receive pointers into t, so t has to stay alive until the recipe
        // has returned.
        const Tri t[4] = {b.px(0, 2 * k), b.px(0, 2 * k + 1), b.px(1, 2 * k), b.px(1, 2 * k + 1)};
        const uint8_t* const p[4] = {t[0].data(), t[1].data(), t[2].data(), t[3].data()};
        // A blockEnd of 0 sends each sample to tail, which is how recipes without a block part are
        // expressed.
        const ref::Quad q = (k < blockEnd ? block : tail)(p);
        b.y(0, 2 * k, q.y[0]), b.y(0, 2 * k + 1, q.y[1]), b.y(1, 2 * k, q.y[2]), b.y(1, 2 * k + 1, q.y[3]);
        b.u(k, q.u), b.v(k, q.v);
    }
}
// The inverse walk of encBand: one U and one V sample serve the four pixels of their 2x2 block
// without interpolation, and n again leaves an odd last column alone.
void decBand(const DecBand& b, int n, int blockEnd, const PixDec& block, const PixDec& tail) {
    for (int k = 0; k < n; ++k)
        for (int r = 0; r < 2; ++r)
            for (int x = 2 * k; x < 2 * k + 2; ++x) {
                // The recipe is chosen by the chroma index k and not by x, so the four pixels of a
                // block share one recipe.
                const ref::Rgb c = (k < blockEnd ? block : tail)(b.y(r, x), b.u(k), b.v(k));
                b.out(r, x, {c.r, c.g, c.b});
            }
}

// Source pixels: C3 RGB, BGRA, or R, G, B planes (planes 0..2 of src).
enum class Src { RGB, BGRA, Planes };
// Binds band j of the images to the closures that encBand uses. The source closure keeps a
// reference to s and the writers keep raw row pointers into e, so the returned band must not
// outlive either image.
EncBand encIO(const Planes& s, Planes& e, int j, Src kind) {
    EncBand b;
    auto src = [&s, j](int i, int r) { return row(s, i, 2 * j + r); };
    switch (kind) {
        case Src::RGB:
            b.px = [=](int r, int x) {
                const uint8_t* q = src(0, r) + 3 * x;
                return Tri{q[0], q[1], q[2]};
            };
            break;
        case Src::BGRA:
            b.px = [=](int r, int x) {
                const uint8_t* q = src(0, r) + 4 * x;
                // The bytes are stored B, G, R, A; reading them backwards gives the R, G, B order
                // of Tri, and the fourth byte is ignored.
                return Tri{q[2], q[1], q[0]};
            };
            break;
        case Src::Planes:
            b.px = [=](int r, int x) { return Tri{src(0, r)[x], src(1, r)[x], src(2, r)[x]}; };
            break;
    }
    // Band j owns luma rows 2j and 2j + 1 but a single row j in each chroma plane. For j = 3 these
    // are luma rows 6 and 7 and chroma row 3.
    uint8_t* y0 = row(e, 0, 2 * j);
    uint8_t* y1 = row(e, 0, 2 * j + 1);
    uint8_t* u = row(e, 1, j);
    uint8_t* v = row(e, 2, j);
    b.y = [=](int r, int x, uint8_t c) { (r ? y1 : y0)[x] = c; };
    b.u = [=](int k, uint8_t c) { u[k] = c; };
    b.v = [=](int k, uint8_t c) { v[k] = c; };
    return b;
}
// Destination pixels: RGB, BGR, RGBA with alpha 0, or R, G, B planes.
enum class Dst { RGB, BGR, RGBA0, Planes };
// Counterpart of encIO for decoding: here s holds the Y, U, V planes and e the pixels. The output
// closures hold a reference to e and look the row up on each call, so e must outlive the band.
DecBand decIO(const Planes& s, Planes& e, int j, Dst kind) {
    DecBand b;
    const uint8_t* y0 = row(s, 0, 2 * j);
    const uint8_t* y1 = row(s, 0, 2 * j + 1);
    const uint8_t* u = row(s, 1, j);
    const uint8_t* v = row(s, 2, j);
    b.y = [=](int r, int x) { return (r ? y1 : y0)[x]; };
    b.u = [=](int k) { return u[k]; };
    b.v = [=](int k) { return v[k]; };
    auto dst = [&e, j](int i, int r) { return row(e, i, 2 * j + r); };
    switch (kind) {
        case Dst::RGB:
            b.out = [=](int r, int x, Tri c) { std::copy(c.begin(), c.end(), dst(0, r) + 3 * x); };
            break;
        case Dst::BGR:
            // Copying from the reverse iterators stores B, G, R from a Tri that is in R, G, B
            // order.
            b.out = [=](int r, int x, Tri c) { std::copy(c.rbegin(), c.rend(), dst(0, r) + 3 * x); };
            break;
        case Dst::RGBA0:
            b.out = [=](int r, int x, Tri c) {
                uint8_t* q = dst(0, r) + 4 * x;
                // The fourth byte is written as 0 and not skipped, so a decoder that left the old
                // alpha in place would fail the comparison.
                q[0] = c[0], q[1] = c[1], q[2] = c[2], q[3] = 0;
            };
            break;
        case Dst::Planes:
            b.out = [=](int r, int x, Tri c) {
                for (int i = 0; i < 3; ++i) dst(i, r)[x] = c[i];
            };
            break;
    }
    return b;
}

// Fixes the luma rounding term rY, which gives the Q14 recipe the same signature as the other
// block recipes and lets it be passed as a tail.
QuadEnc q14(int rY) {
    return [=](const uint8_t* const p[4]) { return ref::encQuadQ14(p, rY); };
}
const QuadEnc quadRound = ref::encQuadRound, quadQ16 = ref::encQuadQ16, quadDiff = ref::encQuadDiff;
// y2B and y2A run the same arithmetic with different coefficient sets. The sets can differ by one
// step: for Y, U, V = 21, 0, 23 the value table below expects green 131 from the RGB decoder and
// 132 from the BGR decoder.
const PixDec y2B = [](int y, int u, int v) { return ref::decBlockY2(y, u, v, ref::Q13B); };
const PixDec y2A = [](int y, int u, int v) { return ref::decBlockY2(y, u, v, ref::Q13A); };
const PixDec y16 = ref::decBlockY16;
const PixDec q16A = [](int y, int u, int v) { return ref::decQ16(y, u, v, ref::Q16A, 0, 0, 0); };
// Same coefficients as q16A but with 32768, half a unit in Q16, in place of the three zero terms.
// On an all-zero input this moves green from 124 to 125 in the value table below.
const PixDec q16ARound = [](int y, int u, int v) {
    return ref::decQ16(y, u, v, ref::Q16A, 32768, 32768, 32768);
};

// The C3 encoders: rounding blocks for n & ~3 samples, then Q14 with rY 0 in
// the aligned kernel and 2 otherwise.
void refC3P3(const Planes& s, Planes& e, int w, int h, const Ptrs& p) {
    // Rounding down to a multiple of 4 gives the block part. For w = 18, n is 9, samples 0 to 7
    // use the rounding recipe and sample 8 the tail; for w below 8 the block part is empty.
    const int n = w >> 1;
    // The tail is chosen once per call from the pointers and strides in p, not per band, so the
    // whole image uses one rounding term.
    const QuadEnc tail = q14(p.allMultiplesOf16() ? 0 : 2);
    // h >> 1 drops an odd last row: with h = 5 two bands are written and row 4 of the expected
    // image stays as it was.
    for (int j = 0; j < h >> 1; ++j) encBand(encIO(s, e, j, Src::RGB), n, n & ~3, quadRound, tail);
}
// The planar encoder has one recipe for the full width, so the block end is 0 and both arguments
// are the same.
void refP3(const Planes& s, Planes& e, int w, int h, const Ptrs&) {
    for (int j = 0; j < h >> 1; ++j) encBand(encIO(s, e, j, Src::Planes), w >> 1, 0, quadQ16, quadQ16);
}
// Shared by the decoder cases, which differ in the destination layout, the end of the block part
// (counted in chroma samples, not pixels) and the two pixel recipes.
void refDecode(const Planes& s, Planes& e, int w, int h, Dst kind, int blockEnd, const PixDec& block,
               const PixDec& tail) {
    for (int j = 0; j < h >> 1; ++j) decBand(decIO(s, e, j, kind), w >> 1, blockEnd, block, tail);
}

// Each entry gives a name, the source planes, the destination planes, the call under test and the
// reference that fills the expected planes. The trailing true appears on the entry points that
// take no strides. A strided function and its strideless partner share a reference, so they are
// held to the same bytes.
std::vector<Case> cases() {
    const Dim p3 = full(3), p4 = full(4), p1 = full(1);
    // Returns the array by value. Taking data() of the result inside a call's argument list is
    // valid because the temporary lives until the end of that full expression; keeping the pointer
    // for a later statement would leave it dangling.
    auto planes3 = [](const Ptrs& p) { return std::array<const uint8_t*, 3>{p.s[0], p.s[1], p.s[2]}; };
    auto dplanes3 = [](const Ptrs& p) { return std::array<uint8_t*, 3>{p.d[0], p.d[1], p.d[2]}; };
    std::vector<Case> c;
    c.push_back({"RGBToYUV420_8u_C3P3R",
                 {p3},
                 {p1, c420, c420},
                 [=](const Ptrs& p, RegionSize s) {
                     const int32_t ds[3] = {p.ds[0], p.ds[1], p.ds[2]};
                     return vokiRGBToYUV420_8u_C3P3R(p.s[0], p.ss[0], dplanes3(p).data(), ds, s);
                 },
                 refC3P3});
    c.push_back(
        {"RGBToYUV420_8u_C3P3",
         {p3},
         {p1, c420, c420},
         [=](const Ptrs& p, RegionSize s) { return vokiRGBToYUV420_8u_C3P3(p.s[0], dplanes3(p).data(), s); },
         refC3P3,
         true});
    c.push_back({"RGBToYUV420_8u_P3R",
                 {p1, p1, p1},
                 {p1, c420, c420},
                 [=](const Ptrs& p, RegionSize s) {
                     const int32_t ds[3] = {p.ds[0], p.ds[1], p.ds[2]};
                     // The function takes one stride for the three source planes, while the
                     // reference looks up each plane's rows by itself. The comparison therefore
                     // relies on the three source planes having equal strides.
                     return vokiRGBToYUV420_8u_P3R(planes3(p).data(), p.ss[0], dplanes3(p).data(), ds, s);
                 },
                 refP3});
    c.push_back({"RGBToYUV420_8u_P3",
                 {p1, p1, p1},
                 {p1, c420, c420},
                 [=](const Ptrs& p, RegionSize s) {
                     return vokiRGBToYUV420_8u_P3(planes3(p).data(), dplanes3(p).data(), s);
                 },
                 refP3,
                 true});
    c.push_back({"BGRToYUV420_8u_AC4P3R",
                 {p4},
                 {p1, c420, c420},
                 [=](const Ptrs& p, RegionSize s) {
                     const int32_t ds[3] = {p.ds[0], p.ds[1], p.ds[2]};
                     return vokiBGRToYUV420_8u_AC4P3R(p.s[0], p.ss[0], dplanes3(p).data(), ds, s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                     // The block part is counted in pixels, 16 at a time, and then halved into
                     // chroma samples. For w = 24, (24 & ~15) >> 1 is 8, so samples 0 to 7 use the
                     // difference recipe and samples 8 to 11 use Q16.
                     for (int j = 0; j < h >> 1; ++j)
                         encBand(encIO(s, e, j, Src::BGRA), w >> 1, (w & ~15) >> 1, quadDiff, quadQ16);
                 }});
    auto decC3 = [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
        refDecode(s, e, w, h, Dst::RGB, 0, y2B, y2B);
    };
    auto decP3 = [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
        refDecode(s, e, w, h, Dst::Planes, 0, q16A, q16A);
    };
    c.push_back({"YUV420ToRGB_8u_P3C3R",
                 {p1, c420, c420},
                 {p3},
                 [=](const Ptrs& p, RegionSize s) {
                     const int32_t ss[3] = {p.ss[0], p.ss[1], p.ss[2]};
                     return vokiYUV420ToRGB_8u_P3C3R(planes3(p).data(), ss, p.d[0], p.ds[0], s);
                 },
                 decC3});
    c.push_back(
        {"YUV420ToRGB_8u_P3C3",
         {p1, c420, c420},
         {p3},
         [=](const Ptrs& p, RegionSize s) { return vokiYUV420ToRGB_8u_P3C3(planes3(p).data(), p.d[0], s); },
         decC3,
         true});
    c.push_back({"YUV420ToRGB_8u_P3R",
                 {p1, c420, c420},
                 {p1, p1, p1},
                 [=](const Ptrs& p, RegionSize s) {
                     const int32_t ss[3] = {p.ss[0], p.ss[1], p.ss[2]};
                     // Here the destination planes share one stride, p.ds[0], while the source
                     // planes have one each; this is the reverse of the planar encoder.
                     return vokiYUV420ToRGB_8u_P3R(planes3(p).data(), ss, dplanes3(p).data(), p.ds[0], s);
                 },
                 decP3});
    c.push_back({"YUV420ToRGB_8u_P3",
                 {p1, c420, c420},
                 {p1, p1, p1},
                 [=](const Ptrs& p, RegionSize s) {
                     return vokiYUV420ToRGB_8u_P3(planes3(p).data(), dplanes3(p).data(), s);
                 },
                 decP3,
                 true});
    c.push_back({"YUV420ToRGB_8u_P3AC4R",
                 {p1, c420, c420},
                 {p4},
                 [=](const Ptrs& p, RegionSize s) {
                     const int32_t ss[3] = {p.ss[0], p.ss[1], p.ss[2]};
                     return vokiYUV420ToRGB_8u_P3AC4R(planes3(p).data(), ss, p.d[0], p.ds[0], s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                     // Blocks take two chroma samples, that is four pixels. For w = 6 there are
                     // three samples: 0 and 1 use y16, and sample 2, pixels 4 and 5, uses the
                     // rounding Q16 recipe.
                     refDecode(s, e, w, h, Dst::RGBA0, (w >> 1) & ~1, y16, q16ARound);
                 }});
    c.push_back({"YUV420ToBGR_8u_P3C3R",
                 {p1, c420, c420},
                 {p3},
                 [=](const Ptrs& p, RegionSize s) {
                     const int32_t ss[3] = {p.ss[0], p.ss[1], p.ss[2]};
                     return vokiYUV420ToBGR_8u_P3C3R(planes3(p).data(), ss, p.d[0], p.ds[0], s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                     refDecode(s, e, w, h, Dst::BGR, 0, y2A, y2A);
                 }});
    // This applies to the entry pushed last, so it has to stay directly after the BGR decoder.
    // That function answers a width or height of 1 with StatusBadSize, where the RGB decoders give
    // StatusSizeNotMultiple.
    c.back().minSize = 2;
    for (Case& x : c) x.grid420 = true;
    return c;
}

class Yuv420 : public ::testing::TestWithParam<Case> {};

TEST_P(Yuv420, MatchesReferenceOverWidthsHeightsAndLayouts) {
    sweep(GetParam(), kit::sweepWidths(), heights());
}

TEST_P(Yuv420, ReadsAndWritesOnlyItsPlanes) { guarded(GetParam(), kit::sweepWidths(40), 4); }

// The case name becomes part of the test name, so it must be unique in the list and made of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(All, Yuv420, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return param.param.name; });

// ---- known values ----

TEST(Yuv420Values, UniformBlocksByEveryEncoderRecipe) {
    // Two result columns are enough because the recipes agree in pairs on these colours: rounding
    // with Q14, and Q16 with difference. The columns differ in U of yellow, 16 against 17.
    struct Row {
        Tri rgb;
        ref::Quad roundQ14, q16Diff;
    };
    // The luma values are truncated. Green gives 9617 * 255 = 2452335, which is 149.68 in units of
    // 16384, and the expected Y is 149.
    auto q = [](uint8_t y, uint8_t u, uint8_t v) { return ref::Quad{{y, y, y, y}, u, v}; };
    const Row rows[] = {
        {{255, 0, 0}, q(76, 90, 255), q(76, 90, 255)},
        {{0, 255, 0}, q(149, 54, 0), q(149, 54, 0)},
        {{0, 0, 255}, q(29, 239, 102), q(29, 239, 102)},
        {{255, 255, 0}, q(225, 16, 153), q(225, 17, 153)},
    };
    // Comparing the first and last luma value is sufficient here, since the blocks are uniform.
    auto same = [](const ref::Quad& a, const ref::Quad& b) {
        return a.y[0] == b.y[0] && a.y[3] == b.y[3] && a.u == b.u && a.v == b.v;
    };
    for (const Row& r : rows) {
        // Four pointers to one triple form a uniform 2x2 block.
        const uint8_t* const p[4] = {r.rgb.data(), r.rgb.data(), r.rgb.data(), r.rgb.data()};
        EXPECT_TRUE(same(ref::encQuadRound(p), r.roundQ14));
        EXPECT_TRUE(same(ref::encQuadQ14(p, 2), r.roundQ14));
        EXPECT_TRUE(same(ref::encQuadQ16(p), r.q16Diff));
        EXPECT_TRUE(same(ref::encQuadDiff(p), r.q16Diff));
        // Through the functions: 8 wide takes the rounding blocks, 2 wide Q14,
        // BGRA 16 wide the difference recipe, planes Q16.
        for (int w : {2, 8, 16}) {
            std::vector<uint8_t> rgb(3 * w * 2), bgra(4 * w * 2), y(2 * w), u(w / 2), v(w / 2);
            std::vector<uint8_t> pr(2 * w, r.rgb[0]), pg(2 * w, r.rgb[1]), pb(2 * w, r.rgb[2]);
            for (int i = 0; i < 2 * w; ++i) {
                std::copy(r.rgb.begin(), r.rgb.end(), &rgb[3 * i]);
                bgra[4 * i] = r.rgb[2], bgra[4 * i + 1] = r.rgb[1], bgra[4 * i + 2] = r.rgb[0];
            }
            // The three calls below write to the same Y, U, V buffers, so each result has to be
            // checked before the next call overwrites it.
            uint8_t* const d[3] = {y.data(), u.data(), v.data()};
            const int32_t ds[3] = {w, w / 2, w / 2};
            ASSERT_EQ(StatusOk, vokiRGBToYUV420_8u_C3P3R(rgb.data(), 3 * w, d, ds, {w, 2}));
            EXPECT_TRUE(same(q(y[0], u[0], v[0]), r.roundQ14)) << w;
            ASSERT_EQ(StatusOk, vokiBGRToYUV420_8u_AC4P3R(bgra.data(), 4 * w, d, ds, {w, 2}));
            EXPECT_TRUE(same(q(y[0], u[0], v[0]), r.q16Diff)) << w;
            const uint8_t* const s[3] = {pr.data(), pg.data(), pb.data()};
            ASSERT_EQ(StatusOk, vokiRGBToYUV420_8u_P3R(s, w, d, ds, {w, 2}));
            EXPECT_TRUE(same(q(y[0], u[0], v[0]), r.q16Diff)) << w;
        }
    }
}

TEST(Yuv420Values, BgraWhiteAndGrayChangeAtTheBlockLimit) {
    // 24 columns split into 16 for the block recipe and 8 for the tail, which puts the change
    // between the two inside one row.
    const int w = 24;
    for (uint8_t g : {uint8_t(255), uint8_t(128)}) {
        std::vector<uint8_t> src(4 * w * 2, g), y(2 * w), u(w / 2), v(w / 2);
        uint8_t* const d[3] = {y.data(), u.data(), v.data()};
        const int32_t ds[3] = {w, w / 2, w / 2};
        ASSERT_EQ(StatusOk, vokiBGRToYUV420_8u_AC4P3R(src.data(), 4 * w, d, ds, {w, 2}));
        for (int x = 0; x < w; ++x) {
            // The difference recipe yields one less than the gray level, the Q16 tail the level
            // itself: for 255 the row holds 254 up to column 15 and 255 from column 16. Chroma is
            // 128 on both sides.
            EXPECT_EQ(y[x], x < 16 ? g - 1 : g) << x;
            EXPECT_EQ(y[w + x], x < 16 ? g - 1 : g) << x;
        }
        for (int k = 0; k < w / 2; ++k) EXPECT_TRUE(u[k] == 128 && v[k] == 128) << k;
    }
}

TEST(Yuv420Values, C3GrayChromaChangesAfterTheBlockPart) {
    // w = 18 gives nine chroma samples: eight in the rounding blocks and one in the tail, the
    // smallest width that has two full blocks and a tail.
    const int w = 18;
    std::vector<uint8_t> src(3 * w * 2 + 1, 128), y(2 * w), u(9), v(9);
    uint8_t* const d[3] = {y.data(), u.data(), v.data()};
    const int32_t ds[3] = {w, 9, 9};
    // The source starts one byte into the buffer, which is why the buffer was made one byte longer
    // than the two rows.
    ASSERT_EQ(StatusOk, vokiRGBToYUV420_8u_C3P3R(src.data() + 1, 3 * w, d, ds, {w, 2}));
    for (int x = 0; x < 2 * w; ++x) EXPECT_EQ(y[x], 128);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(u[k], 128);
        // V is the value that shows the switch of recipes: 127 from the rounding blocks, 128 from
        // the Q14 tail. Luma and U are 128 in both parts.
        EXPECT_EQ(v[k], k < 8 ? 127 : 128) << k;
    }
}

// (Y, U, V) over a 2x2 image through a decoder; returns the top-left pixel's R, G, B.
Tri decode2x2(const std::string& fn, Tri yuv) {
    // 16 bytes hold the largest layout, two rows of two four-byte pixels. The 0x77 filling makes
    // the alpha check meaningful, since a byte that was not written would read 0x77 and not 0.
    std::vector<uint8_t> y(4, yuv[0]), u(1, yuv[1]), v(1, yuv[2]), out(16, 0x77);
    const uint8_t* const s[3] = {y.data(), u.data(), v.data()};
    const int32_t ss[3] = {2, 1, 1};
    if (fn == "RGB") {
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions can be used only in
        // functions returning void. The RGB and AC4 branches then fall through to the common
        // return at the end.
        EXPECT_EQ(StatusOk, vokiYUV420ToRGB_8u_P3C3R(s, ss, out.data(), 6, {2, 2}));
    }
    if (fn == "BGR") {
        EXPECT_EQ(StatusOk, vokiYUV420ToBGR_8u_P3C3R(s, ss, out.data(), 6, {2, 2}));
        return {out[2], out[1], out[0]};
    }
    if (fn == "AC4") {
        EXPECT_EQ(StatusOk, vokiYUV420ToRGB_8u_P3AC4R(s, ss, out.data(), 8, {2, 2}));
        EXPECT_EQ(out[3], 0);
        // Byte 15 is the alpha of the bottom right pixel: 8 for the second row, 4 for the second
        // pixel, 3 for the channel.
        EXPECT_EQ(out[15], 0);
    }
    if (fn == "P3") {
        // Each 2x2 plane takes four bytes, so the three planes lie one after another in out.
        uint8_t* const d[3] = {out.data(), out.data() + 4, out.data() + 8};
        EXPECT_EQ(StatusOk, vokiYUV420ToRGB_8u_P3R(s, ss, d, 2, {2, 2}));
        return {out[0], out[4], out[8]};
    }
    return {out[0], out[1], out[2]};
}

TEST(Yuv420Values, DecodersOnExtremesAndTheInverseSets) {
    struct Row {
        const char* fn;
        Tri yuv, rgb;
    };
    // A 2x2 image has one chroma sample, so AC4 runs its tail recipe here and not the four-pixel
    // blocks. With U and V at 128 the chroma terms vanish and gray 93 comes back unchanged from
    // each decoder.
    const Row rows[] = {
        {"RGB", {0, 0, 0}, {0, 124, 0}},
        {"BGR", {0, 0, 0}, {0, 124, 0}},
        {"P3", {0, 0, 0}, {0, 124, 0}},
        {"AC4", {0, 0, 0}, {0, 125, 0}},
        {"RGB", {255, 255, 255}, {255, 130, 255}},
        {"BGR", {255, 255, 255}, {255, 130, 255}},
        {"P3", {255, 255, 255}, {255, 131, 255}},
        {"AC4", {255, 255, 255}, {255, 131, 255}},
        {"RGB", {21, 0, 23}, {0, 131, 0}},
        {"BGR", {21, 0, 23}, {0, 132, 0}},
        {"RGB", {93, 128, 128}, {93, 93, 93}},
        {"BGR", {93, 128, 128}, {93, 93, 93}},
        {"P3", {93, 128, 128}, {93, 93, 93}},
        {"AC4", {93, 128, 128}, {93, 93, 93}},
    };
    for (const Row& r : rows) {
        const Tri got = decode2x2(r.fn, r.yuv);
        EXPECT_EQ(got[1], r.rgb[1]) << r.fn << " " << int(r.yuv[0]) << "," << int(r.yuv[1]) << ","
                                    << int(r.yuv[2]);
        // Each row of the table meets this condition, so red and blue are compared throughout. A
        // new row with another Y and a nonzero U would have just its green checked.
        if (r.yuv[0] == 93 || r.yuv[0] == 255 || r.yuv[1] == 0) {
            EXPECT_EQ(got[0], r.rgb[0]) << r.fn;
            EXPECT_EQ(got[2], r.rgb[2]) << r.fn;
        }
    }
}

// ---- argument checks ----

TEST(Yuv420Args, OrderNullStridesAndTheBgrMinimum) {
    kit::Plane a(96, 4), b(96, 4), c(96, 4), d(96, 4);
    uint8_t* const dp[3] = {b.data(), c.data(), d.data()};
    // One array has its last entry null and spNull below has its first, so the checks must look at
    // the entries and not just at the array pointer.
    uint8_t* const dpNull[3] = {b.data(), c.data(), nullptr};
    const uint8_t* const sp[3] = {a.data(), a.data(), a.data()};
    const uint8_t* const spNull[3] = {nullptr, a.data(), a.data()};
    const int32_t st[3] = {96, 96, 96};
    const uint8_t* s = a.data();
    const RegionSize ok{8, 4}, bad{0, 4};
    // The first two entries fix the order of checks by combining two errors. A null source with a
    // bad size reports the null pointer, but a null entry inside the plane array with a bad size
    // reports the size. So direct pointers come first, then the size, then the array entries.
    std::vector<kit::ArgCase> cases = {
        {"C3P3R null src", [&] { return vokiRGBToYUV420_8u_C3P3R(nullptr, 96, dp, st, bad); },
         StatusNullPointer},
        {"C3P3R size", [&] { return vokiRGBToYUV420_8u_C3P3R(s, 96, dpNull, st, bad); }, StatusBadSize},
        {"C3P3R null plane", [&] { return vokiRGBToYUV420_8u_C3P3R(s, 96, dpNull, st, ok); },
         StatusNullPointer},
        {"C3P3R null strides", [&] { return vokiRGBToYUV420_8u_C3P3R(s, 96, dp, nullptr, ok); },
         StatusNullPointer},
        {"C3P3 null plane", [&] { return vokiRGBToYUV420_8u_C3P3(s, dpNull, ok); }, StatusNullPointer},
        {"P3R null src plane", [&] { return vokiRGBToYUV420_8u_P3R(spNull, 96, dp, st, ok); },
         StatusNullPointer},
        {"P3R null strides", [&] { return vokiRGBToYUV420_8u_P3R(sp, 96, dp, nullptr, ok); },
         StatusNullPointer},
        {"P3 size",
         [&] {
             // A negative height together with a null source plane must give StatusBadSize, which
             // again puts the size check ahead of the array entries.
             return vokiRGBToYUV420_8u_P3(spNull, dp, {8, -2});
         },
         StatusBadSize},
        {"AC4P3R null strides", [&] { return vokiBGRToYUV420_8u_AC4P3R(s, 96, dp, nullptr, ok); },
         StatusNullPointer},
        {"AC4P3R null dst", [&] { return vokiBGRToYUV420_8u_AC4P3R(s, 96, nullptr, st, ok); },
         StatusNullPointer},
        {"P3C3R null strides", [&] { return vokiYUV420ToRGB_8u_P3C3R(sp, nullptr, b.data(), 96, ok); },
         StatusNullPointer},
        {"P3C3R null plane", [&] { return vokiYUV420ToRGB_8u_P3C3R(spNull, st, b.data(), 96, ok); },
         StatusNullPointer},
        {"P3C3 null dst", [&] { return vokiYUV420ToRGB_8u_P3C3(sp, nullptr, ok); }, StatusNullPointer},
        {"dec P3R null dst plane", [&] { return vokiYUV420ToRGB_8u_P3R(sp, st, dpNull, 96, ok); },
         StatusNullPointer},
        {"dec P3 size", [&] { return vokiYUV420ToRGB_8u_P3(sp, dp, bad); }, StatusBadSize},
        {"P3AC4R null strides", [&] { return vokiYUV420ToRGB_8u_P3AC4R(sp, nullptr, b.data(), 96, ok); },
         StatusNullPointer},
        {"BGR width 1",
         [&] {
             return vokiYUV420ToBGR_8u_P3C3R(sp, st, b.data(), 96, {1, 4});
         },
         StatusBadSize},
        {"BGR height 1",
         [&] {
             return vokiYUV420ToBGR_8u_P3C3R(sp, st, b.data(), 96, {8, 1});
         },
         StatusBadSize},
        {"BGR null strides", [&] { return vokiYUV420ToBGR_8u_P3C3R(sp, nullptr, b.data(), 96, ok); },
         StatusNullPointer},
    };
    kit::expectArgChecks(cases, {&a, &b, &c, &d});
}

TEST(Yuv420Args, OneByOneConvertsNothingAndWarns) {
    kit::Plane a(8, 2), b(8, 2), c(8, 2), d(8, 2);
    // The snapshot has to be taken before the calls, as unchanged() below compares against it.
    for (auto* p : {&b, &c, &d}) p->snapshot();
    uint8_t* const dp[3] = {b.data(), c.data(), d.data()};
    const uint8_t* const sp[3] = {a.data(), a.data(), a.data()};
    const int32_t st[3] = {8, 8, 8};
    // The three sizes reach the empty result in different ways: 1x1 has neither a chroma sample
    // nor a band, 1x2 has a band without samples, and 2x1 has a sample but no band.
    EXPECT_EQ(StatusSizeNotMultiple, vokiRGBToYUV420_8u_C3P3R(a.data(), 8, dp, st, {1, 1}));
    EXPECT_EQ(StatusSizeNotMultiple, vokiYUV420ToRGB_8u_P3C3R(sp, st, b.data(), 8, {1, 2}));
    EXPECT_EQ(StatusSizeNotMultiple, vokiYUV420ToRGB_8u_P3AC4R(sp, st, b.data(), 8, {2, 1}));
    for (auto* p : {&b, &c, &d}) EXPECT_TRUE(p->unchanged());
}

}  // namespace

namespace {

// The two C3 kernels differ only in the luma rounding of tail blocks, for
// pixels whose Q14 luma sum t has t mod 16384 of 16382 or 16383.
TEST(Yuv420Values, AlignedKernelRoundsTailLumaDownward) {
    // The value -1 means not found. The inner break leaves just the b loop; the conditions on
    // rgb[0] end the two outer loops.
    int rgb[3] = {-1, -1, -1};
    for (int r = 0; r < 256 && rgb[0] < 0; ++r)
        for (int g = 0; g < 256 && rgb[0] < 0; ++g)
            for (int b = 0; b < 256; ++b)
                if ((4899 * r + 9617 * g + 1868 * b) % 16384 >= 16382) {
                    rgb[0] = r, rgb[1] = g, rgb[2] = b;
                    break;
                }
    ASSERT_GE(rgb[0], 0);
    // Since t mod 16384 is 16382 or 16383, adding 2 carries into the next unit, so (t + 2) >> 14
    // is one more than t >> 14. A sum of 16382, for example, gives 0 without the term and 1 with
    // it.
    const int t = 4899 * rgb[0] + 9617 * rgb[1] + 1868 * rgb[2];
    // The 64-byte alignment makes the offset passed to lumaAt the sole source of misalignment; the
    // strides 48 and 16 are multiples of 16 as well.
    struct alignas(64) Buf {
        uint8_t b[256];
    };
    static Buf src, y, u, v;
    auto lumaAt = [&](int misalign) {
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 2; ++x)
                for (int c = 0; c < 3; ++c) src.b[misalign + 48 * row + 3 * x + c] = uint8_t(rgb[c]);
        uint8_t* const d[3] = {y.b, u.b, v.b};
        const int32_t ds[3] = {16, 16, 16};
        // Width 2 gives one chroma sample, too few for a rounding block, so the pixel goes through
        // the tail where the two kernels differ.
        EXPECT_EQ(StatusOk, vokiRGBToYUV420_8u_C3P3R(src.b + misalign, 48, d, ds, {2, 2}));
        return y.b[0];
    };
    EXPECT_EQ(lumaAt(0), t >> 14);        // aligned kernel, rY 0
    EXPECT_EQ(lumaAt(16), t >> 14);       // still aligned
    EXPECT_EQ(lumaAt(3), (t + 2) >> 14);  // unaligned kernel, rY 2
    // Guards the test itself: if both roundings gave the same luma, the three checks above could
    // not tell the kernels apart.
    EXPECT_NE(t >> 14, (t + 2) >> 14);
}

// Frames whose pixel-order destination reaches 16 MiB with 16-byte aligned
// rows are stored non-temporally; they must get the bytes of the row-pair
// kernels (checked against the reference above), with the row padding and
// the tail of each row (n = 1375 is not a multiple of the step) intact.
TEST(Yuv420Large, StreamedFramesMatchTheRowPairKernels) {
    // The destination is 8256 * 2050 = 16924800 bytes, slightly above 16 MiB (16777216). Reducing
    // w or h can drop the frame below the limit, and the test would then compare the row-pair
    // kernels with themselves.
    constexpr int w = 2750, h = 2050, n = w / 2, bands = h / 2;
    constexpr int32_t stride = 8256;  // 3 w rounded up to 16
    kit::Rng rng(42);
    std::vector<uint8_t> yp(size_t(w) * h), up(size_t(n) * bands), vp(size_t(n) * bands);
    for (auto* p : {&yp, &up, &vp})
        for (auto& b : *p) b = uint8_t(rng.next32());
    const uint8_t* const src[3] = {yp.data(), up.data(), vp.data()};
    const int32_t strides[3] = {w, n, n};
    using Kernel = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*,
                            int);
    using Call = StatusCode (*)(const uint8_t* const[3], const int32_t[3], uint8_t*, int32_t, RegionSize);
    const std::pair<Call, Kernel> cases[] = {
        {vokiYUV420ToRGB_8u_P3C3R, vok::yuv::q5_inner_W2_YUV420ToRGB_8u_P3C3R},
        {vokiYUV420ToBGR_8u_P3C3R, vok::yuv::q5_innerYUV420ToBGR_8u_P3C3R},
    };
    for (const auto& [call, kernel] : cases) {
        // Both buffers start with the same filling, so the six padding bytes after each 8250-byte
        // row take part in the comparison. The 16 extra bytes leave room to move the start to an
        // aligned address.
        std::vector<uint8_t> got(size_t(stride) * h + 16, 7), want(got.size(), 7);
        // Distance to the next 16-byte boundary: an address ending in 8 gives 8, and the outer
        // modulo turns 16 into 0 for one that is already aligned. The two buffers can need
        // different distances.
        const size_t skew = (16 - reinterpret_cast<std::uintptr_t>(got.data()) % 16) % 16;
        const size_t skewWant = (16 - reinterpret_cast<std::uintptr_t>(want.data()) % 16) % 16;
        ASSERT_EQ(call(src, strides, got.data() + skew, stride, {w, h}), StatusOk);
        for (int j = 0; j < bands; ++j) {
            uint8_t* d0 = want.data() + skewWant + size_t(2 * j) * stride;
            // Calling the kernel directly, one row pair at a time, bypasses whatever the public
            // function decides from size and alignment. The count is n, in chroma samples.
            kernel(yp.data() + size_t(2 * j) * w, yp.data() + size_t(2 * j + 1) * w, up.data() + size_t(j) * n,
                   vp.data() + size_t(j) * n, d0, d0 + stride, n);
        }
        EXPECT_EQ(0, std::memcmp(got.data() + skew, want.data() + skewWant, size_t(stride) * h));
    }
}

// Encoders whose source and destination together reach 16 MiB with 16-byte
// aligned destination planes store their block parts non-temporally; they
// must give the bytes of the band kernels (checked against the reference
// above), with the tail of each band (n = 1375 leaves three blocks to the
// tail recipes), the choice of the aligned kernel and the plane padding
// intact.
TEST(Yuv420Large, StreamedEncodersMatchTheBandKernels) {
    // Source and destination add up to at least 8250 * 1400 + 2768 * 1400 + 2 * 1392 * 700 =
    // 17374000 bytes, above the 16777216 of 16 MiB.
    constexpr int w = 2750, h = 1400, n = w / 2, bands = h / 2;
    // 2768 is 173 * 16 and 1392 is 87 * 16, which leaves 18 padding bytes after each luma row and
    // 17 after each chroma row.
    constexpr int32_t strideY = 2768, strideC = 1392;  // rounded up to 16
    kit::Rng rng(7);
    using Kernel = void (*)(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, int);
    using Call = StatusCode (*)(const uint8_t*, int32_t, uint8_t* const[3], const int32_t[3], RegionSize);
    struct Case {
        Call call;
        Kernel kernel;
        int32_t srcStride;
        size_t srcSkew;  // from a 16-byte boundary
        int count;       // what the kernel takes: blocks or pixels
    };
    // The first row has an aligned source and a stride divisible by 16, so the aligned kernel is
    // expected; the second breaks both with skew 1 and stride 8250. The BGRA kernel counts pixels,
    // hence w and not n, and its tail is 2750 - 2736 = 14 pixels.
    const Case cases[] = {
        {vokiRGBToYUV420_8u_C3P3R, vok::yuv::q5_innerAlRGBToYUV420_8u_C3P3R, 8256, 0, n},
        {vokiRGBToYUV420_8u_C3P3R, vok::yuv::q5_innerRGBToYUV420_8u_C3P3R, 8250, 1, n},
        {vokiBGRToYUV420_8u_AC4P3R, vok::yuv::q5_innerBGRAToYUV420_8u_AC4P3R, 11008, 4, w},
    };
    for (const Case& c : cases) {
        // The 32 spare bytes cover up to 15 for reaching the boundary plus a skew of at most 4.
        std::vector<uint8_t> src(size_t(c.srcStride) * h + 32);
        for (auto& b : src) b = uint8_t(rng.next32());
        const size_t srcAt = (16 - reinterpret_cast<std::uintptr_t>(src.data()) % 16) % 16 + c.srcSkew;
        const uint8_t* s = src.data() + srcAt;
        // Planes Y, U, V of the call (got) and of the kernels (want), each
        // starting on a 16-byte boundary.
        std::vector<uint8_t> got[3], want[3];
        uint8_t* g[3];
        uint8_t* wp[3];
        const int32_t strides[3] = {strideY, strideC, strideC};
        for (int k = 0; k < 3; ++k) {
            // Luma has h rows, each chroma plane half as many.
            const size_t bytes = size_t(strides[k]) * (k ? bands : h);
            got[k].assign(bytes + 16, 5);
            want[k].assign(bytes + 16, 5);
            g[k] = got[k].data() + (16 - reinterpret_cast<std::uintptr_t>(got[k].data()) % 16) % 16;
            wp[k] = want[k].data() + (16 - reinterpret_cast<std::uintptr_t>(want[k].data()) % 16) % 16;
        }
        ASSERT_EQ(c.call(s, c.srcStride, g, strides, {w, h}), StatusOk);
        for (int j = 0; j < bands; ++j) {
            const uint8_t* r0 = s + size_t(2 * j) * c.srcStride;
            uint8_t* y0 = wp[0] + size_t(2 * j) * strideY;
            c.kernel(r0, r0 + c.srcStride, y0, y0 + strideY, wp[1] + size_t(j) * strideC,
                     wp[2] + size_t(j) * strideC, c.count);
        }
        // The comparison runs over whole strides, so a write into the row padding by either side
        // would show up as well.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(0, std::memcmp(g[k], wp[k], size_t(strides[k]) * (k ? bands : h))) << "plane " << k;
    }
}

}  // namespace
