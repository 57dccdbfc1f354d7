// Copy engines. Every kernel writes exactly the bytes of its region and
// reads only the source bytes that correspond to them; overlapping chunks
// (a head before an aligned body, a last block ending at the row end) only
// rewrite bytes with the values they already received.
#include "support/copy.h"

#include <immintrin.h>

#include "support/cache.h"
#include "support/chunks.h"

namespace vok {
namespace {

using namespace chunks;

constexpr int64_t kImageCachedMax = 3145728;   // 3 MiB: never streamed
constexpr int32_t kVectorCachedMax = 4194304;  // 4 MiB: never streamed
// A vector of exactly 32768 bytes already leaves the size-class path.
constexpr int32_t kShortVector = 32768;        // below: size-class kernel only
// thinBlocks is instantiated for at most seven 64-byte blocks, which covers widths up to 511.
// Raising this limit therefore needs more cases in q5_owniCopy_8u_thin, or the middle of wider
// rows would be left uncopied.
constexpr int32_t kThinWidth = 512;            // below: straight-line row copies

// True when the largest cache is known and total is not below half of it.
bool atLeastHalfTheCache(int64_t total) {
    // The query runs on each call, so callers test a fixed byte limit first and small copies never
    // pay for it. With a 32 MiB cache the threshold is 16 MiB: a total of exactly 16 MiB passes,
    // one byte less does not. A failed query means no streaming.
    const int64_t cache = largestCacheBytes();
    return cache != kNoCacheSize && !(total < (int64_t(int32_t(cache)) >> 1));
}

// The mask test works only when m is a power of two. It also holds for negative strides: in two's
// complement -64 & 31 is 0.
bool multipleOf(int64_t v, int64_t m) { return (v & (m - 1)) == 0; }

// Runs row(s, d) for each of height rows, from the first to the last.
template <class Row>
void forRows(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t height, Row row) {
    // The 32-bit strides widen to ptrdiff_t in rowAt, so the row offset is a 64-bit product and a
    // negative stride walks upwards through memory. A height of zero runs nothing.
    for (int32_t y = 0; y < height; ++y) row(rowAt(src, srcStride, y), rowAt(dst, dstStride, y));
}

// ---- narrow rows: one straight-line sequence per width class ----

// Width class [8, 64): the first N and the last N bytes, both loaded first.
template <int N>
void thinTwoChunks(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                   int32_t height) {
    // The two chunks overlap unless the width is 2N. For width 13 and N = 8, last is 5, so bytes
    // 0..7 and 5..12 are copied. At width N, last is 0 and the same chunk is stored twice. A width
    // below N would make last negative and reach before the row.
    const int32_t last = width - N;
    forRows(src, srcStride, dst, dstStride, height, [last](const uint8_t* s, uint8_t* d) {
        if constexpr (N == 32) {
            const __m256i a = load32(s), b = load32(s + last);
            storeUnaligned32(d, a);
            storeUnaligned32(d + last, b);
        } else if constexpr (N == 16) {
            const __m128i a = load16(s), b = load16(s + last);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + last), b);
        } else {
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + last));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), a);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + last), b);
        }
    });
}

// Width class [64K, 64K + 64): K blocks of 64 bytes from the start and, when
// the width is not a multiple of 64, the row's last 64 bytes; every load of
// a row is made before its first store.
template <int K>
void thinBlocks(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                int32_t height) {
    // For width 200 and K = 3 the blocks cover bytes 0..191 and the final 64 bytes start at 136,
    // so 136..191 are stored twice with equal values. K must equal width / 64, otherwise a gap or
    // an overrun appears.
    const int32_t last = width - 64;
    if (width % 64 == 0) {
        forRows(src, srcStride, dst, dstStride, height, [](const uint8_t* s, uint8_t* d) {
            // K is at most 7, so there are at most 14 vectors and the unroll count of 16 removes
            // both loops entirely.
            __m256i v[2 * K];
#pragma GCC unroll 16
            for (int i = 0; i < 2 * K; ++i) v[i] = load32(s + 32 * i);
#pragma GCC unroll 16
            for (int i = 0; i < 2 * K; ++i) storeUnaligned32(d + 32 * i, v[i]);
        });
    } else {
        forRows(src, srcStride, dst, dstStride, height, [last](const uint8_t* s, uint8_t* d) {
            __m256i v[2 * K];
#pragma GCC unroll 16
            for (int i = 0; i < 2 * K; ++i) v[i] = load32(s + 32 * i);
            const __m256i t0 = load32(s + last), t1 = load32(s + last + 32);
#pragma GCC unroll 16
            for (int i = 0; i < 2 * K; ++i) storeUnaligned32(d + 32 * i, v[i]);
            storeUnaligned32(d + last, t0);
            storeUnaligned32(d + last + 32, t1);
        });
    }
}

