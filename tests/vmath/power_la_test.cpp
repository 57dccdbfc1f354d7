// The power entry and the LA power kernel: the general path against a
// scalar reference of its single-precision arithmetic (bit for bit, which is
// what the gamma exponents 0.45 and 2.2222223 rely on), the rare path against
// long double, the exact paths, the dispatch, statuses and argument checks.
#include <cmath>

#include "support/vmath/tables.inc"
#include "vm_test.h"

namespace {

using namespace vt;

// ---- reference of the LA general path, from its documented arithmetic

struct Triple {
    float lhi, llo, r;
};
Triple laTripleFromDefinition(int j) {
    // r approximates 64 / (64 + j), rounded to a multiple of 1/256. For j = 1, 16384 / 65 is
    // 252.06, so r is 252 / 256 = 0.984375.
    const long double r = std::nearbyint(16384.0L / (64 + j)) / 256;
    const long double l = -std::log(r);
    // Rounding down to a multiple of 2^-14 leaves low bits free in lhi, so later sums with it are
    // exact; llo takes up what was cut off.
    const long double lhi = std::floor(l * 16384) / 16384;
    return {float(lhi), float(l - lhi), float(r)};
}
const Triple& laTriple(int j) {
    static const std::vector<Triple> t = [] {
        std::vector<Triple> v;
        // There are 65 entries, not 64, because rounding the significand to the nearest 64th can
        // carry up to j = 64.
        for (int k = 0; k <= 64; ++k) v.push_back(laTripleFromDefinition(k));
        return v;
    }();
    return t[size_t(j)];
}

struct LaResult {
    float value;
    bool rare;
};
LaResult laGeneral(float x, float b) {
    // Multiplying by 4097 = 2^12 + 1 splits b into a high part of at most 12 significant bits and
    // the remainder. For a huge finite b the product overflows and bh becomes NaN; ph is then NaN
    // too, which the last rare test catches.
    const float t = b * 4097.0f, bh = t - (t - b), bl = b - bh;
    const uint32_t X = bits(x);
    // The added half unit rounds the significand to the nearest 64th. For x = 1.5, j is 32 and r
    // is 171 / 256, so r * m - 1 is only 0.001953125.
    const int j = int(((X & 0x007fffffu) + 0x00010000u) >> 17);
    const float e = float(int(X >> 23) - 127);
    const float m = fb((X & 0x007fffffu) | 0x3f800000u);
    // Clearing the low 14 bits leaves mh a multiple of 2^-9. Its product with r is then a multiple
    // of 2^-17, and uh below is exact.
    const float mh = fb(bits(m) & 0x7fffc000u), ml = m - mh;
    const Triple tr = laTriple(j);
    const float uh = std::fma(tr.r, mh, -1.0f);
    // The high part of ln 2, lhi and uh are all multiples of 2^-17 and the sum stays below 128 in
    // magnitude, so A has no rounding error. The low parts collect in B.
    const float A = std::fma(e, fb(0x3f317000), tr.lhi + uh);
    const float B = std::fma(e, fb(0x3805fdf4), tr.llo);
    const float v = tr.r * ml, u = uh + v;
    // These are the terms of ln(1 + u) after the first, up to the fourth power. The leading u is
    // already spread over uh and v.
    float P = std::fma(std::fma(u, -0.25f, fb(0x3eaaaaab)), u, -0.5f);
    P = std::fma(P, u * u, B);
    // True for x strictly between 0.9921875 and 1.015625. There A can vanish: x = 1 + 2^-10 gives
    // mh = 1 and uh = 0, so v is the whole leading term and must sit in hi, not among the small
    // corrections.
    const bool near = int32_t(X + 0x407e0000u) > int32_t(0x7ffc0000);
    const float hi = A + (near ? v : 0.0f), lo = (near ? 0.0f : v) + P;
    const float y = hi + lo;
    // y is split like b, so yh * bh fits a float without rounding. yl is rebuilt from hi and lo
    // rather than from y, which recovers what the sum hi + lo lost.
    const float s = y * 4097.0f, yh = (y + s) - s, yl = lo + (hi - yh);
    const float ph = yh * bh;
    const float K = std::fma(ph, fb(0x3fb8aa3b), 12582912.0f), k = K - 12582912.0f;
    const float pl = std::fma(yl, bh, std::fma(yh, bl, yl * bl));
    // The large parts cancel first, then the small part of ln 2 comes off, and pl joins last.
    // Adding pl to ph earlier would round away the bits the split has kept.
    float z = std::fma(-k, fb(0x3f317200), ph);
    z = std::fma(-k, fb(0x35bfbe8e), z);
    z = pl + z;
    float q = std::fma(z, fb(0x3c07d9fe), fb(0x3d2b8392));
    q = std::fma(q, z, fb(0x3e2aacac));
    q = std::fma(q, z, fb(0x3effff34));
    q = std::fma(q, z, fb(0x3f7ffffe));
    q = std::fma(q, z, 1.0f);
    // Rare means a base that is not a positive normal or is the largest float, a non-finite
    // exponent, or |ph| above 64.810546875. 2 to the -140 has a product near -97 and is therefore
    // rare here.
    const bool rare = int32_t(X - 0x80800000u) >= int32_t(0xfeffffffu) ||
                      (bits(b) & 0x7fffffffu) >= 0x7f800000u || (bits(ph) & 0x7fffffffu) > 0x42819f00u;
    // The integer in the low bits of K is added to the exponent field of q. For a rare lane this
    // value means nothing, so callers look at the flag first.
    return {fb(bits(q) + (bits(K) << 23)), rare};
}

Expect laExpect(float x, float b) {
    const LaResult r = laGeneral(x, b);
    return r.rare ? powRare(x, b) : Expect{r.value};
}

const Kernel kEntry045 = powx(q5_voksPowx_32f_A21, 0.45f);

TEST(PowerLA, LogarithmTriplesMatchTheirDefinition) {
    EXPECT_EQ(laTriple(0).r, 1.0f);
    EXPECT_EQ(laTriple(1).r, 0.984375f);
    EXPECT_EQ(laTriple(3).r, 0.95703125f);
    EXPECT_EQ(laTriple(64).lhi, 0.693115234375f);
    EXPECT_EQ(laTriple(64).llo, 3.19461833e-05f);
    // The kernel's table, entry by entry.
    for (int j = 0; j <= 64; ++j) {
        // The table is flat, three floats per j in the order lhi, llo, r.
        EXPECT_EQ(vok::vm::gen::laLogTriples[3 * j], laTriple(j).lhi) << j;
        EXPECT_EQ(vok::vm::gen::laLogTriples[3 * j + 1], laTriple(j).llo) << j;
        EXPECT_EQ(vok::vm::gen::laLogTriples[3 * j + 2], laTriple(j).r) << j;
    }
}

// The gamma exponents: every element bit for bit as the arithmetic states,
// over [0, 1] (the gamma functions' range), over all positive floats and
// over any pattern (the rare lanes then follow the rare path).
TEST(PowerLA, GammaExponentsAreBitExact) {
    const float gammaExponents[] = {0.45f, 2.2222223f};
    // Pins the decimal literal to its bit pattern, so the sweeps below are known to test this very
    // exponent.
    ASSERT_EQ(bits(2.2222223f), 0x400e38e4u);
    for (float b : gammaExponents) {
        auto ref = [b](float x) { return laExpect(x, b); };
        sweep(powx(q5_voksPowx_32f_A21, b), unitRange, ref, 11);
        sweep(powx(q5_voksPowx_32f_A21, b), positiveNormal, ref, 12, false);
        sweep(powx(q5_voksPowx_32f_A21, b), mixed, ref, 13, false);
    }
}

TEST(PowerLA, DenseUnitIntervalIsBitExact) {
    // Every 97th float of [2^-20, 1] for 0.45 and of [0, 1] for 2.2222223: one
    // long call, compared element by element.
    for (float b : {0.45f, 2.2222223f}) {
        std::vector<float> x, y;
        // Stepping the bit pattern by an odd number varies the lowest significand bits from point
        // to point. The walk gives about 1.7 million values for either exponent.
        for (uint32_t u = 0x35800000u; u <= 0x3f800000u; u += 97) x.push_back(fb(u));
        y.resize(x.size());
        ASSERT_EQ(q5_voksPowx_32f_A21(x.data(), b, y.data(), int32_t(x.size())), 0);
        for (size_t i = 0; i < x.size(); ++i) ASSERT_TRUE(matches(y[i], laExpect(x[i], b))) << x[i];
    }
}

TEST(PowerLA, GeneralExponentsFollowTheirArithmetic) {
    // 10, 11 and -5 lie just outside the product and reciprocal exponents, so they reach the
    // general path. 40 and 100 push many bases past the product limit and so mix rare lanes with
    // ordinary ones.
    for (float b : {-2.5f, 0.3f, 1.7f, -0.45f, 10.0f, 11.0f, 40.0f, -5.0f, 3.5f, 1e-3f, 100.0f, 0.9f}) {
        sweep(powx(own_voks_sPowx_Q5LAynn, b), mixed, [b](float x) { return laExpect(x, b); },
              uint64_t(bits(b)), false);
    }
}

struct Case {
    float x, b, want;
    int32_t code;
};

TEST(PowerLA, WorkedValues) {
    const Case cases[] = {
        {1.0f, 0.45f, 1.0f, 0},
        {0.0f, 0.45f, 0.0f, 0},
        {-0.0f, 0.45f, 0.0f, 0},
        {-1.0f, 0.45f, fb(kDefaultNaN), 19},
        {kInf, 0.45f, kInf, 0},
        {0.0f, -2.5f, kInf, 19},
        {-0.0f, -2.5f, kInf, 19},
        {-0.0f, -5.0f, -kInf, 19},
        {-2.0f, 10.0f, 1024.0f, 0},
        {-2.0f, 11.0f, -2048.0f, 0},
        {1.0f, NAN, 1.0f, 0},
        {-1.0f, kInf, 1.0f, 0},
        {3.0f, kInf, kInf, 0},
        {-3.0f, kInf, kInf, 0},
        {0.5f, kInf, 0.0f, 0},
        {0.0f, kInf, 0.0f, 0},
        {0.0f, -kInf, kInf, 19},
        {0.5f, -kInf, kInf, 0},
        {10.0f, 40.0f, kInf, 0},
        {-kInf, 3.0f, -kInf, 0},
        {-kInf, 2.5f, kInf, 0},
        {-kInf, -3.0f, -0.0f, 0},
        {-kInf, -2.5f, 0.0f, 0},
        {2.0f, -140.0f, 0x1p-140f, 0},
    };
    for (const Case& c : cases) {
        for (int pos : {0, 5, 40}) {  // a main-block lane, a tail lane, the last tail lane
            int32_t st = -1;
            // The lengths are 1, 9 and 41: positions 0 and 40 are the last element of their call,
            // while position 5 has three more behind it.
            const float got = one(powx(own_voks_sPowx_Q5LAynn, c.b), c.x, &st, pos, pos + 1 + (pos == 5 ? 3 : 0));
            EXPECT_TRUE(matches(got, {c.want})) << c.x << "^" << c.b;
            EXPECT_EQ(st, c.code) << c.x << "^" << c.b;
        }
    }
    // The largest finite float goes through the rare path with status 0.
    int32_t st = -1;
    const float got = one(kEntry045, fb(0x7f7fffffu), &st);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(matches(got, powRare(fb(0x7f7fffffu), 0.45f)));
    // NaN exponent: x = 1 gives 1, anything else NaN, status 0.
    EXPECT_TRUE(isNaN(one(powx(own_voks_sPowx_Q5LAynn, NAN), 2.0f, &st)));
    EXPECT_EQ(st, 0);
}

TEST(PowerLA, RarePathAgainstLongDouble) {
    kit::Rng rng(7);
    for (int i = 0; i < 20000; ++i) {
        const float x = mixed(rng);
        float b = fb(rng.next32());
        // A third of the exponents are integers from -20 to 20, so negative bases meet odd and
        // even powers. Another third are fractions between -32 and 32, and the rest are arbitrary
        // bit patterns, NaNs and infinities included.
        if (i % 3 == 0) b = float(int(rng.next32() % 41) - 20);
        if (i % 3 == 1) b = float(int32_t(rng.next32())) * 0x1p-26f;
        float r = 0;
        const int32_t code = vspowx_cout_rare(&x, &b, &r);
        const Expect e = powRare(x, b);
        ASSERT_TRUE(matches(r, e)) << x << " ^ " << b;
        ASSERT_EQ(code, e.code) << x << " ^ " << b;
    }
    // Every reduction stage of the logarithm: a dense walk over the
    // significands of [0.5, 2), with exponents that magnify its error.
    for (float b : {0.45f, -7.7f, 60.5f, 1e-9f}) {
        for (uint32_t u = 0x3f000000u; u < 0x40000000u; u += 331) {
            const float x = fb(u);
            float r = 0;
            ASSERT_EQ(vspowx_cout_rare(&x, &b, &r), 0);
            ASSERT_TRUE(matches(r, powRare(x, b))) << x << " ^ " << b;
        }
    }
    // Results below the float range become denormals or zero, above it infinity.
    const float x = 0.5f, b1 = 140.0f, b2 = 160.0f, b3 = -130.0f;
    float r;
    // The true results are 2^-140, a denormal; 2^-160, less than half the smallest denormal and so
    // zero; and 2^130, above the largest float.
    vspowx_cout_rare(&x, &b1, &r);
    EXPECT_EQ(r, 0x1p-140f);
    vspowx_cout_rare(&x, &b2, &r);
    EXPECT_EQ(r, 0.0f);
    vspowx_cout_rare(&x, &b3, &r);
    EXPECT_EQ(r, kInf);
}

// ---- exact paths and the exponents handed to the one-argument kernels

TEST(PowerLA, ZeroExponentFillsOnes) {
    for (float b : {0.0f, -0.0f})
        sweep(powx(own_voks_sPowx_Q5LAynn, b), anyBits, [](float) { return Expect{1.0f}; });
}

TEST(PowerLA, ExponentOneCopiesBits) {
    sweep(powx(own_voks_sPowx_Q5LAynn, 1.0f), anyBits, [](float x) { return Expect{x}; });
    // A signalling NaN would come back with its quiet bit set from an arithmetic operation, so
    // unchanged bits show that exponent 1 moves data without computing.
    const float snan = fb(0x7f800001u);
    EXPECT_EQ(bits(one(powx(own_voks_sPowx_Q5LAynn, 1.0f), snan)), 0x7f800001u);
}

TEST(PowerLA, IntegerExponentsAreRoundedProductChains) {
    for (int n = 2; n <= 9; ++n) {
        auto ref = [n](float x) {
            float p = x;
            for (int k = 1; k < n; ++k) p = p * x;
            return Expect{p, 0, 0, true};
        };
        sweep(powx(own_voks_sPowx_Q5LAynn, float(n)), mixed, ref, uint64_t(n), n == 3);
    }
    // The bits are compared because == would accept -0, while the product of two negative zeros is
    // +0.
    EXPECT_EQ(bits(one(powx(own_voks_sPowx_Q5LAynn, 2.0f), -0.0f)), 0u);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5LAynn, 2.0f), 0x1p64f), kInf);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5LAynn, 3.0f), -2.0f), -8.0f);
}

