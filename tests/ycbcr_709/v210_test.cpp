// v210 readers: luma to 16-bit gray, BT.709 HDTV colour to 5:6:5 words.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "kit.h"

namespace {

enum class Kind { Gray, Rgb, Bgr };
struct Form {
    const char* name;
    Kind kind;
    StatusCode (*call)(const uint32_t*, int32_t, uint16_t*, int32_t, RegionSize);
};
void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

const Form kForms[] = {
    {"YUV422v210ToGray_709HDTV_32u16u_C3C1", Kind::Gray, vokiYUV422v210ToGray_709HDTV_32u16u_C3C1},
    {"YUV422v210ToRGB_709HDTV_32u16u_C3", Kind::Rgb, vokiYUV422v210ToRGB_709HDTV_32u16u_C3},
    {"YUV422v210ToBGR_709HDTV_32u16u_C3", Kind::Bgr, vokiYUV422v210ToBGR_709HDTV_32u16u_C3},
};

// ---- reference ----

// (word of the group, field) of each pixel's Y, and of each pair's Cb, Cr.
constexpr int kY[6][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {3, 0}, {3, 2}};
constexpr int kCb[3][2] = {{0, 0}, {1, 1}, {2, 2}};
constexpr int kCr[3][2] = {{0, 2}, {2, 0}, {3, 1}};

int sample(const uint32_t* row, int x, const int (*table)[2], int index) {
    const uint32_t word = row[x / 6 * 4 + table[index][0]];
    return int((word >> (10 * table[index][1])) & 1023);
}

// Nearest integer, ties to even, independent of the rounding mode.
int roundEven(float v) {
    const float f = std::floor(v);
    const float d = v - f;  // exact
    int i = int(f);
    if (d > 0.5f || (d == 0.5f && (i & 1))) ++i;
    return i;
}

struct Channels {
    int r, g, b;
};
// In the current rounding mode, as the readers compute.
Channels colour(int y, int cb, int cr) {
    const float fy = float(y), u = float(cb - 512), v = float(cr - 512);
    return {roundEven(std::fmaf(v, 1.54f, fy)),
            roundEven(std::fmaf(u, -0.183f, std::fmaf(v, -0.459f, fy))),
            roundEven(std::fmaf(u, 1.816f, fy))};
}
// Each channel clamped to its 10-bit range, then its top 5 or 6 bits.
uint16_t pack(Kind k, Channels c) {
    auto top = [](int v, int drop) { return (v < 0 ? 0 : v > 1023 ? 1023 : v) >> drop; };
    const int r = top(c.r, 5), g = top(c.g, 4), b = top(c.b, 5);
    return uint16_t(k == Kind::Rgb ? (r | g << 5 | b << 11) : (b | g << 5 | r << 11));
}

uint16_t expectedWord(Kind k, const uint32_t* row, int x) {
    const int y = sample(row, x, kY, x % 6);
    if (k == Kind::Gray) return uint16_t(y);
    const int pair = (x % 6) / 2;
    return pack(k, colour(y, sample(row, x, kCb, pair), sample(row, x, kCr, pair)));
}

// Source words a row of w pixels needs: whole groups, then the group's words
// up to the last pixel's samples.
int wordsNeeded(Kind k, int w) {
    static constexpr int gray[6] = {1, 2, 2, 3, 4, 4}, col[6] = {1, 2, 3, 3, 4, 4};
    const int last = (w - 1) % 6;
    return (w - 1) / 6 * 4 + (k == Kind::Gray ? gray[last] : col[last]);
}

// An image of random words (bits 30 and 31 included) with element strides.
struct Image {
    int w, h, srcStride, dstStride;
    std::vector<uint32_t> src;
    std::vector<uint16_t> dst;
    Image(int width, int height, int srcPad, int dstPad, uint64_t seed)
        : w(width), h(height), srcStride((width + 5) / 6 * 4 + srcPad), dstStride(width + dstPad),
          src(size_t(srcStride) * size_t(height)), dst(size_t(dstStride) * size_t(height), 0xBEEF) {
        kit::Rng rng(seed);
        for (auto& v : src) v = rng.next32();
    }
    StatusCode run(const Form& f) { return f.call(src.data(), srcStride, dst.data(), dstStride, {w, h}); }
};

class V210 : public ::testing::TestWithParam<Form> {};

// Byte-exact over widths, heights and padded strides; the words after each
// row's end up to the next row stay untouched.
TEST_P(V210, MatchesReferenceOverGeometries) {
    const Form& f = GetParam();
    for (int w : kit::sweepWidths(70))
        for (int h : {1, 2, 3})
            for (int pad : {0, 3}) {
                SCOPED_TRACE(::testing::Message() << "width " << w << " height " << h << " pad " << pad);
                Image im(w, h, pad, pad, 17u * w + h);
                ASSERT_EQ(im.run(f), StatusOk);
                for (int y = 0; y < h; ++y) {
                    const uint32_t* s = im.src.data() + size_t(y) * im.srcStride;
                    const uint16_t* d = im.dst.data() + size_t(y) * im.dstStride;
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(d[x], expectedWord(f.kind, s, x)) << "x " << x << " y " << y;
                    for (int x = w; x < im.dstStride; ++x) ASSERT_EQ(d[x], 0xBEEF) << "x " << x;
                }
            }
}

// A row that ends exactly after the words its pixels need, and a destination
// of exactly w words, each against an inaccessible page.
TEST_P(V210, ReadsOnlyTheWordsOfItsPixels) {
    const Form& f = GetParam();
    for (int w = 1; w <= 40; ++w) {
        SCOPED_TRACE(w);
        const int words = wordsNeeded(f.kind, w);
        kit::GuardedBuffer src(size_t(words) * 4), dst(size_t(w) * 2);
        kit::Rng(w).fill(src.data(), src.size());
        auto* s = reinterpret_cast<const uint32_t*>(src.data());
        auto* d = reinterpret_cast<uint16_t*>(dst.data());
        ASSERT_EQ(f.call(s, words, d, w, {w, 1}), StatusOk);
        for (int x = 0; x < w; ++x) ASSERT_EQ(d[x], expectedWord(f.kind, s, x)) << "x " << x;
    }
}

TEST_P(V210, TopTwoBitsOfEachWordAreIgnored) {
    const Form& f = GetParam();
    Image a(61, 2, 0, 0, 99), b(61, 2, 0, 0, 99);
    for (auto& v : b.src) v ^= 0xC0000000u;
    ASSERT_EQ(a.run(f), StatusOk);
    ASSERT_EQ(b.run(f), StatusOk);
    EXPECT_EQ(a.dst, b.dst);
}

// A pixel's word does not depend on the width of the call.
TEST_P(V210, WordsDoNotDependOnTheWidth) {
    const Form& f = GetParam();
    Image base(24, 1, 0, 0, 5);
    base.run(f);
    for (int w : {11, 12, 13}) {
        Image im(24, 1, 0, 0, 5);
        im.w = w;
        ASSERT_EQ(im.run(f), StatusOk);
        for (int x = 0; x < 11; ++x) EXPECT_EQ(im.dst[size_t(x)], base.dst[size_t(x)]) << w << " " << x;
    }
}

TEST_P(V210, ArgumentChecksInOrder) {
    const Form& f = GetParam();
    std::vector<uint32_t> src(64, 0);
    std::vector<uint16_t> dst(64, 0x1234);
    const uint32_t* s = src.data();
    uint16_t* d = dst.data();
    struct Case {
        const char* what;
        const uint32_t* s;
        int ss;
        uint16_t* d;
        int ds;
        RegionSize size;
        StatusCode want;
    };
    const Case cases[] = {
        {"null src, 0x0", nullptr, 8, d, 12, {0, 0}, StatusNullPointer},
        {"null dst, bad stride", s, 0, nullptr, 12, {12, 1}, StatusNullPointer},
        {"width 0", s, 8, d, 12, {0, 1}, StatusBadSize},
        {"height 0", s, 8, d, 12, {12, 0}, StatusBadSize},
        {"srcStride 0", s, 0, d, 12, {12, 1}, StatusBadSize},
        {"srcStride negative", s, -8, d, 12, {12, 1}, StatusBadSize},
        {"dstStride 0", s, 8, d, 0, {12, 1}, StatusBadSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.call(c.s, c.ss, c.d, c.ds, c.size), c.want);
        for (uint16_t v : dst) ASSERT_EQ(v, 0x1234);
    }
}

INSTANTIATE_TEST_SUITE_P(All, V210, ::testing::ValuesIn(kForms),
                         [](const auto& param) { return std::string(param.param.name); });

// Six pixels of one group, all with the same Y, Cb and Cr.
std::vector<uint32_t> uniformGroup(uint32_t y, uint32_t cb, uint32_t cr) {
    auto w = [](uint32_t a, uint32_t b, uint32_t c) { return a | b << 10 | c << 20; };
    return {w(cb, y, cr), w(y, cb, y), w(cr, y, cb), w(y, cr, y)};
}

uint16_t firstWord(const Form& f, uint32_t y, uint32_t cb, uint32_t cr) {
    const std::vector<uint32_t> g = uniformGroup(y, cb, cr);
    uint16_t out[6] = {};
    EXPECT_EQ(f.call(g.data(), 4, out, 6, {6, 1}), StatusOk);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(out[i], out[0]) << i;
    return out[0];
}

// The packed word of channel values R, G, B on the 10-bit scale.
uint16_t word565(Kind k, int r, int g, int b) { return pack(k, {r, g, b}); }

TEST(V210Values, DocumentedColoursAndPacking) {
    for (const Form* f : {&kForms[1], &kForms[2]}) {
        SCOPED_TRACE(f->name);
        const Kind k = f->kind;
        EXPECT_EQ(firstWord(*f, 600, 400, 700), word565(k, 890, 534, 397));
        EXPECT_EQ(firstWord(*f, 20, 500, 530), word565(k, 48, 14, -2));
        // Mid-grey stays mid-grey; white and black fill and empty every field.
        EXPECT_EQ(firstWord(*f, 512, 512, 512), 0x8410);
        EXPECT_EQ(firstWord(*f, 1023, 512, 512), 0xFFFF);
        EXPECT_EQ(firstWord(*f, 0, 512, 512), 0x0000);
    }
    // Field positions: a pure red-ish value lands low in RGB, high in BGR.
    EXPECT_EQ(word565(Kind::Rgb, 1023, 0, 0), 0x001F);
    EXPECT_EQ(word565(Kind::Bgr, 1023, 0, 0), 0xF800);
    EXPECT_EQ(firstWord(kForms[0], 700, 3, 1000), 700);
}

// The fused steps follow the current rounding mode; the final rounding to
// an integer is to nearest, ties to even, in every mode.
TEST(V210Values, RoundingModes) {
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(std::fesetround(mode), 0);
        // R = 1 + 20 * 1.54 = 31.8: nearest gives 32 (field 1), truncation 31.
        const uint16_t w = firstWord(kForms[1], 1, 512, 532);
        Image im(97, 2, 0, 0, 1234);
        const StatusCode s = im.run(kForms[2]);
        std::vector<uint16_t> want(im.dst.size(), 0xBEEF);
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x)
                want[size_t(y * im.dstStride + x)] =
                    expectedWord(Kind::Bgr, im.src.data() + size_t(y) * im.srcStride, x);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(w & 0x1F, 1);
        EXPECT_EQ(s, StatusOk);
        EXPECT_EQ(im.dst, want);
    }
}

}  // namespace
