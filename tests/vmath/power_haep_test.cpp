// The HA and EP power kernels: EP's general path bit for bit against its
// documented single-precision arithmetic, HA's double-precision path within one
// ulp of long double, their dispatch and hand-overs, rare lanes and tails.
#include <cmath>

#include "vm_test.h"

namespace {

using namespace vt;

// One signed comparison sorts out the ordinary bases. The subtraction wraps, so the smallest
// normal 0x00800000 becomes the most negative integer and larger positive normals follow it
// upward. Zero, denormals, negatives, infinities and NaNs land at or above the bound. The largest
// float, 0x7f7fffff, lands exactly on 0xfeffffff and so counts as rare too.
bool baseRare(float x) { return int32_t(bits(x) - 0x80800000u) >= int32_t(0xfeffffffu); }
bool nonFinite(float b) { return (bits(b) & 0x7fffffffu) >= 0x7f800000u; }

Expect epGeneral(float x, float b) {
    // Subtracting the bits of about 2/3 before splitting off the exponent puts m between about 2/3
    // and 4/3, so u stays small on both sides of 1. For x = 1.5 the difference is 0x00955555,
    // which gives k = 1 and m = 0.75. The shift must be arithmetic so that k rounds down for x
    // below 2/3.
    const uint32_t d = bits(x) - 0x3F2AAAABu;
    const float k = float(int32_t(d) >> 23);
    const float m = fb((d & 0x007fffffu) + 0x3F2AAAABu);
    const float u = m - 1.0f;
    float q = std::fma(fb(0x3E2B350C), u, fb(0xBE424B46));
    q = std::fma(q, u, fb(0x3E4B62C0));
    q = std::fma(q, u, fb(0xBE7F0F0F));
    q = std::fma(q, u, fb(0x3EAAAD03));
    q = std::fma(q, u, -0.5f);
    const float p = std::fma(u * q, u, u);
    // ln 2 is split into a short high part and a small remainder. The small product joins the
    // polynomial first and the large one comes last; another order rounds differently and breaks
    // the bit-for-bit comparison.
    const float L = std::fma(k, fb(0x3F317200), std::fma(k, fb(0x35BFBE8E), p));
    const float y = b * L;
    // Adding 1.5 * 2^23 rounds y / ln 2 to an integer held in the low bits of s. Shifting those
    // bits left by 23 later adds the integer straight to the exponent of e, negative values
    // included, since the upper bits fall off. For y near 1.386, s is 12582914, nf is 2 and the
    // result is about 4.
    const float s = std::fma(y, fb(0x3FB8AA3B), 12582912.0f);
    const float nf = s - 12582912.0f;
    const float r = std::fma(-nf, fb(0x3F317218), y);
    const float e = std::fma(std::fma(std::fma(fb(0x3E2963AC), r, fb(0x3F00F2D6)), r, fb(0x3F8003DE)), r, 1.0f);
    // The arithmetic runs for rare lanes too and its result is dropped here. The limit on |y| is
    // 87.30078125, which keeps the scaled exponent inside the normal range. A NaN in y compares
    // above the limit as an integer, so it is rare as well.
    if (baseRare(x) || nonFinite(b) || (bits(y) & 0x7fffffffu) > 0x42AE9A00u) return powRare(x, b);
    return {fb(bits(e) + (bits(s) << 23))};
}

// HA: the fast lanes are within one ulp of the true power; which lanes are
// rare follows |y| = |b ln x| (the bound 103.97210693359375, with a little
// room for y's own rounding near it, where either outcome is right).
Expect haExpect(float x, float b) {
    // For a negative or zero x this logarithm is NaN or infinite, but baseRare is tested first
    // below, so y decides only for positive normal bases.
    const long double y = (long double)b * std::log((long double)x);
    if (baseRare(x) || nonFinite(b) || std::fabs(y) >= 103.9721L) return powRare(x, b);
    const float v = toFloat(std::pow((long double)x, (long double)b));
    return {v, 1};
}

TEST(PowerEP, GeneralPathIsBitExact) {
    for (float b : {0.45f, 2.2222223f, -2.5f, 0.3f, 1.7f, 10.0f, -5.0f, 40.0f, 3.5f, NAN, kInf, -kInf})
        sweep(powx(own_voks_sPowx_Q5EPnnn, b), mixed, [b](float x) { return epGeneral(x, b); },
              uint64_t(bits(b)) + 1, b == 0.45f);
}

// Unlike EP, HA is held to the general path's tolerance for 3, 9, -2, -3 and -4 and for the floats
// nearest 1/3 and 2/3, because it has no product, reciprocal or cube-root route for them.
TEST(PowerHA, GeneralPathWithinOneUlp) {
    for (float b : {0.45f, 2.2222223f, -2.5f, 0.3f, 1.7f, 3.0f, 9.0f, -2.0f, -3.0f, -4.0f, 10.0f, -5.0f,
                    0.3333333f, fb(0x3eaaaaabu), fb(0x3f2aaaabu), 20.0f, -0.9f})
        sweep(powx(own_voks_sPowx_Q5HAynn, b), mixed, [b](float x) { return haExpect(x, b); },
              uint64_t(bits(b)) + 2, b == 0.45f);
    for (float b : {NAN, kInf, -kInf})
        sweep(powx(own_voks_sPowx_Q5HAynn, b), mixed, [b](float x) { return powRare(x, b); }, 3, false);
}

TEST(PowerHA, FastPathEdges) {
    const Kernel ha = powx(own_voks_sPowx_Q5HAynn, 140.0f);
    int32_t st = -1;
    EXPECT_EQ(one(ha, 2.0f, &st), kInf);  // y about 97.04: overflow in the final rounding
    EXPECT_EQ(st, 0);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5HAynn, -140.0f), 2.0f, &st), 0x1p-140f);
    // |y| above the bound goes to the rare path: the same correctly rounded value.
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5HAynn, -160.0f), 2.0f, &st), 0.0f);
    // Here |y| is about 103.28, still under the bound of about 103.97, so the fast path itself has
    // to round correctly down to the smallest denormal.
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5HAynn, -149.0f), 2.0f, &st), 0x1p-149f);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5HAynn, 3.0f), -0.0f, &st), -0.0f);
    // The equality above also holds for +0, so the sign needs its own check. A negative base is a
    // rare lane, and an odd integer exponent must keep its sign.
    EXPECT_TRUE(std::signbit(one(powx(own_voks_sPowx_Q5HAynn, 3.0f), -0.0f)));
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5HAynn, 9.0f), -2.0f), -512.0f);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5HAynn, 3.0f), -3.0f), -27.0f);
}

