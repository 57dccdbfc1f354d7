// The power kernels' exact paths: exponent 0 (fill with 1.0), exponent 1
// (copy) and small integer exponents (a chain of rounded products). No
// logarithm, no rare lanes; each runs the checks and the environment
// handling of every kernel and returns StatusOk once the checks pass.
#include "support/vmath/vmath_core.h"

namespace vok::vm {

namespace {

// Elements taken singly so that p + head is 32-byte aligned, for a vector
// long enough to profit and a p that is a multiple of 4 bytes; else 0. The
// split changes no result.
int32_t alignHead(const float* p, int32_t len) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (len < 64 || (a & 3) != 0) return 0;
    return int32_t(((32 - (a & 31)) & 31) / 4);
}

[[gnu::noinline]] StatusCode fillOnes(float* dst, int32_t len) {
    const __m256 one = f8(1.0f);
    int32_t i = 0;
    for (const int32_t h = alignHead(dst, len); i < h; ++i) dst[i] = 1.0f;
    for (; i + 8 <= len; i += 8) _mm256_storeu_ps(dst + i, one);
    if (i < len) _mm256_maskstore_ps(dst + i, laneMask(len - i), one);
    return StatusOk;
}

// Moves the bits without any arithmetic (plain loads and stores, a single-
// element head to align dst), so NaN payloads and signalling NaNs arrive
// unchanged.
[[gnu::noinline]] StatusCode copyBits(const float* src, float* dst, int32_t len) {
    int32_t i = 0;
    for (const int32_t h = alignHead(dst, len); i < h; ++i) _mm_store_ss(dst + i, _mm_load_ss(src + i));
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
    if (const StatusCode s = checkArgs(src, dst, len)) return s;
    const Product k{n, nullptr};
    const int32_t h = alignHead(src, len);
    return inForcedEnv([&] {
        if (h) walkBlocks(k, src, dst, h);  // the head: one masked block
        return walkBlocks(k, src + h, dst + h, len - h);
    });
}

}  // namespace vok::vm
