// BT.709 computer-graphics-range decoders: YCbCr 4:4:4 planes to BGR and
// BGRA, and three-plane 4:2:0 to BGR. Luma offset by 16 and scaled by 1.164.
#include "frame/internal.h"
#include "ycbcr/bt709_decode420.h"
#include "ycbcr/bt709_simd.h"
#include "ycbcr/coefficients.h"

namespace {

using namespace vok::bt709;
namespace ycc = vok::ycc;
constexpr const ycc::VectorInverseSet& kQ13 = ycc::Bt709CscInverseQ13;

// Carries only the chroma weights. The luma weight is applied separately, because the 4:2:0 and
// 4:4:4 forms differ in the constant they add to the luma term.
InverseConsts cscInverseConsts() { return inverseConsts(kQ13.crR, kQ13.cbG, kQ13.crG, kQ13.cbB); }

// floor((Y - 16) * 9535 / 512): the luma term without rounding.
inline __m256i cscLumaTerm(__m256i y) {
    // The result has four fraction bits: Y = 235 gives floor(219 * 9535 / 512) = 4078, about 16 *
    // 254.9. Y below 16 gives a negative term, down to -298 at Y = 0.
    return term<7>(_mm256_sub_epi16(y, _mm256_set1_epi16(16)), _mm256_set1_epi16(kQ13.luma));
}

// Passed to decode420 as its template rule, so the shared 4:2:0 code takes its constants, luma
// term and scalar formula from here.
struct Csc420Rule {
    static InverseConsts inverseConsts() { return cscInverseConsts(); }
    // The 4:2:0 form adds no rounding term.
    static __m256i lumaTerm(__m256i y) { return cscLumaTerm(y); }
    static ycc::Rgb32 exact(int y, int cb, int cr) {
        return ycc::inverseExact(ycc::Bt709CscInverse, y, cb, cr);
    }
};

// 4:4:4: per row, the first 16 * floor(w / 16) pixels by the vector rule
// (luma term plus 4), the rest by the exact rule saturated by comparison.
template <int Ch>
class Decoder444 {
public:
    // Alpha is kept twice: as a byte for the scalar tail and spread over a vector for step. One
    // decoder serves every row of a frame.
    explicit Decoder444(uint8_t alpha)
        : k_(cscInverseConsts()), alpha_(alpha), alphaVec_(_mm256_set1_epi8(char(alpha))) {}

    // With Stream, d must have passed streamable. Each full step advances d by 96 or 128 bytes,
    // both multiples of 32, so the alignment of the row start carries over to later blocks.
    template <bool Stream>
    void row(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* d, int w) const {
        // For w = 55 this is 48: one step of 32, one of 16, then seven pixels by the exact rule.
        // Moving the boundary can change output, since the two rules round differently.
        const int vectorEnd = w & ~15;
        int x = 0;
        for (; x + 32 <= vectorEnd; x += 32) step<32, Stream>(y + x, cb + x, cr + x, d + x * Ch);
        // vectorEnd is a multiple of 16, so at most one half step remains.
        if (x < vectorEnd) {
            step<16, Stream>(y + x, cb + x, cr + x, d + x * Ch);
            x += 16;
        }
        for (; x < w; ++x) {
            const ycc::Rgb32 o = ycc::inverseExact(ycc::Bt709CscInverse, y[x], cb[x], cr[x]);
            uint8_t* px = d + x * Ch;
            px[0] = ycc::sat8(o.b);
            px[1] = ycc::sat8(o.g);
            px[2] = ycc::sat8(o.r);
            // With three channels a fourth byte would land on the next pixel, or past the row at
            // its end.
            if (Ch == 4) px[3] = alpha_;
        }
    }

private:
    // Luma as 64 * (Y - 16) (the luma weight doubled, below 2^15) and chroma
    // as 128 * (C - 128), from byte multiply-adds: the same products.
    template <int N, bool Stream>
    void step(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* d) const {
        // The doubled weight, 2 * 9535 = 19070, must fit a signed 16-bit lane, or the high
        // multiply would see it as negative.
        static_assert(2 * kQ13.luma < 32768);
        // Flipping the top bit of a chroma byte gives C - 128 as a signed byte; base removes the
        // luma offset of 16 after the scaling by 64.
        const __m256i flip = _mm256_set1_epi8(char(0x80)), base = _mm256_set1_epi16(64 * 16);
        const __m256i k = _mm256_set1_epi16(int16_t(2 * kQ13.luma)), four = _mm256_set1_epi16(4);
        auto lumaTerm = [&](__m256i y64) {
            // 64 * 219 * 19070 / 65536 floors to 4078 for Y = 235, equal to cscLumaTerm, and the
            // added 4 makes it 4082.
            return _mm256_add_epi16(_mm256_mulhi_epi16(_mm256_sub_epi16(y64, base), k), four);
        };
        const EvenOdd l = scaledEvenOdd<64, false>(loadBytes<N>(y));
        const EvenOdd u = scaledEvenOdd<128, true>(_mm256_xor_si256(loadBytes<N>(cb), flip));
        const EvenOdd v = scaledEvenOdd<128, true>(_mm256_xor_si256(loadBytes<N>(cr), flip));
        // Even and odd pixels go through the arithmetic as separate sets of 16-bit lanes and meet
        // again in storePixels.
        const EvenOdd t{lumaTerm(l.even), lumaTerm(l.odd)};
        storePixels<Ch, N, Stream>(
            d, inverse(t, chromaTermsOf128(u.even, v.even, k_), chromaTermsOf128(u.odd, v.odd, k_)),
            alphaVec_);
    }

