// When the copy and fill engines ask for the cache size, and what they do
// with the answer: each asks only above its floor and on every such call,
// streams only by its own rule, and writes the same bytes either way.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "arena.h"
#include "frame/internal.h"
#include "support/copy.h"
#include "support/fill.h"

namespace {

// Holds the prepared answer and the number of queries for the whole executable. Only the counter
// is atomic, so status and size must not be changed while an engine may be asking.
struct FakeQuery {
    std::atomic<int> calls{0};
    int32_t status = 0;
    int32_t size = 32 << 20;
} fake;

}  // namespace

// Replaces the core library's query for the whole executable.
extern "C" int32_t vokGetMaxCacheSizeB(int32_t* pSize) {
    // Counted before the status is looked at, so failed queries count too; those return without
    // writing *pSize.
    ++fake.calls;
    if (fake.status != 0) return fake.status;
    *pSize = fake.size;
    return 0;
}

namespace {

using support_test::Arena;
using support_test::modelCopy;
using support_test::modelFill;
using K = vok::ImageCopyKernel;
using P = vok::VectorCopyPath;

// The fake is global and outlives each test, so SetUp restores a successful answer of 32 MiB and a
// zero count before every one.
class CacheQuery : public ::testing::Test {
protected:
    void SetUp() override { answer(0, 32 << 20); }
    // Also clears the counter: queries made before a new answer are dropped unless calls() has
    // read them first.
    static void answer(int32_t status, int32_t size) {
        fake.status = status;
        fake.size = size;
        fake.calls = 0;
    }
    // Reading resets the count, so each check covers only the calls since the previous check or
    // answer().
    static int calls() { return fake.calls.exchange(0); }
};

// Makes pointers for the choosers, which look at addresses alone; they must not be handed to a
// function that copies or fills.
const uint8_t* at(uintptr_t a) { return reinterpret_cast<const uint8_t*>(a); }
// A 4096-aligned fake address (nothing is read); destinations 192 bytes
// ahead modulo 4096 take the forward kernels.
const uintptr_t kBase = uintptr_t(1) << 36;

TEST_F(CacheQuery, ImageCopyAsksOnlyAboveThreeMebibytes) {
    // 1024 * 3072 is 3,145,728 bytes, exactly 3 MiB. One row more makes the chooser ask, yet the
    // kernel stays Fwd because half of the 32 MiB answer is far larger than the image.
    EXPECT_EQ(vok::chooseImageCopy(at(kBase), 1088, at(kBase + 8192 + 192), 1088, 1024, 3072), K::Fwd);
    EXPECT_EQ(calls(), 0) << "exactly 3 MiB stays cached without a query";
    EXPECT_EQ(vok::chooseImageCopy(at(kBase), 1088, at(kBase + 8192 + 192), 1088, 1024, 3073), K::Fwd);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(vok::chooseImageCopy(at(kBase), 1088, at(kBase + 8192 + 192), 1088, 1024, 3073), K::Fwd);
    EXPECT_EQ(calls(), 1) << "asked anew on every call";
    // Narrow rows and contiguous images never ask, however large.
    EXPECT_EQ(vok::chooseImageCopy(at(kBase), 600, at(kBase), 600, 511, 1 << 20), K::Thin);
    // Strides equal to the width make this 256 MiB image one solid block, and that takes
    // precedence over its size.
    EXPECT_EQ(vok::chooseImageCopy(at(kBase), 4096, at(kBase), 4096, 4096, 1 << 16), K::Contiguous);
    EXPECT_EQ(calls(), 0);
}

TEST_F(CacheQuery, ImageCopyStreamsFromHalfTheCache) {
    // The image has 3,146,752 bytes, just over the 3 MiB floor, so each case asks. The cache sizes
    // sit around twice this value because the comparison is with half the cache; a size of -2
    // halves to -1, which any total exceeds.
    const int64_t total = 1024 * 3073;
    struct Case {
        int32_t status, size;
        uintptr_t dst;
        int32_t dstStride, width;
        K want;
    } cases[] = {
        {0, int32_t(2 * total + 2), kBase + 8192 + 192, 1088, 1024, K::Fwd},     // below half: cached
        {0, int32_t(2 * total), kBase + 8192 + 192, 1088, 1024, K::Strm},        // exactly half: streamed
        {0, int32_t(2 * total + 1), kBase + 8192 + 192, 1088, 1024, K::Strm},    // halved by a shift
        {0, 64, kBase + 8192 + 192 + 32, 1088, 1024, K::StrmFull},               // dst off 64
        {0, 64, kBase + 8192 + 192, 1056, 1024, K::StrmFull},                    // stride off 64
        {0, 64, kBase + 8192 + 192, 1088, 1000, K::StrmFull},                    // width off 32
        {0, -2, kBase + 8192 + 192, 1088, 1024, K::Strm},                        // compared signed
        {-1, 64, kBase + 8192 + 192, 1088, 1024, K::Fwd},                        // failed query: cached
        {5, 64, kBase + 8192 + 192 + 1, 1088, 1024, K::FwdFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "status " << c.status << " size " << c.size << " width " << c.width);
        answer(c.status, c.size);
        // At width 1000, 3073 rows would be 3,073,000 bytes, below the floor, and no query would
        // follow; 3200 rows give 3,200,000.
        const int32_t height = c.width == 1024 ? 3073 : 3200;
        EXPECT_EQ(vok::chooseImageCopy(at(kBase), 1088, at(c.dst), c.dstStride, c.width, height), c.want);
        EXPECT_EQ(calls(), 1);
    }
}

TEST_F(CacheQuery, ImageCopyBeyondTwoGibibytesStreamsWithoutAsking) {
    // 64 * 2^25 is 2^31 bytes. Although the strides equal the width, the size rule wins over the
    // contiguous case.
    EXPECT_EQ(vok::chooseImageCopy(at(kBase), 64, at(kBase), 64, 64, 1 << 25), K::Strm);
    // The same total from rows of 2 bytes: neither the narrow width nor the contiguous layout
    // holds streaming back, and the destination offset of 3 selects the full variant.
    EXPECT_EQ(vok::chooseImageCopy(at(kBase), 2, at(kBase + 3), 2, 2, 1 << 30), K::StrmFull);
    EXPECT_EQ(vok::chooseImageCopy(at(kBase), 0, at(kBase), 0, 1, INT32_MAX), K::Thin) << "2^31 - 1 is not above";
    // A width of 32 would count as thin in a smaller image; at 2^31 bytes it streams.
    EXPECT_EQ(vok::chooseImageCopy(at(kBase), 0, at(kBase + 64), 64, 32, 1 << 26), K::Strm);
    EXPECT_EQ(calls(), 0);
}

void checkImageCopy(int32_t width, int32_t height, int32_t srcStride, int32_t dstStride, int dstOffset) {
    Arena src(size_t(srcStride) * size_t(height), 1), dst(size_t(dstStride) * size_t(height) + 64, 2);
    // The expected bytes are worked out before the copy, from the destination as it stands, so
    // bytes outside the rows are part of the expectation.
    const auto model = modelCopy(src, src.at(0), srcStride, dst, dst.at(dstOffset), dstStride, width, height);
    // A failed ASSERT leaves this helper only; the calling test carries on with its next check.
    ASSERT_EQ(q5_vokiCopy_8u_C1R(src.at(0), srcStride, dst.at(dstOffset), dstStride, RegionSize{width, height}),
              StatusOk);
    EXPECT_TRUE(dst.matches(model));
}

TEST_F(CacheQuery, ImageCopyWritesTheSameBytesEitherWay) {
    // The answers make the copy stream (64 bytes), stay cached (1 GiB) or stay cached because the
    // query failed; the bytes must agree in all three.
    for (const auto& [status, size] : std::vector<std::pair<int32_t, int32_t>>{{0, 64}, {0, 1 << 30}, {-1, 0}})
        for (const auto& [stride, offset] : std::vector<std::pair<int32_t, int>>{{1088, 0}, {1088, 32}, {1093, 7}}) {
            SCOPED_TRACE(::testing::Message() << "status " << status << " size " << size << " stride " << stride
                                              << " dst offset " << offset);
            answer(status, size);
            checkImageCopy(1024, 3073, 1031, stride, offset);
            EXPECT_EQ(calls(), 1);
            // One row fewer is exactly 3 MiB, so the same geometry is also checked without a
            // query.
            checkImageCopy(1024, 3072, 1031, stride, offset);
            EXPECT_EQ(calls(), 0);
        }
}

TEST_F(CacheQuery, VectorCopyAsksOnlyAboveFourMebibytes) {
    const uint8_t* s = at(kBase);
    const uint8_t* d = at(kBase + (1 << 20) + 200);  // 200 bytes ahead modulo 4096: forwards
    answer(0, 64);
    EXPECT_EQ(vok::chooseVectorCopy(s, d, 4194304), P::StringMove);
    EXPECT_EQ(vok::chooseVectorCopy(s, d, 32768), P::StringMove);
    EXPECT_EQ(calls(), 0);
    EXPECT_EQ(vok::chooseVectorCopy(s, d, 4194305), P::Streaming);
    EXPECT_EQ(calls(), 1);
    // The size is 8,388,611, and its half rounds down to 4,194,305, equal to the length, which is
    // enough to stream. One more byte of cache makes the half 4,194,306 and ends streaming.
    answer(0, 2 * 4194305 + 1);  // half rounds down to len
    EXPECT_EQ(vok::chooseVectorCopy(s, d, 4194305), P::Streaming);
    answer(0, 2 * 4194305 + 2);
    EXPECT_EQ(vok::chooseVectorCopy(s, d, 4194305), P::StringMove);
    // The destination is 100 bytes ahead instead of 200, which selects the backward copy. Half the
    // cache still exceeds the length, so streaming does not come into it.
    EXPECT_EQ(vok::chooseVectorCopy(s, at(kBase + 100), 4194305), P::Backward);
    // Resets the counter, so the single query expected below belongs to the next call alone.
    answer(-3, 64);
    EXPECT_EQ(vok::chooseVectorCopy(s, d, 4194305), P::StringMove) << "a failed query means no streaming";
    EXPECT_EQ(calls(), 1);
    // Through the entry: exactly 4 MiB never asks, one byte more asks once.
    answer(0, 64);
    std::vector<uint8_t> from(4194305, 1), to(4194305);
    ASSERT_EQ(q5_voksCopy_8u(from.data(), to.data(), 4194304), StatusOk);
    EXPECT_EQ(calls(), 0);
    ASSERT_EQ(q5_voksCopy_8u(from.data(), to.data(), 4194305), StatusOk);
    EXPECT_EQ(calls(), 1);
}

TEST_F(CacheQuery, VectorCopyWritesTheSameBytesEitherWay) {
    for (const auto& [status, size] : std::vector<std::pair<int32_t, int32_t>>{{0, 64}, {0, 1 << 30}, {1, 0}})
        for (int32_t len : {4194305, 4194305 + 62})
            for (int dstOffset : {0, 13, 164}) {
                SCOPED_TRACE(::testing::Message() << "status " << status << " size " << size << " len " << len
                                                  << " dst offset " << dstOffset);
                answer(status, size);
                Arena src(size_t(len), 3), dst(size_t(len) + 200, 4);
                // A vector is modelled as an image of one row, so strides of 0 will do.
                const auto model = modelCopy(src, src.at(64), 0, dst, dst.at(dstOffset), 0, len, 1);
                ASSERT_EQ(q5_voksCopy_8u(src.at(64), dst.at(dstOffset), len), StatusOk);
                EXPECT_TRUE(dst.matches(model));
                EXPECT_EQ(calls(), 1);
            }
}

TEST_F(CacheQuery, ImageFillAsksOnlyAboveSixMebibytes) {
    answer(0, 64);
    EXPECT_FALSE(vok::planImageFill(6291456, 6291456, 1).stream);
    // The stride of 4000 would give 8,388,000 bytes, above the floor. The result shows that width
    // times height is what counts, not the memory spanned.
    EXPECT_FALSE(vok::planImageFill(4000, 3000, 2097).stream);  // 6,291,000 bytes
    EXPECT_EQ(calls(), 0);
    EXPECT_TRUE(vok::planImageFill(6291457, 6291457, 1).stream);
    EXPECT_EQ(calls(), 1);
    // Filling streams once the bytes reach the full cache size, equality included; one byte more
    // of cache stops it.
    answer(0, 6291457);
    EXPECT_TRUE(vok::planImageFill(6291457, 6291457, 1).stream) << "the whole cache, not half";
    answer(0, 6291458);
    EXPECT_FALSE(vok::planImageFill(6291457, 6291457, 1).stream);
    answer(2, 64);
    EXPECT_FALSE(vok::planImageFill(6291457, 6291457, 1).stream);
    EXPECT_EQ(calls(), 1);
    // Bit counts of 17 and 15: streamed without asking; 16 and 15 ask.
    answer(0, 1 << 30);
    // 65536 has 17 significant bits and 16384 has 15. The total of 2^30 bytes equals the cache and
    // would stream after a query as well, so the zero count below is what shows the shortcut.
    EXPECT_TRUE(vok::planImageFill(65536, 65536, 16384).stream);
    EXPECT_FALSE(vok::planImageFill(65536, 65536, 16384).oneRow);
    EXPECT_EQ(calls(), 0);
    // 65535 has 16 bits, so the size is asked for; 65535 * 16384 is 16,384 bytes short of the 2^30
    // answer, and the fill stays cached.
    EXPECT_FALSE(vok::planImageFill(65535, 65535, 16384).stream);
    EXPECT_EQ(calls(), 1);
    // Through the entry: exactly 6 MiB never asks.
    std::vector<uint8_t> v(6291457);
    ASSERT_EQ(q5_vokiSet_8u_C1R(1, v.data(), 6291456, RegionSize{6291456, 1}), StatusOk);
    EXPECT_EQ(calls(), 0);
    ASSERT_EQ(q5_vokiSet_8u_C1R(1, v.data(), 6291457, RegionSize{6291457, 1}), StatusOk);
    EXPECT_EQ(calls(), 1);
}

TEST_F(CacheQuery, ImageFillWritesTheSameBytesEitherWay) {
    // Every case is just above 6 MiB, the smallest being 6,291,457 bytes, so each fill asks once.
    // The stride of 3013 leaves 12 bytes between rows that the fill must not touch.
    struct Case {
        int32_t width, height, stride;
        int offset;
    } cases[] = {{6291457, 1, 6291457, 0}, {6291457, 1, 6291457, 33}, {3001, 2100, 3013, 5}, {3000, 2100, 3000, 64}};
    for (const auto& [status, size] : std::vector<std::pair<int32_t, int32_t>>{{0, 64}, {0, 1 << 30}, {-1, 0}})
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "status " << status << " width " << c.width << " height "
                                              << c.height << " offset " << c.offset);
            answer(status, size);
            Arena a(size_t(c.stride) * size_t(c.height) + 64, 5);
            const auto model = modelFill(a, a.at(c.offset), c.stride, c.width, c.height, 0x6B);
            ASSERT_EQ(q5_vokiSet_8u_C1R(0x6B, a.at(c.offset), c.stride, RegionSize{c.width, c.height}), StatusOk);
            EXPECT_TRUE(a.matches(model));
            EXPECT_EQ(calls(), 1);
        }
}

