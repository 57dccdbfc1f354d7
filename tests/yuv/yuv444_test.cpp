// Analog YUV 4:4:4: every function against the scalar reference over all
// tail lengths, heights and layouts; the edge cases with known values; the
// argument checks.
#include <sys/mman.h>

#include <array>
#include <cstring>

#include "frame/internal.h"
#include "yuv/yuv_kernels.h"
#include "yuv_harness.h"
#include "yuv_reference.h"

namespace {

using namespace yuvt;
using Tri = std::array<uint8_t, 3>;
using Recipe = std::function<Tri(int, int, int)>;

// How the reference reads and writes pixel x of row y.
enum class Px { C3, AC4, P3 };

// Fetches the three colour bytes of one pixel whatever the layout. P3 takes one byte from each of
// planes 0 to 2; the pixel-order layouts take three neighbouring bytes of plane 0 at a step of 3
// or 4. The fourth byte of an AC4 pixel is not returned, so a case that needs alpha has to read it
// itself.
Tri readPx(const Planes& p, Px k, int x, int y) {
    if (k == Px::P3) return {row(p, 0, y)[x], row(p, 1, y)[x], row(p, 2, y)[x]};
    const uint8_t* q = row(p, 0, y) + (k == Px::C3 ? 3 : 4) * x;
    return {q[0], q[1], q[2]};
}
// Counterpart of readPx. For AC4 it writes bytes 0 to 2 of the pixel and leaves byte 3 as it was,
// which is how the AC4R cases expect the destination's alpha to survive.
void writePx(Planes& p, Px k, int x, int y, Tri v) {
    if (k == Px::P3) {
        for (int c = 0; c < 3; ++c) row(p, c, y)[x] = v[c];
        return;
    }
    uint8_t* q = row(p, 0, y) + (k == Px::C3 ? 3 : 4) * x;
    for (int c = 0; c < 3; ++c) q[c] = v[c];
}

// The two overloads flatten the reference's encoder and decoder results into one type, so that a
// single Recipe signature and a single ref444 serve both directions.
Tri tri(ref::Yuv v) { return {v.y, v.u, v.v}; }
Tri tri(ref::Rgb v) { return {v.r, v.g, v.b}; }

// These wrappers only adapt the scalar reference to Recipe; the arguments are in source channel
// order, R, G, B for encoders and Y, U, V for decoders.
const Recipe blockDirect = [](int a, int b, int c) { return tri(ref::encBlockDirect(a, b, c)); };
const Recipe blockDiff = [](int a, int b, int c) { return tri(ref::encBlockDiff(a, b, c)); };
const Recipe directQ15 = [](int a, int b, int c) { return tri(ref::encDirectQ15(a, b, c)); };
// Binds the rounding terms of the difference recipe, rY for luma and rD for the chroma
// differences. The cases use (0, 32767) for three-byte sources and (32768, 32768) for four-byte
// ones. The terms are captured by value because the returned recipe outlives this call.
Recipe diffQ16(int rY, int rD) {
    return [=](int a, int b, int c) { return tri(ref::encDiffQ16(a, b, c, rY, rD)); };
}
const Recipe decY1 = [](int y, int u, int v) { return tri(ref::decBlockY1(y, u, v)); };
const Recipe decY2 = [](int y, int u, int v) { return tri(ref::decBlockY2(y, u, v, ref::Q13B)); };
const Recipe decY8 = [](int y, int u, int v) { return tri(ref::decBlockY8(y, u, v)); };
// Binds a coefficient set and one rounding term per output channel. The terms are separate because
// the C3R and AC4R decoders round red and blue with 32768 but green with 0, while C3C4R rounds all
// three.
Recipe decQ16(ref::InvSet k, int rR, int rG, int rB) {
    return [=](int y, int u, int v) { return tri(ref::decQ16(y, u, v, k, rR, rG, rB)); };
}

// Pixels x < limit(w) by block, the others by tail.
using Limit = int (*)(int);
// With a limit of 0 no pixel satisfies x < limit(w), so the block recipe is never called and may
// be nullptr. Calling an empty std::function would throw.
int none(int) { return 0; }
// Rounds down to whole blocks of 8: width 21 gives 16, so pixels 16 to 20 are tail, and width 7
// gives 0, so the whole row is tail.
int by8(int w) { return w & ~7; }
// Same for blocks of 16: width 31 gives 16, and widths up to 15 have no block part.
int by16(int w) { return w & ~15; }

// Builds the expected-output function of a Case from the two layouts, the block boundary and the
// two recipes. Everything is captured by value, so the result can be stored in the Case after the
// arguments are gone. The Ptrs parameter is there to fit the Case signature and is not used.
std::function<void(const Planes&, Planes&, int, int, const Ptrs&)> ref444(Px in, Px out, Limit limit,
                                                                          Recipe block, Recipe tail) {
    return [=](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The recipe is chosen by the pixel's position in its row, never by its colour.
                // With by16 and w = 21, x = 15 takes block and x = 16 takes tail, so equal colours
                // may give different bytes within one row.
                const Tri v = readPx(s, in, x, y);
                writePx(e, out, x, y, (x < limit(w) ? block : tail)(v[0], v[1], v[2]));
            }
    };
}

