// Two- and one-dimensional copies: every kernel and every path writes
// exactly the bytes of its region, with the source's values, for every width
// or length class, destination alignment and stride form the code tells apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "arena.h"
#include "frame/internal.h"
#include "support/copy.h"

namespace {

using support_test::Arena;
using support_test::modelCopy;

using RowKernel = void (*)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);

// Bytes spanned by height rows of width bytes, stride apart.
size_t span(int64_t width, int64_t height, int64_t stride) {
    // The last row counts only its width: 3 rows of 5 bytes at stride -8 span 8 * 2 + 5 = 21
    // bytes. A zero stride spans a single row.
    const int64_t s = stride < 0 ? -stride : stride;
    return size_t(s * (height - 1) + width);
}
// Row 0 of an image whose lowest byte is at offset: with a negative stride
// row 0 is the last row in memory.
std::ptrdiff_t rowZero(std::ptrdiff_t offset, int64_t height, int64_t stride) {
    // With offset 3, 3 rows and stride -8, row 0 starts at 3 + 16 = 19 and row 2 lands on 3, the
    // lowest byte.
    return offset + (stride < 0 ? std::ptrdiff_t(-stride * (height - 1)) : 0);
}

struct Geometry {
    int32_t width, height, srcStride, dstStride;
    int srcOffset, dstOffset;  // lowest byte of each image, modulo 4096
};

std::string describe(const Geometry& g) {
    return "width " + std::to_string(g.width) + " height " + std::to_string(g.height) + " srcStride " +
           std::to_string(g.srcStride) + " dstStride " + std::to_string(g.dstStride) + " srcOffset " +
           std::to_string(g.srcOffset) + " dstOffset " + std::to_string(g.dstOffset);
}

// Runs copy on g with fresh noise in both arenas; the destination arena must
// equal the model byte for byte and the source arena must not change.
void checkImageCopy(const Geometry& g,
                    const std::function<void(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t)>& copy) {
    SCOPED_TRACE(describe(g));
    // The two seeds differ for every positive width, so source and destination hold different
    // noise and a byte that was not copied stands out.
    Arena src(span(g.width, g.height, g.srcStride) + size_t(g.srcOffset), uint64_t(g.width) * 31 + 1);
    Arena dst(span(g.width, g.height, g.dstStride) + size_t(g.dstOffset), uint64_t(g.width) * 37 + 2);
    const uint8_t* s = src.at(rowZero(g.srcOffset, g.height, g.srcStride));
    uint8_t* d = dst.at(rowZero(g.dstOffset, g.height, g.dstStride));
    // Built before the copy, because the model starts from the destination's present bytes and
    // those outside the region must stay as they are.
    const auto model = modelCopy(src, s, g.srcStride, dst, d, g.dstStride, g.width, g.height);
    const auto srcBefore = src.contents();
    copy(s, g.srcStride, d, g.dstStride, g.width, g.height);
    EXPECT_TRUE(dst.matches(model));
    EXPECT_TRUE(src.matches(srcBefore));
}

// A failed status ends only this helper; checkImageCopy still compares both arenas afterwards.
void viaEntry(const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
    ASSERT_EQ(q5_vokiCopy_8u_C1R(s, ss, d, ds, RegionSize{w, h}), StatusOk);
}

TEST(ImageCopy, EveryWidthClassStrideAndAlignment) {
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 70; ++w) widths.push_back(w);
    for (int32_t w : {127, 128, 129, 191, 192, 255, 256, 319, 320, 383, 384, 447, 448, 511, 512, 513, 544, 575,
                      576, 608, 640, 1000, 1024, 1056})
        widths.push_back(w);
    // Pad 13 turns width 70 into stride 83, while pad 64 gives (70 + 64 + 31) / 32 * 32 = 160. The
    // stride is never below the width, so rows do not overlap. Width classes, padding and
    // destination offsets are crossed because together they decide which kernel the entry picks.
    for (int32_t w : widths)
        for (int32_t h : {1, 2, 5})
            for (const auto& [pad, dstOffset, negative] : std::vector<std::tuple<int, int, bool>>{
                     {0, 0, false}, {13, 5, false}, {64, 0, false}, {32, 32, false}, {96, 64, false},
                     {7, 3, true}, {64, 32, true}}) {
                // Pads that are multiples of 32 give strides on 32-byte steps.
                const int32_t stride = pad % 32 == 0 ? (w + pad + 31) / 32 * 32 : w + pad;
                const int32_t sign = negative ? -1 : 1;
                // Equal strides first, then a source stride of w + 3, since some kernels are
                // chosen only when both strides match. With pad 0 and a width that is a multiple
                // of 32, stride equals width and the image is contiguous.
                checkImageCopy({w, h, sign * stride, sign * stride, 11, dstOffset}, viaEntry);
                checkImageCopy({w, h, sign * (w + 3), sign * stride, 0, dstOffset}, viaEntry);
            }
}

