// The three-byte RGB 4:2:0 encoder on streamed frames whose planes and
// strides are all 32-byte aligned: the double block steps then stream whole
// 32-byte rows. The bytes must be those of the band kernels (which the
// reference tests check), with the 16- and 8-block steps and the tail
// recipes of each band (n = 1375) and the plane padding intact.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "yuv/yuv_kernels.h"

namespace {

// A buffer of bytes + 64 filled with fill, and its first 32-byte boundary
// plus skew.
uint8_t* alignedIn(std::vector<uint8_t>& v, size_t bytes, uint8_t fill, size_t skew = 0) {
    v.assign(bytes + 64, fill);
    return v.data() + (32 - reinterpret_cast<std::uintptr_t>(v.data()) % 32) % 32 + skew;
}

TEST(Yuv420WideStream, AlignedPlanesMatchTheBandKernels) {
    constexpr int w = 2750, h = 1400, n = w / 2, bands = h / 2;
    constexpr int32_t strideY = 2784, strideC = 1408;  // multiples of 32
    using Kernel = void (*)(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, int);
    struct Case {
        Kernel kernel;
        int32_t srcStride;
        size_t srcSkew;  // from a 32-byte boundary
    };
    const Case cases[] = {
        {vok::yuv::q5_innerAlRGBToYUV420_8u_C3P3R, 8256, 0},
        {vok::yuv::q5_innerRGBToYUV420_8u_C3P3R, 8250, 1},
    };
    kit::Rng rng(11);
    for (const Case& c : cases) {
        std::vector<uint8_t> src;
        const uint8_t* s = alignedIn(src, size_t(c.srcStride) * h, 0, c.srcSkew);
        for (auto& b : src) b = uint8_t(rng.next32());
        const int32_t strides[3] = {strideY, strideC, strideC};
        std::vector<uint8_t> got[3], want[3];
        uint8_t* g[3];
        uint8_t* wp[3];
        for (int k = 0; k < 3; ++k) {
            const size_t bytes = size_t(strides[k]) * (k ? bands : h);
            g[k] = alignedIn(got[k], bytes, 5);
            wp[k] = alignedIn(want[k], bytes, 5);
        }
        ASSERT_EQ(vokiRGBToYUV420_8u_C3P3R(s, c.srcStride, g, strides, {w, h}), StatusOk);
        for (int j = 0; j < bands; ++j) {
            const uint8_t* r0 = s + size_t(2 * j) * c.srcStride;
            uint8_t* y0 = wp[0] + size_t(2 * j) * strideY;
            c.kernel(r0, r0 + c.srcStride, y0, y0 + strideY, wp[1] + size_t(j) * strideC,
                     wp[2] + size_t(j) * strideC, n);
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(0, std::memcmp(g[k], wp[k], size_t(strides[k]) * (k ? bands : h))) << "plane " << k;
    }
}

}  // namespace
