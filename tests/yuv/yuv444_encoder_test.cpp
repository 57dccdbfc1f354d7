// Analog YUV 4:4:4 encoders beyond the random sweep: colours on the rounding
// boundaries of the Q16 difference recipe and at the corners of the RGB cube
// through every block and tail position, and large frames whose destinations
// take non-temporal stores.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit.h"
#include "vokcc.h"
#include "yuv_reference.h"

namespace {

using Colour = std::array<uint8_t, 3>;

// Colours whose luma sum 19595 R + 38470 G + 7471 B leaves 0, 32767 or 32768
// modulo 2^16 (where the rounding terms of the difference recipe decide Y,
// U and V), and every colour with channels from {0, 1, 2, 127, 128, 253, 254,
// 255} (the extremes of R - Y and B - Y, where V saturates).
std::vector<Colour> testColours() {
    std::vector<Colour> c;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const int rem = (19595 * r + 38470 * g + 7471 * b) & 65535;
                if (rem == 0 || rem == 32767 || rem == 32768) c.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
            }
    const int corner[] = {0, 1, 2, 127, 128, 253, 254, 255};
    for (int r : corner)
        for (int g : corner)
            for (int b : corner) c.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
    return c;
}

using Recipe = std::function<ref::Yuv(int, int, int)>;

struct Encoder {
    std::string name;
    int srcBytes;   // per pixel: 3, or 4 with the alpha byte
    bool toPlanes;  // Y, U, V (and alpha) planes, else pixel order like the source
    // Converts rows of w pixels (tight rows) into planes or pixels.
    std::function<StatusCode(const uint8_t*, std::vector<std::vector<uint8_t>>&, int, int)> call;
    int (*limit)(int);  // pixels x < limit(w) take the block recipe
    Recipe block, tail;
};

int by8(int w) { return w & ~7; }
int by16(int w) { return w & ~15; }
int none(int) { return 0; }

std::vector<Encoder> encoders() {
    const Recipe direct = [](int r, int g, int b) { return ref::encBlockDirect(r, g, b); };
    const Recipe diffBlock = [](int r, int g, int b) { return ref::encBlockDiff(r, g, b); };
    const Recipe tailC3 = [](int r, int g, int b) { return ref::encDiffQ16(r, g, b, 0, 32767); };
    const Recipe round = [](int r, int g, int b) { return ref::encDiffQ16(r, g, b, 32768, 32768); };
    return {
        {"C3R", 3, false,
         [](const uint8_t* s, std::vector<std::vector<uint8_t>>& d, int w, int h) {
             return vokiRGBToYUV_8u_C3R(s, 3 * w, d[0].data(), 3 * w, {w, h});
         },
         by16, direct, tailC3},
        {"C3P3R", 3, true,
         [](const uint8_t* s, std::vector<std::vector<uint8_t>>& d, int w, int h) {
             uint8_t* const p[3] = {d[0].data(), d[1].data(), d[2].data()};
             return vokiRGBToYUV_8u_C3P3R(s, 3 * w, p, w, {w, h});
         },
         by8, direct, tailC3},
        {"AC4R", 4, false,
         [](const uint8_t* s, std::vector<std::vector<uint8_t>>& d, int w, int h) {
             return vokiRGBToYUV_8u_AC4R(s, 4 * w, d[0].data(), 4 * w, {w, h});
         },
         none, nullptr, round},
        {"AC4P4R", 4, true,
         [](const uint8_t* s, std::vector<std::vector<uint8_t>>& d, int w, int h) {
             uint8_t* const p[4] = {d[0].data(), d[1].data(), d[2].data(), d[3].data()};
             return vokiRGBToYUV_8u_AC4P4R(s, 4 * w, p, w, {w, h});
         },
         by8, diffBlock, round},
    };
}

