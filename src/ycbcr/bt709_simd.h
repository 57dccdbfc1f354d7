// AVX2 building blocks of the BT.709 encoders and decoders: pixel loads that
// split 3- or 4-byte BGR(A) pixels into 16-bit channel lanes, the 16-bit
// fixed-point terms (each product floored on its own as the high half of a
// 16x16-bit product), the chroma of 2x2 blocks and pixel pairs, and stores
// that interleave B, G, R (and alpha) back into pixels.
//
// Functions templated on N handle that many pixels (16 or 8 in the encoders,
// 32, 16 or 8 in the decoders) and read or write only the bytes of those
// pixels.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace vok::bt709 {

// ---- loads -------------------------------------------------------------
//
// The encoders hold 16 pixels as sixteen 16-bit lanes per channel in the
// lane order [0..3, 8..11 | 4..7, 12..15] (pixels per 64-bit quarter, low
// half first): the order in which in-lane shuffles deliver them. Adjacent
// lanes stay adjacent pixels, so pair sums need no reordering; the stores
// below restore pixel order.

// Eight pixels of Ch bytes (B, G, R[, A]) placed so that each 128-bit half
// holds four whole pixels: pixels 0..3 in the low half (from its byte 0),
// 4..7 in the high half (from its byte 0 for BGRA, byte 4 for BGR). Reads
// exactly 8 * Ch bytes.
template <int Ch>
inline __m256i load8(const uint8_t* p) {
    if constexpr (Ch == 4) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    } else {
        // Low half: bytes 0..15 (pixels 0..3 in bytes 0..11); high half:
        // bytes 8..23 (pixels 4..7 in its bytes 4..15).
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
    }
}

// Shuffle control taking byte c (0 B, 1 G, 2 R) of the four pixels of each
// half into the high bytes of 16-bit lanes 0..3, and byte c2 into lanes 4..7
// (c2 < 0: zero): each lane holds the sample times 256.
template <int Ch>
inline __m256i channelPick(int c, int c2) {
    alignas(32) int8_t m[32];
    for (int h = 0; h < 2; ++h) {
        const int base = Ch == 4 ? 0 : 4 * h;
        for (int j = 0; j < 4; ++j) {
            m[16 * h + 2 * j] = -1;
            m[16 * h + 2 * j + 1] = int8_t(base + Ch * j + c);
            m[16 * h + 8 + 2 * j] = -1;
            m[16 * h + 8 + 2 * j + 1] = c2 < 0 ? int8_t(-1) : int8_t(base + Ch * j + c2);
        }
    }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

struct Rgb16 {
    __m256i r, g, b;
};

// N (16 or 8) pixels of Ch bytes from p, each sample times 256, in the
// encoder lane order; with N = 8 the lanes of pixels 8..15 are zero.
template <int Ch, int N>
inline Rgb16 loadPixels(const uint8_t* p) {
    const __m256i bg = channelPick<Ch>(0, 1), rr = channelPick<Ch>(2, -1);
    const __m256i lo = load8<Ch>(p);
    const __m256i hi = N == 16 ? load8<Ch>(p + 8 * Ch) : _mm256_setzero_si256();
    // Per half: [B of 4 pixels, G of 4 pixels] and [R of 4 pixels, 0].
    const __m256i bgLo = _mm256_shuffle_epi8(lo, bg), bgHi = _mm256_shuffle_epi8(hi, bg);
    const __m256i rLo = _mm256_shuffle_epi8(lo, rr), rHi = _mm256_shuffle_epi8(hi, rr);
    return {_mm256_unpacklo_epi64(rLo, rHi), _mm256_unpackhi_epi64(bgLo, bgHi),
            _mm256_unpacklo_epi64(bgLo, bgHi)};
}

// ---- fixed-point terms -------------------------------------------------

// floor(a * k / 256) for an unsigned sample a given as a * 256: the high half
// of the unsigned product.
inline __m256i lumaTerm(__m256i a256, __m256i k) { return _mm256_mulhi_epu16(a256, k); }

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
// 128-bit halves hold [Cr of four blocks, Cb of the same four blocks]. It is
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
template <bool Subtract, int Shift>
inline __m256i chroma(__m256i x, __m256i g, const ChromaConsts& k) {
    return chromaTerms<Subtract, Shift>(x, _mm256_shuffle_epi32(x, 0x4E), g, k.same, k.cross, k.green,
                                        k.bias);
}

// Pair sums of sixteen lanes in the chroma input order: x = [SR | SB],
// g = [SG | SG] per half, for blocks (pairs) [0, 1, 4, 5 | 2, 3, 6, 7] in the
// encoder lane order.
struct ChromaInput {
    __m256i x, g;
};
// Each pair sum is one multiply-add of the two lanes (below 2^15: packed
// exactly).
inline ChromaInput pairSums(const Rgb16& c) {
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i g = _mm256_madd_epi16(c.g, one);
    return {_mm256_packs_epi32(_mm256_madd_epi16(c.r, one), _mm256_madd_epi16(c.b, one)),
            _mm256_packs_epi32(g, g)};
}
// Chroma input of 2x2 blocks from two rows of samples times 256: the column
// sums times 32 (the average of two multiples of 256 is exact), then pair sums:
// S * 32, at most 32640.
inline ChromaInput blockSums(const Rgb16& a, const Rgb16& b) {
    auto column = [](__m256i u, __m256i v) { return _mm256_srli_epi16(_mm256_avg_epu16(u, v), 2); };
    return pairSums({column(a.r, b.r), column(a.g, b.g), column(a.b, b.b)});
}
// Chroma input of pixel pairs of one row of samples times 256: S * 64.
inline ChromaInput pairSumsOfRow(const Rgb16& c) {
    return pairSums({_mm256_srli_epi16(c.r, 2), _mm256_srli_epi16(c.g, 2), _mm256_srli_epi16(c.b, 2)});
}

// Clamp of 16-bit lanes to lo..hi.
inline __m256i clamp16(__m256i v, int16_t lo, int16_t hi) {
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_set1_epi16(lo)), _mm256_set1_epi16(hi));
}

