// Stores of whole 16- and 32-byte blocks shared by the YCbCr kernels: plain
// unaligned stores, or with Stream non-temporal ones that skip reading the
// destination lines first (the address then aligned to the block's size).
// The bytes written are the same either way; a streamed frame fences its
// stores before returning.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace vok::simd {

template <bool Stream>
inline void put16(uint8_t* p, __m128i v) {
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

template <bool Stream>
inline void put32(uint8_t* p, __m256i v) {
    if constexpr (Stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace vok::simd
