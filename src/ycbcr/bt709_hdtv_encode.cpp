// BT.709 HDTV-range encoders: BGRA to three-plane 4:2:0, and BGR or BGRA to
// packed CbYCr 4:2:2. Full-range luma, chroma from summed R, G, B of each
// block or pair, every output byte clamped to 1..254.
#include "frame/internal.h"
#include "ycbcr/bt709_encode420.h"
#include "ycbcr/bt709_enc_simd.h"
#include "ycbcr/bt709_simd.h"
#include "ycbcr/coefficients.h"

namespace {

using namespace vok::bt709;
namespace ycc = vok::ycc;
constexpr const ycc::ForwardSet& kSet = ycc::Bt709HdtvForward;

constexpr uint8_t clampHdtv(int32_t v) { return uint8_t(v < 1 ? 1 : v > 254 ? 254 : v); }

uint8_t hdtvLuma(int r, int g, int b) {
    return clampHdtv(ycc::forwardExact(kSet.y, r, g, b, ycc::kLumaHdtvK));
}

struct Hdtv420Rule {
    static constexpr bool kSubtract = false;
    static constexpr int kShift = 6;
    static constexpr int kChromaBias = 8224;  // 128.5 * 64
    static constexpr bool kClamp = true;
    // Luma bias 64: one half in units of 1/128.
    static constexpr int kLumaOffset = 0;
    static enc::LumaWeights lumaWeights() {
        return enc::lumaWeights(int16_t(ycc::Bt709HdtvLumaQ15.r), int16_t(ycc::Bt709HdtvLumaQ15.g),
                                int16_t(ycc::Bt709HdtvLumaQ15.b));
    }
    // Signed Q15 weights, the magnitudes of the negative ones negated.
    static enc::ChromaWeights cbWeights() {
        const ycc::Weights3& cb = ycc::Bt709HdtvCbQ15;
        return enc::chromaWeights(int16_t(cb.b), int16_t(-cb.r), int16_t(-cb.g), kChromaBias);
    }
    static enc::ChromaWeights crWeights() {
        const ycc::Weights3& cr = ycc::Bt709HdtvCrQ15;
        return enc::chromaWeights(int16_t(cr.r), int16_t(-cr.b), int16_t(-cr.g), kChromaBias);
    }
    static uint8_t luma(int r, int g, int b) { return hdtvLuma(r, g, b); }
    static uint8_t cb(int sr, int sg, int sb) {
        return clampHdtv(ycc::forwardExact(kSet.cb, sr, sg, sb, ycc::kChroma2x2K, 18));
    }
    static uint8_t cr(int sr, int sg, int sb) {
        return clampHdtv(ycc::forwardExact(kSet.cr, sr, sg, sb, ycc::kChroma2x2K, 18));
    }
};

// One row of packed CbYCr 4:2:2 from Ch-byte pixels. Every pair takes the
// vector rule: steps of 32 pixels, one of 16, (BGRA) one of 8, then the
// remaining even count through a zeroed stack copy; an odd last pixel takes
// the exact rule and gets its Cb and Y bytes only.
template <int Ch>
class Encoder422 {
public:
    Encoder422()
        : kl_(Hdtv420Rule::lumaWeights()), kcb_(Hdtv420Rule::cbWeights()), kcr_(Hdtv420Rule::crWeights()) {
        // The chroma as C - 128 by a rounding multiply (see enc::centredChromaWords).
        static_assert(Hdtv420Rule::kChromaBias == enc::kCentredBias<Hdtv420Rule::kShift>);
        kcb_.bias = kcr_.bias = _mm256_set1_epi16(1 << (15 - Hdtv420Rule::kShift));
    }

    void row(const uint8_t* s, uint8_t* d, int w) const {
        const int pairsEnd = w & ~1;
        int x = 0;
        for (; x + 32 <= pairsEnd; x += 32) {
            __m256i o[2];
            block<32>(s + x * Ch, o);
            _mm256_storeu_si256(out(d, x), o[0]);
            _mm256_storeu_si256(out(d, x + 16), o[1]);
        }
        if (x + 16 <= pairsEnd) {
            __m256i o[2];
            block<16>(s + x * Ch, o);
            _mm256_storeu_si256(out(d, x), o[0]);
            x += 16;
        }
        if constexpr (Ch == 4) {
            if (x + 8 <= pairsEnd) {
                __m256i o[2];
                block<8>(s + x * Ch, o);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x), _mm256_castsi256_si128(o[0]));
                x += 8;
            }
        }
        if (x < pairsEnd) partial(s + x * Ch, d + 2 * x, pairsEnd - x);
        if (w & 1) {
            const uint8_t* p = s + (w - 1) * Ch;
            d[2 * (w - 1)] = clampHdtv(ycc::forwardExact(kSet.cb, p[2], p[1], p[0],
                                                         ycc::kChromaPixelK));
            d[2 * (w - 1) + 1] = hdtvLuma(p[2], p[1], p[0]);
        }
    }

