// AVX2 building blocks of the BT.709 4:2:0 encoders: up to 32 BGR or BGRA
// pixels of a row split into bytes per channel, luma of each pixel and
// chroma of each 2x2 block from those bytes, each product floored on its own
// as the high half of a 16x16-bit product.
//
// An in-lane shuffle turns each load of 8 pixels into [B, G, R, 0] of four
// pixels per 128-bit half; dword interleaves of those then hold four
// consecutive pixels per dword, which over 32 pixels ends in the order
//   [0..3, 8..11, 16..19, 24..27 | 4..7, 12..15, 20..23, 28..31].
// Pixel pairs stay adjacent bytes, so pair sums are one multiply-add per row
// and channel; one dword permutation restores pixel order on output.
//
// Per 32 pixels of two rows: 8 in-lane byte shuffles, 12 luma and 6 chroma
// products and 6 multiply-adds for the pair sums; the rest are cheap
// two-input unpacks and adds.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ycbcr/bt709_simd.h"

namespace vok::bt709::enc {

// ---- loads -------------------------------------------------------------

// In-lane shuffle control: the four pixels of a 128-bit half (Ch bytes each)
// to [B0..3, G0..3, R0..3, zero], the first half's pixels from its byte o0,
// the second's from o1.
template <int Ch, int o0, int o1>
inline __m256i groupControl() {
    constexpr int8_t c = Ch, a = o0, e = o1;
    return _mm256_setr_epi8(a, a + c, a + 2 * c, a + 3 * c, a + 1, a + c + 1, a + 2 * c + 1,
                            a + 3 * c + 1, a + 2, a + c + 2, a + 2 * c + 2, a + 3 * c + 2, -1, -1,
                            -1, -1, e, e + c, e + 2 * c, e + 3 * c, e + 1, e + c + 1, e + 2 * c + 1,
                            e + 3 * c + 1, e + 2, e + c + 2, e + 2 * c + 2, e + 3 * c + 2, -1, -1,
                            -1, -1);
}

// What the loads of a block at p may read besides its own pixels: the
// `before` bytes before p and the bytes up to `after` from p (all of the
// caller's row).
struct Reach {
    std::ptrdiff_t before, after;
};
// The reach of a block that starts at byte offset of a row whose loads may
// read its first rowBytes bytes.
inline Reach reachIn(std::ptrdiff_t rowBytes, std::ptrdiff_t offset) { return {offset, rowBytes - offset}; }

// How a group of eight three-byte pixels is loaded.
//  - Early: 32 bytes from 4 bytes before the group put pixels 0..3 at bytes
//    4..15 of the first half and 4..7 at bytes 0..11 of the second, with no
//    lane crossing. The first group's load leaves out the dword before the
//    block and the last group's the dword after it unless the block's Reach
//    covers them (a masked load reads nothing it leaves out).
//  - Permuted: 32 bytes from the group (from 8 bytes before it for the last
//    group, which then reads only its own bytes) and a dword permutation
//    that gives each half its four pixels from byte 0. Half as many of these
//    loads cross a cache line (one of four, against two), which a loop light
//    on arithmetic prefers to the saved permutations.
enum class C3Load { Early, Permuted };

// The shuffle control of the groups of Ch-byte pixels loaded as M says.
template <int Ch, C3Load M>
inline __m256i groupControl() {
    if constexpr (Ch == 3 && M == C3Load::Early)
        return groupControl<3, 4, 0>();
    else
        return groupControl<Ch, 0, 0>();
}

// Pixels 8k..8k+7 of the pixels at p: four in each 128-bit half (see
// groupControl). Reads only bytes of pixels 0..8k+7 and what reach allows.
template <int Ch, C3Load M>
inline __m256i loadGroup(const uint8_t* p, int k, bool last, Reach reach) {
    if constexpr (Ch == 4) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    } else if constexpr (M == C3Load::Early) {
        // Formed as an integer: for the first group the address lies before p.
        const auto* q = reinterpret_cast<const int*>(reinterpret_cast<std::uintptr_t>(p) + 24 * k - 4);
        if (k == 0 && reach.before < 4)
            return _mm256_maskload_epi32(q, _mm256_setr_epi32(0, -1, -1, -1, -1, -1, -1, -1));
        if (last && reach.after < 24 * k + 28)
            return _mm256_maskload_epi32(q, _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, -1, 0));
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    } else {
        if (last) {
            return _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 24 * k - 8)),
                _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0));
        }
        return _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 24 * k)),
            _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0));
    }
}

// Channel bytes of 32 pixels, groups g of 8 pixels each giving four pixels
// per 128-bit half: bg01 = [B of g0, B of g1, G of g0, G of g1] per half,
// bg23 the same of g2, g3, r = [R of g0, g1, g2, g3]. Luma takes its words
// from these halves directly; only R is gathered into one vector.
struct Channels {
    __m256i bg01, bg23, r;
};

