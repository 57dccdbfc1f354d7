// Float image statistics against scalar models of the documented order of
// comparisons and additions, lane by lane, compared bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "arena.h"
#include "frame/internal.h"
#include "support/statistics.h"

namespace {

using support_test::Arena;

// Results are compared by bit pattern because == calls 0.0 and -0.0 equal and a NaN unequal to
// itself.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
uint64_t bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// A float image in an arena: row y at base + y * stride (bytes), any stride.
struct FloatImage {
    const uint8_t* base;
    std::ptrdiff_t stride;
    int width, height;
    const uint8_t* row(int y) const { return base + y * stride; }
    // Copies the bytes instead of dereferencing a float pointer, since offsets and strides that
    // are no multiple of 4 put samples at unaligned addresses.
    float at(int y, int x) const {
        float f;
        std::memcpy(&f, row(y) + 4 * x, 4);
        return f;
    }
    const float* src() const { return reinterpret_cast<const float*>(base); }
};

uintptr_t address(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); }

// Models the maximum with two sets of eight lanes, a and b, that live across the rows and are
// folded at the end. For ordinary numbers the order cannot be seen; it decides the result once a
// NaN takes part, because mx is not symmetric.
float maxModel(const FloatImage& im) {
    // The comparison is false when either side is NaN, so the second operand comes back: a NaN
    // sample replaces the accumulator, and the next sample replaces the NaN. A tie between 0.0 and
    // -0.0 also goes to the second operand.
    auto mx = [](float a, float s) { return a > s ? a : s; };
    float m = im.at(0, 0);
    if (im.width < 8) {
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) m = mx(m, im.at(y, x));
        return m;
    }
    float a[8], b[8];
    // Every lane starts from the first sample, so a lane that no load reaches still holds a value
    // of the image and cannot distort the fold.
    for (int i = 0; i < 8; ++i) a[i] = b[i] = m;
    for (int y = 0; y < im.height; ++y) {
        auto into = [&](float* acc, int x0) {
            for (int i = 0; i < 8; ++i) acc[i] = mx(acc[i], im.at(y, x0 + i));
        };
        int x = 0;
        // With the row 20 bytes past a 32-byte boundary, samples 0 to 7 go in first and x becomes
        // 8 - 5 = 3, the first sample on the boundary. Samples 3 to 7 are then taken twice, which
        // a maximum tolerates. The mask drops the low two bits, so an offset of 1 to 3 bytes
        // counts as aligned.
        const uintptr_t off = address(im.row(y)) % 32;
        if (off & 0x1c) {
            into(a, 0);
            x = 8 - int(off / 4);
        }
        for (int k = (im.width - x) / 16; k > 0; --k, x += 16) {
            into(a, x);
            into(b, x + 8);
        }
        // The tail reuses earlier samples instead of reading past the row. At width 27 with x
        // starting at 0, r is 11: a takes 16 to 23 and b takes 19 to 26. At width 21, r is 5 and a
        // takes 13 to 20. Width is at least 8 here, so width - 8 cannot be negative.
        const int r = im.width - x;
        if (r >= 8) {
            into(a, x);
            into(b, im.width - 8);
        } else if (r > 0) {
            into(a, im.width - 8);
        }
    }
    // The operand order matters again: a NaN left in b survives this step, while one left in a is
    // replaced by b's value.
    for (int i = 0; i < 8; ++i) a[i] = mx(a[i], b[i]);
    float t[4], u[2];
    for (int i = 0; i < 4; ++i) t[i] = mx(a[i], a[i + 4]);
    for (int i = 0; i < 2; ++i) u[i] = mx(t[i], t[i + 2]);
    return mx(u[0], u[1]);
}

// Counts the samples before the next 64-byte boundary: a row at 52 modulo 64 has (64 - 52) / 4 =
// 3. The outer modulo turns an aligned row into 0 instead of 16, and the cap keeps a short row
// from being overrun.
int leading(const uint8_t* row, int width) {
    const int lead = int(((64 - address(row) % 64) % 64) / 4);
    return lead < width ? lead : width;
}

