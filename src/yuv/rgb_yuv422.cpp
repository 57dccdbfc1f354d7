// Analog YUV 4:2:2: chroma halved horizontally. Pixels 2k and 2k + 1 form
// pair k and share chroma sample k; an odd last pixel has a chroma sample of
// its own. A row splits into a block part (recipe of the block), a pair part
// up to the last whole pair, and the odd last pixel, each with its own
// recipe per kernel. The forms without strides convert a contiguous image of
// at least 256 pixels and even width as one long row.
#include <initializer_list>
#include <type_traits>

#include "yuv/yuv_dec4.h"
#include "yuv/yuv_kernels.h"
#include "yuv/yuv_sub_enc.h"

namespace vok::yuv {
namespace {

using PairPix3 = Layout<kPairPix3>;
using PairPix4 = Layout<kPairPix4>;
using PairPlanes3 = Layout<kPairPlanes3>;
using PairYuvPlanes = Layout<kPairYuvPlanes>;
using PairYuyv = Layout<kPairYuyv>;

constexpr auto pairScaled = wide([](const auto* in, auto* out) { encPairScaled(in, out); });
template <int RT>
constexpr auto pairSplit = wide([](const auto* in, auto* out) { encPairSplit(in, RT, out); });
template <int RY, int RD>
constexpr auto pairQ16 = [](const auto* in, auto* out) { encPairQ16(in, RY, RD, out); };

// Both pixels of a pair with the pair's chroma; Stride is 3 for RGB and 4 for
// RGBA destinations, whose fourth byte is written 0.
template <int Stride, class Dec>
constexpr auto pairDecoder(Dec dec) {
    return wide([dec](const auto* in, auto* out) {
        const auto u = in[2] - 128;
        const auto v = in[3] - 128;
        dec(in[0], u, v, out);
        dec(in[1], u, v, out + Stride);
        if constexpr (Stride == 4) out[3] = out[7] = 0;
    });
}
constexpr auto decY2 = [](auto y, auto u, auto v, auto* o) { decBlockY2(y, u, v, InvQ13B, o); };
constexpr auto decQ16A = [](auto y, auto u, auto v, auto* o) { decQ16<InvQ16A, 0, 0, 0>(y, u, v, o); };
constexpr auto decQ16ARound = [](auto y, auto u, auto v, auto* o) {
    decQ16<InvQ16A, 32768, 32768, 32768>(y, u, v, o);
};

// Block part [0, blockEnd) pixels, pair part up to width & ~1; NT as in
// runUnits, for the block part.
template <class SL, class DL, bool NT = false, class B, class P>
inline void pairsRow(const typename SL::SrcPtrs& s, const typename DL::DstPtrs& d, std::ptrdiff_t width,
                     std::ptrdiff_t blockEnd, B block, P pair) {
    runUnits<SL, DL, NT>(s, d, 0, blockEnd >> 1, block);
    runUnits<SL, DL>(s, d, blockEnd >> 1, width >> 1, pair);
}

// Odd last pixel of a planar encoder: Y at position w - 1, U and V at chroma
// position w >> 1.
template <int RB, int RR>
inline void oddPixelDiffQ15(int32_t r, int32_t g, int32_t b, uint8_t* const dst[3], std::ptrdiff_t width) {
    int32_t o[3];
    encDiffQ15(r, g, b, RB, RR, o);
    dst[0][width - 1] = uint8_t(o[0]);
    dst[1][width >> 1] = uint8_t(o[1]);
    dst[2][width >> 1] = uint8_t(o[2]);
}

}  // namespace

namespace {
// A C3 encoder row: the block part [0, width & ~15) by the 32-pixel steps of
// rule, stored by put; the pair part up to width & ~1 by pair. NT as in
// runUnits, for the block part.
template <class DL, bool NT, class Rule, class Put, class P>
inline void c3PairsRow(const uint8_t* src, const typename DL::DstPtrs& d, std::ptrdiff_t width, const Rule& rule,
                       const Put& put, P pair) {
    const std::ptrdiff_t blockPairs = (width & ~15) >> 1;
    sub::pairSteps<NT>(src, blockPairs, rule, put);
    runUnits<PairPix3, DL>({src}, d, blockPairs, width >> 1, pair);
}

void encodeYuyvRow(const uint8_t* src, uint8_t* dst, std::ptrdiff_t width) {
    c3PairsRow<PairYuyv, false>(
        src, {dst}, width, sub::PairSplit<1>{},
        [dst](std::ptrdiff_t k, const sub::Out& o, auto half) { sub::putYuyv<half()>(dst, k, o); },
        pairQ16<32768, 32768>);
    if (width & 1) {
        const uint8_t* p = src + 3 * (width - 1);
        int32_t o[3];
        encDiffQ16<int32_t>(p[0], p[1], p[2], 32768, 32768, o);
        dst[2 * width - 2] = uint8_t(o[0]);  // Y and U only: the pixel has no V byte
        dst[2 * width - 1] = uint8_t(o[1]);
    }
}

// The C3 to planes kernels: block rule, then pair form, then the odd pixel.
template <bool NT, class Rule, class P>
void encodePlanesRow(const uint8_t* src, uint8_t* const dst[3], std::ptrdiff_t width, const Rule& rule, P pair) {
    uint8_t* const d[3] = {dst[0], dst[1], dst[2]};
    c3PairsRow<PairYuvPlanes, NT>(
        src, {d[0], d[1], d[2]}, width, rule,
        [&d](std::ptrdiff_t k, const sub::Out& o, auto half) { sub::putPlanes<half(), NT>(d, k, o); }, pair);
    if (width & 1) {
        const uint8_t* p = src + 3 * (width - 1);
        oddPixelDiffQ15<16383, 32767>(p[0], p[1], p[2], dst, width);
    }
}
template <bool NT>
void encodeSplitRow(const uint8_t* src, uint8_t* const dst[3], std::ptrdiff_t width) {
    encodePlanesRow<NT>(src, dst, width, sub::PairSplit<0>{}, pairQ16<0, 65535>);
}
template <bool NT>
void encodeRoundRow(const uint8_t* src, uint8_t* const dst[3], std::ptrdiff_t width) {
    encodePlanesRow<NT>(src, dst, width, sub::PairRound{}, pairSplit<0>);
}
}  // namespace

void q5_innerRGBToYUV422_8u_C3C2R(const uint8_t* src, uint8_t* dst, std::ptrdiff_t width) {
    encodeYuyvRow(src, dst, width);
}

void q5_innerRGBToYUV422_8u_C3P3R(const uint8_t* src, uint8_t* const dst[3], std::ptrdiff_t width) {
    encodeSplitRow<false>(src, dst, width);
}

void q5_inner_W2_RGBToYUV422_8u_C3P3R(const uint8_t* src, uint8_t* const dst[3], std::ptrdiff_t width) {
    encodeRoundRow<false>(src, dst, width);
}

void q5_innerRGBToYUV422_8u_P3R(const uint8_t* const src[3], uint8_t* const dst[3], std::ptrdiff_t width) {
    pairsRow<PairPlanes3, PairYuvPlanes>({src[0], src[1], src[2]}, {dst[0], dst[1], dst[2]}, width,
                                         width & ~15, pairScaled, pairQ16<0, 65535>);
    if (width & 1) {
        const std::ptrdiff_t x = width - 1;
        oddPixelDiffQ15<0, 0>(src[0][x], src[1][x], src[2][x], dst, width);
    }
}

namespace {
template <bool NT>
void decodeYuyvRow(const uint8_t* src, uint8_t* dst, std::ptrdiff_t width) {
    pairsRow<PairYuyv, PairPix3, NT>({src}, {dst}, width, width & ~15, pairDecoder<3>(decY2),
                                     pairDecoder<3>(decQ16ARound));
    if (width & 1) {
        // Y and U at bytes 2w-2 and 2w-1; V is the preceding pair's.
        const uint8_t* p = src + 2 * width - 3;
        int32_t o[3];
        decQ16<InvQ16A, 32768, 32768, 32768, int32_t>(p[1], p[2] - 128, p[0] - 128, o);
        uint8_t* d = dst + 3 * (width - 1);
        for (int c = 0; c < 3; ++c) d[c] = uint8_t(o[c]);
    }
}
}  // namespace

void q5_innerYUV422ToRGB_8u_C2C3R(const uint8_t* src, uint8_t* dst, std::ptrdiff_t width) {
    decodeYuyvRow<false>(src, dst, width);
}

namespace {
// Planar decoders: the odd last pixel with its own chroma sample.
template <int Stride, class Dec>
inline void oddPixelDecode(const uint8_t* const src[3], uint8_t* d, std::ptrdiff_t width, Dec dec) {
    int32_t o[3];
    dec(int32_t(src[0][width - 1]), src[1][width >> 1] - 128, src[2][width >> 1] - 128, o);
    for (int c = 0; c < 3; ++c) d[Stride * (width - 1) + c] = uint8_t(o[c]);
    if constexpr (Stride == 4) d[4 * (width - 1) + 3] = 0;
}
}  // namespace

namespace {
template <bool NT>
void decodePlanesRow(const uint8_t* const src[3], uint8_t* dst, std::ptrdiff_t width) {
    pairsRow<PairYuvPlanes, PairPix3, NT>({src[0], src[1], src[2]}, {dst}, width, width & ~15,
                                          pairDecoder<3>(decY2), pairDecoder<3>(decQ16A));
    if (width & 1) oddPixelDecode<3>(src, dst, width, decQ16A);
}
}  // namespace

void q5_innerYUV422ToRGB_8u_P3C3R(const uint8_t* const src[3], uint8_t* dst, std::ptrdiff_t width) {
    decodePlanesRow<false>(src, dst, width);
}

void q5_innerYUV422ToRGB_8u_P3R(const uint8_t* const src[3], uint8_t* const dst[3], std::ptrdiff_t width) {
    pairsRow<PairYuvPlanes, PairPlanes3>({src[0], src[1], src[2]}, {dst[0], dst[1], dst[2]}, width,
                                         width & ~15, pairDecoder<3>(decY2), pairDecoder<3>(decQ16A));
    if (width & 1) {
        const std::ptrdiff_t x = width - 1;
        int32_t o[3];
        decQ13<int32_t>(src[0][x], src[1][width >> 1] - 128, src[2][width >> 1] - 128, o);
        for (int c = 0; c < 3; ++c) dst[c][x] = uint8_t(o[c]);
    }
}

namespace {
// Pairs below width & ~3 by the Y16 block recipe, one more pair and an odd
// last pixel by Q16; the block steps store by S.
template <dec4::Store S>
void decodeRgbaRow(const uint8_t* const src[3], uint8_t* dst, std::ptrdiff_t width) {
    const std::ptrdiff_t blockPairs = (width & ~3) >> 1;
    dec4::cellSpan<1, S>({src[0]}, src[1], src[2], {dst}, blockPairs);
    runUnits<PairYuvPlanes, PairPix4>({src[0], src[1], src[2]}, {dst}, blockPairs, width >> 1,
                                      pairDecoder<4>(decQ16A));
    if (width & 1) oddPixelDecode<4>(src, dst, width, decQ16A);
}
}  // namespace

void q5_innerYUV422ToRGB_8u_P3AC4R(const uint8_t* const src[3], uint8_t* dst, std::ptrdiff_t width) {
    decodeRgbaRow<dec4::Store::Plain>(src, dst, width);
}

namespace {

using Planes = std::array<uint8_t*, 3>;
using CPlanes = std::array<const uint8_t*, 3>;

inline CPlanes rows(const uint8_t* const p[3], const int32_t s[3], int y) {
    return {rowAt(p[0], s[0], y), rowAt(p[1], s[1], y), rowAt(p[2], s[2], y)};
}
inline Planes rows(uint8_t* const p[3], const int32_t s[3], int y) {
    return {rowAt(p[0], s[0], y), rowAt(p[1], s[1], y), rowAt(p[2], s[2], y)};
}
inline CPlanes rows(const uint8_t* const p[3], int32_t s, int y) {
    return {rowAt(p[0], s, y), rowAt(p[1], s, y), rowAt(p[2], s, y)};
}
inline Planes rows(uint8_t* const p[3], int32_t s, int y) {
    return {rowAt(p[0], s, y), rowAt(p[1], s, y), rowAt(p[2], s, y)};
}

// The bytes by which the C3 to planes encoders choose streaming stores
// (source and destination together: 3 and 2 bytes a pixel).
inline int64_t encoderBytes(int64_t w, int64_t h) { return 5 * w * h; }

void q5_myRGBToYUV422_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int w,
                               int h) {
    // Plain stores at every size: the packed rows measured slower streamed.
    forRows(h, [&](int y) {
        q5_innerRGBToYUV422_8u_C3C2R(rowAt(src, srcStride, y), rowAt(dst, dstStride, y), w);
    });
}

// The aligned kernel when every pointer and stride is a multiple of 16.
void q5_myRGBToYUV422_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                               const int32_t dstStrides[3], int w, int h) {
    const std::initializer_list<std::uintptr_t> dstBits = {
        addressBits(dst[0]),        addressBits(dst[1]),        addressBits(dst[2]),
        addressBits(dstStrides[0]), addressBits(dstStrides[1]), addressBits(dstStrides[2])};
    const bool aligned = aligned16(dstBits) && aligned16({addressBits(src), addressBits(srcStride)});
    withStreaming(streams(encoderBytes(w, h), dstBits), [&](auto nt) {
        auto* kernel = aligned ? encodeRoundRow<nt()> : encodeSplitRow<nt()>;
        forRows(h, [&](int y) { kernel(rowAt(src, srcStride, y), rows(dst, dstStrides, y).data(), w); });
    });
}