// The reciprocal kernel's result for one element (estimate + one step).
Expect invLA(float x) {
    // The mask drops the sign, and the subtraction wraps zeros and denormals to the top of the
    // range. One comparison then catches them together with infinities, NaNs and magnitudes above
    // 0x7e7fe800, just under 2^126, where the reciprocal nears the denormals.
    const uint32_t a = (bits(x) - 0x00800000u) & 0x7fffffffu;
    if (a > 0x7dffe800u) return {1.0f / x, 0, x == 0 ? 18 : 0, true};
    const float r0 = rcpEstimate(x);
    // One Newton step: the error 1 - x * r0 comes from a single fused operation, then r0 is
    // corrected by r0 times that error.
    return {std::fma(std::fma(-x, r0, 1.0f), r0, r0)};
}

TEST(PowerLA, NegativeIntegerExponentsTakeTheReciprocal) {
    for (int n = 1; n <= 4; ++n) {
        auto ref = [n](float x) {
            float p = x;
            for (int k = 1; k < n; ++k) p = p * x;
            return invLA(p);
        };
        sweep(powx(own_voks_sPowx_Q5LAynn, -float(n)), mixed, ref, uint64_t(n + 20));
    }
    int32_t st;
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5LAynn, -1.0f), 0.0f, &st), kInf);
    EXPECT_EQ(st, 18);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5LAynn, -1.0f), -0.0f, &st), -kInf);
    EXPECT_EQ(st, 18);
    // The square of 1e-30 underflows to zero before the reciprocal is taken, so a nonzero base
    // still reports the zero-divisor status 18.
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5LAynn, -2.0f), 1e-30f, &st), kInf);
    EXPECT_EQ(st, 18);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5LAynn, -3.0f), -0.0f, &st), -kInf);
    EXPECT_EQ(st, 18);
}