// Has three regimes. Up to 16 samples a row, everything adds in double and the hint is ignored;
// wider rows use four double lanes for hint 2 and float lanes otherwise. Accumulators carry over
// from row to row, so each row's alignment influences the rounding of the whole sum.
double sumModel(const FloatImage& im, int hint) {
    const int w = im.width;
    if (w <= 16) {
        double s = 0, b[4][4] = {};
        for (int y = 0; y < im.height; ++y) {
            // Only a full 16-sample row on a 32-byte boundary goes to the block accumulators. They
            // stay apart from s until the final fold, so aligned and unaligned rows of one image
            // do not mix earlier.
            if (w == 16 && address(im.row(y)) % 32 == 0) {
                for (int g = 0; g < 4; ++g)
                    for (int l = 0; l < 4; ++l) b[g][l] = b[g][l] + double(im.at(y, 4 * g + l));
                continue;
            }
            int x = 0;
            if (w >= 4) {
                // The running sum enters as lane 0, so it takes part in this row's additions. At
                // width 6, samples 0 to 3 go to the lanes, the lanes fold into s, and samples 4
                // and 5 follow one by one.
                double v[4] = {s, 0, 0, 0};
                for (; w - x >= 4; x += 4)
                    for (int l = 0; l < 4; ++l) v[l] = v[l] + double(im.at(y, x + l));
                s = (v[0] + v[2]) + (v[1] + v[3]);
            }
            for (; x < w; ++x) s = s + double(im.at(y, x));
        }
        double d[4];
        for (int l = 0; l < 4; ++l) d[l] = (b[0][l] + b[1][l]) + (b[2][l] + b[3][l]);
        return s + ((d[0] + d[2]) + (d[1] + d[3]));
    }
    if (hint == 2) {
        double q[4] = {};
        auto group = [&](int y, int x0, double* g) {
            for (int l = 0; l < 4; ++l) g[l] = double(im.at(y, x0 + l));
        };
        for (int y = 0; y < im.height; ++y) {
            // This remembers how the row began, not where x stands later; the choice for a tail of
            // 4 to 7 samples depends on it.
            const bool aligned = address(im.row(y)) % 64 == 0;
            int x = 0;
            // Samples ahead of the boundary all go to lane 0, which makes that lane's rounding
            // differ from the others.
            for (const int lead = leading(im.row(y), w); x < lead; ++x) q[0] = double(im.at(y, x)) + q[0];
            for (; w - x >= 16; x += 16) {
                double a[4], b[4], c[4], d[4];
                group(y, x, a), group(y, x + 4, b), group(y, x + 8, c), group(y, x + 12, d);
                // The four groups are added to each other before they meet q, so each lane of q
                // rounds once per 16 samples. Adding them to q in turn would give other last bits.
                for (int l = 0; l < 4; ++l) q[l] = ((a[l] + b[l]) + (c[l] + d[l])) + q[l];
            }
            const int r = w - x;
            double g[4], h[4];
            if (r >= 8) {
                group(y, x, g), group(y, x + 4, h);
                for (int l = 0; l < 4; ++l) q[l] = q[l] + (g[l] + h[l]);
                x += 8;
                // Once eight samples have been taken, a further four go in as a group whatever the
                // alignment: r = 13 splits into 8, 4 and 1.
                if (w - x >= 4) {
                    group(y, x, g);
                    for (int l = 0; l < 4; ++l) q[l] = g[l] + q[l];
                    x += 4;
                }
            } else if (r >= 4 && aligned) {
                // Reached only by rows that began on a 64-byte boundary. Width 20 aligned leaves r
                // = 4 and takes this group; width 23 with 3 leading samples also leaves 4, but
                // adds them singly to lane 0.
                group(y, x, g);
                for (int l = 0; l < 4; ++l) q[l] = g[l] + q[l];
                x += 4;
            }
            for (; x < w; ++x) q[0] = double(im.at(y, x)) + q[0];
        }
        return (q[1] + q[3]) + (q[0] + q[2]);
    }
    // The single-precision path keeps eight wide lanes in e, while f takes the groups of four and,
    // in f[0], every leading or trailing single sample.
    float e[8] = {}, f[4] = {};
    for (int y = 0; y < im.height; ++y) {
        const bool aligned = address(im.row(y)) % 64 == 0;
        int x = 0;
        for (const int lead = leading(im.row(y), w); x < lead; ++x) f[0] = im.at(y, x) + f[0];
        for (; w - x >= 16; x += 16)
            for (int l = 0; l < 8; ++l) e[l] = (im.at(y, x + 8 + l) + im.at(y, x + l)) + e[l];
        const int r = w - x;
        if (r >= 8) {
            for (int l = 0; l < 8; ++l) e[l] = e[l] + im.at(y, x + l);
            x += 8;
            if (w - x >= 4) {
                for (int l = 0; l < 4; ++l) f[l] = f[l] + im.at(y, x + l);
                x += 4;
            }
        } else if (r >= 4 && aligned) {
            for (int l = 0; l < 4; ++l) f[l] = f[l] + im.at(y, x + l);
            x += 4;
        }
        for (; x < w; ++x) f[0] = im.at(y, x) + f[0];
    }
    float u[4];
    // The upper half of e joins f before the lower half is added; the result is widened to double
    // only after the last float addition, so no precision is regained.
    for (int i = 0; i < 4; ++i) u[i] = e[i] + (e[i + 4] + f[i]);
    return double((u[1] + u[3]) + (u[0] + u[2]));
}

