// RGB and BGR to YCbCr 4:2:0 in two planes (a Y plane and a plane of Cb, Cr
// pairs), BT.601 studio range. The block rule here rounds each term to
// nearest at 14 fractional bits; it covers columns 0 .. 16 * floor(w / 16) - 1
// of 3-byte sources and 0 .. 8 * floor(w / 8) - 1 of 4-byte sources, and the
// whole 2x2 cells after them take the exact rule.
#include "frame/internal.h"
#include "ycbcr/enc420_walk.h"

using namespace vok::enc420;

namespace {

// Converts packed RGB or BGR images to a Y plane and an interleaved chroma plane, with one walk
// shared by four source layouts. A checked entry point passes its worker to twoPlaneEntry, which
// tests pointers and size, runs the worker and then derives the status from the size. Each worker
// only picks a layout type L for twoPlanes, which binds the destinations and the block width to
// walk420. No state is kept between calls, so a call depends only on its arguments.
template <class L>
void twoPlanes(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst, int32_t lumaDstStride,
               uint8_t* chromaDst, int32_t chromaDstStride, RegionSize size) {
    // TwoPlanes takes both pointers and then both strides, unlike the parameter list; members of a
    // pair share a type, so a swap would still compile. The last argument is the block width in
    // pixels: at width 30 a 3-byte source has blocks up to column 15 and exact cells from 16, a
    // 4-byte source blocks up to column 23 and exact cells from 24.
    walk420<L, Rounded>(src, srcStride,
                        TwoPlanes{lumaDst, chromaDst, lumaDstStride, chromaDstStride}, size,
                        L::bpp == 3 ? 16 : 8);
}

// lumaDst, chromaDst and src, then the 1 x 1 minimum; strides are not tested.
StatusCode twoPlaneEntry(TwoPlaneWorker* worker, const uint8_t* src, int32_t srcStride,
                         uint8_t* lumaDst, int32_t lumaDstStride, uint8_t* chromaDst,
                         int32_t chromaDstStride, RegionSize size) {
    // Pointers come before the size, so a null src with width 0 gives StatusNullPointer. Either
    // early return leaves both planes untouched.
    if (!lumaDst || !chromaDst || !src) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    // The worker returns nothing, so whatever must be refused has to be refused above. Strides
    // reach it unchanged, negative ones included.
    worker(src, srcStride, lumaDst, lumaDstStride, chromaDst, chromaDstStride, size);
    // Computed from the size alone once the planes are written, so a result other than StatusOk
    // here does not mean the conversion was skipped.
    return status420(size);
}

}  // namespace

// Does no checks of its own: a direct caller must already meet the pointer and size conditions of
// twoPlaneEntry.
void q5_ownRGBToYCbCr420_8u_C3P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                  int32_t lumaDstStride, uint8_t* chromaDst,
                                  int32_t chromaDstStride, RegionSize size) {
    twoPlanes<Rgb3>(src, srcStride, lumaDst, lumaDstStride, chromaDst, chromaDstStride, size);
}

void q5_ownBGRToYCbCr420_8u_C3P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                  int32_t lumaDstStride, uint8_t* chromaDst,
                                  int32_t chromaDstStride, RegionSize size) {
    twoPlanes<Bgr3>(src, srcStride, lumaDst, lumaDstStride, chromaDst, chromaDstStride, size);
}

void q5_ownRGBToYCbCr420_8u_C4P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                  int32_t lumaDstStride, uint8_t* chromaDst,
                                  int32_t chromaDstStride, RegionSize size) {
    twoPlanes<Rgb4>(src, srcStride, lumaDst, lumaDstStride, chromaDst, chromaDstStride, size);
}

void q5_ownBGRToYCbCr420_8u_AC4P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                   int32_t lumaDstStride, uint8_t* chromaDst,
                                   int32_t chromaDstStride, RegionSize size) {
    twoPlanes<Bgr4>(src, srcStride, lumaDst, lumaDstStride, chromaDst, chromaDstStride, size);
}

StatusCode q5_vokiRGBToYCbCr420_8u_C3P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                         int32_t lumaDstStride, uint8_t* chromaDst,
                                         int32_t chromaDstStride, RegionSize size) {
    return twoPlaneEntry(q5_ownRGBToYCbCr420_8u_C3P2R, src, srcStride, lumaDst, lumaDstStride,
                         chromaDst, chromaDstStride, size);
}

StatusCode q5_vokiBGRToYCbCr420_8u_C3P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                         int32_t lumaDstStride, uint8_t* chromaDst,
                                         int32_t chromaDstStride, RegionSize size) {
    return twoPlaneEntry(q5_ownBGRToYCbCr420_8u_C3P2R, src, srcStride, lumaDst, lumaDstStride,
                         chromaDst, chromaDstStride, size);
}

StatusCode q5_vokiRGBToYCbCr420_8u_C4P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                         int32_t lumaDstStride, uint8_t* chromaDst,
                                         int32_t chromaDstStride, RegionSize size) {
    return twoPlaneEntry(q5_ownRGBToYCbCr420_8u_C4P2R, src, srcStride, lumaDst, lumaDstStride,
                         chromaDst, chromaDstStride, size);
}

// The worker passed here must match the source layout, since all four share one signature and the
// compiler cannot catch a mix-up.
StatusCode q5_vokiBGRToYCbCr420_8u_AC4P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                          int32_t lumaDstStride, uint8_t* chromaDst,
                                          int32_t chromaDstStride, RegionSize size) {
    return twoPlaneEntry(q5_ownBGRToYCbCr420_8u_AC4P2R, src, srcStride, lumaDst, lumaDstStride,
                         chromaDst, chromaDstStride, size);
}