    InverseConsts k_;
    uint8_t alpha_;
    __m256i alphaVec_;
};

// 4:4:4: per row, the first 16 * floor(w / 16) pixels by the vector rule
// (luma term plus 4), the rest by the exact rule saturated by comparison.
template <int Ch>
StatusCode decode444(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst,
                     int32_t dstStride, RegionSize size, uint8_t alpha) {
    // Pointers are tested before the size, so a null plane in an empty frame reports
    // StatusNullPointer. The array itself is tested before its entries are read.
    if (!src || !dst) return StatusNullPointer;
    if (!src[0] || !src[1] || !src[2]) return StatusNullPointer;
    if (size.height < 1 || size.width < 1) return StatusBadSize;
    const Decoder444<Ch> dec(alpha);
    // The 64-bit product keeps the byte count from overflowing: 4 * 32768 * 32768 is already 2^32.
    const bool large = streamFrame(int64_t(Ch) * size.width * size.height);
    bool streamed = false;
    for (int r = 0; r < size.height; ++r) {
        const uint8_t *y = vok::rowAt(src[0], srcStride, r), *cb = vok::rowAt(src[1], srcStride, r),
                      *cr = vok::rowAt(src[2], srcStride, r);
        uint8_t* d = vok::rowAt(dst, dstStride, r);
        // Tested for every row, because a stride can change the alignment from one row to the
        // next; a large frame may mix streamed and plain rows.
        if (large && streamable<Ch>(d)) {
            streamed = true;
            dec.template row<true>(y, cb, cr, d, size.width);
        } else {
            dec.template row<false>(y, cb, cr, d, size.width);
        }
    }
    // Non-temporal stores are weakly ordered; without the fence another thread could see a later
    // completion flag before the pixels.
    if (streamed) _mm_sfence();
    return StatusOk;
}

}  // namespace

extern "C" {

StatusCode q5_vokiYCbCrToBGR_709CSC_8u_P3C3R(const uint8_t* const src[3], int32_t srcStride,
                                              uint8_t* dst, int32_t dstStride, RegionSize size) {
    // The alpha of 0 is a placeholder that the three-channel tail does not write.
    return decode444<3>(src, srcStride, dst, dstStride, size, 0);
}

StatusCode q5_vokiYCbCrToBGR_709CSC_8u_P3C4R(const uint8_t* const src[3], int32_t srcStride,
                                              uint8_t* dst, int32_t dstStride, RegionSize size,
                                              uint8_t alphaValue) {
    return decode444<4>(src, srcStride, dst, dstStride, size, alphaValue);
}

StatusCode q5_vokiYCbCr420ToBGR_709CSC_8u_P3C3R(const uint8_t* const src[3],
                                                 const int32_t srcStrides[3], uint8_t* dst,
                                                 int32_t dstStride, RegionSize size) {
    // A failed check returns before anything is decoded, whereas the grid status is taken after
    // decoding, when the pixels are already written.
    if (const StatusCode s = check420(src, srcStrides, dst, size); s != StatusOk) return s;
    decode420<Csc420Rule, 3>(src, srcStrides, dst, dstStride, size, 0);
    return gridStatus(size);
}

}  // extern "C"