void q5_myRGBToYUV422_8u_P3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* const dst[3],
                             const int32_t dstStrides[3], int w, int h) {
    forRows(h, [&](int y) {
        q5_innerRGBToYUV422_8u_P3R(rows(src, srcStride, y).data(), rows(dst, dstStrides, y).data(), w);
    });
}

// Rows 0..h-1 of a pixel-order destination by row(y, streaming), streamed
// from kStreamingBytes.
template <class Row>
inline void pixelRows(uint8_t* dst, int32_t dstStride, std::ptrdiff_t w, int h, const Row& row) {
    withStreaming(streams(int64_t(3) * w * h, {addressBits(dst), addressBits(dstStride)}),
                  [&](auto nt) { forRows(h, [&](int y) { row(y, nt); }); });
}

void q5_myYUV422ToRGB_8u_C2C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int w,
                               int h) {
    if (w == 1) {
        // One pixel per row: its chroma byte C serves as both U and V.
        forRows(h, [&](int y) {
            const uint8_t* s = rowAt(src, srcStride, y);
            uint8_t* d = rowAt(dst, dstStride, y);
            int32_t o[3];
            decQ16<InvQ16A, 0, 0, 0, int32_t>(s[0], s[1] - 128, s[1] - 128, o);
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(o[c]);
        });
        return;
    }
    pixelRows(dst, dstStride, w, h, [&](int y, auto nt) {
        decodeYuyvRow<nt()>(rowAt(src, srcStride, y), rowAt(dst, dstStride, y), w);
    });
}

