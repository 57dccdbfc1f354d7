// Uniform generator: the documented sequences from their seeds, continuity
// across calls, limits, and the state checks.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/internal.h"
#include "support/random.h"

namespace {

// The documented step and output, written out plainly.
struct ModelGenerator {
    // Adds a subtract-with-borrow sequence over three words to a congruential one. The borrow is a
    // mask, either 0 or all ones, so adding it subtracts nothing or one. The tests use this as
    // their independent reference.
    uint32_t x = 1131199209u, s1, s2, s3, borrow = ~0u;
    explicit ModelGenerator(uint32_t seed)
        : s1(seed), s2(seed * 69069u + 1013904243u), s3(s2 * 69069u + 1013904243u) {}
    int32_t next() {
        // For seed 0 the first step is 1013904243 - 924302730 - 1 = 89601512. That is not negative
        // as a signed word, so the borrow becomes 0.
        uint32_t u = s2 - s3 + borrow;
        if (int32_t(u) < 0) {
            // Taking 18 off a wrapped difference reduces it modulo 2^32 - 18 instead of 2^32.
            u -= 18;
            borrow = ~0u;
        } else {
            borrow = 0;
        }
        // The oldest word is overwritten first; any other order would lose a value still to be
        // moved.
        s3 = s2;
        s2 = s1;
        s1 = u;
        // The congruential word advances before it is used, so the starting constant itself never
        // enters an output. For seed 0 it becomes 2061989128, and adding 89601512 wraps to
        // -2143376656.
        x = x * 69069u + 1013904243u;
        return int32_t(u + x);
    }
};

TEST(RandUniform, SizeQuery) {
    int32_t size = 0;
    EXPECT_EQ(q5_voksRandUniformGetSize_16s(&size), StatusOk);
    EXPECT_EQ(size, 56);
    size = 0;
    EXPECT_EQ(q5_voksRandUniformGetSize_32f(&size), StatusOk);
    EXPECT_EQ(size, 56);
    EXPECT_EQ(q5_voksRandUniformGetSize_16s(nullptr), StatusNullPointer);
    EXPECT_EQ(q5_voksRandUniformGetSize_32f(nullptr), StatusNullPointer);
}

TEST(RandUniform, InitialStateForSeedZero) {
    RandUniformState st;
    // The junk fill makes a field that Init leaves unset visible in the checks below.
    std::memset(&st, 0xCC, sizeof st);
    ASSERT_EQ(q5_voksRandUniformInit_16s(&st, 0, 1024, 0), StatusOk);
    EXPECT_EQ(st.tag, 38);
    EXPECT_EQ(st.seed, 0u);
    EXPECT_EQ(st.limits.s16.low, 0);
    EXPECT_EQ(st.limits.s16.high, 1024);
    // The mean is the midpoint of the limits and the scale is their distance over 2^32, so a
    // signed 32-bit word maps onto the range around its middle.
    EXPECT_EQ(st.mean, 512.0);
    EXPECT_EQ(st.scale, 1024.0 / 4294967296.0);
    EXPECT_EQ(st.congruentialWord, 0x436cbae9u);
    // The history is the seed followed by two congruential steps from it, as in the model's
    // constructor: 0, then 1013904243, then 924302730 after wrapping.
    EXPECT_EQ(st.history[0], 0);
    EXPECT_EQ(st.history[1], 1013904243);
    EXPECT_EQ(st.history[2], 924302730);
    EXPECT_EQ(st.borrowMask, -1);
    ASSERT_EQ(q5_voksRandUniformInit_32f(&st, 0.25f, 1.0f, 7), StatusOk);
    EXPECT_EQ(st.tag, 39);
    EXPECT_EQ(st.seed, 7u);
    EXPECT_EQ(st.mean, 0.625);
    EXPECT_EQ(st.scale, 0.75 / 4294967296.0);
    EXPECT_EQ(q5_voksRandUniformInit_16s(nullptr, 0, 1, 0), StatusNullPointer);
    EXPECT_EQ(q5_voksRandUniformInit_32f(nullptr, 0, 1, 0), StatusNullPointer);
}

TEST(RandUniform, FirstWordsForSeedZero) {
    ModelGenerator m(0);
    // Fixed words check the model itself, since later tests take their expected values from it.
    const int32_t want[] = {-2143376656, -1588453546, -1238212167, -415855842, -631588969, 1034660151};
    for (int32_t w : want) EXPECT_EQ(m.next(), w);
}

TEST(RandUniform, Int16SequenceForSeedZero) {
    RandUniformState st;
    ASSERT_EQ(q5_voksRandUniformInit_16s(&st, 0, 1024, 0), StatusOk);
    int16_t v[10];
    ASSERT_EQ(q5_voksRandUniform_16s(v, 10, &st), StatusOk);
    // The first word gives -2143376656 / 2^22 + 512, about 0.979, which rounds to 1.
    const int16_t want[] = {1, 133, 217, 413, 361, 759, 844, 242, 784, 551};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], want[i]) << i;
}

