// Reciprocal, inverse square root, square root and x^1.5 kernels in the LA,
// HA and EP variants. Each starts from the processor's reciprocal or
// reciprocal-square-root estimate (the HA reciprocal divides) and refines it
// by its own number of fused steps; the elements outside the fast range go
// to the shared scalar rare paths.
#include "support/vmath/vmath_core.h"

namespace vok::vm {

namespace {

using Fast = __m256 (*)(__m256 x, __m256& rare);
using Rare = int32_t (*)(const float* x, float* r);

template <Kernel Id, int Block, Fast F, Rare R>
struct OneArg {
    static constexpr int kBlock = Block;
    const int32_t* word = &_ZEL_THISFUNC_NAME<Id>;
    [[gnu::always_inline]] __m256 eval(__m256 x, __m256& rare) const { return F(x, rare); }
    int32_t rare(const float* x, float* r) const { return R(x, r); }
};

template <Kernel Id, int Block, Fast F, Rare R>
StatusCode run(const float* src, float* dst, int32_t len) {
    return runKernel(OneArg<Id, Block, F, R>{}, src, dst, len);
}

// Rare tests on the bit pattern X.

// Zero, denormal, |x| above the float 0x7dffe800 + 0x00800000, infinite, NaN.
[[gnu::always_inline]] inline __m256 rareForReciprocal(__m256 x) {
    const __m256i a = _mm256_and_si256(_mm256_sub_epi32(asI(x), i8(0x00800000)), i8(0x7fffffff));
    return asF(_mm256_cmpgt_epi32(a, i8(0x7dffe800)));
}
// Not a positive normal finite float: X - 0x80800000 > 0xfeffffff, signed.
[[gnu::always_inline]] inline __m256 rareForRoot(__m256 x) {
    return asF(_mm256_cmpgt_epi32(_mm256_sub_epi32(asI(x), i8(0x80800000)), i8(0xfeffffff)));
}
// x^1.5: X outside 0x16000000 .. 0x69800000, signed.
[[gnu::always_inline]] inline __m256 rareForPow3o2(__m256 x) {
    const __m256i X = asI(x);
    return asF(_mm256_or_si256(_mm256_cmpgt_epi32(i8(0x16000000), X), _mm256_cmpgt_epi32(X, i8(0x69800000))));
}

// ---- reciprocal

[[gnu::always_inline]] inline __m256 invLA(__m256 x, __m256& rare) {
    rare = rareForReciprocal(x);
    const __m256 r0 = _mm256_rcp_ps(x);
    return _mm256_fmadd_ps(_mm256_fnmadd_ps(x, r0, f8(1.0f)), r0, r0);
}
[[gnu::always_inline]] inline __m256 invHA(__m256 x, __m256& rare) {
    rare = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_EQ_OQ);
    return _mm256_div_ps(f8(1.0f), x);
}
[[gnu::always_inline]] inline __m256 invEP(__m256 x, __m256& rare) {
    rare = rareForReciprocal(x);
    return _mm256_rcp_ps(x);
}

// ---- inverse square root

// 0.5 r0 (3 - x r0^2); the EP variant is the same formula.
[[gnu::always_inline]] inline __m256 invSqrtLA(__m256 x, __m256& rare) {
    rare = rareForRoot(x);
    const __m256 r0 = _mm256_rsqrt_ps(x);
    const __m256 t = _mm256_fmadd_ps(_mm256_mul_ps(x, r0), r0, f8(-3.0f));
    return _mm256_mul_ps(t, _mm256_mul_ps(r0, f8(-0.5f)));
}
// The estimate cut to 8 fraction bits (so r0^2 is exact), then
// r0 (1 + e)^(-1/2) to third order in e = x r0^2 - 1.
[[gnu::always_inline]] inline __m256 invSqrtHA(__m256 x, __m256& rare) {
    rare = rareForRoot(x);
    const __m256 r0 = _mm256_and_ps(_mm256_rsqrt_ps(x), asF(i8(0xffff8000)));
    const __m256 e = _mm256_fmsub_ps(x, _mm256_mul_ps(r0, r0), f8(1.0f));
    __m256 p = _mm256_fmadd_ps(f8(-0.3125f), e, f8(0.375f));
    p = _mm256_fmsub_ps(e, p, f8(0.5f));
    return _mm256_fmadd_ps(r0, _mm256_mul_ps(e, p), r0);
}

// ---- square root

[[gnu::always_inline]] inline __m256 sqrtLA(__m256 x, __m256& rare) {
    rare = rareForRoot(x);
    const __m256 r0 = _mm256_rsqrt_ps(x);
    const __m256 s0 = _mm256_mul_ps(r0, x);
    const __m256 h = _mm256_mul_ps(r0, f8(0.5f));
    return _mm256_fmadd_ps(h, _mm256_fnmadd_ps(s0, s0, x), s0);
}
// One coupled step from the estimate r0 for s = sqrt(x) and h = 1/(2 sqrt(x)).
struct Coupled {
    __m256 s1, h1;
};
[[gnu::always_inline]] inline Coupled coupledStep(__m256 x, __m256 r0) {
    const __m256 s0 = _mm256_mul_ps(r0, x);
    const __m256 h0 = _mm256_mul_ps(r0, f8(0.5f));
    const __m256 g = _mm256_fnmadd_ps(h0, s0, f8(0.5f));
    return {_mm256_fmadd_ps(s0, g, s0), _mm256_fmadd_ps(h0, g, h0)};
}

// The coupled step, then the fused residual x - s1^2.
[[gnu::always_inline]] inline __m256 sqrtHA(__m256 x, __m256& rare) {
    rare = rareForRoot(x);
    const Coupled c = coupledStep(x, _mm256_or_ps(_mm256_rsqrt_ps(x), rare));
    return _mm256_fmadd_ps(c.h1, _mm256_fnmadd_ps(c.s1, c.s1, x), c.s1);
}
[[gnu::always_inline]] inline __m256 sqrtEP(__m256 x, __m256& rare) {
    rare = rareForRoot(x);
    return _mm256_mul_ps(_mm256_or_ps(_mm256_rsqrt_ps(x), rare), x);
}

// ---- x^1.5

[[gnu::always_inline]] inline __m256 pow3o2LA(__m256 x, __m256& rare) {
    rare = rareForPow3o2(x);
    const __m256 r0 = _mm256_rsqrt_ps(x);
    const __m256 s0 = _mm256_mul_ps(x, r0);
    const __m256 h = _mm256_mul_ps(r0, f8(0.5f));
    const __m256 e = _mm256_fnmadd_ps(h, s0, f8(0.5f));
    return _mm256_mul_ps(_mm256_fmadd_ps(s0, e, s0), x);
}
// x sqrt(x) with the residual x r / (2 sqrt(x)) folded into the last step.
[[gnu::always_inline]] inline __m256 pow3o2HA(__m256 x, __m256& rare) {
    rare = rareForPow3o2(x);
    const Coupled c = coupledStep(x, _mm256_rsqrt_ps(x));
    const __m256 r = _mm256_fnmadd_ps(c.s1, c.s1, x);
    return _mm256_fmadd_ps(c.s1, x, _mm256_mul_ps(r, _mm256_mul_ps(x, c.h1)));
}
[[gnu::always_inline]] inline __m256 pow3o2EP(__m256 x, __m256& rare) {
    rare = rareForPow3o2(x);
    return _mm256_mul_ps(_mm256_mul_ps(_mm256_rsqrt_ps(x), x), x);
}

}  // namespace
}  // namespace vok::vm

