// The planar 4:2:2 and 4:2:0 decoders to RGBA store the block part of frames
// whose destination reaches 16 MiB non-temporally, in 32-byte parts for rows
// aligned to 32 bytes and in 16-byte parts for rows aligned to 16 only. Such
// frames must get the bytes of the row and band kernels (checked against the
// reference by the sweeps), with the row padding intact and the rest of each
// row's block part, its pair or odd cell and its odd pixel converted too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "yuv/yuv_kernels.h"

namespace {

std::vector<uint8_t> noise(kit::Rng& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng.next32());
    return v;
}

// A destination of rows * stride bytes preset to 7 whose start is aligned to
// 32 (skew 0) or to 16 but not 32 (skew 16).
struct Dest {
    std::vector<uint8_t> buf;
    uint8_t* p;
    Dest(size_t bytes, size_t skew) : buf(bytes + 64, 7) {
        const size_t to32 = (32 - reinterpret_cast<std::uintptr_t>(buf.data()) % 32) % 32;
        p = buf.data() + to32 + skew;
    }
};

struct Alignment {
    int32_t stride;
    size_t skew;
};
// 4 w = 11004 bytes per row: strides of 32 (with a 32-aligned start) and of
// 16 (with a start 16 bytes past a 32-byte boundary).
constexpr Alignment kAlignments[] = {{11008, 0}, {11024, 16}};
constexpr int kHeight = 1526;  // 1526 rows of 11008 bytes pass 16 MiB

TEST(YuvRgbaStreaming, Planar422FramesMatchTheRowKernel) {
    constexpr int w = 2751, h = kHeight, c = w / 2 + 1;  // 1374 block pairs: a rest of 14
    kit::Rng rng(11);
    const std::vector<uint8_t> yp = noise(rng, size_t(w) * h), up = noise(rng, size_t(c) * h),
                               vp = noise(rng, size_t(c) * h);
    const uint8_t* const src[3] = {yp.data(), up.data(), vp.data()};
    const int32_t strides[3] = {w, c, c};
    for (const Alignment& a : kAlignments) {
        SCOPED_TRACE(a.stride);
        const size_t bytes = size_t(a.stride) * h;
        ASSERT_GE(bytes, size_t(16) << 20);
        Dest got(bytes, a.skew), want(bytes, a.skew);
        ASSERT_EQ(StatusOk, vokiYUV422ToRGB_8u_P3AC4R(src, strides, got.p, a.stride, {w, h}));
        for (int y = 0; y < h; ++y) {
            const uint8_t* const row[3] = {yp.data() + size_t(y) * w, up.data() + size_t(y) * c,
                                           vp.data() + size_t(y) * c};
            vok::yuv::q5_innerYUV422ToRGB_8u_P3AC4R(row, want.p + size_t(y) * a.stride, w);
        }
        EXPECT_EQ(0, std::memcmp(got.p, want.p, bytes));
    }
}

TEST(YuvRgbaStreaming, Planar420FramesMatchTheBandKernel) {
    constexpr int w = 2751, h = kHeight + 1, n = w / 2, bands = h / 2;  // n = 1375: a rest of 14, an odd cell
    kit::Rng rng(12);
    const std::vector<uint8_t> yp = noise(rng, size_t(w) * h), up = noise(rng, size_t(n) * bands),
                               vp = noise(rng, size_t(n) * bands);
    const uint8_t* const src[3] = {yp.data(), up.data(), vp.data()};
    const int32_t strides[3] = {w, n, n};
    for (const Alignment& a : kAlignments) {
        SCOPED_TRACE(a.stride);
        const size_t bytes = size_t(a.stride) * h;
        Dest got(bytes, a.skew), want(bytes, a.skew);
        ASSERT_EQ(StatusSizeNotMultiple, vokiYUV420ToRGB_8u_P3AC4R(src, strides, got.p, a.stride, {w, h}));
        for (int j = 0; j < bands; ++j) {
            uint8_t* d0 = want.p + size_t(2 * j) * a.stride;
            vok::yuv::q5_innerYUV420ToRGB_8u_P3AC4R(yp.data() + size_t(2 * j) * w, yp.data() + size_t(2 * j + 1) * w,
                                                    up.data() + size_t(j) * n, vp.data() + size_t(j) * n, d0,
                                                    d0 + a.stride, n);
        }
        EXPECT_EQ(0, std::memcmp(got.p, want.p, bytes));
    }
}

}  // namespace
