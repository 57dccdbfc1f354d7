// Pair offsets of the BT.709 HDTV vector rule. Its luma term 16 * Y + 8 is
// an exact multiple of 16 plus the rounding half, so each channel of a pixel
// is (16 * Y + 8 + T) >> 4 = Y + ((T + 8) >> 4) with T the sum of the floored
// chroma terms: one signed offset t per pair and channel, the same for both
// pixels of the pair. With pos = max(t, 0) and neg = max(-t, 0) (both below
// 256) each output byte is subs_epu8(adds_epu8(Y, pos), neg), the saturated
// Y + t, so the pixels take three byte shuffles (Y, pos, neg) and two
// saturating byte operations per vector.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>

#include "ycbcr/coefficients.h"

namespace vok::bt709 {

// The offset bytes of up to four pairs per 128-bit half: bytes 2j and 2j + 1
// hold B and R of pair slot j, byte 8 + 2j G (byte 9 + 2j is zero).
struct OffsetBytes {
    __m256i pos, neg;
};

// Per pair the centred samples as 16-bit words [8 * u, 16 * v]. B is the
// rounding high half of (8 * u) * 7439 (the weight halved, rounded up: the
// same for every centred sample), R that of (16 * v) * (crR / 4); the two G
// terms are the plain high halves of (8 * u) * (16 * cbG) and
// (16 * v) * (8 * crG), the floors of u * cbG / 512 and v * crG / 512; their
// sum s gives (8 - s) >> 4 as the rounding high half of s * -2048.
inline constexpr const ycc::VectorInverseSet& kHdtvQ13 = ycc::Bt709HdtvInverseQ13;
inline constexpr int16_t kHdtvCbBHalf = 7439;
constexpr bool hdtvSameBlue() {
    for (int u = -128; u < 128; ++u)
        if (((8 * u * kHdtvCbBHalf + 16384) >> 15) != ((4 * u * kHdtvQ13.cbB + 16384) >> 15))
            return false;
    return true;
}
static_assert(hdtvSameBlue());
static_assert(kHdtvQ13.crR % 4 == 0 && 16 * kHdtvQ13.cbG < 32768 && 8 * kHdtvQ13.crG < 32768);

class HdtvPairOffsets {
    static __m256i words(int lo, int hi) {
        return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16)));
    }

public:
    HdtvPairOffsets()
        : scale_(_mm256_set1_epi32(0x00100008)), br_(words(kHdtvCbBHalf, kHdtvQ13.crR / 4)),
          g_(words(16 * kHdtvQ13.cbG, 8 * kHdtvQ13.crG)), one_(_mm256_set1_epi16(1)),
          round_(_mm256_set1_epi16(-2048)) {}

    // From a vector whose 32-bit words hold Cb in byte 0 and Cr in byte 2 of
    // one pair each (bytes 1 and 3 weigh nothing): the offsets of the four
    // pairs of each half, in their order.
    OffsetBytes operator()(__m256i pairs) const {
        // Samples with the top bit flipped are the centred samples as signed
        // bytes; one multiply-add scales them, the luma bytes weighted 0.
        const __m256i c = _mm256_maddubs_epi16(scale_, _mm256_xor_si256(pairs, _mm256_set1_epi8(char(0x80))));
        const __m256i br = _mm256_mulhrs_epi16(c, br_);
        // [s, sign of s]; the rounding product of the sign word is 0.
        const __m256i s = _mm256_madd_epi16(_mm256_mulhi_epi16(c, g_), one_);
        const __m256i g = _mm256_mulhrs_epi16(s, round_);
        const __m256i zero = _mm256_setzero_si256();
        return {_mm256_packus_epi16(br, g),
                _mm256_packus_epi16(_mm256_sub_epi16(zero, br), _mm256_sub_epi16(zero, g))};
    }

private:
    __m256i scale_, br_, g_, one_, round_;
};

// Saturated Y + t of 32 channel bytes: Y, pos and neg bytes taken by the
// controls y (from ySrc) and o (from the offsets).
inline __m256i applyOffsets(__m256i ySrc, __m256i y, const OffsetBytes& t, __m256i o) {
    return _mm256_subs_epu8(_mm256_adds_epu8(_mm256_shuffle_epi8(ySrc, y), _mm256_shuffle_epi8(t.pos, o)),
                            _mm256_shuffle_epi8(t.neg, o));
}

// Shuffle controls of one 32-byte output vector of B G R pixels. Half h of it
// covers output bytes 16 * lane .. 16 * lane + 15 (lane = 2 * vec + h) of a
// run of pixels; its pairs sit in the offsets' half h from slot 0 on, pair
// firstPair[h] first, and pixel p's luma at byte yByte(p, h).
struct ControlPair {
    std::array<int8_t, 32> y, o;
};
template <class YByte>
constexpr ControlPair offsetControls(int vec, const int firstPair[2], YByte yByte) {
    ControlPair c{};
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 16; ++i) {
            const int at = 32 * vec + 16 * h + i, p = at / 3, ch = at % 3;
            const int slot = p / 2 - firstPair[h];
            c.y[16 * h + i] = int8_t(yByte(p, h));
            c.o[16 * h + i] = int8_t(ch == 0 ? 2 * slot : ch == 2 ? 2 * slot + 1 : 8 + 2 * slot);
        }
    return c;
}

inline __m256i loadControl(const std::array<int8_t, 32>& c) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.data()));
}

}  // namespace vok::bt709
