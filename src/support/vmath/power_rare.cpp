// Scalar rare path of the power kernels: the special operands, and |x|^b in
// double precision for the elements their single-precision paths cannot
// serve. log2|x| is formed as a double-double from three table reduction
// stages and a short series; the product with b is split exactly; the
// exponential uses 128 tabulated powers of two and a degree-5 series.
#include "support/vmath/scalar.h"
#include "support/vmath/tables.inc"

namespace vok::vm {

// 0..32 stage-1 reciprocals, 33..98 their -log2 pairs, 99..131 stage-2
// reciprocals, 132..197 pairs, 198..326 stage-3 reciprocals times C,
// 327..584 pairs, 585..840 pairs of 2^(i/128), 841..849 coefficients,
// 850.. constants.
constexpr const double (&__internal_CoutTab)[864] = gen::coutTab;

namespace {

constexpr const double* kR1 = __internal_CoutTab + 0;
constexpr const double* kP1 = __internal_CoutTab + 33;
constexpr const double* kR2 = __internal_CoutTab + 99;
constexpr const double* kP2 = __internal_CoutTab + 132;
constexpr const double* kR3 = __internal_CoutTab + 198;
constexpr const double* kP3 = __internal_CoutTab + 327;
constexpr const double* kExp2 = __internal_CoutTab + 585;
constexpr const double* kCoef = __internal_CoutTab + 841;
constexpr double kHuge = __internal_CoutTab[850];   // 2^1023
constexpr double kTiny = __internal_CoutTab[851];   // 2^-1022
constexpr double kRound128 = __internal_CoutTab[855];
constexpr double kC = __internal_CoutTab[856];
constexpr double kSplit = __internal_CoutTab[857];
constexpr double kUp200 = __internal_CoutTab[858];
constexpr double kDown200 = __internal_CoutTab[859];

inline uint32_t hiWord(double d) { return uint32_t(bitsOf(d) >> 32); }

inline double twoSum(double a, double b, double& err) {
    const double s = a + b;
    const double bb = s - a;
    err = (a - (s - bb)) + (b - bb);
    return s;
}

inline int biasedExponent(double d) { return int((bitsOf(d) >> 52) & 0x7ff); }
inline bool isNaN(double d) { return (bitsOf(d) & 0x7fffffffffffffffull) > 0x7ff0000000000000ull; }
inline bool isInf(double d) { return (bitsOf(d) & 0x7fffffffffffffffull) == 0x7ff0000000000000ull; }
inline double absd(double d) { return doubleOf(bitsOf(d) & 0x7fffffffffffffffull); }

// log2 of a positive normal double as hi + lo.
void log2DoubleDouble(double a, double& hi, double& lo) {
    Split s = splitDouble(a);
    const int i1 = int(((hiWord(s.m) & 0xfc000u) + 0x4000u) >> 15);
    if (i1 >= 16) s.E += 1;  // the stage-1 pair carries the -1
    const double p1 = s.m * kR1[i1];
    const int i2 = int(((hiWord(p1) & 0xfc00u) + 0x400u) >> 11);
    const double p2 = p1 * kR2[i2];
    const int i3 = int(((hiWord(p2) & 0xff0u) + 0x10u) >> 5);
    const double p3 = p2 * kR3[i3];
    const double w = p3 - kC;
    const double corr = w * (kCoef[0] + w * (kCoef[1] + w * (kCoef[2] + w * kCoef[3])));
    double e, h = double(s.E), l = 0.0;
    h = twoSum(h, kP1[2 * i1], e);
    l += e;
    h = twoSum(h, kP2[2 * i2], e);
    l += e;
    h = twoSum(h, kP3[2 * i3], e);
    l += e;
    h = twoSum(h, w, e);
    l += e;
    l += kP1[2 * i1 + 1] + kP2[2 * i2 + 1] + kP3[2 * i3 + 1] + corr;
    hi = h + l;
    lo = l - (hi - h);
}

// |x|^b for finite x != 0, |x| != 1 or b an integer, b finite and non-zero.
double powAbs(double ax, double b) {
    double lh, ll;
    log2DoubleDouble(ax, lh, ll);
    if (lh == 0.0) return 1.0;
    const int sumExp = (biasedExponent(b) - 1023) + (biasedExponent(lh) - 1023);
    const bool positive = (b > 0) == (lh > 0);
    if (sumExp >= 11) return positive ? kHuge * kHuge : kTiny * kTiny;
    if (sumExp < -61) return 1.0 + kTiny;
    // p = b * log2|x| as ph + pl, the head product exact through the split.
    const double ph = b * lh;
    const double bh = splitHead(b, kSplit), bl = b - bh;
    const double lhh = splitHead(lh, kSplit), lhl = lh - lhh;
    const double perr = (((bh * lhh - ph) + bh * lhl) + bl * lhh) + bl * lhl;
    const double pl = perr + b * ll;
    const double t = ph + kRound128;
    const int32_t n = int32_t(uint32_t(bitsOf(t)));
    const double f = (ph - (t - kRound128)) + pl;
    const int j = n & 127;
    const int N = n >> 7;
    const double th = kExp2[2 * j], tl = kExp2[2 * j + 1];
    const double q = kCoef[4] + f * (kCoef[5] + f * (kCoef[6] + f * (kCoef[7] + f * kCoef[8])));
    const double v = th + (th * f * q + tl);
    if (N >= 1024) return kHuge * kHuge;
    if (N >= -1022) return v * pow2d(N);
    if (N < -1084) return 0.0;
    return (v * pow2d(N + 200)) * kDown200;
}

}  // namespace
}  // namespace vok::vm

using namespace vok::vm;

extern "C" int32_t vspowx_cout_rare(const float* x, const float* b, float* r) {
    const float xf = *x, bf = *b;
    const double X = xf, B = bf;
    if (B == 0.0 || X == 1.0) {
        *r = 1.0f;
        return 0;
    }
    if (isNaN(X) || isNaN(B)) {
        *r = xf + bf;
        return 0;
    }
    // Integer class of B: zero and |B| >= 2^53 count as even.
    bool isInt = false, odd = false;
    if (!isInf(B)) {
        if (absd(B) >= 9007199254740992.0) {
            isInt = true;
        } else {
            const int64_t t = int64_t(B);
            isInt = double(t) == B;
            odd = isInt && (t & 1);
        }
    }
    const double sign = ((bitsOf(xf) >> 31) && odd) ? -1.0 : 1.0;
    if (X == 0.0) {
        if (B > 0) {
            *r = float(sign * 0.0);
            return 0;
        }
        *r = float(sign * (kHuge * kHuge));
        return vok::StatusMathArgumentWarning;
    }
    if (X == -1.0 && (isInt || isInf(B))) {
        *r = odd ? -1.0f : 1.0f;
        return 0;
    }
    if (!isInf(X) && !isInf(B)) {
        if (X < 0 && !isInt) {
            *r = float(defaultNaN());
            return vok::StatusMathArgumentWarning;
        }
        *r = float(sign * powAbs(absd(X), B));
        return 0;
    }
    if (absd(X) >= 1.0) {
        *r = float(B > 0 ? ((X * X) * B) * sign : sign * 0.0);
        return 0;
    }
    *r = B > 0 ? 0.0f : float(kHuge * kHuge);
    return 0;
}