// The source arena holds one row only, and all six destination rows must equal it. The widths lie
// on both sides of 512, the width from which the wide-row kernels are chosen.
TEST(ImageCopy, ZeroSourceStrideRepeatsTheFirstRow) {
    for (int32_t w : {1, 7, 100, 600, 1024}) {
        checkImageCopy({w, 6, 0, w + 64, 3, 0}, viaEntry);
        checkImageCopy({w, 6, 0, -(w + 64), 0, 32}, viaEntry);
    }
}

// All rows land on the same bytes, so row order shows in the result: a copy that ran from the last
// row to the first would leave row 0 behind.
TEST(ImageCopy, ZeroDestinationStrideKeepsTheLastRow) {
    for (int32_t w : {1, 40, 512, 700}) checkImageCopy({w, 4, w + 5, 0, 0, 0}, viaEntry);
}

TEST(ImageCopy, ContiguousImagesGoAsOneVector) {
    // Both strides must equal the width for the image to count as one vector. One byte more in the
    // source stride brings back the row kernels, here the one for widths below 512.
    EXPECT_EQ(vok::chooseImageCopy(nullptr, 100, nullptr, 100, 100, 7), vok::ImageCopyKernel::Contiguous);
    EXPECT_EQ(vok::chooseImageCopy(nullptr, 101, nullptr, 100, 100, 7), vok::ImageCopyKernel::Thin);
    for (int32_t w : {1, 33, 100, 640}) checkImageCopy({w, 9, w, w, 5, 17}, viaEntry);
}

// Addresses for the selector, which reads no memory.
const uint8_t* fake(uintptr_t a) { return reinterpret_cast<const uint8_t*>(a); }

TEST(ImageCopy, CachedKernelChoice) {
    using K = vok::ImageCopyKernel;
    // The base is a multiple of 4096, so whatever is added to it is directly the address's offset
    // within its page.
    const uintptr_t base = uintptr_t(1) << 32;
    // The table expects this order of decisions: a width below 512 is Thin; a width, stride or
    // destination off 32 is FwdFull; equal strides with the destination's page offset 0 to 159
    // bytes ahead of the source's give Inv; the rest is Fwd. The boundary pairs are widths 511 and
    // 512, and distances 128 and 160.
    struct Case {
        uintptr_t src, dst;
        int32_t srcStride, dstStride, width;
        K want;
    } cases[] = {
        {base, base + 64, 1024, 1024, 512, K::Inv},         // 64 bytes ahead, equal strides
        {base, base + 4096 + 159, 1024, 1024, 512, K::FwdFull},  // 159 ahead but dst off 32
        {base, base + 128, 1024, 1024, 512, K::Inv},
        {base + 32, base + 160 + 32, 1024, 1024, 512, K::Fwd},  // 160 ahead: forwards
        {base + 64, base, 1024, 1024, 512, K::Fwd},            // behind: forwards
        {base, base + 64, 1024, 1056, 512, K::Fwd},            // strides differ
        {base, base, 1024, 1024, 512, K::Inv},                 // same page offset
        {base, base + 64, 1024, 1024, 544, K::Inv},
        {base, base + 64, 1024, 1024, 520, K::FwdFull},        // width off 32
        {base, base + 64, 1000, 1000, 512, K::FwdFull},        // stride off 32
        {base, base + 16, 1024, 1024, 512, K::FwdFull},        // dst off 32
        {base, base + 64, -1024, -1024, 512, K::Inv},
        {base, base + 64, 1024, 1024, 511, K::Thin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "src " << c.src % 4096 << " dst " << c.dst % 4096 << " width "
                                          << c.width << " strides " << c.srcStride << "/" << c.dstStride);
        EXPECT_EQ(vok::chooseImageCopy(fake(c.src), c.srcStride, fake(c.dst), c.dstStride, c.width, 4), c.want);
    }
}