// ---- wide rows ----

// Rows with a 32-aligned start and a width that is a multiple of 32: 64-byte
// steps with aligned (or, for Stream, non-temporal) stores, then the last 32
// bytes of an odd multiple of 32 with an ordinary aligned store.
template <bool Stream>
void forwardAligned(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                    int32_t height) {
    // A width of 544 gives a body of 512 and one last 32-byte store at offset 512. With a width of
    // 32 the body is empty and that last store does the whole row.
    const int32_t body = width - width % 64;
    forRows(src, srcStride, dst, dstStride, height, [width, body](const uint8_t* s, uint8_t* d) {
        for (int32_t x = 0; x < body; x += 64) {
            const __m256i a = load32(s + x), b = load32(s + x + 32);
            if constexpr (Stream) {
                // Both halves of a 64-byte step go out together; with a 64-aligned destination
                // they fill one whole cache line, which is what lets a non-temporal store avoid
                // reading the line first.
                stream32(d + x, a);
                stream32(d + x + 32, b);
            } else {
                storeAligned32(d + x, a);
                storeAligned32(d + x + 32, b);
            }
        }
        // This store is aligned because the row start and the width are both multiples of 32; any
        // other width would fault here.
        if (body != width) storeAligned32(d + width - 32, load32(s + width - 32));
    });
}

}  // namespace

// The order of the tests matters: size beyond int32 comes first, then contiguous, thin, streaming,
// and finally the alignment tests. Later kernels rely on what earlier tests excluded; for example,
// the non-streaming wide kernels can count on at least 512 bytes per row.
ImageCopyKernel chooseImageCopy(const uint8_t* src, int32_t srcStride, const uint8_t* dst, int32_t dstStride,
                                int32_t width, int32_t height) {
    const int64_t total = int64_t(width) * int64_t(height);
    // Such a total streams without asking for the cache size and skips the contiguous and thin
    // choices, so a streaming kernel can receive very narrow rows, for example 20 bytes by
    // 200,000,000 rows.
    bool stream = total > int64_t(INT32_MAX);
    if (!stream) {
        // Gapless rows are handed over as one vector, and that path makes its own streaming
        // decision. The total fits in int32 at this point, which the 32-bit length of the vector
        // copy needs.
        if (width == srcStride && width == dstStride) return ImageCopyKernel::Contiguous;
        if (width < kThinWidth) return ImageCopyKernel::Thin;
        stream = total > kImageCachedMax && atLeastHalfTheCache(total);
    }
    const auto d = int64_t(addr(dst)), s = int64_t(addr(src));
    if (stream) {
        // The stride must be a multiple of 64 as well as the start, since otherwise only the first
        // row would be aligned. The width needs just a multiple of 32 because the kernel finishes
        // an odd half line with an ordinary store.
        return multipleOf(dstStride, 64) && multipleOf(d, 64) && multipleOf(width, 32) ? ImageCopyKernel::Strm
                                                                                       : ImageCopyKernel::StrmFull;
    }
    if (!multipleOf(dstStride, 32) || !multipleOf(d, 32) || !multipleOf(width, 32))
        return ImageCopyKernel::FwdFull;
    // Offsets within a 4096-byte page are compared because a load whose low 12 address bits match
    // a recent store can be held up by it. When the destination is 0 to 159 bytes ahead, a forward
    // copy keeps loading from offsets it has just stored to; running backwards avoids that.
    // Offsets of 100 and 40 give 60 and choose Inv, while 0 and 4090 give -4090 and do not. Equal
    // strides keep the distance the same in each row.
    const int64_t ahead = d % 4096 - s % 4096;
    if (srcStride == dstStride && ahead >= 0 && ahead < 160) return ImageCopyKernel::Inv;
    return ImageCopyKernel::Fwd;
}

