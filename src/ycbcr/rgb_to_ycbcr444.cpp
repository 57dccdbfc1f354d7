// RGB to YCbCr 4:4:4, BT.601 studio range: pixel-order RGB (three bytes, or
// four with the fourth ignored) or three RGB planes to pixel-order YCbCr or
// three planes. In every row the pixels up to the last multiple of 16 (of 8
// for the planar source) take the block rule, the rest the exact rule.
#include "frame/internal.h"
#include "ycbcr/encode_bt601.h"

namespace vok {
namespace {

using namespace simd;

// Pixels [from, width) of a row by the exact rule.
template <class Reader, class Writer>
void exactTail(const uint8_t* const* s, uint8_t* const* d, int from, int width) {
    const auto& f = ycc::Bt601StudioForward;
    for (int x = from; x < width; ++x) {
        const Pix p = Reader::pixel(s, x);
        Writer::put(d, x, bt601::lumaExact(p.r, p.g, p.b),
                    bt601::chromaExact(f.cb, p.r, p.g, p.b, bt601::kPixel128_5, 16),
                    bt601::chromaExact(f.cr, p.r, p.g, p.b, bt601::kPixel128_5, 16));
    }
}

// One row: pixels [0, vectorEnd) by the block rule, the rest exactly.
template <class Reader, class Writer, class Rule, bool Stream>
void rowRGBToYCbCr(const uint8_t* const* s, uint8_t* const* d, int width, int vectorEnd) {
    convertSpan<Reader, Writer, Stream>(s, d, vectorEnd, Rule{});
    exactTail<Reader, Writer>(s, d, vectorEnd, width);
}

// The four-byte source to planes: whole 32-pixel blocks from the 16-bit
// samples of loadC4Neg (no byte-vector detour), the source asked for ahead, a
// last partial block and the exact tail as rowRGBToYCbCr.
template <class Reader, class Writer, class Rule, bool Stream>
void rowAC4ToPlanes(const uint8_t* const* s, uint8_t* const* d, int width, int vectorEnd) {
    const uint8_t* src = s[0];
    uint8_t* const y = d[0];
    uint8_t* const cb = d[1];
    uint8_t* const cr = d[2];
    const __m256i* k = bt601::block444Consts();
    int x = 0;
    for (; x + 32 <= vectorEnd; x += 32) {
        prefetchLines<128>(src + 4 * x, 2048);  // the block 16 blocks ahead
        Neg16 a, b;
        loadC4Neg<OrderRGB>(src + 4 * x, a, b);
        const Ycc444 v = bt601::block444Neg(a, b, k);
        putBlock<Stream>(y + x, v.y);
        putBlock<Stream>(cb + x, v.cb);
        putBlock<Stream>(cr + x, v.cr);
    }
    const uint8_t* const rs[1] = {src + 4 * x};
    uint8_t* const rd[3] = {y + x, cb + x, cr + x};
    convertSpan<Reader, Writer, false>(rs, rd, vectorEnd - x, Rule{});
    exactTail<Reader, Writer>(s, d, vectorEnd, width);
}

// Whole image, rows top to bottom; NS/ND source/destination planes sharing one stride each.
template <class Reader, class Writer, class Rule, int NS, int ND, bool Words = false>
void imageRGBToYCbCr(const uint8_t* const (&src)[NS], int32_t srcStride, uint8_t* const (&dst)[ND],
                     int32_t dstStride, RegionSize size, int blockPixels) {
    std::ptrdiff_t ss[NS], ds[ND];
    for (auto& v : ss) v = srcStride;
    for (auto& v : ds) v = dstStride;
    const int vectorEnd = size.width & ~(blockPixels - 1);
    int rowBytes[ND];
    for (int i = 0; i < ND; ++i) rowBytes[i] = Writer::bytes(i, size.width);
    forEachRowStored(src, ss, dst, ds, rowBytes, size.height, [&](auto stream, const uint8_t* const* s,
                                                                 uint8_t* const* d) {
        if constexpr (Words) rowAC4ToPlanes<Reader, Writer, Rule, stream.value>(s, d, size.width, vectorEnd);
        else rowRGBToYCbCr<Reader, Writer, Rule, stream.value>(s, d, size.width, vectorEnd);
    });
}

using bt601::Block444;
using bt601::PlanarBlock444;

void q5_q5RGBToYCbCr_8u_C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                            RegionSize size) {
    imageRGBToYCbCr<ReadC3<OrderRGB, true>, WriteC3, Block444>({src}, srcStride, {dst}, dstStride, size, 16);
}

void q5_q5RGBToYCbCr_8u_AC4R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                             RegionSize size) {
    // The rule is pixel-wise: the block may stay in the in-lane order of plain loads.
    imageRGBToYCbCr<ReadAC4<OrderRGB, true, true>, WriteAC4<true>, Block444>({src}, srcStride, {dst}, dstStride, size, 16);
}

