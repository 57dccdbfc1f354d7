// Packed 4:2:2 encoders from three- or four-byte pixels on channel groups
// (see bt709_enc_simd.h): 32 pixels a step, the luma of each pixel and one
// chroma pair from each pixel pair's sums (times 64, one byte multiply-add a
// channel), interleaved into the packed byte order. Every pair takes the
// vector rule, whatever step it falls in.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ycbcr/bt709_enc_simd.h"
#include "ycbcr/encode_simd.h"

namespace vok::p422 {

namespace g = bt709::enc;

// Sums of byte 0, 1 and 2 of the pixel pairs of a block of channel groups,
// times 64 (at most 32640), in the pair order [0, 1, 4, 5, 8, 9, 12, 13 |
// 2, 3, 6, 7, 10, 11, 14, 15].
struct PairSums {
    __m256i s0, s1, s2;
};
inline PairSums pairSums(const g::Channels& c) {
    const __m256i k64 = _mm256_set1_epi8(64);
    const __m256i m01 = _mm256_maddubs_epi16(c.bg01, k64), m23 = _mm256_maddubs_epi16(c.bg23, k64);
    return {_mm256_unpacklo_epi64(m01, m23), _mm256_unpackhi_epi64(m01, m23), _mm256_maddubs_epi16(c.r, k64)};
}

// A packed 4:2:2 rule: rule.luma(c), the 32 luma bytes of the block in the
// dword order of the channel bytes; rule.chroma(c), per half the Cb bytes of
// its eight pairs (in the order of PairSums), then their Cr bytes.
//
// Encoder<Ch, Rule, LumaFirst, CbFirst>: the byte order of each pair is
// Y0 C1 Y1 C2 (LumaFirst) or C1 Y0 C2 Y1, with C1 = Cb when CbFirst.
template <int Ch, class Rule, bool LumaFirst, bool CbFirst>
class Encoder {
public:
    explicit Encoder(const Rule& rule) : rule_(rule) {}

    // The pairs of pixels 0 .. n - 1 (n even) of a row: steps of 32, one of
    // 16, (four-byte pixels) one of 8, then the rest through a zeroed stack
    // copy. With Stream the 32-pixel steps take streaming stores (d 16-byte
    // aligned).
    template <bool Stream>
    void span(const uint8_t* s, uint8_t* d, std::ptrdiff_t n) const {
        std::ptrdiff_t x = 0;
        for (; x + 32 <= n; x += 32) {
            __m256i o[2];
            block<32>(s + x * Ch, o);
            simd::putBlock<Stream>(d + 2 * x, o[0]);
            simd::putBlock<Stream>(d + 2 * x + 32, o[1]);
        }
        if (x + 16 <= n) {
            __m256i o[2];
            block<16>(s + x * Ch, o);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * x), o[0]);
            x += 16;
        }
        if constexpr (Ch == 4) {
            if (x + 8 <= n) {
                __m256i o[2];
                block<8>(s + x * Ch, o);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x), _mm256_castsi256_si128(o[0]));
                x += 8;
            }
        }
        if (x < n) partial(s + x * Ch, d + 2 * x, int(n - x));
    }

private:
    // N pixels (32, 16 or 8) to 2 N bytes: o[0] the first 32, o[1] the next
    // 32 (N = 32 only). Three-byte pixels take permuted group loads (the
    // lighter arithmetic of this loop gains nothing from early ones).
    template <int N>
    void block(const uint8_t* s, __m256i o[2]) const {
        const g::Channels c = g::loadChannels<Ch, N, g::C3Load::Permuted>(s);
        const __m256i packed = rule_.chroma(c);
        // C1 C2 of two pairs a dword.
        const __m256i high = _mm256_bsrli_epi128(packed, 8);
        const __m256i pairs = CbFirst ? _mm256_unpacklo_epi8(packed, high) : _mm256_unpacklo_epi8(high, packed);
        // Pixels (pairs alike) to [0..7, 16..23 | 8..15, 24..31], so that the
        // in-half interleaves give the bytes in order.
        const __m256i order = _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7);
        const __m256i cd = _mm256_permutevar8x32_epi32(pairs, order);
        const __m256i yd = _mm256_permutevar8x32_epi32(rule_.luma(c), order);
        o[0] = LumaFirst ? _mm256_unpacklo_epi8(yd, cd) : _mm256_unpacklo_epi8(cd, yd);
        if constexpr (N == 32) o[1] = LumaFirst ? _mm256_unpackhi_epi8(yd, cd) : _mm256_unpackhi_epi8(cd, yd);
    }

    // n even pixels, 2 <= n < 16 (four-byte pixels: n < 8) through staging
    // buffers: reads exactly n * Ch bytes and writes exactly 2 * n bytes.
    void partial(const uint8_t* s, uint8_t* d, int n) const {
        alignas(32) uint8_t in[64], out[32];
        simd::stageIn(in, s, n * Ch, 64);
        __m256i o[2];
        block<16>(in, o);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), o[0]);
        simd::stageOut(d, out, 2 * n);
    }

    const Rule& rule_;
};

}  // namespace vok::p422
