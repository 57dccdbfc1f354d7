// BT.709 computer-graphics-range encoders from BGR and BGRA to YCbCr 4:2:0:
// three planes (Y, Cb, Cr or Y, Cr, Cb) or a luma plane and Cb, Cr pairs.
// Luma per pixel, chroma per 2x2 block from the block's summed R, G, B.
#include "frame/internal.h"
#include "ycbcr/bt709_encode420.h"
#include "ycbcr/coefficients.h"

namespace {

using namespace vok::bt709;
namespace ycc = vok::ycc;
// Coefficients shared by both paths: the exact forms read them directly and the vector chroma
// weights are cast from them, while the vector luma takes its own set, Bt709CscLumaQ15.
constexpr const ycc::ForwardSet& kSet = ycc::Bt709CscForward;

// Subtract: the vector chroma subtracts floored magnitudes of the negative
// weights; otherwise it adds floored signed terms. Bias: 128.5 * 128 or
// 128.125 * 128 before the shift by 7 (the vector chroma of the latter lies
// in 16..240 for every block).
template <bool Subtract, int16_t Bias>
struct CscRule {
    // Flooring makes the two forms differ: a term of -2.5 contributes -2 when floor(2.5) is
    // subtracted, but -3 when floor(-2.5) is added.
    static constexpr bool kSubtract = Subtract;
    static constexpr int kShift = 7;
    // Also selects the code path: Encoder420 compares this with kCentredBias<7> = 128 * 128 + 64 =
    // 16448. On a match it computes C - 128 by a rounding multiply and replaces the weights' bias
    // with 256; 16400 keeps the plain add and shift.
    static constexpr int kChromaBias = Bias;
    static constexpr bool kClamp = false;
    // Luma bias 2112 = 16.5 * 128: offset 16 and one half.
    static constexpr int kLumaOffset = 16;

    static enc::LumaWeights lumaWeights() {
        return enc::lumaWeights(int16_t(ycc::Bt709CscLumaQ15.r), int16_t(ycc::Bt709CscLumaQ15.g),
                                int16_t(ycc::Bt709CscLumaQ15.b));
    }
    // Turns the negative weights into magnitudes for the subtracting form; the own weight keeps
    // its sign in both forms.
    static constexpr int kSign = Subtract ? -1 : 1;
    // The argument order must match lumaStep, which passes the block sums as B, R, G for Cb and R,
    // B, G for Cr. Swapping the last two weights would still compile but give wrong colours.
    static enc::ChromaWeights cbWeights() {
        return enc::chromaWeights(int16_t(kSet.cb.b), int16_t(kSign * kSet.cb.r),
                                  int16_t(kSign * kSet.cb.g), Bias);
    }
    static enc::ChromaWeights crWeights() {
        return enc::chromaWeights(int16_t(kSet.cr.r), int16_t(kSign * kSet.cr.b),
                                  int16_t(kSign * kSet.cr.g), Bias);
    }
    // Exact rule: never outside 16..240, so stored without saturation.
    static uint8_t luma(int r, int g, int b) {
        return uint8_t(ycc::forwardExact(kSet.y, r, g, b, ycc::kLumaStudioK));
    }
    // Takes the sums over four pixels undivided (each 0..1020), so the scaling to a block mean is
    // left to the constants passed here.
    static uint8_t cb(int sr, int sg, int sb) {
        return uint8_t(ycc::forwardExact(kSet.cb, sr, sg, sb, ycc::kChroma2x2K, 18));
    }
    static uint8_t cr(int sr, int sg, int sb) {
        return uint8_t(ycc::forwardExact(kSet.cr, sr, sg, sb, ycc::kChroma2x2K, 18));
    }
};

using SubtractRule = CscRule<true, 16448>;
using SubtractEighthRule = CscRule<true, 16400>;
using SignedRule = CscRule<false, 16448>;

// Called after the conversion, so StatusSizeNotMultiple still means the even part was written: 5x4
// gives 5 | 4 = 5, low bit set, with four columns converted and the fifth left untouched.
StatusCode gridStatus(RegionSize size) {
    return ((size.width | size.height) & 1) ? StatusSizeNotMultiple : StatusOk;
}

// Checks of the three-plane forms: pointers, size, then the stride array.
StatusCode checkPlanar(const uint8_t* src, uint8_t* const dst[3], const int32_t dstStrides[3],
                       RegionSize size) {
    if (!src || !dst || !dst[0] || !dst[1] || !dst[2]) return StatusNullPointer;
    // Below 2 in either direction there is no whole 2x2 block. As this precedes the stride check,
    // a bad size with a null stride array reports StatusBadSize.
    if (size.width < 2 || size.height < 2) return StatusBadSize;
    if (!dstStrides) return StatusNullPointer;
    return StatusOk;
}

// cbIndex: the plane array entry that receives Cb (1 for YCbCr, 2 for YCrCb).
template <class Rule, int Ch>
StatusCode encodePlanar(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                        const int32_t dstStrides[3], RegionSize size, int cbIndex) {
    if (const StatusCode s = checkPlanar(src, dst, dstStrides, size); s != StatusOk) return s;
    // Entries 1 and 2 add up to 3, so this picks the other chroma plane: 1 gives 2, and 2 gives 1.
    const int crIndex = 3 - cbIndex;
    const PlanarDst d{dst[0],          dstStrides[0], dst[cbIndex], dstStrides[cbIndex],
                      dst[crIndex], dstStrides[crIndex]};
    // The walk drops an odd last column and row itself, so size is passed unrounded.
    encode420<Rule, Ch>(src, srcStride, d, size);
    return gridStatus(size);
}

StatusCode checkPair(const uint8_t* src, const uint8_t* lumaDst, const uint8_t* chromaDst,
                     RegionSize size) {
    if (!src || !lumaDst || !chromaDst) return StatusNullPointer;
    if (size.width < 2 || size.height < 2) return StatusBadSize;
    return StatusOk;
}

}  // namespace

