// AVX2 building blocks of the BT.709 encoders and decoders: pixel loads that
// split 3- or 4-byte BGR(A) pixels into 16-bit channel lanes, the 16-bit
// fixed-point terms (each product floored on its own as the high half of a
// 16x16-bit product), the chroma of 2x2 blocks and pixel pairs, and stores
// that interleave B, G, R (and alpha) back into pixels.
//
// Unless noted, a "16-pixel" value is a __m256i of sixteen 16-bit lanes in
// pixel order (lanes 0..7 in the low 128 bits). Functions templated on N
// handle N = 16 or N = 8 pixels; with N = 8 only lanes 0..7 are meaningful and
// only the bytes of those pixels are read or written.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace vok::bt709 {

// ---- loads -------------------------------------------------------------

// Eight pixels of Ch bytes (B, G, R[, A]) as 32-bit lanes B | G << 8 | R << 16
// | x << 24 (x is alpha or 0). Reads exactly 8 * Ch bytes.
template <int Ch>
inline __m256i load8(const uint8_t* p) {
    if constexpr (Ch == 4) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    } else {
        // Low half: bytes 0..15 (pixels 0..3 in bytes 0..11); high half:
        // bytes 8..23 (pixels 4..7 in its bytes 4..15).
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
        const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                                4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14,
                                                15, -1);
        return _mm256_shuffle_epi8(v, spread);
    }
}

struct Rgb16 {
    __m256i r, g, b;
};

// Two sets of eight 32-bit pixels (pixels 0..7 and 8..15) to channel lanes.
inline Rgb16 splitChannels(__m256i lo, __m256i hi) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    auto lanes = [&](int shift) {
        const __m256i a = _mm256_and_si256(_mm256_srli_epi32(lo, shift), byte);
        const __m256i b = _mm256_and_si256(_mm256_srli_epi32(hi, shift), byte);
        // packus interleaves 64-bit quarters of a and b; the permute restores
        // pixel order.
        return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    };
    return {lanes(16), lanes(8), lanes(0)};
}

// N pixels of Ch bytes from p.
template <int Ch, int N>
inline Rgb16 loadPixels(const uint8_t* p) {
    const __m256i lo = load8<Ch>(p);
    const __m256i hi = N == 16 ? load8<Ch>(p + 8 * Ch) : _mm256_setzero_si256();
    return splitChannels(lo, hi);
}

// ---- fixed-point terms -------------------------------------------------

// floor(a * k / 256) for an unsigned sample a: the high half of the unsigned
// product of a * 256 and k.
inline __m256i lumaTerm(__m256i a, __m256i k) {
    return _mm256_mulhi_epu16(_mm256_slli_epi16(a, 8), k);
}

// floor(x * k / 2^(16 - Scale)) for a signed x with x * 2^Scale in 16 bits.
template <int Scale>
inline __m256i term(__m256i x, __m256i k) {
    return _mm256_mulhi_epi16(_mm256_slli_epi16(x, Scale), k);
}

// Luma weights and the bias added before the shift by 7.
struct LumaConsts {
    __m256i r, g, b, bias;
};
inline LumaConsts lumaConsts(int16_t r, int16_t g, int16_t b, int16_t bias) {
    return {_mm256_set1_epi16(r), _mm256_set1_epi16(g), _mm256_set1_epi16(b),
            _mm256_set1_epi16(bias)};
}
inline __m256i luma(const Rgb16& c, const LumaConsts& k) {
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(lumaTerm(c.r, k.r), lumaTerm(c.g, k.g)),
                                       _mm256_add_epi16(lumaTerm(c.b, k.b), k.bias));
    return _mm256_srli_epi16(s, 7);
}

// ---- chroma of blocks and pairs ----------------------------------------
//
// The chroma of eight blocks (or pairs) is computed in one vector whose
// 128-bit half h holds [Cr of blocks 4h..4h+3, Cb of blocks 4h..4h+3]. It is
// fed with x = [SR | SB] and g = [SG | SG] per half (hadd of the channel
// sums), so that each half of a weight vector below is [Cr weight x4, Cb
// weight x4]:
//   same:  weight of the sample sitting in the output's own quarter of x
//          (SR for Cr, SB for Cb),
//   cross: weight of the other quarter of x (SB for Cr, SR for Cb),
//   green: weight of SG.
struct ChromaConsts {
    __m256i same, cross, green, bias;
};
inline __m256i crCbPair(int16_t cr, int16_t cb) {
    return _mm256_setr_epi16(cr, cr, cr, cr, cb, cb, cb, cb, cr, cr, cr, cr, cb, cb, cb, cb);
}
inline ChromaConsts chromaConsts(const int16_t crSame, int16_t cbSame, int16_t crCross,
                                 int16_t cbCross, int16_t crGreen, int16_t cbGreen, int16_t bias) {
    return {crCbPair(crSame, cbSame), crCbPair(crCross, cbCross), crCbPair(crGreen, cbGreen),
            _mm256_set1_epi16(bias)};
}

// Subtract: the cross and green weights are magnitudes whose floored terms
// are subtracted; otherwise they are signed and their terms added (a negative
// weight then floors towards minus infinity). Scale turns a sum into units of
// the divisor: 5 for 2048 (2x2 sums), 6 for 1024 (pair sums). The result is
// shifted right (arithmetic) by Shift.
template <bool Subtract, int Scale, int Shift>
inline __m256i chroma(__m256i x, __m256i g, const ChromaConsts& k) {
    const __m256i swapped = _mm256_shuffle_epi32(x, 0x4E);
    const __m256i t1 = term<Scale>(x, k.same);
    const __m256i t2 = term<Scale>(swapped, k.cross);
    const __m256i t3 = term<Scale>(g, k.green);
    const __m256i s = Subtract
                          ? _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(t1, k.bias), t2), t3)
                          : _mm256_add_epi16(_mm256_add_epi16(t1, t2), _mm256_add_epi16(t3, k.bias));
    return _mm256_srai_epi16(s, Shift);
}

