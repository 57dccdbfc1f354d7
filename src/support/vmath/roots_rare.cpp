// Rare paths of the reciprocal, inverse square root, square root and x^1.5
// kernels (all accuracy variants call these): special values, denormals and
// the ranges their fast formulas cannot serve, computed without estimate
// instructions.
#include "support/vmath/scalar.h"
#include "support/vmath/tables.inc"

namespace vok::vm {

// 1/sqrt start values T[0..64] (to 2^-13, so T^2 is exact), then the split
// constants and the series coefficients.
constexpr const double (&_zelsInvSqrtTab)[78] = gen::invSqrtTab;
// 1/sqrt start values T[0..511] (to 2^-11), then constants.
constexpr const double (&_zeldSqrtHATab)[518] = gen::sqrtTab;
// x^1.5: coefficients 0..4, -1/c_k at 5..36, (c_k 2^p)^1.5 pairs from 37.
constexpr const float (&_zelsPow3o2SHATab)[165] = gen::pow3o2Tab;

}  // namespace vok::vm

using namespace vok::vm;

extern "C" int32_t vsinv_cout_rare(const float* x, float* r) {
    const float v = *x;
    *r = 1.0f / v;
    // Both zeros compare equal here and give an infinity of their own sign with the warning; a
    // denormal as small as 2^-149 also overflows to infinity but returns 0.
    return v == 0.0f ? vok::StatusMathInfinityWarning : 0;
}

extern "C" int32_t vsinvsqrt_cout_rare(const float* x, float* r) {
    const float v = *x;
    const uint32_t X = bitsOf(v);
    if ((X & 0x7f800000u) == 0x7f800000u) {
        if (X & 0x007fffffu) {  // NaN: quiet it
            *r = v / v;
            return 0;
        }
        if (X >> 31) {  // -inf
            *r = v / v;
            return vok::StatusMathArgumentWarning;
        }
        *r = float(0.0 / double(v));
        return 0;
    }
    // Widening is exact and makes float denormals normal doubles, as splitDouble requires. -0 is
    // not below 0, so it reaches the zero test and gives -infinity.
    const double d = v;
    if (d < 0) {
        *r = float(defaultNaN());
        return vok::StatusMathArgumentWarning;
    }
    if (d == 0) {
        *r = float(1.0 / d);
        return vok::StatusMathInfinityWarning;
    }
    const double* T = _zelsInvSqrtTab;
    // E = 2 * (E >> 1) + odd with the shift rounding down, so y lies in [1, 4). For 2^-149, E =
    // -149 gives odd = 1, y = 2 and a final factor of 2^75.
    const Split s = splitDouble(d);
    const int odd = s.E & 1;
    const double y = odd ? 2.0 * s.m : s.m;
    // Adding 2^47 + 1 leaves steps of 1/32, so the low bits hold round(32 * (m - 1)), 0 to 32: m =
    // 1.5 gives 16. This relies on round-to-nearest.
    const int j = int(bitsOf(s.m + 140737488355329.0) & 63);
    const double t = T[j + 32 * odd];
    const double yh = splitHead(y, 134217728.0), yl = y - yh;
    const double t2 = t * t;
    // rho = 1 - t^2 * y, and 1/sqrt(y) = t * (1 - rho)^(-1/2); the polynomial supplies the terms
    // from rho^2 up.
    const double a = fmad(-t2, yh, 1.0);
    const double b = yl * t2;
    const double rho = a - b;
    const double ah = splitHead(a, 134217728.0), al = a - ah;
    double P = T[77];
    for (int c = 76; c >= 71; --c) P = fmad(P, rho, T[c]);
    double c = (P * rho) * rho;
    c = fmad(-0.5, b - al, c);
    // The linear term is added apart: err recovers what t + w rounds away, which needs |w| below
    // |t|.
    const double w = (0.5 * t) * ah;
    const double sum = t + w;
    const double err = (t - sum) + w;
    const double res = sum + fmad(t, c, err);
    *r = float(res * pow2d(-(s.E >> 1)));
    return 0;
}

