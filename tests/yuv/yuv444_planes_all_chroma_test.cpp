// The planar 4:4:4 decoder against the scalar reference on every (U, V)
// pair, at the luma values where the clamps act (0, 255) and between. The
// 32-pixel steps form each product from the chroma byte in its own way, so
// a single off-by-one chroma value shows up here even where random images
// would miss it.
#include <gtest/gtest.h>

#include <vector>

#include <vokcc.h>

#include "yuv_reference.h"

namespace {

TEST(Yuv444PlanesAllChroma, EveryChromaPairMatchesTheReference) {
    // 65536 pixels per luma value: U runs along the row, V steps every 256
    // pixels; the width of 4099 leaves a tail of 3 after the 32-pixel steps.
    constexpr int w = 4099, pairs = 65536;
    for (const int luma : {0, 1, 77, 128, 200, 254, 255}) {
        const int h = (pairs + w - 1) / w;
        const size_t n = size_t(w) * h;
        std::vector<uint8_t> y(n, uint8_t(luma)), u(n), v(n);
        for (size_t i = 0; i < n; ++i) {
            u[i] = uint8_t(i % pairs);
            v[i] = uint8_t((i % pairs) >> 8);
        }
        std::vector<uint8_t> r(n), g(n), b(n);
        const uint8_t* const src[3] = {y.data(), u.data(), v.data()};
        uint8_t* const dst[3] = {r.data(), g.data(), b.data()};
        ASSERT_EQ(StatusOk, vokiYUVToRGB_8u_P3R(src, w, dst, w, {w, h}));
        for (size_t i = 0; i < n; ++i) {
            const ref::Rgb want = ref::decQ16(luma, u[i], v[i], ref::Q16B, 0, 0, 0);
            ASSERT_EQ(want.r, r[i]) << "Y " << luma << " U " << int(u[i]) << " V " << int(v[i]);
            ASSERT_EQ(want.g, g[i]) << "Y " << luma << " U " << int(u[i]) << " V " << int(v[i]);
            ASSERT_EQ(want.b, b[i]) << "Y " << luma << " U " << int(u[i]) << " V " << int(v[i]);
        }
    }
}

}  // namespace