VectorCopyPath chooseVectorCopy(const uint8_t* src, const uint8_t* dst, int32_t len) {
    if (len < kShortVector) return VectorCopyPath::SizeClass;
    // The length test comes first, so the cache query is made only for vectors above 4 MiB.
    if (len > kVectorCachedMax && atLeastHalfTheCache(len)) return VectorCopyPath::Streaming;
    // The same page-offset test as for images, but without any alignment condition: the backward
    // path trims its own unaligned ends.
    const int32_t ahead = int32_t(addr(dst) % 4096) - int32_t(addr(src) % 4096);
    return ahead >= 0 && ahead < 160 ? VectorCopyPath::Backward : VectorCopyPath::StringMove;
}

// Splits rows whose 64-bit width may not fit the int32 length of q5_voksCopy_8u. chunkBytes must
// be positive and fit in int32. Strides are applied in 64 bits, and rows are copied one by one
// even when they are gapless.
StatusCode copyRowsInChunks(const uint8_t* src, int64_t srcStride, uint8_t* dst, int64_t dstStride,
                            int64_t width, int64_t height, int64_t chunkBytes) {
    StatusCode last = StatusOk;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* s = rowAt(src, srcStride, y);
        uint8_t* d = rowAt(dst, dstStride, y);
        if (width <= chunkBytes) {
            last = q5_voksCopy_8u(s, d, int32_t(width));
            continue;
        }
        StatusCode row = StatusOk;
        for (int64_t x = 0; x < width; x += chunkBytes) {
            // The final piece takes what remains: a width of 10 with chunks of 4 gives 4, 4 and 2.
            // The length is therefore never zero, which the vector copy would reject.
            const int64_t n = width - x < chunkBytes ? width - x : chunkBytes;
            const StatusCode st = q5_voksCopy_8u(s + x, d + x, int32_t(n));
            if (st < 0) row = st;
        }
        last = row;
    }
    return last;
}

// Lengths here count 4-byte elements, and maxWhole * 4 and chunk * 4 must fit in int32. chunk must
// not exceed maxWhole, so that something is left for the last call. With maxWhole 10 and chunk 8,
// 25 elements go as 8, 8 and 9.
void copyElementsInChunks(const uint8_t* src, uint8_t* dst, int32_t len, int32_t maxWhole, int32_t chunk) {
    while (len > maxWhole) {
        q5_voksCopy_8u(src, dst, chunk * 4);
        src += int64_t(chunk) * 4;
        dst += int64_t(chunk) * 4;
        len -= chunk;
    }
    q5_voksCopy_8u(src, dst, len * 4);
}

}  // namespace vok

using namespace vok;
using namespace vok::chunks;

// ---- two-dimensional copy ----

extern "C" StatusCode q5_vokiCopy_8u_C1R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                         RegionSize size) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    // The kernels check nothing themselves; null pointers and empty regions have to be stopped
    // before this call.
    q5_owniCopy8uas(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

extern "C" StatusCode q5_vokiCopy_8u_C1R_L(const uint8_t* src, int64_t srcStride, uint8_t* dst,
                                           int64_t dstStride, RegionSizeL size) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    return copyRowsInChunks(src, srcStride, dst, dstStride, size.width, size.height, kCopyChunkBytes);
}

// Runs the kernel picked by chooseImageCopy, whose conditions are the kernels' preconditions.
// Calling a kernel directly means meeting its alignment and width rules by hand.
extern "C" void q5_owniCopy8uas(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                int32_t width, int32_t height) {
    switch (chooseImageCopy(src, srcStride, dst, dstStride, width, height)) {
    case ImageCopyKernel::Contiguous:
        // The int32 product cannot overflow, because Contiguous is chosen only when the total is
        // at most INT32_MAX.
        q5_ownsCopy_8u(src, dst, width * height);
        return;
    case ImageCopyKernel::Thin:
        q5_owniCopy_8u_thin(src, srcStride, dst, dstStride, width, height);
        return;
    case ImageCopyKernel::Fwd:
        q5_owniCopy_8u_fwd(src, srcStride, dst, dstStride, width, height);
        return;
    case ImageCopyKernel::FwdFull:
        q5_owniCopy_8u_fwdfull(src, srcStride, dst, dstStride, width, height);
        return;
    case ImageCopyKernel::Inv:
        q5_owniCopy_8u_inv(src, srcStride, dst, dstStride, width, height);
        return;
    case ImageCopyKernel::Strm:
        q5_owniCopy_8u_strm(src, srcStride, dst, dstStride, width, height);
        // Non-temporal stores are weakly ordered and the kernels do not fence them. Without this,
        // another thread could see a later flag write before the copied pixels.
        _mm_sfence();
        return;
    case ImageCopyKernel::StrmFull:
        q5_owniCopy_8u_strmfull(src, srcStride, dst, dstStride, width, height);
        _mm_sfence();
        return;
    }
}

