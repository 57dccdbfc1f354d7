// Pixel-order RGB or BGR (three bytes, or four with the fourth ignored) to
// packed 4:2:2 YCbCr or YCrCb, BT.601 studio range. Every pair of a row takes
// the block rule (whatever block it falls in); the lone last pixel of an odd
// row takes the exact rule, with the chroma offset 128.125 (three-byte
// sources) or 128.5 (four-byte source). The BGR forms need a width of 2.
#include "frame/internal.h"
#include "ycbcr/encode_bt601.h"

using namespace vok::simd;
using vok::bt601::encodePacked422;
using vok::bt601::kPixel128_125;
using vok::bt601::kPixel128_5;

extern "C" StatusCode q5_vokiRGBToYCbCr422_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                    int32_t dstStride, RegionSize size) {
    return encodePacked422<ReadC3<OrderRGB>, WriteYCbCr422, 1, kPixel128_125>(src, srcStride, dst, dstStride, size);
}

extern "C" StatusCode q5_vokiRGBToYCrCb422_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                    int32_t dstStride, RegionSize size) {
    return encodePacked422<ReadC3<OrderRGB>, WriteYCrCb422, 1, kPixel128_125>(src, srcStride, dst, dstStride, size);
}

extern "C" StatusCode q5_vokiBGRToYCbCr422_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                    int32_t dstStride, RegionSize size) {
    return encodePacked422<ReadC3<OrderBGR>, WriteYCbCr422, 2, kPixel128_125>(src, srcStride, dst, dstStride, size);
}

extern "C" StatusCode q5_vokiBGRToYCbCr422_8u_AC4C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                     int32_t dstStride, RegionSize size) {
    return encodePacked422<ReadAC4<OrderBGR>, WriteYCbCr422, 2, kPixel128_5>(src, srcStride, dst, dstStride, size);
}