// Pair sums of a 16-pixel row (or row-pair column sums) in the chroma input
// order: x = [SR | SB], g = [SG | SG] per half.
struct ChromaInput {
    __m256i x, g;
};
inline ChromaInput pairSums(const Rgb16& c) {
    return {_mm256_hadd_epi16(c.r, c.b), _mm256_hadd_epi16(c.g, c.g)};
}
inline Rgb16 addRows(const Rgb16& a, const Rgb16& b) {
    return {_mm256_add_epi16(a.r, b.r), _mm256_add_epi16(a.g, b.g), _mm256_add_epi16(a.b, b.b)};
}

// Clamp of 16-bit lanes to lo..hi.
inline __m256i clamp16(__m256i v, int16_t lo, int16_t hi) {
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_set1_epi16(lo)), _mm256_set1_epi16(hi));
}

// Chroma bytes of eight blocks from the crCb vector: low 64 bits Cb of blocks
// 0..7, next 64 bits Cr of blocks 0..7 (with N = 8: Cb of blocks 0..3 in
// bytes 0..3, Cr in bytes 8..11).
inline __m128i chromaBytes(__m256i crCb) {
    const __m256i b = _mm256_packus_epi16(crCb, crCb);
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(1, 5, 0, 4, 0, 0, 0, 0)));
}

// Two rows of sixteen 16-bit luma lanes to bytes: low 128 bits row a, high b.
inline __m256i lumaBytes(__m256i a, __m256i b) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

// ---- stores ------------------------------------------------------------

// Stores the first n bytes of v (n = 4, 8, 12 or 16).
inline void storeBytes(uint8_t* d, __m128i v, int n) {
    if (n == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    } else if (n == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
    } else {
        _mm_maskstore_epi32(reinterpret_cast<int*>(d),
                            _mm_cmpgt_epi32(_mm_set1_epi32(n / 4), _mm_setr_epi32(0, 1, 2, 3)), v);
    }
}

// Sixteen 16-bit lanes (pixel order) of B, G and R saturated to bytes.
struct Bgr8 {
    __m128i b, g, r;
};
inline Bgr8 packBgr(__m256i b, __m256i g, __m256i r) {
    const __m256i bg = _mm256_permute4x64_epi64(_mm256_packus_epi16(b, g), 0xD8);
    const __m256i rr = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0xD8);
    return {_mm256_castsi256_si128(bg), _mm256_extracti128_si256(bg, 1), _mm256_castsi256_si128(rr)};
}

// Writes N pixels of Ch bytes: B, G, R and, for Ch = 4, the alpha byte.
template <int Ch, int N>
inline void storeBgr(uint8_t* d, const Bgr8& p, __m128i alpha) {
    const __m128i bgLo = _mm_unpacklo_epi8(p.b, p.g), raLo = _mm_unpacklo_epi8(p.r, alpha);
    const __m128i bgHi = _mm_unpackhi_epi8(p.b, p.g), raHi = _mm_unpackhi_epi8(p.r, alpha);
    // q[i]: pixels 4i..4i+3 as B G R A.
    const __m128i q[4] = {_mm_unpacklo_epi16(bgLo, raLo), _mm_unpackhi_epi16(bgLo, raLo),
                          _mm_unpacklo_epi16(bgHi, raHi), _mm_unpackhi_epi16(bgHi, raHi)};
    constexpr int groups = N / 4;
    if constexpr (Ch == 4) {
        for (int i = 0; i < groups; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i), q[i]);
    } else {
        // Drop every fourth byte: 12 bytes of B G R per group, in bytes 0..11.
        const __m128i pack3 = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        __m128i t[4];
        for (int i = 0; i < groups; ++i) t[i] = _mm_shuffle_epi8(q[i], pack3);
        // Join the 12-byte groups into whole 16-byte words.
        const __m128i w0 = _mm_or_si128(t[0], _mm_slli_si128(t[1], 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), w0);
        if constexpr (N == 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16),
                             _mm_or_si128(_mm_srli_si128(t[1], 4), _mm_slli_si128(t[2], 8)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32),
                             _mm_or_si128(_mm_srli_si128(t[2], 8), _mm_slli_si128(t[3], 4)));
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm_srli_si128(t[1], 4));
        }
    }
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
inline ChromaTerms chromaTerms(__m256i u, __m256i v, const InverseConsts& k) {
    return {term<7>(v, k.crR), _mm256_add_epi16(term<7>(u, k.cbG), term<7>(v, k.crG)),
            term<7>(u, k.cbB)};
}

// B, G, R bytes from the luma term t (4 fractional bits) and chroma terms.
inline Bgr8 inverse(__m256i t, const ChromaTerms& c) {
    return packBgr(_mm256_srai_epi16(_mm256_add_epi16(t, c.b), 4),
                   _mm256_srai_epi16(_mm256_sub_epi16(t, c.g), 4),
                   _mm256_srai_epi16(_mm256_add_epi16(t, c.r), 4));
}

// Each of eight 16-bit lanes of x twice, in order: sixteen lanes.
inline __m256i duplicatePairs(__m128i x) {
    return _mm256_set_m128i(_mm_unpackhi_epi16(x, x), _mm_unpacklo_epi16(x, x));
}

// Sixteen bytes, zero-extended to 16-bit lanes.
inline __m256i widen16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
// Eight bytes, zero-extended to 16-bit lanes.
inline __m128i widen8(const uint8_t* p) {
    return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace vok::bt709
