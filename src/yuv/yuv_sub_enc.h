// Block steps of the analog YUV 4:2:2 and 4:2:0 encoders on three-byte RGB
// pixels: 32 pixels of a row (16 pairs, or with a second row 16 blocks) per
// step, or 16 pixels in the low lane (a half step), in 16-bit lanes that hold
// pairs in order: lane 0 pairs 0-7, lane 1 pairs 8-15.
//
// The bytes are gathered straight into the words the recipes want. Each lane
// works on 48 bytes (16 pixels) in three 16-byte chunks, and a set of 16 of
// those bytes whose offsets differ modulo 16 is picked by two byte blends of
// the chunks and put in order by one byte shuffle:
//  - the planes R, G, B in pixel order, which read as words are the pairs
//    (even pixel in the low byte, odd pixel in the high byte);
//  - the words (R, G) of the even pixels and of the odd pixels, whose
//    weighted sums one byte multiply-add forms exactly.
// Every recipe here is exact for all 8-bit inputs; the lanes never overflow.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ycbcr/encode_simd.h"
#include "yuv/yuv_coefficients.h"

namespace vok::yuv::sub {

#if defined(__SANITIZE_ADDRESS__)
#define VOK_SUB_INLINE inline
#else
#define VOK_SUB_INLINE inline __attribute__((always_inline))
#endif

// ---- byte sets of a 48-byte group of 16 pixels -------------------------------

enum Set { kPlaneR, kPlaneG, kPlaneB, kRgEven, kRgOdd, kSets };

// Offset in the group of byte j (0..15) of a set.
constexpr int setOffset(int set, int j) {
    const int k = j / 2, odd = j % 2;
    switch (set) {
        case kRgEven:
            return 6 * k + odd;  // R, G of pixel 2k
        case kRgOdd:
            return 6 * k + 3 + odd;  // R, G of pixel 2k + 1
        default:
            return 3 * j + set;  // channel `set` of pixel j
    }
}

struct SetMasks {
    alignas(32) uint8_t select[kSets][2][32];  // chunk 1, chunk 2 over chunk 0
    alignas(32) uint8_t gather[kSets][32];
};
constexpr SetMasks makeSetMasks() {
    SetMasks m{};
    for (int s = 0; s < kSets; ++s)
        for (int j = 0; j < 16; ++j) {
            const int at = setOffset(s, j), chunk = at / 16, i = at % 16;
            for (int h = 0; h < 2; ++h) {
                if (chunk > 0) m.select[s][chunk - 1][i + 16 * h] = 0x80;
                m.gather[s][j + 16 * h] = uint8_t(i);
            }
        }
    return m;
}
constexpr bool offsetsDistinct() {
    for (int s = 0; s < kSets; ++s)
        for (int a = 0; a < 16; ++a)
            for (int b = a + 1; b < 16; ++b)
                if (setOffset(s, a) % 16 == setOffset(s, b) % 16) return false;
    return true;
}
static_assert(offsetsDistinct(), "one blend per chunk needs distinct offsets");
alignas(32) inline constexpr SetMasks kSetMasks = makeSetMasks();

inline __m256i constAt(const uint8_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }

// The three chunks of each lane: bytes 0-47 in lane 0 and 48-95 in lane 1
// (Half: only the 48 bytes of lane 0 are read; lane 1 is zero).
template <bool Half>
VOK_SUB_INLINE void loadChunks(const uint8_t* p, __m256i (&c)[3]) {
    const __m256i l0 = simd::load(p);
    if constexpr (Half) {
        c[0] = l0;
        c[1] = _mm256_permute2x128_si256(l0, l0, 0x81);
        c[2] = _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
    } else {
        const __m256i l1 = simd::load(p + 32), l2 = simd::load(p + 64);
        c[0] = _mm256_blend_epi32(l0, l1, 0xF0);
        c[1] = _mm256_permute2x128_si256(l0, l2, 0x21);
        c[2] = _mm256_blend_epi32(l1, l2, 0xF0);
    }
}
template <int S>
VOK_SUB_INLINE __m256i pick(const __m256i (&c)[3]) {
    const SetMasks& m = kSetMasks;
    const __m256i t = _mm256_blendv_epi8(c[0], c[1], constAt(m.select[S][0]));
    return _mm256_shuffle_epi8(_mm256_blendv_epi8(t, c[2], constAt(m.select[S][1])), constAt(m.gather[S]));
}

// Three sets of the 32 pixels at p (Half: 16, in lane 0).
struct Three {
    __m256i a, b, c;
};
template <bool Half, int S0, int S1, int S2>
VOK_SUB_INLINE Three gather(const uint8_t* p) {
    __m256i c[3];
    loadChunks<Half>(p, c);
    return {pick<S0>(c), pick<S1>(c), pick<S2>(c)};
}

// ---- results ------------------------------------------------------------------

// Y bytes in pixel order and, per lane, the U bytes of its eight pairs (or
// blocks) then their V bytes.
struct Out {
    __m256i y, uv;
};

inline __m256i words(int v) { return _mm256_set1_epi16(int16_t(v)); }

// The luma words e (even pixels) and o (odd), each 0..255 after >> S, as
// bytes in pixel order: (e >> S) | ((o >> S) << 8), the latter as
// (o << (8 - S)) masked (o << (8 - S) stays below 2^16).
template <int S>
VOK_SUB_INLINE __m256i joinLuma(__m256i e, __m256i o) {
    return _mm256_or_si256(_mm256_srli_epi16(e, S), _mm256_and_si256(_mm256_slli_epi16(o, 8 - S), words(0xFF00)));
}
// The same by one byte blend: the high byte of o << (8 - S) is o >> S, and
// the low byte of each word is taken from e >> S.
template <int S>
VOK_SUB_INLINE __m256i blendLuma(__m256i e, __m256i o) {
    return _mm256_blendv_epi8(_mm256_slli_epi16(o, 8 - S), _mm256_srli_epi16(e, S), words(0x0080));
}
// Offset-free U and V words saturated to -128..127, 128 added to the bytes.
VOK_SUB_INLINE __m256i chromaBytes(__m256i u, __m256i v) {
    return _mm256_xor_si256(_mm256_packs_epi16(u, v), _mm256_set1_epi8(char(0x80)));
}

// ---- recipes --------------------------------------------------------------------

// The pair split recipe with luma rounding RT: for each pixel T =
// floor((9798 R + 19235 G) / 2^14) + floor(3736 B / 2^14). With 9798 =
// 38 * 256 + 70 and 19235 = 75 * 256 + 35, a = 38 R + 75 G and b = 70 R +
// 35 G (byte multiply-adds of the words (R, G), at most 28815) give
// 9798 R + 19235 G = 256 a + b, so T's first term is (a + (b >> 8)) >> 6;
// floor(3736 B / 2^14) is the high half of B * 14944.
template <int RT>
struct PairSplit {
    template <bool Half>
    VOK_SUB_INLINE Out operator()(const uint8_t* p) const {
        const auto [rgE, rgO, bb] = gather<Half, kRgEven, kRgOdd, kPlaneB>(p);
        const __m256i low = words(0x00FF), kB = words(4 * q15::kB);
        const auto t = [&](__m256i rg, __m256i b) {
            const __m256i a = _mm256_maddubs_epi16(rg, words(38 | 75 << 8));
            const __m256i f = _mm256_maddubs_epi16(rg, words(70 | 35 << 8));
            const __m256i s = _mm256_add_epi16(_mm256_srli_epi16(_mm256_add_epi16(a, _mm256_srli_epi16(f, 8)), 6),
                                               _mm256_mulhi_epi16(b, kB));
            return RT ? _mm256_add_epi16(s, words(RT)) : s;
        };
        static_assert(38 * 256 + 70 == q15::kR && 75 * 256 + 35 == q15::kG);
        // T + rT of the even and the odd pixels; P = (T0 + T1 + 2 rT) >> 1.
        const __m256i te = t(rgE, _mm256_and_si256(bb, low)), to = t(rgO, _mm256_srli_epi16(bb, 8));
        const __m256i pl = _mm256_srli_epi16(_mm256_add_epi16(te, to), 1);
        const __m256i sb = _mm256_maddubs_epi16(bb, _mm256_set1_epi8(1));
        const __m256i sr = _mm256_add_epi16(_mm256_and_si256(rgE, low), _mm256_and_si256(rgO, low));
        const __m256i u = _mm256_mulhi_epi16(_mm256_sub_epi16(sb, pl), words(q15::kU));
        const __m256i v = _mm256_mulhi_epi16(_mm256_sub_epi16(sr, pl), words(q15::kV));
        return {joinLuma<1>(te, to), chromaBytes(u, v)};
    }
};

// 64 times the rounded luma, L = r(4899 R / 256) + r(9617 G / 256) +
// r(1868 B / 256) with r(x) = floor(x + 1/2), of the even and the odd pixels
// of 32 pixels given as planes. r(k X / 256) is the rounded high half of
// (64 X) * 2k (2k fits 16 bits), and one byte multiply-add of the pair's
// bytes with (64, 0) or (0, 64) gives 64 X of the even or the odd pixel.
// Also returns 64 R and 64 B of both pixels, for the pair sums.
struct LumaRound {
    __m256i e, o, re, ro, be, bo;
};
VOK_SUB_INLINE LumaRound lumaRound(__m256i r, __m256i g, __m256i b) {
    using namespace q14;
    const __m256i lo = words(64), hi = words(64 << 8);
    const __m256i re = _mm256_maddubs_epi16(r, lo), ro = _mm256_maddubs_epi16(r, hi);
    const __m256i be = _mm256_maddubs_epi16(b, lo), bo = _mm256_maddubs_epi16(b, hi);
    const auto sum = [&](__m256i r6, __m256i g6, __m256i b6) {
        return _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mulhrs_epi16(r6, words(2 * kR)), _mm256_mulhrs_epi16(g6, words(2 * kG))),
            _mm256_mulhrs_epi16(b6, words(2 * kB)));
    };
    return {sum(re, _mm256_maddubs_epi16(g, lo), be), sum(ro, _mm256_maddubs_epi16(g, hi), bo), re, ro, be, bo};
}
// ((d kU + 2^14) >> 15) >> 6: one rounded high half (K: kU or kV).
template <int K>
VOK_SUB_INLINE __m256i chromaRoundWords(__m256i d) {
    return _mm256_srai_epi16(_mm256_mulhrs_epi16(d, words(K)), 6);
}
// The same for U and V as chroma bytes.
VOK_SUB_INLINE __m256i chromaRound(__m256i dB, __m256i dR) {
    return chromaBytes(chromaRoundWords<q14::kU>(dB), chromaRoundWords<q14::kV>(dR));
}

