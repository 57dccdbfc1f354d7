// Analog YUV at full chroma resolution: RGB to YUV and back in pixel-order,
// planar and alpha layouts. Each kernel converts the block part of a row
// (x below the block limit) with its block recipe and the rest with its tail
// recipe; the block limits are 16 or 8 pixels and decide results, the vector
// width does not.
#include "yuv/yuv444_simd.h"
#include "yuv/yuv_kernels.h"

namespace vok::yuv {
namespace {

using Pix3 = Layout<kPix3>;
using Pix4Keep = Layout<kPix4Keep>;
using Pix4 = Layout<kPix4>;
using Planes3 = Layout<kPlanes3>;
using Planes4 = Layout<kPlanes4>;

// One recipe of (R, G, B) -> (Y, U, V) or (Y, U, V) -> (R, G, B), passing a
// fourth channel through (copy) or filling it (fill), as the layouts need.
constexpr auto blockDirect = wide([](const auto* in, auto* out) { encBlockDirect(in[0], in[1], in[2], out); });
constexpr auto blockDiff = wide([](const auto* in, auto* out) { encBlockDiff(in[0], in[1], in[2], out); });
constexpr auto directQ15 = [](const auto* in, auto* out) { encDirectQ15(in[0], in[1], in[2], out); };
template <int RY, int RD>
constexpr auto diffQ16 = wide([](const auto* in, auto* out) { encDiffQ16(in[0], in[1], in[2], RY, RD, out); });

template <class F>
constexpr auto copyAlpha(F f) {
    return wide([f](const auto* in, auto* out) {
        f(in, out);
        out[3] = in[3];
    });
}

// Decoder recipes take U and V without their offset.
template <class Dec>
constexpr auto decoder(Dec dec) {
    return wide([dec](const auto* in, auto* out) { dec(in[0], in[1] - 128, in[2] - 128, out); });
}
constexpr auto blockY1 = decoder([](auto y, auto u, auto v, auto* o) { decBlockY1(y, u, v, o); });
constexpr auto blockY2 = decoder([](auto y, auto u, auto v, auto* o) { decBlockY2(y, u, v, InvQ13B, o); });
constexpr auto blockY8 = decoder([](auto y, auto u, auto v, auto* o) { decBlockY8(y, u, v, o); });
constexpr auto q16ARound =
    decoder([](auto y, auto u, auto v, auto* o) { decQ16<InvQ16A, 32768, 0, 32768>(y, u, v, o); });
constexpr auto q16AAll =
    decoder([](auto y, auto u, auto v, auto* o) { decQ16<InvQ16A, 32768, 32768, 32768>(y, u, v, o); });
constexpr auto q16B = decoder([](auto y, auto u, auto v, auto* o) { decQ16<InvQ16B, 0, 0, 0>(y, u, v, o); });

// Block recipe below limit, tail recipe from there to the row's end; NT as
// in runUnits, for the block part.
template <class SL, class DL, bool NT = false, class B, class T>
inline void splitRow(const typename SL::SrcPtrs& s, const typename DL::DstPtrs& d, int width, int limit,
                     B block, T tail) {
    runUnits<SL, DL, NT>(s, d, 0, limit, block);
    runUnits<SL, DL>(s, d, limit, width, tail);
}

template <class SL, class DL, class F>
inline void wholeRow(const typename SL::SrcPtrs& s, const typename DL::DstPtrs& d, int width, F f) {
    runUnits<SL, DL>(s, d, 0, width, f);
}

inline std::array<const uint8_t*, 3> planes(const uint8_t* const p[3], std::ptrdiff_t stride, int y) {
    return {rowAt(p[0], stride, y), rowAt(p[1], stride, y), rowAt(p[2], stride, y)};
}
inline std::array<uint8_t*, 3> planes(uint8_t* const p[3], std::ptrdiff_t stride, int y) {
    return {rowAt(p[0], stride, y), rowAt(p[1], stride, y), rowAt(p[2], stride, y)};
}

}  // namespace

namespace {

// A block result into three planes or three-byte pixels (NT: non-temporal
// stores, as simd::putBlock).
template <bool NT>
void putPlanes(uint8_t* const* d, int x, const simd::Ycc444& v) {
    simd::putBlock<NT>(d[0] + x, v.y);
    simd::putBlock<NT>(d[1] + x, v.cb);
    simd::putBlock<NT>(d[2] + x, v.cr);
}
template <bool NT>
void putPixels(uint8_t* const* d, int x, const simd::Ycc444& v) {
    const __m256i c[3] = {v.y, v.cb, v.cr};
    simd::storeC3<NT>(d[0] + 3 * x, c);
}

// A three-byte source row: the block part [0, limit) by the direct block
// recipe, 32 pixels per step (put stores them; the source asked for 2 KiB
// ahead), the rest of it 16 or 8 at a time; then the tail.
template <class DL, class Put>
void encodeC3Row(const uint8_t* src, const typename DL::DstPtrs& d, int width, int limit, Put put) {
    const int whole = limit & ~31;
    for (int x = 0; x < whole; x += 32) {
        simd::prefetchLines<96>(src + 3 * x, 2048);
        put(d.data(), x, enc444::blockDirectC3(src + 3 * x));
    }
    runUnits<Pix3, DL>({src}, d, whole, limit, blockDirect);
    runUnits<Pix3, DL>({src}, d, limit, width, diffQ16<0, 32767>);
}

// Four-byte pixels to four planes: blocks below w & ~7, 32 pixels per step
// first; the alpha byte copied for every pixel.
template <bool NT>
void encodeAC4P4Row(const uint8_t* src, const std::array<uint8_t*, 4>& d, int width) {
    const int limit = width & ~7, whole = width & ~31;
    for (int x = 0; x < whole; x += 32) {
        simd::prefetchLines<128>(src + 4 * x, 2048);
        const enc444::Yuva8 v = enc444::blockDiffC4(src + 4 * x);
        simd::putBlock<NT>(d[0] + x, v.y);
        simd::putBlock<NT>(d[1] + x, v.u);
        simd::putBlock<NT>(d[2] + x, v.v);
        simd::putBlock<NT>(d[3] + x, v.a);
    }
    runUnits<Pix4, Planes4>({src}, d, whole, limit, copyAlpha(blockDiff));
    runUnits<Pix4, Planes4>({src}, d, limit, width, copyAlpha(diffQ16<32768, 32768>));
}

}  // namespace

void q5_innerRGBToYUV_8u_C3R(const uint8_t* src, uint8_t* dst, int width) {
    encodeC3Row<Pix3>(src, {dst}, width, width & ~15, putPixels<false>);
}
// Eight pixels per step, one per 32-bit lane; the last 1..7 by masked loads
// and stores of whole pixels. Byte 3 of every pixel is written back as read.
void q5_innerRGBToYUV_8u_AC4R(const uint8_t* src, uint8_t* dst, int width) {
    const enc444::DiffQ16Consts k;
    int x = 0;
    for (; x + 8 <= width; x += 8)
        simd::store(dst + 4 * x, enc444::diffQ16Keep(simd::load(src + 4 * x), simd::load(dst + 4 * x), k));
    if (x < width) {
        const __m256i m = simd::dwordMask(width - x);
        int* const q = reinterpret_cast<int*>(dst + 4 * x);
        const __m256i px = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + 4 * x), m);
        const __m256i old = _mm256_maskload_epi32(q, m);
        _mm256_maskstore_epi32(q, m, enc444::diffQ16Keep(px, old, k));
    }
}
void q5_innerRGBToYUV_8u_C3P3R(const uint8_t* src, uint8_t* const dst[3], int width) {
    encodeC3Row<Planes3>(src, {dst[0], dst[1], dst[2]}, width, width & ~7, putPlanes<false>);
}
// Plane by plane in the original order (Y row, then U, then V); each plane's
// values depend only on the source pixel, so one pass gives the same bytes.
void q5_innerRGBToYUV_8u_P3R(const uint8_t* const src[3], uint8_t* const dst[3], int width) {
    splitRow<Planes3, Planes3>({src[0], src[1], src[2]}, {dst[0], dst[1], dst[2]}, width, width & ~15,
                               blockDirect, directQ15);
}
void q5_innerYUVToRGB_8u_C3R(const uint8_t* src, uint8_t* dst, int width) {
    splitRow<Pix3, Pix3>({src}, {dst}, width, width & ~7, blockY1, q16ARound);
}
void q5_innerYUVToRGB_8u_AC4R(const uint8_t* src, uint8_t* dst, int width) {
    wholeRow<Pix4Keep, Pix4Keep>({src}, {dst}, width, q16ARound);
}
namespace {
template <bool NT>
void decodePlanesRow(const uint8_t* const src[3], uint8_t* dst, int width) {
    splitRow<Planes3, Pix3, NT>({src[0], src[1], src[2]}, {dst}, width, width & ~15, blockY2, q16B);
}
}  // namespace
void q5_innerYUVToRGB_8u_P3C3R(const uint8_t* const src[3], uint8_t* dst, int width) {
    decodePlanesRow<false>(src, dst, width);
}
namespace {
template <bool NT>
void decodePlanesToPlanesRow(const uint8_t* const src[3], uint8_t* const dst[3], int width) {
    runUnits<Planes3, Planes3, NT>({src[0], src[1], src[2]}, {dst[0], dst[1], dst[2]}, 0, width, q16B);
}
}  // namespace
void q5_innerYUVToRGB_8u_P3R(const uint8_t* const src[3], uint8_t* const dst[3], int width) {
    decodePlanesToPlanesRow<false>(src, dst, width);
}