TEST_F(CacheQuery, VectorFillStreamsAboveTwoMebibytesAndTheWholeCache) {
    const auto* d = reinterpret_cast<const int32_t*>(kBase);
    answer(0, 64);
    // 524,288 elements of 4 bytes are exactly 2 MiB, which is not yet above the floor.
    EXPECT_FALSE(vok::vectorFillStreams(d, 524288));
    // Far above the floor, but the address is not a multiple of 4, which rules out streaming
    // before any query.
    EXPECT_FALSE(vok::vectorFillStreams(reinterpret_cast<const int32_t*>(kBase + 2), 1 << 22));
    EXPECT_EQ(calls(), 0);
    EXPECT_TRUE(vok::vectorFillStreams(d, 524289));
    // The fill has 2,097,156 bytes. A cache one byte smaller lets it stream and an equal one does
    // not, unlike the image fill, where equality is enough.
    answer(0, 4 * 524289 - 1);
    EXPECT_TRUE(vok::vectorFillStreams(d, 524289));
    answer(0, 4 * 524289);
    EXPECT_FALSE(vok::vectorFillStreams(d, 524289)) << "strictly more than the cache";
    answer(0, 0);
    EXPECT_FALSE(vok::vectorFillStreams(d, 524289)) << "a size of 0 keeps ordinary stores";
    // A negative size must be treated like 0; read as unsigned or compared directly, it would be
    // misjudged.
    answer(0, -64);
    EXPECT_FALSE(vok::vectorFillStreams(d, 524289));
    answer(7, 64);
    EXPECT_FALSE(vok::vectorFillStreams(d, 524289));
    EXPECT_EQ(calls(), 1);
    // q5_voksSet_32f hands only more than 524,288 elements to the long form.
    std::vector<float> v(524288 + 16);
    answer(0, 64);
    ASSERT_EQ(q5_voksSet_32f(1.0f, v.data(), 524288), StatusOk);
    EXPECT_EQ(calls(), 0);
    ASSERT_EQ(q5_voksSet_32f(1.0f, v.data(), 524289), StatusOk);
    EXPECT_EQ(calls(), 1);
}

