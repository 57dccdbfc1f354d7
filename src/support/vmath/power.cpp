// The power kernels in their three accuracy variants, the accuracy table and
// the power entry. Each kernel first serves the exponents that a cheaper
// exact or near-exact method covers (its own set, see the dispatchers), and
// computes every other exponent through its general path:
//   LA: exp(b ln x) in single precision with a 65-node logarithm table;
//   HA: the same in double precision with 513 logarithms and 2048 powers of
//       two, rounded to single once;
//   EP: single precision with polynomials only.
// The elements a general path cannot serve go to vspowx_cout_rare.
#include "support/vmath/tables.inc"
#include "support/vmath/vmath_core.h"

namespace vok::vm {

namespace {

// Lanes whose x is +-0, denormal, negative, infinite, NaN or the largest
// finite float: X - 0x80800000 >= 0xfeffffff as signed integers.
[[gnu::always_inline]] inline __m256i rareBase(__m256i X) {
    return _mm256_cmpgt_epi32(_mm256_sub_epi32(X, i8(0x80800000)), i8(0xfefffffe));
}

inline bool nonFinite(float b) { return (bitsOf(b) & 0x7fffffffu) >= 0x7f800000u; }

// ---------------------------------------------------------------- LA

// vspowx_data of the LA kernel: the general path's constants (bit patterns)
// and the logarithm triples {Lhi, Llo, r}.
struct VsPowxLA {
    float split = floatOf(0x45800800);    // 4097
    float ln2hiLog = floatOf(0x3f317000);
    float ln2loLog = floatOf(0x3805fdf4);
    float third = floatOf(0x3eaaaaab);
    float log2e = floatOf(0x3fb8aa3b);
    float shifter = floatOf(0x4b400000);  // 1.5 * 2^23
    float ln2hiExp = floatOf(0x3f317200);
    float ln2loExp = floatOf(0x35bfbe8e);
    float e1 = floatOf(0x3f7ffffe), e2 = floatOf(0x3effff34), e3 = floatOf(0x3e2aacac);
    float e4 = floatOf(0x3d2b8392), e5 = floatOf(0x3c07d9fe);
    uint32_t limit = 0x42819f00;          // |ph| <= 64.810546875
};
constexpr VsPowxLA vspowx_data_la{};
constexpr const float (&kLogTriples)[195] = gen::laLogTriples;

// The {Lhi, Llo} pairs of the triples at float offsets j3, as 64-bit lanes:
// lanes 0-3 in lo, 4-7 in hi. One scalar 8-byte load per lane (faster here
// than gather instructions).
[[gnu::always_inline]] inline void logPairs(__m256i j3, __m256i& lo, __m256i& hi) {
    alignas(32) int32_t idx[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(idx), j3);
    auto at = [&](int lane) {
        long long v;
        __builtin_memcpy(&v, kLogTriples + idx[lane], 8);
        return v;
    };
    lo = _mm256_setr_epi64x(at(0), at(1), at(2), at(3));
    hi = _mm256_setr_epi64x(at(4), at(5), at(6), at(7));
}

struct PowLA {
    static constexpr int kBlock = 32;
    float b;
    const int32_t* word = &_ZEL_THISFUNC_NAME<Kernel::PowxLA>;
    __m256 bh{}, bl{}, allRare{};

    void prepare() {
        const float t = b * vspowx_data_la.split;
        const float h = t - (t - b);
        bh = f8(h);
        bl = f8(b - h);
        allRare = nonFinite(b) ? asF(i8(0xffffffff)) : _mm256_setzero_ps();
    }

