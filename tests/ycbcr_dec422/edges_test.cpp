// Documented values and splits on uniform rows, the 4:1:1 tail mend, the
// argument checks in order, the alpha rules, the row kernels on their own and
// row addressing beyond 2^31 bytes.
#include <sys/mman.h>

#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "reference.h"
#include "ycbcr/ycbcr_decoders.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The channel ch of each of w pixels of ch-byte-strided output.
std::vector<int> channel(const Bytes& d, int w, int stride, int ch) {
    // The result is int rather than uint8_t, so a failed comparison prints numbers instead of
    // characters. Here stride is the bytes per pixel, not per row, and d must hold at least stride
    // * (w - 1) + ch + 1 bytes.
    std::vector<int> v;
    for (int x = 0; x < w; ++x) v.push_back(d[size_t(stride * x + ch)]);
    return v;
}
// Expands to the full expected row: runs({{84, 8}, {83, 1}}) is eight 84s and one 83. A count of 0
// adds nothing, so a table entry may leave a segment empty; counts must not be negative.
std::vector<int> runs(std::initializer_list<std::pair<int, int>> r) {  // {value, count}...
    std::vector<int> v;
    for (auto [val, n] : r) v.insert(v.end(), size_t(n), val);
    return v;
}

// Held as int and narrowed to a byte where a row is built, so each value must lie in 0..255.
struct Uniform {
    int y, cb, cr;
};
// A packed row of w pixels of one colour in order (Y0, Cb, Y1, Cr positions).
Bytes packedRow(int w, Uniform c, int y0, int cb, int y1, int cr) {
    // Two bytes per pixel. The four offsets are positions inside a four-byte group covering two
    // pixels, so (0, 1, 2, 3) lays out Y Cb Y Cr and (1, 0, 3, 2) lays out Cb Y Cr Y.
    Bytes b(size_t(2 * w));
    for (int k = 0; k < w / 2; ++k) {
        b[size_t(4 * k + y0)] = uint8_t(c.y);
        b[size_t(4 * k + y1)] = uint8_t(c.y);
        b[size_t(4 * k + cb)] = uint8_t(c.cb);
        b[size_t(4 * k + cr)] = uint8_t(c.cr);
    }
    // For w = 7 the three full pairs fill bytes 0 to 11 and the half pair takes bytes 12 and 13,
    // which is 2 * w - 2 onwards.
    if (w & 1) {  // half pair: the first two bytes of the order
        b[size_t(2 * w - 2 + y0)] = uint8_t(c.y);
        // The half pair has one chroma byte, in the slot luma leaves free. With luma first it is
        // whichever chroma the order puts at offset 1; with luma second Cb is written, so such an
        // order must have Cb at offset 0. y0 itself must be 0 or 1.
        b[size_t(2 * w - 2 + (1 - y0))] = uint8_t(y0 == 0 ? (cb == 1 ? c.cb : c.cr) : c.cb);
    }
    return b;
}

// Pins the reference rules at colours where two of them land one level apart, such as G 84 against
// 83 for Y 50, Cb 16, Cr 128. The tests below depend on these gaps: the value of an output byte
// tells which rule converted that pixel, and so where a row changes from blocks to tail.
TEST(Rules, DocumentedValues) {
    EXPECT_EQ(ref::exactInverse(0, 0, 128).b, 0);   // -277 before saturation
    EXPECT_EQ(ref::exactA(80, 128, 128).r, 74);
    EXPECT_EQ(ref::q12(80, 128, 128).r, 75);
    EXPECT_EQ(ref::q13(50, 16, 128).g, 84);
    EXPECT_EQ(ref::exactA(50, 16, 128).g, 83);
    EXPECT_EQ(ref::q13b(16, 128, 200).r, 114);
    EXPECT_EQ(ref::exactInverse(16, 128, 200).r, 115);
    // Grey at Y 235 gives 254 under all three rules here. The planar 4:2:2 test uses the same
    // grey, where its block part gives 255 instead.
    EXPECT_EQ(ref::q13b(235, 128, 128).r, 254);
    EXPECT_EQ(ref::exactInverseTrunc(235, 128, 128).g, 254);
    EXPECT_EQ(ref::folded(235, 128, 128).b, 254);
    // The same colour gave 114 and 115 above from a different pair of rules, so a value identifies
    // a rule only within the pair a given function uses.
    EXPECT_EQ(ref::q12(16, 128, 200).r, 115);
    EXPECT_EQ(ref::folded(16, 128, 200).r, 114);
    EXPECT_EQ(ref::q13b(100, 16, 200).g, 82);
    EXPECT_EQ(ref::folded(100, 16, 200).g, 83);
    EXPECT_EQ(ref::q12(50, 200, 64).g, 64);
    EXPECT_EQ(ref::exactC(50, 200, 64).g, 63);
    EXPECT_EQ(ref::q13(210, 16, 146).r, 254);
    EXPECT_EQ(ref::exactA(210, 16, 146).r, 255);
}

