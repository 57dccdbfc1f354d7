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
// (steps of 32, then one of 16 and one of 8 as the width has them), the remaining pairs by the exact rule, an
// odd last pixel by the exact rule with the previous pair's Cr (its own Cb
// when it is the only pixel).
template <int Ch>
class Decoder422 {
public:
    explicit Decoder422(uint8_t alpha)
        : k_(hdtvInverseConsts()), alpha_(alpha), alphaVec_(_mm256_set1_epi8(char(alpha))) {}

    void row(const uint8_t* s, uint8_t* d, int w) const {
        const int vectorEnd = w & ~7, end = w & ~1;
        int x = 0;
        for (; x + 32 <= vectorEnd; x += 32) block<32>(s + 2 * x, d + x * Ch);
        if (x + 16 <= vectorEnd) {
            block<16>(s + 2 * x, d + x * Ch);
            x += 16;
        }
        if (x < vectorEnd) {
            block<8>(s + 2 * x, d + x * Ch);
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
    // N pixels from 2 * N bytes of Cb Y0 Cr Y1 groups.
    template <int N>
    void block(const uint8_t* s, uint8_t* d) const {
        const __m256i lo = loadBytes<(N > 16 ? 32 : 2 * N)>(s);
        const __m256i hi = N == 32 ? loadBytes<32>(s + 32) : _mm256_setzero_si256();
        // One 32-bit lane per pair; packus joins the pairs of lo and hi
        // (lane order per half: pairs 0..3 of lo, pairs 0..3 of hi).
        const __m256i byte = _mm256_set1_epi32(0xFF);
        auto field = [&](int shift) {
            return _mm256_packus_epi32(_mm256_and_si256(_mm256_srli_epi32(lo, shift), byte),
                                       _mm256_and_si256(_mm256_srli_epi32(hi, shift), byte));
        };
        const __m256i centre = _mm256_set1_epi16(128);
        const EvenOdd t{hdtvLumaTerm(field(8)), hdtvLumaTerm(field(24))};
        const ChromaTerms c = chromaTerms(_mm256_sub_epi16(field(0), centre),
                                          _mm256_sub_epi16(field(16), centre), k_);
        const Bgr32 p = inverse(t, c, c);
        // Bytes per half are pixels [0..7, 16..23 | 8..15, 24..31]: restore order.
        auto order = [](__m256i v) { return _mm256_permute4x64_epi64(v, 0xD8); };
        storePixels<Ch, N>(d, {order(p.b), order(p.g), order(p.r)}, alphaVec_);
    }

    InverseConsts k_;
    uint8_t alpha_;
    __m256i alphaVec_;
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
