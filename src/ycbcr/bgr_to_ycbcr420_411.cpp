// Planar 4:2:0 and 4:1:1 encoders from BGR, BGRA and RGBA (BT.601 studio
// range). The truncating block rule covers columns 0 .. 16 * floor(w / 16) - 1,
// the exact rule the whole cells (2x2) or groups (four pixels of a row) after
// them; columns and rows off the chroma grid keep their contents.
#include "frame/internal.h"
#include "ycbcr/enc420_walk.h"

using namespace vok::enc420;

void q5_ownBGRToYCbCr420_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                  const int32_t dstStrides[3], RegionSize size) {
    walk420<Bgr3, Truncating>(src, srcStride, ThreePlanes(dst, dstStrides), size, 16);
}

void q5_ownBGRToYCbCr420_8u_AC4P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                   const int32_t dstStrides[3], RegionSize size) {
    walk420<Bgr4, Truncating>(src, srcStride, ThreePlanes(dst, dstStrides), size, 16);
}

void q5_ownBGRToYCbCr411_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                  const int32_t dstStrides[3], RegionSize size) {
    walk411<Bgr3>(src, srcStride, ThreePlanes(dst, dstStrides), size);
}

void q5_ownBGRToYCbCr411_8u_AC4P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                   const int32_t dstStrides[3], RegionSize size) {
    walk411<Bgr4>(src, srcStride, ThreePlanes(dst, dstStrides), size);
}

namespace {

// Pointers (src, dst, the three planes), then the 2 x 2 minimum, then the
// stride array; the YCrCb orders hand the worker their planes as Y, Cb, Cr.
StatusCode planar420(ThreePlaneWorker* worker, bool exchangeChroma, const uint8_t* src,
                     int32_t srcStride, uint8_t* const dst[3], const int32_t dstStrides[3],
                     RegionSize size) {
    if (const StatusCode s = checkThreePlanes(src, dst, dstStrides, size, 2, 2, true)) return s;
    runThreePlanes(worker, exchangeChroma, src, srcStride, dst, dstStrides, size);
    return status420(size);
}

// Width below 4 is rejected before a height below 1; the last width & 3
// pixels of every row keep their contents.
StatusCode planar411(ThreePlaneWorker* worker, const uint8_t* src, int32_t srcStride,
                     uint8_t* const dst[3], const int32_t dstStrides[3], RegionSize size) {
    if (const StatusCode s = checkThreePlanes(src, dst, dstStrides, size, 4, 1, true)) return s;
    worker(src, srcStride, dst, dstStrides, size);
    return (size.width & 3) ? StatusSizeNotMultiple : StatusOk;
}

}  // namespace

StatusCode q5_vokiBGRToYCbCr420_8u_C3P3R(const uint8_t* src, int32_t srcStride,
                                         uint8_t* const dst[3], const int32_t dstStrides[3],
                                         RegionSize size) {
    return planar420(q5_ownBGRToYCbCr420_8u_C3P3R, false, src, srcStride, dst, dstStrides, size);
}

StatusCode q5_vokiBGRToYCbCr420_8u_AC4P3R(const uint8_t* src, int32_t srcStride,
                                          uint8_t* const dst[3], const int32_t dstStrides[3],
                                          RegionSize size) {
    return planar420(q5_ownBGRToYCbCr420_8u_AC4P3R, false, src, srcStride, dst, dstStrides, size);
}

StatusCode q5_vokiBGRToYCrCb420_8u_C3P3R(const uint8_t* src, int32_t srcStride,
                                         uint8_t* const dst[3], const int32_t dstStrides[3],
                                         RegionSize size) {
    return planar420(q5_ownBGRToYCbCr420_8u_C3P3R, true, src, srcStride, dst, dstStrides, size);
}

StatusCode q5_vokiBGRToYCrCb420_8u_AC4P3R(const uint8_t* src, int32_t srcStride,
                                          uint8_t* const dst[3], const int32_t dstStrides[3],
                                          RegionSize size) {
    return planar420(q5_ownBGRToYCbCr420_8u_AC4P3R, true, src, srcStride, dst, dstStrides, size);
}

StatusCode q5_vokiRGBToYCrCb420_8u_AC4P3R(const uint8_t* src, int32_t srcStride,
                                          uint8_t* const dst[3], const int32_t dstStrides[3],
                                          RegionSize size) {
    return planar420(q5_ownRGBToYCrCb420_8u_AC4P3R, true, src, srcStride, dst, dstStrides, size);
}

StatusCode q5_vokiBGRToYCbCr411_8u_C3P3R(const uint8_t* src, int32_t srcStride,
                                         uint8_t* const dst[3], const int32_t dstStrides[3],
                                         RegionSize size) {
    return planar411(q5_ownBGRToYCbCr411_8u_C3P3R, src, srcStride, dst, dstStrides, size);
}

StatusCode q5_vokiBGRToYCbCr411_8u_AC4P3R(const uint8_t* src, int32_t srcStride,
                                          uint8_t* const dst[3], const int32_t dstStrides[3],
                                          RegionSize size) {
    return planar411(q5_ownBGRToYCbCr411_8u_AC4P3R, src, srcStride, dst, dstStrides, size);
}
