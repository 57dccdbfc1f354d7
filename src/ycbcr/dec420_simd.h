// Row-pair kernels of the BT.601 4:2:0 decoders: one template over the
// chroma source (two planes, or interleaved pairs in either order), the
// destination byte order, 3 or 4 channels, the vector-rule constants, the
// exact rule of the trailing cells and horizontal chroma interpolation.
//
// A row pair shares one chroma row. Columns [0, 2 * vecCells) take the vector
// rule (16-bit lanes, each product truncated on its own), the cells after
// them the exact rule; the caller fixes vecCells from the width, because
// which column takes which rule is part of each function's contract.
//
// Vector layout: a block is 16 cells = 32 pixels of each row. A 32-byte luma
// load seen as 16-bit lanes holds the even pixel in the low byte and the odd
// pixel in the high byte, so lane k of every vector is cell k: the chroma
// terms of a cell line up with both of its pixels without any duplication.
// A block shorter than 16 cells is run on a zeroed stack copy and only its
// valid bytes are copied back, so no byte outside the region is touched.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <type_traits>

#include "frame/internal.h"
#include "ycbcr/block_stores.h"
#include "ycbcr/chop.h"
#include "ycbcr/coefficients.h"

namespace vok::dec420 {

// ---------------------------------------------------------------- constants

// Vector rule: yT = floor(kY (Y - lumaOffset) / 512) and, per cell,
// tR = floor(kCrR Cr' / 512) + addR, tG = floor(kCbG Cb' / 512) +
// floor(kCrG Cr' / 512) + addG, tB = floor(kCbB Cb' / 512) + addB with
// C' = C - chromaOffset; then R = sat((yT + tR) >> shift),
// G = sat((yT - tG) >> shift), B = sat((yT + tB) >> shift).
struct VectorRule {
    int16_t lumaOffset, chromaOffset;
    int16_t kY, kCrR, kCbG, kCrG, kCbB;
    int16_t addR, addG, addB;
    int shift;
};

constexpr VectorRule centred(const ycc::VectorInverseSet& s, int16_t round, int shift) {
    return {16, 128, s.luma, s.crR, s.cbG, s.crG, s.cbB, round, int16_t(-round), round, shift};
}

// Bt601StudioInverseQ12 with + 4, >> 3.
inline constexpr VectorRule kQ12Rounded = centred(ycc::Bt601StudioInverseQ12, 4, 3);
// Bt601StudioInverseQ12 without a rounding term, >> 3.
inline constexpr VectorRule kQ12Truncated = centred(ycc::Bt601StudioInverseQ12, 0, 3);
// Bt601StudioInverseQ13 with + 8, >> 4.
inline constexpr VectorRule kQ13Rounded = centred(ycc::Bt601StudioInverseQ13, 8, 4);
// Bt601StudioInverseQ12Folded: uncentred samples, offsets folded into the
// per-cell constants (G subtracts gF = gC - 1089).
inline constexpr VectorRule kQ12Folded = {0,
                                          0,
                                          ycc::Bt601StudioInverseQ12Folded.luma,
                                          ycc::Bt601StudioInverseQ12Folded.crR,
                                          ycc::Bt601StudioInverseQ12Folded.cbG,
                                          ycc::Bt601StudioInverseQ12Folded.crG,
                                          ycc::Bt601StudioInverseQ12Folded.cbB,
                                          int16_t(-ycc::Bt601StudioInverseQ12Folded.offR),
                                          int16_t(-ycc::Bt601StudioInverseQ12Folded.offG),
                                          int16_t(-ycc::Bt601StudioInverseQ12Folded.offB),
                                          3};

// Rule of the cells after the vector columns.
enum class Exact {
    None,       // every cell takes the vector rule
    Rounded,    // Bt601StudioInverse, + 32768, >> 16
    Q12Scalar,  // Bt601StudioInverseQ12 on exact products, >> 12, no rounding
};

// ------------------------------------------------------------------ layouts

// Destination: Channels bytes per pixel, R/G/B at the given byte offsets; a
// fourth byte is alphaValue.
template <int Channels, bool Bgr>
struct DstLayout {
    static_assert(Channels == 3 || Channels == 4);
    static constexpr int kChannels = Channels;
    static constexpr int kR = Bgr ? 2 : 0, kG = 1, kB = Bgr ? 0 : 2;
};

// Chroma of one row in two planes.
struct PlanarChroma {
    const uint8_t* cb;
    const uint8_t* cr;
};

// Chroma of one row as interleaved pairs, Cb first or Cr first.
template <bool CrFirst>
struct PairChroma {
    const uint8_t* pairs;
};

// Cb and Cr of cell k, for the scalar cells.
inline void sampleAt(const PlanarChroma& c, int k, int& cb, int& cr) {
    cb = c.cb[k];
    cr = c.cr[k];
}
template <bool CrFirst>
inline void sampleAt(const PairChroma<CrFirst>& c, int k, int& cb, int& cr) {
    cb = c.pairs[2 * k + (CrFirst ? 1 : 0)];
    cr = c.pairs[2 * k + (CrFirst ? 0 : 1)];
}

// ------------------------------------------------------------ vector pieces

// Low bytes of the 16-bit lanes of v, times 128 (the byte sits at bit 7).
[[gnu::always_inline]] inline __m256i lowBytesX128(__m256i v) {
    return _mm256_srli_epi16(_mm256_slli_epi16(v, 8), 1);
}
// High bytes of the 16-bit lanes of v, times 128.
[[gnu::always_inline]] inline __m256i highBytesX128(__m256i v) {
    return _mm256_srli_epi16(_mm256_and_si256(v, _mm256_set1_epi16(int16_t(0xFF00))), 1);
}
// 16 bytes widened to 16-bit lanes, times 128.
[[gnu::always_inline]] inline __m256i bytesX128(__m128i v) {
    return _mm256_slli_epi16(_mm256_cvtepu8_epi16(v), 7);
}

// Chroma of 16 cells as (C - offset) * 128 in 16-bit lanes, lane k = cell k.
struct ChromaLanes {
    __m256i cb, cr;
};

template <const VectorRule& R>
[[gnu::always_inline]] inline ChromaLanes centre(ChromaLanes c) {
    if constexpr (R.chromaOffset != 0) {
        const __m256i off = _mm256_set1_epi16(int16_t(R.chromaOffset << 7));
        c.cb = _mm256_sub_epi16(c.cb, off);
        c.cr = _mm256_sub_epi16(c.cr, off);
    }
    return c;
}

// Chroma of cells k..k+15 (the even pixel's chroma).
[[gnu::always_inline]] inline ChromaLanes load16(const PlanarChroma& c, int k) {
    return {bytesX128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.cb + k))),
            bytesX128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.cr + k)))};
}
template <bool CrFirst>
[[gnu::always_inline]] inline ChromaLanes load16(const PairChroma<CrFirst>& c, int k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.pairs + 2 * k));
    const __m256i first = lowBytesX128(v), second = highBytesX128(v);
    return CrFirst ? ChromaLanes{second, first} : ChromaLanes{first, second};
}
// Interpolated chroma of the odd pixels of cells k..k+15: the rounded mean
// of samples k + j and k + j + 1 (reads sample k + 16).
[[gnu::always_inline]] inline ChromaLanes load16Interpolated(const PlanarChroma& c, int k) {
    auto mean = [k](const uint8_t* p) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1));
        return bytesX128(_mm_avg_epu8(a, b));
    };
    return {mean(c.cb), mean(c.cr)};
}