TEST(RandUniform, FloatSequenceForSeedZero) {
    RandUniformState st;
    ASSERT_EQ(q5_voksRandUniformInit_32f(&st, 0.0f, 1.0f, 0), StatusOk);
    float v[4];
    ASSERT_EQ(q5_voksRandUniform_32f(v, 4, &st), StatusOk);
    // The same first word over 2^32 plus the mean 0.5 gives about 0.000956.
    EXPECT_NEAR(v[0], 0.000956233591, 1e-9);
    EXPECT_NEAR(v[1], 0.130159333, 1e-8);
    EXPECT_NEAR(v[2], 0.211706266, 1e-8);
    EXPECT_NEAR(v[3], 0.40317601, 1e-8);
}

TEST(RandUniform, MatchesTheModelAndContinuesAcrossCalls) {
    // Values are r * scale + mean fused, rounded by the current mode.
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        ModelGenerator m(seed);
        const double mean16 = (-300 + 1200) * 0.5, scale16 = 1500.0 / 4294967296.0;
        const double mean32 = double(-2.0f + 3.5f) * 0.5, scale32 = double(3.5f - -2.0f) / 4294967296.0;
        // States a and b start alike; a is drained in one call and b in four, while f has its own
        // float sequence.
        RandUniformState a, b, f;
        q5_voksRandUniformInit_16s(&a, -300, 1200, seed);
        q5_voksRandUniformInit_16s(&b, -300, 1200, seed);
        q5_voksRandUniformInit_32f(&f, -2.0f, 3.5f, seed);
        std::vector<int16_t> whole(101), parts(101);
        ASSERT_EQ(q5_voksRandUniform_16s(whole.data(), 101, &a), StatusOk);
        // The pieces 3, 5, 1 and 92 adjoin and add up to 101, so the parts must join into the same
        // sequence as the single call.
        for (auto [at, n] : {std::pair{0, 3}, {3, 5}, {8, 1}, {9, 92}})
            ASSERT_EQ(q5_voksRandUniform_16s(parts.data() + at, n, &b), StatusOk);
        EXPECT_EQ(whole, parts);
        std::vector<float> fl(101);
        ASSERT_EQ(q5_voksRandUniform_32f(fl.data(), 37, &f), StatusOk);
        ASSERT_EQ(q5_voksRandUniform_32f(fl.data() + 37, 64, &f), StatusOk);
        // A second model is needed because the integer and float states each consume their own
        // words from the start.
        ModelGenerator mf(seed);
        for (int i = 0; i < 101; ++i) {
            // The fused form rounds once, whereas a separate multiply and add could differ in the
            // last bit and break the exact comparison.
            const double t = std::fma(double(m.next()), scale16, mean16);
            EXPECT_EQ(whole[size_t(i)], int16_t(std::nearbyint(t))) << i;
            const double tf = std::fma(double(mf.next()), scale32, mean32);
            EXPECT_EQ(fl[size_t(i)], float(tf)) << i;
            EXPECT_GE(whole[size_t(i)], -300);
            EXPECT_LE(whole[size_t(i)], 1200);
        }
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "same state after one call and after four";
    }
}