// 4:4:4 planar, uniform colour, through the row kernel or the exported form.
struct Planar444 {
    Bytes y, cb, cr;
    Planar444(int w, Uniform c) : y(size_t(w), uint8_t(c.y)), cb(size_t(w), uint8_t(c.cb)), cr(size_t(w), uint8_t(c.cr)) {}
    // Unset until planes() runs. It points into this object's own vectors, so after a copy
    // planes() must be called again on the copy.
    const uint8_t* p[3];
    // The returned array is a member, so it is valid only while the object lives and its vectors
    // keep their storage.
    const uint8_t* const* planes() {
        p[0] = y.data(), p[1] = cb.data(), p[2] = cr.data();
        return p;
    }
};

// Nine pixels make one block of eight and one left over. G is 84 in the block, as q13 gives, and
// 83 in the last pixel, as exactA gives; alpha must be written in both parts.
TEST(YCbCr444, RgbP3C4RVectorOnBlocksOfEight) {
    Planar444 s(9, {50, 16, 128});
    Bytes d(36, 0);
    q5_innerYCbCrToRGB_8u_P3C4R(s.y.data(), s.cb.data(), s.cr.data(), d.data(), 9, 7);
    EXPECT_EQ(channel(d, 9, 4, 1), runs({{84, 8}, {83, 1}}));
    EXPECT_EQ(channel(d, 9, 4, 3), runs({{7, 9}}));
}

// Same row and colour as the test above, but the ninth pixel must also be 84: this worker has no
// separate rule for the tail. G is channel 1 in both RGB and BGR order, so the index does not
// change.
TEST(YCbCr444, BgrP3C4RWorkerIsVectorEverywhere) {
    Planar444 s(9, {50, 16, 128});
    Bytes d(36, 0);
    q5_ownYCbCrToBGR_8u_P3C4R(s.planes(), 9, d.data(), 36, {9, 1}, 200);
    EXPECT_EQ(channel(d, 9, 4, 1), runs({{84, 9}}));
    EXPECT_EQ(channel(d, 9, 4, 3), runs({{200, 9}}));
    // Alpha is 1 in this call, so any pixel written would show 1 where the 200 from the first call
    // must still stand.
    q5_ownYCbCrToBGR_8u_P3C4R(s.planes(), 9, d.data(), 36, {9, 0}, 1);  // height 0: nothing
    EXPECT_EQ(channel(d, 9, 4, 3), runs({{200, 9}}));
}

// Five pixels are one group of four plus a tail of one. For this colour R is 114 in the group and
// 115 in the tail.
TEST(YCbCr444, P3RVectorOnGroupsOfFour) {
    Planar444 s(5, {16, 128, 200});
    Bytes r(5), g(5), b(5);
    uint8_t* d[3] = {r.data(), g.data(), b.data()};
    ASSERT_EQ(vokiYCbCrToRGB_8u_P3R(s.planes(), 5, d, 5, {5, 1}), StatusOk);
    EXPECT_EQ(std::vector<int>(r.begin(), r.end()), runs({{114, 4}, {115, 1}}));
}

