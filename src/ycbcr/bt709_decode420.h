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

// The rows of one row pair: luma, chroma, destination.
struct Rows420 {
    const uint8_t *y0, *y1, *cb, *cr;
    uint8_t *d0, *d1;
};

// How rows are written: plain stores, or non-temporal ones with the rows
// 16- or 32-byte aligned.
enum class Store420 { Plain, Stream16, Stream32 };

// A 4:2:0 decoding rule:
//   Rule::exact(y, cb, cr): the exact rule before saturation;
// and for the vector steps below
//   Rule::inverseConsts(): chroma weights of the vector rule;
//   Rule::lumaTerm(y): the vector rule's luma term (4 fractional bits) of
//     sixteen 16-bit luma lanes.
// Vector steps: N (32 or 16) pixels of both rows from x on, the chroma terms
// computed once for the four pixels of a block.
template <class Rule, int Ch>
class LumaTermSteps420 {
public:
    explicit LumaTermSteps420(uint8_t alpha)
        : k_(Rule::inverseConsts()), alphaVec_(_mm256_set1_epi8(char(alpha))) {}

    template <int N, Store420 S>
    void step(const Rows420& r, int x) const {
        const ChromaTerms c =
            chromaTerms(loadCentredPairs<N>(r.cb + x / 2), loadCentredPairs<N>(r.cr + x / 2), k_);
        for (int row = 0; row < 2; ++row) {
            const EvenOdd y = loadEvenOdd<N>((row ? r.y1 : r.y0) + x);
            const EvenOdd t{Rule::lumaTerm(y.even), Rule::lumaTerm(y.odd)};
            storePixels<Ch, N, S != Store420::Plain>((row ? r.d1 : r.d0) + x * Ch, inverse(t, c, c),
                                                     alphaVec_);
        }
    }

private:
    InverseConsts k_;
    __m256i alphaVec_;
};

// The row-pair walk; Steps converts the vector part (LumaTermSteps420 by
// default).
template <class Rule, int Ch, class Steps = LumaTermSteps420<Rule, Ch>>
class Decoder420 {
public:
    explicit Decoder420(uint8_t alpha) : steps_(alpha), alpha_(alpha) {}

    void run(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
             int32_t dstStride, RegionSize size) const {
        const int w = size.width;
        const bool large = streamFrame(int64_t(Ch) * w * (size.height & ~1));
        bool streamed = false;
        for (int p = 0; p < size.height / 2; ++p) {
            const Rows420 r{rowAt(src[0], srcStrides[0], 2 * p), rowAt(src[0], srcStrides[0], 2 * p + 1),
                            rowAt(src[1], srcStrides[1], p),     rowAt(src[2], srcStrides[2], p),
                            rowAt(dst, dstStride, 2 * p),         rowAt(dst, dstStride, 2 * p + 1)};
            const uintptr_t both = reinterpret_cast<uintptr_t>(r.d0) | reinterpret_cast<uintptr_t>(r.d1);
            if (large && (both & kStreamAlignBits<Ch>) == 0) {
                streamed = true;
                if (both & 31)
                    rowPair<Store420::Stream16>(r, w);
                else
                    rowPair<Store420::Stream32>(r, w);
            } else {
                rowPair<Store420::Plain>(r, w);
            }
        }
        if (streamed) _mm_sfence();
    }

private:
    template <Store420 S>
    void rowPair(const Rows420& r, int w) const {
        const int vectorEnd = w & ~15, end = w & ~1;
        int x = 0;
        for (; x + 32 <= vectorEnd; x += 32) steps_.template step<32, S>(r, x);
        if (x < vectorEnd) {
            steps_.template step<16, S>(r, x);
            x += 16;
        }
        for (; x < end; ++x) {
            exact(r.d0 + x * Ch, r.y0[x], r.cb[x / 2], r.cr[x / 2]);
            exact(r.d1 + x * Ch, r.y1[x], r.cb[x / 2], r.cr[x / 2]);
        }
    }

    void exact(uint8_t* px, int y, int cb, int cr) const {
        const ycc::Rgb32 o = Rule::exact(y, cb, cr);
        px[0] = chopByte(o.b);
        px[1] = chopByte(o.g);
        px[2] = chopByte(o.r);
        if (Ch == 4) px[3] = alpha_;
    }

    Steps steps_;
    uint8_t alpha_;
};

template <class Rule, int Ch, class Steps = LumaTermSteps420<Rule, Ch>>
inline void decode420(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                      int32_t dstStride, RegionSize size, uint8_t alpha) {
    Decoder420<Rule, Ch, Steps>(alpha).run(src, srcStrides, dst, dstStride, size);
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
