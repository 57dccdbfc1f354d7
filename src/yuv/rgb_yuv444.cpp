// Analog YUV at full chroma resolution: RGB to YUV and back in pixel-order,
// planar and alpha layouts. Each kernel converts the block part of a row
// (x below the block limit) with its block recipe and the rest with its tail
// recipe; the block limits are 16 or 8 pixels and decide results, the vector
// width does not.
#include "yuv/yuv444_simd.h"
#include "yuv/yuv_dec4.h"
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

// Block recipe below limit, tail recipe from there to the row's end.
template <class SL, class DL, class B, class T>
inline void splitRow(const typename SL::SrcPtrs& s, const typename DL::DstPtrs& d, int width, int limit,
                     B block, T tail) {
    runUnits<SL, DL>(s, d, 0, limit, block);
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
using dec4::Store;

// Three channels of 32 pixels, each 128-bit lane in pack order (eight even
// pixels, then eight odd ones), as the 96 bytes of their three-byte pixels in
// memory order (simd::storeC3's interleave, its stores left to the caller).
inline void packedC3(const __m256i (&c)[3], __m256i (&o)[3]) {
    namespace d = simd::detail;
    __m256i s[3], chunk[3];
    for (int ch = 0; ch < 3; ++ch) s[ch] = _mm256_shuffle_epi8(c[ch], simd::bytesConst(d::kC3ScatterPacked[ch]));
    for (int m = 0; m < 3; ++m)
        chunk[m] = _mm256_blendv_epi8(_mm256_blendv_epi8(s[0], s[1], simd::bytesConst(d::kC3Mask[1][m])), s[2],
                                      simd::bytesConst(d::kC3Mask[2][m]));
    o[0] = _mm256_permute2x128_si256(chunk[0], chunk[1], 0x20);
    o[1] = _mm256_permute2x128_si256(chunk[2], chunk[0], 0x30);
    o[2] = _mm256_permute2x128_si256(chunk[1], chunk[2], 0x31);
}

// DecBlockY2 (InvQ13B) on 32 pixels of three planes to three-byte pixels.
// Each chroma byte c ^ 128 is the signed byte c - 128, and one byte
// multiply-add with (8, 0) or (0, 8) picks the even or the odd pixels of each
// 16-bit lane scaled by 8, from which every term is one high product:
//   floor(vr V' / 2^13) = mulhi(8 V', vr), floor(ub U' / 2^13) = mulhi(8 U', ub),
//   floor(-ug U' / 2^12) = mulhi(8 U', -2 ug), likewise -vg V'
// (the same products as the 16-pixel form's). The even and the odd pixels
// are converted apart; each saturating pack leaves a lane's eight even pixels
// and then its eight odd ones, the order packedC3 reads.
struct BlockY2Planes {
    __m256i flip, even, odd, lowByte, kR, kB, kGu, kGv;
    BlockY2Planes()
        : flip(_mm256_set1_epi8(char(0x80))),
          even(_mm256_set1_epi16(8)),
          odd(_mm256_set1_epi16(8 << 8)),
          lowByte(_mm256_set1_epi16(0xFF)),
          kR(_mm256_set1_epi16(int16_t(InvQ13B.vr))),
          kB(_mm256_set1_epi16(int16_t(InvQ13B.ub))),
          kGu(_mm256_set1_epi16(int16_t(-2 * InvQ13B.ug))),
          kGv(_mm256_set1_epi16(int16_t(-2 * InvQ13B.vg))) {}

    template <Store S>
    [[gnu::always_inline]] void step(const uint8_t* const* s, uint8_t* d, std::ptrdiff_t x) const {
        const __m256i y = simd::load(s[0] + x);
        const __m256i u = _mm256_xor_si256(simd::load(s[1] + x), flip);
        const __m256i v = _mm256_xor_si256(simd::load(s[2] + x), flip);
        const __m256i yw[2] = {_mm256_and_si256(y, lowByte), _mm256_srli_epi16(y, 8)};
        __m256i r[2], g[2], b[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i cu = _mm256_maddubs_epi16(h ? odd : even, u);
            const __m256i cv = _mm256_maddubs_epi16(h ? odd : even, v);
            r[h] = _mm256_add_epi16(yw[h], _mm256_mulhi_epi16(cv, kR));
            b[h] = _mm256_add_epi16(yw[h], _mm256_mulhi_epi16(cu, kB));
            g[h] = _mm256_add_epi16(
                yw[h], _mm256_srai_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(cu, kGu), _mm256_mulhi_epi16(cv, kGv)), 1));
        }
        const __m256i c[3] = {_mm256_packus_epi16(r[0], r[1]), _mm256_packus_epi16(g[0], g[1]),
                              _mm256_packus_epi16(b[0], b[1])};
        __m256i o[3];
        packedC3(c, o);
        for (int k = 0; k < 3; ++k) dec4::put<S>(d + 3 * x + 32 * k, o[k]);
    }
};
static_assert(InvQ13B.vr <= 32767 && InvQ13B.ub <= 32767 && 2 * InvQ13B.ug <= 32768 && 2 * InvQ13B.vg <= 32768);

