// The Y16 block recipe of the analog YUV decoders to four-byte pixels (R, G,
// B, 0): sixteen chroma cells, two pixel columns each, over one row (4:2:2)
// or the two rows of a band (4:2:0).
//
// The luma multiple of the recipe is exact, so each channel is
// clamp(Y + t) with one term t per cell:
//   tR = (floor(9338 V' / 512) + 8) >> 4 = floor((9338 V' + 4096) / 8192),
//   tB = floor((16646 U' + 4096) / 8192),
//   tG = (8 - (floor(3227 U' / 512) + floor(4759 V' / 512))) >> 4,
// which are rounded high products of 4 U' and 4 V' (mulhrs), and for G the
// two truncated products of 128 U' and 128 V' (mulhi) whose sum s gives
// floor((8 - s) / 16) as the rounded product of s and -2048. With
// p = max(t, 0) and q = p - t, each at most 255, clamp(Y + t) is Y plus p
// then minus q in saturating byte arithmetic, exact for t in -255..255
// (tB, the widest, lies in -260..258: beyond 255 the clamp is the same).
//
// The terms of a cell are packed as pixel dwords (p_R, p_G, p_B, 0) and
// (q_R, q_G, q_B, 0); the luma of the cell's left (even) and right (odd)
// pixels is spread by one byte shuffle into dwords (Y, Y, Y, 0), so each
// 32-byte result is eight pixels whose alpha byte is 0 already, and one
// dword interleave of the even and odd results gives memory order.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "yuv/yuv_kernels.h"

namespace vok::yuv::dec4 {

// Dword (pixel) order of the cells of a 16-cell step in the term vectors:
// half h holds, in lane 0, cells 8h + 0, 1, 4, 5 and in lane 1 cells
// 8h + 2, 3, 6, 7, so that the even and odd pixels of lane 0 interleave to
// pixels 16h + 0..3 and those of lane 1 to 16h + 4..7 (and the upper
// dwords of the interleave to 16h + 8..15).
struct Terms {
    __m256i add[2], sub[2];
};

// The chroma of cells 0..15 in 16-bit lanes as C' * 256, in the word order
// of Terms (words 0-3 of each lane feed half 0, words 4-7 half 1).
[[gnu::always_inline]] inline __m256i chromaWords(const uint8_t* c) {
    const __m256i bytes = _mm256_xor_si256(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c))),
        _mm256_set1_epi8(char(0x80)));
    // High byte of word i: cell 4 (i / 2) + i % 2 (lane 0), + 2 (lane 1).
    const __m256i order = _mm256_setr_epi8(-1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13,  //
                                           -1, 2, -1, 3, -1, 6, -1, 7, -1, 10, -1, 11, -1, 14, -1, 15);
    return _mm256_shuffle_epi8(bytes, order);
}

// The terms of cells 0..15 from their U and V samples.
[[gnu::always_inline]] inline Terms cellTerms(const uint8_t* u, const uint8_t* v) {
    const __m256i u8 = chromaWords(u), v8 = chromaWords(v);
    const __m256i u7 = _mm256_srai_epi16(u8, 1), v7 = _mm256_srai_epi16(v8, 1);
    const __m256i u2 = _mm256_srai_epi16(u8, 6), v2 = _mm256_srai_epi16(v8, 6);
    const __m256i tR = _mm256_mulhrs_epi16(v2, _mm256_set1_epi16(9338));
    const __m256i tB = _mm256_mulhrs_epi16(u2, _mm256_set1_epi16(16646));
    const __m256i s = _mm256_add_epi16(_mm256_mulhi_epi16(u7, _mm256_set1_epi16(3227)),
                                       _mm256_mulhi_epi16(v7, _mm256_set1_epi16(4759)));
    const __m256i tG = _mm256_mulhrs_epi16(s, _mm256_set1_epi16(-2048));
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
    // |tR| and |tG| stay below 255; only B needs the upper bound.
    const __m256i pR = _mm256_max_epi16(tR, zero), pG = _mm256_max_epi16(tG, zero), pB0 = _mm256_max_epi16(tB, zero);
    const __m256i qR = _mm256_sub_epi16(pR, tR), qG = _mm256_sub_epi16(pG, tG);
    const __m256i pB = _mm256_min_epi16(pB0, top), qB = _mm256_min_epi16(_mm256_sub_epi16(pB0, tB), top);
    const __m256i pRG = _mm256_or_si256(pR, _mm256_slli_epi16(pG, 8));
    const __m256i qRG = _mm256_or_si256(qR, _mm256_slli_epi16(qG, 8));
    return {{_mm256_unpacklo_epi16(pRG, pB), _mm256_unpackhi_epi16(pRG, pB)},
            {_mm256_unpacklo_epi16(qRG, qB), _mm256_unpackhi_epi16(qRG, qB)}};
}

// How the steps store: plainly, or non-temporally (skipping the read of
// each line) in 32- or 16-byte parts for rows aligned to that many bytes.
enum class Store { Plain, Stream16, Stream32 };