// Expects widths from 1 to 511. Each class picks fixed-size moves that together reach exactly the
// row's last byte, so no row needs a byte loop.
extern "C" void q5_owniCopy_8u_thin(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                    int32_t width, int32_t height) {
    if (width == 1) {
        forRows(src, srcStride, dst, dstStride, height, [](const uint8_t* s, uint8_t* d) { *d = *s; });
    } else if (width < 4) {
        const bool three = width == 3;
        forRows(src, srcStride, dst, dstStride, height, [three](const uint8_t* s, uint8_t* d) {
            const __m128i w = _mm_loadu_si16(s);
            // The third byte is read only when the row has one, which keeps a two-byte row from
            // reading past its end.
            const uint8_t b = three ? s[2] : 0;
            _mm_storeu_si16(d, w);
            if (three) d[2] = b;
        });
    } else if (width < 8) {
        const int32_t last = width - 4;
        forRows(src, srcStride, dst, dstStride, height, [last](const uint8_t* s, uint8_t* d) {
            copy<4>(s, d);
            // Widths 5 to 7 take a second chunk that ends at the row end: for width 6 it covers
            // bytes 2..5. At width 4 the first chunk is already the whole row.
            if (last != 0) copy<4>(s + last, d + last);
        });
    } else if (width < 16) {
        thinTwoChunks<8>(src, srcStride, dst, dstStride, width, height);
    } else if (width < 32) {
        thinTwoChunks<16>(src, srcStride, dst, dstStride, width, height);
    } else if (width < 64) {
        thinTwoChunks<32>(src, srcStride, dst, dstStride, width, height);
    } else {
        switch (width / 64) {
        case 1: thinBlocks<1>(src, srcStride, dst, dstStride, width, height); break;
        case 2: thinBlocks<2>(src, srcStride, dst, dstStride, width, height); break;
        case 3: thinBlocks<3>(src, srcStride, dst, dstStride, width, height); break;
        case 4: thinBlocks<4>(src, srcStride, dst, dstStride, width, height); break;
        case 5: thinBlocks<5>(src, srcStride, dst, dstStride, width, height); break;
        case 6: thinBlocks<6>(src, srcStride, dst, dstStride, width, height); break;
        default: thinBlocks<7>(src, srcStride, dst, dstStride, width, height); break;
        }
    }
}

// Needs a destination start, destination stride and width that are multiples of 32, because the
// stores fault on any other address. The source may have any alignment.
extern "C" void q5_owniCopy_8u_fwd(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                   int32_t width, int32_t height) {
    forwardAligned<false>(src, srcStride, dst, dstStride, width, height);
}

// Same loop as the forward kernel, with non-temporal stores. The caller must follow it with a
// store fence.
extern "C" void q5_owniCopy_8u_strm(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                    int32_t width, int32_t height) {
    forwardAligned<true>(src, srcStride, dst, dstStride, width, height);
}

// Takes any destination alignment but needs at least 64 bytes per row, since both the head and the
// tail are full 64-byte copies inside the row.
extern "C" void q5_owniCopy_8u_fwdfull(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                       int32_t width, int32_t height) {
    forRows(src, srcStride, dst, dstStride, height, [width](const uint8_t* s, uint8_t* d) {
        int32_t x = 0;
        if (const auto head = int32_t(toBoundary<64>(d))) {
            // Unaligned first 64 bytes; the body starts at the next boundary.
            const __m256i a = load32(s), b = load32(s + 32);
            storeUnaligned32(d, a);
            storeUnaligned32(d + 32, b);
            // Only head bytes count as done, so the aligned body rewrites the rest of the first
            // 64. With the row starting at offset 40 in its cache line, head is 24 and bytes
            // 24..63 are stored twice.
            x = head;
        }
        for (; width - x >= 64; x += 64) {
            const __m256i a = load32(s + x), b = load32(s + x + 32);
            storeAligned32(d + x, a);
            storeAligned32(d + x + 32, b);
        }
        if (x != width) {
            // 1 to 63 bytes left: the row's last 64 bytes again.
            const __m256i a = load32(s + width - 64), b = load32(s + width - 32);
            storeUnaligned32(d + width - 64, a);
            storeUnaligned32(d + width - 32, b);
        }
    });
}

