// Clamp table, row addressing and the core library's cache query.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "frame/internal.h"
#include "vokcore.h"
#include "ycbcr/chop.h"

namespace {

// The inputs stop at -370 and 629 because entry 370 + v must stay within the table's 1000 entries:
// -370 reads entry 0 and 629 reads entry 999. A wider input would read outside it.
TEST(Chop, FromZeroPoint) {
    const struct { int v, want; } cases[] = {
        {-370, 0}, {-1, 0}, {0, 0}, {1, 1}, {128, 128}, {255, 255}, {256, 255}, {629, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(vok::CHOP_ARRAY.zero[c.v], c.want) << c.v;
        EXPECT_EQ(vok::chop[size_t(370 + c.v)], c.want) << c.v;
        EXPECT_EQ(vok::chopByte(c.v), c.want) << c.v;
    }
}

// Entry 498 is 370 + 128, so indexing from there adds 128 and clamps in one lookup: v = 127 reads
// entry 625, which holds 255, and v = -128 reads entry 370, which holds 0.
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
    // In 32 bits 2800000000 would wrap to -1494967296. The base is only an address for arithmetic
    // and is never read.
    EXPECT_EQ(vok::rowAt(base, 40000, 70000) - base, std::ptrdiff_t(2800000000ll));
    EXPECT_EQ(vok::rowAt(base, -40000, 70000) - base, -std::ptrdiff_t(2800000000ll));
}

TEST(CoreLibrary, ReportsALargestCacheFromEveryThread) {
    int32_t size = -1;
    ASSERT_EQ(vokGetMaxCacheSizeB(&size), 0);
    EXPECT_GE(size, 32 * 1024);  // at least a first-level data cache
    std::vector<std::thread> threads;
    std::vector<int32_t> seen(8, 0);
    // The result vector has its full size before any thread starts, so no element moves, and each
    // thread writes only its own.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&seen, t] { vokGetMaxCacheSizeB(&seen[size_t(t)]); });
    for (auto& th : threads) th.join();
    for (int32_t s : seen) EXPECT_EQ(s, size);
    EXPECT_NE(vokGetMaxCacheSizeB(nullptr), 0);
}

}  // namespace

#include "ycbcr/coefficients.h"

namespace {

using namespace vok::ycc;

TEST(Coefficients, ForwardExactBlackAndWhite) {
    for (const ForwardSet* s : {&Bt601StudioForward, &Bt709CscForward}) {
        EXPECT_EQ(forwardExact(s->y, 0, 0, 0, kLumaStudioK), 16);
        EXPECT_EQ(forwardExact(s->y, 255, 255, 255, kLumaStudioK), 235);
        EXPECT_EQ(forwardExact(s->cb, 255, 255, 255, kChromaPixelK), 128);
        EXPECT_EQ(forwardExact(s->cr, 0, 0, 0, kChromaPixelK), 128);
    }
    EXPECT_EQ(forwardExact(Bt709HdtvForward.y, 255, 255, 255, kLumaHdtvK), 255);
    EXPECT_EQ(forwardExact(Bt709HdtvForward.y, 0, 0, 0, kLumaHdtvK), 0);
}

// Chroma 128 means no colour, so all three channels must agree: luma 16 gives 0 and 235 gives 255,
// while the HDTV set returns luma unchanged.
TEST(Coefficients, InverseExactEdgeValues) {
    for (const InverseSet* s : {&Bt601StudioInverse, &Bt601StudioInverseA, &Bt601StudioInverseC,
                                &Bt709CscInverse}) {
        const Rgb32 black = inverseExact(*s, 16, 128, 128);
        const Rgb32 white = inverseExact(*s, 235, 128, 128);
        EXPECT_EQ(black.r, 0); EXPECT_EQ(black.g, 0); EXPECT_EQ(black.b, 0);
        EXPECT_EQ(white.r, 255); EXPECT_EQ(white.g, 255); EXPECT_EQ(white.b, 255);
    }
    for (int y : {0, 1, 100, 255}) {
        const Rgb32 p = inverseExact(Bt709HdtvInverse, y, 128, 128, 32768, 0);
        EXPECT_EQ(p.r, y); EXPECT_EQ(p.g, y); EXPECT_EQ(p.b, y);
    }
    // Results come back unclamped. Both -277 and 547 lie within -370 to 629, the span the clamp
    // table covers.
    EXPECT_EQ(inverseExact(Bt601StudioInverse, 0, 0, 128).b, -277);
    EXPECT_EQ(inverseExact(Bt709CscInverse, 255, 255, 128).b, 547);
    // Luma 80 is 64 steps above black, and 64 * 255 / 219 is about 74.5, so the rounding rule
    // alone decides between 74 and 75.
    EXPECT_EQ(inverseExact(Bt601StudioInverse, 80, 128, 128).r, 74);
    EXPECT_EQ(inverseExact(Bt601StudioInverseA, 80, 128, 128).r, 74);
    // The Q12 vector rule with +4 gives 75 for the same pixel.
    EXPECT_EQ((vectorTerm(80 - 16, Bt601StudioInverseQ12.luma, 9) + 4) >> 3, 75);
}

}  // namespace
