// Layouts, row walks and row kernels of the analog YUV converters. The
// kernels are declared here so that the tests can drive each one directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "frame/internal.h"
#include "yuv/yuv_coefficients.h"
#include "yuv/yuv_vec.h"

namespace vok::yuv {

// ---- layouts (memory order of each unit's bytes) ----------------------------
// 4:4:4, unit = one pixel.
inline constexpr Desc<1, 3> kPix3 = {{3}, {{0, 0}, {0, 1}, {0, 2}}};
inline constexpr Desc<1, 3> kPix4Keep = {{4}, {{0, 0}, {0, 1}, {0, 2}}};  // byte 3 untouched
inline constexpr Desc<1, 4> kPix4 = {{4}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}};
inline constexpr Desc<3, 3> kPlanes3 = {{1, 1, 1}, {{0, 0}, {1, 0}, {2, 0}}};
inline constexpr Desc<4, 4> kPlanes4 = {{1, 1, 1, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}};

// 4:2:2, unit = one pair. RGB side channels R0 G0 B0 R1 G1 B1; YUV side Y0 Y1 U V.
inline constexpr Desc<1, 6> kPairPix3 = {{6}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}};
inline constexpr Desc<1, 8> kPairPix4 = {{8},
                                         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}};
inline constexpr Desc<3, 6> kPairPlanes3 = {{2, 2, 2}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}};
inline constexpr Desc<3, 4> kPairYuvPlanes = {{2, 1, 1}, {{0, 0}, {0, 1}, {1, 0}, {2, 0}}};
inline constexpr Desc<1, 4> kPairYuyv = {{4}, {{0, 0}, {0, 2}, {0, 1}, {0, 3}}};  // Y0 U Y1 V

// 4:2:0, unit = one 2x2 block over rows 0 and 1 of a band. RGB side channels
// R G B of the top-left, top-right, bottom-left, bottom-right pixel; YUV side
// Y of the four pixels in that order, then U, V.
inline constexpr Desc<2, 12> kQuadPix3 = {
    {6, 6}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}};
inline constexpr Desc<2, 12> kQuadBgra = {  // B G R A per pixel, A never read
    {8, 8},
    {{0, 2}, {0, 1}, {0, 0}, {0, 6}, {0, 5}, {0, 4}, {1, 2}, {1, 1}, {1, 0}, {1, 6}, {1, 5}, {1, 4}}};
inline constexpr Desc<2, 12> kQuadBgr = {
    {6, 6}, {{0, 2}, {0, 1}, {0, 0}, {0, 5}, {0, 4}, {0, 3}, {1, 2}, {1, 1}, {1, 0}, {1, 5}, {1, 4}, {1, 3}}};
inline constexpr Desc<2, 16> kQuadPix4 = {  // R G B A per pixel
    {8, 8},
    {{0, 0},
     {0, 1},
     {0, 2},
     {0, 3},
     {0, 4},
     {0, 5},
     {0, 6},
     {0, 7},
     {1, 0},
     {1, 1},
     {1, 2},
     {1, 3},
     {1, 4},
     {1, 5},
     {1, 6},
     {1, 7}}};
inline constexpr Desc<6, 12> kQuadPlanes3 = {  // R0 G0 B0 R1 G1 B1 rows
    {2, 2, 2, 2, 2, 2},
    {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {3, 1}, {4, 1}, {5, 1}}};
inline constexpr Desc<4, 6> kQuadYuvPlanes = {  // Y0 Y1 U V rows
    {2, 2, 1, 1},
    {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}};

static_assert(keepsBytes<kPix4Keep>(0) && !keepsBytes<kPix4>(0) && !keepsBytes<kPairYuyv>(0));

// ---- entry helpers -----------------------------------------------------------

template <class... P>
inline std::array<const void*, sizeof...(P)> ptrs(const P*... p) {
    return {p...};
}

// The entry checks in their order: the required pointers, then the size
// (below minimum in either direction), then the pointers that later()
// returns, read only once the arrays holding them are known to exist.
template <class Later>
inline StatusCode checkArgs(std::initializer_list<const void*> required, RegionSize size, Later later,
                            int minimum = 1) {
    for (const void* p : required)
        if (p == nullptr) return StatusNullPointer;
    if (size.width < minimum || size.height < minimum) return StatusBadSize;
    for (const void* p : later())
        if (p == nullptr) return StatusNullPointer;
    return StatusOk;
}
inline StatusCode checkArgs(std::initializer_list<const void*> required, RegionSize size) {
    return checkArgs(required, size, [] { return std::array<const void*, 0>{}; });
}

// Calls row(y) for y = 0..height-1, top row first.
template <class Row>
inline void forRows(int height, const Row& row) {
    for (int y = 0; y < height; ++y) row(y);
}

// ---- streaming stores ---------------------------------------------------------