// Per-cell terms tR, tG, tB of the vector rule.
struct ChromaTerms {
    __m256i r, g, b;
};
template <const VectorRule& R>
[[gnu::always_inline]] inline ChromaTerms chromaTerms(ChromaLanes c) {
    c = centre<R>(c);
    const __m256i r = _mm256_mulhi_epi16(c.cr, _mm256_set1_epi16(R.kCrR));
    const __m256i g = _mm256_add_epi16(_mm256_mulhi_epi16(c.cb, _mm256_set1_epi16(R.kCbG)),
                                       _mm256_mulhi_epi16(c.cr, _mm256_set1_epi16(R.kCrG)));
    const __m256i b = _mm256_mulhi_epi16(c.cb, _mm256_set1_epi16(R.kCbB));
    return {_mm256_add_epi16(r, _mm256_set1_epi16(R.addR)),
            _mm256_add_epi16(g, _mm256_set1_epi16(R.addG)),
            _mm256_add_epi16(b, _mm256_set1_epi16(R.addB))};
}

// Luma term of 16 pixels given as Y * 128 in 16-bit lanes.
template <const VectorRule& R>
[[gnu::always_inline]] inline __m256i lumaTerm(__m256i yX128) {
    if constexpr (R.lumaOffset != 0)
        yX128 = _mm256_sub_epi16(yX128, _mm256_set1_epi16(int16_t(R.lumaOffset << 7)));
    return _mm256_mulhi_epi16(yX128, _mm256_set1_epi16(R.kY));
}

