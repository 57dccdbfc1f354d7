// Pixel-order RGB or BGR to planar 4:2:2 YCbCr (chroma planes of half width),
// BT.601 studio range. Three-byte sources take blocks of 32, 16, then 8 (or
// else 4) pixels, the four-byte source blocks of 16 only, by the block rule;
// the pairs left below the even width take the pair form (chroma offset
// 128.125 at 17 fractional bits); an odd row's last pixel gets its exact Y
// and no chroma.
#include "frame/internal.h"
#include "ycbcr/encode_bt601.h"

namespace vok {
namespace {

using namespace simd;

template <class Reader>
void imageRGBToPlanar422(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3], const int32_t dstStrides[3],
                         RegionSize size, int blockEnd) {
    const int w = size.width, pairsEnd = w & ~1;
    forEachRowStored({src}, {std::ptrdiff_t(srcStride)}, {dst[0], dst[1], dst[2]},
                     {std::ptrdiff_t(dstStrides[0]), std::ptrdiff_t(dstStrides[1]), std::ptrdiff_t(dstStrides[2])},
                     {w, w / 2, w / 2}, size.height, [&](auto stream, const uint8_t* const* s, uint8_t* const* d) {
                         convertSpan<Reader, WritePlanar422, stream.value>(s, d, blockEnd, bt601::PairBlock422{});
                         bt601::pairsExact<Reader, WritePlanar422>(s, d, blockEnd, pairsEnd, bt601::kPair128_125);
                         if (w & 1) {
                             const Pix p = Reader::pixel(s, pairsEnd);
                             WritePlanar422::putLone(d, pairsEnd, bt601::lumaExact(p.r, p.g, p.b));
                         }
                     });
}

// The checks in their order; a null stride array, which the planes cannot be
// addressed without, is refused after them.
StatusCode checks(const uint8_t* src, uint8_t* const dst[3], const int32_t dstStrides[3], RegionSize size) {
    if (!src || !dst || !dst[0] || !dst[1] || !dst[2]) return StatusNullPointer;
    if (size.width < 2 || size.height < 1) return StatusBadSize;
    if (!dstStrides) return StatusNullPointer;
    return StatusOk;
}

// Checks, then the image; the block span ends by the reader's block schedule.
template <class Reader, bool Blocks16Only>
StatusCode encodePlanar422(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3], const int32_t dstStrides[3],
                           RegionSize size) {
    if (const StatusCode st = checks(src, dst, dstStrides, size)) return st;
    const int blockEnd = Blocks16Only ? size.width & ~15 : bt601::blocksOf32_16_8or4(size.width);
    imageRGBToPlanar422<Reader>(src, srcStride, dst, dstStrides, size, blockEnd);
    return StatusOk;
}

}  // namespace
}  // namespace vok

using namespace vok::simd;
using vok::encodePlanar422;

extern "C" StatusCode q5_vokiRGBToYCbCr422_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                                    const int32_t dstStrides[3], RegionSize size) {
    return encodePlanar422<ReadC3<OrderRGB>, false>(src, srcStride, dst, dstStrides, size);
}

extern "C" StatusCode q5_vokiBGRToYCbCr422_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                                    const int32_t dstStrides[3], RegionSize size) {
    return encodePlanar422<ReadC3<OrderBGR>, false>(src, srcStride, dst, dstStrides, size);
}

extern "C" StatusCode q5_vokiBGRToYCbCr422_8u_AC4P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                                     const int32_t dstStrides[3], RegionSize size) {
    return encodePlanar422<ReadAC4<OrderBGR>, true>(src, srcStride, dst, dstStrides, size);
}
