// Reciprocal, inverse square root, square root and x^1.5 kernels in LA, HA
// and EP: fast lanes bit for bit against the documented formula evaluated on the
// processor's own scalar estimate, rare lanes against long double and the
// documented special values, every tail length, in place.
#include <cmath>

#include "vm_test.h"

namespace {

using namespace vt;

// One signed compare catches zero, denormals, negatives, infinity and NaN. The subtraction moves
// the positive normals to the lowest signed values: 0x00800000 becomes 0x80000000 and 0x7f7fffff
// becomes 0xfeffffff, the limit itself, while infinity becomes 0xff000000 and lands above it.
bool notPositiveNormal(float x) { return int32_t(bits(x) - 0x80800000u) > int32_t(0xfeffffffu); }
// The mask drops the sign, so both signs share one range: normals up to 0x7e7fe800, just under
// 2^126, are fast. Zero and denormals wrap to 0x7f800000 and above, past the limit.
bool reciprocalRare(float x) { return ((bits(x) - 0x00800000u) & 0x7fffffffu) > 0x7dffe800u; }
// Fast from 2^-83 to 2^84, both ends included. A set sign bit makes the integer negative, so
// negative inputs count as rare through the first test.
bool pow3o2Rare(float x) { return int32_t(bits(x)) < 0x16000000 || int32_t(bits(x)) > 0x69800000; }

// ---- rare-path references

Expect invRare(float x) { return {1.0f / x, 0, x == 0 ? 18 : 0, true}; }

Expect invSqrtRare(float x) {
    if (std::isnan(x)) return {x, 0, 0, true};
    if (x == -kInf) return {fb(kDefaultNaN), 0, 19};
    if (x == kInf) return {0.0f};
    // -0 equals 0 and is not below it, so both zeros take code 18 and keep their sign in the
    // infinity.
    if (x == 0) return {std::signbit(x) ? -kInf : kInf, 0, 18};
    if (x < 0) return {fb(kDefaultNaN), 0, 19};
    return {toFloat(1 / std::sqrt((long double)x)), 1};
}

Expect sqrtRare(float x) {
    if (x == -kInf) return {fb(kDefaultNaN), 0, 19};
    if (std::isnan(x) || x == kInf) return {x + x, 0, 0, true};
    if (x == 0) return {x};
    if (x < 0) return {fb(kDefaultNaN), 0, 19};
    return {toFloat(std::sqrt((long double)x)), 0};
}

Expect pow3o2Rare_(float x) {
    if (std::isnan(x)) return {x, 0, 0, true};
    if (x == kInf) return {kInf};
    if (x == 0) return {0.0f};
    if (std::signbit(x)) return {fb(kDefaultNaN), 0, 19};
    // x * x stands in for overflow and underflow: above 0x6a214517, about 2^85.33, x^1.5 reaches
    // 2^128 and the square is infinite; below 2^-101 the true value is under half the smallest
    // denormal and the square is zero.
    if (bits(x) > 0x6a214517u || bits(x) < 0x0d000000u) return {x * x};
    return {toFloat(std::pow((long double)x, 1.5L)), 1};
}

// ---- fast-path formulas

Expect invLA(float x) {
    if (reciprocalRare(x)) return invRare(x);
    const float r0 = rcpEstimate(x);
    // One Newton step, r0 + r0 * (1 - x * r0). For x = 3 and r0 = 0.333 the error is 0.001 and the
    // result 0.333333. The fused operations and their order matter, since matches compares bits at
    // tolerance 0.
    return {std::fma(std::fma(-x, r0, 1.0f), r0, r0)};
}
Expect invHA(float x) { return x == 0 ? invRare(x) : Expect{1.0f / x, 0, 0, true}; }
Expect invEP(float x) { return reciprocalRare(x) ? invRare(x) : Expect{rcpEstimate(x)}; }

Expect invSqrtLA(float x) {
    if (notPositiveNormal(x)) return invSqrtRare(x);
    const float r0 = rsqrtEstimate(x);
    // Newton step r0 * (3 - x * r0^2) / 2 with both signs flipped: x = 4 and r0 = 0.49 give
    // -2.0396 * -0.245, about 0.4997.
    return {std::fma(x * r0, r0, -3.0f) * (r0 * -0.5f)};
}
Expect invSqrtHA(float x) {
    if (notPositiveNormal(x)) return invSqrtRare(x);
    // Clearing the 15 low bits leaves 9 significant ones, so r0 * r0 is exact in a float and e
    // below is rounded just once.
    const float r0 = fb(bits(rsqrtEstimate(x)) & 0xffff8000u);
    const float e = std::fma(x, r0 * r0, -1.0f);
    // Horner form of the series for (1 + e)^-1/2: the terms -1/2, 3/8 and -5/16, with one factor e
    // left for the last line.
    float p = std::fma(-0.3125f, e, 0.375f);
    p = std::fma(e, p, -0.5f);
    return {std::fma(r0, e * p, r0)};
}

Expect sqrtLA(float x) {
    if (notPositiveNormal(x)) return sqrtRare(x);
    const float r0 = rsqrtEstimate(x), s0 = r0 * x, h = r0 * 0.5f;
    // s0 approximates the root and h half its reciprocal, so h * (x - s0^2) is the Newton
    // correction: x = 4 and r0 = 0.49 give 1.96 + 0.245 * 0.1584, about 1.9988.
    return {std::fma(h, std::fma(-s0, s0, x), s0)};
}
Expect sqrtHA(float x) {
    if (notPositiveNormal(x)) return sqrtRare(x);
    const float r0 = rsqrtEstimate(x), s0 = r0 * x, h0 = r0 * 0.5f;
    // g is how far h0 * s0 falls short of 1/2. It refines both the root and the half reciprocal,
    // and the last line then corrects with the residual x - s1^2.
    const float g = std::fma(-h0, s0, 0.5f);
    const float s1 = std::fma(s0, g, s0), h1 = std::fma(h0, g, h0);
    return {std::fma(h1, std::fma(-s1, s1, x), s1)};
}
Expect sqrtEP(float x) { return notPositiveNormal(x) ? sqrtRare(x) : Expect{rsqrtEstimate(x) * x}; }

Expect pow3o2LA(float x) {
    if (pow3o2Rare(x)) return pow3o2Rare_(x);
    const float r0 = rsqrtEstimate(x), s0 = x * r0, h = r0 * 0.5f;
    const float e = std::fma(-h, s0, 0.5f);
    return {std::fma(s0, e, s0) * x};
}
Expect pow3o2HA(float x) {
    if (pow3o2Rare(x)) return pow3o2Rare_(x);
    const float y0 = rsqrtEstimate(x), s0 = x * y0, h0 = y0 * 0.5f;
    const float e = std::fma(-h0, s0, 0.5f);
    const float s1 = std::fma(s0, e, s0), h1 = std::fma(h0, e, h0);
    const float r = std::fma(-s1, s1, x);
    // The residual correction is multiplied by x before it is added, so s1 * x is never rounded on
    // its own and the sum is rounded once.
    return {std::fma(s1, x, r * (x * h1))};
}
Expect pow3o2EP(float x) { return pow3o2Rare(x) ? pow3o2Rare_(x) : Expect{(rsqrtEstimate(x) * x) * x}; }

struct KernelCase {
    const char* name;
    OneArg fn;
    Expect (*ref)(float);
};
// InvSqrtEP has no formula of its own: it shares invSqrtLA, and EpInverseSqrtEqualsLa compares the
// two kernels byte for byte.
const KernelCase kKernels[] = {
    {"InvLA", own_voks_sInv_Q5LAynn, invLA},
    {"InvHA", own_voks_sInv_Q5HAynn, invHA},
    {"InvEP", own_voks_sInv_Q5EPnnn, invEP},
    {"InvSqrtLA", own_voks_sInvSqrt_Q5LAynn, invSqrtLA},
    {"InvSqrtHA", own_voks_sInvSqrt_Q5HAynn, invSqrtHA},
    {"InvSqrtEP", own_voks_sInvSqrt_Q5EPnnn, invSqrtLA},
    {"SqrtLA", own_voks_sSqrt_Q5LAynn, sqrtLA},
    {"SqrtHA", own_voks_sSqrt_Q5HAynn, sqrtHA},
    {"SqrtEP", own_voks_sSqrt_Q5EPnnn, sqrtEP},
    {"Pow3o2LA", own_voks_sPow3o2_Q5LAynn, pow3o2LA},
    {"Pow3o2HA", own_voks_sPow3o2_Q5HAynn, pow3o2HA},
    {"Pow3o2EP", own_voks_sPow3o2_Q5EPnnn, pow3o2EP},
};

TEST(Roots, EveryKernelFollowsItsFormulaOnEveryTail) {
    for (const KernelCase& k : kKernels) {
        SCOPED_TRACE(k.name);
        // mixed puts rare and fast lanes side by side in one buffer; the second sweep keeps to
        // positive normals and skips the in-place runs.
        sweep(oneArg(k.fn), mixed, [&](float x) { return k.ref(x); }, 5);
        sweep(oneArg(k.fn), positiveNormal, [&](float x) { return k.ref(x); }, 6, false);
    }
}

TEST(Roots, RefinedKernelsAreAccurate) {
    // Beyond following the formula: LA and HA results within 2 ulps of the
    // true value over the positive floats.
    const struct {
        OneArg fn;
        long double (*f)(long double);
    } accurate[] = {
        {own_voks_sInv_Q5LAynn, [](long double x) { return 1 / x; }},
        {own_voks_sInv_Q5HAynn, [](long double x) { return 1 / x; }},
        {own_voks_sInvSqrt_Q5LAynn, [](long double x) { return 1 / std::sqrt(x); }},
        {own_voks_sInvSqrt_Q5HAynn, [](long double x) { return 1 / std::sqrt(x); }},
        {own_voks_sSqrt_Q5LAynn, [](long double x) { return std::sqrt(x); }},
        {own_voks_sSqrt_Q5HAynn, [](long double x) { return std::sqrt(x); }},
        {own_voks_sPow3o2_Q5LAynn, [](long double x) { return std::pow(x, 1.5L); }},
        {own_voks_sPow3o2_Q5HAynn, [](long double x) { return std::pow(x, 1.5L); }},
    };
    kit::Rng rng(9);
    std::vector<float> x(4096), y(4096);
    // This lies inside the fast range of each kernel here, and no result overflows or turns
    // denormal: x^1.5 stays between 2^-112.5 and 2^109.5.
    for (float& v : x) v = fb(0x1a000000u + rng.next32() % 0x4a000000u);  // 2^-75 .. 2^73
    for (const auto& a : accurate) {
        ASSERT_EQ(a.fn(x.data(), y.data(), int32_t(x.size())), 0);
        for (size_t i = 0; i < x.size(); ++i) ASSERT_LE(ulps(y[i], toFloat(a.f(x[i]))), 2) << x[i];
    }
}

struct Special {
    float x, want;
    int32_t code;
};

TEST(Roots, SpecialValues) {
    const float dn = fb(kDefaultNaN);
    const struct {
        OneArg fn[3];
        std::vector<Special> cases;
    } groups[] = {
        {{own_voks_sInv_Q5LAynn, own_voks_sInv_Q5HAynn, own_voks_sInv_Q5EPnnn},
         {{0.0f, kInf, 18}, {-0.0f, -kInf, 18}, {kInf, 0.0f, 0}, {-kInf, -0.0f, 0}, {1e-39f, kInf, 0},
          {-1e-39f, -kInf, 0}, {0x1p127f, 0x1p-127f, 0}, {fb(0x00000001u), kInf, 0}}},
        {{own_voks_sInvSqrt_Q5LAynn, own_voks_sInvSqrt_Q5HAynn, own_voks_sInvSqrt_Q5EPnnn},
         {{0.0f, kInf, 18}, {-0.0f, -kInf, 18}, {-4.0f, dn, 19}, {kInf, 0.0f, 0}, {-kInf, dn, 19}}},
        {{own_voks_sSqrt_Q5LAynn, own_voks_sSqrt_Q5HAynn, own_voks_sSqrt_Q5EPnnn},
         {{0.0f, 0.0f, 0}, {-0.0f, -0.0f, 0}, {-1.0f, dn, 19}, {kInf, kInf, 0}, {-kInf, dn, 19},
          {-1e-40f, dn, 19}}},
        {{own_voks_sPow3o2_Q5LAynn, own_voks_sPow3o2_Q5HAynn, own_voks_sPow3o2_Q5EPnnn},
         {{0.0f, 0.0f, 0}, {-0.0f, 0.0f, 0}, {-1.0f, dn, 19}, {kInf, kInf, 0}, {1e26f, kInf, 0},
          {0x1p-90f, 0x1p-135f, 0}, {0x1p-101f, 0.0f, 0}, {1e-40f, 0.0f, 0},
          {fb(0x6a214518u), kInf, 0}}},
    };
    for (const auto& g : groups)
        for (OneArg f : g.fn)
            for (const Special& s : g.cases) {
                int32_t st = -1;
                // Once alone and once as the last of 34 elements, after 33 fillers of 1.0 that
                // raise no code, so the status comes from s.x alone.
                for (int pos : {0, 33}) {
                    const float got = one(oneArg(f), s.x, &st, pos, pos + 1);
                    EXPECT_TRUE(matches(got, {s.want})) << s.x;
                    EXPECT_EQ(st, s.code) << s.x;
                }
            }
    // A NaN of either sign stays a NaN with status 0; a negative NaN too.
    for (const KernelCase& k : kKernels) {
        int32_t st = -1;
        EXPECT_TRUE(isNaN(one(oneArg(k.fn), fb(0xffc12345u), &st))) << k.name;
        EXPECT_EQ(st, 0) << k.name;
    }
    // Worked values through the rare paths.
    float r;
    const float big = 1e38f, tiny = 1e-40f, smallP = 1e-28f;
    EXPECT_EQ(vsinv_cout_rare(&big, &r), 0);
    EXPECT_EQ(r, 1.0f / 1e38f);
    EXPECT_TRUE(r < 0x1p-126f && r > 0);
    EXPECT_EQ(vsinvsqrt_cout_rare(&tiny, &r), 0);
    EXPECT_LE(ulps(r, toFloat(1 / std::sqrt((long double)tiny))), 1);  // about 1e20
    EXPECT_EQ(vspow3o2_cout_rare(&smallP, &r), 0);
    EXPECT_LE(ulps(r, toFloat(std::pow((long double)smallP, 1.5L))), 1);  // a denormal near 1e-42
    EXPECT_LT(r, 0x1p-126f);
    // x^1.5 boundaries of the fast range.
    const float lo = 0x1p-83f, hi = 0x1p84f, edge = fb(0x6a214517u);
    EXPECT_EQ(one(oneArg(own_voks_sPow3o2_Q5LAynn), edge), toFloat(std::pow((long double)edge, 1.5L)));
    // Each end of the fast range and its neighbour one float outside, so the fast formula and the
    // rare path are both held to the true value where they meet.
    for (float v : {lo, hi, std::nextafter(lo, 0.0f), std::nextafter(hi, kInf)})
        EXPECT_LE(ulps(one(oneArg(own_voks_sPow3o2_Q5HAynn), v), toFloat(std::pow((long double)v, 1.5L))), 1);
    EXPECT_EQ(one(oneArg(own_voks_sPow3o2_Q5HAynn), 4.0f), 8.0f);
    EXPECT_EQ(one(oneArg(own_voks_sPow3o2_Q5HAynn), 9.0f), 27.0f);
    EXPECT_EQ(one(oneArg(own_voks_sInv_Q5HAynn), 3.0f), 0.3333333432674408f);
    // EP reciprocal: the largest fast-path float takes the bare estimate, the
    // next one up the exact division.
    const float lastFast = fb(0x7dffe800u + 0x00800000u), firstRare = fb(0x7dffe801u + 0x00800000u);
    EXPECT_EQ(bits(one(oneArg(own_voks_sInv_Q5EPnnn), lastFast)), bits(rcpEstimate(lastFast)));
    EXPECT_EQ(bits(one(oneArg(own_voks_sInv_Q5EPnnn), firstRare)), bits(1.0f / firstRare));
}

TEST(Roots, RarePathsAgainstLongDouble) {
    kit::Rng rng(4);
    for (int i = 0; i < 30000; ++i) {
        // Denormals, tiny and huge values, negatives: the rare paths' domain.
        const float x = i % 2 ? fb(rng.next32() % 0x00800000u) : anyBits(rng);
        float r;
        // The comma operator runs the call first and then hands over the r it wrote; the returned
        // status is dropped.
        ASSERT_TRUE(matches((vsinvsqrt_cout_rare(&x, &r), r), invSqrtRare(x))) << x;
        ASSERT_TRUE(matches((vssqrt_cout_rare(&x, &r), r), sqrtRare(x))) << x;
        ASSERT_TRUE(matches((vspow3o2_cout_rare(&x, &r), r), pow3o2Rare_(x))) << x;
        ASSERT_TRUE(matches((vsinv_cout_rare(&x, &r), r), invRare(x))) << x;
    }
}

TEST(Roots, EpInverseSqrtEqualsLa) {
    kit::Rng rng(8);
    std::vector<float> x(1000), a(1000), b(1000);
    for (float& v : x) v = anyBits(rng);
    EXPECT_EQ(own_voks_sInvSqrt_Q5EPnnn(x.data(), a.data(), 1000), own_voks_sInvSqrt_Q5LAynn(x.data(), b.data(), 1000));
    // Comparing all 4000 bytes also covers NaN payloads and the signs of zeros.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 4000), 0);
}

TEST(Roots, LastCodeByIndexAndChecks) {
    for (OneArg f : {own_voks_sInvSqrt_Q5LAynn, own_voks_sInvSqrt_Q5HAynn, own_voks_sInvSqrt_Q5EPnnn}) {
        float a[2] = {-1.0f, 0.0f}, d[2];
        // The later code wins: 18 from the zero at index 1, then 19 once the two are swapped. Both
        // results are still written.
        EXPECT_EQ(f(a, d, 2), 18);
        EXPECT_EQ(bits(d[0]), kDefaultNaN);
        EXPECT_EQ(d[1], kInf);
        std::swap(a[0], a[1]);
        EXPECT_EQ(f(a, d, 2), 19);
    }
    for (const KernelCase& k : kKernels) {
        float s[2] = {1, 1}, d[2] = {5, 5};
        // Size is tested before the pointers, so null buffers with length 0 give StatusBadSize.
        // The 5s in d show that a rejected call writes nothing.
        EXPECT_EQ(k.fn(nullptr, nullptr, 0), StatusBadSize) << k.name;
        EXPECT_EQ(k.fn(s, d, -1), StatusBadSize) << k.name;
        EXPECT_EQ(k.fn(nullptr, d, 2), StatusNullPointer) << k.name;
        EXPECT_EQ(k.fn(s, nullptr, 2), StatusNullPointer) << k.name;
        EXPECT_EQ(d[0], 5.0f);
        EXPECT_EQ(d[1], 5.0f);
    }
}

}  // namespace
