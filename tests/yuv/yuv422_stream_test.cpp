// Analog YUV 4:2:2 encoders on frames large enough (source and destination
// together at least 16 MiB) for non-temporal block stores into 16-byte
// aligned planes: the bytes must be those of the row kernels, which the
// reference sweep checks, with every row's pair part and odd pixel, the
// choice of the aligned kernel and the plane padding intact.
#include <array>
#include <cstring>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "yuv/yuv_kernels.h"

namespace {

using Kernel = void (*)(const uint8_t*, uint8_t* const[3], std::ptrdiff_t);

// Planes Y, U, V with rows of the given strides, each starting on a 16-byte
// boundary, preset to 5.
struct Planes420 {
    std::vector<uint8_t> mem[3];
    uint8_t* p[3];
    Planes420(const int32_t (&strides)[3], int h) {
        for (int k = 0; k < 3; ++k) {
            mem[k].assign(size_t(strides[k]) * h + 16, 5);
            p[k] = mem[k].data() + (16 - reinterpret_cast<std::uintptr_t>(mem[k].data()) % 16) % 16;
        }
    }
};

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    kit::Rng rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng.next32());
    return v;
}

TEST(Yuv422Large, StreamedC3EncodersMatchTheRowKernels) {
    constexpr int w = 2751, h = 1240, c = w / 2 + 1;
    const int32_t strides[3] = {2768, 1392, 1392};  // rounded up to 16
    struct Case {
        int32_t srcStride;
        size_t srcSkew;  // from a 16-byte boundary: 0 takes the aligned kernel
        Kernel kernel;
    };
    const Case cases[] = {
        {8256, 0, vok::yuv::q5_inner_W2_RGBToYUV422_8u_C3P3R},
        {8255, 1, vok::yuv::q5_innerRGBToYUV422_8u_C3P3R},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> src = noise(size_t(k.srcStride) * h + 32, 11);
        const uint8_t* s =
            src.data() + (16 - reinterpret_cast<std::uintptr_t>(src.data()) % 16) % 16 + k.srcSkew;
        Planes420 got(strides, h), want(strides, h);
        ASSERT_EQ(vokiRGBToYUV422_8u_C3P3R(s, k.srcStride, got.p, strides, {w, h}), StatusOk);
        for (int y = 0; y < h; ++y) {
            uint8_t* const d[3] = {want.p[0] + size_t(y) * strides[0], want.p[1] + size_t(y) * strides[1],
                                   want.p[2] + size_t(y) * strides[2]};
            k.kernel(s + size_t(y) * k.srcStride, d, w);
        }
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(0, std::memcmp(got.p[p], want.p[p], size_t(strides[p]) * h)) << "plane " << p << " skew "
                                                                                   << k.srcSkew;
        // The padding past each row's last chroma sample is untouched.
        EXPECT_EQ(got.p[1][c], 5);
    }
}

TEST(Yuv422Large, StreamedWholeImageMatchesTheKernel) {
    constexpr int w = 2750, h = 1240;
    constexpr std::ptrdiff_t n = std::ptrdiff_t(w) * h;
    const std::vector<uint8_t> src = noise(size_t(3) * n, 12);
    const int32_t strides[3] = {int32_t(n), int32_t(n / 2), int32_t(n / 2)};  // one row of n pixels
    Planes420 got(strides, 1), want(strides, 1);
    ASSERT_EQ(vokiRGBToYUV422_8u_C3P3(src.data(), got.p, {w, h}), StatusOk);
    vok::yuv::q5_innerRGBToYUV422_8u_C3P3R(src.data(), want.p, n);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(0, std::memcmp(got.p[p], want.p[p], size_t(strides[p]) + 16)) << "plane " << p;
}

}  // namespace