// With this uncentred, unclamped rule and paired output, the vector steps merge Cb and Cr words as
// Cb | Cr << 8 without saturating. A changed weight or bias must keep both within 0..255, or Cb
// would spill into Cr.
void q5_ownBGRToYCbCr420_709CSC_8u_AC4P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                          int32_t lumaDstStride, uint8_t* chromaDst,
                                          int32_t chromaDstStride, RegionSize size) {
    encode420<SubtractEighthRule, 4>(
        src, srcStride, PairDst{lumaDst, lumaDstStride, chromaDst, chromaDstStride}, size);
}

extern "C" {

StatusCode q5_vokiBGRToYCbCr420_709CSC_8u_C3P3R(const uint8_t* src, int32_t srcStride,
                                                 uint8_t* const dst[3],
                                                 const int32_t dstStrides[3], RegionSize size) {
    // BGR takes the vector rule up to a multiple of 16 pixels, then the exact rule: at width 58,
    // 48 pixels and 10. Equal colours on either side of that column may therefore differ slightly.
    return encodePlanar<SubtractRule, 3>(src, srcStride, dst, dstStrides, size, 1);
}

StatusCode q5_vokiBGRToYCrCb420_709CSC_8u_C3P3R(const uint8_t* src, int32_t srcStride,
                                                 uint8_t* const dst[3],
                                                 const int32_t dstStrides[3], RegionSize size) {
    // Only the plane mapping changes: dst[1] receives Cr and dst[2] Cb, each with the stride of
    // its own entry.
    return encodePlanar<SubtractRule, 3>(src, srcStride, dst, dstStrides, size, 2);
}

StatusCode q5_vokiBGRToYCbCr420_709CSC_8u_AC4P3R(const uint8_t* src, int32_t srcStride,
                                                  uint8_t* const dst[3],
                                                  const int32_t dstStrides[3], RegionSize size) {
    // BGRA adds signed floored terms, so its chroma can differ slightly from the BGR form for the
    // same colours. The fourth source byte never affects the output, and the vector part extends
    // to a multiple of 8 pixels.
    return encodePlanar<SignedRule, 4>(src, srcStride, dst, dstStrides, size, 1);
}

StatusCode q5_vokiBGRToYCrCb420_709CSC_8u_AC4P3R(const uint8_t* src, int32_t srcStride,
                                                  uint8_t* const dst[3],
                                                  const int32_t dstStrides[3], RegionSize size) {
    return encodePlanar<SignedRule, 4>(src, srcStride, dst, dstStrides, size, 2);
}

StatusCode q5_vokiBGRToYCbCr420_709CSC_8u_C3P2R(const uint8_t* src, int32_t srcStride,
                                                 uint8_t* lumaDst, int32_t lumaDstStride,
                                                 uint8_t* chromaDst, int32_t chromaDstStride,
                                                 RegionSize size) {
    if (const StatusCode s = checkPair(src, lumaDst, chromaDst, size); s != StatusOk) return s;
    // Each chroma row holds one Cb, Cr pair per block, thus as many bytes as the even width, and
    // serves two luma rows.
    encode420<SubtractRule, 3>(src, srcStride,
                               PairDst{lumaDst, lumaDstStride, chromaDst, chromaDstStride}, size);
    return gridStatus(size);
}

StatusCode q5_vokiBGRToYCbCr420_709CSC_8u_AC4P2R(const uint8_t* src, int32_t srcStride,
                                                  uint8_t* lumaDst, int32_t lumaDstStride,
                                                  uint8_t* chromaDst, int32_t chromaDstStride,
                                                  RegionSize size) {
    // The worker returns nothing and does no checks, so arguments must be rejected before the call
    // and the odd-size status derived after it.
    if (const StatusCode s = checkPair(src, lumaDst, chromaDst, size); s != StatusOk) return s;
    q5_ownBGRToYCbCr420_709CSC_8u_AC4P2R(src, srcStride, lumaDst, lumaDstStride, chromaDst,
                                          chromaDstStride, size);
    return gridStatus(size);
}

}  // extern "C"