// N (32, 16 or 8; BGR: 32 or 16) pixels of Ch bytes from p as channel bytes
// (see the top of this file); bytes of missing pixels are zero.
template <int Ch, int N, C3Load M = C3Load::Early>
inline Channels loadChannels(const uint8_t* p, Reach reach = {0, N * Ch}) {
    static_assert(N == 32 || N == 16 || (N == 8 && Ch == 4));
    constexpr int groups = N / 8;
    const __m256i ctl = groupControl<Ch, M>();
    __m256i s[4];
    for (int k = 0; k < 4; ++k)
        s[k] = k < groups ? _mm256_shuffle_epi8(loadGroup<Ch, M>(p, k, k == groups - 1, reach), ctl)
                          : _mm256_setzero_si256();
    return {_mm256_unpacklo_epi32(s[0], s[1]), _mm256_unpacklo_epi32(s[2], s[3]),
            _mm256_unpacklo_epi64(_mm256_unpackhi_epi32(s[0], s[1]),
                                  _mm256_unpackhi_epi32(s[2], s[3]))};
}

// ---- row-pair prefetch ----------------------------------------------------

// Sources of at least this many bytes come from the shared cache or memory,
// and the walks fetch the next row pair while they convert one (the hardware
// prefetcher would pick up each new row only after its first misses). A
// smaller frame stays in the core's own caches from call to call, where the
// hints would only take instruction slots (about 4% on 1920 x 64 pixels).
inline constexpr int64_t kPrefetchSourceBytes = int64_t(1) << 20;

// f(prefetch), prefetch a std::bool_constant: true for streamed
// destinations (always large) and for sources of kPrefetchSourceBytes or
// more.
template <bool Stream, class F>
inline void withRowPrefetch(int64_t sourceBytes, F&& f) {
    if (Stream || sourceBytes >= kPrefetchSourceBytes)
        f(std::true_type{});
    else if constexpr (!Stream)
        f(std::false_type{});
}

// Asks for the Bytes bytes from p (whole cache lines) when Prefetch holds.
template <bool Prefetch, int Bytes>
inline void prefetchRows(const uint8_t* p) {
    if constexpr (Prefetch)
        for (int k = 0; k < Bytes; k += 64) _mm_prefetch(reinterpret_cast<const char*>(p + k), _MM_HINT_T0);
}

// ---- luma --------------------------------------------------------------

// Weights of floor(sample * k / 256) per channel; `round` holds 256 (see
// lumaWords).
struct LumaWeights {
    __m256i r, g, b, round;
};
inline LumaWeights lumaWeights(int16_t r, int16_t g, int16_t b) {
    return {_mm256_set1_epi16(r), _mm256_set1_epi16(g), _mm256_set1_epi16(b),
            _mm256_set1_epi16(256)};
}

// Sixteen words (t + 64) >> 7 from samples times 256, t the sum of the three
// floored terms (the unsigned high half of each product is
// floor(sample * k / 256); t stays below 2^15). (t + 64) >> 7 is the rounded
// high half of t * 256: one multiply in place of a bias add and a shift.
inline __m256i lumaWords(__m256i r, __m256i g, __m256i b, const LumaWeights& k) {
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(r, k.r),
                                                        _mm256_mulhi_epu16(g, k.g)),
                                       _mm256_mulhi_epu16(b, k.b));
    return _mm256_mulhrs_epi16(s, k.round);
}

// Dword order of channel bytes to pixel order.
inline __m256i pixelOrder(__m256i v) {
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Luma bytes of 32 pixels in the dword order of the channel bytes:
// ((t + 64) >> 7) + Offset, the rule's (t + 128 * Offset + 64) >> 7
// (saturated before the offset; the rules keep every value in range).
// Unpacking with zero puts each sample in the high byte of a word.
template <int Offset>
inline __m256i lumaGroupBytes(const Channels& c, const LumaWeights& k) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i lo = lumaWords(_mm256_unpacklo_epi8(z, c.r), _mm256_unpackhi_epi8(z, c.bg01),
                                 _mm256_unpacklo_epi8(z, c.bg01), k);
    const __m256i hi = lumaWords(_mm256_unpackhi_epi8(z, c.r), _mm256_unpackhi_epi8(z, c.bg23),
                                 _mm256_unpacklo_epi8(z, c.bg23), k);
    __m256i y = _mm256_packus_epi16(lo, hi);
    if constexpr (Offset != 0) y = _mm256_add_epi8(y, _mm256_set1_epi8(char(Offset)));
    return y;
}

// The same in pixel order.
template <int Offset>
inline __m256i lumaRow(const Channels& c, const LumaWeights& k) {
    return pixelOrder(lumaGroupBytes<Offset>(c, k));
}

// ---- chroma ------------------------------------------------------------