TEST(PowerLA, HalfExponentsAndThreeHalves) {
    int32_t st;
    EXPECT_EQ(bits(one(powx(own_voks_sPowx_Q5LAynn, 0.5f), -0.0f, &st)), 0x80000000u);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(isNaN(one(powx(own_voks_sPowx_Q5LAynn, 0.5f), -1.0f, &st)));
    EXPECT_EQ(st, 19);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5LAynn, -0.5f), 0.0f, &st), kInf);
    EXPECT_EQ(st, 18);
    // The square root keeps the sign of -0, but exponent 1.5 returns +0, so both are checked by
    // bits.
    EXPECT_EQ(bits(one(powx(own_voks_sPowx_Q5LAynn, 1.5f), -0.0f, &st)), 0u);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5LAynn, 1.5f), kInf, &st), kInf);
    // The handed-over kernels give their own results for every element.
    float a[64], d1[64], d2[64];
    kit::Rng rng(3);
    for (float& v : a) v = mixed(rng);
    const std::pair<float, OneArg> hand[] = {{0.5f, own_voks_sSqrt_Q5LAynn},
                                             {-0.5f, own_voks_sInvSqrt_Q5LAynn},
                                             {1.5f, own_voks_sPow3o2_Q5LAynn},
                                             {-1.0f, own_voks_sInv_Q5LAynn}};
    for (auto [b, f] : hand) {
        EXPECT_EQ(own_voks_sPowx_Q5LAynn(a, b, d1, 64), f(a, d2, 64));
        EXPECT_EQ(std::memcmp(d1, d2, sizeof d1), 0) << b;
    }
}

