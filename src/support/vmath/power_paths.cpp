// The power kernels' exact paths: exponent 0 (fill with 1.0), exponent 1
// (copy) and small integer exponents (a chain of rounded products). No
// logarithm, no rare lanes; each runs the checks and the environment
// handling of every kernel and returns StatusOk once the checks pass.
#include "support/vmath/vmath_core.h"

namespace vok::vm {

namespace {

[[gnu::noinline]] StatusCode fillOnes(float* dst, int32_t len) {
    const __m256 one = f8(1.0f);
    int32_t i = 0;
    for (; i + 8 <= len; i += 8) _mm256_storeu_ps(dst + i, one);
    if (i < len) _mm256_maskstore_ps(dst + i, laneMask(len - i), one);
    return StatusOk;
}

// Moves the bits without any arithmetic, so NaN payloads and signalling
// NaNs arrive unchanged.
[[gnu::noinline]] StatusCode copyBits(const float* src, float* dst, int32_t len) {
    int32_t i = 0;
    for (; i + 8 <= len; i += 8) _mm256_storeu_ps(dst + i, _mm256_loadu_ps(src + i));
    if (i < len) {
        const __m256i m = laneMask(len - i);
        _mm256_maskstore_ps(dst + i, m, _mm256_maskload_ps(src + i, m));
    }
    return StatusOk;
}

struct Product {
    static constexpr int kBlock = 32;
    int n;
    const int32_t* word;
    __m256 eval(__m256 x, __m256& rare) const {
        __m256 p = x;
        for (int k = 1; k < n; ++k) p = _mm256_mul_ps(p, x);
        rare = _mm256_setzero_ps();
        return p;
    }
    int32_t rare(const float*, float*) const { return 0; }
};

}  // namespace

StatusCode powFill(const float* src, float* dst, int32_t len) {
    if (const StatusCode s = checkArgs(src, dst, len)) return s;
    return inForcedEnv([&] { return fillOnes(dst, len); });
}

StatusCode powCopy(const float* src, float* dst, int32_t len) {
    if (const StatusCode s = checkArgs(src, dst, len)) return s;
    return inForcedEnv([&] { return copyBits(src, dst, len); });
}

StatusCode powProduct(const float* src, float* dst, int32_t len, int n) {
    return runKernel(Product{n, nullptr}, src, dst, len);
}

}  // namespace vok::vm
