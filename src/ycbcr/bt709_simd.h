// AVX2 building blocks of the BT.709 encoders and decoders: the 16-bit
// fixed-point terms (each product floored on its own as the high half of a
// 16x16-bit product), the chroma terms of blocks and pixel pairs, and for
// the decoders loads of up to 32 pixels as even and odd lanes and stores that
// interleave B, G, R (and alpha) back into pixels (see bt709_enc_simd.h for
// the encoders' loads).
//
// Functions templated on N handle that many pixels (32, 16 or 8) and read or
// write only the bytes of those pixels.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "frame/internal.h"
#include "ycbcr/block_stores.h"

namespace vok::bt709 {

// ---- fixed-point terms -------------------------------------------------

// floor(a * k / 256) for an unsigned sample a given as a * 256: the high half
// of the unsigned product.
inline __m256i lumaTerm(__m256i a256, __m256i k) { return _mm256_mulhi_epu16(a256, k); }

// floor(x * k / 2^(16 - Scale)) for a signed x with x * 2^Scale in 16 bits.
template <int Scale>
inline __m256i term(__m256i x, __m256i k) {
    return _mm256_mulhi_epi16(_mm256_slli_epi16(x, Scale), k);
}

// ---- chroma of blocks and pairs ----------------------------------------

// Subtract: the cross and green weights are magnitudes whose floored terms
// are subtracted; otherwise they are signed and their terms added (a negative
// weight then floors towards minus infinity). The sums come scaled to units
// of the divisor (S * 32 for 2048, S * 64 for 1024), so each term is the high
// half of one product. The result is shifted right (arithmetic) by Shift.
template <bool Subtract, int Shift>
inline __m256i chromaTerms(__m256i own, __m256i other1, __m256i other2, __m256i kOwn,
                           __m256i kOther1, __m256i kOther2, __m256i bias) {
    const __m256i t1 = _mm256_mulhi_epi16(own, kOwn);
    const __m256i t2 = _mm256_mulhi_epi16(other1, kOther1);
    const __m256i t3 = _mm256_mulhi_epi16(other2, kOther2);
    const __m256i s = Subtract
                          ? _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(t1, bias), t2), t3)
                          : _mm256_add_epi16(_mm256_add_epi16(t1, t2), _mm256_add_epi16(t3, bias));
    return _mm256_srai_epi16(s, Shift);
}

// ---- decoder arithmetic --------------------------------------------------

// Inverse weights of a vector rule (13 fractional bits, magnitudes).
struct InverseConsts {
    __m256i crR, cbG, crG, cbB;
};
inline InverseConsts inverseConsts(int16_t crR, int16_t cbG, int16_t crG, int16_t cbB) {
    return {_mm256_set1_epi16(crR), _mm256_set1_epi16(cbG), _mm256_set1_epi16(crG),
            _mm256_set1_epi16(cbB)};
}

// Chroma contributions of centred u = Cb - 128, v = Cr - 128, each product
// floor(x * k / 512): R adds r, G subtracts g, B adds b.
struct ChromaTerms {
    __m256i r, g, b;
};
// The same from u * 128 and v * 128.
inline ChromaTerms chromaTermsOf128(__m256i u128, __m256i v128, const InverseConsts& k) {
    return {_mm256_mulhi_epi16(v128, k.crR),
            _mm256_add_epi16(_mm256_mulhi_epi16(u128, k.cbG), _mm256_mulhi_epi16(v128, k.crG)),
            _mm256_mulhi_epi16(u128, k.cbB)};
}
inline ChromaTerms chromaTerms(__m256i u, __m256i v, const InverseConsts& k) {
    return chromaTermsOf128(_mm256_slli_epi16(u, 7), _mm256_slli_epi16(v, 7), k);
}

// ---- decoders: up to 32 pixels as even and odd lanes ----------------------
//
// The decoders hold up to 32 pixels as two vectors of sixteen 16-bit lanes:
// lane i of the even vector is pixel 2i, of the odd vector pixel 2i + 1. A
// load of pixel-ordered bytes splits into both with a mask and a shift, and
// the chroma of pair i (4:2:0, 4:2:2) serves lane i of both.

// Bytes (32, 16, 8 or 4) from p, zero-extended to 256 bits.
template <int Bytes>
inline __m256i loadBytes(const uint8_t* p) {
    if constexpr (Bytes == 32) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    } else if constexpr (Bytes == 16) {
        return _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    } else if constexpr (Bytes == 8) {
        return _mm256_zextsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    } else {
        static_assert(Bytes == 4);
        return _mm256_zextsi128_si256(_mm_loadu_si32(p));
    }
}

