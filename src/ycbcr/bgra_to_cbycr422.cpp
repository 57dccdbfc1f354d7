// BGRA to packed CbYCr 4:2:2 (Cb Y0 Cr Y1), BT.601 studio range: every pair by
// the block rule, the lone last pixel of an odd row by the exact rule (its Cb
// with the offset 128.5, then its Y).
#include "frame/internal.h"
#include "ycbcr/encode_bt601.h"

using namespace vok::simd;

extern "C" StatusCode q5_vokiBGRToCbYCr422_8u_AC4C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                     int32_t dstStride, RegionSize size) {
    return vok::bt601::encodePacked422<ReadAC4<OrderBGR>, WriteCbYCr422, 1, vok::bt601::kPixel128_5>(
        src, srcStride, dst, dstStride, size);
}