// A pointer or a stride as bits for alignment tests.
inline std::uintptr_t addressBits(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline std::uintptr_t addressBits(std::ptrdiff_t stride) { return std::uintptr_t(stride); }

// The bits of every pointer and stride given, or-ed: its low bits are clear
// only where all of theirs are.
inline std::uintptr_t unionBits(std::initializer_list<std::uintptr_t> bits) {
    std::uintptr_t all = 0;
    for (std::uintptr_t b : bits) all |= b;
    return all;
}

// Whether every pointer and stride given is a multiple of 16.
inline bool aligned16(std::initializer_list<std::uintptr_t> bits) { return (unionBits(bits) & 15) == 0; }

// Whether a frame of `bytes` streams, given its destination pointers and
// strides: frames of `threshold` bytes and more take non-temporal stores for
// their block parts when every destination row starts 16-byte aligned.
inline bool streams(int64_t bytes, std::initializer_list<std::uintptr_t> dstBits,
                    int64_t threshold = kStreamingBytes) {
    return bytes >= threshold && aligned16(dstBits);
}

// Calls f(std::bool_constant<stream>); streaming stores are fenced before
// it returns.
template <class F>
inline void withStreaming(bool stream, F&& f) {
    if (stream) {
        f(std::true_type{});
        _mm_sfence();
    } else {
        f(std::false_type{});
    }
}

// ---- 4:4:4 row kernels: (source rows, destination rows, width) ---------------
void q5_innerRGBToYUV_8u_C3R(const uint8_t* src, uint8_t* dst, int width);
void q5_innerRGBToYUV_8u_AC4R(const uint8_t* src, uint8_t* dst, int width);
void q5_innerRGBToYUV_8u_C3P3R(const uint8_t* src, uint8_t* const dst[3], int width);
void q5_innerRGBToYUV_8u_P3R(const uint8_t* const src[3], uint8_t* const dst[3], int width);
void q5_innerYUVToRGB_8u_C3R(const uint8_t* src, uint8_t* dst, int width);
void q5_innerYUVToRGB_8u_AC4R(const uint8_t* src, uint8_t* dst, int width);
void q5_innerYUVToRGB_8u_P3C3R(const uint8_t* const src[3], uint8_t* dst, int width);
void q5_innerYUVToRGB_8u_P3R(const uint8_t* const src[3], uint8_t* const dst[3], int width);

// ---- 4:2:2 row kernels: (source rows, destination rows, pixel count) --------
// The count is 64-bit: the whole-image paths run them over w x h pixels.
void q5_innerRGBToYUV422_8u_C3C2R(const uint8_t* src, uint8_t* dst, std::ptrdiff_t width);
void q5_innerRGBToYUV422_8u_C3P3R(const uint8_t* src, uint8_t* const dst[3], std::ptrdiff_t width);
void q5_inner_W2_RGBToYUV422_8u_C3P3R(const uint8_t* src, uint8_t* const dst[3], std::ptrdiff_t width);
void q5_innerRGBToYUV422_8u_P3R(const uint8_t* const src[3], uint8_t* const dst[3], std::ptrdiff_t width);
void q5_innerYUV422ToRGB_8u_C2C3R(const uint8_t* src, uint8_t* dst, std::ptrdiff_t width);
void q5_innerYUV422ToRGB_8u_P3C3R(const uint8_t* const src[3], uint8_t* dst, std::ptrdiff_t width);
void q5_innerYUV422ToRGB_8u_P3R(const uint8_t* const src[3], uint8_t* const dst[3], std::ptrdiff_t width);
void q5_innerYUV422ToRGB_8u_P3AC4R(const uint8_t* const src[3], uint8_t* dst, std::ptrdiff_t width);

// ---- 4:2:0 band kernels: (rows 0 and 1, chroma rows, chroma sample count n) --
void q5_innerRGBToYUV420_8u_C3P3R(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1,
                                  uint8_t* u, uint8_t* v, int n);
void q5_innerAlRGBToYUV420_8u_C3P3R(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1,
                                    uint8_t* u, uint8_t* v, int n);
void q5_innerRGBToYUV420_8u_P3R(const uint8_t* r0, const uint8_t* g0, const uint8_t* b0,
                                std::ptrdiff_t srcStride, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                                int n);
void q5_innerBGRAToYUV420_8u_AC4P3R(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1,
                                    uint8_t* u, uint8_t* v, int width);
void q5_inner_W2_YUV420ToRGB_8u_P3C3R(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                      const uint8_t* v, uint8_t* d0, uint8_t* d1, int n);
void q5_innerYUV420ToBGR_8u_P3C3R(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                  uint8_t* d0, uint8_t* d1, int n);
void q5_innerYUV420ToRGB_8u_P3R(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                uint8_t* r0, uint8_t* g0, uint8_t* b0, std::ptrdiff_t dstStride, int n);
void q5_innerYUV420ToRGB_8u_P3AC4R(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                   uint8_t* d0, uint8_t* d1, int n);

}  // namespace vok::yuv