// An invalid size that the argument checks combine with a null pointer, to show which of the two
// errors is reported first.
const RegionSize kNoSize{0, 0};

// One entry per public function: its name, the source planes, the destination planes, a call
// through the shared pointer bundle, and the reference that fills the expected planes. The order
// of the planes in an entry is the order in which p.s and p.d are indexed.
std::vector<Case> cases() {
    // Row shapes by bytes per pixel: p3 and p4 for pixel-order images, p1 for a single plane,
    // repeated once per plane.
    const Dim p3 = full(3), p4 = full(4), p1 = full(1);
    std::vector<Case> c;
    c.push_back(
        {"RGBToYUV_8u_C3R",
         {p3},
         {p3},
         [](const Ptrs& p, RegionSize s) { return vokiRGBToYUV_8u_C3R(p.s[0], p.ss[0], p.d[0], p.ds[0], s); },
         ref444(Px::C3, Px::C3, by16, blockDirect, diffQ16(0, 32767))});
    // No block part here: every pixel takes the difference recipe with both terms at 32768. The
    // reference leaves the alpha byte alone, so a call that wrote it would differ.
    c.push_back({"RGBToYUV_8u_AC4R",
                 {p4},
                 {p4},
                 [](const Ptrs& p, RegionSize s) {
                     return vokiRGBToYUV_8u_AC4R(p.s[0], p.ss[0], p.d[0], p.ds[0], s);
                 },
                 ref444(Px::AC4, Px::AC4, none, nullptr, diffQ16(32768, 32768))});
    // Same two recipes as C3R but with the boundary at multiples of 8. At width 9 this function
    // has eight block pixels where C3R has none, so the limits must not be swapped.
    c.push_back({"RGBToYUV_8u_C3P3R",
                 {p3},
                 {p1, p1, p1},
                 [](const Ptrs& p, RegionSize s) {
                     uint8_t* const d[3] = {p.d[0], p.d[1], p.d[2]};
                     return vokiRGBToYUV_8u_C3P3R(p.s[0], p.ss[0], d, p.ds[0], s);
                 },
                 ref444(Px::C3, Px::P3, by8, blockDirect, diffQ16(0, 32767))});
    // The tail is the Q15 direct recipe, not the difference recipe that the C3 encoders use for
    // theirs.
    c.push_back({"RGBToYUV_8u_P3R",
                 {p1, p1, p1},
                 {p1, p1, p1},
                 [](const Ptrs& p, RegionSize s) {
                     const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
                     uint8_t* const d[3] = {p.d[0], p.d[1], p.d[2]};
                     return vokiRGBToYUV_8u_P3R(a, p.ss[0], d, p.ds[0], s);
                 },
                 ref444(Px::P3, Px::P3, by16, blockDirect, directQ15)});
    c.push_back({"RGBToYUV_8u_AC4P4R",
                 {p4},
                 {p1, p1, p1, p1},
                 [](const Ptrs& p, RegionSize s) {
                     uint8_t* const d[4] = {p.d[0], p.d[1], p.d[2], p.d[3]};
                     return vokiRGBToYUV_8u_AC4P4R(p.s[0], p.ss[0], d, p.ds[0], s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs& p) {
                     // Px::P3 writes planes 0 to 2 only, so the shared reference covers Y, U and V
                     // and the alpha plane is filled separately below.
                     ref444(Px::AC4, Px::P3, by8, blockDiff, diffQ16(32768, 32768))(s, e, w, h, p);
                     // Alpha is a plain copy of the fourth source byte at every x, with no split
                     // between block and tail.
                     for (int y = 0; y < h; ++y)
                         for (int x = 0; x < w; ++x) row(e, 3, y)[x] = row(s, 0, y)[4 * x + 3];
                 }});
    // Block and tail round differently here: the tail adds 32768 for red and blue and 0 for green,
    // so the same colour can decode one step apart on the two sides of the boundary.
    c.push_back(
        {"YUVToRGB_8u_C3R",
         {p3},
         {p3},
         [](const Ptrs& p, RegionSize s) { return vokiYUVToRGB_8u_C3R(p.s[0], p.ss[0], p.d[0], p.ds[0], s); },
         ref444(Px::C3, Px::C3, by8, decY1, decQ16(ref::Q16A, 32768, 0, 32768))});
    c.push_back({"YUVToRGB_8u_AC4R",
                 {p4},
                 {p4},
                 [](const Ptrs& p, RegionSize s) {
                     return vokiYUVToRGB_8u_AC4R(p.s[0], p.ss[0], p.d[0], p.ds[0], s);
                 },
                 ref444(Px::AC4, Px::AC4, none, nullptr, decQ16(ref::Q16A, 32768, 0, 32768))});
    // Blocks of 16 use the Q13 set, the tail uses Q16B without any rounding term.
    c.push_back({"YUVToRGB_8u_P3C3R",
                 {p1, p1, p1},
                 {p3},
                 [](const Ptrs& p, RegionSize s) {
                     const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
                     return vokiYUVToRGB_8u_P3C3R(a, p.ss[0], p.d[0], p.ds[0], s);
                 },
                 ref444(Px::P3, Px::C3, by16, decY2, decQ16(ref::Q16B, 0, 0, 0))});
    // The expected result does not depend on position: every pixel takes the recipe that P3C3R
    // uses for its tail alone.
    c.push_back({"YUVToRGB_8u_P3R",
                 {p1, p1, p1},
                 {p1, p1, p1},
                 [](const Ptrs& p, RegionSize s) {
                     const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
                     uint8_t* const d[3] = {p.d[0], p.d[1], p.d[2]};
                     return vokiYUVToRGB_8u_P3R(a, p.ss[0], d, p.ds[0], s);
                 },
                 ref444(Px::P3, Px::P3, none, nullptr, decQ16(ref::Q16B, 0, 0, 0))});
    // The only entry that passes a constant alpha. The value in the call and the one in the
    // reference below must stay the same.
    c.push_back({"YUVToRGB_8u_C3C4R",
                 {p3},
                 {p4},
                 [](const Ptrs& p, RegionSize s) {
                     return vokiYUVToRGB_8u_C3C4R(p.s[0], p.ss[0], p.d[0], p.ds[0], s, 0xA7);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs& p) {
                     // Px::AC4 leaves byte 3 of each expected pixel untouched, so the constant is
                     // stored in a second pass.
                     ref444(Px::C3, Px::AC4, by8, decY8, decQ16(ref::Q16A, 32768, 32768, 32768))(s, e, w, h,
                                                                                                 p);
                     for (int y = 0; y < h; ++y)
                         for (int x = 0; x < w; ++x) row(e, 0, y)[4 * x + 3] = 0xA7;
                 }});
    return c;
}

// The fixture holds no state. Each Case becomes one instance of both tests below, so an entry
// added to cases() is covered by them without further code.
class Yuv444 : public ::testing::TestWithParam<Case> {};

TEST_P(Yuv444, MatchesReferenceOverWidthsHeightsAndLayouts) {
    sweep(GetParam(), kit::sweepWidths(), heights());
}

TEST_P(Yuv444, ReadsAndWritesOnlyItsPlanes) { guarded(GetParam(), kit::sweepWidths(40), 3); }

// The Case name becomes the test's suffix. GoogleTest requires these to be unique and made of
// letters, digits and underscores, which limits what an entry may be called.
INSTANTIATE_TEST_SUITE_P(All, Yuv444, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return param.param.name; });