// The three channels of 32 pixels as bytes, in destination byte order: each
// 128-bit lane holds its 16 pixels as [even pixels 0, 2, .., 14 | odd pixels
// 1, 3, .., 15] (the order packus leaves them in). Named members, not an
// array, so that everything stays in registers.
struct Channels3 {
    __m256i c0, c1, c2;
    __m256i& at(int i) { return i == 0 ? c0 : i == 1 ? c1 : c2; }
    __m256i at(int i) const { return i == 0 ? c0 : i == 1 ? c1 : c2; }
};

template <const VectorRule& R, class Dst>
[[gnu::always_inline]] inline Channels3 pixels32(__m256i luma, const ChromaTerms& even,
                                                 const ChromaTerms& odd) {
    const __m256i ye = lumaTerm<R>(lowBytesX128(luma)), yo = lumaTerm<R>(highBytesX128(luma));
    auto out = [](__m256i e, __m256i o) {
        return _mm256_packus_epi16(_mm256_srai_epi16(e, R.shift), _mm256_srai_epi16(o, R.shift));
    };
    Channels3 px;
    px.at(Dst::kR) = out(_mm256_add_epi16(ye, even.r), _mm256_add_epi16(yo, odd.r));
    px.at(Dst::kG) = out(_mm256_sub_epi16(ye, even.g), _mm256_sub_epi16(yo, odd.g));
    px.at(Dst::kB) = out(_mm256_add_epi16(ye, even.b), _mm256_add_epi16(yo, odd.b));
    return px;
}

// Shuffle masks that interleave the packus-ordered channel vectors into
// 3-byte pixels: m[q][c] moves channel c to its bytes of output chunk q (16
// bytes of each lane), zero elsewhere.
struct InterleaveMasks3 {
    alignas(32) int8_t m[3][3][32];
};
constexpr InterleaveMasks3 makeInterleaveMasks3() {
    InterleaveMasks3 t{};
    for (int q = 0; q < 3; ++q)
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 32; ++j) {
                const int b = 16 * q + (j & 15);  // byte within the lane's 48 output bytes
                const int p = b / 3, ch = b % 3;
                const int idx = (p & 1) * 8 + p / 2;  // packus position of pixel p
                t.m[q][c][j] = ch == c ? int8_t(idx) : int8_t(-128);
            }
    return t;
}
inline constexpr InterleaveMasks3 kInterleave3 = makeInterleaveMasks3();

// Output chunk q of both lanes of a 3-byte-pixel row: [chunk q of pixels
// 0..15 | chunk q of pixels 16..31].
[[gnu::always_inline]] inline __m256i chunk3(const Channels3& px, int q) {
    const auto& m = kInterleave3.m[q];
    auto part = [&](int c) {
        return _mm256_shuffle_epi8(px.at(c),
                                   _mm256_load_si256(reinterpret_cast<const __m256i*>(m[c])));
    };
    return _mm256_or_si256(_mm256_or_si256(part(0), part(1)), part(2));
}