// Chroma bytes of eight blocks from the crCb vector: low 64 bits Cb of blocks
// 0..7, next 64 bits Cr of blocks 0..7 (with N = 8: Cb of blocks 0..3 in
// bytes 0..3, Cr in bytes 8..11). In lane order the halves hold blocks
// [0, 1, 4, 5 | 2, 3, 6, 7].
inline __m128i chromaBytes(__m256i crCb) {
    const __m256i b = _mm256_packus_epi16(crCb, crCb);
    // [Cb 0 1 4 5, Cb 2 3 6 7, Cr 0 1 4 5, Cr 2 3 6 7], then block order.
    const __m128i q = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(1, 5, 0, 4, 0, 0, 0, 0)));
    return _mm_shuffle_epi8(q, _mm_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15));
}

// Chroma bytes of sixteen blocks from the crCb vectors of blocks 0..7 and
// 8..15, in the order a destination asks for: Order holds the dword
// permutation and the in-half byte shuffle that follow the pack. After the
// pack each half holds dwords [Cr, Cb of blocks b0, b1, b0 + 4, b1 + 4 of
// c0, the same of c1] with b0 = 0 (low half) or 2 (high half).
struct ChromaOrder {
    __m256i dwords, bytes;
};
// Cb of blocks 0..15 in the low half, Cr in the high half.
inline ChromaOrder planarChromaOrder() {
    return {_mm256_setr_epi32(1, 5, 3, 7, 0, 4, 2, 6),
            _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5, 2,
                             3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15)};
}
// Cb, Cr pairs of blocks 0..15.
inline ChromaOrder pairChromaOrder() {
    return {_mm256_setr_epi32(1, 0, 5, 4, 3, 2, 7, 6),
            _mm256_setr_epi8(0, 4, 1, 5, 8, 12, 9, 13, 2, 6, 3, 7, 10, 14, 11, 15, 0, 4, 1, 5, 8,
                             12, 9, 13, 2, 6, 3, 7, 10, 14, 11, 15)};
}
inline __m256i chromaBytes16(__m256i c0, __m256i c1, const ChromaOrder& o) {
    return _mm256_shuffle_epi8(
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(c0, c1), o.dwords), o.bytes);
}

// Two rows of sixteen 16-bit luma lanes (lane order) to pixel-ordered bytes:
// low 128 bits row a, high row b.
inline __m256i lumaBytes(__m256i a, __m256i b) {
    // Per half: [a 0..3, a 8..11, b 0..3, b 8..11 | a 4..7, a 12..15, b ...].
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b),
                                       _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// ---- stores ------------------------------------------------------------

// Stores the first n bytes of v (n = 4, 8 or 16).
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
// Large planar frames stream their four-byte rows past the caches: from that
// many destination bytes on, rows that start 16-byte aligned take
// non-temporal stores (the same bytes; the caller fences before returning).
inline constexpr int64_t kStreamBytes = int64_t(16) << 20;
inline bool streamFrame(int64_t regionBytes) { return regionBytes >= kStreamBytes; }
inline bool aligned16(const uint8_t* row) { return (reinterpret_cast<uintptr_t>(row) & 15) == 0; }

template <bool Stream>
inline void put16(uint8_t* d, __m128i v) {
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
}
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
        auto* out = reinterpret_cast<__m256i*>(d) + k;
        if constexpr (StreamAlign == 32) {
            _mm256_stream_si256(out, q[k]);
        } else if constexpr (StreamAlign == 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(q[k]));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out) + 1, _mm256_extracti128_si256(q[k], 1));
        } else {
            _mm256_storeu_si256(out, q[k]);
        }
    }
}

// Writes the first N (8, 16 or 32) pixels as B G R or B G R A (Stream: the
// four-byte form with non-temporal stores, the destination 16-byte aligned).
template <int Ch, int N, bool Stream = false>
inline void storePixels(uint8_t* d, const Bgr32& p, __m256i alpha) {
    auto* out = reinterpret_cast<__m256i*>(d);
    // q[i]: pixels 4i..4i+3 (low half) and 16+4i..16+4i+3 (high half), B G R A.
    __m256i q[4];
    bgraQuads(p, alpha, q);
    if constexpr (Ch == 4 && N == 32 && !Stream) {
        // Whole vectors of eight pixels.
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(q[0], q[1], 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(q[2], q[3], 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(q[0], q[1], 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(q[2], q[3], 0x31));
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
            _mm256_storeu_si256(out, _mm256_permute2x128_si256(w0, w1, 0x20));
            if constexpr (N == 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm256_castsi256_si128(w2));
            } else {
                _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(w2, w0, 0x30));
                _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(w1, w2, 0x31));
            }
        }
    }
}

}  // namespace vok::bt709