void q5_myYUV422ToRGB_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                               int32_t dstStride, int w, int h) {
    pixelRows(dst, dstStride, w, h, [&](int y, auto nt) {
        decodePlanesRow<nt()>(rows(src, srcStrides, y).data(), rowAt(dst, dstStride, y), w);
    });
}

void q5_myYUV422ToRGB_8u_P3R(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* const dst[3],
                             int32_t dstStride, int w, int h) {
    forRows(h, [&](int y) {
        q5_innerYUV422ToRGB_8u_P3R(rows(src, srcStrides, y).data(), rows(dst, dstStride, y).data(), w);
    });
}

void q5_myYUV422ToRGB_8u_P3AC4R(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                                int32_t dstStride, int w, int h) {
    dec4::withStore(int64_t(4) * w * h, {addressBits(dst), addressBits(dstStride)}, [&](auto store) {
        forRows(h, [&](int y) {
            decodeRgbaRow<decltype(store)::value>(rows(src, srcStrides, y).data(), rowAt(dst, dstStride, y), w);
        });
    });
}

// The forms without strides: a contiguous image of at least 256 pixels with
// an even width is one row of w x h pixels (counted in 64 bits, so a huge
// image is converted whole); otherwise rows with strides derived from w.
inline bool asOneRow(RegionSize s) { return int64_t(s.width) * s.height >= 256 && (s.width & 1) == 0; }
inline int32_t chromaWidth(int32_t w) { return (w >> 1) + (w & 1); }
inline std::ptrdiff_t pixels(RegionSize s) { return std::ptrdiff_t(s.width) * s.height; }

