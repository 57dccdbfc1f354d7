// Fill engines. Each writes exactly the bytes of its region; a head that
// overlaps the aligned run after it stores the same pattern twice.
#include "support/fill.h"

#include <immintrin.h>

#include "support/cache.h"
#include "support/chunks.h"

namespace vok {
namespace {

using namespace chunks;

constexpr uint32_t kImageCachedMax = 6291456;  // 6 MiB: never streamed
constexpr int64_t kVectorCachedMax = 2097152;  // 2 MiB: never streamed
constexpr int32_t kVectorLongElements = 524288;

int significantBits(uint32_t x) { return 32 - int(_lzcnt_u32(x)); }

// One row of n bytes: a head of single chunks up to the next 64-byte
// boundary (never past the row end), 64-byte blocks two per step, then a
// tail of single chunks.
template <bool Stream>
void fillRow(uint8_t* d, size_t n, __m256i v) {
    size_t head = toBoundary<64>(d);
    if (head > n) head = n;
    storeRising(d, head, v);
    n -= head;
    auto block = [v](uint8_t* p) {
        if constexpr (Stream) {
            stream32(p, v);
            stream32(p + 32, v);
        } else {
            storeAligned32(p, v);
            storeAligned32(p + 32, v);
        }
    };
    size_t blocks = n / 64;
    for (; blocks >= 2; blocks -= 2, d += 128) {
        block(d);
        block(d + 64);
    }
    if (blocks != 0) {
        block(d);
        d += 64;
    }
    storeFalling(d, n % 64, v);
}

template <bool Stream>
void fillRegion(uint8_t* dst, int32_t dstStride, size_t width, int32_t height, __m256i v) {
    for (int32_t y = 0; y < height; ++y) fillRow<Stream>(rowAt(dst, dstStride, y), width, v);
    if constexpr (Stream) _mm_sfence();
}

// Fewer than 256 bytes of elements of E bytes: chunks of 128 bytes down to
// 2E bytes for the set bits of n, from the start, then a last element.
template <int E>
void fillShort(uint8_t* d, size_t n, __m256i v) {
    if (n & 128) {
        for (int i = 0; i < 4; ++i) storeUnaligned32(d + 32 * i, v);
        d += 128;
    }
    if (n & 64) {
        storeUnaligned32(d, v);
        storeUnaligned32(d + 32, v);
        d += 64;
    }
    if (n & 32) { store<32>(d, v); d += 32; }
    if (n & 16) { store<16>(d, v); d += 16; }
    if (n & 8) { store<8>(d, v); d += 8; }
    if constexpr (E <= 2) {
        if (n & 4) { store<4>(d, v); d += 4; }
    }
    if constexpr (E == 1) {
        if (n & 2) { store<2>(d, v); d += 2; }
    }
    if (n & E) store<E>(d, v);
}

// The size-class fill of n bytes of E-byte elements with the pattern v
// (element 0 in the lowest bytes). A destination off its element size is
// filled element by element. Long fills run from the end towards the start
// in 64-byte steps unless Forward.
template <int E, bool Forward>
void fillSizeClass(uint8_t* d, size_t n, __m256i v) {
    if (E > 1 && addr(d) % E != 0) {
        for (size_t x = 0; x < n; x += E) store<E>(d + x, v);
        return;
    }
    if (n < 256) {
        fillShort<E>(d, n, v);
        return;
    }
    if (const size_t head = toBoundary<32>(d)) {
        storeUnaligned32(d, v);  // overlaps the aligned run that follows
        d += head;
        n -= head;
    }
    if (!Forward && n >= 32768) {
        if (const size_t r = n % 64) {
            storeUnaligned32(d + n - 32, v);
            storeUnaligned32(d + n - 64, v);
            n -= r;
        }
        const __m128i h = _mm256_castsi256_si128(v);
        for (size_t x = n; x != 0; x -= 64) {
            storeAligned16(d + x - 64, h);
            storeAligned16(d + x - 48, h);
            storeAligned16(d + x - 32, h);
            storeAligned16(d + x - 16, h);
        }
        return;
    }
    for (; n >= 256; n -= 256, d += 256) {
#pragma GCC unroll 8
        for (int i = 7; i >= 0; --i) storeAligned32(d + 32 * i, v);
    }
    fillShort<E>(d, n, v);
}

uint8_t* bytes(void* p) { return static_cast<uint8_t*>(p); }

}  // namespace

ImageFillPlan planImageFill(int32_t dstStride, int32_t width, int32_t height) {
    if (significantBits(uint32_t(width)) + significantBits(uint32_t(height)) >= 32) return {false, true};
    const uint32_t total = uint32_t(width) * uint32_t(height);  // below 2^31 here
    ImageFillPlan plan{width == dstStride, false};
    if (total > kImageCachedMax) {
        const int64_t cache = largestCacheBytes();
        plan.stream = cache != kNoCacheSize && !(int64_t(total) < cache);
    }
    return plan;
}

bool vectorFillStreams(const int32_t* dst, int32_t len) {
    const int64_t n = int64_t(len) * 4;
    if (!(n > kVectorCachedMax) || addr(dst) % 4 != 0) return false;
    const int64_t cache = largestCacheBytes();
    return cache > 0 && n > cache;
}

}  // namespace vok

