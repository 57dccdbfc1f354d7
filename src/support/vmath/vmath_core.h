// What every vector-math kernel shares: the argument checks, the forced
// floating-point environment, the block walk with masked tails and the
// per-element rare path with its error hook.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "frame/internal.h"
#include "support/vmath/vmath.h"
#include "support/vmath/x87.h"

namespace vok::vm {

// ---- bit views

constexpr uint32_t bitsOf(float f) { return __builtin_bit_cast(uint32_t, f); }
constexpr float floatOf(uint32_t u) { return __builtin_bit_cast(float, u); }
constexpr uint64_t bitsOf(double d) { return __builtin_bit_cast(uint64_t, d); }
constexpr double doubleOf(uint64_t u) { return __builtin_bit_cast(double, u); }

inline __m256 f8(float v) { return _mm256_set1_ps(v); }
inline __m256i i8(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }
inline __m256 asF(__m256i v) { return _mm256_castsi256_ps(v); }
inline __m256i asI(__m256 v) { return _mm256_castps_si256(v); }

// The quiet NaN with the sign bit set that an invalid operation produces;
// computed at run time so that the compiler does not fold it to another NaN.
inline double defaultNaN() {
    double z = 0.0;
    asm("" : "+x"(z));
    return z / z;
}
inline float defaultNaNf() {
    float z = 0.0f;
    asm("" : "+x"(z));
    return z / z;
}

// ---- identity words: one zero word per kernel, whose address names the
// kernel to the error hook.

enum class Kernel : int {
    PowxLA, PowxHA, PowxEP,
    InvLA, InvSqrtLA, SqrtLA, Pow3o2LA,
    InvHA, InvSqrtHA, SqrtHA, Pow3o2HA,
    InvEP, InvSqrtEP, SqrtEP, Pow3o2EP,
    CbrtEP, InvCbrtEP, Pow2o3EP,
};
template <Kernel K>
inline constinit const int32_t _ZEL_THISFUNC_NAME = 0;

// ---- lane masks: row n has lanes 0..n-1 all ones (row 9 is all zero); a
// final block of n elements loads and stores through row n. One table serves
// loads and stores alike.

alignas(32) inline constexpr int32_t bm[10][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},         {-1, 0, 0, 0, 0, 0, 0, 0},
    {-1, -1, 0, 0, 0, 0, 0, 0},       {-1, -1, -1, 0, 0, 0, 0, 0},
    {-1, -1, -1, -1, 0, 0, 0, 0},     {-1, -1, -1, -1, -1, 0, 0, 0},
    {-1, -1, -1, -1, -1, -1, 0, 0},   {-1, -1, -1, -1, -1, -1, -1, 0},
    {-1, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 0},
};
inline __m256i laneMask(int n) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(bm[n])); }

// Value of the lanes of a final block that lie past the end: on every
// kernel's fast path.
inline constexpr float kFill = 0.75f;

// ---- floating-point environment

constexpr uint32_t kMxcsrControl = 0xffc0;   // bits 6 to 15
constexpr uint32_t kMxcsrDefault = 0x1f80;   // all masked, nearest, no DAZ/FTZ
constexpr uint32_t kMxcsrFlags = 0x3f;
constexpr uint32_t kMxcsrFlagsButPrecision = 0x1f;

struct FpEnv {
    uint32_t mxcsr;
    uint16_t cw;
    bool cwChanged;
    bool mxcsrChanged;
};

inline FpEnv enterEnv() {
    FpEnv e;
    e.cw = x87ControlWord();
    e.cwChanged = (e.cw & 0x3f) != 0x3f;
    if (e.cwChanged) {
        x87ClearExceptions();
        x87LoadControlWord(uint16_t(e.cw | 0x3f));
    }
    e.mxcsr = _mm_getcsr();
    e.mxcsrChanged = (e.mxcsr & kMxcsrControl) != kMxcsrDefault;
    if (e.mxcsrChanged) _mm_setcsr(kMxcsrDefault | (e.mxcsr & kMxcsrFlags));
    return e;
}

inline void leaveEnv(const FpEnv& e) {
    x87ClearExceptions();
    if (e.cwChanged) x87LoadControlWord(e.cw);
    if (e.mxcsrChanged) {
        _mm_setcsr(e.mxcsr);
    } else {
        const uint32_t now = _mm_getcsr();
        if (now & kMxcsrFlagsButPrecision) _mm_setcsr(now & ~kMxcsrFlagsButPrecision);
    }
}

inline StatusCode checkArgs(const void* src, const void* dst, int32_t len) {
    if (len < 1) return StatusBadSize;
    if (!src || !dst) return StatusNullPointer;
    return StatusOk;
}

