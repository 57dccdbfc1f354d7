// Cube root, inverse cube root and x^(2/3) kernels (EP). The significand is
// reduced to the midpoint c_k of its 32nd of [1, 2); the fast paths take a
// tabulated root of 2^rem c_k and one first-order (cube roots) or cubic
// (x^(2/3)) correction in single precision, dividing the exponent by 3 with
// an integer multiply and shift. No estimate instruction is used, so every
// result is fixed by the input bits. Zeros, denormals, infinities and NaNs
// go to the rare paths.
#include "support/vmath/scalar.h"
#include "support/vmath/tables.inc"

namespace vok::vm {

namespace {

// -1/c_k (shared by both cube roots and the cube root's rare path).
constexpr const float (&kA)[32] = gen::cbrtA;
// vscbrt_data / vsinvcbrt_data: 2^(+-rem/3) c_k^(+-1/3) toward zero, entry 32 rem + k.
constexpr const float (&kB)[96] = gen::cbrtB;
constexpr const float (&kBInv)[96] = gen::invCbrtB;
// __internal_vscbrt_ha_cout_data: (hi, lo) of 2^(rem/3) c_k^(1/3).
constexpr const float (&kCbrtPairs)[192] = gen::cbrtPairs;
// __internal__zeldInvCbrtHATab: 1/cbrt(2^rem (1 + j/32)) to 2^-8, then 0.5.
constexpr const double (&kInvCbrtT)[97] = gen::invCbrtTab;
// _zelsPow2o3HATab: 1/c_k toward zero and (hi, lo) of 2^(2 rem/3) c_k^(2/3).
constexpr const float (&kPow2o3R)[32] = gen::pow2o3R;
constexpr const float (&kPow2o3Pairs)[192] = gen::pow2o3Pairs;
// vspow2o3_data: 2^(2 rem/3).
constexpr const float (&kW)[3] = gen::pow2o3W;

// 1/3 rounded up to single; cbrtReduce's u enters both roots through it as y0 + u y0 / 3, negated
// for the inverse.
constexpr float kThird = 0x1.555556p-2f;  // 0x3eaaaaab

// Zero, denormal, infinite or NaN of either sign.
[[gnu::always_inline]] inline __m256 rareNotNormal(__m256i X) {
    const __m256i ax = _mm256_and_si256(X, i8(0x7fffffff));
    // Adding 0x7f800000 (mod 2^32) makes one signed compare do both range checks: 0 to 0x007fffff
    // land on positive values, 0x00800000 to 0x7f7fffff on 0x80000000 to 0xfeffffff, and
    // 0x7f800000 upwards above that. The largest finite float therefore stays on the fast path.
    return asF(_mm256_cmpgt_epi32(_mm256_sub_epi32(ax, i8(0x80800000)), i8(0xfeffffff)));
}

// Shared first part of both cube roots: u = (m - c_k)/c_k, the B index and
// the quotient q = floor((e - 1)/3).
struct CbrtReduce {
    __m256 u;
    __m256i q, index;
};
[[gnu::always_inline]] inline CbrtReduce cbrtReduce(__m256i X, __m256 rare) {
    const __m256 negM = asF(_mm256_or_si256(_mm256_and_si256(X, i8(0x007fffff)), i8(0xbf800000)));
    // Keeps the top five fraction bits and forces bit 17 on, which gives -(1 + (k + 0.5)/32). With
    // both operands negated, the product with the tabulated -1/c_k comes out as +(m - c_k)/c_k, at
    // most about 1/64 in size.
    const __m256 negC = asF(_mm256_or_si256(_mm256_and_si256(X, i8(0x007e0000)), i8(0xbf820000)));
    const __m256i k = _mm256_and_si256(_mm256_srli_epi32(X, 18), i8(31));
    const __m256 u = _mm256_mul_ps(_mm256_i32gather_ps(kA, k, 4), _mm256_sub_ps(negM, negC));
    const __m256i e = _mm256_and_si256(_mm256_srli_epi32(X, 23), i8(0xff));
    // 1365 is (4096 - 1)/3, so the product falls just short of e/3 and multiples of 3 drop to the
    // quotient below: e = 3 gives 4095 >> 12 = 0, e = 4 gives 5460 >> 12 = 1. That is floor((e -
    // 1)/3) for every normal exponent field.
    const __m256i q = _mm256_srli_epi32(_mm256_mullo_epi32(e, i8(1365)), 12);
    const __m256i rem = _mm256_sub_epi32(_mm256_sub_epi32(e, i8(1)), _mm256_mullo_epi32(q, i8(3)));
    // A zero or denormal lane has e = 0 and rem = -1, so its index would be negative. Clearing the
    // index in rare lanes keeps the later gather inside the 96 entries.
    const __m256i index = _mm256_andnot_si256(asI(rare), _mm256_add_epi32(_mm256_slli_epi32(rem, 5), k));
    return {u, q, index};
}

template <bool Inverse>
struct Cbrt {
    static constexpr int kBlock = 16;
    const int32_t* word = Inverse ? &_ZEL_THISFUNC_NAME<Kernel::InvCbrtEP> : &_ZEL_THISFUNC_NAME<Kernel::CbrtEP>;
    // Lanes flagged in rare still get a value, but a meaningless one that must be replaced through
    // rare(). For x = 8: e = 130, q = 43, rem = 0, S = 2, y0 = 2 cbrt(1.015625) = 2.01036, u =
    // -0.01538, and the result is about 2.00005.
    [[gnu::always_inline]] __m256 eval(__m256 x, __m256& rare) const {
        const __m256i X = asI(x);
        rare = rareNotNormal(X);
        const CbrtReduce r = cbrtReduce(X, rare);
        // S = +-2^(q - 42), or +-2^(42 - q) for the inverse.
        const __m256i field = Inverse ? _mm256_sub_epi32(i8(169), r.q) : _mm256_add_epi32(r.q, i8(85));
        const __m256 S = asF(_mm256_or_si256(_mm256_and_si256(X, i8(0x80000000)), _mm256_slli_epi32(field, 23)));
        const __m256 y0 = _mm256_mul_ps(S, _mm256_i32gather_ps(Inverse ? kBInv : kB, r.index, 4));
        return _mm256_fmadd_ps(_mm256_mul_ps(r.u, y0), f8(Inverse ? -kThird : kThird), y0);
    }
    int32_t rare(const float* x, float* o) const {
        return Inverse ? vsinvcbrt_cout_rare(x, o) : vscbrt_cout_rare(x, o);
    }
};

// Unlike Cbrt, this evaluates a cubic in m itself over [1, 2), so it needs no c_k and no gather.
// The sign bit is never used, so negative x gives |x|^(2/3).
struct Pow2o3 {
    static constexpr int kBlock = 32;
    const int32_t* word = &_ZEL_THISFUNC_NAME<Kernel::Pow2o3EP>;
    [[gnu::always_inline]] __m256 eval(__m256 x, __m256& rare) const {
        const __m256i X = asI(x);
        rare = rareNotNormal(X);
        const __m256 m = asF(_mm256_or_si256(_mm256_and_si256(X, i8(0x007fffff)), i8(0x3f800000)));
        __m256 p = _mm256_fmadd_ps(f8(0.020969580858945847f), m, f8(-0.16102907061576843f));
        p = _mm256_fmadd_ps(p, m, f8(0.92372727394104f));
        p = _mm256_fmadd_ps(p, m, f8(0.21638375520706177f));
        const __m256i e = _mm256_and_si256(_mm256_srli_epi32(X, 23), i8(0xff));
        // The mask turns the -1 of a zero exponent field into 255, so rem stays within 0 to 2 even
        // in rare lanes.
        const __m256i e1 = _mm256_and_si256(_mm256_sub_epi32(e, i8(1)), i8(255));
        // 5462/16384 is slightly above 1/3; the excess stays below 1/3 up to e1 = 255, so the
        // shift yields the exact floor.
        const __m256i q = _mm256_srli_epi32(_mm256_mullo_epi32(e1, i8(5462)), 14);
        const __m256i rem = _mm256_sub_epi32(e1, _mm256_mullo_epi32(q, i8(3)));
        // Shifting q by 24 rather than 23 adds 2q to the exponent field, so S = 2^(2q - 84). For x
        // = 8, q = 43 gives S = 4.
        const __m256 S = asF(_mm256_add_epi32(_mm256_slli_epi32(q, 24), i8(0x15800000)));
        const __m256 W = _mm256_permutevar8x32_ps(_mm256_setr_ps(kW[0], kW[1], kW[2], 0, 0, 0, 0, 0), rem);
        return _mm256_mul_ps(_mm256_mul_ps(W, S), p);
    }
    int32_t rare(const float* x, float* o) const { return vspow2o3_cout_rare(x, o); }
};

// floor(E / 3) for any int E.
inline int floorDiv3(int E) { return E >= 0 ? E / 3 : -((2 - E) / 3); }

}  // namespace
}  // namespace vok::vm

