// RGB to YCbCr 4:2:0 in three planes (BT.601 studio range), and the worker
// of the RGBA form whose entry lives with the other planar 4:2:0 encoders.
// Columns 0 .. 16 * floor(w / 16) - 1 take the truncating block rule, the
// whole 2x2 cells after them the exact rule.
#include "frame/internal.h"
#include "ycbcr/enc420_walk.h"

using namespace vok::enc420;

void q5_myRGBToYCbCr420_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                 const int32_t dstStrides[3], RegionSize size) {
    walk420<Rgb3, Truncating>(src, srcStride, ThreePlanes(dst, dstStrides), size, 16);
}

void q5_ownRGBToYCrCb420_8u_AC4P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                   const int32_t dstStrides[3], RegionSize size) {
    walk420<Rgb4, Truncating>(src, srcStride, ThreePlanes(dst, dstStrides), size, 16);
}

// Accepts any size from 1 x 1; a region one pixel wide or high writes nothing.
StatusCode q5_vokiRGBToYCbCr420_8u_C3P3R(const uint8_t* src, int32_t srcStride,
                                         uint8_t* const dst[3], const int32_t dstStrides[3],
                                         RegionSize size) {
    if (const StatusCode s = checkThreePlanes(src, dst, dstStrides, size, 1, 1, false)) return s;
    q5_myRGBToYCbCr420_8u_C3P3R(src, srcStride, dst, dstStrides, size);
    return status420(size);
}
