// AVX2 building blocks of the BT.709 4:2:0 encoders: up to 32 BGR or BGRA
// pixels of a row split into bytes per channel, luma of each pixel and
// chroma of each 2x2 block from those bytes, each product floored on its own
// as the high half of a 16x16-bit product.
//
// An in-lane shuffle turns each load of 8 pixels into [B, G, R, 0] of four
// pixels per 128-bit half; dword interleaves of those then hold four
// consecutive pixels per dword, which over 32 pixels ends in the order
//   [0..3, 8..11, 16..19, 24..27 | 4..7, 12..15, 20..23, 28..31].
// Pixel pairs stay adjacent bytes, so pair sums are one multiply-add per row
// and channel; one dword permutation restores pixel order on output.
//
// Per 32 pixels of two rows: 8 in-lane byte shuffles, 12 luma and 6 chroma
// products and 6 multiply-adds for the pair sums; the rest are cheap
// two-input unpacks and adds.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "ycbcr/bt709_simd.h"

namespace vok::bt709::enc {

// ---- loads -------------------------------------------------------------

// In-lane shuffle control: the four pixels of a 128-bit half (Ch bytes each,
// from its byte 0) to [B0..3, G0..3, R0..3, zero].
template <int Ch>
inline __m256i groupControl() {
    constexpr int8_t c = Ch;
    return _mm256_setr_epi8(0, c, 2 * c, 3 * c, 1, c + 1, 2 * c + 1, 3 * c + 1, 2, c + 2,
                            2 * c + 2, 3 * c + 2, -1, -1, -1, -1, 0, c, 2 * c, 3 * c, 1, c + 1,
                            2 * c + 1, 3 * c + 1, 2, c + 2, 2 * c + 2, 3 * c + 2, -1, -1, -1, -1);
}

// Pixels 8k..8k+7 of the pixels at p: four in each 128-bit half, each half
// from its byte 0. Reads only bytes of pixels 0..8k+7. BGR: the 24 bytes are
// six dwords; a 32-byte load at 24k (at 24k - 8 for the last group, k >= 1)
// and a dword permutation place them.
template <int Ch>
inline __m256i loadGroup(const uint8_t* p, int k, bool last) {
    if constexpr (Ch == 4) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    } else {
        if (last) {
            return _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 24 * k - 8)),
                _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0));
        }
        return _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 24 * k)),
            _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0));
    }
}

// Channel bytes of 32 pixels, groups g of 8 pixels each giving four pixels
// per 128-bit half: bg01 = [B of g0, B of g1, G of g0, G of g1] per half,
// bg23 the same of g2, g3, r = [R of g0, g1, g2, g3]. Luma takes its words
// from these halves directly; only R is gathered into one vector.
struct Channels {
    __m256i bg01, bg23, r;
};

// N (32, 16 or 8; BGR: 32 or 16) pixels of Ch bytes from p as channel bytes
// (see the top of this file); bytes of missing pixels are zero.
template <int Ch, int N>
inline Channels loadChannels(const uint8_t* p) {
    static_assert(N == 32 || N == 16 || (N == 8 && Ch == 4));
    constexpr int groups = N / 8;
    const __m256i ctl = groupControl<Ch>();
    __m256i s[4];
    for (int k = 0; k < 4; ++k)
        s[k] = k < groups ? _mm256_shuffle_epi8(loadGroup<Ch>(p, k, k == groups - 1), ctl)
                          : _mm256_setzero_si256();
    return {_mm256_unpacklo_epi32(s[0], s[1]), _mm256_unpacklo_epi32(s[2], s[3]),
            _mm256_unpacklo_epi64(_mm256_unpackhi_epi32(s[0], s[1]),
                                  _mm256_unpackhi_epi32(s[2], s[3]))};
}

// ---- luma --------------------------------------------------------------

// Weights of floor(sample * k / 256) per channel and the bias added before
// the shift by 7.
struct LumaWeights {
    __m256i r, g, b, bias;
};
inline LumaWeights lumaWeights(int16_t r, int16_t g, int16_t b, int16_t bias) {
    return {_mm256_set1_epi16(r), _mm256_set1_epi16(g), _mm256_set1_epi16(b),
            _mm256_set1_epi16(bias)};
}

