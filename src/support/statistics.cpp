// Float image statistics. The maximum runs two 8-lane accumulators over the
// rows; the sum has three regimes (narrow rows in double, wide rows in double
// for accuracyHint 2, wide rows in single precision otherwise), each with its
// own fixed order of vector and single additions.
#include "support/statistics.h"

#include <immintrin.h>

namespace {

using Bytes = const uint8_t*;

inline uintptr_t addr(Bytes p) { return reinterpret_cast<uintptr_t>(p); }
// Sample i of a row; rows need not sit on a 4-byte boundary.
inline float sample(Bytes row, int32_t i) {
    return _mm_cvtss_f32(_mm_castsi128_ps(_mm_loadu_si32(row + 4 * int64_t(i))));
}
inline __m256 load8(Bytes row, int32_t i) { return _mm256_loadu_ps(reinterpret_cast<const float*>(row + 4 * int64_t(i))); }
inline __m128 load4(Bytes row, int32_t i) { return _mm_loadu_ps(reinterpret_cast<const float*>(row + 4 * int64_t(i))); }
inline __m256d load4d(Bytes row, int32_t i) { return _mm256_cvtps_pd(load4(row, i)); }

// a when a > s, else s: NaN on either side, or equality, gives s.
inline float maxOf(float a, float s) { return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(a), _mm_set_ss(s))); }

// Leading samples a wide row adds singly before its blocks.
inline int32_t leadingSamples(Bytes row, int32_t width) {
    const auto lead = int32_t(((64 - addr(row) % 64) % 64) / 4);
    return lead < width ? lead : width;
}

// lane 0 = s + lane 0; the other lanes keep their values.
inline __m256d addToLane0(__m256d q, float s) {
    const __m128d lo = _mm256_castpd256_pd128(q);
    return _mm256_insertf128_pd(q, _mm_move_sd(lo, _mm_add_sd(_mm_set_sd(double(s)), lo)), 0);
}
inline __m128 addToLane0(__m128 f, float s) { return _mm_move_ss(f, _mm_add_ss(_mm_set_ss(s), f)); }

// The four lanes of a vector as scalars (no stack array).
struct Lanes4d {
    double l0, l1, l2, l3;
};
inline Lanes4d lanes(__m256d v) {
    const __m128d lo = _mm256_castpd256_pd128(v), hi = _mm256_extractf128_pd(v, 1);
    return {_mm_cvtsd_f64(lo), _mm_cvtsd_f64(_mm_unpackhi_pd(lo, lo)), _mm_cvtsd_f64(hi),
            _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi))};
}
struct Lanes4f {
    float l0, l1, l2, l3;
};
inline Lanes4f lanes(__m128 v) {
    return {_mm_cvtss_f32(v), _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)), _mm_cvtss_f32(_mm_shuffle_ps(v, v, 2)),
            _mm_cvtss_f32(_mm_shuffle_ps(v, v, 3))};
}

// Width at most 16, in double: whole aligned 16-sample rows into four block
// accumulators, every other row through the running sum.
double sumNarrow(Bytes src, int32_t srcStride, int32_t width, int32_t height) {
    double s = 0;
    __m256d b0 = _mm256_setzero_pd(), b1 = b0, b2 = b0, b3 = b0;
    for (int32_t y = 0; y < height; ++y) {
        const Bytes row = vok::rowAt(src, srcStride, y);
        if (width == 16 && addr(row) % 32 == 0) {
            b0 = _mm256_add_pd(b0, load4d(row, 0));
            b1 = _mm256_add_pd(b1, load4d(row, 4));
            b2 = _mm256_add_pd(b2, load4d(row, 8));
            b3 = _mm256_add_pd(b3, load4d(row, 12));
            continue;
        }
        int32_t x = 0;
        if (width >= 4) {
            __m256d v = _mm256_set_pd(0, 0, 0, s);
            for (; width - x >= 4; x += 4) v = _mm256_add_pd(v, load4d(row, x));
            const Lanes4d l = lanes(v);
            s = (l.l0 + l.l2) + (l.l1 + l.l3);
        }
        for (; x < width; ++x) s = s + double(sample(row, x));
    }
    const Lanes4d d = lanes(_mm256_add_pd(_mm256_add_pd(b0, b1), _mm256_add_pd(b2, b3)));
    return s + ((d.l0 + d.l2) + (d.l1 + d.l3));
}

// One row wider than 16 samples, in the order both wide regimes share:
// leading samples singly, blocks of 16, then 8 and 4 or 4 alone (the latter
// only on rows that start on a 64-byte boundary), then the rest singly.
template <class Acc>
void sumWideRow(Acc& acc, Bytes row, int32_t width) {
    const bool aligned = addr(row) % 64 == 0;
    int32_t x = 0;
    for (const int32_t lead = leadingSamples(row, width); x < lead; ++x) acc.single(sample(row, x));
    for (; width - x >= 16; x += 16) acc.sixteen(row, x);
    const int32_t r = width - x;
    if (r >= 8) {
        acc.eight(row, x);
        x += 8;
        if (width - x >= 4) {
            acc.four(row, x);
            x += 4;
        }
    } else if (r >= 4 && aligned) {
        acc.four(row, x);
        x += 4;
    }
    for (; x < width; ++x) acc.single(sample(row, x));
}

template <class Acc>
double sumWide(Bytes src, int32_t srcStride, int32_t width, int32_t height) {
    Acc acc;
    for (int32_t y = 0; y < height; ++y) sumWideRow(acc, vok::rowAt(src, srcStride, y), width);
    return acc.total();
}