using namespace vok::vm;
using vok::vm::Kernel;

#define VOK_ONE_ARG(name, id, block, fast, rare)                                \
    extern "C" StatusCode name(const float* src, float* dst, int32_t len) {     \
        return run<Kernel::id, block, fast, rare>(src, dst, len);               \
    }

VOK_ONE_ARG(own_voks_sInv_Q5LAynn, InvLA, 32, invLA, vsinv_cout_rare)
VOK_ONE_ARG(own_voks_sInvSqrt_Q5LAynn, InvSqrtLA, 32, invSqrtLA, vsinvsqrt_cout_rare)
VOK_ONE_ARG(own_voks_sSqrt_Q5LAynn, SqrtLA, 32, sqrtLA, vssqrt_cout_rare)
VOK_ONE_ARG(own_voks_sPow3o2_Q5LAynn, Pow3o2LA, 32, pow3o2LA, vspow3o2_cout_rare)
VOK_ONE_ARG(own_voks_sInv_Q5HAynn, InvHA, 32, invHA, vsinv_cout_rare)
VOK_ONE_ARG(own_voks_sInvSqrt_Q5HAynn, InvSqrtHA, 32, invSqrtHA, vsinvsqrt_cout_rare)
VOK_ONE_ARG(own_voks_sSqrt_Q5HAynn, SqrtHA, 32, sqrtHA, vssqrt_cout_rare)
VOK_ONE_ARG(own_voks_sPow3o2_Q5HAynn, Pow3o2HA, 16, pow3o2HA, vspow3o2_cout_rare)
VOK_ONE_ARG(own_voks_sInv_Q5EPnnn, InvEP, 32, invEP, vsinv_cout_rare)
VOK_ONE_ARG(own_voks_sInvSqrt_Q5EPnnn, InvSqrtEP, 32, invSqrtLA, vsinvsqrt_cout_rare)
VOK_ONE_ARG(own_voks_sSqrt_Q5EPnnn, SqrtEP, 32, sqrtEP, vssqrt_cout_rare)
VOK_ONE_ARG(own_voks_sPow3o2_Q5EPnnn, Pow3o2EP, 32, pow3o2EP, vspow3o2_cout_rare)

#undef VOK_ONE_ARG