void q5_q5RGBToYCbCr_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3], int32_t dstStride,
                              RegionSize size) {
    imageRGBToYCbCr<ReadC3<OrderRGB, true>, WriteP3, Block444>({src}, srcStride, {dst[0], dst[1], dst[2]}, dstStride,
                                                          size, 16);
}

void q5_q5RGBToYCbCr_8u_AC4P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                               int32_t dstStride, RegionSize size) {
    imageRGBToYCbCr<ReadAC4<OrderRGB, false, true>, WriteP3, Block444, 1, 3, true>(
        {src}, srcStride, {dst[0], dst[1], dst[2]}, dstStride, size, 16);
}

bool badSize(RegionSize size) { return size.width < 1 || size.height < 1; }

StatusCode checks(const void* src, const void* dst, RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    return badSize(size) ? StatusBadSize : StatusOk;
}
StatusCode checksToPlanes(const void* src, uint8_t* const dst[3], RegionSize size) {
    if (!src || !dst || !dst[0] || !dst[1] || !dst[2]) return StatusNullPointer;
    return badSize(size) ? StatusBadSize : StatusOk;
}
// Runs the kernel when the checks passed.
template <class Kernel> StatusCode checked(StatusCode st, Kernel&& kernel) {
    if (st == StatusOk) kernel();
    return st;
}

}  // namespace
}  // namespace vok

using namespace vok;

extern "C" StatusCode q5_vokiRGBToYCbCr_8u_C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                               int32_t dstStride, RegionSize size) {
    return checked(checks(src, dst, size), [&] { q5_q5RGBToYCbCr_8u_C3R(src, srcStride, dst, dstStride, size); });
}

extern "C" StatusCode q5_vokiRGBToYCbCr_8u_AC4R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                int32_t dstStride, RegionSize size) {
    return checked(checks(src, dst, size), [&] { q5_q5RGBToYCbCr_8u_AC4R(src, srcStride, dst, dstStride, size); });
}

extern "C" StatusCode q5_vokiRGBToYCbCr_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                                 int32_t dstStride, RegionSize size) {
    return checked(checksToPlanes(src, dst, size),
                   [&] { q5_q5RGBToYCbCr_8u_C3P3R(src, srcStride, dst, dstStride, size); });
}

extern "C" StatusCode q5_vokiRGBToYCbCr_8u_AC4P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                                  int32_t dstStride, RegionSize size) {
    return checked(checksToPlanes(src, dst, size),
                   [&] { q5_q5RGBToYCbCr_8u_AC4P3R(src, srcStride, dst, dstStride, size); });
}

// The planar source converts inline: pixels up to the last multiple of 8 by
// the planar block rule, the rest exactly.
extern "C" StatusCode q5_vokiRGBToYCbCr_8u_P3R(const uint8_t* const src[3], int32_t srcStride,
                                               uint8_t* const dst[3], int32_t dstStride, RegionSize size) {
    if (!src || !dst) return StatusNullPointer;
    if (badSize(size)) return StatusBadSize;
    if (!src[0] || !src[1] || !src[2] || !dst[0] || !dst[1] || !dst[2]) return StatusNullPointer;
    imageRGBToYCbCr<ReadP3, WriteP3, PlanarBlock444>({src[0], src[1], src[2]}, srcStride,
                                                     {dst[0], dst[1], dst[2]}, dstStride, size, 8);
    return StatusOk;
}
