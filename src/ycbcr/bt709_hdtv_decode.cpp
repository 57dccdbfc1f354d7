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

// The vector rule of a pixel, (16 * Y + 8 + t) >> 4 with chroma term t, is
// Y + ((t + 8) >> 4) since 16 * Y is a multiple of 16: one offset per pair
// and channel, added to both luma values. For B and R, t = floor(x * k / 512)
// of one centred sample x, and the nested floors fold into one rounding
// product: (t + 8) >> 4 = floor((x * k + 4096) / 8192), the rounding high
// half of (4 * x) * k. G subtracts two floored terms, the high halves of
// (128 * u) * k each, with u = Cb - 128 and v = Cr - 128.
struct ChromaOffsets {
    __m256i b, g, r;
};
struct PairChroma {
    __m256i cbB = _mm256_set1_epi16(kQ13.cbB), crR = _mm256_set1_epi16(kQ13.crR),
            cbG = _mm256_set1_epi16(kQ13.cbG), crG = _mm256_set1_epi16(kQ13.crG);

    // From the centred samples of each pair as signed bytes [u, v] per
    // 16-bit lane: each multiple of u or v is one byte multiply-add with an
    // unsigned factor byte (never saturating: at most 128 * 128).
    ChromaOffsets offsets(__m256i uv) const {
        auto times = [uv](int cb, int cr) {
            return _mm256_maddubs_epi16(_mm256_set1_epi16(int16_t(cb | cr << 8)), uv);
        };
        const __m256i g = _mm256_sub_epi16(
            _mm256_sub_epi16(_mm256_set1_epi16(8), _mm256_mulhi_epi16(times(128, 0), cbG)),
            _mm256_mulhi_epi16(times(0, 128), crG));
        return {_mm256_mulhrs_epi16(times(4, 0), cbB), _mm256_srai_epi16(g, 4),
                _mm256_mulhrs_epi16(times(0, 4), crR)};
    }
};

// One packed CbYCr row: the first 8 * floor(w / 8) pixels by the vector rule
// (steps of 32, then one of 16 and one of 8 as the width has them), the remaining pairs by the exact rule, an
// odd last pixel by the exact rule with the previous pair's Cr (its own Cb
// when it is the only pixel).
template <int Ch>
class Decoder422 {
public:
    explicit Decoder422(uint8_t alpha)
        : alpha_(alpha), alphaVec_(_mm256_set1_epi8(char(alpha))) {}

    template <bool Stream>
    void row(const uint8_t* s, uint8_t* d, int w) const {
        const int vectorEnd = w & ~7, end = w & ~1;
        int x = 0;
        for (; x + 32 <= vectorEnd; x += 32) block<32, Stream>(s + 2 * x, d + x * Ch);
        if (x + 16 <= vectorEnd) {
            block<16, false>(s + 2 * x, d + x * Ch);
            x += 16;
        }
        if (x < vectorEnd) {
            block<8, false>(s + 2 * x, d + x * Ch);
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
    // 16-byte chunk i of the 2 * N source bytes (zero beyond them).
    template <int N>
    static __m128i chunk(const uint8_t* s, int i) {
        if (16 * i >= 2 * N) return _mm_setzero_si128();
        if (N == 4 * i + 4) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 16 * i));
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
    }

    // N pixels from 2 * N bytes of Cb Y0 Cr Y1 groups (Stream: non-temporal
    // stores of 32 four-byte pixels).
    template <int N, bool Stream>
    void block(const uint8_t* s, uint8_t* d) const {
        // Chunks 0 and 2 (pixels 0..7, 16..23) and 1 and 3 (8..15, 24..31)
        // side by side, so that each half of the results below covers 16
        // consecutive pixels. For 32 BGRA pixels instead chunks 0 and 1 in a
        // and 2 and 3 in b as loaded: halves of pixels [0..7, 16..23 | 8..15,
        // 24..31], the order storeBgraSplit32 takes.
        constexpr bool kSplit = Ch == 4 && N == 32;
        auto whole = [](const uint8_t* p) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        };
        const __m256i a = kSplit ? whole(s)
                                 : _mm256_inserti128_si256(
                                       _mm256_castsi128_si256(chunk<N>(s, 0)), chunk<N>(s, 2), 1);
        const __m256i b = kSplit ? whole(s + 32)
                                 : _mm256_inserti128_si256(
                                       _mm256_castsi128_si256(chunk<N>(s, 1)), chunk<N>(s, 3), 1);
        // Per half: the luma bytes of a's four pairs, then their chroma bytes;
        // of b the other way round. Blends join the luma of a and b, and the
        // chroma (b's then a's, turned around), so that 16-bit lane i holds
        // Y0, Y1 in the one and Cb, Cr in the other of the same pair.
        const __m256i ga = _mm256_shuffle_epi8(
            a, _mm256_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7,
                                9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12, 14));
        const __m256i gb = _mm256_shuffle_epi8(
            b, _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6,
                                8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
        const __m256i luma = _mm256_blend_epi32(ga, gb, 0xCC);
        const __m256i chroma = _mm256_shuffle_epi32(_mm256_blend_epi32(ga, gb, 0x33), 0x4E);
        const EvenOdd y = splitEvenOdd(luma);
        // Flipping the top bit centres each chroma byte as a signed byte.
        const ChromaOffsets c = k_.offsets(_mm256_xor_si256(chroma, _mm256_set1_epi8(char(0x80))));
        auto channel = [&y](__m256i o) {
            return joinBytes(_mm256_add_epi16(y.even, o), _mm256_add_epi16(y.odd, o));
        };
        const Bgr32 px{channel(c.b), channel(c.g), channel(c.r)};
        if constexpr (kSplit) {
            storeBgraSplit32<Stream>(d, px, alphaVec_);
        } else {
            storePixels<Ch, N>(d, px, alphaVec_);
        }
    }

    PairChroma k_;
    uint8_t alpha_;
    __m256i alphaVec_;
};

template <int Ch>
StatusCode decode422(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                     RegionSize size, uint8_t alpha) {
    if (!src || !dst) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    const Decoder422<Ch> dec(alpha);
    const bool large = Ch == 4 && streamFrame(int64_t(4) * size.width * size.height);
    bool streamed = false;
    for (int r = 0; r < size.height; ++r) {
        const uint8_t* s = vok::rowAt(src, srcStride, r);
        uint8_t* d = vok::rowAt(dst, dstStride, r);
        if (large && aligned16(d)) {
            streamed = true;
            dec.template row<true>(s, d, size.width);
        } else {
            dec.template row<false>(s, d, size.width);
        }
    }
    if (streamed) _mm_sfence();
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