struct EvenOdd {
    __m256i even, odd;
};
inline EvenOdd splitEvenOdd(__m256i bytes) {
    return {_mm256_and_si256(bytes, _mm256_set1_epi16(0xFF)), _mm256_srli_epi16(bytes, 8)};
}
// N bytes of one sample per pixel.
template <int N>
inline EvenOdd loadEvenOdd(const uint8_t* p) {
    return splitEvenOdd(loadBytes<N>(p));
}
// Samples times Scale in the even and odd lanes, from bytes read as signed
// (Signed) or unsigned: each one byte multiply-add with a zero partner
// (Scale at most 128 for signed bytes, 127 for unsigned; never saturating).
template <int Scale, bool Signed>
inline EvenOdd scaledEvenOdd(__m256i bytes) {
    const __m256i e = _mm256_set1_epi16(int16_t(Scale)), o = _mm256_set1_epi16(int16_t(Scale << 8));
    if constexpr (Signed) {
        static_assert(Scale <= 128);
        return {_mm256_maddubs_epi16(e, bytes), _mm256_maddubs_epi16(o, bytes)};
    } else {
        static_assert(Scale <= 127);
        return {_mm256_maddubs_epi16(bytes, e), _mm256_maddubs_epi16(bytes, o)};
    }
}

// N / 2 bytes of one sample per pair, minus 128: lane i is pair i.
template <int N>
inline __m256i loadCentredPairs(const uint8_t* p) {
    const __m128i b = N == 32 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                              : _mm256_castsi256_si128(loadBytes<N / 2>(p));
    return _mm256_sub_epi16(_mm256_cvtepu8_epi16(b), _mm256_set1_epi16(128));
}

// Pixel-ordered bytes of a channel, saturated, from its even and odd lanes:
// per half, packus gives [even 0..7, odd 0..7], the shuffle interleaves them.
inline __m256i joinBytes(__m256i even, __m256i odd) {
    const __m256i order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0,
                                           8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(even, odd), order);
}

// Channel bytes of up to 32 pixels in pixel order (pixels 0..15 in the low
// half).
struct Bgr32 {
    __m256i b, g, r;
};

// From the luma terms t (4 fractional bits) and the chroma terms of the even
// and odd lanes.
inline Bgr32 inverse(const EvenOdd& t, const ChromaTerms& e, const ChromaTerms& o) {
    auto channel = [](__m256i te, __m256i ce, __m256i to, __m256i co, bool subtract) {
        const __m256i a = subtract ? _mm256_sub_epi16(te, ce) : _mm256_add_epi16(te, ce);
        const __m256i b = subtract ? _mm256_sub_epi16(to, co) : _mm256_add_epi16(to, co);
        return joinBytes(_mm256_srai_epi16(a, 4), _mm256_srai_epi16(b, 4));
    };
    return {channel(t.even, e.b, t.odd, o.b, false), channel(t.even, e.g, t.odd, o.g, true),
            channel(t.even, e.r, t.odd, o.r, false)};
}

// ---- four-byte pixel stores ----------------------------------------------
//
// Large planar frames stream their four-byte rows past the caches: from
// kStreamingBytes destination bytes on, rows that start 16-byte aligned take
// non-temporal stores (the same bytes; the caller fences before returning).
inline bool streamFrame(int64_t regionBytes) { return regionBytes >= kStreamingBytes; }
// The low address bits that must be clear for a row of Ch-byte pixels to
// take storePixels' streamed form: 16-byte alignment for four bytes per pixel,
// 32 for three (whose streamed stores are 32 bytes wide).
template <int Ch>
inline constexpr uintptr_t kStreamAlignBits = Ch == 4 ? 15 : 31;
template <int Ch>
inline bool streamable(const uint8_t* row) {
    return (reinterpret_cast<uintptr_t>(row) & kStreamAlignBits<Ch>) == 0;
}

using simd::put16;
using simd::put32;

// The two halves of v at pixel lo and pixel hi (four bytes per pixel).
template <bool Stream>
inline void putHalves(uint8_t* d, int lo, int hi, __m256i v) {
    put16<Stream>(d + 4 * lo, _mm256_castsi256_si128(v));
    put16<Stream>(d + 4 * hi, _mm256_extracti128_si256(v, 1));
}