// Block part [0, w & ~15) in 32-pixel steps by k, a last 16 by the generic
// step, then the tail; the block part stored by S.
template <Store S>
[[gnu::always_inline]] inline void decodePlanesRow(const BlockY2Planes& k, const uint8_t* const src[3], uint8_t* dst,
                                                   int width) {
    const uint8_t* const s[3] = {src[0], src[1], src[2]};
    const std::ptrdiff_t limit = width & ~15, whole = width & ~31;
    for (std::ptrdiff_t x = 0; x < whole; x += 32) k.step<S>(s, dst, x);
    if (whole == width) return;
    runUnits<Planes3, Pix3, S != Store::Plain>({s[0], s[1], s[2]}, {dst}, whole, limit, blockY2);
    runUnits<Planes3, Pix3>({s[0], s[1], s[2]}, {dst}, limit, width, q16B);
}
}  // namespace
void q5_innerYUVToRGB_8u_P3C3R(const uint8_t* const src[3], uint8_t* dst, int width) {
    decodePlanesRow<Store::Plain>(BlockY2Planes(), src, dst, width);
}
namespace {
// The Q16 recipe with InvQ16B and no rounding terms on 32 pixels of three
// planes, in 16-bit lanes, the even and the odd pixels of each lane apart
// (as BlockY2Planes). Each chroma byte c ^ 128 is the signed byte c - 128,
// and every term is exact from it:
//   floor(74710 V' / 2^16)  = mulhi(16 V', 4669)   (74710 = 16 * 4669 + 6,
//                             checked for every V')
//   floor(133168 U' / 2^16) = mulhi(16 U', 8323)   (133168 = 16 * 8323)
//   floor((-25820 U' - 38075 V') / 2^16)
//                           = high half of (-25820 U' + 27461 V') - V',
// the last one 32-bit multiply-add per pixel of the words (U', V'), which one
// word blend of the chroma bytes and one byte multiply-add or shift give for
// two of every four pixels; the high halves of two such sums blend back
// into the 16-bit lanes of the even (or odd) pixels.
struct Q16BPlanes {
    __m256i flip, one, even, odd, lowByte, kR, kB, kG;
    Q16BPlanes()
        : flip(_mm256_set1_epi8(char(0x80))),
          one(_mm256_set1_epi16(1)),
          even(_mm256_set1_epi16(16)),
          odd(_mm256_set1_epi16(16 << 8)),
          lowByte(_mm256_set1_epi16(0xFF)),
          kR(_mm256_set1_epi16(int16_t(InvQ16B.vr / 16))),
          kB(_mm256_set1_epi16(int16_t(InvQ16B.ub / 16))),
          kG(_mm256_set1_epi32(int32_t(uint32_t(uint16_t(-InvQ16B.ug)) |
                                       uint32_t(uint16_t(65536 - InvQ16B.vg)) << 16))) {}

