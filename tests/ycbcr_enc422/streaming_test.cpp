// Large destinations with 16-byte aligned rows take streaming block stores:
// the whole image in one call must give exactly the bytes of the same image
// converted one row per call (small destinations, plain stores, which the
// sweep tests check against the reference), padding between rows included.
#include <cstdint>
#include <functional>
#include <vector>

#include "kit.h"
#include "vokcc.h"

namespace {

// A 64-byte aligned buffer of n bytes, random or filled with one byte.
struct Buffer {
    std::vector<uint8_t> raw;
    uint8_t* p;
    explicit Buffer(size_t n) : raw(n + 64) {
        p = raw.data() + ((64 - reinterpret_cast<uintptr_t>(raw.data()) % 64) % 64);
    }
};

int32_t aligned16(int n) { return (n + 15) & ~15; }

// One call on rows [y, y + h) of the images: source planes and destination
// planes with their row strides.
using Call = std::function<StatusCode(const uint8_t* const* s, int32_t srcStride, uint8_t* const* d,
                                      const int32_t* dstStride, RegionSize size)>;

struct StreamCase {
    const char* name;
    int srcPlanes, srcPixelBytes;
    std::vector<int> dstPlaneBytesPerTwoPixels;  // per plane, bytes of two pixels
    Call call;
};

constexpr int kWidth = 2085, kHeight = 2100;  // every destination above 8 MiB; a tail in every row

void expectStreamedAsPlain(const StreamCase& c) {
    kit::Rng rng(17);
    const int32_t ss = aligned16(c.srcPixelBytes * kWidth);
    std::vector<Buffer> src;
    for (int i = 0; i < c.srcPlanes; ++i) {
        src.emplace_back(size_t(ss) * kHeight);
        rng.fill(src.back().p, size_t(ss) * kHeight);
    }
    std::vector<int32_t> ds;
    std::vector<Buffer> whole, rows;
    for (int b : c.dstPlaneBytesPerTwoPixels) {
        ds.push_back(aligned16(b * kWidth / 2 + 16));
        for (auto* v : {&whole, &rows}) {
            v->emplace_back(size_t(ds.back()) * kHeight);
            for (size_t k = 0; k < size_t(ds.back()) * kHeight; ++k) v->back().p[k] = 0xA5;
        }
    }
    std::vector<const uint8_t*> s;
    std::vector<uint8_t*> dw;
    for (auto& b : src) s.push_back(b.p);
    for (auto& b : whole) dw.push_back(b.p);
    ASSERT_EQ(c.call(s.data(), ss, dw.data(), ds.data(), {kWidth, kHeight}), StatusOk) << c.name;
    for (int y = 0; y < kHeight; ++y) {
        std::vector<const uint8_t*> sy;
        std::vector<uint8_t*> dy;
        for (auto& b : src) sy.push_back(b.p + size_t(ss) * y);
        for (size_t i = 0; i < rows.size(); ++i) dy.push_back(rows[i].p + size_t(ds[i]) * y);
        ASSERT_EQ(c.call(sy.data(), ss, dy.data(), ds.data(), {kWidth, 1}), StatusOk) << c.name;
    }
    for (size_t i = 0; i < whole.size(); ++i) {
        const size_t n = size_t(ds[i]) * kHeight;
        size_t k = 0;
        while (k < n && whole[i].p[k] == rows[i].p[k]) ++k;
        EXPECT_EQ(k, n) << c.name << ": plane " << i << " differs at row " << k / size_t(ds[i]) << " byte "
                        << k % size_t(ds[i]);
    }
}

template <class Fn> Call interleaved(Fn fn) {
    return [fn](const uint8_t* const* s, int32_t ss, uint8_t* const* d, const int32_t* ds, RegionSize size) {
        return fn(s[0], ss, d[0], ds[0], size);
    };
}

TEST(EncodeStreaming, LargeImagesGiveThePlainBytes) {
    const std::vector<StreamCase> cases = {
        {"RGBToYCbCr_8u_C3R", 1, 3, {6}, interleaved(vokiRGBToYCbCr_8u_C3R)},
        {"RGBToYCbCr422_8u_C3C2R", 1, 3, {4}, interleaved(vokiRGBToYCbCr422_8u_C3C2R)},
        {"BGRToCbYCr422_8u_AC4C2R", 1, 4, {4}, interleaved(vokiBGRToCbYCr422_8u_AC4C2R)},
        {"RGBToCbYCr422_8u_C3C2R", 1, 3, {4}, interleaved(vokiRGBToCbYCr422_8u_C3C2R)},
        {"RGBToCbYCr422Gamma_8u_C3C2R", 1, 3, {4}, interleaved(vokiRGBToCbYCr422Gamma_8u_C3C2R)},
        {"RGBToYCbCr_8u_C3P3R", 1, 3, {2, 2, 2},
         [](const uint8_t* const* s, int32_t ss, uint8_t* const* d, const int32_t* ds, RegionSize size) {
             uint8_t* const p[3] = {d[0], d[1], d[2]};
             return vokiRGBToYCbCr_8u_C3P3R(s[0], ss, p, ds[0], size);
         }},
        {"RGBToYCbCr_8u_AC4P3R", 1, 4, {2, 2, 2},
         [](const uint8_t* const* s, int32_t ss, uint8_t* const* d, const int32_t* ds, RegionSize size) {
             uint8_t* const p[3] = {d[0], d[1], d[2]};
             return vokiRGBToYCbCr_8u_AC4P3R(s[0], ss, p, ds[0], size);
         }},
        {"BGRToYCbCr422_8u_AC4P3R", 1, 4, {2, 1, 1},
         [](const uint8_t* const* s, int32_t ss, uint8_t* const* d, const int32_t* ds, RegionSize size) {
             uint8_t* const p[3] = {d[0], d[1], d[2]};
             return vokiBGRToYCbCr422_8u_AC4P3R(s[0], ss, p, ds, size);
         }},
        {"RGBToYCbCr422_8u_P3C2R", 3, 1, {4},
         [](const uint8_t* const* s, int32_t ss, uint8_t* const* d, const int32_t* ds, RegionSize size) {
             const uint8_t* const p[3] = {s[0], s[1], s[2]};
             return vokiRGBToYCbCr422_8u_P3C2R(p, ss, d[0], ds[0], size);
         }},
    };
    for (const auto& c : cases) expectStreamedAsPlain(c);
}

}  // namespace
