// AddC and SubC: one single-precision operation per element in the current
// rounding mode, whatever block an element falls in; a zero constant copies.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "arena.h"
#include "frame/internal.h"
#include "support/arithmetic.h"

namespace {

using support_test::Arena;

using Op = StatusCode (*)(const float*, float, float*, int32_t);

// Goes through memcpy because the tests also use addresses that are not multiples of 4.
float load(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The model arena after the call: element i of dst = op(element i of src).
template <class F>
std::vector<uint8_t> model(const Arena& dstArena, const uint8_t* dst, const uint8_t* src, int32_t len, F f) {
    // Starting from the arena's present bytes means everything outside the len elements must
    // survive the call. The model has to be built before the call, above all in place, where the
    // call overwrites its own input.
    std::vector<uint8_t> m = dstArena.contents();
    const size_t at = dstArena.indexOf(dst);
    for (int32_t i = 0; i < len; ++i) {
        const float r = f(load(src + 4 * i));
        std::memcpy(&m[at + 4 * size_t(i)], &r, 4);
    }
    return m;
}

// Values are multiples of 1/7 from about -1428.6 to 1428.6. Most have no exact float form, so the
// sums really round. The cast to int64_t comes before the subtraction, which would wrap in
// unsigned arithmetic.
void fillFloats(uint8_t* p, int32_t len, uint64_t seed) {
    kit::Rng rng(seed);
    for (int32_t i = 0; i < len; ++i) {
        const float v = float(int64_t(rng.next32() % 20001) - 10000) / 7.0f;
        std::memcpy(p + 4 * i, &v, 4);
    }
}

TEST(FloatArithmetic, EveryLengthClassAndDestinationOffset) {
    const float value = 0.3f;
    for (int32_t len : {1, 3, 4, 5, 15, 16, 17, 20, 28, 29, 30, 31, 44, 45, 100, 1000})
        for (int offset = 0; offset < 36; ++offset) {  // every 4-byte step in 32 bytes, and off 4
            if (offset > 32 && offset % 4 == 0) continue;
            SCOPED_TRACE(::testing::Message() << "len " << len << " dst offset " << offset);
            // The 40 spare bytes hold the largest destination offset, 35. The source stays at
            // offset 4, so only the destination's alignment varies.
            Arena src(size_t(len) * 4 + 8, 1), dst(size_t(len) * 4 + 40, 2);
            fillFloats(src.at(4), len, uint64_t(len));
            const auto* s = reinterpret_cast<const float*>(src.at(4));
            auto* d = reinterpret_cast<float*>(dst.at(offset));
            auto want = model(dst, dst.at(offset), src.at(4), len, [&](float x) { return x + value; });
            ASSERT_EQ(q5_voksAddC_32f(s, value, d, len), StatusOk);
            ASSERT_TRUE(dst.matches(want));
            // The model is rebuilt because the destination now holds the sums of the first call.
            want = model(dst, dst.at(offset), src.at(4), len, [&](float x) { return x - value; });
            ASSERT_EQ(q5_voksSubC_32f(s, value, d, len), StatusOk);
            ASSERT_TRUE(dst.matches(want));
        }
}

TEST(FloatArithmetic, InPlace) {
    for (int32_t len : {1, 15, 29, 100}) {
        Arena a(size_t(len) * 4 + 16, 3);
        fillFloats(a.at(8), len, 9);
        auto* p = reinterpret_cast<float*>(a.at(8));
        auto want = model(a, a.at(8), a.at(8), len, [](float x) { return x + 2.5f; });
        ASSERT_EQ(q5_voksAddC_32f(p, 2.5f, p, len), StatusOk);
        EXPECT_TRUE(a.matches(want));
        // The input is now the result of the addition: an element of 1 became 3.5 and must end as
        // 3.5 - 0.001, rounded to float.
        want = model(a, a.at(8), a.at(8), len, [](float x) { return x - 1e-3f; });
        ASSERT_EQ(q5_voksSubC_32f(p, 1e-3f, p, len), StatusOk);
        EXPECT_TRUE(a.matches(want));
    }
}

TEST(FloatArithmetic, ZeroConstantCopiesBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t payload = 0x7FC0BEEFu;
    float payloadNaN;
    std::memcpy(&payloadNaN, &payload, 4);
    const std::vector<float> samples = {-0.0f, 0.0f, payloadNaN, 1.0f, -3.5f, nan, -0.0f};
    for (const auto& [op, value] : std::vector<std::pair<Op, float>>{{q5_voksAddC_32f, 0.0f},
                                                                     {q5_voksAddC_32f, -0.0f},
                                                                     {q5_voksSubC_32f, -0.0f},
                                                                     {q5_voksSubC_32f, 0.0f}}) {
        // The value 7 occurs nowhere in the samples, so an element left unwritten shows up.
        std::vector<float> out(samples.size(), 7.0f);
        ASSERT_EQ(op(samples.data(), value, out.data(), int32_t(samples.size())), StatusOk);
        // Bytes are compared, not floats: NaN differs from itself and -0 equals +0, so == would
        // fail on a good copy of a NaN and miss a lost sign.
        EXPECT_EQ(std::memcmp(out.data(), samples.data(), samples.size() * 4), 0);
    }
    // By arithmetic, -0 + -0 stays -0 but -0 - -0 would be +0; the copy keeps -0 either way.
    float out = 1;
    const float negZero = -0.0f;
    ASSERT_EQ(q5_voksSubC_32f(&negZero, -0.0f, &out, 1), StatusOk);
    EXPECT_TRUE(std::signbit(out));
}

// NaN is neither below nor above zero, so a zero test built from < and > alone would take it for
// zero and copy the ones.
TEST(FloatArithmetic, NaNConstantIsNotZero) {
    std::vector<float> in(40, 1.0f), out(40, 0.0f);
    ASSERT_EQ(q5_voksAddC_32f(in.data(), std::numeric_limits<float>::quiet_NaN(), out.data(), 40), StatusOk);
    for (float v : out) EXPECT_TRUE(std::isnan(v));
}

TEST(FloatArithmetic, FollowsTheCurrentRoundingMode) {
    // 1 + 2^-24 is a tie: to nearest-even gives 1, upward the next float.
    std::vector<float> in(37, 1.0f), out(37);
    // Only the sum depends on the mode: upward gives 1 + 2^-23 and the other three give 1. Floats
    // just below 1 are 2^-24 apart, so the difference is exact in all four.
    const float half = std::ldexp(1.0f, -24);
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        // volatile keeps the compiler from working out the expected values in advance, under
        // round-to-nearest.
        volatile float one = 1.0f;
        const float want = one + half;
        const float wantSub = one - half;
        // 37 is no multiple of 4 or 8, so elements left over from full vector blocks must follow
        // the mode too.
        ASSERT_EQ(q5_voksAddC_32f(in.data(), half, out.data(), 37), StatusOk);
        for (float v : out) EXPECT_EQ(v, want) << mode;
        ASSERT_EQ(q5_voksSubC_32f(in.data(), half, out.data(), 37), StatusOk);
        for (float v : out) EXPECT_EQ(v, wantSub) << mode;
    }
    // The rounding mode belongs to the thread and would carry over into later tests.
    std::fesetround(FE_TONEAREST);
    EXPECT_NE(std::nextafter(1.0f, 2.0f), 1.0f + 0.0f);
}

// Null pointers are reported before a bad size, as the first two calls have both faults. The last
// case pairs a zero constant with length -1: the copying path must reject the size as well.
TEST(FloatArithmetic, ArgumentChecks) {
    Arena a(64, 3);
    const auto before = a.contents();
    auto* p = reinterpret_cast<float*>(a.at(0));
    for (Op op : {q5_voksAddC_32f, q5_voksSubC_32f}) {
        EXPECT_EQ(op(nullptr, 1.0f, nullptr, 0), StatusNullPointer);
        EXPECT_EQ(op(p, 1.0f, nullptr, 0), StatusNullPointer);
        EXPECT_EQ(op(p, 1.0f, p, 0), StatusBadSize);
        EXPECT_EQ(op(p, 0.0f, p, -1), StatusBadSize);
    }
    EXPECT_TRUE(a.matches(before));
}

}  // namespace