// ---- known values ----

// A row of n identical pixels through an encoder to planes, returning (Y, U, V)
// of pixel x.
Tri encodeRowC3(int n, Tri rgb, int x, bool planar) {
    // 3 n bytes fit either output: n pixels of three bytes, or three planes of n bytes placed one
    // after another.
    std::vector<uint8_t> src(3 * n), d(3 * n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) src[3 * i + c] = rgb[c];
    const RegionSize s{n, 1};
    if (planar) {
        // Plane c starts at c * n with a step of n, so pixel x of the one row is found at d[x],
        // d[n + x] and d[2 * n + x].
        uint8_t* const p[3] = {d.data(), d.data() + n, d.data() + 2 * n};
        EXPECT_EQ(StatusOk, vokiRGBToYUV_8u_C3P3R(src.data(), 3 * n, p, n, s));
        return {d[x], d[n + x], d[2 * n + x]};
    }
    EXPECT_EQ(StatusOk, vokiRGBToYUV_8u_C3R(src.data(), 3 * n, d.data(), 3 * n, s));
    return {d[3 * x], d[3 * x + 1], d[3 * x + 2]};
}

TEST(Yuv444Values, WhiteTakesTheBlockOrTheTailRecipeByPosition) {
    // The luma weights 19595, 38470 and 7471 add up to 65536, so white has the exact luma 255 and
    // zero differences, which the tail turns into 255, 128, 128. The direct block recipe lands one
    // lower in all three, which makes white a marker for the recipe a pixel took.
    const Tri white{255, 255, 255}, blockWhite{254, 127, 127}, tailWhite{255, 128, 128};
    // Pixels 0 and 15 are the two ends of a full block of 16; at width 15 the same places belong
    // to the tail.
    EXPECT_EQ(encodeRowC3(16, white, 0, false), blockWhite);
    EXPECT_EQ(encodeRowC3(16, white, 15, false), blockWhite);
    EXPECT_EQ(encodeRowC3(15, white, 0, false), tailWhite);
    EXPECT_EQ(encodeRowC3(15, white, 14, false), tailWhite);
    // The planar encoder splits at 8, so in a row of 9 the change falls between pixels 7 and 8.
    EXPECT_EQ(encodeRowC3(9, white, 7, true), blockWhite);
    EXPECT_EQ(encodeRowC3(9, white, 8, true), tailWhite);
}

