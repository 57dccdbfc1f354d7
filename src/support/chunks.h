// Small unaligned byte moves and stores shared by the copy and fill engines:
// every chunk is one load and one store of exactly N bytes, so a sequence of
// chunks touches only the bytes it names (no library call, no byte loop).
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace vok::chunks {

// N bytes from s to d, no alignment required (N = 1, 2, 4, 8, 16 or 32).
template <int N>
inline void copy(const uint8_t* s, uint8_t* d) {
    if constexpr (N == 1) {
        *d = *s;
    } else if constexpr (N == 2) {
        _mm_storeu_si16(d, _mm_loadu_si16(s));
    } else if constexpr (N == 4) {
        _mm_storeu_si32(d, _mm_loadu_si32(s));
    } else if constexpr (N == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
    } else if constexpr (N == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    } else {
        static_assert(N == 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
    }
}

// The first N bytes of v stored at d, no alignment required.
template <int N>
inline void store(uint8_t* d, __m256i v) {
    const __m128i lo = _mm256_castsi256_si128(v);
    if constexpr (N == 1) {
        *d = uint8_t(_mm_cvtsi128_si32(lo));
    } else if constexpr (N == 2) {
        _mm_storeu_si16(d, lo);
    } else if constexpr (N == 4) {
        _mm_storeu_si32(d, lo);
    } else if constexpr (N == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), lo);
    } else if constexpr (N == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), lo);
    } else {
        static_assert(N == 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    }
}

inline __m256i load32(const uint8_t* s) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)); }
inline __m128i load16(const uint8_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
inline void storeAligned32(uint8_t* d, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(d), v); }
inline void storeAligned16(uint8_t* d, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(d), v); }
inline void storeUnaligned32(uint8_t* d, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v); }
inline void stream32(uint8_t* d, __m256i v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(d), v); }
inline void stream16(uint8_t* d, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(d), v); }

inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Bytes from p up to its next multiple of A (0 when p is already one).
template <uintptr_t A>
inline uintptr_t toBoundary(const void* p) { return (A - addr(p) % A) % A; }

// Copies n bytes (n < 64) as chunks of 1, 2, 4, 8, 16 and 32 bytes, one for
// each set bit of n, in ascending chunk size: from a start just below a
// 64-byte boundary every chunk lands on its own natural alignment.
inline void copyRising(const uint8_t*& s, uint8_t*& d, size_t n) {
    if (n & 1) { copy<1>(s, d); s += 1; d += 1; }
    if (n & 2) { copy<2>(s, d); s += 2; d += 2; }
    if (n & 4) { copy<4>(s, d); s += 4; d += 4; }
    if (n & 8) { copy<8>(s, d); s += 8; d += 8; }
    if (n & 16) { copy<16>(s, d); s += 16; d += 16; }
    if (n & 32) { copy<32>(s, d); s += 32; d += 32; }
}

// Copies n bytes (n < 64) as chunks of 32, 16, 8, 4, 2 and 1 bytes, one for
// each set bit of n, in descending chunk size.
inline void copyFalling(const uint8_t* s, uint8_t* d, size_t n) {
    if (n & 32) { copy<32>(s, d); s += 32; d += 32; }
    if (n & 16) { copy<16>(s, d); s += 16; d += 16; }
    if (n & 8) { copy<8>(s, d); s += 8; d += 8; }
    if (n & 4) { copy<4>(s, d); s += 4; d += 4; }
    if (n & 2) { copy<2>(s, d); s += 2; d += 2; }
    if (n & 1) copy<1>(s, d);
}

// The same two orders for a fill with the repeated byte pattern v.
inline void storeRising(uint8_t*& d, size_t n, __m256i v) {
    if (n & 1) { store<1>(d, v); d += 1; }
    if (n & 2) { store<2>(d, v); d += 2; }
    if (n & 4) { store<4>(d, v); d += 4; }
    if (n & 8) { store<8>(d, v); d += 8; }
    if (n & 16) { store<16>(d, v); d += 16; }
    if (n & 32) { store<32>(d, v); d += 32; }
}

inline void storeFalling(uint8_t* d, size_t n, __m256i v) {
    if (n & 32) { store<32>(d, v); d += 32; }
    if (n & 16) { store<16>(d, v); d += 16; }
    if (n & 8) { store<8>(d, v); d += 8; }
    if (n & 4) { store<4>(d, v); d += 4; }
    if (n & 2) { store<2>(d, v); d += 2; }
    if (n & 1) store<1>(d, v);
}

// Reads the direction flag (bit 10 of the flags register). The push steps
// over the 128-byte red zone below the stack pointer first, which the
// enclosing function may be using.
inline bool directionFlagSet() {
    uint64_t flags;
    __asm__ volatile("leaq -128(%%rsp), %%rsp\n\tpushfq\n\tpopq %0\n\tleaq 128(%%rsp), %%rsp"
                     : "=r"(flags));
    return (flags >> 10) & 1;
}

}  // namespace vok::chunks
