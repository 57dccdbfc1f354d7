// BT.601 decoders from planar 4:2:2 to pixel-order RGB/BGR and from packed
// YCbCr422/YCrCb422 to planes R, G, B. The exact rule of both is the folded
// form of Bt601StudioInverse on the uncentred samples.
#include "frame/internal.h"
#include "ycbcr/decode_simd.h"
#include "ycbcr/ycbcr_decoders.h"

using namespace vok::ydec;
using vok::rowAt;

namespace {

// Planar 4:2:2 rows: vector rule on the first 16*floor(w/16) pixels, the
// remaining whole pairs by the exact rule; an odd last pixel is left as it is.
template <bool Bgr>
StatusCode planar422ToPixel(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                            int32_t dstStride, RegionSize size) {
    if (!src || !src[0] || !dst || !src[1] || !src[2]) return StatusNullPointer;
    if (size.width < 2 || size.height < 1) return StatusBadSize;
    if (!srcStrides) return StatusNullPointer;
    const int w = size.width;
    pixelRows<DstPixel<Bgr, 3, Alpha::None>>(dst, dstStride, size, 0, [&](int y, const auto& d) {
        const SrcPlanarSub<1> s{{rowAt(src[0], srcStrides[0], y), rowAt(src[1], srcStrides[1], y),
                                 rowAt(src[2], srcStrides[2], y)},
                                w / 2 - 1};
        decodeRow<VectorQ12, ExactFolded>(s, d, w & ~15, w & ~1);
    });
    return StatusOk;
}

// One packed row of at least two pixels to planes: vector rule on the first
// 4*floor(w/4) pixels, then a pair and an odd last pixel by the exact rule.
template <class Src>
void packedRowToPlanes(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b, int width) {
    const Src s{{src}};
    const DstPlanar d{{r, g, b}};
    decodeRow<VectorQ13B, ExactFolded>(s, d, width & ~3, width & ~1);
    if (width & 1) {
        int y, cb, cr;
        halfPair(s, width - 1, false, y, cb, cr);
        d.put(width - 1, ExactFolded::pixel(y, cb, cr));
    }
}

template <class Src>
void packedToPlanes(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b, int width, int height,
                    int srcStride, int dstStride, void (*inner)(const uint8_t*, uint8_t*, uint8_t*, uint8_t*, int)) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = rowAt(src, srcStride, y);
        uint8_t* pr = rowAt(r, dstStride, y);
        uint8_t* pg = rowAt(g, dstStride, y);
        uint8_t* pb = rowAt(b, dstStride, y);
        if (width == 1) {
            // Y and one chroma byte, taken as both Cb and Cr.
            int yy, cb, cr;
            halfPair(Src{{s}}, 0, true, yy, cb, cr);
            DstPlanar{{pr, pg, pb}}.put(0, ExactFolded::pixel(yy, cb, cr));
        } else {
            inner(s, pr, pg, pb, width);
        }
    }
}

using PackedRows = void (*)(const uint8_t*, uint8_t*, uint8_t*, uint8_t*, int, int, int, int);

// src and dst, then the size, then the three planes; then the row loop.
StatusCode packedToPlanesEntry(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                               int32_t dstStride, RegionSize size, PackedRows rows) {
    if (!src || !dst) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    if (!dst[0] || !dst[1] || !dst[2]) return StatusNullPointer;
    rows(src, dst[0], dst[1], dst[2], size.width, size.height, srcStride, dstStride);
    return StatusOk;
}

}  // namespace

void q5_innerYCbCr422ToRGB_C2_C3P2R(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b,
                                    int width) {
    packedRowToPlanes<SrcYCbCr422>(src, r, g, b, width);
}

void q5_innerYCrCb422ToRGB_C2_C3P2R(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b,
                                    int width) {
    packedRowToPlanes<SrcYCrCb422>(src, r, g, b, width);
}

void q5_myYCbCr422ToRGB_C2_C3P2R(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b, int width,
                                 int height, int srcStride, int dstStride) {
    packedToPlanes<SrcYCbCr422>(src, r, g, b, width, height, srcStride, dstStride,
                                q5_innerYCbCr422ToRGB_C2_C3P2R);
}

void q5_myYCrCb422ToRGB_C2_C3P2R(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b, int width,
                                 int height, int srcStride, int dstStride) {
    packedToPlanes<SrcYCrCb422>(src, r, g, b, width, height, srcStride, dstStride,
                                q5_innerYCrCb422ToRGB_C2_C3P2R);
}

StatusCode q5_vokiYCbCr422ToRGB_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                         uint8_t* dst, int32_t dstStride, RegionSize size) {
    return planar422ToPixel<false>(src, srcStrides, dst, dstStride, size);
}

StatusCode q5_vokiYCbCr422ToBGR_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                         uint8_t* dst, int32_t dstStride, RegionSize size) {
    return planar422ToPixel<true>(src, srcStrides, dst, dstStride, size);
}

StatusCode q5_vokiYCbCr422ToRGB_8u_C2P3R(const uint8_t* src, int32_t srcStride,
                                         uint8_t* const dst[3], int32_t dstStride, RegionSize size) {
    return packedToPlanesEntry(src, srcStride, dst, dstStride, size, q5_myYCbCr422ToRGB_C2_C3P2R);
}

StatusCode q5_vokiYCrCb422ToRGB_8u_C2P3R(const uint8_t* src, int32_t srcStride,
                                         uint8_t* const dst[3], int32_t dstStride, RegionSize size) {
    return packedToPlanesEntry(src, srcStride, dst, dstStride, size, q5_myYCrCb422ToRGB_C2_C3P2R);
}