TEST(Yuv444Values, PrimariesThroughTheTailRecipe) {
    // Pure red has luma 19595 * 255 / 65536 = 76.2, stored as 76, and its V is at the upper end of
    // the byte range.
    EXPECT_EQ(encodeRowC3(1, {255, 0, 0}, 0, false), (Tri{76, 90, 255}));
    // Pure blue has luma 7471 * 255 / 65536 = 29.07, stored as 29.
    EXPECT_EQ(encodeRowC3(1, {0, 0, 255}, 0, false), (Tri{29, 239, 102}));
    EXPECT_EQ(encodeRowC3(1, {0, 0, 0}, 0, false), (Tri{0, 128, 128}));
    // Width 16 puts this pixel in the block part: the direct block recipe gives black a chroma of
    // 128, just as the tail does.
    EXPECT_EQ(encodeRowC3(16, {0, 0, 0}, 3, false), (Tri{0, 128, 128}));
}

TEST(Yuv444Values, BlackThroughTheDifferenceBlockRecipeHasChroma127) {
    // Width 7 is all tail and width 8 is exactly one block, so each pass exercises a single
    // recipe.
    for (int n : {7, 8}) {
        std::vector<uint8_t> src(4 * n, 0), y(n), u(n), v(n), a(n);
        // Alpha starts at 1 because the output vectors start at zero; a pixel whose alpha was not
        // copied would otherwise look right at i = 0.
        for (int i = 0; i < n; ++i) src[4 * i + 3] = uint8_t(i + 1);
        uint8_t* const d[4] = {y.data(), u.data(), v.data(), a.data()};
        ASSERT_EQ(StatusOk, vokiRGBToYUV_8u_AC4P4R(src.data(), 4 * n, d, n, {n, 1}));
        const uint8_t want = n == 8 ? 127 : 128;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(y[i], 0);
            EXPECT_EQ(u[i], want) << n << " " << i;
            EXPECT_EQ(v[i], want) << n << " " << i;
            EXPECT_EQ(a[i], i + 1);  // alpha copied in block and tail
        }
    }
}

// (Y, U, V) decoded to RGB by each decoder at a pixel of its block part (n
// pixels) or of its tail (1 pixel).
Tri decode(const std::string& fn, int n, Tri yuv) {
    // The colour is laid out both in pixel order and as planes, so every decoder finds its input
    // ready. The output has room for four bytes per pixel, the largest format.
    std::vector<uint8_t> src(3 * n), planes(3 * n), out(4 * n, 0x55);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) src[3 * i + c] = planes[c * n + i] = yuv[c];
    const uint8_t* const p[3] = {planes.data(), planes.data() + n, planes.data() + 2 * n};
    const RegionSize s{n, 1};
    if (fn == "C3R") {
        EXPECT_EQ(StatusOk, vokiYUVToRGB_8u_C3R(src.data(), 3 * n, out.data(), 3 * n, s));
    }
    if (fn == "P3C3R") {
        EXPECT_EQ(StatusOk, vokiYUVToRGB_8u_P3C3R(p, n, out.data(), 3 * n, s));
    }
    if (fn == "C3C4R") {
        // The alpha argument is arbitrary, as only the three colour bytes are returned.
        EXPECT_EQ(StatusOk, vokiYUVToRGB_8u_C3C4R(src.data(), 3 * n, out.data(), 4 * n, s, 9));
        return {out[0], out[1], out[2]};
    }
    if (fn == "P3R") {
        // Planar output needs its own return, since the channels of pixel 0 lie n bytes apart.
        uint8_t* const d[3] = {out.data(), out.data() + n, out.data() + 2 * n};
        EXPECT_EQ(StatusOk, vokiYUVToRGB_8u_P3R(p, n, d, n, s));
        return {out[0], out[n], out[2 * n]};
    }
    // Reached by C3R and P3C3R, whose first pixel is the first three bytes. A name that matches no
    // branch also ends here and returns the 0x55 fill, so a mistyped name fails the comparison
    // unless that gray is expected.
    return {out[0], out[1], out[2]};
}

