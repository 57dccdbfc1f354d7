// Row-pair walk shared by the BT.709 three-plane 4:2:0 decoders: each chroma
// sample serves a 2x2 block; the first 16 * floor(w / 16) pixels of a row
// pair take the vector rule (chroma terms computed once for both rows), the
// remaining whole pairs the exact rule, saturated through the clamp table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/internal.h"
#include "ycbcr/bt709_simd.h"
#include "ycbcr/chop.h"
#include "ycbcr/coefficients.h"

namespace vok::bt709 {

// A 4:2:0 decoding rule:
//   Rule::inverseConsts(): chroma weights of the vector rule;
//   Rule::lumaTerm(y): the vector rule's luma term (4 fractional bits) of
//     sixteen 16-bit luma lanes;
//   Rule::exact(y, cb, cr): the exact rule before saturation.
template <class Rule, int Ch>
void decode420(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
               int32_t dstStride, RegionSize size, uint8_t alpha) {
    const int w = size.width, vectorEnd = w & ~15, end = w & ~1;
    const InverseConsts k = Rule::inverseConsts();
    const __m128i alphaVec = _mm_set1_epi8(char(alpha));
    const __m256i centre = _mm256_set1_epi16(128);
    for (int p = 0; p < size.height / 2; ++p) {
        const uint8_t* y0 = rowAt(src[0], srcStrides[0], 2 * p);
        const uint8_t* y1 = rowAt(src[0], srcStrides[0], 2 * p + 1);
        const uint8_t* cb = rowAt(src[1], srcStrides[1], p);
        const uint8_t* cr = rowAt(src[2], srcStrides[2], p);
        uint8_t* d0 = rowAt(dst, dstStride, 2 * p);
        uint8_t* d1 = rowAt(dst, dstStride, 2 * p + 1);
        int x = 0;
        for (; x < vectorEnd; x += 16) {
            const __m256i u = _mm256_sub_epi16(duplicatePairs(widen8(cb + x / 2)), centre);
            const __m256i v = _mm256_sub_epi16(duplicatePairs(widen8(cr + x / 2)), centre);
            const ChromaTerms c = chromaTerms(u, v, k);
            storeBgr<Ch, 16>(d0 + x * Ch, inverse(Rule::lumaTerm(widen16(y0 + x)), c), alphaVec);
            storeBgr<Ch, 16>(d1 + x * Ch, inverse(Rule::lumaTerm(widen16(y1 + x)), c), alphaVec);
        }
        for (; x < end; ++x) {
            const int u = cb[x / 2], v = cr[x / 2];
            for (int r = 0; r < 2; ++r) {
                const ycc::Rgb32 o = Rule::exact((r ? y1 : y0)[x], u, v);
                uint8_t* px = (r ? d1 : d0) + x * Ch;
                px[0] = chopByte(o.b);
                px[1] = chopByte(o.g);
                px[2] = chopByte(o.r);
                if (Ch == 4) px[3] = alpha;
            }
        }
    }
}

// Checks of the three-plane 4:2:0 decoders: pointers, size, plane pointers,
// then the stride array.
inline StatusCode check420(const uint8_t* const src[3], const int32_t srcStrides[3],
                           const uint8_t* dst, RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    if (!src[0] || !src[1] || !src[2]) return StatusNullPointer;
    if (!srcStrides) return StatusNullPointer;
    return StatusOk;
}

inline StatusCode gridStatus(RegionSize size) {
    return ((size.width | size.height) & 1) ? StatusSizeNotMultiple : StatusOk;
}

}  // namespace vok::bt709