// The pair rounding recipe: Y = L >> 6 (L at most 16321); DB = 64 (B0 + B1)
// - (L0 + L1) and DR likewise.
struct PairRound {
    template <bool Half>
    VOK_SUB_INLINE Out operator()(const uint8_t* p) const {
        const auto [r, g, b] = gather<Half, kPlaneR, kPlaneG, kPlaneB>(p);
        const LumaRound l = lumaRound(r, g, b);
        const __m256i ls = _mm256_add_epi16(l.e, l.o);
        return {joinLuma<6>(l.e, l.o), chromaRound(_mm256_sub_epi16(_mm256_add_epi16(l.be, l.bo), ls),
                                                   _mm256_sub_epi16(_mm256_add_epi16(l.re, l.ro), ls))};
    }
};

// The 2x2 rounding recipe over 32 pixels of rows 0 and 1: H = (sum of the
// four L) >> 1, the sum read unsigned (at most 65284); dB = 32 sum(B) - H,
// 32 sum(B) from byte multiply-adds of the pairs of each row (at most 32640).
// u and v are the offset-free chroma words of the 16 blocks (see chromaRound).
struct QuadOut {
    __m256i y0, y1, u, v;
};
template <bool Half>
VOK_SUB_INLINE QuadOut quadRound(const uint8_t* row0, const uint8_t* row1) {
    const auto [r0, g0, b0] = gather<Half, kPlaneR, kPlaneG, kPlaneB>(row0);
    const LumaRound l0 = lumaRound(r0, g0, b0);
    const auto [r1, g1, b1] = gather<Half, kPlaneR, kPlaneG, kPlaneB>(row1);
    const LumaRound l1 = lumaRound(r1, g1, b1);
    const __m256i h = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(l0.e, l0.o), _mm256_add_epi16(l1.e, l1.o)), 1);
    const __m256i k32 = _mm256_set1_epi8(32);
    const __m256i sb = _mm256_add_epi16(_mm256_maddubs_epi16(b0, k32), _mm256_maddubs_epi16(b1, k32));
    const __m256i sr = _mm256_add_epi16(_mm256_maddubs_epi16(r0, k32), _mm256_maddubs_epi16(r1, k32));
    return {blendLuma<6>(l0.e, l0.o), blendLuma<6>(l1.e, l1.o), chromaRoundWords<q14::kU>(_mm256_sub_epi16(sb, h)),
            chromaRoundWords<q14::kV>(_mm256_sub_epi16(sr, h))};
}