TEST(Yuv444Values, DecodersRoundAsTheirRecipesSay) {
    struct Row {
        const char* fn;
        int n;
        Tri yuv;
        Tri rgb;
    };
    // Y 0 with V 255 puts red between 144 and 145, so it tells truncation (144) from rounding
    // (145), while green goes below zero and is clamped. With all three inputs 0, red and blue
    // clamp to 0 and green shows the effect of rG: 124 with 0, 125 with 32768.
    const Row rows[] = {
        {"C3C4R", 1, {0, 128, 255}, {145, 0, 0}},   // DecQ16 A, rounded
        {"C3C4R", 8, {0, 128, 255}, {145, 0, 0}},   // DecBlockY8
        {"C3R", 8, {0, 128, 255}, {144, 0, 0}},     // DecBlockY1
        {"P3C3R", 16, {0, 128, 255}, {144, 0, 0}},  // DecBlockY2
        {"P3R", 1, {0, 128, 255}, {144, 0, 0}},     // DecQ16 B, no rounding
        {"C3R", 1, {0, 0, 0}, {0, 124, 0}},         // DecQ16 A, rG 0
        {"C3C4R", 1, {0, 0, 0}, {0, 125, 0}},       // DecQ16 A, rG 32768
    };
    for (const Row& r : rows) EXPECT_EQ(decode(r.fn, r.n, r.yuv), r.rgb) << r.fn << " width " << r.n;
}

// Chroma 128 is the neutral value and contributes nothing, so R, G and B must equal Y exactly,
// without drift from rounding. Width 1 reaches the tails and width 16 the blocks of 8 and of 16.
TEST(Yuv444Values, GrayDecodesToGrayThroughEveryRecipe) {
    for (const char* fn : {"C3R", "P3C3R", "C3C4R", "P3R"})
        for (int n : {1, 16})
            for (int y : {0, 1, 77, 128, 254, 255})
                EXPECT_EQ(decode(fn, n, {uint8_t(y), 128, 128}), (Tri{uint8_t(y), uint8_t(y), uint8_t(y)}))
                    << fn << " " << n << " " << y;
}

TEST(Yuv444Values, AlphaRules) {
    // Eleven pixels give the C3C4R decoder one block of 8 and a tail of 3. Source alpha is 100 and
    // destination alpha 0x3C, so copying the source's alpha would be noticed.
    const int n = 11;
    std::vector<uint8_t> src(4 * n, 100), dst(4 * n, 0x3C);
    ASSERT_EQ(StatusOk, vokiYUVToRGB_8u_AC4R(src.data(), 4 * n, dst.data(), 4 * n, {n, 1}));
    for (int i = 0; i < n; ++i) EXPECT_EQ(dst[4 * i + 3], 0x3C);
    // The same destination is used again on purpose: its alpha bytes must still hold 0x3C after a
    // second function has written the colours.
    ASSERT_EQ(StatusOk, vokiRGBToYUV_8u_AC4R(src.data(), 4 * n, dst.data(), 4 * n, {n, 1}));
    for (int i = 0; i < n; ++i) EXPECT_EQ(dst[4 * i + 3], 0x3C);
    std::vector<uint8_t> c3(3 * n, 100);
    // The buffer still holds 0x3C in each alpha byte, so finding 0xEE everywhere shows that the
    // constant was stored in block and tail alike.
    ASSERT_EQ(StatusOk, vokiYUVToRGB_8u_C3C4R(c3.data(), 3 * n, dst.data(), 4 * n, {n, 1}, 0xEE));
    for (int i = 0; i < n; ++i) EXPECT_EQ(dst[4 * i + 3], 0xEE);
}

// ---- argument checks ----

