// Fill engines: exactly the region takes the value, for every row width and
// destination alignment the head, body and tail split distinguishes, and
// every size-class kernel stores its element pattern unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "arena.h"
#include "frame/internal.h"
#include "support/fill.h"

namespace {

using support_test::Arena;
using support_test::modelFill;

// Predicts the arena's contents with modelFill before the call and compares them afterwards, so a
// byte missed inside the region or changed beside it both show up. A negative stride lays rows out
// downward from d, and a zero stride puts each row on the same bytes.
void checkImageFill(int32_t width, int32_t height, int32_t stride, int offset, uint8_t value) {
    SCOPED_TRACE(::testing::Message() << "width " << width << " height " << height << " stride " << stride
                                      << " offset " << offset);
    const int64_t s = stride < 0 ? -int64_t(stride) : stride;
    // The last row needs only its width, not a full stride. Width 1, height 3, stride 8 and offset
    // 0 take 8 * 2 + 1 = 17 bytes, so the region ends where the requested size ends.
    Arena a(size_t(s * (height - 1) + width + offset), uint64_t(width) * 3 + uint64_t(offset));
    // With a negative stride the first row lies at the highest address. Stride -194 and height 3
    // start 388 bytes above the offset, and the third row then lands on the offset itself.
    uint8_t* d = a.at(offset + (stride < 0 ? -int64_t(stride) * (height - 1) : 0));
    const auto model = modelFill(a, d, stride, width, height, value);
    ASSERT_EQ(q5_vokiSet_8u_C1R(value, d, stride, RegionSize{width, height}), StatusOk);
    EXPECT_TRUE(a.matches(model));
}

TEST(ImageFill, EveryRowWidthAtEveryAlignment) {
    for (int32_t w = 1; w <= 130; ++w)
        for (int offset = 0; offset < 64; ++offset) {
            // The stride leaves 7 untouched bytes between rows, which the model expects to keep
            // their old contents. It also moves the later rows to other alignments than the first.
            checkImageFill(w, 3, w + 7, offset, uint8_t(w));
            // An ASSERT in the helper returns only from the helper, so the loop has to look for
            // failures itself; otherwise one defect could be reported for thousands of
            // combinations.
            if (::testing::Test::HasFailure()) return;
        }
}

TEST(ImageFill, WideRowsAndStrideForms) {
    for (int32_t w : {191, 192, 193, 255, 256, 257, 320, 1000, 4096, 5000})
        for (int offset : {0, 1, 33, 63}) {
            checkImageFill(w, 4, w + 64, offset, 0xA5);
            checkImageFill(w, 3, -(w + 3), offset, 0x00);
            // With stride 0 the arena holds just one row, so stepping to a second one would write
            // past the requested size.
            checkImageFill(w, 3, 0, offset, 0xFF);
        }
}

TEST(ImageFill, ContiguousRowsAsOneRow) {
    // Rows merge only when the first two arguments are equal: 101 against 100 leaves a gap, and
    // -100 does not count although its magnitude matches.
    EXPECT_TRUE(vok::planImageFill(100, 100, 7).oneRow);
    EXPECT_FALSE(vok::planImageFill(101, 100, 7).oneRow);
    EXPECT_FALSE(vok::planImageFill(-100, 100, 7).oneRow);
    // Stride equal to width makes the region one run, for example 9 rows of 129 as 1161 bytes, and
    // the result must still equal the row-by-row model.
    for (int32_t w : {1, 3, 50, 100, 129})
        for (int offset : {0, 7, 40}) checkImageFill(w, 9, w, offset, 0x3C);
    checkImageFill(1, 1, 1, 5, 9);
}

TEST(ImageFill, ArgumentChecks) {
    Arena a(64, 3);
    const auto before = a.contents();
    // Both the pointer and the size are bad here, which pins the order of the checks: null is
    // reported first.
    EXPECT_EQ(q5_vokiSet_8u_C1R(1, nullptr, 8, RegionSize{0, 0}), StatusNullPointer);
    EXPECT_EQ(q5_vokiSet_8u_C1R(1, a.at(0), 8, RegionSize{0, 1}), StatusBadSize);
    EXPECT_EQ(q5_vokiSet_8u_C1R(1, a.at(0), 8, RegionSize{1, 0}), StatusBadSize);
    EXPECT_EQ(q5_vokiSet_8u_C1R(1, a.at(0), 8, RegionSize{-1, -1}), StatusBadSize);
    EXPECT_TRUE(a.matches(before));
}

// The pattern of one element of E bytes, repeated over n bytes of the model.
std::vector<uint8_t> modelPattern(const Arena& a, const uint8_t* d, size_t n, const uint8_t* element, size_t e) {
    // Starting from the arena's present contents keeps the bytes around the destination in the
    // expectation, so this must run before the fill under test.
    std::vector<uint8_t> model = a.contents();
    const size_t at = a.indexOf(d);
    for (size_t i = 0; i < n; ++i) model[at + i] = element[i % e];
    return model;
}

// Puts kernels with different element types behind one byte-pointer signature. The pattern carries
// the element's bits in its low bytes, and only the first elementBytes of them are used.
struct SizeClassKernel {
    const char* name;
    size_t elementBytes;
    std::function<void(uint8_t*, int32_t)> fill;  // dst, element count
    uint32_t pattern;
};

TEST(VectorFill, SizeClassKernelsAtEveryAlignment) {
    const SizeClassKernel kernels[] = {
        {"Set_32s_T4", 4, [](uint8_t* d, int32_t n) { q5_ownsSet_32s_T4(int32_t(0x81C3E7F5u), reinterpret_cast<int32_t*>(d), n); }, 0x81C3E7F5u},
        {"Set_16u_T4", 2, [](uint8_t* d, int32_t n) { q5_ownsSet_16u_T4(0xBEEF, reinterpret_cast<uint16_t*>(d), n); }, 0xBEEF},
        {"Set_8u_T4", 1, [](uint8_t* d, int32_t n) { q5_ownsSet_8u_T4(0x5A, d, n); }, 0x5A},
        {"Zero_8u_T4", 1, [](uint8_t* d, int32_t n) { q5_ownsZero_8u_T4(d, n); }, 0},
        {"Zero_8u_repT4", 1, [](uint8_t* d, int32_t n) { q5_ownsZero_8u_repT4(d, n); }, 0},
    };
    std::vector<int32_t> lengths;
    for (int32_t n = 1; n <= 80; ++n) lengths.push_back(n);
    // These lengths sit mostly on and next to powers of two, where an off-by-one in choosing a
    // size class would show.
    for (int32_t n : {255, 256, 257, 1000, 8191, 8192, 8193, 16384, 16385, 32767, 32768, 32769, 40000})
        lengths.push_back(n);
    for (const auto& k : kernels) {
        uint8_t element[4];
        // x86 stores the low byte first, so 0xBEEF becomes EF BE 00 00 and a two-byte element
        // reads just EF BE.
        std::memcpy(element, &k.pattern, 4);
        for (int32_t n : lengths) {
            const size_t bytes = size_t(n) * k.elementBytes;
            if (bytes > 160000) continue;
            // Offsets count bytes, so two- and four-byte elements also land on addresses that are
            // not multiples of their size. Longer fills step by 5, giving 0, 5, up to 30.
            for (int offset = 0; offset < 32; offset += (n <= 80 ? 1 : 5)) {
                SCOPED_TRACE(::testing::Message() << k.name << " len " << n << " offset " << offset);
                Arena a(bytes + size_t(offset), uint64_t(n));
                const auto model = modelPattern(a, a.at(offset), bytes, element, k.elementBytes);
                k.fill(a.at(offset), n);
                ASSERT_TRUE(a.matches(model));
            }
        }
    }
}

// Bit pattern of the float stored by q5_voksSet_32f at each element.
void checkFloatFill(float value, int32_t len, int offset) {
    SCOPED_TRACE(::testing::Message() << "len " << len << " offset " << offset);
    Arena a(size_t(len) * 4 + size_t(offset), uint64_t(len));
    uint8_t element[4];
    // Comparing bytes rather than floats matters: a NaN never equals itself, and -0.0f equals 0.0f
    // despite its sign bit.
    std::memcpy(element, &value, 4);
    const auto model = modelPattern(a, a.at(offset), size_t(len) * 4, element, 4);
    ASSERT_EQ(q5_voksSet_32f(value, reinterpret_cast<float*>(a.at(offset)), len), StatusOk);
    EXPECT_TRUE(a.matches(model));
}

TEST(VectorFill, FloatBitPatternsAreKept) {
    // A quiet NaN with extra payload bits, so a fill that replaced it with the default NaN would
    // fail.
    uint32_t nanBits = 0x7FC12345u;
    float nan;
    std::memcpy(&nan, &nanBits, 4);
    // 1e-45f is the smallest denormal, with only the lowest bit set; flushing it to zero would
    // change the stored bytes.
    for (float v : {-0.0f, nan, 1.5f, -std::numeric_limits<float>::infinity(), 1e-45f})
        for (int32_t len : {1, 3, 64, 100, 384, 9000}) checkFloatFill(v, len, 4);
    for (int32_t len : {1, 7, 63, 64, 65, 1000}) checkFloatFill(2.0f, len, 1);  // off a 4-byte boundary
}

TEST(VectorFill, LongFormWithinTheCache) {
    // 524,289 elements go to the long form; with the machine's cache (or a
    // failing query) the bytes are the same as by the size-class kernel.
    checkFloatFill(-3.25f, 524289, 12);
    // 524,288 is 2^19, one element below the length above, so the two calls cover both sides of
    // the switch.
    checkFloatFill(-3.25f, 524288, 8);
    for (int offset : {0, 4, 60}) {
        Arena a(4 * 600000 + 64, 7);
        // These are the bytes of 0x04030201 in memory order. As all four differ, a pattern shifted
        // by a byte cannot pass.
        uint8_t element[4] = {1, 2, 3, 4};
        const auto model = modelPattern(a, a.at(offset), 4 * 600000, element, 4);
        q5_ownsSet_32s(0x04030201, reinterpret_cast<int32_t*>(a.at(offset)), 600000);
        EXPECT_TRUE(a.matches(model)) << offset;
    }
}

TEST(VectorFill, ArgumentChecks) {
    Arena a(64, 3);
    const auto before = a.contents();
    EXPECT_EQ(q5_voksSet_32f(1.0f, nullptr, 5), StatusNullPointer);
    EXPECT_EQ(q5_voksSet_32f(1.0f, nullptr, 0), StatusNullPointer);
    EXPECT_EQ(q5_voksSet_32f(1.0f, reinterpret_cast<float*>(a.at(0)), 0), StatusBadSize);
    EXPECT_EQ(q5_voksSet_32f(1.0f, reinterpret_cast<float*>(a.at(0)), -2), StatusBadSize);
    EXPECT_TRUE(a.matches(before));
}

TEST(VectorFill, StringStoreRestoresASetDirectionFlag) {
    Arena a(3000, 4);
    const uint8_t zero = 0;
    const auto model = modelPattern(a, a.at(3), 2000, &zero, 1);
    // The calling convention expects the direction flag clear, so it is set only after the model
    // is built and directly before the kernel. With it set, string stores run downward in memory.
    __asm__ volatile("std" ::: "memory");
    q5_ownsZero_8u_repT4(a.at(3), 2000);
    uint64_t flags;
    // pushfq writes below the stack pointer, where the compiler may keep live data in the 128-byte
    // red zone, so the pointer first steps over it. leaq does this without altering flags, and cld
    // clears the direction flag again before ordinary code runs.
    __asm__ volatile("leaq -128(%%rsp), %%rsp\n\tpushfq\n\tpopq %0\n\tleaq 128(%%rsp), %%rsp\n\tcld"
                     : "=r"(flags)::"memory");
    // Bit 10 of the flags register is the direction flag.
    EXPECT_TRUE((flags >> 10) & 1);
    EXPECT_TRUE(a.matches(model));
}

}  // namespace