TEST(PowerHAEP, OneIsExactForEveryFiniteExponent) {
    // A base of 1 has a zero logarithm, so a finite exponent leaves y = 0 and the exponential
    // gives exactly 1. NaN and infinity are in the list because 1 raised to them is also 1, as in
    // C's pow; those lanes take the rare path.
    for (VokPowxKernel k : {own_voks_sPowx_Q5HAynn, own_voks_sPowx_Q5EPnnn})
        for (float b : {0.45f, -7.3f, 1e-3f, 123.0f, 2.2222223f, NAN, kInf})
            EXPECT_EQ(one(powx(k, b), 1.0f, nullptr, 3, 40), 1.0f) << b;
}

struct Worked {
    float x, b, want;
    int32_t code;
};

TEST(PowerHAEP, WorkedValues) {
    const float dn = fb(kDefaultNaN);
    const Worked both[] = {
        {0.0f, 3.0f, 0.0f, 0},  {0.0f, -3.5f, kInf, 19},   {-2.0f, 2.5f, dn, 19},
        {3.0f, kInf, kInf, 0},  {0.5f, kInf, 0.0f, 0},     {-1.0f, kInf, 1.0f, 0},
        {0.5f, -kInf, kInf, 0}, {0.0f, -kInf, kInf, 19},   {-kInf, 3.0f, -kInf, 0},
        {-kInf, 2.5f, kInf, 0}, {-kInf, -3.0f, -0.0f, 0},  {-kInf, -2.5f, 0.0f, 0},
        {-0.0f, 2.0f, 0.0f, 0}, {0x1p64f, 2.0f, kInf, 0},
    };
    for (VokPowxKernel k : {own_voks_sPowx_Q5HAynn, own_voks_sPowx_Q5EPnnn})
        for (const Worked& w : both) {
            // No case expects -1, so a leftover initial value fails the status check. The value
            // goes through matches because == is false for a NaN result and cannot tell -0 from 0.
            int32_t st = -1;
            EXPECT_TRUE(matches(one(powx(k, w.b), w.x, &st, 17, 18), {w.want})) << w.x << "^" << w.b;
            EXPECT_EQ(st, w.code) << w.x << "^" << w.b;
        }
    // 0^-3: HA's general path reports 19, EP's reciprocal 18.
    int32_t code = -1;
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5HAynn, -3.0f), 0.0f, &code), kInf);
    EXPECT_EQ(code, 19);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5EPnnn, -3.0f), 0.0f, &code), kInf);
    EXPECT_EQ(code, 18);
    // -8 to the third and two thirds: EP's cube-root kernels, HA's NaN.
    int32_t st = -1;
    // The float nearest 1/3 is not exactly 1/3, so as a power a negative base has no real result,
    // which is HA's answer below. EP treats this exponent as a cube root and keeps the sign; the
    // literals pin its exact, slightly inaccurate bits.
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5EPnnn, fb(0x3eaaaaabu)), -8.0f, &st), -2.0000534057617188f);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(one(powx(own_voks_sPowx_Q5EPnnn, fb(0x3f2aaaabu)), -8.0f, &st), 4.000205993652344f);
    EXPECT_EQ(bits(one(powx(own_voks_sPowx_Q5HAynn, fb(0x3eaaaaabu)), -8.0f, &st)), kDefaultNaN);
    EXPECT_EQ(st, 19);
    EXPECT_EQ(bits(one(powx(own_voks_sPowx_Q5HAynn, fb(0x3f2aaaabu)), -8.0f, &st)), kDefaultNaN);
    EXPECT_EQ(st, 19);
    // The largest float goes through the rare path, finite for exponent 0.9.
    for (VokPowxKernel k : {own_voks_sPowx_Q5HAynn, own_voks_sPowx_Q5EPnnn})
        EXPECT_TRUE(matches(one(powx(k, 0.9f), fb(0x7f7fffffu)), powRare(fb(0x7f7fffffu), 0.9f)));
}

