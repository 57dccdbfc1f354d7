// Pixel-order RGB or BGR to planar 4:2:2 YCbCr (chroma planes of half width),
// BT.601 studio range. Three-byte sources take blocks of 32, 16, then 8 (or
// else 4) pixels, the four-byte source blocks of 16 only, by the block rule;
// the pairs left below the even width take the pair form (chroma offset
// 128.125 at 17 fractional bits); an odd row's last pixel gets its exact Y
// and no chroma.
#include "frame/internal.h"
#include "ycbcr/enc420_simd.h"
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

// Block span of a four-byte BGR row, 32 pixels at a time in quad order (the
// block rule is per pixel and per pair, so the grouping does not change a
// byte): the luma and truncating chroma arithmetic of the 4:2:0 blocks on
// pair sums times 64, floor(w S / 1024) = floor(w (64 S) / 2^16). With Stream
// the whole blocks take streaming stores.
template <bool Stream>
void blocksBgra422(const enc420::Truncating& rule, const uint8_t* s, uint8_t* const* d, int blockEnd) {
    using namespace enc420;
    const __m256i k64 = _mm256_set1_epi8(64);
    const auto block = [&](std::ptrdiff_t x, int n) {
        const Rgb p = loadRgbQuad<Bgr4>(s + 4 * x, n);
        const __m256i y = _mm256_permutevar8x32_epi32(luma(rule, p), quadToPixel());
        const Sums sums{_mm256_maddubs_epi16(p.r, k64), _mm256_maddubs_epi16(p.g, k64),
                        _mm256_maddubs_epi16(p.b, k64)};
        const __m256i c = bt709::enc::chromaPlanes(packChroma<Truncating>(rule.chroma(sums)));
        if (n == 32) {
            putBlock<Stream>(d[0] + x, y);
            putBlock<Stream>(d[1] + x / 2, _mm256_castsi256_si128(c));
            putBlock<Stream>(d[2] + x / 2, _mm256_extracti128_si256(c, 1));
        } else {
            storeBytes(d[0] + x, y, n);
            storeBytes(d[1] + x / 2, _mm256_castsi256_si128(c), n / 2);
            storeBytes(d[2] + x / 2, _mm256_extracti128_si256(c, 1), n / 2);
        }
    };
    // Counted in pairs, so that every address is one scaled index.
    std::ptrdiff_t i = 0;
    for (; 2 * i + 32 <= blockEnd; i += 16) {
        simd::prefetchLines<32 * Bgr4::bpp>(s + 8 * i, kPrefetchAhead);
        block(2 * i, 32);
    }
    if (2 * i < blockEnd) block(2 * i, int(blockEnd - 2 * i));
}

// The four-byte BGR image: blocks of 16 pixels up to w & ~15, then the pair
// form, then an odd row's last pixel.
void imageBgraToPlanar422(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3], const int32_t dstStrides[3],
                          RegionSize size) {
    using Reader = ReadAC4<OrderBGR>;
    const int w = size.width, pairsEnd = w & ~1, blockEnd = w & ~15;
    const enc420::Truncating rule;
    forEachRowStored({src}, {std::ptrdiff_t(srcStride)}, {dst[0], dst[1], dst[2]},
                     {std::ptrdiff_t(dstStrides[0]), std::ptrdiff_t(dstStrides[1]), std::ptrdiff_t(dstStrides[2])},
                     {w, w / 2, w / 2}, size.height, [&](auto stream, const uint8_t* const* s, uint8_t* const* d) {
                         blocksBgra422<stream.value>(rule, s[0], d, blockEnd);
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

// Checks, then the image; the block span of the three-byte readers ends by
// their block schedule.
template <class Reader>
StatusCode encodePlanar422(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3], const int32_t dstStrides[3],
                           RegionSize size) {
    if (const StatusCode st = checks(src, dst, dstStrides, size)) return st;
    if constexpr (std::is_same_v<Reader, ReadAC4<OrderBGR>>)
        imageBgraToPlanar422(src, srcStride, dst, dstStrides, size);
    else
        imageRGBToPlanar422<Reader>(src, srcStride, dst, dstStrides, size, bt601::blocksOf32_16_8or4(size.width));
    return StatusOk;
}

}  // namespace
}  // namespace vok

using namespace vok::simd;
using vok::encodePlanar422;

extern "C" StatusCode q5_vokiRGBToYCbCr422_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                                    const int32_t dstStrides[3], RegionSize size) {
    return encodePlanar422<ReadC3<OrderRGB>>(src, srcStride, dst, dstStrides, size);
}

extern "C" StatusCode q5_vokiBGRToYCbCr422_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                                    const int32_t dstStrides[3], RegionSize size) {
    return encodePlanar422<ReadC3<OrderBGR>>(src, srcStride, dst, dstStrides, size);
}

extern "C" StatusCode q5_vokiBGRToYCbCr422_8u_AC4P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                                     const int32_t dstStrides[3], RegionSize size) {
    return encodePlanar422<ReadAC4<OrderBGR>>(src, srcStride, dst, dstStrides, size);
}