// Four vectors of four B G R A pixels per half from channel bytes: q[i]
// holds the pixels of channel lanes 4i..4i+3 of each half.
inline void bgraQuads(const Bgr32& p, __m256i alpha, __m256i q[4]) {
    const __m256i bgLo = _mm256_unpacklo_epi8(p.b, p.g), bgHi = _mm256_unpackhi_epi8(p.b, p.g);
    const __m256i raLo = _mm256_unpacklo_epi8(p.r, alpha), raHi = _mm256_unpackhi_epi8(p.r, alpha);
    q[0] = _mm256_unpacklo_epi16(bgLo, raLo);
    q[1] = _mm256_unpackhi_epi16(bgLo, raLo);
    q[2] = _mm256_unpacklo_epi16(bgHi, raHi);
    q[3] = _mm256_unpackhi_epi16(bgHi, raHi);
}

// Writes 32 pixels as B G R A from channel bytes whose halves hold the
// pixels [0..3, 8..11, 16..19, 24..27 | 4..7, 12..15, 20..23, 28..31]: two
// rounds of interleaves then leave pixels 8k..8k+7 in output vector k, with
// no exchange of halves. StreamAlign 16 or 32: non-temporal stores of 16 or
// 32 bytes, d aligned to as many.
template <int StreamAlign = 0>
inline void storeBgraSplit32(uint8_t* d, const Bgr32& p, __m256i alpha) {
    __m256i q[4];
    bgraQuads(p, alpha, q);
    for (int k = 0; k < 4; ++k) {
        if constexpr (StreamAlign == 16) {
            put16<true>(d + 32 * k, _mm256_castsi256_si128(q[k]));
            put16<true>(d + 32 * k + 16, _mm256_extracti128_si256(q[k], 1));
        } else {
            put32<StreamAlign == 32>(d + 32 * k, q[k]);
        }
    }
}

// Writes the first N (8, 16 or 32) pixels as B G R or B G R A (Stream:
// non-temporal stores, the destination 16-byte aligned for four bytes per
// pixel, 32-byte aligned for three).
template <int Ch, int N, bool Stream = false>
inline void storePixels(uint8_t* d, const Bgr32& p, __m256i alpha) {
    // q[i]: pixels 4i..4i+3 (low half) and 16+4i..16+4i+3 (high half), B G R A.
    __m256i q[4];
    bgraQuads(p, alpha, q);
    if constexpr (Ch == 4 && N == 32 && !Stream) {
        // Whole vectors of eight pixels.
        put32<false>(d, _mm256_permute2x128_si256(q[0], q[1], 0x20));
        put32<false>(d + 32, _mm256_permute2x128_si256(q[2], q[3], 0x20));
        put32<false>(d + 64, _mm256_permute2x128_si256(q[0], q[1], 0x31));
        put32<false>(d + 96, _mm256_permute2x128_si256(q[2], q[3], 0x31));
    } else if constexpr (Ch == 4) {
        for (int i = 0; i < (N == 32 ? 4 : N / 4); ++i) {
            if constexpr (N == 32)
                putHalves<Stream>(d, 4 * i, 16 + 4 * i, q[i]);
            else
                put16<Stream>(d + 16 * i, _mm256_castsi256_si128(q[i]));
        }
    } else {
        // Drop every fourth byte: per half, 12 bytes of B G R in bytes 0..11.
        const __m256i pack3 = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1,
                                               -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1,
                                               -1, -1);
        for (__m256i& v : q) v = _mm256_shuffle_epi8(v, pack3);
        // Per half, three 16-byte words of 48 bytes: pixels 0..15, 16..31.
        const __m256i w0 = _mm256_or_si256(q[0], _mm256_bslli_epi128(q[1], 12));
        const __m256i w1 = _mm256_or_si256(_mm256_bsrli_epi128(q[1], 4), _mm256_bslli_epi128(q[2], 8));
        const __m256i w2 = _mm256_or_si256(_mm256_bsrli_epi128(q[2], 8), _mm256_bslli_epi128(q[3], 4));
        if constexpr (N == 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(w0));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_castsi256_si128(w1));
        } else {
            put32<Stream>(d, _mm256_permute2x128_si256(w0, w1, 0x20));
            if constexpr (N == 16) {
                put16<Stream>(d + 32, _mm256_castsi256_si128(w2));
            } else {
                put32<Stream>(d + 32, _mm256_permute2x128_si256(w2, w0, 0x30));
                put32<Stream>(d + 64, _mm256_permute2x128_si256(w1, w2, 0x31));
            }
        }
    }
}

}  // namespace vok::bt709