// ---- statuses and checks

TEST(PowerLA, LastNonZeroCodeWins) {
    // 0^-2.5 gives 19; a later -1 gives 19 too; status is the last one's.
    float s[40], d[40];
    for (float& v : s) v = 2.0f;
    s[3] = 0.0f;
    // The 36 elements after the zero have status 0, and they must not overwrite the 19.
    EXPECT_EQ(own_voks_sPowx_Q5LAynn(s, -2.5f, d, 40), 19);
    // Reciprocal: zero (18) then negative (fine); inverse sqrt: order decides.
    float t[2] = {-1.0f, 0.0f}, u[2];
    // The negative element gives 19 and the zero after it 18, so 18 is returned; after the swap
    // the order, and with it the status, is reversed.
    EXPECT_EQ(own_voks_sPowx_Q5LAynn(t, -0.5f, u, 2), 18);
    EXPECT_EQ(bits(u[0]), kDefaultNaN);
    EXPECT_EQ(u[1], kInf);
    std::swap(t[0], t[1]);
    EXPECT_EQ(own_voks_sPowx_Q5LAynn(t, -0.5f, u, 2), 19);
}

TEST(PowerLA, ArgumentChecksComeLengthFirst) {
    float s[4] = {1, 2, 3, 4}, d[4] = {7, 7, 7, 7};
    // The exponents cover the fill, copy, product, reciprocal, root and general routes, so a check
    // missing on one of them would show. A negative length counts as a bad size, even with null
    // pointers.
    const float exps[] = {0.0f, 1.0f, 2.0f, -1.0f, -2.0f, 0.5f, -0.5f, 1.5f, 0.45f, 2.2222223f, NAN};
    for (float b : exps) {
        const uint32_t csr = _mm_getcsr();
        EXPECT_EQ(q5_voksPowx_32f_A21(s, b, d, 0), StatusBadSize) << b;
        EXPECT_EQ(q5_voksPowx_32f_A21(nullptr, b, nullptr, -3), StatusBadSize) << b;
        EXPECT_EQ(q5_voksPowx_32f_A21(nullptr, b, d, 4), StatusNullPointer) << b;
        EXPECT_EQ(q5_voksPowx_32f_A21(s, b, nullptr, 4), StatusNullPointer) << b;
        EXPECT_EQ(_mm_getcsr(), csr);
        for (float v : d) EXPECT_EQ(v, 7.0f);
    }
}