// ---- stores -----------------------------------------------------------------------

// With NT the whole 16-byte parts are stored non-temporally (simd::putBlock;
// 16-byte aligned destinations).
// The U and V bytes of 16 pairs or blocks (Half: 8) to their planes.
template <bool Half, bool NT>
VOK_SUB_INLINE void putChroma(uint8_t* u, uint8_t* v, __m256i uv) {
    if constexpr (Half) {
        const __m128i x = _mm256_castsi256_si128(uv);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u), x);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_unpackhi_epi64(x, x));
    } else {
        const __m256i x = _mm256_permute4x64_epi64(uv, 0xD8);
        simd::putBlock<NT>(u, _mm256_castsi256_si128(x));
        simd::putBlock<NT>(v, _mm256_extracti128_si256(x, 1));
    }
}
// Y, U and V planes of 16 pairs (Half: 8) starting at pair k.
template <bool Half, bool NT>
VOK_SUB_INLINE void putPlanes(uint8_t* const (&d)[3], std::ptrdiff_t k, const Out& o) {
    if constexpr (Half)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d[0] + 2 * k), _mm256_castsi256_si128(o.y));
    else
        simd::putBlock<NT>(d[0] + 2 * k, o.y);
    putChroma<Half, NT>(d[1] + k, d[2] + k, o.uv);
}
// Packed Y0 U Y1 V of 16 pairs (Half: 8) starting at pair k: the U and V of
// each lane interleaved, then beside the luma bytes.
template <bool Half>
VOK_SUB_INLINE void putYuyv(uint8_t* d, std::ptrdiff_t k, const Out& o) {
    const __m256i c = _mm256_shuffle_epi8(o.uv, _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,
                                                                 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
    // lo: pairs 0-3 | 8-11, hi: pairs 4-7 | 12-15.
    const __m256i lo = _mm256_unpacklo_epi8(o.y, c), hi = _mm256_unpackhi_epi8(o.y, c);
    simd::putBlock<false>(d + 4 * k, _mm256_permute2x128_si256(lo, hi, 0x20));
    if constexpr (!Half) simd::putBlock<false>(d + 4 * k + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
}

// ---- row walks --------------------------------------------------------------------

// How far ahead of a step its source is asked for.
inline constexpr std::ptrdiff_t kAhead = 1024;

// Pairs 0 .. pairs - 1 (a multiple of 8) of a C3 row by rule, stored by
// put(k, out, half) for the 16 pairs (or, at the end, 8) from pair k.
template <bool NT, class Rule, class Put>
VOK_SUB_INLINE void pairSteps(const uint8_t* src, std::ptrdiff_t pairs, const Rule& rule, const Put& put) {
    std::ptrdiff_t k = 0;
    for (; k + 16 <= pairs; k += 16) {
        prefetchLines<96>(src + 6 * k, kAhead);
        put(k, rule.template operator()<false>(src + 6 * k), std::false_type{});
    }
    if (k < pairs) put(k, rule.template operator()<true>(src + 6 * k), std::true_type{});
}

// The first blocks of blocks 0 .. blocks - 1 of a C3 row pair by the 2x2
// rounding recipe: 32 a step, then sixteen and eight once each if that many
// remain. With Prefetch the same bytes of the next row pair (a stride
// further than row 1) are asked for: the hardware prefetcher would only pick
// up each new row after its first misses. Wide (with NT, for 32-byte
// aligned destination rows) streams each 32-byte row of the double steps
// with one store. Returns the blocks converted.
template <bool NT, bool Prefetch = true, bool Wide = false>
VOK_SUB_INLINE std::ptrdiff_t quadSteps(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1,
                                        uint8_t* u, uint8_t* v, std::ptrdiff_t blocks) {
    static_assert(NT || !Wide);
    const auto put32 = [](uint8_t* p, __m256i x) {
        if constexpr (Wide)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(p), x);
        else
            simd::putBlock<NT>(p, x);
    };
    const std::ptrdiff_t next = 2 * (row1 - row0);
    std::ptrdiff_t b = 0;
    // Two steps at once: the U words of both pack into the 32 U bytes in
    // order after one qword permutation (lane 0 holds blocks 0-7 of each
    // step, lane 1 blocks 8-15), the V words likewise.
    for (; b + 32 <= blocks; b += 32) {
        if constexpr (Prefetch) {
            prefetchLines<192>(row0 + 6 * b, next);
            prefetchLines<192>(row1 + 6 * b, next);
        }
        const QuadOut a = quadRound<false>(row0 + 6 * b, row1 + 6 * b);
        put32(y0 + 2 * b, a.y0);
        put32(y1 + 2 * b, a.y1);
        const QuadOut c = quadRound<false>(row0 + 6 * b + 96, row1 + 6 * b + 96);
        put32(y0 + 2 * b + 32, c.y0);
        put32(y1 + 2 * b + 32, c.y1);
        const auto plane = [](__m256i p, __m256i q) { return _mm256_permute4x64_epi64(chromaBytes(p, q), 0xD8); };
        put32(u + b, plane(a.u, c.u));
        put32(v + b, plane(a.v, c.v));
    }
    if (b + 16 <= blocks) {
        if constexpr (Prefetch) {
            prefetchLines<96>(row0 + 6 * b, next);
            prefetchLines<96>(row1 + 6 * b, next);
        }
        const QuadOut o = quadRound<false>(row0 + 6 * b, row1 + 6 * b);
        simd::putBlock<NT>(y0 + 2 * b, o.y0);
        simd::putBlock<NT>(y1 + 2 * b, o.y1);
        putChroma<false, NT>(u + b, v + b, chromaBytes(o.u, o.v));
        b += 16;
    }
    if (b + 8 <= blocks) {
        const QuadOut o = quadRound<true>(row0 + 6 * b, row1 + 6 * b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + 2 * b), _mm256_castsi256_si128(o.y0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + 2 * b), _mm256_castsi256_si128(o.y1));
        putChroma<true, false>(u + b, v + b, chromaBytes(o.u, o.v));
        b += 8;
    }
    return b;
}

}  // namespace vok::yuv::sub

#undef VOK_SUB_INLINE
