// 4:2:0 and 4:1:1 encoders on large destinations with 16-byte aligned rows
// take streaming stores for their whole blocks: the whole image in one call
// must give exactly the bytes of the same image converted one chroma row per
// call (a small destination, plain stores, which the sweep tests check
// against the reference), padding, the columns past the last whole cell and
// the odd last row untouched.
#include <cstdint>
#include <vector>

#include "kit.h"
#include "reference.h"
#include "vokcc.h"

namespace {

// Odd width with partial blocks of 16 and 8 and exact cells in every row, odd
// height; the luma plane alone is above 8 MiB.
constexpr int kWidth = 2111, kHeight = 4001;

int32_t aligned16(int n) { return (n + 15) & ~15; }

// A 64-byte aligned buffer of n bytes.
struct Buffer {
    std::vector<uint8_t> raw;
    uint8_t* p;
    explicit Buffer(size_t n, uint8_t fill) : raw(n + 64, fill) {
        p = raw.data() + ((64 - reinterpret_cast<uintptr_t>(raw.data()) % 64) % 64);
    }
};

using ThreePlane = ref::ThreePlaneFn;
using TwoPlane = ref::TwoPlaneFn;

// A 4:2:0 encoder (two luma rows a chroma row, chroma plane of half width)
// or, with chromaRows 1, a 4:1:1 one (chroma plane of quarter width).
struct Case {
    const char* name;
    ThreePlane three;
    TwoPlane two;
    int chromaRows = 2;
};

// Runs c on `rows` rows from chroma row j of the images.
StatusCode call(const Case& c, const uint8_t* src, int32_t ss, std::vector<Buffer>& dst,
                const std::vector<int32_t>& ds, int j, int rows) {
    const RegionSize size{kWidth, rows};
    const size_t row = size_t(c.chromaRows) * size_t(j);
    const uint8_t* s = src + size_t(ss) * row;
    uint8_t* y = dst[0].p + size_t(ds[0]) * row;
    if (c.two) return c.two(s, ss, y, ds[0], dst[1].p + size_t(ds[1]) * size_t(j), ds[1], size);
    uint8_t* const planes[3] = {y, dst[1].p + size_t(ds[1]) * size_t(j),
                                dst[2].p + size_t(ds[2]) * size_t(j)};
    return c.three(s, ss, planes, ds.data(), size);
}

void expectStreamedAsPlain(const Case& c, const Buffer& src, int32_t ss) {
    std::vector<int32_t> ds = {aligned16(kWidth + 5)};
    if (c.two) {
        ds.push_back(aligned16(kWidth + 3));
    } else {
        ds.push_back(aligned16(kWidth / c.chromaRows + 7));
        ds.push_back(aligned16(kWidth / c.chromaRows + 20));
    }
    std::vector<Buffer> whole, pairs;
    std::vector<size_t> bytes;
    for (size_t i = 0; i < ds.size(); ++i) {
        bytes.push_back(size_t(ds[i]) * size_t(i == 0 ? kHeight : kHeight / c.chromaRows + 1));
        whole.emplace_back(bytes.back(), 0xA5);
        pairs.emplace_back(bytes.back(), 0xA5);
    }
    ASSERT_EQ(call(c, src.p, ss, whole, ds, 0, kHeight), StatusSizeNotMultiple) << c.name;
    for (int j = 0; j < kHeight / c.chromaRows; ++j)
        ASSERT_EQ(call(c, src.p, ss, pairs, ds, j, c.chromaRows), StatusSizeNotMultiple) << c.name;
    for (size_t i = 0; i < ds.size(); ++i) {
        const size_t n = bytes[i];
        size_t k = 0;
        while (k < n && whole[i].p[k] == pairs[i].p[k]) ++k;
        EXPECT_EQ(k, n) << c.name << ": plane " << i << " differs at row " << k / size_t(ds[i])
                        << " byte " << k % size_t(ds[i]);
    }
}

TEST(Encode420Streaming, LargeImagesGiveThePlainBytes) {
    const Case cases[] = {
        {"BGRToYCbCr420_8u_AC4P3R", vokiBGRToYCbCr420_8u_AC4P3R, nullptr},
        {"RGBToYCrCb420_8u_AC4P3R", vokiRGBToYCrCb420_8u_AC4P3R, nullptr},
        {"BGRToYCbCr420_8u_AC4P2R", nullptr, vokiBGRToYCbCr420_8u_AC4P2R},
        {"RGBToYCbCr420_8u_C4P2R", nullptr, vokiRGBToYCbCr420_8u_C4P2R},
        {"BGRToYCbCr420_709CSC_8u_AC4P3R", vokiBGRToYCbCr420_709CSC_8u_AC4P3R, nullptr},
        {"BGRToYCbCr420_709CSC_8u_AC4P2R", nullptr, vokiBGRToYCbCr420_709CSC_8u_AC4P2R},
        {"BGRToYCbCr420_709HDTV_8u_AC4P3R", vokiBGRToYCbCr420_709HDTV_8u_AC4P3R, nullptr},
        {"RGBToYCbCr420_8u_C3P3R", vokiRGBToYCbCr420_8u_C3P3R, nullptr},
        {"BGRToYCbCr420_8u_C3P3R", vokiBGRToYCbCr420_8u_C3P3R, nullptr},
        {"RGBToYCbCr420_8u_C3P2R", nullptr, vokiRGBToYCbCr420_8u_C3P2R},
        {"BGRToYCbCr420_8u_C3P2R", nullptr, vokiBGRToYCbCr420_8u_C3P2R},
        {"BGRToYCbCr420_709CSC_8u_C3P3R", vokiBGRToYCbCr420_709CSC_8u_C3P3R, nullptr},
        {"BGRToYCbCr420_709CSC_8u_C3P2R", nullptr, vokiBGRToYCbCr420_709CSC_8u_C3P2R},
        {"BGRToYCbCr411_8u_C3P3R", vokiBGRToYCbCr411_8u_C3P3R, nullptr, 1},
        {"BGRToYCbCr411_8u_AC4P3R", vokiBGRToYCbCr411_8u_AC4P3R, nullptr, 1},
    };
    // Wide enough for four bytes a pixel; the three-byte sources pad their rows.
    const int32_t ss = aligned16(4 * kWidth + 4);
    Buffer src(size_t(ss) * kHeight, 0);
    kit::Rng rng(29);
    rng.fill(src.p, size_t(ss) * kHeight);
    for (const Case& c : cases) expectStreamedAsPlain(c, src, ss);
}

}  // namespace