// How the full vector blocks are stored: plainly, or with non-temporal
// stores that skip reading the lines first, for destinations too large to
// stay in the caches anyway. Streaming picks, per row pair, 32-byte stores
// for 32-byte aligned rows, 16-byte stores for 16-byte aligned rows and
// plain stores otherwise.
enum class Store { Plain, Streaming, Streaming32, Streaming16 };

template <Store S>
[[gnu::always_inline]] inline void put(__m256i* p, __m256i v) {
    auto* q = reinterpret_cast<uint8_t*>(p);
    if constexpr (S == Store::Streaming16) {
        simd::put16<true>(q, _mm256_castsi256_si128(v));
        simd::put16<true>(q + 16, _mm256_extracti128_si256(v, 1));
    } else {
        simd::put32<S == Store::Streaming32>(q, v);
    }
}

// Stores 32 pixels (32 * Channels bytes) at d; alpha holds alphaValue in
// every byte.
template <class Dst, Store S>
[[gnu::always_inline]] inline void store32(uint8_t* d, const Channels3& px, __m256i alpha) {
    auto* p = reinterpret_cast<__m256i*>(d);
    __m256i o0, o1, o2, o3;
    if constexpr (Dst::kChannels == 3) {
        o0 = chunk3(px, 0), o1 = chunk3(px, 1), o2 = chunk3(px, 2);
    } else {
        // Per lane: packus positions 0..7 are the even pixels, 8..15 the odd.
        const __m256i evenC01 = _mm256_unpacklo_epi8(px.c0, px.c1);
        const __m256i oddC01 = _mm256_unpackhi_epi8(px.c0, px.c1);
        const __m256i evenC2A = _mm256_unpacklo_epi8(px.c2, alpha);
        const __m256i oddC2A = _mm256_unpackhi_epi8(px.c2, alpha);
        // Whole pixels: even 0, 2, 4, 6 / 8 .. 14, odd 1, 3, 5, 7 / 9 .. 15.
        const __m256i e0 = _mm256_unpacklo_epi16(evenC01, evenC2A);
        const __m256i e1 = _mm256_unpackhi_epi16(evenC01, evenC2A);
        const __m256i q0 = _mm256_unpacklo_epi16(oddC01, oddC2A);
        const __m256i q1 = _mm256_unpackhi_epi16(oddC01, oddC2A);
        // Pixels 0..3, 4..7, 8..11, 12..15 of each lane.
        o0 = _mm256_unpacklo_epi32(e0, q0), o1 = _mm256_unpackhi_epi32(e0, q0);
        o2 = _mm256_unpacklo_epi32(e1, q1), o3 = _mm256_unpackhi_epi32(e1, q1);
    }
    // o<q> = [chunk q of pixels 0..15 | chunk q of pixels 16..31].
    if constexpr (Dst::kChannels == 3) {
        put<S>(p + 0, _mm256_permute2x128_si256(o0, o1, 0x20));
        put<S>(p + 1, _mm256_permute2x128_si256(o2, o0, 0x30));
        put<S>(p + 2, _mm256_permute2x128_si256(o1, o2, 0x31));
    } else {
        put<S>(p + 0, _mm256_permute2x128_si256(o0, o1, 0x20));
        put<S>(p + 1, _mm256_permute2x128_si256(o2, o3, 0x20));
        put<S>(p + 2, _mm256_permute2x128_si256(o0, o1, 0x31));
        put<S>(p + 3, _mm256_permute2x128_si256(o2, o3, 0x31));
    }
}

// alphaValue in every byte (interleaved as the fourth channel).
inline __m256i alphaLanes(uint8_t alpha) { return _mm256_set1_epi8(char(alpha)); }

// ------------------------------------------------------------------ kernels