// Random samples of mixed magnitude and sign, so that every change of the
// addition order shows in the last bits.
void fillSamples(Arena& a, const FloatImage& im, uint64_t seed) {
    kit::Rng rng(seed);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            // The integer part stays within a million, below 2^24, and the scale is a power of two
            // from 2^-20 to 2^19, so each sample is exact and rounding comes from the sums alone.
            const float v = float(int64_t(rng.next32() % 2000001) - 1000000) *
                            std::ldexp(1.0f, int(rng.next32() % 40) - 20);
            // The image holds a const pointer, so the row is turned into a byte offset and applied
            // to the arena's writable start.
            std::memcpy(a.at(0) + (im.row(y) - a.at(0)) + 4 * x, &v, 4);
        }
}

struct StatCase {
    int width, height, extraStrideBytes, offset;
    bool negative;
};

TEST(Statistics, MaxAndSumFollowTheirOrderForEveryGeometry) {
    std::vector<StatCase> cases;
    std::vector<int> widths;
    for (int w = 1; w <= 70; ++w) widths.push_back(w);
    for (int w : {100, 127, 128, 129, 257}) widths.push_back(w);
    int i = 0;
    for (int w : widths)
        for (int h : {1, 2, 3, 5})
            for (int extra : {0, 4, 1, 2, 3, 36, 60}) {  // 1 to 3: strides off a 4-byte multiple
                ++i;
                // Multiples of 4 visit every float position within 64 bytes; the next case steps
                // by 7, which has no factor in common with 64 and so reaches odd addresses too.
                cases.push_back({w, h, extra, (i * 4) % 64, false});
                cases.push_back({w, h, extra, (i * 7) % 64, i % 2 == 0});
            }
    for (const auto& c : cases) {
        const std::ptrdiff_t pitch = 4 * c.width + c.extraStrideBytes;
        Arena a(size_t(pitch) * size_t(c.height) + 64, uint64_t(c.width));
        // A negative stride starts at the row highest in memory and walks down. With width 1,
        // height 3 and no extra bytes, the rows lie at offset + 8, + 4 and + 0, still inside the
        // arena.
        const std::ptrdiff_t first = c.offset + (c.negative ? pitch * (c.height - 1) : 0);
        const FloatImage im{a.at(first), c.negative ? -pitch : pitch, c.width, c.height};
        fillSamples(a, im, uint64_t(c.width * 1000 + c.height));
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " height " << c.height << " stride "
                                          << im.stride << " start mod 64 " << address(im.base) % 64);
        const RegionSize size{c.width, c.height};
        float mx = 0;
        ASSERT_EQ(q5_vokiMax_32f_C1R(im.src(), int32_t(im.stride), size, &mx), StatusOk);
        ASSERT_EQ(bits(mx), bits(maxModel(im)));
        for (int hint : {1, 2}) {
            double sum = 0;
            ASSERT_EQ(q5_vokiSum_32f_C1R(im.src(), int32_t(im.stride), size, &sum, hint), StatusOk);
            ASSERT_EQ(bits(sum), bits(sumModel(im, hint))) << "hint " << hint << " sum " << sum;
        }
    }
}