// The table fits this split: whole sixteens first, then four more pixels if the remainder is 4 to
// 7 or 12 to 15, or eight more if it is exactly 8. The step of four ends the vector part, so width
// 8 gets 8 vector pixels but width 12 only 4, and 28 gets 16 + 4 = 20 with 8 left for the exact
// rule.
TEST(YCbCr444, C3RSplitStepOfFourBeforeEight) {
    // Y 80 grey: 75 by the vector rule, 74 by the exact one.
    const struct { int w, vec; } cases[] = {{3, 0}, {4, 4}, {7, 4}, {8, 8}, {12, 4}, {15, 4},
                                            {16, 16}, {24, 24}, {28, 20}, {31, 20}, {32, 32},
                                            {44, 36}, {56, 56}, {60, 52}};
    for (auto c : cases) {
        // Adds the width to any failure message, since one loop body serves the whole table.
        SCOPED_TRACE(c.w);
        Bytes s;
        for (int x = 0; x < c.w; ++x) s.insert(s.end(), {80, 128, 128});
        Bytes d(size_t(3 * c.w));
        ASSERT_EQ(vokiYCbCrToRGB_8u_C3R(s.data(), 3 * c.w, d.data(), 3 * c.w, {c.w, 1}), StatusOk);
        EXPECT_EQ(channel(d, c.w, 3, 0), runs({{75, c.vec}, {74, c.w - c.vec}}));
    }
}

// The source's fourth byte, 9, must not reach the output, and the destination's own 4 and 8 must
// survive. Y 235 comes out as 254 rather than 255, which shows the truncation, and Y 16 as 0.
TEST(YCbCr444, Ac4RKeepsAlphaAndTruncates) {
    Bytes s = {235, 128, 128, 9, 16, 128, 128, 9};
    Bytes d = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(vokiYCbCrToRGB_8u_AC4R(s.data(), 8, d.data(), 8, {2, 1}), StatusOk);
    EXPECT_EQ(d, (Bytes{254, 254, 254, 4, 0, 0, 0, 8}));
}

TEST(YCbCr422Planar, OddLastPixelLeftAndPairsSplit) {
    const struct { int w, vec, exact; } cases[] = {{15, 0, 14}, {17, 16, 0}, {18, 16, 2}, {2, 0, 2}, {35, 32, 2}};
    for (auto c : cases) {
        SCOPED_TRACE(c.w);
        // Chroma has w / 2 samples rounded down, so an odd last pixel has no sample of its own.
        // Width 35 has 17 chroma samples for 34 converted pixels.
        Bytes y(size_t(c.w), 235), ch(size_t(c.w / 2), 128);
        const uint8_t* p[3] = {y.data(), ch.data(), ch.data()};
        const int32_t st[3] = {c.w, c.w / 2, c.w / 2};
        Bytes d(size_t(3 * c.w), 7);
        ASSERT_EQ(vokiYCbCr422ToRGB_8u_P3C3R(p, st, d.data(), 3 * c.w, {c.w, 1}), StatusOk);
        // Three segments in the B channel: 255 from blocks of sixteen, 254 from the remaining
        // pairs, and the prefilled 7 where nothing was written. Width 35 gives 32, 2 and 1.
        EXPECT_EQ(channel(d, c.w, 3, 2),
                  runs({{255, c.vec}, {254, c.exact}, {7, c.w - c.vec - c.exact}}));
    }
}