TEST(RandUniform, ConversionUsesTheCurrentRoundingMode) {
    RandUniformState near, down;
    q5_voksRandUniformInit_16s(&near, 0, 1024, 0);
    q5_voksRandUniformInit_16s(&down, 0, 1024, 0);
    std::vector<int16_t> a(64), b(64);
    q5_voksRandUniform_16s(a.data(), 64, &near);
    std::fesetround(FE_DOWNWARD);
    q5_voksRandUniform_16s(b.data(), 64, &down);
    // The mode belongs to the whole thread, so it goes back to nearest before the model arithmetic
    // and the later tests.
    std::fesetround(FE_TONEAREST);
    ModelGenerator m(0);
    int differ = 0;
    for (int i = 0; i < 64; ++i) {
        // The scale is exactly 2^-22 here, so this sum is exact and floor gives the true downward
        // result.
        const double t = std::fma(double(m.next()), 1024.0 / 4294967296.0, 512.0);
        EXPECT_EQ(b[size_t(i)], int16_t(std::floor(t))) << i;
        differ += a[size_t(i)] != b[size_t(i)];
    }
    // Guards against a test that proves nothing: the first value, about 0.979, is 1 to nearest but
    // 0 downward.
    EXPECT_GT(differ, 0);
}

TEST(RandUniform, EqualAndReversedLimits) {
    RandUniformState st;
    // Equal limits make the scale 0, so each word maps to the mean, 77.
    q5_voksRandUniformInit_16s(&st, 77, 77, 3);
    std::vector<int16_t> v(50);
    q5_voksRandUniform_16s(v.data(), 50, &st);
    for (int16_t x : v) EXPECT_EQ(x, 77);
    // With the first limit above the second, values must still fall between the two, hence the
    // bounds in ascending order below.
    q5_voksRandUniformInit_32f(&st, 2.0f, -1.0f, 3);
    std::vector<float> f(200);
    q5_voksRandUniform_32f(f.data(), 200, &st);
    for (float x : f) {
        EXPECT_GE(x, -1.0f);
        EXPECT_LE(x, 2.0f);
    }
}

TEST(RandUniform, ChecksLeaveStateAndDestinationAlone) {
    RandUniformState s16, s32;
    q5_voksRandUniformInit_16s(&s16, 0, 10, 1);
    q5_voksRandUniformInit_32f(&s32, 0, 10, 1);
    // Snapshots taken after Init let the byte comparisons below catch any change a rejected call
    // makes to a state.
    const RandUniformState k16 = s16, k32 = s32;
    int16_t v[4] = {9, 9, 9, 9};
    float f[4] = {9, 9, 9, 9};
    EXPECT_EQ(q5_voksRandUniform_16s(nullptr, 4, nullptr), StatusNullPointer);
    EXPECT_EQ(q5_voksRandUniform_16s(v, 4, nullptr), StatusNullPointer);
    EXPECT_EQ(q5_voksRandUniform_16s(v, 0, &s16), StatusBadSize);
    // The state was set up for the other element type; Init marks the two kinds with different
    // tags, 38 and 39.
    EXPECT_EQ(q5_voksRandUniform_16s(v, 4, &s32), vok::StatusWrongGeneratorState);
    // The null destination comes with a length of 0, so this fixes that the pointer is reported
    // before the size.
    EXPECT_EQ(q5_voksRandUniform_32f(nullptr, 0, &s32), StatusNullPointer);
    EXPECT_EQ(q5_voksRandUniform_32f(f, 4, nullptr), StatusNullPointer);
    EXPECT_EQ(q5_voksRandUniform_32f(f, -1, &s32), StatusBadSize);
    EXPECT_EQ(q5_voksRandUniform_32f(f, 4, &s16), vok::StatusWrongGeneratorState);
    EXPECT_EQ(std::memcmp(&s16, &k16, sizeof s16), 0);
    EXPECT_EQ(std::memcmp(&s32, &k32, sizeof s32), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i], 9);
        EXPECT_EQ(f[i], 9.0f);
    }
}

}  // namespace