namespace {

// Destinations of 4 MiB and more with 16-byte aligned rows take
// non-temporal stores in the 32-pixel steps: each step writes 96 contiguous
// bytes, and from that size on (a 1920 x 1080 frame) the streamed frame is
// faster than one kept in the caches. The planar forms stream from 8 MiB.
inline constexpr int64_t kC3StreamingBytes = int64_t(4) << 20;

void q5_myRGBToYUV_8u_C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int w,
                          int h) {
    const bool aligned = ((std::uintptr_t(dst) | std::uintptr_t(std::intptr_t(dstStride))) & 15) == 0;
    if (aligned && int64_t(3) * w * h >= kC3StreamingBytes) {
        forRows(h, [&](int y) {
            encodeC3Row<Pix3>(rowAt(src, srcStride, y), {rowAt(dst, dstStride, y)}, w, w & ~15, putPixels<true>);
        });
        _mm_sfence();
        return;
    }
    forRows(h,
            [&](int y) { q5_innerRGBToYUV_8u_C3R(rowAt(src, srcStride, y), rowAt(dst, dstStride, y), w); });
}
void q5_myRGBToYUV_8u_AC4R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int w,
                           int h) {
    forRows(h,
            [&](int y) { q5_innerRGBToYUV_8u_AC4R(rowAt(src, srcStride, y), rowAt(dst, dstStride, y), w); });
}
void q5_myRGBToYUV_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3], int32_t dstStride,
                            int w, int h) {
    const std::ptrdiff_t ds = dstStride;
    simd::forEachRowStored({src}, {std::ptrdiff_t(srcStride)}, {dst[0], dst[1], dst[2]}, {ds, ds, ds}, {w, w, w}, h,
                           [&](auto stream, const uint8_t* const* s, uint8_t* const* d) {
                               encodeC3Row<Planes3>(s[0], {d[0], d[1], d[2]}, w, w & ~7, putPlanes<stream.value>);
                           });
}
void q5_myRGBToYUV_8u_P3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* const dst[3],
                          int32_t dstStride, int w, int h) {
    forRows(h, [&](int y) {
        const auto s = planes(src, srcStride, y);
        const auto d = planes(dst, dstStride, y);
        q5_innerRGBToYUV_8u_P3R(s.data(), d.data(), w);
    });
}
void q5_myRGBToYUV_8u_AC4P4R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[4], int32_t dstStride,
                             RegionSize size) {
    const int w = size.width;
    const std::ptrdiff_t ds = dstStride;
    simd::forEachRowStored({src}, {std::ptrdiff_t(srcStride)}, {dst[0], dst[1], dst[2], dst[3]}, {ds, ds, ds, ds},
                           {w, w, w, w}, size.height, [&](auto stream, const uint8_t* const* s, uint8_t* const* d) {
                               encodeAC4P4Row<stream.value>(s[0], {d[0], d[1], d[2], d[3]}, w);
                           });
}
void q5_myYUVToRGB_8u_C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int w,
                          int h) {
    forRows(h,
            [&](int y) { q5_innerYUVToRGB_8u_C3R(rowAt(src, srcStride, y), rowAt(dst, dstStride, y), w); });
}
void q5_myYUVToRGB_8u_AC4R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int w,
                           int h) {
    forRows(h,
            [&](int y) { q5_innerYUVToRGB_8u_AC4R(rowAt(src, srcStride, y), rowAt(dst, dstStride, y), w); });
}
// Pixel-order destinations of 16 MiB and more with 16-byte aligned rows
// take non-temporal stores in the block part: such a frame leaves the caches
// before it is read back, and the stores then skip reading the lines first.
// The bytes are the same.
inline constexpr int64_t kStreamingBytes = int64_t(16) << 20;

