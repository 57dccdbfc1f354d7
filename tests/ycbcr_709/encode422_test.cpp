// BT.709 HDTV encoders from BGR and BGRA to packed CbYCr 4:2:2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "ref709.h"

namespace {

using namespace ref709;

// Compares the two packed 4:2:2 encoders byte for byte with a scalar reference. Each entry of
// kForms names an encoder, the step between its source pixels and the function to call; the
// parameterized tests run once per entry, and the value tests call through the same table.
// expectedRow builds the wanted row from the formulas in ref709.h, and Checked holds it beside the
// real output so that bytes outside the region are compared too. Other tests cover buffer ends,
// argument order, alpha bytes and worked pixel values.
struct Form {
    const char* name;
    int channels;
    StatusCode (*call)(const uint8_t*, int32_t, uint8_t*, int32_t, RegionSize);
};
void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

// AlphaBytesAreIgnored takes entry 0 as the four-channel form, so the order matters.
const Form kForms[] = {
    {"BGRToCbYCr422_709HDTV_8u_AC4C2R", 4, vokiBGRToCbYCr422_709HDTV_8u_AC4C2R},
    {"BGRToCbYCr422_709HDTV_8u_C3C2R", 3, vokiBGRToCbYCr422_709HDTV_8u_C3C2R},
};

// Every pair by the vector rule (pair sums, divisor 1024); an odd last pixel
// by the exact rule, Cb and Y only.
void expectedRow(const uint8_t* s, uint8_t* d, int w, int ch) {
    // The bound leaves an odd last pixel to the code below: width 5 takes pairs at 0 and 2 and
    // leaves pixel 4, width 1 has no pair.
    for (int x = 0; x + 1 < w; x += 2) {
        const uint8_t *p = s + x * ch, *q = p + ch;
        const int sr = p[2] + q[2], sg = p[1] + q[1], sb = p[0] + q[0];
        // Four bytes serve two pixels, so the pair at x starts at byte 2 * x. Chroma comes from
        // the pair sums, each luma from its own pixel.
        d[2 * x] = hdtvCbVector(sr, sg, sb, 10);
        d[2 * x + 1] = hdtvLumaVector(p[2], p[1], p[0]);
        d[2 * x + 2] = hdtvCrVector(sr, sg, sb, 10);
        d[2 * x + 3] = hdtvLumaVector(q[2], q[1], q[0]);
    }
    if (w & 1) {
        const uint8_t* p = s + (w - 1) * ch;
        // The row holds 2 * w bytes, so a lone pixel has room for Cb and Y but not for Cr.
        d[2 * (w - 1)] = hdtvCbExactPixel(p[2], p[1], p[0]);
        d[2 * (w - 1) + 1] = hdtvLumaExact(p[2], p[1], p[0]);
    }
}

class Encode422 : public ::testing::TestWithParam<Form> {};

TEST_P(Encode422, MatchesReferenceOverGeometries) {
    const Form& f = GetParam();
    int pass = 0;
    kit::forEachGeometry(kit::sweepWidths(70), {1, 2, 3}, kit::sweepLayouts(),
                         [&](int w, int h, const kit::Layout& l) {
                             kit::Plane src(size_t(w) * f.channels, h, l);
                             // pass alternates between random bytes and bytes of 0 or 255, so the
                             // sweep reaches both the middle and the clamped ends of the formulas.
                             fillContent(src, 77u + w * 13u + h, (pass++ & 1) != 0);
                             Checked d(size_t(2 * w), h, l);
                             for (int y = 0; y < h; ++y)
                                 expectedRow(src.row(y), d.want.row(y), w, f.channels);
                             EXPECT_EQ(f.call(src.data(), src.stride32(), d.got.data(),
                                              d.got.stride32(), {w, h}),
                                       StatusOk);
                             // An odd width ends in half a group, so the row is compared as 2 * w
                             // one-byte pixels.
                             EXPECT_TRUE(d.check(2 * w, 1));
                         });
}

TEST_P(Encode422, StaysInsideBuffersThatEndAtAPage) {
    const Form& f = GetParam();
    for (int w = 1; w <= 40; ++w) {
        SCOPED_TRACE(w);
        kit::GuardedImage src(size_t(w) * f.channels, 2), dst(size_t(2 * w), 2);
        kit::Rng(9).fill(src.data(), src.bytes());
        EXPECT_EQ(f.call(src.data(), src.stride32(), dst.data(), dst.stride32(), {w, 2}), StatusOk);
    }
}

TEST_P(Encode422, ArgumentChecksInOrder) {
    const Form& f = GetParam();
    kit::Plane src(64, 2), dst(64, 2);
    const uint8_t* s = src.data();
    uint8_t* d = dst.data();
    auto call = [&](const uint8_t* sp, uint8_t* dp, RegionSize sz) {
        // The returned lambda runs after call has returned, so the pointers and the size are
        // copied; f refers to the test parameter, which outlives it.
        return [=, &f] { return f.call(sp, 64, dp, 64, sz); };
    };
    kit::expectArgChecks({{"null src, 0x0", call(nullptr, d, {0, 0}), StatusNullPointer},
                          {"null dst, 0x0", call(s, nullptr, {0, 0}), StatusNullPointer},
                          {"width 0", call(s, d, {0, 2}), StatusBadSize},
                          {"height 0", call(s, d, {2, 0}), StatusBadSize},
                          {"negative width", call(s, d, {INT32_MIN, 2}), StatusBadSize}},
                         {&dst});
}

INSTANTIATE_TEST_SUITE_P(All, Encode422, ::testing::ValuesIn(kForms),
                         [](const auto& param) { return std::string(param.param.name); });

// Pixels given as B, G, R; the output bytes of the whole row.
std::vector<uint8_t> convert(const Form& f, const std::vector<std::vector<uint8_t>>& pixels) {
    const int w = int(pixels.size());
    std::vector<uint8_t> src(size_t(w) * f.channels, 0x33), dst(size_t(2 * w), 0xEE);
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) src[size_t(x * f.channels + c)] = pixels[size_t(x)][size_t(c)];
    EXPECT_EQ(f.call(src.data(), int(src.size()), dst.data(), int(dst.size()), {w, 1}), StatusOk);
    return dst;
}