TEST(PowerHAEP, HandOversGiveTheCalleesResults) {
    kit::Rng rng(21);
    // An odd length leaves a tail after the vector blocks, so the comparison covers both block and
    // tail code.
    std::vector<float> a(77), d1(77), d2(77);
    for (float& v : a) v = mixed(rng);
    const std::pair<float, OneArg> ha[] = {{-1.0f, own_voks_sInv_Q5HAynn}, {0.5f, own_voks_sSqrt_Q5HAynn},
                                           {-0.5f, own_voks_sInvSqrt_Q5HAynn}, {1.5f, own_voks_sPow3o2_Q5HAynn}};
    const std::pair<float, OneArg> ep[] = {
        {-1.0f, own_voks_sInv_Q5EPnnn},         {0.5f, own_voks_sSqrt_Q5EPnnn},
        {-0.5f, own_voks_sInvSqrt_Q5EPnnn},     {1.5f, own_voks_sPow3o2_Q5EPnnn},
        {fb(0x3eaaaaabu), own_voks_sCbrt_Q5EPnnn}, {fb(0xbeaaaaabu), own_voks_sInvCbrt_Q5EPnnn},
        {fb(0x3f2aaaabu), own_voks_sPow2o3_Q5EPnnn}};
    for (auto [b, f] : ha) {
        EXPECT_EQ(own_voks_sPowx_Q5HAynn(a.data(), b, d1.data(), 77), f(a.data(), d2.data(), 77)) << b;
        // Comparing bytes also holds NaN payloads and zero signs to the callee's.
        EXPECT_EQ(std::memcmp(d1.data(), d2.data(), 77 * 4), 0) << b;
    }
    for (auto [b, f] : ep) {
        EXPECT_EQ(own_voks_sPowx_Q5EPnnn(a.data(), b, d1.data(), 77), f(a.data(), d2.data(), 77)) << b;
        EXPECT_EQ(std::memcmp(d1.data(), d2.data(), 77 * 4), 0) << b;
    }
    // EP: -2..-4 are the product then the EP reciprocal in place; 2..9 products.
    for (int n = 2; n <= 4; ++n) {
        std::vector<float> p(a);
        for (size_t i = 0; i < p.size(); ++i)
            for (int k = 1; k < n; ++k) p[i] = p[i] * a[i];
        const StatusCode s2 = own_voks_sInv_Q5EPnnn(p.data(), d2.data(), 77);
        EXPECT_EQ(own_voks_sPowx_Q5EPnnn(a.data(), -float(n), d1.data(), 77), s2);
        EXPECT_EQ(std::memcmp(d1.data(), d2.data(), 77 * 4), 0) << n;
    }
    for (int n = 2; n <= 9; ++n) {
        auto ref = [n](float x) {
            float p = x;
            // The order of products is part of the result: x^4 is ((x*x)*x)*x with a rounding
            // after each step, which can differ in the last bit from squaring x*x.
            for (int k = 1; k < n; ++k) p = p * x;
            return Expect{p, 0, 0, true};
        };
        sweep(powx(own_voks_sPowx_Q5EPnnn, float(n)), mixed, ref, uint64_t(n) + 40, false);
    }
    sweep(powx(own_voks_sPowx_Q5HAynn, 2.0f), mixed, [](float x) { return Expect{x * x, 0, 0, true}; }, 41, false);
    sweep(powx(own_voks_sPowx_Q5HAynn, 1.0f), anyBits, [](float x) { return Expect{x}; }, 42, false);
    sweep(powx(own_voks_sPowx_Q5EPnnn, -0.0f), anyBits, [](float) { return Expect{1.0f}; }, 43, false);
}