void q5_myRGBToYUV422_8u_P3(const uint8_t* const src[3], uint8_t* const dst[3], std::ptrdiff_t n) {
    q5_innerRGBToYUV422_8u_P3R(src, dst, n);
}
void q5_myRGBToYUV422_8u_C3P3(const uint8_t* src, uint8_t* const dst[3], std::ptrdiff_t n) {
    withStreaming(streams(encoderBytes(n, 1), {addressBits(dst[0]), addressBits(dst[1]), addressBits(dst[2])}),
                  [&](auto nt) { encodeSplitRow<nt()>(src, dst, n); });
}
void q5_myYUV422ToRGB_8u_P3(const uint8_t* const src[3], uint8_t* const dst[3], std::ptrdiff_t n) {
    q5_innerYUV422ToRGB_8u_P3R(src, dst, n);
}
void q5_myYUV422ToRGB_8u_P3C3(const uint8_t* const src[3], uint8_t* dst, std::ptrdiff_t n) {
    pixelRows(dst, 0, n, 1, [&](int, auto nt) { decodePlanesRow<nt()>(src, dst, n); });
}

}  // namespace
}  // namespace vok::yuv

using namespace vok::yuv;

extern "C" {

StatusCode q5_vokiRGBToYUV422_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                       RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size)) return st;
    q5_myRGBToYUV422_8u_C3C2R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiRGBToYUV422_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                       const int32_t dstStrides[3], RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(dst[0], dst[1], dst[2], dstStrides); }))
        return st;
    q5_myRGBToYUV422_8u_C3P3R(src, srcStride, dst, dstStrides, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiRGBToYUV422_8u_P3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* const dst[3],
                                     const int32_t dstStrides[3], RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] {
            return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2], dstStrides);
        }))
        return st;
    q5_myRGBToYUV422_8u_P3R(src, srcStride, dst, dstStrides, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiRGBToYUV422_8u_P3(const uint8_t* const src[3], uint8_t* const dst[3], RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2]); }))
        return st;
    if (asOneRow(size)) {
        q5_myRGBToYUV422_8u_P3(src, dst, pixels(size));
    } else {
        const int32_t w = size.width, c = chromaWidth(w);
        const int32_t strides[3] = {w, c, c};
        q5_myRGBToYUV422_8u_P3R(src, w, dst, strides, w, size.height);
    }
    return StatusOk;
}