// Sums of each channel over the 2x2 blocks of two rows, times 32 (at most
// 1020 * 32 = 32640: exact in signed words), one word per block in the order
// [0, 1, 4, 5, 8, 9, 12, 13 | 2, 3, 6, 7, 10, 11, 14, 15]: a multiply-add
// per row gives the pixel pair sums.
struct BlockSums {
    __m256i b, g, r;
};
inline BlockSums blockSums(const Channels& a, const Channels& b) {
    const __m256i w = _mm256_set1_epi8(32);
    auto sum = [w](__m256i u, __m256i v) {
        return _mm256_add_epi16(_mm256_maddubs_epi16(u, w), _mm256_maddubs_epi16(v, w));
    };
    const __m256i bg01 = sum(a.bg01, b.bg01), bg23 = sum(a.bg23, b.bg23);
    return {_mm256_unpacklo_epi64(bg01, bg23), _mm256_unpackhi_epi64(bg01, bg23), sum(a.r, b.r)};
}

// One chroma output: weights of its own channel, of the other two, the bias.
struct ChromaWeights {
    __m256i own, other1, other2, bias;
};
inline ChromaWeights chromaWeights(int16_t own, int16_t other1, int16_t other2, int16_t bias) {
    return {_mm256_set1_epi16(own), _mm256_set1_epi16(other1), _mm256_set1_epi16(other2),
            _mm256_set1_epi16(bias)};
}

// From sums S * 32 each term is floor(S * k / 2048), the signed high half.
// Subtract: the other weights are magnitudes whose floored terms are
// subtracted; otherwise signed terms are added (a negative weight floors
// towards minus infinity). The sum is shifted right (arithmetic) by Shift.
template <bool Subtract, int Shift>
inline __m256i chromaWords(__m256i own, __m256i other1, __m256i other2, const ChromaWeights& k) {
    return chromaTerms<Subtract, Shift>(own, other1, other2, k.own, k.other1, k.other2, k.bias);
}

// The bias of a centred rule: 128.5 in units of 2^-Shift.
template <int Shift>
inline constexpr int kCentredBias = (128 << Shift) + (1 << (Shift - 1));

// The same for the bias kCentredBias<Shift>, as C - 128: (t + bias) >> Shift
// is ((t + 2^(Shift - 1)) >> Shift) + 128, and the first part is the rounded
// high half of t * 2^(15 - Shift), which k.bias holds here (one multiply in
// place of the bias add and the shift).
template <bool Subtract, int Shift>
inline __m256i centredChromaWords(__m256i own, __m256i other1, __m256i other2,
                                  const ChromaWeights& k) {
    const __m256i t1 = _mm256_mulhi_epi16(own, k.own);
    const __m256i t2 = _mm256_mulhi_epi16(other1, k.other1);
    const __m256i t3 = _mm256_mulhi_epi16(other2, k.other2);
    const __m256i t = Subtract ? _mm256_sub_epi16(_mm256_sub_epi16(t1, t2), t3)
                               : _mm256_add_epi16(_mm256_add_epi16(t1, t2), t3);
    return _mm256_mulhrs_epi16(t, k.bias);
}

// Chroma bytes of 16 blocks as [Cb | Cr] per half, from the words of each:
// centred words (C - 128) pack with signed saturation and take 128 back by
// flipping the top bit (the same bytes as unsigned saturation of C).
template <bool Centred>
inline __m256i packChroma(__m256i cb, __m256i cr) {
    if constexpr (Centred)
        return _mm256_xor_si256(_mm256_packs_epi16(cb, cr), _mm256_set1_epi8(char(0x80)));
    else
        return _mm256_packus_epi16(cb, cr);
}

// From the packed bytes [Cb | Cr] of each half, whose halves hold the blocks
// in pairs (0, 1), (4, 5)... and (2, 3), (6, 7)...: the Cb bytes of the 16
// blocks in block order in the low half, the Cr bytes in the high half. A
// qword permutation gathers each channel in one half, one byte shuffle per
// half orders the pairs.
inline __m256i chromaPlanes(__m256i packed) {
    const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                           0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(packed, 0xD8), order);
}

// The same bytes as Cb, Cr pairs in block order (32 bytes for 16 blocks):
// interleaving the Cb and Cr bytes of each half puts two blocks per dword in
// the dword order of the channel bytes.
inline __m256i chromaPairs(__m256i packed) {
    return pixelOrder(_mm256_unpacklo_epi8(packed, _mm256_srli_si256(packed, 8)));
}

// ---- stores ------------------------------------------------------------

// Stores the first n bytes of v (n = 4, 8 or 16).
inline void storeFirst(uint8_t* d, __m128i v, int n) {
    if (n == 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    else if (n == 8)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
    else
        _mm_storeu_si32(d, v);
}

// Stores the first n bytes (4, 8 or 16) of each half of v: the low half at
// lo, the high half at hi.
inline void storeHalves(uint8_t* lo, uint8_t* hi, __m256i v, int n) {
    storeFirst(lo, _mm256_castsi256_si128(v), n);
    storeFirst(hi, _mm256_extracti128_si256(v, 1), n);
}

}  // namespace vok::bt709::enc