TEST(ImageCopy, BackwardKernelGivesTheForwardBytes) {
    // Destination 64 bytes after the source modulo 4096, equal strides of 576.
    const Geometry g{512, 5, 576, 576, 0, 64};
    // The probe stands in for the two arenas: all arenas start on a page boundary, so at(0) and
    // at(64) have the page offsets that checkImageCopy will use. This first proves that the
    // geometry selects the backward kernel; without it the test could pass through another one.
    Arena probe(16, 1);
    ASSERT_EQ(vok::chooseImageCopy(probe.at(0), 576, probe.at(64), 576, 512, 5), vok::ImageCopyKernel::Inv);
    checkImageCopy(g, viaEntry);
    checkImageCopy({544, 5, 576, 576, 32, 96}, viaEntry);
    // The forward kernel runs on the same geometry and is held to the same model, so both
    // directions must give identical bytes.
    checkImageCopy(g, q5_owniCopy_8u_fwd);
}

// One row kernel with the arguments it accepts. The kernels are called directly, past the selector
// that would normally guarantee these conditions, so each entry has to keep to them itself.
struct KernelCase {
    const char* name;
    RowKernel kernel;
    std::vector<int32_t> widths;
    std::vector<int> dstOffsets;  // destination alignments to try
    int strideMultiple;           // destination stride granularity the kernel needs
};

// The upper bound is included: range(32, 320, 32) yields ten widths, from 32 to 320.
std::vector<int32_t> range(int32_t from, int32_t to, int32_t step = 1) {
    std::vector<int32_t> v;
    for (int32_t w = from; w <= to; w += step) v.push_back(w);
    return v;
}
std::vector<int> offsets(int from, int to, int step) {
    std::vector<int> v;
    for (int o = from; o <= to; o += step) v.push_back(o);
    return v;
}