TEST(Yuv444Args, NullPointersThenSizeThenPlanePointers) {
    kit::Plane a(64, 2), b(64, 2), c(64, 2), d(64, 2);
    uint8_t* const dp[3] = {b.data(), c.data(), d.data()};
    // An array that is itself valid but has a null entry. Pointer arguments are checked first,
    // then the size, then the entries, so with a bad size this array must yield StatusBadSize and
    // with a good one StatusNullPointer.
    uint8_t* const dpNull[3] = {b.data(), nullptr, d.data()};
    // Only the alpha plane is null, which shows that the check covers all four entries and does
    // not stop at the three colour planes.
    uint8_t* const d4Null[4] = {b.data(), c.data(), d.data(), nullptr};
    const uint8_t* const sp[3] = {a.data(), a.data(), a.data()};
    const uint8_t* const spNull[3] = {a.data(), a.data(), nullptr};
    const uint8_t* s = a.data();
    // Width 4 agrees with the steps used below, 12, 16 and 4 bytes for three-byte, four-byte and
    // planar rows, so the argument a case names is the only wrong one.
    const RegionSize ok{4, 2};
    std::vector<kit::ArgCase> cases = {
        {"C3R null src", [&] { return vokiRGBToYUV_8u_C3R(nullptr, 12, b.data(), 12, kNoSize); },
         StatusNullPointer},
        {"C3R null dst", [&] { return vokiRGBToYUV_8u_C3R(s, 12, nullptr, 12, ok); }, StatusNullPointer},
        {"C3R width 0",
         [&] {
             return vokiRGBToYUV_8u_C3R(s, 12, b.data(), 12, {0, 2});
         },
         StatusBadSize},
        {"C3R height -1",
         [&] {
             return vokiRGBToYUV_8u_C3R(s, 12, b.data(), 12, {4, -1});
         },
         StatusBadSize},
        {"AC4R null dst", [&] { return vokiRGBToYUV_8u_AC4R(s, 16, nullptr, 16, ok); }, StatusNullPointer},
        {"C3P3R null plane array", [&] { return vokiRGBToYUV_8u_C3P3R(s, 12, nullptr, 4, ok); },
         StatusNullPointer},
        {"C3P3R size before plane", [&] { return vokiRGBToYUV_8u_C3P3R(s, 12, dpNull, 4, kNoSize); },
         StatusBadSize},
        {"C3P3R null plane", [&] { return vokiRGBToYUV_8u_C3P3R(s, 12, dpNull, 4, ok); }, StatusNullPointer},
        {"P3R null source plane", [&] { return vokiRGBToYUV_8u_P3R(spNull, 4, dp, 4, ok); },
         StatusNullPointer},
        {"P3R size before plane",
         [&] {
             return vokiRGBToYUV_8u_P3R(spNull, 4, dp, 4, {4, 0});
         },
         StatusBadSize},
        {"AC4P4R fourth plane", [&] { return vokiRGBToYUV_8u_AC4P4R(s, 16, d4Null, 4, ok); },
         StatusNullPointer},
        {"AC4P4R size first", [&] { return vokiRGBToYUV_8u_AC4P4R(s, 16, d4Null, 4, kNoSize); },
         StatusBadSize},
        {"YUV C3R null src", [&] { return vokiYUVToRGB_8u_C3R(nullptr, 12, b.data(), 12, ok); },
         StatusNullPointer},
        {"YUV AC4R size",
         [&] {
             return vokiYUVToRGB_8u_AC4R(s, 16, b.data(), 16, {-3, 1});
         },
         StatusBadSize},
        {"YUV P3C3R null plane", [&] { return vokiYUVToRGB_8u_P3C3R(spNull, 4, b.data(), 12, ok); },
         StatusNullPointer},
        {"YUV P3C3R null array", [&] { return vokiYUVToRGB_8u_P3C3R(nullptr, 4, b.data(), 12, kNoSize); },
         StatusNullPointer},
        {"YUV P3R null dst plane", [&] { return vokiYUVToRGB_8u_P3R(sp, 4, dpNull, 4, ok); },
         StatusNullPointer},
        {"YUV C3C4R null dst", [&] { return vokiYUVToRGB_8u_C3C4R(s, 12, nullptr, 16, ok, 1); },
         StatusNullPointer},
        {"YUV C3C4R size",
         [&] {
             return vokiYUVToRGB_8u_C3C4R(s, 12, b.data(), 16, {1, 0}, 1);
         },
         StatusBadSize},
    };
    kit::expectArgChecks(cases, {&a, &b, &c, &d});
}

// Planar to pixel-order frames whose destination reaches 16 MiB with 16-byte
// aligned rows are stored non-temporally; they must get the bytes of the row
// kernel (checked against the reference above), with the tail of each row
// (2750 is not a multiple of the block) and the row padding intact.
TEST(Yuv444Rows, StreamedFramesMatchTheRowKernel) {
    constexpr int w = 2750, h = 2050;
    // 8256 * 2050 is 16,924,800 bytes, just above 16 MiB (16,777,216). Lowering the width or the
    // height could drop the frame under the threshold, and the test would then pass without
    // reaching the streamed path.
    constexpr int32_t stride = 8256;  // 3 w rounded up to 16
    kit::Rng rng(11);
    std::vector<uint8_t> planesBuf(size_t(3) * w * h);
    rng.fill(planesBuf.data(), planesBuf.size());
    const uint8_t* const src[3] = {planesBuf.data(), planesBuf.data() + size_t(w) * h,
                                   planesBuf.data() + size_t(2) * w * h};
    // The 16 extra bytes leave room for the alignment skew. Both buffers start with the same fill,
    // so bytes that neither side writes compare equal.
    std::vector<uint8_t> got(size_t(stride) * h + 16, 7), want(got.size(), 7);
    // Distance to the next 16-byte boundary: an address ending in 8 gives 8. The outer modulo
    // turns the 16 of an already aligned address into 0.
    const size_t skew = (16 - reinterpret_cast<std::uintptr_t>(got.data()) % 16) % 16;
    ASSERT_EQ(StatusOk, vokiYUVToRGB_8u_P3C3R(src, w, got.data() + skew, stride, {w, h}));
    for (int y = 0; y < h; ++y) {
        const uint8_t* const row[3] = {src[0] + size_t(y) * w, src[1] + size_t(y) * w, src[2] + size_t(y) * w};
        // The expected image uses the same skew and stride as the real one, so the two buffers
        // line up byte for byte.
        vok::yuv::q5_innerYUVToRGB_8u_P3C3R(row, want.data() + skew + size_t(y) * stride, w);
    }
    // Comparing whole buffers also covers the bytes before the first row, the 6 padding bytes of
    // each row and the slack at the end.
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size()));
}

