// Clamp table, row addressing and the core library's cache query.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "frame/internal.h"
#include "vokcore.h"
#include "ycbcr/chop.h"

namespace {

TEST(Chop, FromZeroPoint) {
    const struct { int v, want; } cases[] = {
        {-370, 0}, {-1, 0}, {0, 0}, {1, 1}, {128, 128}, {255, 255}, {256, 255}, {629, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(vok::CHOP_ARRAY.zero[c.v], c.want) << c.v;
        EXPECT_EQ(vok::chop[size_t(370 + c.v)], c.want) << c.v;
        EXPECT_EQ(vok::chopByte(c.v), c.want) << c.v;
    }
}

TEST(Chop, FromEntry498SaturatesPlus128) {
    const struct { int v, want; } cases[] = {{-128, 0}, {0, 128}, {127, 255}, {-498, 0}, {501, 255}};
    for (const auto& c : cases) EXPECT_EQ(vok::chop[size_t(498 + c.v)], c.want) << c.v;
}

TEST(Chop, WholeTable) {
    EXPECT_EQ(vok::chop[0], 0);
    EXPECT_EQ(vok::chop[625], 255);
    EXPECT_EQ(vok::chop[999], 255);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(vok::chop[size_t(i)], i < 370 ? 0 : i > 625 ? 255 : i - 370);
    EXPECT_EQ(vok::CHOP_ARRAY.unused[0], nullptr);
    EXPECT_EQ(vok::CHOP_ARRAY.unused[1], nullptr);
}

TEST(RowAt, SixtyFourBitOffsets) {
    // 70000 rows of 40000 bytes lie beyond 2^31: the offset must not wrap.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(uintptr_t(1) << 40);
    EXPECT_EQ(vok::rowAt(base, 40000, 70000) - base, std::ptrdiff_t(2800000000ll));
    EXPECT_EQ(vok::rowAt(base, -40000, 70000) - base, -std::ptrdiff_t(2800000000ll));
}

TEST(CoreLibrary, ReportsALargestCacheFromEveryThread) {
    int32_t size = -1;
    ASSERT_EQ(vokGetMaxCacheSizeB(&size), 0);
    EXPECT_GE(size, 32 * 1024);  // at least a first-level data cache
    std::vector<std::thread> threads;
    std::vector<int32_t> seen(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&seen, t] { vokGetMaxCacheSizeB(&seen[size_t(t)]); });
    for (auto& th : threads) th.join();
    for (int32_t s : seen) EXPECT_EQ(s, size);
    EXPECT_NE(vokGetMaxCacheSizeB(nullptr), 0);
}

}  // namespace
