// BT.709 HDTV-range encoders: BGRA to three-plane 4:2:0, and BGR or BGRA to
// packed CbYCr 4:2:2. Full-range luma, chroma from summed R, G, B of each
// block or pair, every output byte clamped to 1..254.
#include "frame/internal.h"
#include "ycbcr/bt709_encode420.h"
#include "ycbcr/bt709_enc_simd.h"
#include "ycbcr/packed422_enc.h"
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

// The HDTV packed 4:2:2 rule on channel groups of BGR(A) pixels (see
// p422::Encoder): full-range luma, chroma from the pair sums, every byte
// clamped to 1..254.
class HdtvPackedRule {
public:
    HdtvPackedRule()
        : kl_(Hdtv420Rule::lumaWeights()), kcb_(Hdtv420Rule::cbWeights()), kcr_(Hdtv420Rule::crWeights()) {
        // The chroma as C - 128 by a rounding multiply (see enc::centredChromaWords).
        static_assert(Hdtv420Rule::kChromaBias == enc::kCentredBias<Hdtv420Rule::kShift>);
        kcb_.bias = kcr_.bias = _mm256_set1_epi16(1 << (15 - Hdtv420Rule::kShift));
    }
    __m256i luma(const enc::Channels& c) const {
        return clampBytes(enc::lumaGroupBytes<Hdtv420Rule::kLumaOffset>(c, kl_));
    }
    __m256i chroma(const enc::Channels& c) const {
        // Bytes 0, 1, 2: B, G, R.
        const vok::p422::PairSums s = vok::p422::pairSums(c);
        constexpr int shift = Hdtv420Rule::kShift;
        return clampBytes(enc::packChroma<true>(enc::centredChromaWords<false, shift>(s.s0, s.s2, s.s1, kcb_),
                                                enc::centredChromaWords<false, shift>(s.s2, s.s0, s.s1, kcr_)));
    }

private:
    static __m256i clampBytes(__m256i v) {
        return _mm256_min_epu8(_mm256_max_epu8(v, _mm256_set1_epi8(1)), _mm256_set1_epi8(char(254)));
    }
    enc::LumaWeights kl_;
    enc::ChromaWeights kcb_, kcr_;
};

// Packed CbYCr 4:2:2 from Ch-byte pixels: every pair by the vector rule; an
// odd last pixel takes the exact rule and gets its Cb and Y bytes only.
template <int Ch>
StatusCode encode422(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                     RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    const HdtvPackedRule rule;
    const vok::p422::Encoder<Ch, HdtvPackedRule, false, true> enc(rule);
    const int w = size.width;
    for (int y = 0; y < size.height; ++y) {
        const uint8_t* s = vok::rowAt(src, srcStride, y);
        uint8_t* d = vok::rowAt(dst, dstStride, y);
        enc.template span<false>(s, d, w & ~1);
        if (w & 1) {
            const uint8_t* p = s + (w - 1) * Ch;
            d[2 * (w - 1)] = clampHdtv(ycc::forwardExact(kSet.cb, p[2], p[1], p[0], ycc::kChromaPixelK));
            d[2 * (w - 1) + 1] = hdtvLuma(p[2], p[1], p[0]);
        }
    }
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