// Runs work() (a non-inlined call, so that no arithmetic moves across the
// environment switches) between entering and leaving the forced environment.
template <typename Work>
inline StatusCode inForcedEnv(Work&& work) {
    const FpEnv env = enterEnv();
    const StatusCode s = work();
    leaveEnv(env);
    return s;
}

// ---- the block walk
//
// A kernel type K provides
//   static constexpr int kBlock;                 32 or 16 elements per main block
//   __m256 eval(__m256 x, __m256& rare) const;   fast result, rare lanes all ones
//   int32_t rare(const float* x, float* r) const; the scalar rare path
//   const int32_t* word;                         its identity word
// and optionally void prepare(), run once per call inside the environment.
// Main blocks use unaligned loads and stores; the rest goes 8 at a time with
// masked loads (lanes past the end hold kFill) and masked stores, so nothing
// at or past src[len] / dst[len] is touched.

template <typename K>
struct RareCtx {
    const K& k;
    const float* src;
    float* dst;
    StatusCode status;
};

// Recomputes the marked lanes of one block of V vectors starting at element i.
template <typename K, int V>
[[gnu::noinline]] void fixRare(RareCtx<K>& c, int32_t i, uint32_t mask, const __m256* x, __m256* y) {
    alignas(32) float in[8 * V];
    alignas(32) float out[8 * V];
    for (int v = 0; v < V; ++v) {
        _mm256_store_ps(in + 8 * v, x[v]);
        _mm256_store_ps(out + 8 * v, y[v]);
    }
    while (mask) {
        const int b = __builtin_ctz(mask);
        mask &= mask - 1;
        const int32_t code = c.k.rare(in + b, out + b);
        if (code != 0) {
            c.dst[i + b] = out[b];
            own_voks_sError(code, i + b, c.src, c.src, c.dst, c.dst, c.k.word);
            c.status = code;
            out[b] = c.dst[i + b];
        }
    }
    for (int v = 0; v < V; ++v) y[v] = _mm256_load_ps(out + 8 * v);
}

template <typename K>
[[gnu::noinline]] StatusCode walkBlocks(const K& kernel, const float* src, float* dst, int32_t len) {
    constexpr int V = K::kBlock / 8;
    // Per-call constants are formed here, under the forced environment.
    K k = kernel;
    if constexpr (requires { k.prepare(); }) k.prepare();
    RareCtx<K> c{k, src, dst, StatusOk};
    int32_t i = 0;
    const int32_t full = len - len % K::kBlock;
    for (; i < full; i += K::kBlock) {
        __m256 x[V], y[V];
        uint32_t mask = 0;
        for (int v = 0; v < V; ++v) {
            __m256 r;
            x[v] = _mm256_loadu_ps(src + i + 8 * v);
            y[v] = k.eval(x[v], r);
            mask |= uint32_t(_mm256_movemask_ps(r)) << (8 * v);
        }
        if (mask) fixRare<K, V>(c, i, mask, x, y);
        for (int v = 0; v < V; ++v) _mm256_storeu_ps(dst + i + 8 * v, y[v]);
    }
    for (; i < len; i += 8) {
        const int n = len - i < 8 ? int(len - i) : 8;
        const __m256i m = laneMask(n);
        __m256 x[1], y[1], r;
        x[0] = _mm256_blendv_ps(f8(kFill), _mm256_maskload_ps(src + i, m), asF(m));
        y[0] = k.eval(x[0], r);
        // Lanes past the end are never recomputed: their results are dropped.
        const uint32_t mask = uint32_t(_mm256_movemask_ps(r)) & ((1u << n) - 1);
        if (mask) fixRare<K, 1>(c, i, mask, x, y);
        _mm256_maskstore_ps(dst + i, m, y[0]);
    }
    return c.status;
}

// The whole kernel: checks, environment, blocks.
template <typename K>
inline StatusCode runKernel(const K& k, const float* src, float* dst, int32_t len) {
    if (const StatusCode s = checkArgs(src, dst, len)) return s;
    return inForcedEnv([&] { return walkBlocks(k, src, dst, len); });
}

// ---- paths of the power kernels without a logarithm (power_paths.cpp)

// dst[i] = 1.0; src is tested for null but never read.
StatusCode powFill(const float* src, float* dst, int32_t len);
// dst[i] = src[i], bit for bit.
StatusCode powCopy(const float* src, float* dst, int32_t len);
// dst[i] = ((x * x) * x) ... with n factors, each product rounded (n = 2..9).
StatusCode powProduct(const float* src, float* dst, int32_t len, int n);

// The integer exponent 2..9 whose pattern b is, or 0.
inline int smallIntegerExponent(uint32_t b) {
    for (int n = 2; n <= 9; ++n)
        if (b == bitsOf(float(n))) return n;
    return 0;
}

}  // namespace vok::vm