TEST(ImageCopy, EachRowKernelWritesExactlyTheRegion) {
    std::vector<int32_t> strmWidths = range(32, 320, 32);
    for (int32_t w : range(512, 1088, 32)) strmWidths.push_back(w);
    std::vector<int32_t> strmfullWidths = range(1, 200);
    for (int32_t w : range(500, 600)) strmfullWidths.push_back(w);
    const KernelCase cases[] = {
        {"thin", q5_owniCopy_8u_thin, range(1, 511), {0, 1, 31, 47}, 1},
        {"fwd", q5_owniCopy_8u_fwd, range(512, 1088, 32), offsets(0, 96, 32), 32},
        {"fwdfull", q5_owniCopy_8u_fwdfull, range(512, 640), offsets(0, 63, 1), 1},
        {"inv", q5_owniCopy_8u_inv, range(512, 1088, 32), offsets(0, 96, 32), 32},
        {"strm", q5_owniCopy_8u_strm, strmWidths, {0, 64}, 64},
        // Any width, narrow rows included: exactly width bytes per row.
        {"strmfull", q5_owniCopy_8u_strmfull, strmfullWidths, offsets(0, 63, 1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts widths so that alignments rotate with them instead of being crossed: four offsets
        // over 511 widths means each offset meets about 128 of them. The count is already one
        // higher when the source offset i % 29 is taken.
        size_t i = 0;
        for (int32_t w : c.widths) {
            const int dstOffset = c.dstOffsets[i++ % c.dstOffsets.size()];
            const int32_t pad = c.strideMultiple * 2;
            // Rounds down to the granularity, yet always stays more than one step above the width:
            // width 544 with step 64 gives 672 / 64 * 64 = 640. Rows therefore never overlap.
            const int32_t dstStride = ((w + pad) / c.strideMultiple) * c.strideMultiple;
            // The backward kernel is selected only for equal strides, so it gets the same stride
            // twice. The others get a source stride that differs from the destination's.
            const int32_t srcStride = c.kernel == q5_owniCopy_8u_inv ? dstStride : w + 9;
            checkImageCopy({w, 3, srcStride, dstStride, int(i % 29), dstOffset}, c.kernel);
            checkImageCopy({w, 2, -srcStride, -dstStride, 1, dstOffset}, c.kernel);
            // Stops at the first bad geometry; hundreds of later widths would otherwise repeat the
            // same failure.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(ImageCopy, StreamingRowsNarrowerThanTheirHead) {
    // Rows of a copy beyond 2^31 - 1 bytes reach the streaming kernel at any
    // width: a row shorter than its distance to the next 64-byte boundary
    // is all head, and still exactly width bytes are written.
    for (int32_t w = 1; w <= 70; ++w)
        for (int offset = 0; offset < 64; ++offset) {
            // Stride 128 gives both rows the same distance to a 64-byte boundary. At offset 60 a
            // row of 10 bytes has 4 before the boundary and 6 after it; at offset 1 the boundary
            // is 63 bytes away and the row ends first.
            checkImageCopy({w, 2, w + 1, 128, 3, offset}, q5_owniCopy_8u_strmfull);
            if (::testing::Test::HasFailure()) return;
        }
}

TEST(ImageCopy, SourceEndsAgainstInaccessiblePages) {
    // Every kernel reads only the region: a source touching guard pages at
    // both ends (widths the kernels accept) must not fault.
    for (int32_t w : {1, 3, 7, 15, 31, 63, 100, 511, 512, 544, 600}) {
        // Three tightly packed rows, so the end of the last row touches the guard page and a
        // kernel that loads a full vector at the tail would fault.
        kit::GuardedBuffer src(size_t(w) * 3);
        for (size_t i = 0; i < src.size(); ++i) src.data()[i] = uint8_t(i * 7);
        Arena dst(size_t(w + 64) * 3, 5);
        std::vector<RowKernel> kernels;
        // Kernels are picked by the widths they accept: thin rows end at 511, and the two added
        // below need multiples of 32 from 512 up.
        if (w < 512) kernels = {q5_owniCopy_8u_thin, q5_owniCopy_8u_strmfull};
        else kernels = {q5_owniCopy_8u_fwdfull, q5_owniCopy_8u_strmfull};
        if (w % 32 == 0 && w >= 512) {
            kernels.push_back(q5_owniCopy_8u_fwd);
            kernels.push_back(q5_owniCopy_8u_strm);
        }
        // Width 1 gives 128 and width 100 gives 192, always at least w + 64. The last row may run
        // past the arena's nominal size, but the margin of at least a page behind it takes that
        // up.
        const int32_t dstStride = (w + 127) / 64 * 64;  // a multiple of 64, as every kernel accepts
        for (RowKernel k : kernels) {
            // data() puts the end of the image against a guard page and catches reads past it;
            // front() on the next line puts the start against one and catches reads before it.
            k(src.data(), w, dst.at(0), dstStride, w, 3);
            k(src.front(), w, dst.at(0), dstStride, w, 3);
        }
        EXPECT_EQ(q5_vokiCopy_8u_C1R(src.data(), w, dst.at(3), w + 1, RegionSize{w, 3}), StatusOk);
        // Both sides name the last byte of row 1: the destination row starts at w + 1, and the
        // source row ends at 2 * w - 1.
        EXPECT_EQ(dst.at(3)[w + 1 + w - 1], src.data()[2 * w - 1]);
    }
}

TEST(VectorCopy, SourceEndsAgainstInaccessiblePages) {
    for (int32_t len : {1, 2, 3, 31, 255, 256, 1000, 16385, 32768, 40000}) {
        kit::GuardedBuffer src{size_t(len)};
        for (size_t i = 0; i < src.size(); ++i) src.data()[i] = uint8_t(i * 13);
        Arena dst(size_t(len) + 64, 5);
        for (int off : {0, 7, 32}) {
            EXPECT_EQ(q5_voksCopy_8u(src.data(), dst.at(off), len), StatusOk);
            EXPECT_EQ(dst.at(off)[len - 1], src.data()[len - 1]);
            EXPECT_EQ(q5_voksCopy_8u(src.front(), dst.at(off), len), StatusOk);
            q5_ownsCopy_8u_repT4(src.data(), dst.at(off), len);
            // Capped at 32767 because the selector hands this kernel only lengths below 32768. The
            // two direct kernel calls check for faults; values are compared after the entry calls.
            q5_ownsCopy_8u_T4(src.front(), dst.at(off), len < 32768 ? len : 32767);
        }
    }
}

// Null pointers win over bad sizes: the first call has both faults and must report the pointer.
// Zero and negative sizes get the same status, and no rejected call may change a byte of the
// arena.
TEST(ImageCopy, ArgumentChecks) {
    Arena a(64, 3);
    const auto before = a.contents();
    uint8_t* p = a.at(0);
    EXPECT_EQ(q5_vokiCopy_8u_C1R(nullptr, 8, nullptr, 8, RegionSize{0, 0}), StatusNullPointer);
    EXPECT_EQ(q5_vokiCopy_8u_C1R(p, 8, nullptr, 8, RegionSize{0, 1}), StatusNullPointer);
    EXPECT_EQ(q5_vokiCopy_8u_C1R(nullptr, 8, p, 8, RegionSize{1, 1}), StatusNullPointer);
    EXPECT_EQ(q5_vokiCopy_8u_C1R(p, 8, p + 32, 8, RegionSize{0, 1}), StatusBadSize);
    EXPECT_EQ(q5_vokiCopy_8u_C1R(p, 8, p + 32, 8, RegionSize{1, -1}), StatusBadSize);
    EXPECT_EQ(q5_vokiCopy_8u_C1R_L(nullptr, 8, p, 8, RegionSizeL{1, 1}), StatusNullPointer);
    EXPECT_EQ(q5_vokiCopy_8u_C1R_L(p, 8, nullptr, 8, RegionSizeL{0, 0}), StatusNullPointer);
    EXPECT_EQ(q5_vokiCopy_8u_C1R_L(p, 8, p + 32, 8, RegionSizeL{-5, 1}), StatusBadSize);
    EXPECT_EQ(q5_vokiCopy_8u_C1R_L(p, 8, p + 32, 8, RegionSizeL{1, 0}), StatusBadSize);
    EXPECT_TRUE(a.matches(before));
}

TEST(ImageCopyL, RowsWithSixtyFourBitStrides) {
    for (int64_t w : {int64_t(1), int64_t(5), int64_t(64), int64_t(300), int64_t(1030)})
        for (int64_t stride : {w + 3, -(w + 64), int64_t(0)}) {
            // A zero stride applies to the destination only, where the last row wins; the source
            // then steps by w + 1. The casts lose nothing, as the widths end at 1030.
            const Geometry g{int32_t(w), 4, int32_t(stride == 0 ? w + 1 : stride), int32_t(stride), 7, 9};
            checkImageCopy(g, [](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t wi, int32_t h) {
                ASSERT_EQ(q5_vokiCopy_8u_C1R_L(s, ss, d, ds, RegionSizeL{wi, h}), StatusOk);
            });
        }
}

TEST(ImageCopyL, LongRowsGoInChunksFromTheRowStart) {
    // The entry's chunk walk with short chunks: every chunk length and a
    // remainder, rows copied separately.
    for (int64_t chunk : {1, 7, 32, 64})
        for (int32_t w : {1, 6, 7, 8, 20, 64, 65, 200}) {
            // The pairs cover a row shorter than its chunk, an exact fit and a remainder: width 20
            // in chunks of 7 goes as 7, 7 and 6.
            SCOPED_TRACE(::testing::Message() << "chunk " << chunk);
            // The destination stride is negative while chunks still run upwards within a row, so
            // row step and chunk step must be kept apart.
            checkImageCopy({w, 3, w + 5, -(w + 2), 1, 2},
                           [chunk](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t wi, int32_t h) {
                               ASSERT_EQ(vok::copyRowsInChunks(s, ss, d, ds, wi, h, chunk), StatusOk);
                           });
        }
    // 2^30 bytes, so the length of a chunk always fits the int32_t that the kernels take.
    EXPECT_EQ(vok::kCopyChunkBytes, int64_t(1073741824));
}

// ---- one-dimensional copies ----

using VectorCopy = std::function<void(const uint8_t*, uint8_t*, int32_t)>;

void checkVectorCopy(int32_t len, int srcOffset, int dstOffset, const VectorCopy& copy) {
    SCOPED_TRACE(::testing::Message() << "len " << len << " srcOffset " << srcOffset << " dstOffset "
                                      << dstOffset);
    Arena src(size_t(len) + size_t(srcOffset), uint64_t(len) + 11);
    Arena dst(size_t(len) + size_t(dstOffset), uint64_t(len) + 12);
    // Height 1 reduces the image model to a plain vector, and the strides no longer matter.
    const auto model = modelCopy(src, src.at(srcOffset), 0, dst, dst.at(dstOffset), 0, len, 1);
    copy(src.at(srcOffset), dst.at(dstOffset), len);
    EXPECT_TRUE(dst.matches(model));
}

TEST(VectorCopy, EveryLengthClassAndDestinationAlignment) {
    const VectorCopy entry = [](const uint8_t* s, uint8_t* d, int32_t n) {
        ASSERT_EQ(q5_voksCopy_8u(s, d, n), StatusOk);
    };
    for (int32_t len : {1, 2, 3, 255, 256, 257, 16383, 16384, 16385, 32767, 32768, 40001})
        for (int dstOffset = 0; dstOffset < 32; ++dstOffset) {
            checkVectorCopy(len, 0, dstOffset, entry);
            // An extra 1000 moves the destination far into its page, away from the near-equal page
            // offsets of the call above.
            checkVectorCopy(len, 16, dstOffset + 1000, entry);  // source on 16 after a head of 16 - dst % 16
            if (::testing::Test::HasFailure()) return;
        }
    // Offsets change with the length rather than being crossed with it. Since 17 and 64 have no
    // common factor, the pairs keep varying over all 599 lengths.
    for (int32_t len = 1; len < 600; ++len) checkVectorCopy(len, len % 17, len % 64, entry);
}

// Calls the kernel directly with lengths up to 32767, the largest for which the selector takes the
// size-class path.
TEST(VectorCopy, SizeClassKernelPaths) {
    // After the head: 16 KiB or more from the end; less with the source on
    // 16 bytes (256-byte steps) or off it (64-byte steps).
    for (int32_t len : {256, 300, 511, 4096, 16383, 16384, 16447, 16448, 20000, 32767})
        for (int s : {0, 1, 8, 16, 23})
            for (int d : {0, 1, 16, 31}) checkVectorCopy(len, s, d, q5_ownsCopy_8u_T4);
}

// Arenas start on a page boundary, so the offsets alone set the common alignment: s = 0 and d = 0
// agree modulo 8, s = 7 and d = 3 only modulo 4, s = 2 and d = 0 modulo 2, and s = 1 and d = 0 not
// even that.
TEST(VectorCopy, StringMoveUnits) {
    // Source and destination agreeing modulo 8, 4, 2 and 1.
    for (int32_t len : {1, 2, 3, 7, 8, 9, 15, 100, 32768, 33001})
        for (int s : {0, 1, 2, 3, 4, 5, 6, 7})
            for (int d : {0, 3, 6, 12}) checkVectorCopy(len, s, d, q5_ownsCopy_8u_repT4);
}

TEST(VectorCopy, StreamingAndBackwardKernels) {
    // These kernels are called without the code that would align the destination for them, so
    // lengths are multiples of 64 and destinations start on 64 bytes for the first kernel and on
    // 32 for the second. The sources are deliberately odd.
    for (int32_t len : {64, 128, 640, 65536}) {
        checkVectorCopy(len, 3, 0, q5_ownsCopy_8u_nt);
        checkVectorCopy(len, 3, 64, q5_ownsCopy_8u_nt);
        checkVectorCopy(len, 5, 0, q5_ownsCopy_8u_inv);
        checkVectorCopy(len, 5, 32, q5_ownsCopy_8u_inv);
    }
}

TEST(VectorCopy, BackwardPathGivesTheForwardBytes) {
    // 100 bytes ahead of the source modulo 4096, separate buffers; unaligned
    // end and start chunks of every kind.
    for (int32_t len : {32768, 32769, 32768 + 63, 40000, 70001})
        for (int s : {0, 1, 27, 60}) {
            Arena probe(16, 1);
            // Confirms that these offsets do take the backward path, using addresses with the same
            // page offsets as the arenas below. The widest pair, s = 60 with 160, still fits in
            // one page, so the distance stays 100.
            ASSERT_EQ(vok::chooseVectorCopy(probe.at(s), probe.at(s + 100), len), vok::VectorCopyPath::Backward);
            checkVectorCopy(len, s, s + 100, q5_ownsCopy_8u);
            checkVectorCopy(len, s, s + 100, [](const uint8_t* a, uint8_t* b, int32_t n) {
                ASSERT_EQ(q5_voksCopy_8u(a, b, n), StatusOk);
            });
        }
}

TEST(VectorCopy, PathChoiceBelowTheStreamingFloor) {
    using P = vok::VectorCopyPath;
    // A multiple of 4096, so the added numbers are page offsets as long as they stay below 4096.
    const uintptr_t base = uintptr_t(1) << 33;
    EXPECT_EQ(vok::chooseVectorCopy(fake(base), fake(base + 100), 32767), P::SizeClass);
    EXPECT_EQ(vok::chooseVectorCopy(fake(base), fake(base + 100), 32768), P::Backward);
    EXPECT_EQ(vok::chooseVectorCopy(fake(base), fake(base + 159), 32768), P::Backward);
    // The limit is exclusive: 159 bytes ahead still goes backwards, 160 does not. A destination
    // behind the source, as in the next call, never does.
    EXPECT_EQ(vok::chooseVectorCopy(fake(base), fake(base + 160), 32768), P::StringMove);
    EXPECT_EQ(vok::chooseVectorCopy(fake(base + 1), fake(base), 32768), P::StringMove);
    // Page offsets are compared without wrapping round. The destination lies 136 bytes ahead
    // modulo 4096, but its page offset 40 is below the source's 4000, so it counts as behind. In
    // the next call 4050 against 4000 is 50 ahead.
    EXPECT_EQ(vok::chooseVectorCopy(fake(base + 4000), fake(base + 4096 + 40), 32768), P::StringMove);
    EXPECT_EQ(vok::chooseVectorCopy(fake(base + 4000), fake(base + 4096 + 4050), 4194304), P::Backward);
}

TEST(VectorCopy, SameVectorStaysUnchanged) {
    for (int32_t len : {1, 100, 300, 20000, 32768, 50001}) {
        Arena a(size_t(len) + 64, uint64_t(len));
        const auto before = a.contents();
        for (int off : {0, 5}) {
            // Source and destination are the same address, so a path that stored a block before
            // loading bytes it still needs would alter the data. The entry and both kernels are
            // tried, and the whole arena is compared at the end.
            EXPECT_EQ(q5_voksCopy_8u(a.at(off), a.at(off), len), StatusOk);
            q5_ownsCopy_8u_repT4(a.at(off), a.at(off), len);
            q5_ownsCopy_8u_T4(a.at(off), a.at(off), len < 32768 ? len : 32767);
        }
        EXPECT_TRUE(a.matches(before)) << len;
    }
}

// Reads the direction flag after calling fn with it set; clears it again.
template <class Fn>
bool callWithDirectionFlagSet(Fn fn) {
    // With the flag set, string instructions step downwards. The calling convention promises
    // functions a clear flag, so fn runs in a state that compiled code does not expect; keep it to
    // the one call.
    __asm__ volatile("std" ::: "memory");
    fn();
    uint64_t flags;
    // The stack pointer first moves down 128 bytes, because the System V x86-64 convention lets
    // the compiler keep data there without reserving it and pushfq would overwrite it. leaq does
    // the moving since it leaves the flags alone. The final cld restores the state the convention
    // requires.
    __asm__ volatile("leaq -128(%%rsp), %%rsp\n\tpushfq\n\tpopq %0\n\tleaq 128(%%rsp), %%rsp\n\tcld"
                     : "=r"(flags)::"memory");
    // The direction flag is bit 10 of the flags register.
    return (flags >> 10) & 1;
}

TEST(VectorCopy, StringMoveRestoresASetDirectionFlag) {
    Arena src(4000, 1), dst(4000, 2);
    // Built before the flag is set, so that ordinary library code does not run with it.
    const auto model = modelCopy(src, src.at(1), 0, dst, dst.at(9), 0, 3000, 1);
    EXPECT_TRUE(callWithDirectionFlagSet([&] { q5_ownsCopy_8u_repT4(src.at(1), dst.at(9), 3000); }));
    // The flag alone is not enough: matching bytes show that the copy still ran upwards although
    // it was entered with the flag set.
    EXPECT_TRUE(dst.matches(model));
}

// The 32-bit entries must apply the same order as the byte entry: a null pointer is reported even
// when the length is 0 as well.
TEST(VectorCopy, ArgumentChecks) {
    Arena a(64, 3);
    const auto before = a.contents();
    EXPECT_EQ(q5_voksCopy_8u(nullptr, a.at(0), 0), StatusNullPointer);
    EXPECT_EQ(q5_voksCopy_8u(a.at(0), nullptr, 5), StatusNullPointer);
    EXPECT_EQ(q5_voksCopy_8u(a.at(0), a.at(32), 0), StatusBadSize);
    EXPECT_EQ(q5_voksCopy_8u(a.at(0), a.at(32), -3), StatusBadSize);
    const auto* s32 = reinterpret_cast<const int32_t*>(a.at(0));
    auto* d32 = reinterpret_cast<int32_t*>(a.at(32));
    EXPECT_EQ(q5_voksCopy_32s(nullptr, d32, 0), StatusNullPointer);
    EXPECT_EQ(q5_voksCopy_32s(s32, nullptr, 1), StatusNullPointer);
    EXPECT_EQ(q5_voksCopy_32s(s32, d32, 0), StatusBadSize);
    EXPECT_EQ(q5_voksCopy_32f(nullptr, reinterpret_cast<float*>(d32), 0), StatusNullPointer);
    EXPECT_EQ(q5_voksCopy_32f(reinterpret_cast<const float*>(s32), nullptr, 1), StatusNullPointer);
    EXPECT_EQ(q5_voksCopy_32f(reinterpret_cast<const float*>(s32), reinterpret_cast<float*>(d32), -1),
              StatusBadSize);
    EXPECT_TRUE(a.matches(before));
}

TEST(VectorCopy, ThirtyTwoBitElements) {
    for (int32_t len : {1, 7, 64, 9000, 10000})
        checkVectorCopy(len * 4, 4, 8, [](const uint8_t* s, uint8_t* d, int32_t n) {
            // The helper counts bytes and the entry counts elements, hence n / 4. 9000 elements
            // are 36000 bytes, beyond the 32768 at which the byte copy changes path. Offsets 4 and
            // 8 keep every element aligned.
            ASSERT_EQ(q5_voksCopy_32f(reinterpret_cast<const float*>(s), reinterpret_cast<float*>(d), n / 4),
                      StatusOk);
        });
    checkVectorCopy(4 * 33, 4, 12, [](const uint8_t* s, uint8_t* d, int32_t n) {
        ASSERT_EQ(q5_voksCopy_32s(reinterpret_cast<const int32_t*>(s), reinterpret_cast<int32_t*>(d), n / 4),
                  StatusOk);
    });
}

TEST(VectorCopy, LongElementVectorsGoInChunks) {
    // The chunk walk with small limits: more than maxWhole elements are
    // copied chunk elements at a time, the rest in one call.
    for (int32_t len : {1, 7, 8, 12, 13, 30})
        checkVectorCopy(len * 4, 0, 4, [](const uint8_t* s, uint8_t* d, int32_t n) {
            // With a whole limit of 7 and chunks of 5, 7 elements go in one call while 8 go as 5
            // and then 3.
            vok::copyElementsInChunks(s, d, n / 4, 7, 5);
        });
    // 2^31 - 32 bytes is a multiple of 32, so each full chunk leaves the alignment of both
    // pointers modulo 32 as it was.
    EXPECT_EQ(int64_t(vok::kCopyChunkElements) * 4, int64_t(2147483616));
    // 536870911 elements are 2147483644 bytes; one more would make 2^31 and overflow a 32-bit byte
    // count.
    EXPECT_EQ(vok::kCopyMaxWholeElements, 536870911);
}

}  // namespace