    [[gnu::always_inline]] __m256 eval(__m256 x, __m256& rare) const {
        const VsPowxLA& c = vspowx_data_la;
        const __m256i X = asI(x);
        const __m256i mant = _mm256_and_si256(X, i8(0x007fffff));
        // Triple j = round-half-up(fraction * 64), 12 bytes apart: {Lhi, Llo}
        // as one 64-bit load per lane.
        const __m256i j = _mm256_srli_epi32(_mm256_add_epi32(mant, i8(0x00010000)), 17);
        const __m256i j3 = _mm256_add_epi32(j, _mm256_add_epi32(j, j));
        __m256i p0, p1;
        logPairs(j3, p0, p1);
        const __m256 pairs0 = asF(p0), pairs1 = asF(p1);
        const __m256 lhi = asF(_mm256_permute4x64_epi64(asI(_mm256_shuffle_ps(pairs0, pairs1, 0x88)), 0xd8));
        const __m256 llo = asF(_mm256_permute4x64_epi64(asI(_mm256_shuffle_ps(pairs0, pairs1, 0xdd)), 0xd8));
        // r = round(16384 / (64 + j)) / 256, the triple's third member, computed
        // (the quotient is never within rounding error of a half).
        const __m256 r = _mm256_mul_ps(
            _mm256_round_ps(_mm256_div_ps(f8(16384.0f), _mm256_add_ps(_mm256_cvtepi32_ps(j), f8(64.0f))),
                            _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC),
            f8(1.0f / 256));
        const __m256 e = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(X, 23), i8(127)));
        const __m256 m = asF(_mm256_or_si256(mant, i8(0x3f800000)));
        const __m256 mh = _mm256_and_ps(m, asF(i8(0x7fffc000)));
        const __m256 ml = _mm256_sub_ps(m, mh);
        // ln x = e ln2 - ln r + ln(1 + u), u = r m - 1 = uh + v.
        const __m256 uh = _mm256_fmadd_ps(r, mh, f8(-1.0f));
        const __m256 A = _mm256_fmadd_ps(e, f8(c.ln2hiLog), _mm256_add_ps(lhi, uh));
        const __m256 B = _mm256_fmadd_ps(e, f8(c.ln2loLog), llo);
        const __m256 v = _mm256_mul_ps(r, ml);
        const __m256 u = _mm256_add_ps(uh, v);
        __m256 P = _mm256_fmadd_ps(_mm256_fmadd_ps(u, f8(-0.25f), f8(c.third)), u, f8(-0.5f));
        P = _mm256_fmadd_ps(P, _mm256_mul_ps(u, u), B);
        // Near 1 (0.9921875 < x < 1.015625) v joins the head instead of the tail.
        const __m256 near = asF(_mm256_cmpgt_epi32(_mm256_add_epi32(X, i8(0x407e0000)), i8(0x7ffc0000)));
        const __m256 hi = _mm256_add_ps(A, _mm256_and_ps(near, v));
        const __m256 lo = _mm256_add_ps(_mm256_andnot_ps(near, v), P);
        const __m256 y = _mm256_add_ps(hi, lo);
        const __m256 s = _mm256_mul_ps(y, f8(c.split));
        const __m256 yh = _mm256_sub_ps(_mm256_add_ps(y, s), s);
        const __m256 yl = _mm256_add_ps(lo, _mm256_sub_ps(hi, yh));
        // b ln x = ph + pl; k = round(ph log2 e) sits in K's low mantissa bits.
        const __m256 ph = _mm256_mul_ps(yh, bh);
        const __m256 K = _mm256_fmadd_ps(ph, f8(c.log2e), f8(c.shifter));
        const __m256 k = _mm256_sub_ps(K, f8(c.shifter));
        const __m256 pl = _mm256_fmadd_ps(yl, bh, _mm256_fmadd_ps(yh, bl, _mm256_mul_ps(yl, bl)));
        __m256 z = _mm256_fnmadd_ps(k, f8(c.ln2hiExp), ph);
        z = _mm256_fnmadd_ps(k, f8(c.ln2loExp), z);
        z = _mm256_add_ps(pl, z);
        __m256 q = _mm256_fmadd_ps(z, f8(c.e5), f8(c.e4));
        q = _mm256_fmadd_ps(q, z, f8(c.e3));
        q = _mm256_fmadd_ps(q, z, f8(c.e2));
        q = _mm256_fmadd_ps(q, z, f8(c.e1));
        q = _mm256_fmadd_ps(q, z, f8(1.0f));
        const __m256i absPh = _mm256_and_si256(asI(ph), i8(0x7fffffff));
        rare = _mm256_or_ps(_mm256_or_ps(asF(rareBase(X)), allRare),
                            asF(_mm256_cmpgt_epi32(absPh, i8(c.limit))));
        return asF(_mm256_add_epi32(asI(q), _mm256_slli_epi32(asI(K), 23)));
    }
    int32_t rare(const float* x, float* r) const { return vspowx_cout_rare(x, &b, r); }
};

// ---------------------------------------------------------------- HA

struct VsPowxHA {
    double c2 = doubleOf(0xBFDFFFFFFFFFF81Full);
    double c3 = doubleOf(0x3FD55555555543C5ull);
    double ln2 = doubleOf(0x3FE62E42FEFA39EFull);
    double toExp = doubleOf(0x40A71547652B82FEull);  // 2048 / ln 2
    double shifter = 6755399441055744.0;             // 1.5 * 2^52
    double c = doubleOf(0x3F362F3904051FA1ull);
    uint64_t mBits = 0x3F50000000000000ull;          // exponent of 2^-10
    uint64_t limit = 0x4059FE36FFFFFFFFull;          // |y| < 103.97210693359375
};
constexpr VsPowxHA vspowx_data_ha{};
constexpr const double (&kHaLog)[513] = gen::haLogTab;
constexpr const double (&kHaExp)[2048] = gen::haExpTab;