// accuracyHint 2: one 4-lane double accumulator q.
struct WideDouble {
    __m256d q = _mm256_setzero_pd();
    void single(float s) { q = addToLane0(q, s); }
    void sixteen(Bytes row, int32_t x) {
        const __m256d a = load4d(row, x), b = load4d(row, x + 4), c = load4d(row, x + 8), d = load4d(row, x + 12);
        q = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(a, b), _mm256_add_pd(c, d)), q);
    }
    void eight(Bytes row, int32_t x) { q = _mm256_add_pd(q, _mm256_add_pd(load4d(row, x), load4d(row, x + 4))); }
    void four(Bytes row, int32_t x) { q = _mm256_add_pd(load4d(row, x), q); }
    double total() const {
        const Lanes4d l = lanes(q);
        return (l.l1 + l.l3) + (l.l0 + l.l2);
    }
};

// Other hints: an 8-lane float accumulator e and a 4-lane one f.
struct WideSingle {
    __m256 e = _mm256_setzero_ps();
    __m128 f = _mm_setzero_ps();
    void single(float s) { f = addToLane0(f, s); }
    void sixteen(Bytes row, int32_t x) { e = _mm256_add_ps(_mm256_add_ps(load8(row, x + 8), load8(row, x)), e); }
    void eight(Bytes row, int32_t x) { e = _mm256_add_ps(e, load8(row, x)); }
    void four(Bytes row, int32_t x) { f = _mm_add_ps(f, load4(row, x)); }
    double total() const {
        // u[i] = e[i] + (e[i + 4] + f[i])
        const __m128 u = _mm_add_ps(_mm256_castps256_ps128(e), _mm_add_ps(_mm256_extractf128_ps(e, 1), f));
        const Lanes4f l = lanes(u);
        return double((l.l1 + l.l3) + (l.l0 + l.l2));
    }
};

}  // namespace

extern "C" StatusCode q5_vokiMax_32f_C1R(const float* src, int32_t srcStride, RegionSize size, float* pMax) {
    if (src == nullptr || pMax == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    q5_ownpi_Max_32f_C1R(src, srcStride, size.width, size.height, pMax);
    return StatusOk;
}

extern "C" void q5_ownpi_Max_32f_C1R(const float* src, int32_t srcStride, int32_t width, int32_t height,
                                     float* pMax) {
    const auto base = reinterpret_cast<Bytes>(src);
    float m = sample(base, 0);
    if (width < 8) {
        for (int32_t y = 0; y < height; ++y) {
            const Bytes row = vok::rowAt(base, srcStride, y);
            for (int32_t x = 0; x < width; ++x) m = maxOf(m, sample(row, x));
        }
        *pMax = m;
        return;
    }
    __m256 a = _mm256_set1_ps(m), b = a;
    for (int32_t y = 0; y < height; ++y) {
        const Bytes row = vok::rowAt(base, srcStride, y);
        int32_t x = 0;
        if (const uintptr_t off = addr(row) % 32; off & 0x1c) {
            // Off a 32-byte boundary: the first 8 samples, then on from the
            // sample at the boundary.
            a = _mm256_max_ps(a, load8(row, 0));
            x = 8 - int32_t(off / 4);
        }
        for (int32_t k = (width - x) / 16; k > 0; --k, x += 16) {
            a = _mm256_max_ps(a, load8(row, x));
            b = _mm256_max_ps(b, load8(row, x + 8));
        }
        const int32_t r = width - x;
        if (r >= 8) {
            a = _mm256_max_ps(a, load8(row, x));
            b = _mm256_max_ps(b, load8(row, width - 8));
        } else if (r > 0) {
            a = _mm256_max_ps(a, load8(row, width - 8));
        }
    }
    a = _mm256_max_ps(a, b);
    const __m128 t = _mm_max_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));  // t[i] = max(a[i], a[i+4])
    const __m128 u = _mm_max_ps(t, _mm_movehl_ps(t, t));                                  // u[i] = max(t[i], t[i+2])
    *pMax = _mm_cvtss_f32(_mm_max_ss(u, _mm_shuffle_ps(u, u, 1)));                       // max(u[0], u[1])
}

extern "C" StatusCode q5_vokiSum_32f_C1R(const float* src, int32_t srcStride, RegionSize size, double* pSum,
                                         int32_t accuracyHint) {
    if (src == nullptr || pSum == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    q5_ownpi_Sum_32f_C1R_gs(src, srcStride, pSum, size.width, size.height, accuracyHint);
    return StatusOk;
}

extern "C" void q5_ownpi_Sum_32f_C1R_gs(const float* src, int32_t srcStride, double* pSum, int32_t width,
                                        int32_t height, int32_t accuracyHint) {
    const auto base = reinterpret_cast<Bytes>(src);
    if (width <= 16) *pSum = sumNarrow(base, srcStride, width, height);
    else if (accuracyHint == 2) *pSum = sumWide<WideDouble>(base, srcStride, width, height);
    else *pSum = sumWide<WideSingle>(base, srcStride, width, height);
}

extern "C" StatusCode q5_vokiMean_32f_C1R(const float* src, int32_t srcStride, RegionSize size, double* pMean,
                                          int32_t accuracyHint) {
    if (pMean == nullptr) return StatusNullPointer;
    double sum = 0;
    const StatusCode st = q5_vokiSum_32f_C1R(src, srcStride, size, &sum, accuracyHint);
    if (st != StatusOk) return st;
    *pMean = sum / (double(size.width) * double(size.height));
    return StatusOk;
}
