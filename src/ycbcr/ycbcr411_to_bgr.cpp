// BT.601 decoders from planar 4:1:1 (one Cb and one Cr per group of four
// pixels) to BGR and BGRA. The complete groups take the vector rule; the one
// to three pixels after the last complete group take the exact rule with that
// group's chroma, so no chroma sample beyond it is read.
#include "frame/internal.h"
#include "ycbcr/decode_simd.h"
#include "ycbcr/ycbcr_decoders.h"

using namespace vok::ydec;
using vok::rowAt;

namespace {

template <class Dst>
void rows411(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
             int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    const int w = size.width;
    pixelRows<Dst>(dst, dstStride, size, alphaValue, [&](int y, const auto& d) {
        const SrcPlanarSub<2> s{{rowAt(src[0], srcStrides[0], y), rowAt(src[1], srcStrides[1], y),
                                 rowAt(src[2], srcStrides[2], y)},
                                w / 4 - 1};
        decodeRow<VectorQ12, ExactC>(s, d, w & ~3, w);
    });
}

StatusCode check411(const uint8_t* const src[3], const int32_t srcStrides[3], const uint8_t* dst,
                    RegionSize size) {
    if (!src || !dst || !src[0] || !src[1] || !src[2]) return StatusNullPointer;
    if (size.width < 4 || size.height < 1) return StatusBadSize;
    if (!srcStrides) return StatusNullPointer;
    return StatusOk;
}

}  // namespace

void q5_myYCbCr411ToBGR_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                 uint8_t* dst, int32_t dstStride, RegionSize size) {
    rows411<DstPixel<true, 3, Alpha::None>>(src, srcStrides, dst, dstStride, size, 0);
}

void q5_myYCbCr411ToBGR_8u_P3C4R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                 uint8_t* dst, int32_t dstStride, RegionSize size,
                                 uint8_t alphaValue) {
    rows411<DstPixel<true, 4, Alpha::Fill>>(src, srcStrides, dst, dstStride, size, alphaValue);
}

StatusCode q5_vokiYCbCr411ToBGR_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                         uint8_t* dst, int32_t dstStride, RegionSize size) {
    if (const StatusCode st = check411(src, srcStrides, dst, size)) return st;
    q5_myYCbCr411ToBGR_8u_P3C3R(src, srcStrides, dst, dstStride, size);
    return StatusOk;
}

StatusCode q5_vokiYCbCr411ToBGR_8u_P3C4R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                         uint8_t* dst, int32_t dstStride, RegionSize size,
                                         uint8_t alphaValue) {
    if (const StatusCode st = check411(src, srcStrides, dst, size)) return st;
    q5_myYCbCr411ToBGR_8u_P3C4R(src, srcStrides, dst, dstStride, size, alphaValue);
    return StatusOk;
}
