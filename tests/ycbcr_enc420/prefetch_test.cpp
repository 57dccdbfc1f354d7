// 4:2:0 encoders on sources of 1 MiB and more fetch each next row pair ahead
// while they convert one, also when the destination takes plain stores (rows
// not 16-byte aligned): the whole image in one call must give exactly the
// bytes of the same image converted one row pair per call (a small source,
// no hints, which the sweep tests check against the reference), padding, the
// columns past the last whole cell and the odd last row untouched.
#include <cstdint>
#include <vector>

#include "kit.h"
#include "reference.h"
#include "vokcc.h"

namespace {

// Odd width with partial blocks of 16 and 8 and exact cells in every row, odd
// height: above 1 MiB of three- or four-byte pixels; the destination stays
// far below the streaming size.
constexpr int kWidth = 1047, kHeight = 401;

using ThreePlane = ref::ThreePlaneFn;
using TwoPlane = ref::TwoPlaneFn;

struct Case {
    const char* name;
    ThreePlane three;
    TwoPlane two;
    int bpp;
};

// Plane i of the destination: rows of strides[i] bytes from an odd offset.
struct Dst {
    std::vector<std::vector<uint8_t>> planes;
    std::vector<int32_t> strides;
    uint8_t* row(size_t i, int j) { return planes[i].data() + 1 + size_t(strides[i]) * size_t(j); }
};

Dst makeDst(const Case& c) {
    Dst d;
    d.strides = c.two ? std::vector<int32_t>{kWidth + 6, kWidth + 4}
                      : std::vector<int32_t>{kWidth + 6, kWidth / 2 + 9, kWidth / 2 + 3};
    for (size_t i = 0; i < d.strides.size(); ++i) {
        const int rows = i == 0 ? kHeight : kHeight / 2 + 1;
        d.planes.emplace_back(size_t(d.strides[i]) * size_t(rows) + 1, uint8_t(0x5A));
    }
    return d;
}

// Converts `rows` rows from row pair j.
StatusCode call(const Case& c, const uint8_t* src, int32_t ss, Dst& d, int j, int rows) {
    const RegionSize size{kWidth, rows};
    const uint8_t* s = src + size_t(ss) * size_t(2 * j);
    if (c.two) return c.two(s, ss, d.row(0, 2 * j), d.strides[0], d.row(1, j), d.strides[1], size);
    uint8_t* const planes[3] = {d.row(0, 2 * j), d.row(1, j), d.row(2, j)};
    return c.three(s, ss, planes, d.strides.data(), size);
}

TEST(Encode420Prefetch, LargeSourcesGiveTheBytesOfRowPairs) {
    const Case cases[] = {
        {"BGRToYCbCr420_8u_AC4P3R", vokiBGRToYCbCr420_8u_AC4P3R, nullptr, 4},
        {"RGBToYCrCb420_8u_AC4P3R", vokiRGBToYCrCb420_8u_AC4P3R, nullptr, 4},
        {"BGRToYCbCr420_8u_AC4P2R", nullptr, vokiBGRToYCbCr420_8u_AC4P2R, 4},
        {"RGBToYCbCr420_8u_C4P2R", nullptr, vokiRGBToYCbCr420_8u_C4P2R, 4},
        {"BGRToYCbCr420_709CSC_8u_AC4P3R", vokiBGRToYCbCr420_709CSC_8u_AC4P3R, nullptr, 4},
        {"BGRToYCbCr420_709CSC_8u_AC4P2R", nullptr, vokiBGRToYCbCr420_709CSC_8u_AC4P2R, 4},
        {"BGRToYCbCr420_709HDTV_8u_AC4P3R", vokiBGRToYCbCr420_709HDTV_8u_AC4P3R, nullptr, 4},
        {"BGRToYCbCr420_8u_C3P3R", vokiBGRToYCbCr420_8u_C3P3R, nullptr, 3},
        {"RGBToYCbCr420_8u_C3P2R", nullptr, vokiRGBToYCbCr420_8u_C3P2R, 3},
        {"BGRToYCbCr420_709CSC_8u_C3P3R", vokiBGRToYCbCr420_709CSC_8u_C3P3R, nullptr, 3},
    };
    for (const Case& c : cases) {
        const int32_t ss = c.bpp * kWidth + 5;
        std::vector<uint8_t> src(size_t(ss) * kHeight);
        kit::Rng rng(41);
        rng.fill(src.data(), src.size());
        ASSERT_GE(int64_t(c.bpp) * kWidth * kHeight, int64_t(1) << 20) << c.name;
        Dst whole = makeDst(c), pairs = makeDst(c);
        ASSERT_EQ(call(c, src.data(), ss, whole, 0, kHeight), StatusSizeNotMultiple) << c.name;
        for (int j = 0; j < kHeight / 2; ++j)
            ASSERT_EQ(call(c, src.data(), ss, pairs, j, 2), StatusSizeNotMultiple) << c.name;
        for (size_t i = 0; i < whole.planes.size(); ++i) {
            const std::vector<uint8_t>& a = whole.planes[i];
            const std::vector<uint8_t>& b = pairs.planes[i];
            size_t k = 0;
            while (k < a.size() && a[k] == b[k]) ++k;
            EXPECT_EQ(k, a.size()) << c.name << ": plane " << i << " differs at byte " << k;
        }
    }
}

}  // namespace