using namespace vok;
using namespace vok::chunks;

extern "C" StatusCode q5_vokiSet_8u_C1R(uint8_t value, uint8_t* dst, int32_t dstStride, RegionSize size) {
    if (dst == nullptr) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    q5_owniSet_8u_C1R(value, dst, dstStride, size);
    return StatusOk;
}

extern "C" void q5_owniSet_8u_C1R(uint8_t value, uint8_t* dst, int32_t dstStride, RegionSize size) {
    const ImageFillPlan plan = planImageFill(dstStride, size.width, size.height);
    const __m256i v = _mm256_set1_epi8(char(value));
    size_t width = size_t(size.width);
    int32_t height = size.height;
    if (plan.oneRow) {
        width *= size_t(height);
        height = 1;
    }
    if (plan.stream) fillRegion<true>(dst, dstStride, width, height, v);
    else fillRegion<false>(dst, dstStride, width, height, v);
}

extern "C" StatusCode q5_voksSet_32f(float value, float* dst, int32_t len) {
    if (dst == nullptr) return StatusNullPointer;
    if (len < 1) return StatusBadSize;
    const auto pattern = __builtin_bit_cast(int32_t, value);
    auto* d = reinterpret_cast<int32_t*>(dst);
    if (len > kVectorLongElements) q5_ownsSet_32s(pattern, d, len);
    else q5_ownsSet_32s_T4(pattern, d, len);
    return StatusOk;
}

extern "C" int32_t* q5_ownsSet_32s(int32_t value, int32_t* dst, int32_t len) {
    if (!vectorFillStreams(dst, len)) return q5_ownsSet_32s_T4(value, dst, len);
    const __m256i v = _mm256_set1_epi32(value);
    uint8_t* d = bytes(dst);
    size_t n = size_t(len);  // elements
    if (const size_t head = toBoundary<64>(d)) {
        // The first 16 elements, then on from the next 64-byte boundary.
        storeUnaligned32(d, v);
        storeUnaligned32(d + 32, v);
        d += head;
        n -= head / 4;
    }
    size_t blocks = n / 16;
    for (; blocks >= 2; blocks -= 2, d += 128) {
        stream32(d, v);
        stream32(d + 32, v);
        stream32(d + 64, v);
        stream32(d + 96, v);
    }
    if (blocks != 0) {
        stream32(d, v);
        stream32(d + 32, v);
        d += 64;
    }
    const size_t rest = n % 16;
    if (rest & 8) { stream32(d, v); d += 32; }
    if (rest & 4) { stream16(d, _mm256_castsi256_si128(v)); d += 16; }
    if (rest & 2) { store<8>(d, v); d += 8; }
    if (rest & 1) store<4>(d, v);
    _mm_sfence();
    return dst;
}

extern "C" int32_t* q5_ownsSet_32s_T4(int32_t value, int32_t* dst, int32_t len) {
    fillSizeClass<4, false>(bytes(dst), size_t(len) * 4, _mm256_set1_epi32(value));
    return dst;
}

extern "C" uint16_t* q5_ownsSet_16u_T4(uint16_t value, uint16_t* dst, int32_t len) {
    fillSizeClass<2, false>(bytes(dst), size_t(len) * 2, _mm256_set1_epi16(short(value)));
    return dst;
}

extern "C" uint8_t* q5_ownsSet_8u_T4(uint8_t value, uint8_t* dst, int32_t len) {
    fillSizeClass<1, false>(dst, size_t(len), _mm256_set1_epi8(char(value)));
    return dst;
}

extern "C" uint8_t* q5_ownsZero_8u_T4(uint8_t* dst, int32_t len) {
    fillSizeClass<1, true>(dst, size_t(len), _mm256_setzero_si256());
    return dst;
}

extern "C" uint8_t* q5_ownsZero_8u_repT4(uint8_t* dst, int32_t len) {
    const bool directionSet = directionFlagSet();
    if (directionSet) __asm__ volatile("cld");
    uint8_t* d = dst;
    size_t n = size_t(len);
    __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(0) : "memory");
    if (directionSet) __asm__ volatile("std");
    return dst;
}
