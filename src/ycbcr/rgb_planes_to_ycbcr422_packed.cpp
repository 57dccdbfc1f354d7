// Three RGB planes to packed 4:2:2 YCbCr or YCrCb, BT.601 studio range. A row
// takes blocks of 32, 16, then 8 (or else 4) pixels by the block rule; the
// pairs left below the even width take the pair form (chroma offset 128.5 at
// 17 fractional bits) and an odd row's last pixel the lone-pixel form, both
// through the clamp table.
#include "frame/internal.h"
#include "ycbcr/encode_bt601.h"

namespace vok {
namespace {

using namespace simd;

template <class Writer>
void imagePlanesToPacked422(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst, int32_t dstStride,
                            RegionSize size) {
    const int w = size.width, blockEnd = bt601::blocksOf32_16_8or4(w), pairsEnd = w & ~1;
    const std::ptrdiff_t ss = srcStride;
    forEachRowStored({src[0], src[1], src[2]}, {ss, ss, ss}, {dst}, {std::ptrdiff_t(dstStride)}, {2 * w}, size.height,
                     [&](auto stream, const uint8_t* const* s, uint8_t* const* d) {
                         convertSpan<ReadP3, Writer, stream.value>(s, d, blockEnd, bt601::PairBlock422{});
                         bt601::pairsExact<ReadP3, Writer>(s, d, blockEnd, pairsEnd, bt601::kPair128_5,
                                                           bt601::ChopClamp{});
                         if (w & 1)
                             bt601::lonePacked<ReadP3, Writer>(s, d, pairsEnd, bt601::kPixel128_5, bt601::ChopClamp{});
                     });
}

template <class Writer>
StatusCode planesToPacked422(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst, int32_t dstStride,
                             RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    if (!src[0] || !src[1] || !src[2]) return StatusNullPointer;
    imagePlanesToPacked422<Writer>(src, srcStride, dst, dstStride, size);
    return StatusOk;
}

}  // namespace
}  // namespace vok

extern "C" StatusCode q5_vokiRGBToYCbCr422_8u_P3C2R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst,
                                                    int32_t dstStride, RegionSize size) {
    return vok::planesToPacked422<vok::simd::WriteYCbCr422>(src, srcStride, dst, dstStride, size);
}

extern "C" StatusCode q5_vokiRGBToYCrCb422_8u_P3C2R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst,
                                                    int32_t dstStride, RegionSize size) {
    return vok::planesToPacked422<vok::simd::WriteYCrCb422>(src, srcStride, dst, dstStride, size);
}