// Converts cells k..k+15 of a row pair by the vector rule.
template <const VectorRule& R, class Dst, bool Interp, Store S = Store::Plain, class Chroma>
[[gnu::always_inline]] inline void block16(const uint8_t* y0, const uint8_t* y1, const Chroma& c,
                                           uint8_t* d0, uint8_t* d1, int k, __m256i alpha) {
    const ChromaTerms even = chromaTerms<R>(load16(c, k));
    ChromaTerms odd = even;
    if constexpr (Interp) odd = chromaTerms<R>(load16Interpolated(c, k));
    const int x = 2 * k;
    constexpr int C = Dst::kChannels;
    store32<Dst, S>(
        d0 + C * x,
        pixels32<R, Dst>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y0 + x)), even, odd),
        alpha);
    store32<Dst, S>(
        d1 + C * x,
        pixels32<R, Dst>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y1 + x)), even, odd),
        alpha);
}

inline void copyBytes(uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = s[i];
}

// Stack copy of the chroma bytes of m cells from cell k (+ one sample when
// the odd pixels interpolate).
struct StagedPlanar {
    alignas(32) uint8_t cb[32], cr[32];
    StagedPlanar(const PlanarChroma& c, int k, int samples) : cb{}, cr{} {
        copyBytes(cb, c.cb + k, samples);
        copyBytes(cr, c.cr + k, samples);
    }
    PlanarChroma view() const { return {cb, cr}; }
};
template <bool CrFirst>
struct StagedPairs {
    alignas(32) uint8_t pairs[32];
    StagedPairs(const PairChroma<CrFirst>& c, int k, int samples) : pairs{} {
        copyBytes(pairs, c.pairs + 2 * k, 2 * samples);
    }
    PairChroma<CrFirst> view() const { return {pairs}; }
};
template <class Chroma>
struct Staged;
template <>
struct Staged<PlanarChroma> {
    using type = StagedPlanar;
};
template <bool CrFirst>
struct Staged<PairChroma<CrFirst>> {
    using type = StagedPairs<CrFirst>;
};

// Converts m < 16 cells from cell k by the vector rule through stack copies:
// reads exactly the bytes those cells need and writes exactly their pixels.
// Out of line, once per row pair; its fixed-size arrays are only ever indexed
// below their bounds, so it needs no stack guard.
template <const VectorRule& R, class Dst, bool Interp, class Chroma>
[[gnu::noinline, gnu::no_stack_protector]] void partialBlock16(const uint8_t* y0, const uint8_t* y1,
                                                               Chroma c, uint8_t* d0, uint8_t* d1,
                                                               int k, int m, __m256i alpha) {
    constexpr int C = Dst::kChannels;
    alignas(32) uint8_t l0[32] = {}, l1[32] = {};
    alignas(32) uint8_t o0[32 * C], o1[32 * C];
    const int x = 2 * k;
    copyBytes(l0, y0 + x, 2 * m);
    copyBytes(l1, y1 + x, 2 * m);
    const typename Staged<Chroma>::type staged(c, k, m + (Interp ? 1 : 0));
    block16<R, Dst, Interp>(l0, l1, staged.view(), o0, o1, 0, alpha);
    copyBytes(d0 + C * x, o0, 2 * m * C);
    copyBytes(d1 + C * x, o1, 2 * m * C);
}

// One pixel by the exact rule.
template <Exact E, class Dst>
inline void exactPixel(uint8_t* d, int y, int cb, int cr, uint8_t alpha) {
    int r, g, b;
    if constexpr (E == Exact::Rounded) {
        const ycc::Rgb32 v = ycc::inverseExact(ycc::Bt601StudioInverse, y, cb, cr);
        r = v.r, g = v.g, b = v.b;
    } else {
        static_assert(E == Exact::Q12Scalar);
        constexpr auto& s = ycc::Bt601StudioInverseQ12;
        const int l = s.luma * (y - 16), u = cb - 128, v = cr - 128;
        r = (l + s.crR * v) >> 12;
        g = (l - s.cbG * u - s.crG * v) >> 12;
        b = (l + s.cbB * u) >> 12;
    }
    d[Dst::kR] = chopByte(r);
    d[Dst::kG] = chopByte(g);
    d[Dst::kB] = chopByte(b);
    if constexpr (Dst::kChannels == 4) d[3] = alpha;
}

