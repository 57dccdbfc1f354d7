// BT.601 4:2:0 decoders to 3-channel RGB and BGR, from three planes and from
// two planes (Cb/Cr or Cr/Cb pairs). Chroma is replicated over each 2x2 cell;
// columns 0 .. 16 * floor(W / 16) - 1 take Bt601StudioInverseQ12 (+ 4, >> 3),
// the rest of the whole cells the exact Bt601StudioInverse rule.
#include "frame/internal.h"
#include "ycbcr/dec420_simd.h"

namespace {

using namespace vok::dec420;

// Turns 4:2:0 planes into three-byte pixels along two paths: threePlane supplies its own row-pair
// kernel to walkThreePlane, while twoPlane leaves both the walk and the kernel to decodeTwoPlane.
// Both return early on refused arguments, and otherwise return gridStatus of the size after the
// pixels are written. The exported functions only fix the channel order and, for two planes, the
// chroma order.
template <bool Bgr>
StatusCode threePlane(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                      int32_t dstStride, RegionSize size) {
    if (const StatusCode s = checkThreePlane(src, srcStrides, dst, size); s != StatusOk) return s;
    // Counts 2x2 cells across, rounding down. At width 35, n is 17: cells 0 to 15 (columns 0 to
    // 31) take the vector rule, cell 16 (columns 32 and 33) the exact rule, and column 34 lies
    // outside the cells given to rowPair.
    const int n = size.width / 2;
    // The policy arrives as the type of store, not as a run-time flag, because rowPair needs it as
    // a template argument. It is settled before the walk starts, so no row pair has to choose
    // again.
    withStorePolicy<3>(size, [&](auto store) {
        walkThreePlane(src, srcStrides, dst, dstStride, size,
                       [n](const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                           const uint8_t* cr, uint8_t* d0, uint8_t* d1) {
                           // decltype does not evaluate store, so this inner lambda can use its
                           // type without capturing it.
                           rowPair<kQ12Rounded, Exact::Rounded, DstLayout<3, Bgr>, false,
                                   decltype(store)::value>(y0, y1, PlanarChroma{cb, cr}, d0, d1, n,
                                                           vectorCells16(n), 0);
                       });
    });
    return gridStatus(size);
}

template <bool Bgr, bool CrFirst>
StatusCode twoPlane(const uint8_t* lumaSrc, int32_t lumaSrcStride, const uint8_t* chromaSrc,
                    int32_t chromaSrcStride, uint8_t* dst, int32_t dstStride, RegionSize size) {
    // Pointers are tested before the size for both chroma orders, so CrFirst has no influence here
    // on which error is returned.
    if (!lumaSrc || !chromaSrc || !dst) return StatusNullPointer;
    if (badSize(size)) return StatusBadSize;
    // The final 0 fills the alpha parameter, for which a three-byte pixel has no room.
    decodeTwoPlane<DstLayout<3, Bgr>, CrFirst>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride,
                                               dst, dstStride, size, 0);
    return gridStatus(size);
}

}  // namespace

extern "C" {

StatusCode q5_vokiYCbCr420ToRGB_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                         uint8_t* dst, int32_t dstStride, RegionSize size) {
    return threePlane<false>(src, srcStrides, dst, dstStride, size);
}

StatusCode q5_vokiYCbCr420ToBGR_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                         uint8_t* dst, int32_t dstStride, RegionSize size) {
    return threePlane<true>(src, srcStrides, dst, dstStride, size);
}

StatusCode q5_vokiYCbCr420ToRGB_8u_P2C3R(const uint8_t* lumaSrc, int32_t lumaSrcStride,
                                         const uint8_t* chromaSrc, int32_t chromaSrcStride,
                                         uint8_t* dst, int32_t dstStride, RegionSize size) {
    return twoPlane<false, false>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride, dst,
                                  dstStride, size);
}

StatusCode q5_vokiYCbCr420ToBGR_8u_P2C3R(const uint8_t* lumaSrc, int32_t lumaSrcStride,
                                         const uint8_t* chromaSrc, int32_t chromaSrcStride,
                                         uint8_t* dst, int32_t dstStride, RegionSize size) {
    return twoPlane<true, false>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride, dst, dstStride,
                                 size);
}

StatusCode q5_vokiYCrCb420ToRGB_8u_P2C3R(const uint8_t* lumaSrc, int32_t lumaSrcStride,
                                         const uint8_t* chromaSrc, int32_t chromaSrcStride,
                                         uint8_t* dst, int32_t dstStride, RegionSize size) {
    return twoPlane<false, true>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride, dst, dstStride,
                                 size);
}

StatusCode q5_vokiYCrCb420ToBGR_8u_P2C3R(const uint8_t* lumaSrc, int32_t lumaSrcStride,
                                         const uint8_t* chromaSrc, int32_t chromaSrcStride,
                                         uint8_t* dst, int32_t dstStride, RegionSize size) {
    return twoPlane<true, true>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride, dst, dstStride,
                                size);
}

}  // extern "C"