// Planar destinations of 16 MiB and more with 16-byte aligned planes and
// stride are stored non-temporally too: the same bytes as the row kernel,
// tails (2750 is not a multiple of the steps) and row padding intact.
TEST(Yuv444Rows, StreamedPlanesMatchTheRowKernel) {
    constexpr int w = 2750, h = 2050;
    constexpr int32_t stride = 2768;  // w rounded up to 16
    kit::Rng rng(12);
    std::vector<uint8_t> planesBuf(size_t(3) * w * h);
    rng.fill(planesBuf.data(), planesBuf.size());
    const uint8_t* const src[3] = {planesBuf.data(), planesBuf.data() + size_t(w) * h,
                                   planesBuf.data() + size_t(2) * w * h};
    // As the stride is a multiple of 16, so is the plane size, and the skew that aligns the first
    // plane aligns the other two. One plane is 5,674,400 bytes; only the three together,
    // 17,023,200, exceed 16 MiB.
    const size_t plane = size_t(stride) * h;
    std::vector<uint8_t> got(3 * plane + 16, 7), want(got.size(), 7);
    const size_t skew = (16 - reinterpret_cast<std::uintptr_t>(got.data()) % 16) % 16;
    uint8_t* const g[3] = {got.data() + skew, got.data() + skew + plane, got.data() + skew + 2 * plane};
    ASSERT_EQ(StatusOk, vokiYUVToRGB_8u_P3R(src, w, g, stride, {w, h}));
    for (int y = 0; y < h; ++y) {
        const uint8_t* const row[3] = {src[0] + size_t(y) * w, src[1] + size_t(y) * w, src[2] + size_t(y) * w};
        uint8_t* const out[3] = {want.data() + skew + size_t(y) * stride, want.data() + skew + plane + size_t(y) * stride,
                                 want.data() + skew + 2 * plane + size_t(y) * stride};
        vok::yuv::q5_innerYUVToRGB_8u_P3R(row, out, w);
    }
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size()));
}

// Streamed rows that start 32-byte aligned take 32-byte non-temporal stores,
// rows aligned to 16 bytes only 16-byte ones: both planar decoders give the
// bytes of their row kernels either way, tails (2750 = 85 * 32 + 16 + 14) and
// row padding intact.
TEST(Yuv444Rows, StreamedRowsOfEitherAlignmentMatchTheRowKernels) {
    constexpr int w = 2750, h = 2050;
    kit::Rng rng(13);
    std::vector<uint8_t> planesBuf(size_t(3) * w * h);
    rng.fill(planesBuf.data(), planesBuf.size());
    const uint8_t* const src[3] = {planesBuf.data(), planesBuf.data() + size_t(w) * h,
                                   planesBuf.data() + size_t(2) * w * h};
    // Points the three entries at row y of the tightly packed source planes. Taking the array by
    // reference keeps its length of 3 in the type.
    auto srcRow = [&](int y, const uint8_t* (&row)[3]) {
        for (int c = 0; c < 3; ++c) row[c] = src[c] + size_t(y) * w;
    };
    for (const bool pixels : {true, false}) {
        // Offset 0 starts rows on a 32-byte boundary; offset 16 starts them halfway between two,
        // where 16-byte alignment holds but 32-byte alignment does not.
        for (const size_t offset : {0, 16}) {
            SCOPED_TRACE(std::string(pixels ? "P3C3R" : "P3R") + (offset ? " 16-byte rows" : " 32-byte rows"));
            // Being multiples of 32, both strides keep every row at the alignment of the first
            // one. Either layout comes to 16,924,800 bytes in total, above 16 MiB.
            const int32_t stride = pixels ? 8256 : 2752;  // multiples of 32
            const size_t plane = size_t(stride) * h;
            const int planes = pixels ? 1 : 3;
            // The skew can reach 31 + 16 = 47 bytes, which the 64 spare bytes cover.
            std::vector<uint8_t> got(planes * plane + 64, 7), want(got.size(), 7);
            const size_t skew = (32 - reinterpret_cast<std::uintptr_t>(got.data()) % 32) % 32 + offset;
            uint8_t* const g[3] = {got.data() + skew, got.data() + skew + plane, got.data() + skew + 2 * plane};
            uint8_t* const o[3] = {want.data() + skew, want.data() + skew + plane, want.data() + skew + 2 * plane};
            ASSERT_EQ(StatusOk, pixels ? vokiYUVToRGB_8u_P3C3R(src, w, g[0], stride, {w, h})
                                       : vokiYUVToRGB_8u_P3R(src, w, g, stride, {w, h}));
            for (int y = 0; y < h; ++y) {
                const uint8_t* row[3];
                srcRow(y, row);
                const size_t at = size_t(y) * stride;
                uint8_t* const out[3] = {o[0] + at, o[1] + at, o[2] + at};
                if (pixels)
                    vok::yuv::q5_innerYUVToRGB_8u_P3C3R(row, out[0], w);
                else
                    vok::yuv::q5_innerYUVToRGB_8u_P3R(row, out, w);
            }
            EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size()));
        }
    }
}