// Converts cells 0..n-1 of a row pair: cells below vecCells by the vector
// rule R, the rest by the exact rule E. With Interp, the odd pixel of every
// cell but the last takes the rounded mean of its cell's and the next cell's
// chroma (vecCells < n then, so a vector block always has its next sample).
// With Store::Streaming the full blocks of 32-byte aligned row pairs are
// stored non-temporally (and fenced); the output bytes are the same.
template <const VectorRule& R, Exact E, class Dst, bool Interp, Store S = Store::Plain,
          class Chroma>
inline void rowPair(const uint8_t* y0, const uint8_t* y1, const Chroma& c, uint8_t* d0, uint8_t* d1,
                    int n, int vecCells, uint8_t alphaValue) {
    const __m256i alpha = alphaLanes(alphaValue);
    int k = 0;
    if constexpr (S == Store::Streaming) {
        const uintptr_t rows = reinterpret_cast<uintptr_t>(d0) | reinterpret_cast<uintptr_t>(d1);
        if ((rows & 31) == 0) {
            for (; k + 16 <= vecCells; k += 16)
                block16<R, Dst, Interp, Store::Streaming32>(y0, y1, c, d0, d1, k, alpha);
        } else if ((rows & 15) == 0) {
            for (; k + 16 <= vecCells; k += 16)
                block16<R, Dst, Interp, Store::Streaming16>(y0, y1, c, d0, d1, k, alpha);
        }
        _mm_sfence();
    }
    for (; k + 16 <= vecCells; k += 16) block16<R, Dst, Interp>(y0, y1, c, d0, d1, k, alpha);
    if (k < vecCells) partialBlock16<R, Dst, Interp>(y0, y1, c, d0, d1, k, vecCells - k, alpha);
    if constexpr (E != Exact::None) {
        constexpr int C = Dst::kChannels;
        for (k = vecCells; k < n; ++k) {
            int cb, cr, cbOdd, crOdd;
            sampleAt(c, k, cb, cr);
            cbOdd = cb, crOdd = cr;
            if (Interp && k + 1 < n) {
                int cbNext, crNext;
                sampleAt(c, k + 1, cbNext, crNext);
                cbOdd = (cb + cbNext + 1) >> 1;
                crOdd = (cr + crNext + 1) >> 1;
            }
            const int x = 2 * k;
            exactPixel<E, Dst>(d0 + C * x, y0[x], cb, cr, alphaValue);
            exactPixel<E, Dst>(d0 + C * (x + 1), y0[x + 1], cbOdd, crOdd, alphaValue);
            exactPixel<E, Dst>(d1 + C * x, y1[x], cb, cr, alphaValue);
            exactPixel<E, Dst>(d1 + C * (x + 1), y1[x + 1], cbOdd, crOdd, alphaValue);
        }
    }
}

// ----------------------------------------------------- column maps, checks

// Vector cells of the replicated-chroma decoders with 16-column blocks:
// columns 0 .. 16 * floor(W / 16) - 1.
constexpr int vectorCells16(int n) { return n & ~7; }
// With 8-column blocks: columns 0 .. 8 * floor(W / 8) - 1.
constexpr int vectorCells8(int n) { return n & ~3; }
// Interpolating decoder: 8 * floor((n - 1) / 8) cells, never the last one.
constexpr int vectorCellsInterp(int n) { return n > 0 ? ((n - 1) / 8) * 8 : 0; }

// Calls f with std::integral_constant<Store, ...> for the store policy of a
// destination of the region's size.
template <int Channels, class F>
inline void withStorePolicy(RegionSize size, F&& f) {
    if (int64_t(size.width) * Channels * size.height >= kStreamingBytes)
        f(std::integral_constant<Store, Store::Streaming>{});
    else
        f(std::integral_constant<Store, Store::Plain>{});
}

// Status after converting the whole 2x2 cells of a region.
constexpr StatusCode gridStatus(RegionSize size) {
    return ((size.width | size.height) & 1) ? StatusSizeNotMultiple : StatusOk;
}
constexpr bool badSize(RegionSize size) { return size.width < 1 || size.height < 1; }