// Sixteen luma words from samples times 256 (the unsigned high half of the
// product is floor(sample * k / 256)).
inline __m256i lumaWords(__m256i r, __m256i g, __m256i b, const LumaWeights& k) {
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(r, k.r),
                                                        _mm256_mulhi_epu16(g, k.g)),
                                       _mm256_add_epi16(_mm256_mulhi_epu16(b, k.b), k.bias));
    return _mm256_srli_epi16(s, 7);
}

// Dword order of channel bytes to pixel order.
inline __m256i pixelOrder(__m256i v) {
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Luma bytes of 32 pixels in pixel order (saturated; the rules keep them
// in range). Unpacking with zero puts each sample in the high byte of a word.
inline __m256i lumaRow(const Channels& c, const LumaWeights& k) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i lo = lumaWords(_mm256_unpacklo_epi8(z, c.r), _mm256_unpackhi_epi8(z, c.bg01),
                                 _mm256_unpacklo_epi8(z, c.bg01), k);
    const __m256i hi = lumaWords(_mm256_unpackhi_epi8(z, c.r), _mm256_unpackhi_epi8(z, c.bg23),
                                 _mm256_unpacklo_epi8(z, c.bg23), k);
    return pixelOrder(_mm256_packus_epi16(lo, hi));
}

// ---- chroma ------------------------------------------------------------

// Sums of each channel over the 2x2 blocks of two rows, times 32 (at most
// 1020 * 32 = 32640: exact in signed words), one word per block in the order
// [0, 1, 4, 5, 8, 9, 12, 13 | 2, 3, 6, 7, 10, 11, 14, 15]: a multiply-add
// per row gives the pixel pair sums.
struct BlockSums {
    __m256i b, g, r;
};
inline BlockSums blockSums(const Channels& a, const Channels& b) {
    const __m256i w = _mm256_set1_epi8(32);
    auto sum = [w](__m256i u, __m256i v) {
        return _mm256_add_epi16(_mm256_maddubs_epi16(u, w), _mm256_maddubs_epi16(v, w));
    };
    const __m256i bg01 = sum(a.bg01, b.bg01), bg23 = sum(a.bg23, b.bg23);
    return {_mm256_unpacklo_epi64(bg01, bg23), _mm256_unpackhi_epi64(bg01, bg23), sum(a.r, b.r)};
}

// One chroma output: weights of its own channel, of the other two, the bias.
struct ChromaWeights {
    __m256i own, other1, other2, bias;
};
inline ChromaWeights chromaWeights(int16_t own, int16_t other1, int16_t other2, int16_t bias) {
    return {_mm256_set1_epi16(own), _mm256_set1_epi16(other1), _mm256_set1_epi16(other2),
            _mm256_set1_epi16(bias)};
}

// From sums S * 32 each term is floor(S * k / 2048), the signed high half.
// Subtract: the other weights are magnitudes whose floored terms are
// subtracted; otherwise signed terms are added (a negative weight floors
// towards minus infinity). The sum is shifted right (arithmetic) by Shift.
template <bool Subtract, int Shift>
inline __m256i chromaWords(__m256i own, __m256i other1, __m256i other2, const ChromaWeights& k) {
    return chromaTerms<Subtract, Shift>(own, other1, other2, k.own, k.other1, k.other2, k.bias);
}

// Cb and Cr bytes of 16 blocks in block order.
struct ChromaBytes {
    __m128i cb, cr;
};
// From the packed (and finished) bytes [Cb | Cr] of each half: the halves
// hold the blocks in pairs (0, 1), (4, 5)... and (2, 3), (6, 7)..., so one
// 16-bit interleave of the two halves orders them.
inline ChromaBytes chromaBytes(__m256i packed) {
    const __m128i lo = _mm256_castsi256_si128(packed), hi = _mm256_extracti128_si256(packed, 1);
    return {_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi)};
}

// ---- stores ------------------------------------------------------------

// Stores the first n bytes of v (n = 4, 8 or 16).
inline void storeFirst(uint8_t* d, __m128i v, int n) {
    if (n == 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    else if (n == 8)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
    else
        _mm_storeu_si32(d, v);
}

}  // namespace vok::bt709::enc