// Each encoder at widths whose rows are all block (two 32-pixel steps), all
// tail, or both with the 8- and 16-pixel steps between them; the alpha byte
// of a pixel-order destination keeps its value, alpha planes get the source's.
TEST(Yuv444Encoders, BoundaryAndCornerColoursTakeTheirPositionsRecipe) {
    const std::vector<Colour> colours = testColours();
    ASSERT_GT(colours.size(), 1000u);
    const int n = int(colours.size());
    for (const Encoder& e : encoders())
        for (int w : {64, 7, 15, 13, 56}) {
            SCOPED_TRACE(e.name + " width " + std::to_string(w));
            const int h = (n + w - 1) / w;
            const size_t px = size_t(w) * h;
            std::vector<uint8_t> src(px * e.srcBytes);
            for (size_t i = 0; i < px; ++i) {
                const Colour& c = colours[i % n];
                for (int k = 0; k < 3; ++k) src[i * e.srcBytes + k] = c[k];
                if (e.srcBytes == 4) src[i * 4 + 3] = uint8_t(i * 5 + 1);
            }
            std::vector<std::vector<uint8_t>> dst;
            if (e.toPlanes)
                dst.assign(e.srcBytes, std::vector<uint8_t>(px, 0x5A));
            else
                dst.assign(1, std::vector<uint8_t>(px * e.srcBytes, 0x5A));
            ASSERT_EQ(StatusOk, e.call(src.data(), dst, w, h));
            int bad = 0;
            for (size_t i = 0; i < px && bad < 5; ++i) {
                const int x = int(i % w);
                const uint8_t* c = &src[i * e.srcBytes];
                const ref::Yuv want = (x < e.limit(w) ? e.block : e.tail)(c[0], c[1], c[2]);
                std::array<uint8_t, 4> got{}, exp = {want.y, want.u, want.v, 0};
                for (int k = 0; k < e.srcBytes; ++k)
                    got[k] = e.toPlanes ? dst[k][i] : dst[0][i * e.srcBytes + k];
                if (e.srcBytes == 4) exp[3] = e.toPlanes ? c[3] : 0x5A;
                if (got != exp) {
                    ++bad;
                    ADD_FAILURE() << "pixel " << x << " of row " << i / w << ", RGB " << int(c[0]) << " "
                                  << int(c[1]) << " " << int(c[2]) << ": got " << int(got[0]) << " "
                                  << int(got[1]) << " " << int(got[2]) << " " << int(got[3]) << ", want "
                                  << int(exp[0]) << " " << int(exp[1]) << " " << int(exp[2]) << " "
                                  << int(exp[3]);
                }
            }
        }
}

// Destinations of 8 MiB and more with 16-byte aligned rows are stored
// non-temporally: the same bytes as the same call on a destination one byte
// off (plain stores), and the row padding intact. 2750 pixels leave a partial
// step and a tail in every row.
TEST(Yuv444Encoders, StreamedFramesMatchPlainStores) {
    struct Frame {
        const char* name;
        int srcBytes, dstBytes, planes, height;
    };
    const Frame frames[] = {{"C3R", 3, 3, 1, 1030}, {"C3P3R", 3, 1, 3, 1030}, {"AC4P4R", 4, 1, 4, 770}};
    constexpr int w = 2750;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        const int h = f.height;
        const int32_t srcStride = f.srcBytes * w;
        const int32_t stride = (f.dstBytes * w + 15) & ~15;
        std::vector<uint8_t> src(size_t(srcStride) * h);
        kit::Rng(21).fill(src.data(), src.size());
        const size_t plane = size_t(stride) * h + 32;
        // Each plane at a 16-byte boundary (streamed) or one byte past it.
        auto run = [&](std::vector<uint8_t>& buf, size_t skewExtra) {
            buf.assign(f.planes * plane + 16, 7);
            const size_t skew = (16 - reinterpret_cast<std::uintptr_t>(buf.data()) % 16) % 16 + skewExtra;
            uint8_t* p[4];
            for (int k = 0; k < f.planes; ++k) p[k] = buf.data() + skew + k * plane;
            const RegionSize size{w, h};
            StatusCode st = StatusOk;
            if (f.planes == 1) st = vokiRGBToYUV_8u_C3R(src.data(), srcStride, p[0], stride, size);
            if (f.planes == 3) st = vokiRGBToYUV_8u_C3P3R(src.data(), srcStride, p, stride, size);
            if (f.planes == 4) st = vokiRGBToYUV_8u_AC4P4R(src.data(), srcStride, p, stride, size);
            EXPECT_EQ(StatusOk, st);
            std::vector<uint8_t> out(f.planes * plane);
            for (int k = 0; k < f.planes; ++k) std::memcpy(out.data() + k * plane, p[k], plane - 16);
            return out;
        };
        std::vector<uint8_t> a, b;
        const std::vector<uint8_t> streamed = run(a, 0), plain = run(b, 1);
        EXPECT_EQ(0, std::memcmp(streamed.data(), plain.data(), streamed.size()));
        // Padding after each row's bytes keeps the fill.
        for (int k = 0; k < f.planes; ++k)
            for (int y = 0; y < h; y += 97)
                for (int i = f.dstBytes * w; i < stride; ++i)
                    ASSERT_EQ(7, streamed[k * plane + size_t(y) * stride + i]) << "plane " << k << " row " << y;
    }
}

}  // namespace