TEST(PowerLA, TailWithNaNExponentWritesNothingPastTheEnd) {
    for (int len = 1; len <= 7; ++len) {
        float s[8], d[8];
        for (int i = 0; i < 8; ++i) s[i] = 2.0f, d[i] = 5.0f;
        // A NaN exponent makes each lane rare, so this exercises the rare path on partial vectors;
        // the 5s behind the end must survive.
        EXPECT_EQ(own_voks_sPowx_Q5LAynn(s, NAN, d, len), 0);
        for (int i = 0; i < 8; ++i) {
            if (i < len) EXPECT_TRUE(isNaN(d[i]));
            else EXPECT_EQ(d[i], 5.0f);
        }
    }
}

TEST(PowerLA, AccuracyTableAndEntry) {
    EXPECT_EQ(own_voks_sPowx_Q5_ttab[0], &own_voks_sPowx_Q5LAynn);
    EXPECT_EQ(own_voks_sPowx_Q5_ttab[1], &own_voks_sPowx_Q5HAynn);
    EXPECT_EQ(own_voks_sPowx_Q5_ttab[2], &own_voks_sPowx_Q5EPnnn);
    EXPECT_EQ(own_voks_sPowx_Q5_ctab[0], 8.296f);
    EXPECT_EQ(own_voks_sPowx_Q5_ctab[3], 0.0f);
    // The entry gives the LA kernel's bits, also where EP or HA would differ.
    float s[3] = {-8.0f, 3.0f, 0.7f}, d1[3], d2[3];
    // The first element is NaN with status 19 under LA, where EP would return about -2. The two
    // ordinary elements after it leave the status alone.
    EXPECT_EQ(q5_voksPowx_32f_A21(s, fb(0x3eaaaaabu), d1, 3), 19);
    EXPECT_EQ(own_voks_sPowx_Q5LAynn(s, fb(0x3eaaaaabu), d2, 3), 19);
    EXPECT_EQ(std::memcmp(d1, d2, sizeof d1), 0);
}

}  // namespace
