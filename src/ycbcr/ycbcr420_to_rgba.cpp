// BT.601 three-plane 4:2:0 decoders to 4-channel images with alphaValue in
// every fourth byte; chroma replicated over each 2x2 cell. The two differ in
// their row-pair kernel's arithmetic only.
#include "frame/internal.h"
#include "ycbcr/dec420_simd.h"

namespace vok {

using namespace dec420;

// Two row-pair kernels, each compiled for plain and streaming stores, do the pixel work behind two
// exported decoders. An exported function passes threePlane a small picker; threePlane checks the
// arguments, has the picker turn the store policy into a kernel, and calls that kernel for each
// row pair of the walk. Both kernels take the chroma planes in the order the caller gave them and
// sort out Cb and Cr themselves.
template <Store S>
void q5_innerYCrCb420ToRGB_8u_P3C4R(const uint8_t* y0, const uint8_t* y1, const uint8_t* c1,
                                    const uint8_t* c2, uint8_t* d0, uint8_t* d1, int n,
                                    uint8_t alphaValue) {
    // PlanarChroma takes Cb first. Here c1 is Cr and c2 is Cb, hence the swap; passing them in
    // order would exchange the two colour differences.
    rowPair<kQ13Rounded, Exact::Rounded, DstLayout<4, false>, false, S>(
        y0, y1, PlanarChroma{c2, c1}, d0, d1, n, vectorCells8(n), alphaValue);
}

template <Store S>
void q5_innerYCbCr420ToBGR_8u_P3C4R(const uint8_t* y0, const uint8_t* y1, const uint8_t* c1,
                                    const uint8_t* c2, uint8_t* d0, uint8_t* d1, int n,
                                    uint8_t alphaValue) {
    // The vector count is n itself, so every whole cell takes the vector arithmetic and
    // Exact::None leaves no remainder rule. At width 22 that is all 11 cells.
    rowPair<kQ12Folded, Exact::None, DstLayout<4, true>, false, S>(y0, y1, PlanarChroma{c1, c2}, d0,
                                                                   d1, n, n, alphaValue);
}

// Explicit instantiation emits these templates for use from other translation units that see only
// a declaration. A further Store value would need its own lines here.
#define VOK_INSTANTIATE(kernel, store)                                                          \
    template void kernel<store>(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, \
                                uint8_t*, uint8_t*, int, uint8_t);
VOK_INSTANTIATE(q5_innerYCrCb420ToRGB_8u_P3C4R, Store::Plain)
VOK_INSTANTIATE(q5_innerYCrCb420ToRGB_8u_P3C4R, Store::Streaming)
VOK_INSTANTIATE(q5_innerYCbCr420ToBGR_8u_P3C4R, Store::Plain)
VOK_INSTANTIATE(q5_innerYCbCr420ToBGR_8u_P3C4R, Store::Streaming)
#undef VOK_INSTANTIATE

}  // namespace vok

namespace {

// Checks, then walks the row pairs with kernel(store policy) per pair.
template <class PickKernel>
StatusCode threePlane(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                      int32_t dstStride, RegionSize size, uint8_t alphaValue,
                      PickKernel pickKernel) {
    using namespace vok::dec420;
    if (const StatusCode s = checkThreePlane(src, srcStrides, dst, size); s != StatusOk) return s;
    const int n = size.width / 2;
    withStorePolicy<4>(size, [&](auto store) {
        // Both instantiations of a kernel share one signature, so this is an ordinary function
        // pointer, picked once per image and copied into the row lambda.
        const auto kernel = pickKernel(store);
        walkThreePlane(
            src, srcStrides, dst, dstStride, size,
            [n, alphaValue, kernel](const uint8_t* y0, const uint8_t* y1, const uint8_t* c1,
                                    const uint8_t* c2, uint8_t* d0, uint8_t* d1) {
                kernel(y0, y1, c1, c2, d0, d1, n, alphaValue);
            });
    });
    return gridStatus(size);
}

}  // namespace

extern "C" {

StatusCode q5_vokiYCrCb420ToRGB_8u_P3C4R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                         uint8_t* dst, int32_t dstStride, RegionSize size,
                                         uint8_t alphaValue) {
    return threePlane(src, srcStrides, dst, dstStride, size, alphaValue, [](auto store) {
        return vok::q5_innerYCrCb420ToRGB_8u_P3C4R<decltype(store)::value>;
    });
}

StatusCode q5_vokiYCbCr420ToBGR_8u_P3C4R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                         uint8_t* dst, int32_t dstStride, RegionSize size,
                                         uint8_t alphaValue) {
    return threePlane(src, srcStrides, dst, dstStride, size, alphaValue, [](auto store) {
        return vok::q5_innerYCbCr420ToBGR_8u_P3C4R<decltype(store)::value>;
    });
}

}  // extern "C"