// One group of four takes G 82 and the remaining two or three pixels take 83, so an odd last pixel
// follows the same rule as the pair before it.
TEST(YCbCr422Packed, ToPlanesSplitAndWidthOne) {
    for (int w : {6, 7}) {
        Bytes s = packedRow(w, {100, 16, 200}, 0, 1, 2, 3);
        const size_t n = size_t(w);
        Bytes r(n), g(n), b(n);
        q5_innerYCbCr422ToRGB_C2_C3P2R(s.data(), r.data(), g.data(), b.data(), w);
        EXPECT_EQ(std::vector<int>(g.begin(), g.end()), runs({{82, 4}, {83, w - 4}})) << w;
    }
    // Y 16 with chroma 128 is black. The outputs start at 9 and bytes cannot be negative, so a sum
    // of 0 proves that all three planes were written with 0.
    Bytes s = {16, 128};
    Bytes r(1, 9), g(1, 9), b(1, 9);
    uint8_t* d[3] = {r.data(), g.data(), b.data()};
    ASSERT_EQ(vokiYCrCb422ToRGB_8u_C2P3R(s.data(), 2, d, 1, {1, 1}), StatusOk);
    EXPECT_EQ(int(r[0]) + g[0] + b[0], 0);
}

TEST(YCbCr422Packed, OddPixelTakesThePreviousPairsOtherChroma) {
    // Width 3: pair 0 has Cb 90, Cr 200; the half pair holds Y 120 and its own
    // chroma byte 60 (a Cb in YCbCr422, a Cr in YCrCb422).
    Bytes cbcr = {100, 90, 110, 200, 120, 60};   // Y Cb Y Cr | Y Cb
    Bytes crcb = {100, 200, 110, 90, 120, 60};   // Y Cr Y Cb | Y Cr
    Bytes r(3), g(3), b(3);
    q5_myYCbCr422ToRGB_C2_C3P2R(cbcr.data(), r.data(), g.data(), b.data(), 3, 1, 6, 3);
    // Cb 60 comes from the half pair itself and Cr 200 from pair 0. Using pair 0's Cb 90 or a
    // neutral Cr would give a different colour.
    ref::RGB want = ref::folded(120, 60, 200);
    EXPECT_EQ(int(r[2]), want.r);
    EXPECT_EQ(int(g[2]), want.g);
    EXPECT_EQ(int(b[2]), want.b);
    q5_myYCrCb422ToRGB_C2_C3P2R(crcb.data(), r.data(), g.data(), b.data(), 3, 1, 6, 3);
    // With the order swapped, the half pair's 60 is now Cr, and Cb 90 is carried over from pair 0.
    want = ref::folded(120, 90, 60);
    EXPECT_EQ(int(g[2]), want.g);
    EXPECT_EQ(int(b[2]), want.b);
}

TEST(YCbCr411, TailTakesTheLastGroupsChromaAtEveryWidth) {
    // Widths 4k+1, 4k+2 and (the mended) 4k+3: the pixels after the last
    // complete group get the exact rule with that group's chroma, alpha too.
    for (int w : {4, 5, 6, 7, 35, 39}) {
        SCOPED_TRACE(w);
        // The chroma planes hold exactly w / 4 samples. At width 7 that is one, so the three tail
        // pixels must reuse sample 0; reading sample 1 would run past the buffer.
        Bytes y(size_t(w) + 0, 50), cb(size_t(w / 4), 200), cr(size_t(w / 4), 64);
        const uint8_t* p[3] = {y.data(), cb.data(), cr.data()};
        const int32_t st[3] = {w, w / 4, w / 4};
        Bytes d3(size_t(3 * w), 1), d4(size_t(4 * w), 1);
        ASSERT_EQ(vokiYCbCr411ToBGR_8u_P3C3R(p, st, d3.data(), 3 * w, {w, 1}), StatusOk);
        ASSERT_EQ(vokiYCbCr411ToBGR_8u_P3C4R(p, st, d4.data(), 4 * w, {w, 1}, 77), StatusOk);
        // Pixels in complete groups of four: 32 of 35, 36 of 39, and all of 4.
        const int vec = w / 4 * 4;
        // Both rules give B 185 for this colour, so this channel checks that the tail was written
        // with the right chroma, while G, 64 against 63, shows where the split falls.
        EXPECT_EQ(channel(d3, w, 3, 0), runs({{185, w}}));
        EXPECT_EQ(channel(d3, w, 3, 1), runs({{64, vec}, {63, w - vec}}));
        EXPECT_EQ(channel(d4, w, 4, 1), runs({{64, vec}, {63, w - vec}}));
        EXPECT_EQ(channel(d4, w, 4, 3), runs({{77, w}}));
    }
}

