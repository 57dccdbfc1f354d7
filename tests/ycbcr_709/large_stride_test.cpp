// Row addresses are formed in 64-bit arithmetic: rows more than 2^31 bytes
// (or elements) from the first one are reached exactly. The images live in a
// large reserved address range of which only the bytes of each row are
// accessible, so a wrapped 32-bit row offset faults or reads the wrong row.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/internal.h"
#include "kit.h"

namespace {

// Runs a 4:2:0 encoder, a 4:2:0 decoder and a v210 reader twice on the same pixels, first with
// rows about 2 GiB apart and then on a compact copy with small strides. The two outputs must
// agree, so no separate reference formula is needed. SparseImage reserves the address range, opens
// the pages of each row and, through compact, gathers the rows for the second call or the
// comparison. The v210 test maps its images by hand, as its pitch of exactly 2^31 bytes does not
// fit the int32_t stride of SparseImage.
constexpr int32_t kStride = 0x7FFFF000;  // bytes between rows: just below 2^31

// rows rows of rowBytes bytes, kStride apart, in one reservation.
class SparseImage {
public:
    SparseImage(size_t rowBytes, int rows, int32_t stride = kStride)
        : rowBytes_(rowBytes), rows_(rows), stride_(stride) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // The last row starts at stride * (rows - 1); the extra pages leave room for rounding its
        // end up to a page boundary.
        span_ = size_t(stride) * size_t(rows - 1) + rowBytes + 2 * page;
        void* m = mmap(nullptr, span_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // On failure base_ stays null, which ok() reports and the destructor tests before
        // unmapping.
        if (m == MAP_FAILED) return;
        base_ = static_cast<uint8_t*>(m);
        for (int r = 0; r < rows; ++r) {
            // mprotect needs a page-aligned start, so the row is widened to whole pages. With
            // 4096-byte pages and a 120-byte row, row 1 opens 0x7FFFF000 up to 0x80000000.
            const size_t start = size_t(stride) * size_t(r) / page * page;
            const size_t end = (size_t(stride) * size_t(r) + rowBytes + page - 1) / page * page;
            mprotect(base_ + start, end - start, PROT_READ | PROT_WRITE);
        }
    }
    ~SparseImage() {
        if (base_) munmap(base_, span_);
    }
    bool ok() const { return base_ != nullptr; }
    // The casts come before the product: row 2 lies at 0xFFFFE000, more than int32_t can hold.
    uint8_t* row(int r) { return base_ + size_t(stride_) * size_t(r); }
    uint8_t* data() { return base_; }
    int32_t stride() const { return stride_; }
    void fill(uint64_t seed) {
        kit::Rng rng(seed);
        for (int r = 0; r < rows_; ++r) rng.fill(row(r), rowBytes_);
    }
    // Copies the rows into a compact image of stride rowBytes.
    std::vector<uint8_t> compact() {
        std::vector<uint8_t> v(rowBytes_ * size_t(rows_));
        for (int r = 0; r < rows_; ++r) std::memcpy(v.data() + rowBytes_ * size_t(r), row(r), rowBytes_);
        return v;
    }

private:
    uint8_t* base_ = nullptr;
    size_t span_ = 0, rowBytes_;
    int rows_;
    int32_t stride_;
};

TEST(LargeStrides, EncoderRowsBeyondTwoGigabytes) {
    const int w = 40, h = 4;
    // With four rows, rows 2 and 3 of src and y start more than 2^31 bytes into their images.
    SparseImage src(size_t(w) * 3, h), y(size_t(w), h), cb(size_t(w / 2), h / 2), cr(size_t(w / 2), h / 2);
    ASSERT_TRUE(src.ok() && y.ok() && cb.ok() && cr.ok());
    src.fill(1);
    uint8_t* const dst[3] = {y.data(), cb.data(), cr.data()};
    const int32_t strides[3] = {kStride, kStride, kStride};
    ASSERT_EQ(vokiBGRToYCbCr420_709CSC_8u_C3P3R(src.data(), kStride, dst, strides, {w, h}), StatusOk);

    // The second call reads the same source bytes, so a difference in the results points to row
    // addressing and not to the formulas.
    const std::vector<uint8_t> s = src.compact();
    std::vector<uint8_t> y2(size_t(w * h)), cb2(size_t(w / 2 * h / 2)), cr2(cb2.size());
    uint8_t* const dst2[3] = {y2.data(), cb2.data(), cr2.data()};
    const int32_t strides2[3] = {w, w / 2, w / 2};
    ASSERT_EQ(vokiBGRToYCbCr420_709CSC_8u_C3P3R(s.data(), w * 3, dst2, strides2, {w, h}), StatusOk);
    EXPECT_EQ(y.compact(), y2);
    EXPECT_EQ(cb.compact(), cb2);
    EXPECT_EQ(cr.compact(), cr2);
}

TEST(LargeStrides, DecoderRowsBeyondTwoGigabytes) {
    const int w = 40, h = 4;
    SparseImage y(size_t(w), h), cb(size_t(w / 2), h / 2), cr(size_t(w / 2), h / 2),
        dst(size_t(w) * 4, h);
    ASSERT_TRUE(y.ok() && cb.ok() && cr.ok() && dst.ok());
    y.fill(2), cb.fill(3), cr.fill(4);
    const uint8_t* const src[3] = {y.data(), cb.data(), cr.data()};
    const int32_t strides[3] = {kStride, kStride, kStride};
    // Alpha has to be the same in both calls, since whole four-byte pixels are compared below.
    ASSERT_EQ(vokiYCbCr420ToBGR_709HDTV_8u_P3C4R(src, strides, dst.data(), kStride, {w, h}, 9),
              StatusOk);

    const std::vector<uint8_t> y2 = y.compact(), cb2 = cb.compact(), cr2 = cr.compact();
    std::vector<uint8_t> d2(size_t(w) * 4 * h);
    const uint8_t* const src2[3] = {y2.data(), cb2.data(), cr2.data()};
    const int32_t strides2[3] = {w, w / 2, w / 2};
    ASSERT_EQ(vokiYCbCr420ToBGR_709HDTV_8u_P3C4R(src2, strides2, d2.data(), w * 4, {w, h}, 9),
              StatusOk);
    EXPECT_EQ(dst.compact(), d2);
}

// The v210 strides count elements: 2^29 words are 2^31 bytes.
TEST(LargeStrides, V210RowsBeyondTwoGigabytes) {
    // 30 pixels are five groups of six, each group four words, hence 20 words a row.
    const int w = 30, h = 3, words = 20;
    const int32_t srcWords = 0x20000000, dstWords = 0x40000000;  // 2^31 bytes each
    // Rows exactly 2^31 bytes apart in both images.
    const size_t pitch = size_t(1) << 31, page = size_t(sysconf(_SC_PAGESIZE));
    // The last row needs only its first page: it has 80 source bytes or 60 destination bytes.
    const size_t span = pitch * (h - 1) + page;
    auto* sb = static_cast<uint8_t*>(
        mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    auto* db = static_cast<uint8_t*>(
        mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(sb, MAP_FAILED);
    ASSERT_NE(db, MAP_FAILED);
    kit::Rng rng(5);
    std::vector<uint32_t> compactSrc(size_t(words) * h);
    for (int r = 0; r < h; ++r) {
        mprotect(sb + pitch * r, page, PROT_READ | PROT_WRITE);
        mprotect(db + pitch * r, page, PROT_READ | PROT_WRITE);
        auto* row = reinterpret_cast<uint32_t*>(sb + pitch * r);
        // Each random word goes to the sparse row and to the compact copy, so both calls read
        // equal input.
        for (int i = 0; i < words; ++i) compactSrc[size_t(r * words + i)] = row[i] = rng.next32();
    }
    ASSERT_EQ(vokiYUV422v210ToRGB_709HDTV_32u16u_C3(reinterpret_cast<const uint32_t*>(sb), srcWords,
                                                    reinterpret_cast<uint16_t*>(db), dstWords,
                                                    {w, h}),
              StatusOk);
    std::vector<uint16_t> want(size_t(w) * h);
    ASSERT_EQ(vokiYUV422v210ToRGB_709HDTV_32u16u_C3(compactSrc.data(), words, want.data(), w, {w, h}),
              StatusOk);
    for (int r = 0; r < h; ++r) {
        // pitch is a size_t, so the offset is formed in 64 bits; row 2 lies 2^32 bytes in.
        const auto* got = reinterpret_cast<const uint16_t*>(db + pitch * r);
        for (int x = 0; x < w; ++x) ASSERT_EQ(got[x], want[size_t(r * w + x)]) << r << " " << x;
    }
    munmap(sb, span);
    munmap(db, span);
}

}  // namespace