void q5_myYUVToRGB_8u_P3C3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst, int32_t dstStride,
                            int w, int h) {
    const bool aligned = ((std::uintptr_t(dst) | std::uintptr_t(std::intptr_t(dstStride))) & 15) == 0;
    if (aligned && int64_t(3) * w * h >= kStreamingBytes) {
        forRows(h, [&](int y) {
            decodePlanesRow<true>(planes(src, srcStride, y).data(), rowAt(dst, dstStride, y), w);
        });
        _mm_sfence();
        return;
    }
    forRows(h, [&](int y) {
        const auto s = planes(src, srcStride, y);
        q5_innerYUVToRGB_8u_P3C3R(s.data(), rowAt(dst, dstStride, y), w);
    });
}
// Destination planes of 16 MiB and more together, with 16-byte aligned rows,
// take non-temporal stores likewise.
void q5_myYUVToRGB_8u_P3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* const dst[3],
                          int32_t dstStride, int w, int h) {
    const std::uintptr_t bits = std::uintptr_t(dst[0]) | std::uintptr_t(dst[1]) | std::uintptr_t(dst[2]) |
                                std::uintptr_t(std::intptr_t(dstStride));
    if ((bits & 15) == 0 && int64_t(3) * w * h >= kStreamingBytes) {
        forRows(h, [&](int y) {
            decodePlanesToPlanesRow<true>(planes(src, srcStride, y).data(), planes(dst, dstStride, y).data(), w);
        });
        _mm_sfence();
        return;
    }
    forRows(h, [&](int y) {
        const auto s = planes(src, srcStride, y);
        const auto d = planes(dst, dstStride, y);
        q5_innerYUVToRGB_8u_P3R(s.data(), d.data(), w);
    });
}
// Writes R, G, B and alphaValue for every pixel.
void q5_ownYUVToRGB_8u_C3C4R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                             RegionSize size, uint8_t alphaValue) {
    const int w = size.width;
    const int32_t a = alphaValue;
    auto withAlpha = [a](auto f) {
        return wide([f, a](const auto* in, auto* out) {
            f(in, out);
            out[3] = a;
        });
    };
    forRows(size.height, [&](int y) {
        splitRow<Pix3, Pix4>({rowAt(src, srcStride, y)}, {rowAt(dst, dstStride, y)}, w, w & ~7,
                             withAlpha(blockY8), withAlpha(q16AAll));
    });
}

}  // namespace
}  // namespace vok::yuv