// An image of w x h samples in a fresh arena, 64-byte aligned rows unless
// offset says otherwise.
struct OwnedImage {
    // Must stay declared before im: members are initialised in declaration order, and im takes its
    // base from the arena.
    Arena arena;
    FloatImage im;
    OwnedImage(int w, int h, std::ptrdiff_t stride, int offset = 0)
        : arena(size_t(stride) * size_t(h) + 64, 1), im{arena.at(offset), stride, w, h} {}
    void set(int y, int x, float v) { std::memcpy(arena.at(0) + (im.row(y) - arena.at(0)) + 4 * x, &v, 4); }
    void fill(float v) {
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) set(y, x, v);
    }
    double sum(int hint) {
        double s = -1;
        // EXPECT is used because ASSERT needs a function returning void; a failed call is reported
        // and the -1 may be what the caller sees.
        EXPECT_EQ(q5_vokiSum_32f_C1R(im.src(), int32_t(im.stride), RegionSize{im.width, im.height}, &s, hint),
                  StatusOk);
        return s;
    }
    float max() {
        float m = -1;
        EXPECT_EQ(q5_vokiMax_32f_C1R(im.src(), int32_t(im.stride), RegionSize{im.width, im.height}, &m), StatusOk);
        return m;
    }
};

TEST(Statistics, ReadOnlyTheRegion) {
    // The image's last sample against an inaccessible page, and its first
    // right after one: no load may reach past either.
    for (int w = 1; w <= 40; ++w)
        for (int h : {1, 3}) {
            kit::GuardedBuffer back(size_t(w) * size_t(h) * 4), front(size_t(w) * size_t(h) * 4);
            for (uint8_t* p : {back.data(), front.front()})
                for (int i = 0; i < w * h; ++i) {
                    const float v = float(i % 7);
                    std::memcpy(p + 4 * i, &v, 4);
                }
            for (const uint8_t* p : {back.data(), front.front()}) {
                const auto* f = reinterpret_cast<const float*>(p);
                float m = 0;
                double d = 0;
                ASSERT_EQ(q5_vokiMax_32f_C1R(f, 4 * w, RegionSize{w, h}, &m), StatusOk);
                // Samples repeat 0 to 6, so the maximum is 6 from seven samples on; a 2 x 3 image
                // holds 0 to 5 and gives 5.
                EXPECT_EQ(m, float(w * h >= 7 ? 6 : w * h - 1));
                // The sums are run for their loads, and only the status is checked.
                for (int hint : {1, 2}) ASSERT_EQ(q5_vokiSum_32f_C1R(f, 4 * w, RegionSize{w, h}, &d, hint), StatusOk);
            }
        }
}

TEST(Statistics, OnePixel) {
    OwnedImage one(1, 1, 64, 4);
    // A negative sample would expose a maximum that starts from 0.
    one.set(0, 0, -2.75f);
    EXPECT_EQ(one.max(), -2.75f);
    EXPECT_EQ(one.sum(1), -2.75);
    double mean = 0;
    ASSERT_EQ(q5_vokiMean_32f_C1R(one.im.src(), 64, RegionSize{1, 1}, &mean, 1), StatusOk);
    EXPECT_EQ(mean, -2.75);
}

TEST(Statistics, PrecisionRegimesByWidthAndHint) {
    // 1 followed by samples of 2^-30: exact in double, lost in single.
    const float tiny = std::ldexp(1.0f, -30);
    for (int w : {16, 17}) {
        OwnedImage img(w, 2, 128);
        img.fill(tiny);
        img.set(0, 0, 1.0f);
        img.set(1, 0, 1.0f);
        // At width 16 this is 2 + 30 * 2^-30. Floats just above 1 are 2^-23 apart, so adding 2^-30
        // to 1 in single precision changes nothing.
        const double exact = 2.0 + double(2 * w - 2) * double(tiny);
        EXPECT_EQ(img.sum(2), exact) << w;
        if (w == 16) EXPECT_EQ(img.sum(1), exact) << "width 16 sums in double";
        else EXPECT_LT(img.sum(1), exact) << "width 17 sums in single precision";
    }
}

TEST(Statistics, SixteenSampleRowsAlignedOrNot) {
    // Aligned rows go to the block accumulators, others through the running
    // sum: both exact here.
    for (int offset : {0, 32, 4, 20}) {
        // The stride of 96 is a multiple of 32, so all three rows share the offset's alignment: 0
        // and 32 take the block accumulators, 4 and 20 the running sum.
        OwnedImage img(16, 3, 96, offset);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 16; ++x) img.set(y, x, float(y * 16 + x) * 0.5f);
        // The samples are 0 to 47 halved: 47 * 48 / 2 = 1128, and half of that is 564.
        EXPECT_EQ(img.sum(1), 564.0) << offset;
        EXPECT_EQ(img.sum(2), 564.0) << offset;
    }
}

