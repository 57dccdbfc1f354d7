// Pixel-order RGB or BGR (three bytes, or four with the fourth ignored) to
// packed 4:2:2 YCbCr or YCrCb, BT.601 studio range. Every pair of a row takes
// the block rule (whatever block it falls in); the lone last pixel of an odd
// row takes the exact rule, with the chroma offset 128.125 (three-byte
// sources) or 128.5 (four-byte source).
#include "frame/internal.h"
#include "ycbcr/encode_bt601.h"

using namespace vok;
using namespace vok::simd;
using bt601::checkPacked422;
using bt601::imagePacked422;

extern "C" StatusCode q5_vokiRGBToYCbCr422_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                    int32_t dstStride, RegionSize size) {
    if (const StatusCode st = checkPacked422(src, dst, size, 1)) return st;
    imagePacked422<ReadC3<OrderRGB>, WriteYCbCr422>(src, srcStride, dst, dstStride, size, bt601::kPixel128_125);
    return StatusOk;
}

extern "C" StatusCode q5_vokiRGBToYCrCb422_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                    int32_t dstStride, RegionSize size) {
    if (const StatusCode st = checkPacked422(src, dst, size, 1)) return st;
    imagePacked422<ReadC3<OrderRGB>, WriteYCrCb422>(src, srcStride, dst, dstStride, size, bt601::kPixel128_125);
    return StatusOk;
}

extern "C" StatusCode q5_vokiBGRToYCbCr422_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                    int32_t dstStride, RegionSize size) {
    if (const StatusCode st = checkPacked422(src, dst, size, 2)) return st;
    imagePacked422<ReadC3<OrderBGR>, WriteYCbCr422>(src, srcStride, dst, dstStride, size, bt601::kPixel128_125);
    return StatusOk;
}

extern "C" StatusCode q5_vokiBGRToYCbCr422_8u_AC4C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                     int32_t dstStride, RegionSize size) {
    if (const StatusCode st = checkPacked422(src, dst, size, 2)) return st;
    imagePacked422<ReadAC4<OrderBGR>, WriteYCbCr422>(src, srcStride, dst, dstStride, size, bt601::kPixel128_5);
    return StatusOk;
}