TEST(PowerHAEP, ChecksAndTailsWithNonFiniteExponent) {
    for (VokPowxKernel k : {own_voks_sPowx_Q5HAynn, own_voks_sPowx_Q5EPnnn}) {
        float s[4] = {1, 2, 3, 4}, d[4] = {6, 6, 6, 6};
        for (float b : {0.0f, 1.0f, 2.0f, 0.45f, -3.0f}) {
            EXPECT_EQ(k(nullptr, b, nullptr, 0), StatusBadSize);
            EXPECT_EQ(k(nullptr, b, d, 4), StatusNullPointer);
            EXPECT_EQ(k(s, b, nullptr, 4), StatusNullPointer);
        }
        for (float v : d) EXPECT_EQ(v, 6.0f);
        for (int len = 1; len <= 7; ++len) {
            float in[8], out[8];
            for (int i = 0; i < 8; ++i) in[i] = 0.5f, out[i] = 9.0f;
            // With an infinite exponent each lane is rare, so this checks that the rare path on a
            // partial vector stores only the first len elements: 0.5 to minus infinity is infinity
            // there, and the 9s behind stay.
            EXPECT_EQ(k(in, -kInf, out, len), 0);
            for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], i < len ? kInf : 9.0f);
        }
    }
}

}  // namespace