extern "C" int32_t vssqrt_cout_rare(const float* x, float* r) {
    const float v = *x;
    const uint32_t X = bitsOf(v);
    if ((X & 0x7f800000u) == 0x7f800000u) {
        if (X == 0xff800000u) {
            *r = float(defaultNaN());
            return vok::StatusMathArgumentWarning;
        }
        *r = v + v;
        return 0;
    }
    // Must precede the sign test, so that -0 returns itself without a warning.
    if (v == 0.0f) {
        *r = v;
        return 0;
    }
    if (X >> 31) {
        *r = float(defaultNaN());
        return vok::StatusMathArgumentWarning;
    }
    const double* T = _zeldSqrtHATab;
    const Split sp = splitDouble(double(v));
    const int odd = sp.E & 1;
    const double y = odd ? sp.m * 2.0 : sp.m * 1.0;
    const double t = T[int((bitsOf(sp.m) >> 44) & 0xff) + 256 * odd];
    double h = 0.5 * t, s = y * t;
    for (int k = 0; k < 3; ++k) {
        // s tends to sqrt(y) and h to 1 / (2 * sqrt(y)). Both updates need the g of the old pair;
        // each pass roughly squares the relative error.
        const double g = fmad(-h, s, 0.5);
        s = fmad(s, g, s);
        h = fmad(h, g, h);
    }
    // Splitting s lets y - s^2 be formed piece by piece with little rounding; h * rho is then the
    // last Newton correction.
    const double sh = splitHead(s, 134217729.0), sl = s - sh;
    double rho = fmad(-sh, sh, y);
    rho = fmad(-sl, 2.0 * sh, rho);
    rho = fmad(-sl, sl, rho);
    const double res = fmad(h, rho, s);
    *r = float(res * pow2d(sp.E >> 1));
    return 0;
}

extern "C" int32_t vspow3o2_cout_rare(const float* x, float* r) {
    const float v = *x;
    const uint32_t X = bitsOf(v);
    if ((X & 0x7fffffffu) > 0x7f800000u) {
        *r = v + 0.0f;
        return 0;
    }
    if (X == 0x7f800000u) {
        *r = v;
        return 0;
    }
    if ((X & 0x7fffffffu) == 0) {
        *r = 0.0f;
        return 0;
    }
    if (X >> 31) {
        *r = defaultNaNf();
        return vok::StatusMathArgumentWarning;
    }
    // v * v overflows above about 2^85.33 and gives 0 below 2^-101, where x^1.5 would round to 0
    // too; both return 0.
    if (X > 0x6a214517u || X < 0x0d000000u) {  // x^1.5 beyond the float range, or below it
        *r = v * v;
        return 0;
    }
    const float* T = _zelsPow3o2SHATab;
    const bool small = X < 0x16000000u;
    // For lower x the exponent field of scale could drop below 1, so x is raised by 2^60 and the
    // result multiplied by 2^-90 = (2^-60)^1.5.
    const uint32_t B = small ? bitsOf(v * 0x1p60f) : X;
    const int E = int(B >> 23) - 1;
    const int k = int(B >> 18) & 31;
    const float a = floatOf((B & 0x007fffffu) | 0xbf800000u);  // -(1 + f)
    const float n = floatOf((B & 0x007c0000u) | 0xbf820000u);  // -c_k
    const float t = (a - n) * T[5 + k];
    const float p = fmaf1(fmaf1(fmaf1(fmaf1(T[4], t, T[3]), t, T[2]), t, T[1]), t, T[0]);
    const float u = t * p;
    const int pair = 37 + 2 * ((E & 1) * 32 + k);
    const float hi = T[pair], lo = T[pair + 1];
    const float w = hi + fmaf1(hi, u, lo);
    // For x = 2^p * (1 + f), E = p + 126 and the field is 3 * floor(p / 2) + 127. x = 8 gives E =
    // 129, scale 8 and an odd-exponent pair, about 2.83 * 8 = 22.63.
    const float scale = floatOf(uint32_t(3 * (E >> 1)) * 0x00800000u - 0x1f000000u);
    float res = w * scale;
    if (small) res *= 0x1p-90f;
    *r = res;
    return 0;
}