// Four table entries by one scalar load per lane.
[[gnu::always_inline]] inline __m256d load4(const double* base, __m128i index) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm256_setr_pd(base[i[0]], base[i[1]], base[i[2]], base[i[3]]);
}

// The 32-bit low halves of four 64-bit lanes.
[[gnu::always_inline]] inline __m128i lowHalves(__m256i v) {
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
}
[[gnu::always_inline]] inline __m128i highHalves(__m256i v) {
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(1, 3, 5, 7, 0, 0, 0, 0)));
}

struct PowHA {
    static constexpr int kBlock = 16;
    float b;
    const int32_t* word = &_ZEL_THISFUNC_NAME<Kernel::PowxHA>;
    __m256d bd{};
    __m256 allRare{};

    void prepare() {
        bd = _mm256_set1_pd(double(b));
        allRare = nonFinite(b) ? asF(i8(0xffffffff)) : _mm256_setzero_ps();
    }

    // Four lanes: x widened, the rounded reciprocal r of m = 2^-10 (1 + f)
    // and the float exponent e. Returns the result; yBits gets |y|'s pattern.
    [[gnu::always_inline]] __m128 four(__m128 x, __m256d r, __m128i e, __m256i& absY) const {
        const VsPowxHA& c = vspowx_data_ha;
        const __m256d xd = _mm256_cvtps_pd(x);
        const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(
            _mm256_and_si256(_mm256_castpd_si256(xd), _mm256_set1_epi64x(0x000fffffffffffffll)),
            _mm256_set1_epi64x(int64_t(c.mBits))));
        const __m256d u = _mm256_fmsub_pd(m, r, _mm256_set1_pd(1.0));
        // E = e + 1 when r <= 724 (the table then holds -ln(r/512)).
        const __m256d low = _mm256_and_pd(_mm256_cmp_pd(r, _mm256_set1_pd(724.0), _CMP_LE_OQ), _mm256_set1_pd(1.0));
        const __m256d E = _mm256_add_pd(_mm256_cvtepi32_pd(e), low);
        const __m256d p = _mm256_fmadd_pd(_mm256_mul_pd(u, u), _mm256_fmadd_pd(_mm256_set1_pd(c.c3), u, _mm256_set1_pd(c.c2)), u);
        const __m128i ri = _mm_sub_epi32(_mm256_cvttpd_epi32(r), _mm_set1_epi32(512));
        const __m256d T = load4(kHaLog, ri);
        const __m256d L = _mm256_fmadd_pd(E, _mm256_set1_pd(c.ln2), _mm256_add_pd(T, p));
        const __m256d y = _mm256_mul_pd(bd, L);
        const __m256d t = _mm256_mul_pd(y, _mm256_set1_pd(c.toExp));
        const __m256d sh = _mm256_add_pd(_mm256_sub_pd(t, _mm256_set1_pd(0.5)), _mm256_set1_pd(c.shifter));
        const __m256d nd = _mm256_sub_pd(sh, _mm256_set1_pd(c.shifter));
        const __m256d d = _mm256_sub_pd(t, nd);
        const __m128i n = lowHalves(_mm256_castpd_si256(sh));
        const __m128i j = _mm_and_si128(n, _mm_set1_epi32(2047));
        const __m128i k = _mm_srai_epi32(n, 11);
        const __m256d P = load4(kHaExp, j);
        const __m256d w = _mm256_fmadd_pd(P, _mm256_mul_pd(_mm256_set1_pd(c.c), d), P);
        const __m256i scaled = _mm256_add_epi64(_mm256_castpd_si256(w), _mm256_slli_epi64(_mm256_cvtepi32_epi64(k), 52));
        absY = _mm256_and_si256(_mm256_castpd_si256(y), _mm256_set1_epi64x(0x7fffffffffffffffll));
        return _mm256_cvtpd_ps(_mm256_castsi256_pd(scaled));
    }

    [[gnu::always_inline]] __m256 eval(__m256 x, __m256& rare) const {
        const __m256i X = asI(x);
        const __m256 e = asF(_mm256_sub_epi32(_mm256_srli_epi32(X, 23), i8(127)));
        // m rounded to single is 2^-10 (1 + f) with f the float's own fraction.
        const __m256 mf = asF(_mm256_or_si256(_mm256_and_si256(X, i8(0x007fffff)), i8(0x3a800000)));
        const __m256 rc = _mm256_rcp_ps(mf);
        const __m256d r0 = _mm256_round_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(rc)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d r1 = _mm256_round_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(rc, 1)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        __m256i a0, a1;
        const __m128 lo = four(_mm256_castps256_ps128(x), r0, _mm256_castsi256_si128(asI(e)), a0);
        const __m128 hi = four(_mm256_extractf128_ps(x, 1), r1, _mm256_extractf128_si256(asI(e), 1), a1);
        const __m256i lim = _mm256_set1_epi64x(int64_t(vspowx_data_ha.limit));
        const __m256i big = _mm256_set_m128i(highHalves(_mm256_cmpgt_epi64(a1, lim)), highHalves(_mm256_cmpgt_epi64(a0, lim)));
        rare = _mm256_or_ps(_mm256_or_ps(asF(rareBase(X)), allRare), asF(big));
        return _mm256_set_m128(hi, lo);
    }
    int32_t rare(const float* x, float* r) const { return vspowx_cout_rare(x, &b, r); }
};