private:
    static __m256i* out(uint8_t* d, int x) { return reinterpret_cast<__m256i*>(d + 2 * x); }

    // Output bytes clamped to 1..254.
    static __m256i clampBytes(__m256i v) {
        return _mm256_min_epu8(_mm256_max_epu8(v, _mm256_set1_epi8(1)), _mm256_set1_epi8(char(254)));
    }

    // N pixels (32, 16 or 8) to 2 N bytes Cb Y0 Cr Y1 per pair: o[0] the
    // first 32, o[1] the next 32 (N = 32 only). From channel groups: luma
    // of each pixel, pair sums times 64 by one multiply-add per channel.
    template <int N>
    void block(const uint8_t* s, __m256i o[2]) const {
        const enc::Channels c = enc::loadChannels<Ch, N>(s);
        const __m256i k64 = _mm256_set1_epi8(64);
        const __m256i m01 = _mm256_maddubs_epi16(c.bg01, k64), m23 = _mm256_maddubs_epi16(c.bg23, k64);
        const __m256i sb = _mm256_unpacklo_epi64(m01, m23), sg = _mm256_unpackhi_epi64(m01, m23);
        const __m256i sr = _mm256_maddubs_epi16(c.r, k64);
        constexpr int shift = Hdtv420Rule::kShift;
        const __m256i cb = enc::centredChromaWords<false, shift>(sb, sr, sg, kcb_);
        const __m256i cr = enc::centredChromaWords<false, shift>(sr, sb, sg, kcr_);
        // Per half Cb 8 | Cr 8 of the pairs (0, 1, 4, 5, 8, 9, 12, 13 | 2, 3,
        // 6, 7, 10, 11, 14, 15); interleaved, each dword holds Cb Cr of two
        // pairs.
        const __m256i packed = clampBytes(enc::packChroma<true>(cb, cr));
        const __m256i cbcr = _mm256_unpacklo_epi8(packed, _mm256_bsrli_epi128(packed, 8));
        // Luma bytes as packed from the groups: dwords of pixels
        // [0..3, 8..11, 16..19, 24..27 | 4..7, 12..15, 20..23, 28..31].
        const __m256i luma = clampBytes(enc::lumaGroupBytes<Hdtv420Rule::kLumaOffset>(c, kl_));
        // Both to [0..7, 16..23 | 8..15, 24..31] (pixels; pairs alike), so
        // that the in-half interleaves give the output in order.
        const __m256i order = _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7);
        const __m256i cd = _mm256_permutevar8x32_epi32(cbcr, order);
        const __m256i yd = _mm256_permutevar8x32_epi32(luma, order);
        o[0] = _mm256_unpacklo_epi8(cd, yd);
        if constexpr (N == 32) o[1] = _mm256_unpackhi_epi8(cd, yd);
    }

    // n even pixels, 2 <= n < 16 (BGRA: n < 8): reads exactly n * Ch bytes
    // and writes exactly 2 * n bytes.
    void partial(const uint8_t* s, uint8_t* d, int n) const {
        alignas(32) uint8_t buf[64];
        const __m256i zero = _mm256_setzero_si256();
        _mm256_store_si256(reinterpret_cast<__m256i*>(buf), zero);
        _mm256_store_si256(reinterpret_cast<__m256i*>(buf + 32), zero);
        const int bytes = n * Ch, words = bytes / 4;
        const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i m0 = _mm256_cmpgt_epi32(_mm256_set1_epi32(words), index);
        const __m256i m1 = _mm256_cmpgt_epi32(_mm256_set1_epi32(words - 8), index);
        const int* si = reinterpret_cast<const int*>(s);
        _mm256_store_si256(reinterpret_cast<__m256i*>(buf), _mm256_maskload_epi32(si, m0));
        _mm256_store_si256(reinterpret_cast<__m256i*>(buf + 32),
                           _mm256_maskload_epi32(si + 8, m1));
        for (int i = 4 * words; i < bytes; ++i) buf[i] = s[i];
        // 2 * n bytes are n / 2 words of 32 bits.
        __m256i o[2];
        block<16>(buf, o);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d),
                               _mm256_cmpgt_epi32(_mm256_set1_epi32(n / 2), index), o[0]);
    }

    enc::LumaWeights kl_;
    enc::ChromaWeights kcb_, kcr_;
};

template <int Ch>
StatusCode encode422(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                     RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    const Encoder422<Ch> enc;
    for (int y = 0; y < size.height; ++y)
        enc.row(vok::rowAt(src, srcStride, y), vok::rowAt(dst, dstStride, y), size.width);
    return StatusOk;
}

}  // namespace

extern "C" {

StatusCode q5_vokiBGRToYCbCr420_709HDTV_8u_AC4P3R(const uint8_t* src, int32_t srcStride,
                                                   uint8_t* const dst[3],
                                                   const int32_t dstStrides[3], RegionSize size) {
    if (!src || !dst || !dst[0] || !dst[1] || !dst[2]) return StatusNullPointer;
    if (size.width < 2 || size.height < 2) return StatusBadSize;
    if (!dstStrides) return StatusNullPointer;
    encode420<Hdtv420Rule, 4>(src, srcStride,
                              PlanarDst{dst[0], dstStrides[0], dst[1], dstStrides[1], dst[2],
                                        dstStrides[2]},
                              size);
    return ((size.width | size.height) & 1) ? StatusSizeNotMultiple : StatusOk;
}

StatusCode q5_vokiBGRToCbYCr422_709HDTV_8u_AC4C2R(const uint8_t* src, int32_t srcStride,
                                                   uint8_t* dst, int32_t dstStride,
                                                   RegionSize size) {
    return encode422<4>(src, srcStride, dst, dstStride, size);
}

StatusCode q5_vokiBGRToCbYCr422_709HDTV_8u_C3C2R(const uint8_t* src, int32_t srcStride,
                                                  uint8_t* dst, int32_t dstStride,
                                                  RegionSize size) {
    return encode422<3>(src, srcStride, dst, dstStride, size);
}

}  // extern "C"