TEST(Yuv444Rows, KernelsConvertOneRowAndNegativeStridesWalkUpwards) {
    // Two rows given bottom-up through a negative stride come out bottom-up.
    const int w = 21;
    // At 21 pixels, a row has a block of 16 and a tail of 5, so both parts are walked with the
    // negative stride.
    std::vector<uint8_t> src(2 * 3 * w), dst(2 * 3 * w), want(2 * 3 * w);
    kit::Rng rng(5);
    rng.fill(src.data(), src.size());
    vok::yuv::q5_innerRGBToYUV_8u_C3R(src.data(), want.data(), w);
    vok::yuv::q5_innerRGBToYUV_8u_C3R(src.data() + 3 * w, want.data() + 3 * w, w);
    // Both pointers name the last row in memory and both strides are negative, so each source row
    // lands in the destination row at the same place and the result equals the top-down one built
    // above.
    ASSERT_EQ(StatusOk, vokiRGBToYUV_8u_C3R(src.data() + 3 * w, -3 * w, dst.data() + 3 * w, -3 * w, {w, 2}));
    EXPECT_EQ(dst, want);
    // The row kernel's block part matches the block recipe.
    for (int x = 0; x < 16; ++x) {
        const ref::Yuv r = ref::encBlockDirect(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
        EXPECT_EQ(want[3 * x], r.y);
        EXPECT_EQ(want[3 * x + 1], r.u);
        EXPECT_EQ(want[3 * x + 2], r.v);
    }
}

}  // namespace

namespace {

// Rows more than 2^31 bytes from the first: a stride of 1.1e9 bytes over three
// rows, in address space reserved but only touched where the rows are.
TEST(Yuv444Rows, RowOffsetsBeyond32BitsAddressTheRightRows) {
    // The stride itself fits in int32_t, but row 2 begins at 2,200,000,000, past the 32-bit signed
    // maximum of 2,147,483,647. An offset computed in 32 bits would wrap.
    const int32_t stride = 1100000000;
    // Two strides lead to the start of the third row; the extra 4096 bytes hold its 60 bytes.
    const size_t span = size_t(stride) * 2 + 4096;
    // Anonymous private pages get memory only when touched and MAP_NORESERVE asks for no swap
    // reservation, so these 2.2 GB mappings cost just the few pages around the rows.
    void* s = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    void* d = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // A system that refuses the mappings says nothing about the encoder, so the test is skipped
    // instead of failed.
    if (s == MAP_FAILED || d == MAP_FAILED) GTEST_SKIP() << "no address space for the test";
    auto* src = static_cast<uint8_t*>(s);
    auto* dst = static_cast<uint8_t*>(d);
    const int w = 20;
    // Starting values of 0, 40 and 80 make the rows differ, so output taken from the wrong row
    // would not match. The largest value is 139, which fits a byte. The cast to size_t comes
    // before the multiplication to keep the test's own offsets from overflowing.
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 3 * w; ++i) src[size_t(y) * stride + i] = uint8_t(40 * y + i);
    ASSERT_EQ(StatusOk, vokiRGBToYUV_8u_C3R(src, stride, dst, stride, {w, 3}));
    for (int y = 0; y < 3; ++y) {
        std::vector<uint8_t> want(3 * w);
        // The expected row comes from the row kernel, which takes no stride, so only the row
        // addressing of the public function is in question.
        vok::yuv::q5_innerRGBToYUV_8u_C3R(src + size_t(y) * stride, want.data(), w);
        EXPECT_EQ(0, std::memcmp(dst + size_t(y) * stride, want.data(), want.size())) << "row " << y;
    }
    munmap(s, span);
    munmap(d, span);
}

}  // namespace
