// BT.601 decoders from YCbCr 4:4:4 (planar, three-byte and four-byte pixel
// order) to RGB and BGR. Each function has its own split of a row between the
// vector rule and the exact rule; the split depends on the width alone.
#include "frame/internal.h"
#include "ycbcr/decode_simd.h"
#include "ycbcr/ycbcr_decoders.h"

using namespace vok::ydec;
using vok::rowAt;

namespace {

bool emptyRegion(RegionSize s) { return s.width < 1 || s.height < 1; }

// Vector pixels of a three-byte row: blocks of 32, one of 16 when w mod 32 is
// 16 or more, then 4 when w mod 8 is 4 or more, otherwise 8 when w mod 16 is 8
// or more (a step of 4 takes precedence over one of 8).
int vectorPixelsC3(int w) {
    int n = w & ~31;
    if (w % 32 >= 16) n += 16;
    if (w % 8 >= 4)
        n += 4;
    else if (w % 16 >= 8)
        n += 8;
    return n;
}

// Row r of three planes that share one stride.
SrcPlanar444 planarRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int stride, int r) {
    return {{rowAt(y, stride, r), rowAt(cb, stride, r), rowAt(cr, stride, r)}};
}

// Planar source rows with one stride, any destination: first n(w) pixels of
// every row by VRule, the rest by XRule.
template <class VRule, class XRule, class Dst, class MakeDst, class Count>
void planarRows(const uint8_t* const src[3], int srcStride, RegionSize size, MakeDst makeDst,
                Count count) {
    const int n = count(size.width);
    for (int y = 0; y < size.height; ++y) {
        decodeRow<VRule, XRule>(planarRow(src[0], src[1], src[2], srcStride, y), Dst(makeDst(y)), n,
                                size.width);
    }
}

// Checks every pointer, then the size, then converts.
template <bool Bgr>
StatusCode planarToPixel3(const uint8_t* const src[3], int srcStride, uint8_t* dst, int dstStride,
                          RegionSize size) {
    if (!src || !dst || !src[0] || !src[1] || !src[2]) return StatusNullPointer;
    if (size.height < 1 || size.width < 1) return StatusBadSize;
    const int w = size.width;
    pixelRows<DstPixel<Bgr, 3, Alpha::None>>(dst, dstStride, size, 0, [&](int y, const auto& d) {
        decodeRow<VectorQ12, ExactA>(planarRow(src[0], src[1], src[2], srcStride, y), d, w & ~3, w);
    });
    return StatusOk;
}

}  // namespace

namespace {

// Planar 4:4:4 to four-byte pixels row by row, the aligned rows of a large
// frame streamed; Row(s, d) converts one row.
template <bool Bgr, class Row>
void planarToPixel4(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst,
                    RegionSize size, int srcStride, int dstStride, uint8_t alphaValue, Row row) {
    pixelRows<DstPixel<Bgr, 4, Alpha::Fill>>(dst, dstStride, size, alphaValue, [&](int r, const auto& d) {
        row(planarRow(y, cb, cr, srcStride, r), d);
    });
}

auto rgbRow(int width) {
    return [width](const SrcPlanar444& s, const auto& d) {
        decodeRow<VectorQ13, ExactA>(s, d, width & ~7, width);
    };
}

}  // namespace

void q5_innerYCbCrToRGB_8u_P3C4R(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                 uint8_t* dst, int width, uint8_t alphaValue) {
    rgbRow(width)(SrcPlanar444{{y, cb, cr}}, DstPixel<false, 4, Alpha::Fill>{{dst}, alphaValue});
}

void q5_myYCbCrToRGB_8u_P3C4R(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst,
                              int width, int height, int srcStride, int dstStride,
                              uint8_t alphaValue) {
    planarToPixel4<false>(y, cb, cr, dst, RegionSize{width, height}, srcStride, dstStride,
                          alphaValue, rgbRow(width));
}