using namespace vok::vm;

// The EP power entry also sends exponent 0x3eaaaaab here, so a change to this kernel changes those
// powers too; negative x gets its real root.
extern "C" StatusCode own_voks_sCbrt_Q5EPnnn(const float* src, float* dst, int32_t len) {
    return runKernel(Cbrt<false>{}, src, dst, len);
}
extern "C" StatusCode own_voks_sInvCbrt_Q5EPnnn(const float* src, float* dst, int32_t len) {
    return runKernel(Cbrt<true>{}, src, dst, len);
}
extern "C" StatusCode own_voks_sPow2o3_Q5EPnnn(const float* src, float* dst, int32_t len) {
    return runKernel(Pow2o3{}, src, dst, len);
}

extern "C" int32_t vscbrt_cout_rare(const float* x, float* r) {
    const float v = *x;
    const uint32_t X = bitsOf(v);
    if ((X & 0x7f800000u) == 0x7f800000u) {
        *r = v + v;
        return 0;
    }
    if (v == 0.0f) {
        *r = v;
        return 0;
    }
    const bool denormal = (X & 0x7f800000u) == 0;
    // A denormal is scaled by 2^126 to become normal, and F = 2^-42 undoes it after the root. For
    // 2^-149: y = 2^-23, q = 34, rem = 1, S = 2^-8, and 2^-8 cbrt(2) 2^-42 is the root. Normal
    // input works too, with F = 1.
    const float y = denormal ? v * floatOf(0x7e800000u) : v;  // 2^126
    const float F = denormal ? floatOf(0x2a800000u) : 1.0f;   // 2^-42
    const uint32_t Y = bitsOf(y);
    const int k = int(Y >> 18) & 31;
    const float d = floatOf((Y & 0x007fffffu) | 0xbf800000u) - floatOf((Y & 0x007e0000u) | 0xbf820000u);
    const float u = kA[k] * d;
    const int e = int(Y >> 23) & 0xff;
    const int q = (e * 1365) >> 12;
    const int rem = e - 1 - 3 * q;
    const float S = floatOf((Y & 0x80000000u) | (uint32_t(q + 85) << 23));
    // Series of ((1 + u)^(1/3) - 1)/u: 1/3, -1/9, 5/81, -10/243. The small terms and Sl are summed
    // before Sh, so that their low bits survive.
    float p = -0.041152264922857285f * u + 0.06172839552164078f;
    p = p * u - 0.1111111119389534f;
    p = p * u + 0.3333333432674408f;
    const float Sh = S * kCbrtPairs[2 * (32 * rem + k)];
    const float Sl = S * kCbrtPairs[2 * (32 * rem + k) + 1];
    *r = (((p * (u * Sh)) + Sl) + Sh) * F;
    return 0;
}

