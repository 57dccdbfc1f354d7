// Planar YCbCr 4:4:4 to BGRA with a constant alpha byte: checks, then the
// whole-image worker of the 4:4:4 decoders.
#include "frame/internal.h"
#include "ycbcr/ycbcr_decoders.h"

StatusCode q5_vokiYCbCrToBGR_8u_P3C4R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst,
                                      int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    if (!src || !dst || !src[0] || !src[1] || !src[2]) return StatusNullPointer;
    if (size.height < 1 || size.width < 1) return StatusBadSize;
    q5_ownYCbCrToBGR_8u_P3C4R(src, srcStride, dst, dstStride, size, alphaValue);
    return StatusOk;
}
