// Scalar helpers of the rare paths: fused multiply-adds through the FMA
// instructions (never a library call), and the split of a double into
// exponent and significand.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "support/vmath/vmath_core.h"

namespace vok::vm {

inline double fmad(double a, double b, double c) {
    return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}
inline float fmaf1(float a, float b, float c) {
    return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}

// 2^k for -1022 <= k <= 1023.
inline double pow2d(int k) { return doubleOf(uint64_t(k + 1023) << 52); }

// d = 2^E * m with m in [1, 2), for a positive normal double.
struct Split {
    int E;
    double m;
};
inline Split splitDouble(double d) {
    const uint64_t u = bitsOf(d);
    return {int((u >> 52) & 0x7ff) - 1023, doubleOf((u & 0x000fffffffffffffull) | 0x3ff0000000000000ull)};
}

// Veltkamp split of v with the factor s (2^27 + 1 or a power of two times v):
// head = v*s - (v*s - v).
inline double splitHead(double v, double s) {
    const double t = v * s;
    return t - (t - v);
}

}  // namespace vok::vm