TEST(PackedToPixel, VectorPartOf35Pixels) {
    Bytes s = packedRow(35, {80, 128, 128}, 0, 1, 2, 3);
    Bytes d(35 * 4);
    ASSERT_EQ(vokiYCbCr422ToRGB_8u_C2C4R(s.data(), 70, d.data(), 140, {35, 1}, 3), StatusOk);
    // 35 pixels split into 32 from the vector part and 3 from the exact one.
    EXPECT_EQ(channel(d, 35, 4, 0), runs({{75, 32}, {74, 3}}));
    EXPECT_EQ(channel(d, 35, 4, 3), runs({{3, 35}}));
    Bytes u = packedRow(35, {80, 128, 128}, 1, 0, 3, 2);
    ASSERT_EQ(vokiCbYCr422ToBGR_8u_C2C4R(u.data(), 70, d.data(), 140, {35, 1}, 4), StatusOk);
    // R is channel 2 in BGR output. In this form grey 80 gives 74 across the whole row, so it
    // cannot show the split; the colour used for the 12-pixel row below can. Alpha changes from 3
    // to 4, which shows the reused buffer was rewritten.
    EXPECT_EQ(channel(d, 35, 4, 2), runs({{74, 35}}));
    EXPECT_EQ(channel(d, 35, 4, 3), runs({{4, 35}}));
    // Y 210, Cb 16, Cr 146: the Q13 blocks give R 254, the exact pairs 255.
    Bytes t = packedRow(12, {210, 16, 146}, 1, 0, 3, 2);
    ASSERT_EQ(vokiCbYCr422ToBGR_8u_C2C4R(t.data(), 24, d.data(), 48, {12, 1}, 4), StatusOk);
    // Twelve pixels are one block of eight and two exact pairs.
    EXPECT_EQ(channel(d, 12, 4, 2), runs({{254, 8}, {255, 4}}));
}

TEST(PackedToPixel, WidthOneUsesItsChromaByteTwice) {
    Bytes s = {16, 128};
    Bytes d(3, 9);
    ASSERT_EQ(vokiYCbCr422ToRGB_8u_C2C3R(s.data(), 2, d.data(), 3, {1, 1}), StatusOk);
    EXPECT_EQ(d, (Bytes{0, 0, 0}));
    Bytes t = {128, 60};  // CbYCr422: Cb 128 then Y 60
    ASSERT_EQ(vokiCbYCr422ToRGB_8u_C2C3R(t.data(), 2, d.data(), 3, {1, 1}), StatusOk);
    // The only chroma byte is 128 and stands for both Cb and Cr, so the expected pixel is the
    // exact rule with 128 twice.
    const ref::RGB w = ref::exactA(60, 128, 128);
    EXPECT_EQ(d, (Bytes{uint8_t(w.r), uint8_t(w.g), uint8_t(w.b)}));
}

// ---- argument checks --------------------------------------------------------