extern "C" int32_t vsinvcbrt_cout_rare(const float* x, float* r) {
    const float v = *x;
    const uint32_t X = bitsOf(v);
    // NaN stays NaN, and an infinity gives a zero of its own sign.
    if ((X & 0x7f800000u) == 0x7f800000u) {
        *r = (X & 0x007fffffu) ? v / v : float(0.0 / double(v));
        return 0;
    }
    if (v == 0.0f) {
        *r = float(1.0 / double(v));
        return vok::StatusMathInfinityWarning;
    }
    // Float denormals are normal in double, so they need no scaling; the sign returns with scale.
    const double a = X >> 31 ? -double(v) : double(v);
    const Split s = splitDouble(a);
    // E is negative for |x| < 1, where plain division would round towards zero and make rem
    // negative: E = -149 must give q = -50, rem = 1.
    const int q = floorDiv3(s.E);
    const int rem = s.E - 3 * q;
    const double y = s.m * double(1 << rem);
    // The constant is 2^47 + 1, where doubles are 1/32 apart, so the sum rounds m to the nearest
    // 32nd and its low bits hold j: m = 1.5 gives 80 & 63 = 16. Rounding up to 2 gives j = 32, the
    // next rem's first entry or, for rem = 2, the final 0.5.
    const int j = int(bitsOf(s.m + 140737488355329.0) & 63);
    const double t = kInvCbrtT[32 * rem + j];
    const double yh = splitHead(y, 137438953472.0), yl = y - yh;  // 2^37
    const double t3 = t * (t * t);
    const double a1 = fmad(-t3, yh, 1.0);
    const double b = yl * t3;
    // rho = 1 - t^3 y, hence y^(-1/3) = t (1 - rho)^(-1/3) = t (1 + rho/3 + 2 rho^2/9 + ...). P
    // holds the series from 2/9 on.
    const double rho = a1 - b;
    const double ah = splitHead(a1, 137438953472.0), al = a1 - ah;
    static constexpr double kSeries[] = {0.10047703844314275, 0.11095911313417617, 0.1248285050618767,
                                         0.14403292171950535, 0.17283950617560911, 0.22222222222222693};
    double P = 0.09152383574483905;
    for (double c : kSeries) P = fmad(P, rho, c);
    // The two parts add up to 1/3. thirdHi has few significant bits, which keeps rounding out of
    // its product with the head; what the head omits is gathered in c.
    constexpr double thirdHi = 0.33333587646484375, thirdLo = -2.5431315104610494e-06;
    double c = (P * rho) * rho;
    c = fmad(rho, thirdLo, c);
    c = fmad(-b, thirdHi, c);
    c = fmad(al, thirdHi, c);
    const double w = (t * ah) * thirdHi;
    const double sum = t + w;
    // Recovers what rounding lost in t + w; this relies on w being smaller than t.
    const double err = (t - sum) + w;
    const double res = sum + fmad(t, c, err);
    const double scale = X >> 31 ? -pow2d(-q) : pow2d(-q);
    *r = float(res * scale);
    return 0;
}

