// BT.601 two-plane 4:2:0 decoders to 4-channel RGBA and BGRA with
// alphaValue in every fourth byte. Chroma is replicated over each 2x2 cell;
// columns 0 .. 16 * floor(W / 16) - 1 take Bt601StudioInverseQ12 (+ 4, >> 3),
// the rest of the whole cells the exact Bt601StudioInverse rule. The Cb/Cr
// forms test the pointers before the size, the Cr/Cb forms the size first.
#include "frame/internal.h"
#include "ycbcr/dec420_simd.h"

namespace {

using namespace vok::dec420;

// Four exported entry points share one template, whose flags choose the byte order of the output
// pixel (Bgr) and the order of the interleaved chroma pair (CrFirst). CrFirst also decides which
// argument error is reported first. Once both checks pass, decodeTwoPlane does all the pixel work,
// and the return code is then derived from the size. The template keeps no state of its own
// between calls.
template <bool Bgr, bool CrFirst>
StatusCode twoPlane(const uint8_t* lumaSrc, int32_t lumaSrcStride, const uint8_t* chromaSrc,
                    int32_t chromaSrcStride, uint8_t* dst, int32_t dstStride, RegionSize size,
                    uint8_t alphaValue) {
    // Only compares the pointers, so it can be computed ahead of either check order without
    // touching memory.
    const bool nullPointer = !lumaSrc || !chromaSrc || !dst;
    if (CrFirst) {
        // With a null dst and a size that badSize refuses, this branch returns StatusBadSize,
        // while the other returns StatusNullPointer for the same arguments. Callers can observe
        // the difference, so merging the branches would change results.
        if (badSize(size)) return StatusBadSize;
        if (nullPointer) return StatusNullPointer;
    } else {
        if (nullPointer) return StatusNullPointer;
        if (badSize(size)) return StatusBadSize;
    }
    decodeTwoPlane<DstLayout<4, Bgr>, CrFirst>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride,
                                               dst, dstStride, size, alphaValue);
    // Depends on the size alone and comes after the decode, so a code other than StatusOk from
    // here does not mean that dst was left untouched.
    return gridStatus(size);
}

}  // namespace

extern "C" {

StatusCode q5_vokiYCbCr420ToBGR_8u_P2C4R(const uint8_t* lumaSrc, int32_t lumaSrcStride,
                                         const uint8_t* chromaSrc, int32_t chromaSrcStride,
                                         uint8_t* dst, int32_t dstStride, RegionSize size,
                                         uint8_t alphaValue) {
    return twoPlane<true, false>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride, dst, dstStride,
                                 size, alphaValue);
}

StatusCode q5_vokiYCbCr420ToRGB_8u_P2C4R(const uint8_t* lumaSrc, int32_t lumaSrcStride,
                                         const uint8_t* chromaSrc, int32_t chromaSrcStride,
                                         uint8_t* dst, int32_t dstStride, RegionSize size,
                                         uint8_t alphaValue) {
    return twoPlane<false, false>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride, dst,
                                  dstStride, size, alphaValue);
}

// CrFirst = true selects the size-first checks as well as the Cr/Cb pair order.
StatusCode q5_vokiYCrCb420ToRGB_8u_P2C4R(const uint8_t* lumaSrc, int32_t lumaSrcStride,
                                         const uint8_t* chromaSrc, int32_t chromaSrcStride,
                                         uint8_t* dst, int32_t dstStride, RegionSize size,
                                         uint8_t alphaValue) {
    return twoPlane<false, true>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride, dst, dstStride,
                                 size, alphaValue);
}

StatusCode q5_vokiYCrCb420ToBGR_8u_P2C4R(const uint8_t* lumaSrc, int32_t lumaSrcStride,
                                         const uint8_t* chromaSrc, int32_t chromaSrcStride,
                                         uint8_t* dst, int32_t dstStride, RegionSize size,
                                         uint8_t alphaValue) {
    return twoPlane<true, true>(lumaSrc, lumaSrcStride, chromaSrc, chromaSrcStride, dst, dstStride,
                                size, alphaValue);
}

}  // extern "C"