extern "C" void q5_owniCopy_8u_inv(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                   int32_t width, int32_t height) {
    // For width 544, stop is 32: the loop copies 64-byte blocks from the end down to offset 32,
    // and the single store below handles bytes 0..31. The destination start, its stride and the
    // width must be multiples of 32.
    const int32_t stop = width % 64;  // 0, or 32 for an odd multiple of 32
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* s = rowAt(src, srcStride, y);
        uint8_t* d = rowAt(dst, dstStride, y);
        for (int32_t x = width; x > stop; x -= 64) {
            const __m256i hi = load32(s + x - 32), lo = load32(s + x - 64);
            storeAligned32(d + x - 32, hi);
            storeAligned32(d + x - 64, lo);
        }
        if (stop != 0) storeAligned32(d, load32(s));
    }
}

// Works for any positive width and any alignment, including rows far below 64 bytes. The streamed
// middle always starts on a 64-byte boundary; the edges use ordinary stores. The caller fences
// afterwards.
extern "C" void q5_owniCopy_8u_strmfull(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                        int32_t width, int32_t height) {
    forRows(src, srcStride, dst, dstStride, height, [width](const uint8_t* s, uint8_t* d) {
        size_t n = size_t(width);
        // The head never goes past the row end: a row narrower than its
        // distance to the next 64-byte boundary is all head.
        size_t head = toBoundary<64>(d);
        // A 20-byte row at offset 10 in its cache line is 54 bytes from the boundary; without the
        // clamp the head would overrun the row by 34 bytes. After the clamp n becomes 0 and the
        // later steps do nothing.
        if (head > n) head = n;
        // copyRising advances s and d through its reference parameters, so the loop continues
        // right after the head.
        copyRising(s, d, head);
        n -= head;
        for (; n >= 64; n -= 64, s += 64, d += 64) {
            const __m256i a = load32(s), b = load32(s + 32);
            stream32(d, a);
            stream32(d + 32, b);
        }
        // Fewer than 64 bytes remain, as copyFalling requires.
        copyFalling(s, d, n);
    });
}

// ---- one-dimensional copies ----