extern "C" int32_t vspow2o3_cout_rare(const float* x, float* r) {
    const float v = *x;
    const uint32_t ax = bitsOf(v) & 0x7fffffffu;
    // Squaring covers all three cases: +0 for either zero, +infinity for either infinity, NaN for
    // NaN.
    if (ax >= 0x7f800000u || ax == 0) {
        *r = v * v;
        return 0;
    }
    const bool denormal = ax < 0x00800000u;
    const uint32_t a = denormal ? bitsOf(v * floatOf(0x71000000u)) & 0x7fffffffu : ax;  // 2^99
    const int e1 = int(a >> 23) - 1;
    int q = e1 / 3;  // e1 >= 0
    const int rem = e1 - 3 * q;
    // The scale 2^99 is 2^(3 * 33), so removing it lowers q by 33 and leaves rem alone. q may
    // become negative; the unsigned shift and addition below wrap to the right field: for 2^-149,
    // q = 25 - 33 = -8 and S = 2^-100.
    q -= denormal ? 33 : 0;
    const int k = int(a >> 18) & 31;
    const float m = floatOf((a & 0x007fffffu) | 0x3f800000u);
    const float c = floatOf((a & 0x007c0000u) + 0x3f820000u);
    const float u = (m - c) * kPow2o3R[k];
    // Series of ((1 + u)^(2/3) - 1)/u: 2/3, -1/9, 4/81, -7/243.
    float p = fmaf1(-0.02880658395588398f, u, 0.04938271641731262f);
    p = fmaf1(p, u, -0.1111111119389534f);
    p = fmaf1(p, u, 0.6666666865348816f);
    const float S = floatOf((uint32_t(q) << 24) + 0x15800000u);
    const float Sh = S * kPow2o3Pairs[2 * (32 * rem + k)];
    *r = Sh + fmaf1(S, kPow2o3Pairs[2 * (32 * rem + k) + 1], Sh * (u * p));
    return 0;
}
