// Row addresses beyond 2^31 bytes: rows 1.5 GiB apart (a stride that fits 32
// bits) in a sparse mapping, so that the third row lies 3 GiB after the
// first. A 32-bit row offset would wrap; the converted rows must equal those
// of a compact image.
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "kit.h"

namespace {

constexpr int32_t kStride = int32_t(3) << 29;  // 1.5 GiB
constexpr int kRows = 3, kWidth = 40;

struct Sparse {
    size_t bytes = size_t(kStride) * kRows + 4096;
    uint8_t* base = static_cast<uint8_t*>(
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ~Sparse() {
        if (ok()) munmap(base, bytes);
    }
    bool ok() const { return base != MAP_FAILED; }
    // Row y of plane k (planes 256 bytes apart within each row).
    uint8_t* row(int y, int k = 0) { return base + std::ptrdiff_t(y) * kStride + 256 * k; }
};

std::vector<uint8_t> randomBytes(size_t n, uint64_t seed) {
    std::vector<uint8_t> v(n);
    kit::Rng(seed).fill(v.data(), n);
    return v;
}

// Planar RGB source (shared stride) into packed 4:2:2.
TEST(LargeStrides, PlanarSourceRowsBeyondTwoGiB) {
    Sparse src;
    if (!src.ok()) GTEST_SKIP() << "no sparse mapping";
    std::vector<uint8_t> compact[3];
    for (int k = 0; k < 3; ++k) {
        compact[k] = randomBytes(size_t(kWidth * kRows), uint64_t(k + 1));
        for (int y = 0; y < kRows; ++y) std::memcpy(src.row(y, k), &compact[k][size_t(y * kWidth)], kWidth);
    }
    std::vector<uint8_t> want(size_t(2 * kWidth * kRows)), got(want.size());
    const uint8_t* const c[3] = {compact[0].data(), compact[1].data(), compact[2].data()};
    ASSERT_EQ(vokiRGBToYCbCr422_8u_P3C2R(c, kWidth, want.data(), 2 * kWidth, {kWidth, kRows}), StatusOk);
    const uint8_t* const s[3] = {src.row(0, 0), src.row(0, 1), src.row(0, 2)};
    ASSERT_EQ(vokiRGBToYCbCr422_8u_P3C2R(s, kStride, got.data(), 2 * kWidth, {kWidth, kRows}), StatusOk);
    EXPECT_EQ(got, want);
}

// Pixel-order source into planar 4:2:2 planes with a stride array.
TEST(LargeStrides, PlanarDestinationRowsBeyondTwoGiB) {
    Sparse dst;
    if (!dst.ok()) GTEST_SKIP() << "no sparse mapping";
    const std::vector<uint8_t> src = randomBytes(size_t(3 * kWidth * kRows), 9);
    std::vector<uint8_t> y(size_t(kWidth * kRows)), cb(size_t(kWidth / 2 * kRows)), cr(cb.size());
    uint8_t* const compact[3] = {y.data(), cb.data(), cr.data()};
    const int32_t compactStrides[3] = {kWidth, kWidth / 2, kWidth / 2};
    ASSERT_EQ(vokiRGBToYCbCr422_8u_C3P3R(src.data(), 3 * kWidth, compact, compactStrides, {kWidth, kRows}), StatusOk);
    uint8_t* const planes[3] = {dst.row(0, 0), dst.row(0, 1), dst.row(0, 2)};
    const int32_t strides[3] = {kStride, kStride, kStride};
    ASSERT_EQ(vokiRGBToYCbCr422_8u_C3P3R(src.data(), 3 * kWidth, planes, strides, {kWidth, kRows}), StatusOk);
    for (int r = 0; r < kRows; ++r) {
        EXPECT_EQ(std::memcmp(dst.row(r, 0), &y[size_t(r * kWidth)], kWidth), 0) << r;
        EXPECT_EQ(std::memcmp(dst.row(r, 1), &cb[size_t(r * kWidth / 2)], kWidth / 2), 0) << r;
        EXPECT_EQ(std::memcmp(dst.row(r, 2), &cr[size_t(r * kWidth / 2)], kWidth / 2), 0) << r;
    }
}

}  // namespace