// Eight four-byte pixels per step, the exact rule in 32-bit lanes; the last
// width mod 8 pixels through masked loads and stores of whole pixels. The
// destination's fourth byte is read back and kept.
void q5_innerYCbCrToRGB_AC4R(const uint8_t* src, uint8_t* dst, int width) {
    const __m256i low = _mm256_set1_epi32(0xFF), alpha = _mm256_set1_epi32(int(0xFF000000u));
    auto step = [&](__m256i s, __m256i old) {
        __m256i r, g, b;
        ExactInverseTrunc::lanes32(_mm256_and_si256(s, low), _mm256_and_si256(_mm256_srli_epi32(s, 8), low),
                                   _mm256_and_si256(_mm256_srli_epi32(s, 16), low), r, g, b);
        return _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
                               _mm256_or_si256(_mm256_slli_epi32(b, 16), _mm256_and_si256(old, alpha)));
    };
    std::ptrdiff_t x = 0;
    for (; x + 8 <= width; x += 8) {
        auto* s = reinterpret_cast<const __m256i*>(src + 4 * x);
        auto* d = reinterpret_cast<__m256i*>(dst + 4 * x);
        _mm256_storeu_si256(d, step(_mm256_loadu_si256(s), _mm256_loadu_si256(d)));
    }
    if (x < width) {
        const __m256i m = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(width - x)),
                                             _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        auto* s = reinterpret_cast<const int*>(src + 4 * x);
        auto* d = reinterpret_cast<int*>(dst + 4 * x);
        _mm256_maskstore_epi32(d, m, step(_mm256_maskload_epi32(s, m), _mm256_maskload_epi32(d, m)));
    }
}

void q5_myYCbCrToRGBA_AC4R(const uint8_t* src, uint8_t* dst, int width, int height, int srcStride,
                           int dstStride) {
    for (int r = 0; r < height; ++r)
        q5_innerYCbCrToRGB_AC4R(rowAt(src, srcStride, r), rowAt(dst, dstStride, r), width);
}

void q5_ownYCbCrToBGR_8u_P3C4R(const uint8_t* const src[3], int srcStride, uint8_t* dst,
                               int dstStride, RegionSize size, uint8_t alphaValue) {
    const std::ptrdiff_t w = size.width;
    planarToPixel4<true>(src[0], src[1], src[2], dst, size, srcStride, dstStride, alphaValue,
                         [w](const SrcPlanar444& s, const auto& d) { vectorSpan<VectorQ13>(s, d, w); });
}

StatusCode q5_vokiYCbCrToRGB_8u_P3C4R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst,
                                      int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    if (!src || !dst) return StatusNullPointer;
    if (emptyRegion(size)) return StatusBadSize;
    if (!src[0] || !src[1] || !src[2]) return StatusNullPointer;
    q5_myYCbCrToRGB_8u_P3C4R(src[0], src[1], src[2], dst, size.width, size.height, srcStride,
                             dstStride, alphaValue);
    return StatusOk;
}

StatusCode q5_vokiYCbCrToRGB_8u_AC4R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                     int32_t dstStride, RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    if (emptyRegion(size)) return StatusBadSize;
    q5_myYCbCrToRGBA_AC4R(src, dst, size.width, size.height, srcStride, dstStride);
    return StatusOk;
}

StatusCode q5_vokiYCbCrToRGB_8u_C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                    int32_t dstStride, RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    if (emptyRegion(size)) return StatusBadSize;
    const int n = vectorPixelsC3(size.width), w = size.width;
    pixelRows<DstPixel<false, 3, Alpha::None>>(dst, dstStride, size, 0, [&](int y, const auto& d) {
        decodeRow<VectorQ12, ExactA>(SrcPixel444{{rowAt(src, srcStride, y)}}, d, n, w);
    });
    return StatusOk;
}

StatusCode q5_vokiYCbCrToRGB_8u_P3C3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst,
                                      int32_t dstStride, RegionSize size) {
    return planarToPixel3<false>(src, srcStride, dst, dstStride, size);
}

StatusCode q5_vokiYCbCrToBGR_8u_P3C3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst,
                                      int32_t dstStride, RegionSize size) {
    return planarToPixel3<true>(src, srcStride, dst, dstStride, size);
}

StatusCode q5_vokiYCbCrToRGB_8u_P3R(const uint8_t* const src[3], int32_t srcStride,
                                    uint8_t* const dst[3], int32_t dstStride, RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    if (emptyRegion(size)) return StatusBadSize;
    if (!dst[0] || !dst[1] || !dst[2] || !src[0] || !src[1] || !src[2]) return StatusNullPointer;
    planarRows<VectorQ13B, ExactInverse, DstPlanar>(
        src, srcStride, size,
        [&](int y) {
            return DstPlanar{{rowAt(dst[0], dstStride, y), rowAt(dst[1], dstStride, y),
                              rowAt(dst[2], dstStride, y)}};
        },
        [](int w) { return w & ~3; });
    return StatusOk;
}
