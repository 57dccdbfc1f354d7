// BT.601 decoders from packed 4:2:2 (YCbCr422, YCrCb422, CbYCr422) to
// pixel-order RGB/BGR with three bytes per pixel or four with alphaValue.
// One template: the vector part is the width rounded down to VMultiple, the
// remaining whole pairs and an odd last pixel take the exact rule. Large
// four-byte frames stream their aligned rows.
#include "frame/internal.h"
#include "ycbcr/decode_simd.h"

using namespace vok::ydec;
using vok::rowAt;

namespace {

// OwnBoth: an odd last pixel takes its own chroma byte as Cb and Cr at every
// odd width (otherwise only at width 1, and the previous pair completes it).
template <class Src, bool Bgr, int Channels, class VRule, int VMultiple, bool OwnBoth,
          int MinWidth = 1>
StatusCode packedToPixel(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                         RegionSize size, uint8_t alphaValue = 0) {
    using Dst = DstPixel<Bgr, Channels, Channels == 4 ? Alpha::Fill : Alpha::None>;
    if (!src) return StatusNullPointer;
    if (!dst) return StatusNullPointer;
    if (size.width < MinWidth || size.width < 1 || size.height < 1) return StatusBadSize;
    const int w = size.width;
    auto row = [w](const Src& s, const auto& d) {
        decodeRow<VRule, ExactA>(s, d, w & -VMultiple, w & ~1);
        if (w & 1) {
            int yy, cb, cr;
            halfPair(s, w - 1, OwnBoth || w == 1, yy, cb, cr);
            d.put(w - 1, ExactA::pixel(yy, cb, cr));
        }
    };
    // Three-byte rows are not streamed: their loop is bound by its arithmetic
    // even on large frames, and streaming measured no faster.
    pixelRows<Dst, Channels == 4>(dst, dstStride, size, alphaValue,
                                  [&](int y, const auto& d) { row(Src{{rowAt(src, srcStride, y)}}, d); });
    return StatusOk;
}

}  // namespace

StatusCode q5_vokiYCbCr422ToRGB_8u_C2C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size) {
    return packedToPixel<SrcYCbCr422, false, 3, VectorQ12, 16, false>(src, srcStride, dst,
                                                                      dstStride, size);
}

StatusCode q5_vokiYCbCr422ToBGR_8u_C2C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size) {
    return packedToPixel<SrcYCbCr422, true, 3, VectorQ12, 16, false, 2>(src, srcStride, dst,
                                                                        dstStride, size);
}

StatusCode q5_vokiYCbCr422ToRGB_8u_C2C4R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    return packedToPixel<SrcYCbCr422, false, 4, VectorQ12, 16, true>(src, srcStride, dst, dstStride,
                                                                     size, alphaValue);
}

StatusCode q5_vokiYCbCr422ToBGR_8u_C2C4R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    return packedToPixel<SrcYCbCr422, true, 4, VectorQ12, 16, true>(src, srcStride, dst, dstStride,
                                                                    size, alphaValue);
}

StatusCode q5_vokiYCrCb422ToRGB_8u_C2C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size) {
    return packedToPixel<SrcYCrCb422, false, 3, VectorQ12, 16, false>(src, srcStride, dst,
                                                                      dstStride, size);
}

StatusCode q5_vokiYCrCb422ToBGR_8u_C2C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size) {
    return packedToPixel<SrcYCrCb422, true, 3, VectorQ12, 16, false>(src, srcStride, dst,
                                                                     dstStride, size);
}

StatusCode q5_vokiYCrCb422ToRGB_8u_C2C4R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    return packedToPixel<SrcYCrCb422, false, 4, VectorQ12, 16, false>(src, srcStride, dst,
                                                                      dstStride, size, alphaValue);
}

StatusCode q5_vokiYCrCb422ToBGR_8u_C2C4R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    return packedToPixel<SrcYCrCb422, true, 4, VectorQ12, 16, false>(src, srcStride, dst,
                                                                     dstStride, size, alphaValue);
}

StatusCode q5_vokiCbYCr422ToRGB_8u_C2C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size) {
    return packedToPixel<SrcCbYCr422, false, 3, VectorQ12, 16, false>(src, srcStride, dst,
                                                                      dstStride, size);
}

StatusCode q5_vokiCbYCr422ToBGR_8u_C2C4R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                         int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    return packedToPixel<SrcCbYCr422, true, 4, VectorQ13, 8, false>(src, srcStride, dst, dstStride,
                                                                    size, alphaValue);
}
