// BT.709 HDTV-range decoders: three-plane 4:2:0 to BGRA, and packed CbYCr
// 4:2:2 to BGR and BGRA. Luma enters unchanged; chroma is centred on 128.
#include "frame/internal.h"
#include "ycbcr/bt709_decode420.h"
#include "ycbcr/bt709_simd.h"
#include "ycbcr/chop.h"
#include "ycbcr/coefficients.h"

namespace {

using namespace vok::bt709;
namespace ycc = vok::ycc;
constexpr const ycc::VectorInverseSet& kQ13 = ycc::Bt709HdtvInverseQ13;

InverseConsts hdtvInverseConsts() {
    return inverseConsts(kQ13.crR, kQ13.cbG, kQ13.crG, kQ13.cbB);
}
// 16 * Y + 8: luma with one half of rounding, no product.
inline __m256i hdtvLumaTerm(__m256i y) {
    return _mm256_add_epi16(_mm256_slli_epi16(y, 4), _mm256_set1_epi16(8));
}
inline ycc::Rgb32 hdtvExact(int y, int cb, int cr) {
    return ycc::inverseExact(ycc::Bt709HdtvInverse, y, cb, cr, 32768, 0);
}

struct Hdtv420Rule {
    static InverseConsts inverseConsts() { return hdtvInverseConsts(); }
    static __m256i lumaTerm(__m256i y) { return hdtvLumaTerm(y); }
    static ycc::Rgb32 exact(int y, int cb, int cr) { return hdtvExact(y, cb, cr); }
};

template <int Ch>
inline void putExact(uint8_t* px, int y, int cb, int cr, uint8_t alpha) {
    const ycc::Rgb32 o = hdtvExact(y, cb, cr);
    px[0] = vok::chopByte(o.b);
    px[1] = vok::chopByte(o.g);
    px[2] = vok::chopByte(o.r);
    if (Ch == 4) px[3] = alpha;
}

// One packed CbYCr row: the first 8 * floor(w / 8) pixels by the vector rule
// (steps of 16, then one of 8), the remaining pairs by the exact rule, an
// odd last pixel by the exact rule with the previous pair's Cr (its own Cb
// when it is the only pixel).
template <int Ch>
class Decoder422 {
public:
    explicit Decoder422(uint8_t alpha)
        : k_(hdtvInverseConsts()), alpha_(alpha), alphaVec_(_mm_set1_epi8(char(alpha))) {}

    void row(const uint8_t* s, uint8_t* d, int w) const {
        const int vectorEnd = w & ~7, end = w & ~1;
        int x = 0;
        for (; x + 16 <= vectorEnd; x += 16)
            block<16>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * x)), d + x * Ch);
        if (x < vectorEnd) {
            block<8>(_mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x))),
                     d + x * Ch);
            x += 8;
        }
        for (; x < end; x += 2) {
            const uint8_t* q = s + 2 * x;
            putExact<Ch>(d + x * Ch, q[1], q[0], q[2], alpha_);
            putExact<Ch>(d + (x + 1) * Ch, q[3], q[0], q[2], alpha_);
        }
        if (w & 1) {
            const uint8_t* q = s + 2 * (w - 1);
            putExact<Ch>(d + (w - 1) * Ch, q[1], q[0], w == 1 ? q[0] : q[-2], alpha_);
        }
    }

private:
    // 16-bit lanes of v: Cb | Y0 << 8, Cr | Y1 << 8 per pair.
    template <int N>
    void block(__m256i v, uint8_t* d) const {
        const __m256i centre = _mm256_set1_epi16(128);
        const __m256i y = _mm256_srli_epi16(v, 8);
        const __m256i c = _mm256_and_si256(v, _mm256_set1_epi16(0xFF));
        // Copy each pair's Cb (even lane) or Cr (odd lane) to both lanes.
        const __m256i u = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xA0), 0xA0);
        const __m256i w = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xF5), 0xF5);
        const ChromaTerms t =
            chromaTerms(_mm256_sub_epi16(u, centre), _mm256_sub_epi16(w, centre), k_);
        storeBgr<Ch, N>(d, inverse(hdtvLumaTerm(y), t), alphaVec_);
    }

    InverseConsts k_;
    uint8_t alpha_;
    __m128i alphaVec_;
};

template <int Ch>
StatusCode decode422(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                     RegionSize size, uint8_t alpha) {
    if (!src || !dst) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    const Decoder422<Ch> dec(alpha);
    for (int r = 0; r < size.height; ++r)
        dec.row(vok::rowAt(src, srcStride, r), vok::rowAt(dst, dstStride, r), size.width);
    return StatusOk;
}

}  // namespace

extern "C" {

StatusCode q5_vokiYCbCr420ToBGR_709HDTV_8u_P3C4R(const uint8_t* const src[3],
                                                  const int32_t srcStrides[3], uint8_t* dst,
                                                  int32_t dstStride, RegionSize size,
                                                  uint8_t alphaValue) {
    if (const StatusCode s = check420(src, srcStrides, dst, size); s != StatusOk) return s;
    decode420<Hdtv420Rule, 4>(src, srcStrides, dst, dstStride, size, alphaValue);
    return gridStatus(size);
}

StatusCode q5_vokiCbYCr422ToBGR_709HDTV_8u_C2C3R(const uint8_t* src, int32_t srcStride,
                                                  uint8_t* dst, int32_t dstStride,
                                                  RegionSize size) {
    return decode422<3>(src, srcStride, dst, dstStride, size, 0);
}

StatusCode q5_vokiCbYCr422ToBGR_709HDTV_8u_C2C4R(const uint8_t* src, int32_t srcStride,
                                                  uint8_t* dst, int32_t dstStride,
                                                  RegionSize size, uint8_t alphaValue) {
    return decode422<4>(src, srcStride, dst, dstStride, size, alphaValue);
}

}  // extern "C"