TEST(ArgChecks, InDocumentedOrder) {
    kit::Plane dst(4 * 16, 4);
    dst.fillRandom(5);
    Bytes buf(4096, 100);
    const uint8_t* b = buf.data();
    // All three planes may share one buffer because only the pointers matter to these checks. n1
    // and n0 each have a single null entry, which ties a failure to that plane.
    const uint8_t* ok3[3] = {b, b, b};
    const uint8_t* n1[3] = {b, nullptr, b};
    const uint8_t* n0[3] = {nullptr, b, b};
    uint8_t* d = dst.data();
    uint8_t* dp[3] = {d, d + 16, d + 32};
    uint8_t* dn[3] = {d, nullptr, d};
    const int32_t st[3] = {16, 8, 8};
    // w0 and h0 each break one dimension only, so a function that tests just the other one would
    // be caught.
    const RegionSize ok{8, 2}, zero{0, 0}, w0{0, 5}, h0{5, 0}, neg{-3, 2};
    using kit::ArgCase;
    // Each entry is a label, a call and the status it must return. Order is proved by passing two
    // bad arguments at once: with a null src[1] and a zero size, the RGB P3C4R form must report
    // the size and the BGR form the pointer. The lambdas capture locals by reference, so they have
    // to run inside this test.
    std::vector<ArgCase> cases = {
        // P3C4R (RGB): pointers, size, then the planes.
        {"RGB_P3C4R null src", [&] { return vokiYCbCrToRGB_8u_P3C4R(nullptr, 16, d, 64, zero, 0); }, StatusNullPointer},
        {"RGB_P3C4R null dst", [&] { return vokiYCbCrToRGB_8u_P3C4R(ok3, 16, nullptr, 64, ok, 0); }, StatusNullPointer},
        {"RGB_P3C4R size before planes", [&] { return vokiYCbCrToRGB_8u_P3C4R(n1, 16, d, 64, zero, 0); }, StatusBadSize},
        {"RGB_P3C4R null src[1]", [&] { return vokiYCbCrToRGB_8u_P3C4R(n1, 16, d, 64, ok, 0); }, StatusNullPointer},
        {"RGB_P3C4R height 0", [&] { return vokiYCbCrToRGB_8u_P3C4R(ok3, 16, d, 64, h0, 0); }, StatusBadSize},
        // BGR P3C4R: every pointer first, then height and width.
        {"BGR_P3C4R planes before size", [&] { return vokiYCbCrToBGR_8u_P3C4R(n1, 16, d, 64, zero, 0); }, StatusNullPointer},
        {"BGR_P3C4R null dst", [&] { return vokiYCbCrToBGR_8u_P3C4R(ok3, 16, nullptr, 64, zero, 0); }, StatusNullPointer},
        {"BGR_P3C4R height 0", [&] { return vokiYCbCrToBGR_8u_P3C4R(ok3, 16, d, 64, h0, 0); }, StatusBadSize},
        {"BGR_P3C4R width 0", [&] { return vokiYCbCrToBGR_8u_P3C4R(ok3, 16, d, 64, w0, 0); }, StatusBadSize},
        {"AC4R null src", [&] { return vokiYCbCrToRGB_8u_AC4R(nullptr, 64, d, 64, zero); }, StatusNullPointer},
        {"AC4R null dst", [&] { return vokiYCbCrToRGB_8u_AC4R(b, 64, nullptr, 64, ok); }, StatusNullPointer},
        {"AC4R negative width", [&] { return vokiYCbCrToRGB_8u_AC4R(b, 64, d, 64, neg); }, StatusBadSize},
        {"C3R null src", [&] { return vokiYCbCrToRGB_8u_C3R(nullptr, 48, d, 48, zero); }, StatusNullPointer},
        {"C3R height 0", [&] { return vokiYCbCrToRGB_8u_C3R(b, 48, d, 48, h0); }, StatusBadSize},
        {"RGB_P3C3R planes before size", [&] { return vokiYCbCrToRGB_8u_P3C3R(n1, 16, d, 48, w0); }, StatusNullPointer},
        {"BGR_P3C3R null src[0]", [&] { return vokiYCbCrToBGR_8u_P3C3R(n0, 16, d, 48, ok); }, StatusNullPointer},
        {"BGR_P3C3R width 0", [&] { return vokiYCbCrToBGR_8u_P3C3R(ok3, 16, d, 48, w0); }, StatusBadSize},
        // P3R: size, then dst planes, then src planes.
        {"P3R null dst", [&] { return vokiYCbCrToRGB_8u_P3R(ok3, 16, nullptr, 16, ok); }, StatusNullPointer},
        {"P3R size before planes", [&] { return vokiYCbCrToRGB_8u_P3R(n1, 16, dn, 16, w0); }, StatusBadSize},
        {"P3R null dst[1]", [&] { return vokiYCbCrToRGB_8u_P3R(ok3, 16, dn, 16, ok); }, StatusNullPointer},
        {"P3R null src[1]", [&] { return vokiYCbCrToRGB_8u_P3R(n1, 16, dp, 16, ok); }, StatusNullPointer},
        // Planar 4:2:2: pointers, width of 2, then (mended) the stride array.
        {"422 P3C3R null src[1]", [&] { return vokiYCbCr422ToRGB_8u_P3C3R(n1, st, d, 48, zero); }, StatusNullPointer},
        {"422 P3C3R null dst", [&] { return vokiYCbCr422ToBGR_8u_P3C3R(ok3, st, nullptr, 48, ok); }, StatusNullPointer},
        {"422 P3C3R width 1", [&] { return vokiYCbCr422ToRGB_8u_P3C3R(ok3, st, d, 48, {1, 2}); }, StatusBadSize},
        {"422 P3C3R size before strides", [&] { return vokiYCbCr422ToBGR_8u_P3C3R(ok3, nullptr, d, 48, {1, 2}); }, StatusBadSize},
        {"422 P3C3R null strides", [&] { return vokiYCbCr422ToRGB_8u_P3C3R(ok3, nullptr, d, 48, ok); }, StatusNullPointer},
        // Packed to planes: src and dst, size, then the planes.
        {"C2P3R null src", [&] { return vokiYCbCr422ToRGB_8u_C2P3R(nullptr, 32, dp, 16, ok); }, StatusNullPointer},
        {"C2P3R null dst", [&] { return vokiYCrCb422ToRGB_8u_C2P3R(b, 32, nullptr, 16, ok); }, StatusNullPointer},
        {"C2P3R size before planes", [&] { return vokiYCrCb422ToRGB_8u_C2P3R(b, 32, dn, 16, h0); }, StatusBadSize},
        {"C2P3R null dst[1]", [&] { return vokiYCbCr422ToRGB_8u_C2P3R(b, 32, dn, 16, ok); }, StatusNullPointer},
        // 4:1:1: pointers, width of 4, then (mended) the stride array.
        {"411 null src[0]", [&] { return vokiYCbCr411ToBGR_8u_P3C3R(n0, st, d, 48, {3, 1}); }, StatusNullPointer},
        {"411 width 3", [&] { return vokiYCbCr411ToBGR_8u_P3C4R(ok3, st, d, 64, {3, 1}, 0); }, StatusBadSize},
        {"411 size before strides", [&] { return vokiYCbCr411ToBGR_8u_P3C3R(ok3, nullptr, d, 48, {3, 1}); }, StatusBadSize},
        {"411 null strides", [&] { return vokiYCbCr411ToBGR_8u_P3C4R(ok3, nullptr, d, 64, ok, 0); }, StatusNullPointer},
        {"411 height 0", [&] { return vokiYCbCr411ToBGR_8u_P3C3R(ok3, st, d, 48, h0); }, StatusBadSize},
        // Packed to pixel order: src, dst, size (width 2 for YCbCr422 to BGR C3).
        {"packed null src", [&] { return vokiYCbCr422ToRGB_8u_C2C3R(nullptr, 32, nullptr, 48, zero); }, StatusNullPointer},
        {"packed null dst", [&] { return vokiCbYCr422ToBGR_8u_C2C4R(b, 32, nullptr, 64, zero, 0); }, StatusNullPointer},
        {"packed width 0", [&] { return vokiYCrCb422ToRGB_8u_C2C4R(b, 32, d, 64, w0, 0); }, StatusBadSize},
        {"packed height -1", [&] { return vokiYCrCb422ToBGR_8u_C2C3R(b, 32, d, 48, {4, -1}); }, StatusBadSize},
        {"422 BGR C2C3R width 1", [&] { return vokiYCbCr422ToBGR_8u_C2C3R(b, 32, d, 48, {1, 1}); }, StatusBadSize},
    };
    // Every case expects an error status. The successful conversions below write into the same
    // dst, so they belong after this call.
    kit::expectArgChecks(cases, {&dst});
    // The other nine packed forms convert a width of 1.
    EXPECT_EQ(vokiYCbCr422ToRGB_8u_C2C3R(b, 2, d, 3, {1, 1}), StatusOk);
    EXPECT_EQ(vokiYCbCr422ToBGR_8u_C2C4R(b, 2, d, 4, {1, 1}, 0), StatusOk);
    EXPECT_EQ(vokiYCrCb422ToBGR_8u_C2C4R(b, 2, d, 4, {1, 1}, 0), StatusOk);
}

