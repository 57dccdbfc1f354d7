// The subsampled encoders change how they store and fetch with the frame
// size: destinations of 8 MiB and more with 16-byte aligned rows take
// streaming stores for their whole blocks, sources of 1 MiB and more fetch
// each next row pair ahead. Either way the whole image in one call must give
// exactly the bytes of the same image converted one chroma row per call (a
// small frame, plain stores and no hints, which the sweep tests check against
// the reference), padding, the columns past the last whole cell and the odd
// last row untouched.
#include <cstdint>
#include <vector>

#include "kit.h"
#include "reference.h"
#include "vokcc.h"

namespace {

int32_t aligned16(int n) { return (n + 15) & ~15; }

// A buffer of n bytes starting `offset` bytes past a 64-byte boundary.
struct Buffer {
    std::vector<uint8_t> raw;
    uint8_t* p;
    Buffer(size_t n, uint8_t fill, size_t offset = 0) : raw(n + 64 + offset, fill) {
        p = raw.data() + ((64 - reinterpret_cast<uintptr_t>(raw.data()) % 64) % 64) + offset;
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

// Destination planes: `pad` bytes past the width of each plane's rows, each
// plane starting `offset` bytes past a 64-byte boundary; align16 rounds the
// strides up to multiples of 16.
struct Layout {
    int width, height;
    int pad[3];
    size_t offset;
    bool align16;
};

// Runs c on `rows` rows from chroma row j of the images.
StatusCode call(const Case& c, const Layout& l, const uint8_t* src, int32_t ss,
                std::vector<Buffer>& dst, const std::vector<int32_t>& ds, int j, int rows) {
    const RegionSize size{l.width, rows};
    const size_t row = size_t(c.chromaRows) * size_t(j);
    const uint8_t* s = src + size_t(ss) * row;
    uint8_t* y = dst[0].p + size_t(ds[0]) * row;
    if (c.two) return c.two(s, ss, y, ds[0], dst[1].p + size_t(ds[1]) * size_t(j), ds[1], size);
    uint8_t* const planes[3] = {y, dst[1].p + size_t(ds[1]) * size_t(j),
                                dst[2].p + size_t(ds[2]) * size_t(j)};
    return c.three(s, ss, planes, ds.data(), size);
}

void expectWholeAsRows(const Case& c, const Layout& l, const uint8_t* src, int32_t ss) {
    const auto stride = [&](int bytes) { return l.align16 ? aligned16(bytes) : bytes; };
    std::vector<int32_t> ds = {stride(l.width + l.pad[0])};
    if (c.two) {
        ds.push_back(stride(l.width + l.pad[1]));
    } else {
        ds.push_back(stride(l.width / c.chromaRows + l.pad[1]));
        ds.push_back(stride(l.width / c.chromaRows + l.pad[2]));
    }
    std::vector<Buffer> whole, rows;
    std::vector<size_t> bytes;
    for (size_t i = 0; i < ds.size(); ++i) {
        bytes.push_back(size_t(ds[i]) * size_t(i == 0 ? l.height : l.height / c.chromaRows + 1));
        whole.emplace_back(bytes.back(), 0xA5, l.offset);
        rows.emplace_back(bytes.back(), 0xA5, l.offset);
    }
    ASSERT_EQ(call(c, l, src, ss, whole, ds, 0, l.height), StatusSizeNotMultiple) << c.name;
    for (int j = 0; j < l.height / c.chromaRows; ++j)
        ASSERT_EQ(call(c, l, src, ss, rows, ds, j, c.chromaRows), StatusSizeNotMultiple) << c.name;
    for (size_t i = 0; i < ds.size(); ++i) {
        const size_t n = bytes[i];
        size_t k = 0;
        while (k < n && whole[i].p[k] == rows[i].p[k]) ++k;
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
    // Odd width with partial blocks of 16 and 8 and exact cells in every row,
    // odd height; the luma plane alone is above 8 MiB; 16-byte aligned rows.
    const Layout l{2111, 4001, {5, 7, 20}, 0, true};
    // Wide enough for four bytes a pixel; the three-byte sources pad their rows.
    const int32_t ss = aligned16(4 * l.width + 4);
    Buffer src(size_t(ss) * size_t(l.height), 0);
    kit::Rng rng(29);
    rng.fill(src.p, size_t(ss) * size_t(l.height));
    for (const Case& c : cases) expectWholeAsRows(c, l, src.p, ss);
}

TEST(Encode420Prefetch, LargeSourcesGiveTheBytesOfRowPairs) {
    struct Source {
        Case c;
        int bpp;
    };
    const Source cases[] = {
        {{"BGRToYCbCr420_8u_AC4P3R", vokiBGRToYCbCr420_8u_AC4P3R, nullptr}, 4},
        {{"RGBToYCrCb420_8u_AC4P3R", vokiRGBToYCrCb420_8u_AC4P3R, nullptr}, 4},
        {{"BGRToYCbCr420_8u_AC4P2R", nullptr, vokiBGRToYCbCr420_8u_AC4P2R}, 4},
        {{"RGBToYCbCr420_8u_C4P2R", nullptr, vokiRGBToYCbCr420_8u_C4P2R}, 4},
        {{"BGRToYCbCr420_709CSC_8u_AC4P3R", vokiBGRToYCbCr420_709CSC_8u_AC4P3R, nullptr}, 4},
        {{"BGRToYCbCr420_709CSC_8u_AC4P2R", nullptr, vokiBGRToYCbCr420_709CSC_8u_AC4P2R}, 4},
        {{"BGRToYCbCr420_709HDTV_8u_AC4P3R", vokiBGRToYCbCr420_709HDTV_8u_AC4P3R, nullptr}, 4},
        {{"BGRToYCbCr420_8u_C3P3R", vokiBGRToYCbCr420_8u_C3P3R, nullptr}, 3},
        {{"RGBToYCbCr420_8u_C3P2R", nullptr, vokiRGBToYCbCr420_8u_C3P2R}, 3},
        {{"BGRToYCbCr420_709CSC_8u_C3P3R", vokiBGRToYCbCr420_709CSC_8u_C3P3R, nullptr}, 3},
    };
    // Odd width and height as above, above 1 MiB of three- or four-byte
    // pixels; the destination stays far below the streaming size and its
    // rows start at odd addresses (plain stores).
    const Layout l{1047, 401, {6, 9, 3}, 1, false};
    for (const Source& s : cases) {
        const int32_t ss = s.bpp * l.width + 5;
        std::vector<uint8_t> src(size_t(ss) * size_t(l.height));
        kit::Rng rng(41);
        rng.fill(src.data(), src.size());
        ASSERT_GE(int64_t(s.bpp) * l.width * l.height, int64_t(1) << 20) << s.c.name;
        expectWholeAsRows(s.c, l, src.data(), ss);
    }
}

}  // namespace
