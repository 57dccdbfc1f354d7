// BT.601 three-plane YCrCb 4:2:0 decoder to BGRA with horizontally
// interpolated chroma: the odd pixel of each cell but the last takes the
// rounded mean of its cell's chroma and the next cell's. Truncating
// arithmetic: Bt601StudioInverseQ12 without rounding on the vector cells
// 0 .. 8 * floor((n - 1) / 8) - 1, the same coefficients on exact products
// (>> 12) for the rest.
#include "frame/internal.h"
#include "ycbcr/dec420_simd.h"

namespace vok {

void q5_myYCrCb420ToBGR_8u_P3C4R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                 uint8_t* dst, int32_t dstStride, RegionSize size,
                                 uint8_t alphaValue) {
    using namespace dec420;
    const int n = size.width / 2;
    withStorePolicy<4>(size, [&](auto store) {
        walkThreePlane(src, srcStrides, dst, dstStride, size,
                       [n, alphaValue](const uint8_t* y0, const uint8_t* y1, const uint8_t* cr,
                                       const uint8_t* cb, uint8_t* d0, uint8_t* d1) {
                           rowPair<kQ12Truncated, Exact::Q12Scalar, DstLayout<4, true>, true,
                                   decltype(store)::value>(y0, y1, PlanarChroma{cb, cr}, d0, d1, n,
                                                           vectorCellsInterp(n), alphaValue);
                       });
    });
}

}  // namespace vok

extern "C" StatusCode q5_vokiYCrCb420ToBGR_Filter_8u_P3C4R(const uint8_t* const src[3],
                                                           const int32_t srcStrides[3],
                                                           uint8_t* dst, int32_t dstStride,
                                                           RegionSize size, uint8_t alphaValue) {
    using namespace vok::dec420;
    if (const StatusCode s = checkThreePlane(src, srcStrides, dst, size); s != StatusOk) return s;
    vok::q5_myYCrCb420ToBGR_8u_P3C4R(src, srcStrides, dst, dstStride, size, alphaValue);
    return gridStatus(size);
}
