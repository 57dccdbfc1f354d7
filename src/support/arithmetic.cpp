// Float vector arithmetic with a constant. Every element is independent, so
// the block structure (8-lane pairs on the destination's 32-byte boundaries,
// 4-lane groups, single elements) decides speed only, never a result.
#include "support/arithmetic.h"

#include <immintrin.h>

#include "support/copy.h"

namespace {

struct Add {
    static __m256 op(__m256 a, __m256 v) { return _mm256_add_ps(a, v); }
    static __m128 op(__m128 a, __m128 v) { return _mm_add_ps(a, v); }
};
struct Sub {
    static __m256 op(__m256 a, __m256 v) { return _mm256_sub_ps(a, v); }
    static __m128 op(__m128 a, __m128 v) { return _mm_sub_ps(a, v); }
};

template <class Op>
struct Span {
    const float* src;
    float* dst;
    __m256 v8;
    __m128 v4;

    // Elements [from, to): groups of 4, then single elements.
    void groups(int32_t from, int32_t to) const {
        for (; to - from >= 4; from += 4) _mm_storeu_ps(dst + from, Op::op(_mm_loadu_ps(src + from), v4));
        singles(from, to);
    }
    void singles(int32_t from, int32_t to) const {
        // 4-byte accesses that need no alignment: dst may be off a 4-byte boundary.
        for (; from < to; ++from) {
            const __m128 a = _mm_castsi128_ps(_mm_loadu_si32(src + from));
            _mm_storeu_si32(dst + from, _mm_castps_si128(Op::op(a, v4)));
        }
    }
    // Elements [from, to), to - from a multiple of 16: blocks of two 8-lane vectors.
    void blocks(int32_t from, int32_t to) const {
        for (; from < to; from += 16) {
            const __m256 a = _mm256_loadu_ps(src + from), b = _mm256_loadu_ps(src + from + 8);
            _mm256_storeu_ps(dst + from, Op::op(a, v8));
            _mm256_storeu_ps(dst + from + 8, Op::op(b, v8));
        }
    }
};

template <class Op>
void applyConstant(const float* src, float value, float* dst, int32_t len) {
    const Span<Op> s{src, dst, _mm256_set1_ps(value), _mm_set1_ps(value)};
    if (len < 16) {
        s.groups(0, len);
        return;
    }
    if (len <= 28) {
        const int32_t b = len - len % 16;
        s.blocks(0, b);
        s.groups(b, len);
        return;
    }
    const auto d = reinterpret_cast<uintptr_t>(dst);
    if (d % 4 != 0) {
        s.groups(0, len);
        return;
    }
    const auto p = int32_t(d % 32 == 0 ? 0 : (32 - d % 32) / 4);
    if (len < p + 16) {
        s.groups(0, len);
        return;
    }
    const int32_t end = len - (len - p) % 16;
    s.singles(0, p);
    s.blocks(p, end);
    s.groups(end, len);
}

}  // namespace

extern "C" StatusCode q5_voksAddC_32f(const float* src, float value, float* dst, int32_t len) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (len < 1) return StatusBadSize;
    if (value == 0.0f)
        return q5_voksCopy_32s(reinterpret_cast<const int32_t*>(src), reinterpret_cast<int32_t*>(dst), len);
    applyConstant<Add>(src, value, dst, len);
    return StatusOk;
}

extern "C" StatusCode q5_voksSubC_32f(const float* src, float value, float* dst, int32_t len) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (len < 1) return StatusBadSize;
    if (value == 0.0f) return q5_voksCopy_32f(src, dst, len);
    applyConstant<Sub>(src, value, dst, len);
    return StatusOk;
}