// ---------------------------------------------------------------- EP

struct VsPowxEP {
    uint32_t twoThirds = 0x3F2AAAAB;
    float c2 = floatOf(0xBF000000), c3 = floatOf(0x3EAAAD03), c4 = floatOf(0xBE7F0F0F);
    float c5 = floatOf(0x3E4B62C0), c6 = floatOf(0xBE424B46), c7 = floatOf(0x3E2B350C);
    float ln2hi = floatOf(0x3F317200), ln2lo = floatOf(0x35BFBE8E);
    float log2e = floatOf(0x3FB8AA3B), shifter = floatOf(0x4B400000), ln2 = floatOf(0x3F317218);
    float e3 = floatOf(0x3E2963AC), e2 = floatOf(0x3F00F2D6), e1 = floatOf(0x3F8003DE);
    uint32_t limit = 0x42AE9A00;  // |y| <= 87.30078125
};
constexpr VsPowxEP vspowx_data_ep{};

struct PowEP {
    static constexpr int kBlock = 32;
    float b;
    const int32_t* word = &_ZEL_THISFUNC_NAME<Kernel::PowxEP>;
    __m256 bv{}, allRare{};

    void prepare() {
        bv = f8(b);
        allRare = nonFinite(b) ? asF(i8(0xffffffff)) : _mm256_setzero_ps();
    }

    [[gnu::always_inline]] __m256 eval(__m256 x, __m256& rare) const {
        const VsPowxEP& c = vspowx_data_ep;
        const __m256i X = asI(x);
        // x = 2^k m with 2/3 <= m < 4/3.
        const __m256i d = _mm256_sub_epi32(X, i8(c.twoThirds));
        const __m256 kf = _mm256_cvtepi32_ps(_mm256_srai_epi32(d, 23));
        const __m256 m = asF(_mm256_add_epi32(_mm256_and_si256(d, i8(0x007fffff)), i8(c.twoThirds)));
        const __m256 u = _mm256_sub_ps(m, f8(1.0f));
        __m256 q = _mm256_fmadd_ps(f8(c.c7), u, f8(c.c6));
        q = _mm256_fmadd_ps(q, u, f8(c.c5));
        q = _mm256_fmadd_ps(q, u, f8(c.c4));
        q = _mm256_fmadd_ps(q, u, f8(c.c3));
        q = _mm256_fmadd_ps(q, u, f8(c.c2));
        const __m256 p = _mm256_fmadd_ps(_mm256_mul_ps(u, q), u, u);
        const __m256 L = _mm256_fmadd_ps(kf, f8(c.ln2hi), _mm256_fmadd_ps(kf, f8(c.ln2lo), p));
        const __m256 y = _mm256_mul_ps(bv, L);
        const __m256 s = _mm256_fmadd_ps(y, f8(c.log2e), f8(c.shifter));
        const __m256 nf = _mm256_sub_ps(s, f8(c.shifter));
        const __m256 r = _mm256_fnmadd_ps(nf, f8(c.ln2), y);
        const __m256 e = _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(f8(c.e3), r, f8(c.e2)), r, f8(c.e1)), r, f8(1.0f));
        const __m256i absY = _mm256_and_si256(asI(y), i8(0x7fffffff));
        rare = _mm256_or_ps(_mm256_or_ps(asF(rareBase(X)), allRare),
                            asF(_mm256_cmpgt_epi32(absY, i8(c.limit))));
        return asF(_mm256_add_epi32(asI(e), _mm256_slli_epi32(asI(s), 23)));
    }
    int32_t rare(const float* x, float* r) const { return vspowx_cout_rare(x, &b, r); }
};