TEST_F(CacheQuery, VectorFillWritesTheSameBytesEitherWay) {
    // The two answers choose streaming and ordinary stores; lengths and offsets vary so that the
    // fill begins and ends at different distances from a vector boundary.
    for (const auto& [status, size] : std::vector<std::pair<int32_t, int32_t>>{{0, 64}, {0, 1 << 30}})
        for (int32_t len : {524289, 524289 + 1, 524289 + 3, 524289 + 7, 524289 + 14})
            for (int offset : {0, 4, 32, 60}) {
                SCOPED_TRACE(::testing::Message() << "size " << size << " len " << len << " offset " << offset);
                answer(status, size);
                Arena a(size_t(len) * 4 + 64, 6);
                std::vector<uint8_t> model = a.contents();
                const uint8_t element[4] = {0x00, 0x00, 0xC0, 0x7F};  // a quiet NaN's bytes
                // The model repeats the four bytes from the offset onward and leaves the rest of
                // the arena's contents as they were.
                for (size_t i = 0; i < size_t(len) * 4; ++i) model[a.indexOf(a.at(offset)) + i] = element[i % 4];
                float nan;
                // The value is built from its bytes, and the result is compared as bytes, since a
                // NaN does not compare equal to itself.
                std::memcpy(&nan, element, 4);
                ASSERT_EQ(q5_voksSet_32f(nan, reinterpret_cast<float*>(a.at(offset)), len), StatusOk);
                EXPECT_TRUE(a.matches(model));
                EXPECT_EQ(calls(), 1);
            }
}

}  // namespace