using namespace vok::yuv;

extern "C" {

StatusCode q5_vokiRGBToYUV_8u_C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                  RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size)) return st;
    q5_myRGBToYUV_8u_C3R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiRGBToYUV_8u_AC4R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                   RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size)) return st;
    q5_myRGBToYUV_8u_AC4R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiRGBToYUV_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                    int32_t dstStride, RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] { return ptrs(dst[0], dst[1], dst[2]); }))
        return st;
    q5_myRGBToYUV_8u_C3P3R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiRGBToYUV_8u_P3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* const dst[3],
                                  int32_t dstStride, RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2]); }))
        return st;
    q5_myRGBToYUV_8u_P3R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiRGBToYUV_8u_AC4P4R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[4],
                                     int32_t dstStride, RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(dst[0], dst[1], dst[2], dst[3]); }))
        return st;
    q5_myRGBToYUV_8u_AC4P4R(src, srcStride, dst, dstStride, size);
    return StatusOk;
}

StatusCode q5_vokiYUVToRGB_8u_C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                  RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size)) return st;
    q5_myYUVToRGB_8u_C3R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiYUVToRGB_8u_AC4R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                   RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size)) return st;
    q5_myYUVToRGB_8u_AC4R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiYUVToRGB_8u_P3C3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst,
                                    int32_t dstStride, RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2]); }))
        return st;
    q5_myYUVToRGB_8u_P3C3R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiYUVToRGB_8u_P3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* const dst[3],
                                  int32_t dstStride, RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2]); }))
        return st;
    q5_myYUVToRGB_8u_P3R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiYUVToRGB_8u_C3C4R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                    RegionSize size, uint8_t alphaValue) {
    if (const StatusCode st = checkArgs({src, dst}, size)) return st;
    q5_ownYUVToRGB_8u_C3C4R(src, srcStride, dst, dstStride, size, alphaValue);
    return StatusOk;
}

}  // extern "C"