    template <Store S>
    [[gnu::always_inline]] void step(const uint8_t* const* s, uint8_t* const* d, std::ptrdiff_t x) const {
        const __m256i y = simd::load(s[0] + x);
        const __m256i u = _mm256_xor_si256(simd::load(s[1] + x), flip);
        const __m256i v = _mm256_xor_si256(simd::load(s[2] + x), flip);
        // Per 32-bit lane (pixels 4j..4j+3): bytes u0 u1 v0 v1 and u2 u3 v2 v3,
        // whose words are (U', V') of pixels 4j, 4j + 2 (even) and 4j + 1,
        // 4j + 3 (odd).
        const __m256i w01 = _mm256_blend_epi16(u, _mm256_slli_epi32(v, 16), 0xAA);
        const __m256i w23 = _mm256_blend_epi16(_mm256_srli_epi32(u, 16), v, 0xAA);
        const __m256i p01[2] = {_mm256_maddubs_epi16(one, w01), _mm256_srai_epi16(w01, 8)};
        const __m256i p23[2] = {_mm256_maddubs_epi16(one, w23), _mm256_srai_epi16(w23, 8)};
        __m256i r[2], g[2], b[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i yw = h ? _mm256_srli_epi16(y, 8) : _mm256_and_si256(y, lowByte);
            const __m256i u16 = _mm256_maddubs_epi16(h ? odd : even, u);
            const __m256i v16 = _mm256_maddubs_epi16(h ? odd : even, v);
            r[h] = _mm256_add_epi16(yw, _mm256_mulhi_epi16(v16, kR));
            b[h] = _mm256_add_epi16(yw, _mm256_mulhi_epi16(u16, kB));
            const __m256i s01 = _mm256_madd_epi16(p01[h], kG), s23 = _mm256_madd_epi16(p23[h], kG);
            const __m256i t = _mm256_blend_epi16(_mm256_srli_epi32(s01, 16), s23, 0xAA);
            g[h] = _mm256_add_epi16(_mm256_sub_epi16(yw, _mm256_srai_epi16(v16, 4)), t);
        }
        const __m256i merge = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2,
                                               10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
        const __m256i out[3] = {_mm256_packus_epi16(r[0], r[1]), _mm256_packus_epi16(g[0], g[1]),
                                _mm256_packus_epi16(b[0], b[1])};
        for (int c = 0; c < 3; ++c) dec4::put<S>(d[c] + x, _mm256_shuffle_epi8(out[c], merge));
    }
};
static_assert(InvQ16B.vr == 16 * 4669 + 6 && InvQ16B.ub == 16 * 8323 && 65536 - InvQ16B.vg <= 32767);

// Thirty-two pixels per step by k (stored by S), the rest (fewer than 32) by
// the generic steps of the same recipe.
template <Store S>
[[gnu::always_inline]] inline void decodePlanesToPlanesRow(const Q16BPlanes& k, const uint8_t* const src[3],
                                                           uint8_t* const dst[3], int width) {
    const uint8_t* const s[3] = {src[0], src[1], src[2]};
    uint8_t* const d[3] = {dst[0], dst[1], dst[2]};
    const std::ptrdiff_t whole = width & ~31;
    for (std::ptrdiff_t x = 0; x < whole; x += 32) k.step<S>(s, d, x);
    if (whole < width) runUnits<Planes3, Planes3>({s[0], s[1], s[2]}, {d[0], d[1], d[2]}, whole, width, q16B);
}
}  // namespace
void q5_innerYUVToRGB_8u_P3R(const uint8_t* const src[3], uint8_t* const dst[3], int width) {
    decodePlanesToPlanesRow<Store::Plain>(Q16BPlanes(), src, dst, width);
}

namespace {

// Three-byte pixel destinations of 4 MiB and more with 16-byte aligned rows
// (RGBToYUV C3R and the decoders from planes) take non-temporal stores in their
// 32-pixel steps: from that size on (a 1920 x 1080 frame) the streamed frame
// is faster than one kept in the caches. The planar encoders stream from
// 8 MiB.
inline constexpr int64_t kPixelStreamingBytes = int64_t(4) << 20;

void q5_myRGBToYUV_8u_C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int w,
                          int h) {
    withStreaming(streams(int64_t(3) * w * h, {addressBits(dst), addressBits(dstStride)}, kPixelStreamingBytes),
                  [&](auto nt) {
                      forRows(h, [&](int y) {
                          encodeC3Row<Pix3>(rowAt(src, srcStride, y), {rowAt(dst, dstStride, y)}, w, w & ~15,
                                            putPixels<nt()>);
                      });
                  });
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
void q5_myYUVToRGB_8u_P3C3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst, int32_t dstStride,
                            int w, int h) {
    dec4::withStore(
        int64_t(3) * w * h, {addressBits(dst), addressBits(dstStride)},
        [&](auto store) {
            const BlockY2Planes k;
            forRows(h, [&](int y) {
                decodePlanesRow<store()>(k, planes(src, srcStride, y).data(), rowAt(dst, dstStride, y), w);
            });
        },
        kPixelStreamingBytes);
}
// The three destination planes together, likewise.
void q5_myYUVToRGB_8u_P3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* const dst[3],
                          int32_t dstStride, int w, int h) {
    dec4::withStore(
        int64_t(3) * w * h, {addressBits(dst[0]), addressBits(dst[1]), addressBits(dst[2]), addressBits(dstStride)},
        [&](auto store) {
            const Q16BPlanes k;
            forRows(h, [&](int y) {
                decodePlanesToPlanesRow<store()>(k, planes(src, srcStride, y).data(), planes(dst, dstStride, y).data(),
                                                 w);
            });
        },
        kPixelStreamingBytes);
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