template <Store S>
[[gnu::always_inline]] inline void put(uint8_t* p, __m256i v) {
    if constexpr (S == Store::Stream32) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    } else if constexpr (S == Store::Stream16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(v, 1));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
}

// Calls f(std::integral_constant<Store, ...>) with the store of a
// destination of `bytes` whose row starts and strides are dstBits: streamed
// as streams() decides from `threshold`, in 32-byte parts when every row
// start and stride allows; fenced after streaming.
template <class F>
inline void withStore(int64_t bytes, std::initializer_list<std::uintptr_t> dstBits, F&& f,
                      int64_t threshold = kStreamingBytes) {
    withStreaming(streams(bytes, dstBits, threshold), [&](auto nt) {
        if constexpr (!nt())
            f(std::integral_constant<Store, Store::Plain>{});
        else if ((unionBits(dstBits) & 31) == 0)
            f(std::integral_constant<Store, Store::Stream32>{});
        else
            f(std::integral_constant<Store, Store::Stream16>{});
    });
}

// Pixels 0..31 of one row from its luma y, written to d (128 bytes) by
// stores S (d aligned to match).
template <Store S>
[[gnu::always_inline]] inline void row32(const uint8_t* y, const Terms& t, uint8_t* d) {
    // (Y, Y, Y, 0) of the even and the odd pixel of each cell, in the order of Terms.
    const __m256i even = _mm256_setr_epi8(0, 0, 0, -1, 2, 2, 2, -1, 8, 8, 8, -1, 10, 10, 10, -1,  //
                                          4, 4, 4, -1, 6, 6, 6, -1, 12, 12, 12, -1, 14, 14, 14, -1);
    const __m256i odd = _mm256_setr_epi8(1, 1, 1, -1, 3, 3, 3, -1, 9, 9, 9, -1, 11, 11, 11, -1,  //
                                         5, 5, 5, -1, 7, 7, 7, -1, 13, 13, 13, -1, 15, 15, 15, -1);
    for (int h = 0; h < 2; ++h) {
        const __m256i l =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 16 * h)));
        const __m256i e = _mm256_subs_epu8(_mm256_adds_epu8(_mm256_shuffle_epi8(l, even), t.add[h]), t.sub[h]);
        const __m256i o = _mm256_subs_epu8(_mm256_adds_epu8(_mm256_shuffle_epi8(l, odd), t.add[h]), t.sub[h]);
        put<S>(d + 64 * h, _mm256_unpacklo_epi32(e, o));
        put<S>(d + 64 * h + 32, _mm256_unpackhi_epi32(e, o));
    }
}

// Fewer than sixteen cells on zeroed stack copies of exactly their bytes;
// only their pixels are copied out. Out of line: once per row or band.
template <int Rows>
[[gnu::noinline]] inline void restCells(const uint8_t* const* y, const uint8_t* u, const uint8_t* v, uint8_t* const* d,
                                        int cells) {
    alignas(32) uint8_t cu[16] = {}, cv[16] = {}, l[32] = {}, out[128];
    for (int i = 0; i < cells; ++i) cu[i] = u[i], cv[i] = v[i];
    const Terms t = cellTerms(cu, cv);
    for (int r = 0; r < Rows; ++r) {
        for (int i = 0; i < 2 * cells; ++i) l[i] = y[r][i];
        row32<Store::Plain>(l, t, out);
        for (int i = 0; i < 8 * cells; ++i) d[r][i] = out[i];
    }
}

// Cells 0 .. cells - 1 (an even count) of Rows rows sharing the chroma
// samples u, v: pixels 0 .. 2 cells - 1 of luma rows y[r] to d[r], sixteen
// cells a step, then the rest. The steps store by S, every d[r] aligned to
// match.
template <int Rows, Store S = Store::Plain>
inline void cellSpan(const uint8_t* const (&y)[Rows], const uint8_t* u, const uint8_t* v, uint8_t* const (&d)[Rows],
                     std::ptrdiff_t cells) {
    std::ptrdiff_t k = 0;
    if (cells >= 16) {
        // The terms of each step are formed while the step before it is
        // stored, so that its pixels need not wait for them.
        Terms t = cellTerms(u, v);
        for (; k + 32 <= cells; k += 16) {
            const Terms next = cellTerms(u + k + 16, v + k + 16);
            for (int r = 0; r < Rows; ++r) row32<S>(y[r] + 2 * k, t, d[r] + 8 * k);
            t = next;
        }
        for (int r = 0; r < Rows; ++r) row32<S>(y[r] + 2 * k, t, d[r] + 8 * k);
        k += 16;
    }
    if (k < cells) {
        const uint8_t* yk[Rows];
        uint8_t* dk[Rows];
        for (int r = 0; r < Rows; ++r) yk[r] = y[r] + 2 * k, dk[r] = d[r] + 8 * k;
        restCells<Rows>(yk, u + k, v + k, dk, int(cells - k));
    }
}

}  // namespace vok::yuv::dec4