// Checks of the three-plane forms: src, dst, size, the plane pointers, and
// last the stride array (which the caller must pass; a null one would be
// read, so it is refused).
inline StatusCode checkThreePlane(const uint8_t* const src[3], const int32_t srcStrides[3],
                                  const uint8_t* dst, RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    if (badSize(size)) return StatusBadSize;
    if (!src[0] || !src[1] || !src[2]) return StatusNullPointer;
    if (!srcStrides) return StatusNullPointer;
    return StatusOk;
}

// Walks the row pairs of a three-plane source; kernel(y0, y1, c1, c2, d0, d1)
// converts one pair. Row addresses are formed in 64-bit arithmetic.
template <class Kernel>
inline void walkThreePlane(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                           int32_t dstStride, RegionSize size, Kernel&& kernel) {
    const int pairs = size.height / 2;
    for (int i = 0; i < pairs; ++i)
        kernel(rowAt(src[0], srcStrides[0], 2 * i), rowAt(src[0], srcStrides[0], 2 * i + 1),
               rowAt(src[1], srcStrides[1], i), rowAt(src[2], srcStrides[2], i),
               rowAt(dst, dstStride, 2 * i), rowAt(dst, dstStride, 2 * i + 1));
}

// Converts a two-plane source with the replicated-chroma decoder of 16-column
// blocks; the checks are the caller's.
template <class Dst, bool CrFirst>
inline void decodeTwoPlane(const uint8_t* lumaSrc, int32_t lumaSrcStride, const uint8_t* chromaSrc,
                           int32_t chromaSrcStride, uint8_t* dst, int32_t dstStride,
                           RegionSize size, uint8_t alphaValue) {
    const int n = size.width / 2, pairs = size.height / 2;
    withStorePolicy<Dst::kChannels>(size, [&](auto store) {
        for (int i = 0; i < pairs; ++i)
            rowPair<kQ12Rounded, Exact::Rounded, Dst, false, decltype(store)::value>(
                rowAt(lumaSrc, lumaSrcStride, 2 * i), rowAt(lumaSrc, lumaSrcStride, 2 * i + 1),
                PairChroma<CrFirst>{rowAt(chromaSrc, chromaSrcStride, i)},
                rowAt(dst, dstStride, 2 * i), rowAt(dst, dstStride, 2 * i + 1), n, vectorCells16(n),
                alphaValue);
    });
}

}  // namespace vok::dec420

namespace vok {

// Row-pair kernels of the three-plane decoders to 4 channels: pixels 0 to
// 2n - 1 of both rows from luma rows y0, y1 and the chroma rows of planes 1
// and 2, written to d0, d1 with alphaValue in every fourth byte; S is the
// store policy of the full blocks.
// Planes 1, 2 = Cr, Cb; 8-column blocks by Bt601StudioInverseQ13, the last
// n mod 4 cells by the exact rule; bytes R, G, B, A.
template <dec420::Store S>
void q5_innerYCrCb420ToRGB_8u_P3C4R(const uint8_t* y0, const uint8_t* y1, const uint8_t* c1,
                                    const uint8_t* c2, uint8_t* d0, uint8_t* d1, int n,
                                    uint8_t alphaValue);
// Planes 1, 2 = Cb, Cr; every cell by Bt601StudioInverseQ12Folded; bytes
// B, G, R, A.
template <dec420::Store S>
void q5_innerYCbCr420ToBGR_8u_P3C4R(const uint8_t* y0, const uint8_t* y1, const uint8_t* c1,
                                    const uint8_t* c2, uint8_t* d0, uint8_t* d1, int n,
                                    uint8_t alphaValue);

// Whole-image worker of the interpolating decoder (planes Y, Cr, Cb to
// B, G, R, A); expects its caller's checks to have passed.
void q5_myYCrCb420ToBGR_8u_P3C4R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                 uint8_t* dst, int32_t dstStride, RegionSize size,
                                 uint8_t alphaValue);

}  // namespace vok