namespace {

// Fewer than 256 bytes: chunks of 128, 64, 32, 16, 8, 4 and 2 bytes for the
// set bits of n, from the start, then the last byte of an odd n.
void copyShort(const uint8_t* s, uint8_t* d, size_t n) {
    // Each set bit of n is one step, so nothing outside the range is touched: 203 bytes go as 128,
    // 64, 8, 2 and 1. A length of zero copies nothing, which callers with no remainder rely on.
    if (n & 128) {
        for (int i = 0; i < 4; ++i) copy<32>(s + 32 * i, d + 32 * i);
        s += 128;
        d += 128;
    }
    if (n & 64) {
        copy<32>(s, d);
        copy<32>(s + 32, d + 32);
        s += 64;
        d += 64;
    }
    copyFalling(s, d, n % 64);
}

// Four 16-byte chunks in ascending order, aligned stores.
inline void copy64As16(const uint8_t* s, uint8_t* d) {
    // d must be a multiple of 16 or the stores fault; s may have any alignment.
    const __m128i a = load16(s);
    storeAligned16(d, a);
    const __m128i b = load16(s + 16);
    storeAligned16(d + 16, b);
    const __m128i c = load16(s + 32);
    storeAligned16(d + 32, c);
    const __m128i e = load16(s + 48);
    storeAligned16(d + 48, e);
}

// count is in units, not bytes. The instruction updates its registers, so s and d come back
// pointing just past the moved data. The direction flag must be clear, otherwise the move would
// run downwards from the start addresses.
template <class Unit>
void stringMove(const uint8_t*& s, uint8_t*& d, size_t count) {
    if constexpr (sizeof(Unit) == 8)
        __asm__ volatile("rep movsq" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    else if constexpr (sizeof(Unit) == 4)
        __asm__ volatile("rep movsl" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    else if constexpr (sizeof(Unit) == 2)
        __asm__ volatile("rep movsw" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    else
        __asm__ volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
}

// Head chunks (1, 2, then 4 bytes) to a multiple of Unit at d, the whole
// units by one string move, then the leftover 4, 2 and 1 bytes.
template <class Unit>
void copyByUnits(const uint8_t* s, uint8_t* d, size_t n) {
    constexpr size_t U = sizeof(Unit);
    if constexpr (U > 1) {
        // The caller picks a unit for which both addresses have the same remainder, so aligning d
        // also aligns s. With U = 8, d % 8 = 5 and n = 40000, the head is 3 bytes (1 + 2), then
        // 4999 units move and 5 bytes (4 + 1) remain.
        size_t head = toBoundary<U>(d);
        if (head > n) head = n;
        if (head & 1) { copy<1>(s, d); s += 1; d += 1; }
        if (head & 2) { copy<2>(s, d); s += 2; d += 2; }
        if (head & 4) { copy<4>(s, d); s += 4; d += 4; }
        n -= head;
    }
    stringMove<Unit>(s, d, n / U);
    if constexpr (U > 1) {
        const size_t rest = n % U;
        if (rest & 4) { copy<4>(s, d); s += 4; d += 4; }
        if (rest & 2) { copy<2>(s, d); s += 2; d += 2; }
        if (rest & 1) copy<1>(s, d);
    }
}

}  // namespace

// Short vectors go straight to the size-class kernel, the same choice chooseVectorCopy would make,
// and save one dispatch. The kernels' returned pointer is not needed here.
extern "C" StatusCode q5_voksCopy_8u(const uint8_t* src, uint8_t* dst, int32_t len) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (len < 1) return StatusBadSize;
    if (len < kShortVector) q5_ownsCopy_8u_T4(src, dst, len);
    else q5_ownsCopy_8u(src, dst, len);
    return StatusOk;
}

namespace {
// Shared by the integer and float entries. The data moves as raw bytes, so NaN payloads and
// negative zeros arrive unchanged.
StatusCode copy32(const void* src, void* dst, int32_t len) {
    if (src == nullptr || dst == nullptr) return StatusNullPointer;
    if (len < 1) return StatusBadSize;
    copyElementsInChunks(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), len,
                         kCopyMaxWholeElements, kCopyChunkElements);
    return StatusOk;
}
}  // namespace

extern "C" StatusCode q5_voksCopy_32s(const int32_t* src, int32_t* dst, int32_t len) { return copy32(src, dst, len); }
extern "C" StatusCode q5_voksCopy_32f(const float* src, float* dst, int32_t len) { return copy32(src, dst, len); }

// Returns dst on each path and checks neither pointers nor length. The two paths that split the
// vector run only for at least 32768 bytes, so an edge of up to 63 bytes always fits.
extern "C" uint8_t* q5_ownsCopy_8u(const uint8_t* src, uint8_t* dst, int32_t len) {
    switch (chooseVectorCopy(src, dst, len)) {
    case VectorCopyPath::SizeClass:
        return q5_ownsCopy_8u_T4(src, dst, len);
    case VectorCopyPath::Streaming: {
        const uint8_t* s = src;
        uint8_t* d = dst;
        int32_t n = len;
        // The streaming kernel needs an aligned destination, so up to 63 bytes are copied first
        // with ordinary stores.
        if (const auto head = int32_t(toBoundary<64>(d))) {
            q5_ownsCopy_8u_T4(s, d, head);
            s += head;
            d += head;
            n -= head;
        }
        // q5_ownsCopy_8u_nt works in whole 64-byte steps; a length that is not a multiple of 64
        // would make it write past the end.
        const int32_t body = n - n % 64;
        q5_ownsCopy_8u_nt(s, d, body);
        if (n != body) q5_ownsCopy_8u_T4(s + body, d + body, n - body);
        // Orders the non-temporal stores before any later store, as in the image copy.
        _mm_sfence();
        return dst;
    }
    case VectorCopyPath::Backward: {
        int32_t n = len;
        // The unaligned end first, then the aligned middle from its end,
        // then the start.
        if (const auto e = int32_t((addr(dst) + uintptr_t(n)) % 64)) {
            q5_ownsCopy_8u_T4(src + n - e, dst + n - e, e);
            n -= e;
        }
        // Since dst + n is aligned, h is also the distance from dst to its first boundary: 32752 %
        // 64 is 48, and offset 16 + 48 is 64. The middle therefore starts and ends aligned.
        const int32_t h = n % 64;
        if (n != h) q5_ownsCopy_8u_inv(src + h, dst + h, n - h);
        if (h != 0) q5_ownsCopy_8u_T4(src, dst, h);
        return dst;
    }
    case VectorCopyPath::StringMove:
        return q5_ownsCopy_8u_repT4(src, dst, len);
    }
    return dst;
}

// After an optional unaligned first chunk, d is a multiple of 32 and the size left decides the
// loop: descending from 16384 bytes up, otherwise ascending blocks whose form depends on the
// source alignment. The result is the same whichever runs.
extern "C" uint8_t* q5_ownsCopy_8u_T4(const uint8_t* src, uint8_t* dst, int32_t len) {
    const uint8_t* s = src;
    uint8_t* d = dst;
    size_t n = size_t(len);
    if (n < 256) {
        copyShort(s, d, n);
        return dst;
    }
    if (const size_t head = toBoundary<32>(d)) {
        // At least 256 bytes exist here, so a full 32-byte chunk fits; only head of them are
        // counted as done.
        copy<32>(s, d);  // overlaps the aligned run that follows
        s += head;
        d += head;
        n -= head;
    }
    if (n >= 16384) {
        if (const size_t r = n % 64) {
            // The last 64 bytes cover the remainder before the loop starts. With n = 16400, r is
            // 16: bytes 16336..16399 are copied here and the loop handles 0..16383 from its end.
            copy<32>(s + n - 32, d + n - 32);
            copy<32>(s + n - 64, d + n - 64);
            n -= r;
        }
        for (size_t x = n; x != 0; x -= 64) copy64As16(s + x - 64, d + x - 64);
    } else if (addr(s) % 16 == 0) {
        for (; n >= 256; n -= 256, s += 256, d += 256) {
#pragma GCC unroll 8
            for (int i = 7; i >= 0; --i) storeAligned32(d + 32 * i, load32(s + 32 * i));
        }
        copyShort(s, d, n);
    } else {
        // Taken when s is not a multiple of 16. d is aligned to 32 by now, which satisfies the
        // aligned 16-byte stores.
        for (; n >= 64; n -= 64, s += 64, d += 64) copy64As16(s, d);
        copyShort(s, d, n);
    }
    return dst;
}

extern "C" uint8_t* q5_ownsCopy_8u_repT4(const uint8_t* src, uint8_t* dst, int32_t len) {
    // The string moves must run upwards, so a set direction flag is cleared for the copy and set
    // again afterwards, leaving the caller's state as it was.
    const bool directionSet = directionFlagSet();
    if (directionSet) __asm__ volatile("cld");
    // Low zero bits in the XOR mean both addresses share the same offset within a unit. Addresses
    // ending in 0x13 and 0x1B give 0x08 and use 8-byte moves; 0x11 and 0x15 give 0x04 and use
    // 4-byte moves. Addresses of different parity fall back to single bytes.
    const uintptr_t agree = addr(src) ^ addr(dst);
    const size_t n = size_t(len);
    if (agree % 8 == 0) copyByUnits<uint64_t>(src, dst, n);
    else if (agree % 4 == 0) copyByUnits<uint32_t>(src, dst, n);
    else if (agree % 2 == 0) copyByUnits<uint16_t>(src, dst, n);
    else copyByUnits<uint8_t>(src, dst, n);
    if (directionSet) __asm__ volatile("std");
    return dst;
}

// dst must be a multiple of 32 and len a multiple of 64. It issues no fence; the caller does so
// once after the tail.
extern "C" void q5_ownsCopy_8u_nt(const uint8_t* src, uint8_t* dst, int32_t len) {
    for (int32_t x = 0; x < len; x += 64) {
        const __m256i a = load32(src + x), b = load32(src + x + 32);
        stream32(dst + x, a);
        stream32(dst + x + 32, b);
    }
}

// Needs the same multiples as the streaming kernel: 32 for dst, 64 for len. In each step both
// loads come before the stores, and the upper half is stored first to keep the order descending.
extern "C" void q5_ownsCopy_8u_inv(const uint8_t* src, uint8_t* dst, int32_t len) {
    for (int32_t x = len; x > 0; x -= 64) {
        const __m256i hi = load32(src + x - 32), lo = load32(src + x - 64);
        storeAligned32(dst + x - 32, hi);
        storeAligned32(dst + x - 64, lo);
    }
}