StatusCode q5_vokiRGBToYUV422_8u_C3P3(const uint8_t* src, uint8_t* const dst[3], RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] { return ptrs(dst[0], dst[1], dst[2]); }))
        return st;
    if (asOneRow(size)) {
        q5_myRGBToYUV422_8u_C3P3(src, dst, pixels(size));
    } else {
        const int32_t w = size.width, c = chromaWidth(w);
        const int32_t strides[3] = {w, c, c};
        q5_myRGBToYUV422_8u_C3P3R(src, 3 * w, dst, strides, w, size.height);
    }
    return StatusOk;
}

StatusCode q5_vokiYUV422ToRGB_8u_C2C3R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                       RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size)) return st;
    q5_myYUV422ToRGB_8u_C2C3R(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiYUV422ToRGB_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                                       int32_t dstStride, RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], srcStrides); }))
        return st;
    q5_myYUV422ToRGB_8u_P3C3R(src, srcStrides, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiYUV422ToRGB_8u_P3R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                     uint8_t* const dst[3], int32_t dstStride, RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] {
            return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2], srcStrides);
        }))
        return st;
    q5_myYUV422ToRGB_8u_P3R(src, srcStrides, dst, dstStride, size.width, size.height);
    return StatusOk;
}

StatusCode q5_vokiYUV422ToRGB_8u_P3(const uint8_t* const src[3], uint8_t* const dst[3], RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2]); }))
        return st;
    if (asOneRow(size)) {
        q5_myYUV422ToRGB_8u_P3(src, dst, pixels(size));
    } else {
        const int32_t w = size.width, c = chromaWidth(w);
        const int32_t strides[3] = {w, c, c};
        q5_myYUV422ToRGB_8u_P3R(src, strides, dst, w, w, size.height);
    }
    return StatusOk;
}

StatusCode q5_vokiYUV422ToRGB_8u_P3C3(const uint8_t* const src[3], uint8_t* dst, RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2]); }))
        return st;
    if (asOneRow(size)) {
        q5_myYUV422ToRGB_8u_P3C3(src, dst, pixels(size));
    } else {
        const int32_t w = size.width, c = chromaWidth(w);
        const int32_t strides[3] = {w, c, c};
        q5_myYUV422ToRGB_8u_P3C3R(src, strides, dst, 3 * w, w, size.height);
    }
    return StatusOk;
}

StatusCode q5_vokiYUV422ToRGB_8u_P3AC4R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                        uint8_t* dst, int32_t dstStride, RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], srcStrides); }))
        return st;
    q5_myYUV422ToRGB_8u_P3AC4R(src, srcStrides, dst, dstStride, size.width, size.height);
    return StatusOk;
}

}  // extern "C"