// ---- row addresses beyond 2^31 bytes ------------------------------------------

// A reservation of more than 2^31 bytes whose pages are committed only when
// touched: rows 0, 1 and 2 with a stride of 2^30 reach offset 2^31.
class HugeSpan {
public:
    // Row 2 at a stride of 2^30 starts at exactly 2^31, one past the largest int32_t, and the
    // extra 2^20 bytes leave room for that row's pixels.
    static constexpr size_t kBytes = (size_t(1) << 31) + (size_t(1) << 20);
    HugeSpan() {
        // MAP_NORESERVE asks for the range without setting swap aside for it, as only a few pages
        // are ever touched. Anonymous pages read as zero until written.
        void* m = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // mmap reports failure with MAP_FAILED, which is not null, so it is turned into null for
        // callers to test through data().
        p_ = m == MAP_FAILED ? nullptr : static_cast<uint8_t*>(m);
    }
    ~HugeSpan() {
        if (p_) munmap(p_, kBytes);
    }
    uint8_t* data() { return p_; }

private:
    // Owned, and null if the mapping failed. The object must not be copied, since both copies
    // would unmap the same range.
    uint8_t* p_;
};

TEST(RowAddressing, StridesWhoseRowOffsetsPass2To31) {
    HugeSpan dst, src;
    if (!dst.data() || !src.data()) GTEST_SKIP() << "no address space for 2 GiB";
    const int32_t stride = 1 << 30;
    const int w = 8, h = 3;
    uint8_t* s = src.data();
    // The offset is multiplied in size_t because 2 * 2^30 overflows int. Luma is 100 + y, so each
    // row has its own colour, and a row read from the wrong address would not match the value
    // expected for Y 102.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 2 * w; ++x) s[size_t(y) * size_t(stride) + size_t(x)] = uint8_t(x & 1 ? 128 : 100 + y);
    ASSERT_EQ(vokiYCbCr422ToRGB_8u_C2C3R(s, stride, dst.data(), stride, {w, h}), StatusOk);
    const ref::RGB want = ref::q12(102, 128, 128);
    const uint8_t* last = dst.data() + size_t(2) * size_t(stride);
    EXPECT_EQ(int(last[0]), want.r);
    // Byte 3 * w - 1 is B of the eighth pixel, so the first and last bytes of the row are both
    // checked.
    EXPECT_EQ(int(last[3 * w - 1]), want.b);
    // The 4:1:1 planes with a stride array: row 2 of every plane at 2^31.
    const uint8_t* p[3] = {s, s + 64, s + 128};
    const int32_t st[3] = {stride, stride, stride};
    // The three planes sit 64 bytes apart within each row and share one stride. This overwrites
    // the start of the packed rows, and row 2 now has Y 62.
    for (int y = 0; y < h; ++y)
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < w; ++x) s[size_t(y) * size_t(stride) + size_t(64 * k + x)] = uint8_t(k ? 128 : 60 + y);
    ASSERT_EQ(vokiYCbCr411ToBGR_8u_P3C4R(p, st, dst.data(), stride, {w, h}, 9), StatusOk);
    EXPECT_EQ(int(last[0]), ref::q12(62, 128, 128).b);
    // Byte 31 is the alpha of the eighth pixel, so the row at 2^31 was written to its end.
    EXPECT_EQ(int(last[4 * w - 1]), 9);
}

}  // namespace
