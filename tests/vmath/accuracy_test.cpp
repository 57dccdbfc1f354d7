// Accuracy of each variant against long double over many random arguments:
// the bound each accuracy class keeps on the processor's estimates (LA and
// HA a few ulps, EP about the estimate's or its polynomial's error).
#include <cmath>

#include "vm_test.h"

namespace {

using namespace vt;

// Widens the float before subtracting, so the difference is not rounded to single precision. The
// reference must not be 0; the range test in the loop below sees to that.
long double relError(float got, long double want) { return std::fabs((got - want) / want); }

// Pairs a kernel with its long double reference and the largest relative error allowed. References
// for inexact exponents use the float value, such as 0.45f widened: the kernel receives that
// number, and measuring against 0.45L would charge it with the exponent's rounding.
struct Bound {
    const char* name;
    Kernel k;
    long double (*f)(long double);
    long double maxRel;
};

TEST(Accuracy, VariantsKeepTheirBounds) {
    const Bound bounds[] = {
        {"InvEP", oneArg(own_voks_sInv_Q5EPnnn), [](long double a) { return 1 / a; }, 0x1p-11L},
        {"InvSqrtEP", oneArg(own_voks_sInvSqrt_Q5EPnnn), [](long double a) { return 1 / std::sqrt(a); }, 0x1p-21L},
        {"SqrtEP", oneArg(own_voks_sSqrt_Q5EPnnn), [](long double a) { return std::sqrt(a); }, 0x1p-11L},
        {"Pow3o2EP", oneArg(own_voks_sPow3o2_Q5EPnnn), [](long double a) { return std::pow(a, 1.5L); }, 0x1p-11L},
        {"CbrtEP", oneArg(own_voks_sCbrt_Q5EPnnn), [](long double a) { return std::cbrt(a); }, 0x1p-15L},
        {"InvCbrtEP", oneArg(own_voks_sInvCbrt_Q5EPnnn), [](long double a) { return 1 / std::cbrt(a); }, 0x1p-14L},
        {"Pow2o3EP", oneArg(own_voks_sPow2o3_Q5EPnnn), [](long double a) { return std::pow(std::cbrt(a), 2.0L); }, 0x1p-14L},
        {"PowxEP 0.45", powx(own_voks_sPowx_Q5EPnnn, 0.45f), [](long double a) { return std::pow(a, (long double)0.45f); }, 0x1p-12L},
        {"PowxEP -2.5", powx(own_voks_sPowx_Q5EPnnn, -2.5f), [](long double a) { return std::pow(a, -2.5L); }, 0x1p-12L},
        {"PowxLA 0.45", powx(own_voks_sPowx_Q5LAynn, 0.45f), [](long double a) { return std::pow(a, (long double)0.45f); }, 0x1p-21L},
        {"PowxLA 2.2222223", powx(own_voks_sPowx_Q5LAynn, 2.2222223f), [](long double a) { return std::pow(a, (long double)2.2222223f); }, 0x1p-21L},
        {"PowxLA 7.3", powx(own_voks_sPowx_Q5LAynn, 7.3f), [](long double a) { return std::pow(a, (long double)7.3f); }, 0x1p-20L},
        {"PowxHA 7.3", powx(own_voks_sPowx_Q5HAynn, 7.3f), [](long double a) { return std::pow(a, (long double)7.3f); }, 0x1p-23L},
    };
    kit::Rng rng(77);
    std::vector<float> x(1 << 15), y(x.size());
    // Drawing bit patterns evenly gives each power of two in the range the same share of samples.
    // All are positive, so every root and power is defined.
    for (float& v : x) v = fb(0x30000000u + rng.next32() % 0x1c000000u);  // 2^-31 .. 2^25
    for (const Bound& b : bounds) {
        ASSERT_EQ(b.k(x.data(), y.data(), int32_t(x.size())), 0) << b.name;
        long double worst = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const long double want = b.f(x[i]);
            // Some powers leave the float range: 2^-31 to the power 7.3 is about 2^-226, and 2^24
            // to the same power about 2^175. A relative bound means nothing there, so such samples
            // are skipped.
            if (want > 0x1p-126L && want < 0x1p127L)  // normal results only
                worst = std::max(worst, relError(y[i], want));
        }
        EXPECT_LE(worst, b.maxRel) << b.name;
    }
}

}  // namespace