TEST(Statistics, MaxWithNaNFollowsTheOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OwnedImage column(1, 5, 8);
    for (int y = 0; y < 5; ++y) column.set(y, 0, float(y));
    column.set(4, 0, nan);
    EXPECT_TRUE(std::isnan(column.max()));
    column.set(1, 0, nan);
    column.set(4, 0, 1.5f);
    column.set(2, 0, -7.0f);
    column.set(3, 0, 0.25f);
    EXPECT_EQ(column.max(), 1.5f) << "largest of the samples after the last NaN";
    // The NaN in row 1 wipes out whatever came before it, so even 100 in row 0 is forgotten.
    column.set(0, 0, 100.0f);
    EXPECT_EQ(column.max(), 1.5f);
    // In the vector path a NaN is displaced lane by lane, as the model says.
    OwnedImage wide(40, 3, 192, 4);
    wide.fill(1.0f);
    wide.set(0, 3, nan);
    // In the model this sample is read only by the row's last overlapping load, into lane 7 of a.
    // No later sample displaces it, but folding in b does.
    wide.set(2, 39, nan);
    wide.set(1, 17, 9.0f);
    EXPECT_EQ(bits(wide.max()), bits(maxModel(wide.im)));
}

TEST(Statistics, ArgumentChecks) {
    OwnedImage img(4, 2, 16);
    img.fill(1.0f);
    float mx = 42.0f;
    double d = 42.0;
    const float* s = img.im.src();
    // A null pointer is reported ahead of a bad size when both are wrong.
    EXPECT_EQ(q5_vokiMax_32f_C1R(nullptr, 16, RegionSize{0, 0}, nullptr), StatusNullPointer);
    EXPECT_EQ(q5_vokiMax_32f_C1R(s, 16, RegionSize{0, 2}, nullptr), StatusNullPointer);
    EXPECT_EQ(q5_vokiMax_32f_C1R(s, 16, RegionSize{0, 2}, &mx), StatusBadSize);
    EXPECT_EQ(q5_vokiMax_32f_C1R(s, 16, RegionSize{4, -1}, &mx), StatusBadSize);
    EXPECT_EQ(mx, 42.0f);
    EXPECT_EQ(q5_vokiSum_32f_C1R(nullptr, 16, RegionSize{4, 2}, &d, 1), StatusNullPointer);
    EXPECT_EQ(q5_vokiSum_32f_C1R(s, 16, RegionSize{4, 2}, nullptr, 1), StatusNullPointer);
    EXPECT_EQ(q5_vokiSum_32f_C1R(s, 16, RegionSize{-4, 2}, &d, 1), StatusBadSize);
    EXPECT_EQ(q5_vokiMean_32f_C1R(nullptr, 16, RegionSize{0, 0}, nullptr, 1), StatusNullPointer);
    EXPECT_EQ(q5_vokiMean_32f_C1R(nullptr, 16, RegionSize{4, 2}, &d, 1), StatusNullPointer);
    EXPECT_EQ(q5_vokiMean_32f_C1R(s, 16, RegionSize{4, 0}, &d, 1), StatusBadSize);
    // None of the failed calls may have written its result.
    EXPECT_EQ(d, 42.0);
    ASSERT_EQ(q5_vokiMean_32f_C1R(s, 16, RegionSize{4, 2}, &d, 2), StatusOk);
    EXPECT_EQ(d, 1.0);
}

TEST(Statistics, MeanDividesByTheExactSampleCount) {
    // 65,536 x 65,536 samples of 1 (one row read again through a zero
    // stride): the count 2^32 does not fit in 32 bits.
    OwnedImage row(65536, 1, 65536 * 4);
    row.fill(1.0f);
    double mean = 0;
    ASSERT_EQ(q5_vokiMean_32f_C1R(row.im.src(), 0, RegionSize{65536, 65536}, &mean, 2), StatusOk);
    EXPECT_EQ(mean, 1.0);
}

}  // namespace