// Exponent patterns.
constexpr uint32_t kZero = 0x00000000, kNegZero = 0x80000000, kOne = 0x3f800000;
constexpr uint32_t kMinusOne = 0xbf800000, kHalf = 0x3f000000, kMinusHalf = 0xbf000000;
constexpr uint32_t kThreeHalves = 0x3fc00000;
constexpr uint32_t kThird = 0x3eaaaaab, kMinusThird = 0xbeaaaaab, kTwoThirds = 0x3f2aaaab;

// -2, -3, -4: the product chain into dst, then the reciprocal in place.
int negativeSmallInteger(uint32_t b) {
    if (b == 0xc0000000u) return 2;
    if (b == 0xc0400000u) return 3;
    if (b == 0xc0800000u) return 4;
    return 0;
}

// The kernels an LA or EP power kernel hands exponents to.
struct Handover {
    StatusCode (*inv)(const float*, float*, int32_t);
    StatusCode (*sqrt)(const float*, float*, int32_t);
    StatusCode (*invSqrt)(const float*, float*, int32_t);
    StatusCode (*pow3o2)(const float*, float*, int32_t);
};

// The exponents LA and EP both serve without their general path; false when
// b is none of them.
bool sharedPaths(const float* src, uint32_t b, float* dst, int32_t len, const Handover& h, StatusCode& s) {
    if (b == kZero || b == kNegZero) s = powFill(src, dst, len);
    else if (b == kOne) s = powCopy(src, dst, len);
    else if (const int n = smallIntegerExponent(b)) s = powProduct(src, dst, len, n);
    else if (b == kMinusOne) s = h.inv(src, dst, len);
    else if (const int m = negativeSmallInteger(b)) {
        s = powProduct(src, dst, len, m);
        if (s == StatusOk) s = h.inv(dst, dst, len);
    }
    else if (b == kHalf) s = h.sqrt(src, dst, len);
    else if (b == kMinusHalf) s = h.invSqrt(src, dst, len);
    else if (b == kThreeHalves) s = h.pow3o2(src, dst, len);
    else return false;
    return true;
}

}  // namespace
}  // namespace vok::vm

using namespace vok::vm;

extern "C" StatusCode own_voks_sPowx_Q5LAynn(const float* src, float exponent, float* dst, int32_t len) {
    static constexpr Handover la = {own_voks_sInv_Q5LAynn, own_voks_sSqrt_Q5LAynn, own_voks_sInvSqrt_Q5LAynn,
                                    own_voks_sPow3o2_Q5LAynn};
    StatusCode s;
    if (sharedPaths(src, bitsOf(exponent), dst, len, la, s)) return s;
    return runKernel(PowLA{exponent}, src, dst, len);
}

extern "C" StatusCode own_voks_sPowx_Q5HAynn(const float* src, float exponent, float* dst, int32_t len) {
    const uint32_t b = bitsOf(exponent);
    if (b == kZero || b == kNegZero) return powFill(src, dst, len);
    if (b == kOne) return powCopy(src, dst, len);
    if (b == 0x40000000u) return powProduct(src, dst, len, 2);
    if (b == kMinusOne) return own_voks_sInv_Q5HAynn(src, dst, len);
    if (b == kHalf) return own_voks_sSqrt_Q5HAynn(src, dst, len);
    if (b == kMinusHalf) return own_voks_sInvSqrt_Q5HAynn(src, dst, len);
    if (b == kThreeHalves) return own_voks_sPow3o2_Q5HAynn(src, dst, len);
    return runKernel(PowHA{exponent}, src, dst, len);
}

extern "C" StatusCode own_voks_sPowx_Q5EPnnn(const float* src, float exponent, float* dst, int32_t len) {
    static constexpr Handover ep = {own_voks_sInv_Q5EPnnn, own_voks_sSqrt_Q5EPnnn, own_voks_sInvSqrt_Q5EPnnn,
                                    own_voks_sPow3o2_Q5EPnnn};
    const uint32_t b = bitsOf(exponent);
    StatusCode s;
    if (sharedPaths(src, b, dst, len, ep, s)) return s;
    if (b == kThird) return own_voks_sCbrt_Q5EPnnn(src, dst, len);
    if (b == kMinusThird) return own_voks_sInvCbrt_Q5EPnnn(src, dst, len);
    if (b == kTwoThirds) return own_voks_sPow2o3_Q5EPnnn(src, dst, len);
    return runKernel(PowEP{exponent}, src, dst, len);
}
