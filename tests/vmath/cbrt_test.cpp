// Cube root, inverse cube root and x^(2/3) kernels (EP): the tables against
// their definitions, the fast paths bit for bit against their documented single-
// precision arithmetic, the worked values, and the rare paths against long
// double.
#include <cmath>

#include "support/vmath/tables.inc"
#include "vm_test.h"

namespace {

using namespace vt;
namespace gen = vok::vm::gen;

// The centre of the k-th of 32 equal parts of [1, 2): k = 0 gives 1.015625.
long double midpoint(int k) { return 1 + (k + 0.5L) / 32; }

// A float table entry rounded toward zero (tz) or to nearest from v.
::testing::AssertionResult rounded(float got, long double v, bool tz) {
    const long double g = got;
    // Stepping toward twice the value moves away from zero for either sign, so this is the spacing
    // on the outer side of the entry.
    const long double u = std::fabs(std::nextafter(got, 2 * got) - g);  // ulp above
    // Rounded toward zero means not beyond v and less than one spacing short of it; to nearest
    // means within half a spacing. The tiny factors absorb the error of the long double reference
    // itself.
    const bool ok = tz ? (std::fabs(g) <= std::fabs(v) * (1 + 1e-18L) && std::fabs(v - g) < u * (1 + 1e-9L))
                       : std::fabs(v - g) <= u / 2 * (1 + 1e-9L);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "entry " << got << " for " << (double)v;
}

TEST(CbrtTables, EntriesMatchTheirDefinitions) {
    for (int k = 0; k < 32; ++k) {
        EXPECT_TRUE(rounded(gen::cbrtA[k], -1 / midpoint(k), false)) << k;
        EXPECT_TRUE(rounded(gen::pow2o3R[k], 1 / midpoint(k), true)) << k;
        for (int rem = 0; rem < 3; ++rem) {
            // The 96 entries are three runs of 32, one for each remainder of the exponent divided
            // by 3.
            const int i = 32 * rem + k;
            const long double c = std::cbrt(std::ldexp(midpoint(k), rem));
            EXPECT_TRUE(rounded(gen::cbrtB[i], c, true)) << i;
            EXPECT_TRUE(rounded(gen::invCbrtB[i], 1 / c, true)) << i;
            EXPECT_EQ(gen::cbrtPairs[2 * i], gen::cbrtB[i]);
            // Each pair is a leading value and a small correction; only their sum comes this close
            // to the root.
            EXPECT_NEAR((double)(gen::cbrtPairs[2 * i] + (long double)gen::cbrtPairs[2 * i + 1] - c), 0.0, 1e-13);
            const long double t = c * c;
            EXPECT_TRUE(rounded(gen::pow2o3Pairs[2 * i], t, false)) << i;
            EXPECT_NEAR((double)(gen::pow2o3Pairs[2 * i] + (long double)gen::pow2o3Pairs[2 * i + 1] - t), 0.0, 1e-13);
            // Unlike the other tables, this one is taken at the lower edge of each part, not its
            // centre, and rounded to a multiple of 1/256.
            const long double inv = 1 / std::cbrt(std::ldexp(1 + k / 32.0L, rem));
            EXPECT_EQ(gen::invCbrtTab[i], std::nearbyint(inv * 256) / 256) << i;
        }
    }
    // One entry past the three runs closes the table: 1 / cbrt(2^3) = 0.5.
    EXPECT_EQ(gen::invCbrtTab[96], 0.5);
    // An exact case: the centre for k = 30 is 1.953125, which is 1.25 cubed.
    EXPECT_EQ(gen::cbrtB[30], 1.25f);
}

// ---- fast-path references

bool rareLane(float x) { return int32_t((bits(x) & 0x7fffffffu) - 0x80800000u) > int32_t(0xfeffffffu); }

Expect cbrtRare(float x) {
    if (std::isnan(x)) return {x, 0, 0, true};
    // Zeros and infinities come back unchanged, sign included.
    if (std::isinf(x) || x == 0) return {x};
    return {toFloat(std::cbrt((long double)x)), 1};
}
Expect invCbrtRare(float x) {
    if (std::isnan(x)) return {x, 0, 0, true};
    if (std::isinf(x)) return {std::signbit(x) ? -0.0f : 0.0f};
    // The pole keeps the sign of the zero and is the one input here with a nonzero code.
    if (x == 0) return {std::signbit(x) ? -kInf : kInf, 0, 18};
    return {toFloat(1 / std::cbrt((long double)x)), 1};
}
Expect pow2o3Rare(float x) {
    if (std::isnan(x)) return {x, 0, 0, true};
    if (std::isinf(x)) return {kInf};
    if (x == 0) return {0.0f};
    // Taking the cube root first lets negative x work; std::pow with a fractional exponent would
    // give NaN for it.
    const long double c = std::cbrt((long double)x);
    return {toFloat(c * c), 1};
}

template <bool Inverse>
Expect cbrtFast(float x) {
    // After the subtraction, positive normal numbers run from the most negative integer up to the
    // limit. Zero and denormals wrap to large positive values, while infinity gives 0xff000000 and
    // NaN more, so one signed comparison picks out all of them. The sign of x is masked off first.
    if (rareLane(x)) return Inverse ? invCbrtRare(x) : cbrtRare(x);
    const uint32_t X = bits(x);
    const int k = int(X >> 18) & 31;
    // Both terms are negative, so d is the centre of the part minus the mantissa. The table factor
    // is -1 / centre, which makes u the mantissa's relative distance from the centre.
    const float d = fb(0xbf800000u | (X & 0x007fffffu)) - fb(0xbf820000u | (X & 0x007e0000u));
    const float u = gen::cbrtA[k] * d;
    const int e = int(X >> 23) & 0xff;
    // Divides e - 1 by 3 without a division: e = 3 gives 4095 >> 12 = 0 and e = 4 gives 5460 >> 12
    // = 1.
    const int q = (e * 1365) >> 12;
    EXPECT_EQ(q, (e - 1) / 3);
    const int rem = e - 1 - 3 * q;
    // The scale is 2^(q - 42), or its reciprocal for the inverse. For x = 8, e is 130, q is 43 and
    // rem is 0: the field 128 means 2, and the inverse's 126 means 0.5.
    const uint32_t field = Inverse ? uint32_t(169 - q) : uint32_t(q + 85);
    const float S = fb((X & 0x80000000u) | (field << 23));
    const float y0 = S * (Inverse ? gen::invCbrtB : gen::cbrtB)[32 * rem + k];
    // A first-order step from the table value: y0 plus a third of u * y0, or minus it for the
    // inverse. For x = 1 the table gives about 1.00518 and u is about -0.01538, which leads to
    // 1.0000267, not exactly 1.
    return {std::fma(u * y0, Inverse ? -fb(0x3eaaaaabu) : fb(0x3eaaaaabu), y0)};
}

Expect pow2o3Fast(float x) {
    if (rareLane(x)) return pow2o3Rare(x);
    const uint32_t X = bits(x);
    // Keeps only the mantissa, in [1, 2). The sign is dropped because the result is a square.
    const float m = fb((X & 0x007fffffu) | 0x3f800000u);
    float p = std::fma(0.020969580858945847f, m, -0.16102907061576843f);
    p = std::fma(p, m, 0.92372727394104f);
    p = std::fma(p, m, 0.21638375520706177f);
    const int e1 = (int(X >> 23) & 0xff) - 1;
    const int q = e1 / 3, rem = e1 - 3 * q;
    // Shifting q by 24 doubles it in the exponent field, giving the scale 2^(2(q - 42)). For x =
    // 8, q is 43 and the field is 2 * 43 + 43 = 129, which is 4.
    const float S = fb((uint32_t(q) << 24) + 0x15800000u);
    // The table factor meets the scale before the polynomial; the grouping is part of what is
    // compared bit for bit.
    return {(gen::pow2o3W[rem] * S) * p};
}

TEST(Cbrt, KernelsFollowTheirArithmetic) {
    sweep(oneArg(own_voks_sCbrt_Q5EPnnn), mixed, cbrtFast<false>, 31);
    sweep(oneArg(own_voks_sInvCbrt_Q5EPnnn), mixed, cbrtFast<true>, 32);
    sweep(oneArg(own_voks_sPow2o3_Q5EPnnn), mixed, pow2o3Fast, 33);
    // Negative normals and the whole exponent range.
    auto anyNormal = [](kit::Rng& r) { return fb((r.next32() & 0x80000000u) | (0x00800000u + r.next32() % 0x7f000000u)); };
    sweep(oneArg(own_voks_sCbrt_Q5EPnnn), anyNormal, cbrtFast<false>, 34, false);
    sweep(oneArg(own_voks_sInvCbrt_Q5EPnnn), anyNormal, cbrtFast<true>, 35, false);
    sweep(oneArg(own_voks_sPow2o3_Q5EPnnn), anyNormal, pow2o3Fast, 36, false);
}

TEST(Cbrt, WorkedValues) {
    const Kernel cb = oneArg(own_voks_sCbrt_Q5EPnnn), ic = oneArg(own_voks_sInvCbrt_Q5EPnnn),
                 p23 = oneArg(own_voks_sPow2o3_Q5EPnnn);
    EXPECT_EQ(one(cb, 1.0f), 1.0000267028808594f);
    EXPECT_EQ(one(cb, 8.0f), 2.0000534057617188f);
    EXPECT_EQ(one(cb, -8.0f), -2.0000534057617188f);
    EXPECT_EQ(one(ic, 8.0f), 0.49997350573539734f);
    EXPECT_EQ(one(ic, 27.0f), 0.333327054977417f);
    EXPECT_EQ(one(p23, 1.0f), 1.000051498413086f);
    EXPECT_EQ(one(p23, 8.0f), 4.000205993652344f);
    // The sign vanishes, and the result matches that of 8.0f to the last bit.
    EXPECT_EQ(one(p23, -8.0f), 4.000205993652344f);
    // Smallest denormal through the rare paths.
    const float dmin = 0x1p-149f;
    EXPECT_NEAR(one(cb, dmin), 1.119e-15, 1e-18);
    EXPECT_NEAR(one(ic, dmin), 8.936e14, 1e11);
    EXPECT_NEAR(one(p23, dmin), 1.252e-30, 1e-33);
    // Special values and codes.
    const struct {
        float x, cbrt, invCbrt, pow2o3;
    } specials[] = {
        {0.0f, 0.0f, kInf, 0.0f},
        {-0.0f, -0.0f, -kInf, 0.0f},
        {kInf, kInf, 0.0f, kInf},
        {-kInf, -kInf, -0.0f, kInf},
    };
    for (const auto& s : specials) {
        // Starts from a value no check below accepts, so a status that was not written would show.
        int32_t st = -1;
        EXPECT_TRUE(matches(one(cb, s.x, &st, 16, 17), {s.cbrt}));
        EXPECT_EQ(st, 0);
        EXPECT_TRUE(matches(one(ic, s.x, &st, 16, 17), {s.invCbrt}));
        EXPECT_EQ(st, s.x == 0 ? 18 : 0);
        EXPECT_TRUE(matches(one(p23, s.x, &st, 16, 17), {s.pow2o3}));
        EXPECT_EQ(st, 0);
    }
    // A vector of zeros: every element an infinity with +18.
    std::vector<float> z(40, -0.0f), o(40);
    // The code for the whole vector is 18, however many elements hit the pole.
    EXPECT_EQ(own_voks_sInvCbrt_Q5EPnnn(z.data(), o.data(), 40), 18);
    for (float v : o) EXPECT_EQ(v, -kInf);
    EXPECT_EQ(own_voks_sCbrt_Q5EPnnn(z.data(), o.data(), 40), 0);
    // Compared as bits, because == would accept a positive zero.
    for (float v : o) EXPECT_EQ(bits(v), 0x80000000u);
}

TEST(Cbrt, RarePathsAgainstLongDouble) {
    kit::Rng rng(12);
    for (int i = 0; i < 30000; ++i) {
        // Odd rounds draw denormals of either sign, which random bit patterns seldom hit; even
        // rounds draw any pattern, so the rare paths must also be right for ordinary numbers.
        const float x = i % 2 ? fb((rng.next32() & 0x80000000u) | (rng.next32() % 0x00800000u)) : anyBits(rng);
        float r;
        ASSERT_EQ(vscbrt_cout_rare(&x, &r), 0);
        ASSERT_TRUE(matches(r, cbrtRare(x))) << x;
        const Expect ie = invCbrtRare(x);
        ASSERT_EQ(vsinvcbrt_cout_rare(&x, &r), ie.code);
        ASSERT_TRUE(matches(r, ie)) << x;
        ASSERT_EQ(vspow2o3_cout_rare(&x, &r), 0);
        ASSERT_TRUE(matches(r, pow2o3Rare(x))) << x;
    }
}

}  // namespace