// The fourth byte of a BGRA pixel never reaches a result.
TEST(Encode422Values, AlphaBytesAreIgnored) {
    const Form& f = kForms[0];
    // 31 pixels give 15 pairs and a lone last one, so both chroma rules see the changed alpha.
    const int w = 31;
    kit::Plane src(size_t(w) * 4, 1), a(size_t(2 * w), 1), b(size_t(2 * w), 1);
    src.fillRandom(4);
    f.call(src.data(), src.stride32(), a.data(), a.stride32(), {w, 1});
    for (int x = 0; x < w; ++x) src.row(0)[4 * x + 3] ^= 0xFF;
    f.call(src.data(), src.stride32(), b.data(), b.stride32(), {w, 1});
    EXPECT_TRUE(kit::samePixels(a, b, 2 * w, 1, 1));
}

TEST(Encode422Values, DocumentedPairsAndLonePixels) {
    using Bytes = std::vector<uint8_t>;
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(convert(f, {{255, 0, 0}, {255, 0, 0}}), (Bytes{254, 18, 116, 18}));      // blue
        EXPECT_EQ(convert(f, {{0, 255, 255}, {0, 255, 255}}), (Bytes{1, 237, 140, 237}));  // yellow
        EXPECT_EQ(convert(f, {{255, 255, 255}, {255, 255, 255}}), (Bytes{128, 254, 128, 254}));
        EXPECT_EQ(convert(f, {{0, 0, 0}, {0, 0, 0}}), (Bytes{128, 1, 128, 1}));
        // A lone last pixel takes the exact rule, a pair the vector rule.
        EXPECT_EQ(convert(f, {{186, 9, 0}}), (Bytes{220, 20}));
        // Pair Cb: 372 * 16744 >> 10 is 6082 and 18 * -12911 >> 10 is -227; with 8224 the sum is
        // 14079, and >> 6 gives 219. The lone pixel's exact sum 14417941 >> 16 gives 220.
        EXPECT_EQ(convert(f, {{186, 9, 0}, {186, 9, 0}}), (Bytes{219, 20, 115, 20}));
        EXPECT_EQ(convert(f, {{186, 9, 0}, {186, 9, 0}, {186, 9, 0}}),
                  (Bytes{219, 20, 115, 20, 220, 20}));
    }
}

}  // namespace
