// Building blocks of the BT.601 YCbCr decoders: the vector rules (16-bit
// lanes, every product floored on its own), the exact rules (32-bit integers),
// source layouts that yield Y, Cb and Cr per pixel (chroma replicated over its
// pair or group), destination layouts that take R, G and B bytes, and the
// spans that run a rule over a run of pixels of one row.
//
// A source or destination layout is a small struct of row pointers with:
//   kPlanes, p[kPlanes]          the row start of each plane;
//   offset(k, x)                 byte offset of pixel x in plane k;
//   load(x, ...), load16(x, t)   32 pixels from pixel x as bytes or widened,
//   or halves(x, h)              or as the raw bytes of 16 packed pairs
//                                (quadHalf(x): 8 pairs, one 16-pixel step);
//   store(x, ...)                (vector path; storeSplit for even/odd lanes,
//                                storeQuadHalf for one 16-pixel step);
//   sample/put(x, ...)           one pixel (exact path).
// A run of fewer than 32 pixels (16 in 16-pixel steps) left at the end goes
// through a stack staging block: only the bytes of those pixels are copied in
// and out, so no byte outside the region is read or written and the result
// equals that of a full block.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "frame/internal.h"
#include "ycbcr/block_stores.h"
#include "ycbcr/chop.h"
#include "ycbcr/coefficients.h"

namespace vok::ydec {

constexpr int kBlock = 32;  // pixels per vector block

struct Rgb8 {
    uint8_t r, g, b;
};

// 32 pixels of Y, Cb and Cr as zero-extended 16-bit lanes in two halves;
// packing half 0 with half 1 gives the bytes of a channel in one of two
// orders, chosen by the destination:
//  - Order::Pixel: pixel order. Half 0 holds pixels 0..7 | 16..23, half 1
//    pixels 8..15 | 24..31 (the order of the byte unpacks).
//  - Order::Quad: lane 0 holds pixels 0..3, 8..11, 16..19, 24..27 and lane 1
//    the other groups of four, so that two levels of in-lane unpacks give
//    four-byte pixels in memory order with no lane fix-up. Half 0 holds
//    pixels 0..3, 8..11 | 4..7, 12..15, half 1 the same 16 higher.
enum class Order { Pixel, Quad };

struct Samples16 {
    __m256i y[2], u[2], v[2];
};

// Pixel within a 32-pixel block of 16-bit lane i (0..7) of 128-bit lane L of
// half h.
template <Order O>
constexpr int pixelOf(int h, int lane, int i) {
    return O == Order::Pixel ? 16 * lane + 8 * h + i : 16 * h + 4 * lane + i + 4 * (i / 4);
}

// ---------------------------------------------------------------------------
// Vector rules. With d = Y - 16, u = Cb - 128, v = Cr - 128 each term is
// floor(a * k / 512): the high half of the signed product of a * 128 and k.
// Set S supplies the constants: positive green weights are subtracted
// (Q12, Q13), negative ones (Q13B) are added, the sign inside the floor.
// Round is added to the luma term, then each sum is shifted by Shift and
// saturated to a byte by the unsigned pack.
template <const ycc::VectorInverseSet& S, int Round, int Shift>
struct VectorRule {
    // A bias b with mulhi(d * 128 + b, luma) == floor(d * luma / 512) + Round
    // for every Y (all 256 are checked here), or -1 when there is none. With
    // one, Round rides on the constant that already offsets d * 128, and each
    // sum of terms needs only the shift.
    static constexpr int lumaBias() {
        if (Round == 0) return 0;
        for (int bias = 1; bias < 256; ++bias) {
            bool same = true;
            for (int y = 0; y < 256 && same; ++y) {
                const int d = (y - 16) * 128;
                same = d + bias <= 32767 && ((d + bias) * S.luma) >> 16 == ((d * S.luma) >> 16) + Round;
            }
            if (same) return bias;
        }
        return -1;
    }
    static constexpr int kBias = lumaBias() < 0 ? 0 : lumaBias();
    static constexpr bool kRoundInLuma = lumaBias() >= 0;

    // d * 128 (+ the bias) from the samples as signed bytes Y - 128 picked by
    // a multiply-add with 128: (Y - 128) * 128 + 112 * 128.
    static inline __m256i lumaScaled(__m256i sel, __m256i yx) {
        return _mm256_add_epi16(_mm256_maddubs_epi16(sel, yx), _mm256_set1_epi16((112 << 7) + kBias));
    }

    static inline void half(__m256i y16, __m256i u16, __m256i v16, __m256i& r, __m256i& g,
                            __m256i& b) {
        const __m256i d = _mm256_sub_epi16(_mm256_slli_epi16(y16, 7), _mm256_set1_epi16((16 << 7) - kBias));
        const __m256i u = _mm256_sub_epi16(_mm256_slli_epi16(u16, 7), _mm256_set1_epi16(128 << 7));
        const __m256i v = _mm256_sub_epi16(_mm256_slli_epi16(v16, 7), _mm256_set1_epi16(128 << 7));
        __m256i l = _mm256_mulhi_epi16(d, _mm256_set1_epi16(S.luma));
        if constexpr (!kRoundInLuma) l = _mm256_add_epi16(l, _mm256_set1_epi16(Round));
        const __m256i tu = _mm256_mulhi_epi16(u, _mm256_set1_epi16(S.cbG));
        const __m256i tv = _mm256_mulhi_epi16(v, _mm256_set1_epi16(S.crG));
        __m256i gs;
        if constexpr (S.cbG < 0)
            gs = _mm256_add_epi16(_mm256_add_epi16(l, tv), tu);
        else
            gs = _mm256_sub_epi16(l, _mm256_add_epi16(tu, tv));
        r = _mm256_srai_epi16(_mm256_add_epi16(l, _mm256_mulhi_epi16(v, _mm256_set1_epi16(S.crR))),
                              Shift);
        g = _mm256_srai_epi16(gs, Shift);
        b = _mm256_srai_epi16(_mm256_add_epi16(l, _mm256_mulhi_epi16(u, _mm256_set1_epi16(S.cbB))),
                              Shift);
    }

    // (s + Round) >> Shift on the sums of the terms (the luma term of which
    // already holds Round when kRoundInLuma): otherwise one rounding
    // multiply, (s * 2^(15 - Shift) + 2^14) >> 15, when Round is half the
    // divisor.
    static inline __m256i scale(__m256i s) {
        if constexpr (kRoundInLuma)
            return _mm256_srai_epi16(s, Shift);
        else if constexpr (Round == (1 << (Shift - 1)))
            return _mm256_mulhrs_epi16(s, _mm256_set1_epi16(int16_t(1 << (15 - Shift))));
        else if constexpr (Round == 0)
            return _mm256_srai_epi16(s, Shift);
        else
            return _mm256_srai_epi16(_mm256_add_epi16(s, _mm256_set1_epi16(Round)), Shift);
    }

    // Whether the packed pairs take their samples as unsigned bytes: a
    // multiply-add of the bytes with 64 gives a sample * 64, and doubled
    // weights then give the same products as the scaled samples * 128 with
    // the weights. That needs every doubled weight to fit a signed word and
    // an even luma bias.
    static constexpr bool kUnsignedPairs = [] {
        for (int k : {S.luma, S.crR, S.cbG, S.crG, S.cbB})
            if (2 * (k < 0 ? -k : k) > 32767) return false;
        return kBias % 2 == 0;
    }();

    // 16 pixels of packed 4:2:2 (eight pairs of four bytes, byte C1 of a pair
    // the first chroma sample, C2 the second, Y0/Y1 the lumas) to R, G, B in
    // 16-bit lanes in pixel order. The chroma terms are computed once per
    // pair and then copied to both pixels: they are the same for both.
    template <class Src>
    static inline void pairsHalf(__m256i h, __m256i& r, __m256i& g, __m256i& b) {
        constexpr bool cbFirst = Src::kCb < Src::kCr;  // Cb in the pair's first 16 bits
        constexpr int yLow = Src::kY0 == 0 ? 1 : 0;     // Y in the low byte of each 16 bits
        // dy: d * 128 (+ the bias); c: per pair, 16 bits of the first chroma
        // sample a * 128 and 16 of the second (a = c - 128). With unsigned
        // samples both are halved against doubled weights.
        __m256i dy, c;
        if constexpr (kUnsignedPairs) {
            // A signed selector of 64, which the multiply-add may take from
            // memory (only its signed operand can come from there).
            const __m256i selY = _mm256_set1_epi16(yLow ? 0x0040 : 0x4000);
            const __m256i selC = _mm256_set1_epi16(yLow ? 0x4000 : 0x0040);
            dy = _mm256_add_epi16(_mm256_maddubs_epi16(h, selY), _mm256_set1_epi16(kBias / 2 - (16 << 6)));
            c = _mm256_sub_epi16(_mm256_maddubs_epi16(h, selC), _mm256_set1_epi16(128 << 6));
        } else {
            // Bytes as signed c - 128: a multiply-add with 128 (unsigned)
            // gives (c - 128) * 128 in the 16-bit lane of each byte selected.
            const __m256i hx = _mm256_xor_si256(h, _mm256_set1_epi8(char(0x80)));
            const __m256i selY = _mm256_set1_epi16(yLow ? 0x0080 : int16_t(0x8000));
            const __m256i selC = _mm256_set1_epi16(yLow ? int16_t(0x8000) : 0x0080);
            dy = lumaScaled(selY, hx);
            c = _mm256_maddubs_epi16(selC, hx);
        }
        constexpr int wf = kUnsignedPairs ? 2 : 1;
        const __m256i l = _mm256_mulhi_epi16(dy, _mm256_set1_epi16(int16_t(wf * S.luma)));
        auto perPair = [](int first, int second) {
            return _mm256_set1_epi32(int32_t(uint16_t(wf * first)) | (int32_t(uint16_t(wf * second)) << 16));
        };
        // t: the B and R terms of each pair (Cb -> B, Cr -> R), in the order of the samples.
        const __m256i t = _mm256_mulhi_epi16(c, cbFirst ? perPair(S.cbB, S.crR) : perPair(S.crR, S.cbB));
        const __m256i gt = _mm256_mulhi_epi16(c, cbFirst ? perPair(S.cbG, S.crG) : perPair(S.crG, S.cbG));
        // Both green terms summed into both 16-bit halves of the pair.
        const __m256i swap = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,
                                              2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
        const __m256i lo = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13,
                                            0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13);
        const __m256i gs = _mm256_add_epi16(gt, _mm256_shuffle_epi8(gt, swap));
        const __m256i tFirst = _mm256_shuffle_epi8(t, lo);
        const __m256i tSecond = _mm256_shuffle_epi8(t, _mm256_add_epi8(lo, _mm256_set1_epi8(2)));
        const __m256i tb = cbFirst ? tFirst : tSecond, tr = cbFirst ? tSecond : tFirst;
        r = scale(_mm256_add_epi16(l, tr));
        g = scale(S.cbG < 0 ? _mm256_add_epi16(l, gs) : _mm256_sub_epi16(l, gs));
        b = scale(_mm256_add_epi16(l, tb));
    }

    // 32 pixels of packed 4:2:2 in two halves (see pairsHalf) to bytes.
    template <class Src>
    static inline void convertPairs(const __m256i h[2], __m256i& r, __m256i& g, __m256i& b) {
        __m256i rl, gl, bl, rh, gh, bh;
        pairsHalf<Src>(h[0], rl, gl, bl);
        pairsHalf<Src>(h[1], rh, gh, bh);
        r = _mm256_packus_epi16(rl, rh);
        g = _mm256_packus_epi16(gl, gh);
        b = _mm256_packus_epi16(bl, bh);
    }

    // 32 pixels of Y, Cb, Cr bytes to R, G, B bytes, in the same order. The
    // samples are taken as signed bytes c - 128, and a multiply-add with 128
    // picks the even (or the odd) bytes of each 16-bit lane already scaled:
    // the even and the odd pixels are converted apart and merged after the
    // saturating pack.
    static inline void convertBytes(__m256i y, __m256i u, __m256i v, __m256i& r, __m256i& g,
                                    __m256i& b) {
        const __m256i sign = _mm256_set1_epi8(char(0x80));
        const __m256i yx = _mm256_xor_si256(y, sign), ux = _mm256_xor_si256(u, sign),
                      vx = _mm256_xor_si256(v, sign);
        __m256i rr[2], gg[2], bb[2];
        for (int i = 0; i < 2; ++i) {
            const __m256i sel = _mm256_set1_epi16(i ? int16_t(0x8000) : 0x0080);
            const __m256i cu = _mm256_maddubs_epi16(sel, ux), cv = _mm256_maddubs_epi16(sel, vx);
            const __m256i l = _mm256_mulhi_epi16(lumaScaled(sel, yx), _mm256_set1_epi16(S.luma));
            const __m256i tu = _mm256_mulhi_epi16(cu, _mm256_set1_epi16(S.cbG));
            const __m256i tv = _mm256_mulhi_epi16(cv, _mm256_set1_epi16(S.crG));
            const __m256i gs = S.cbG < 0 ? _mm256_add_epi16(_mm256_add_epi16(l, tv), tu)
                                         : _mm256_sub_epi16(l, _mm256_add_epi16(tu, tv));
            rr[i] = scale(_mm256_add_epi16(l, _mm256_mulhi_epi16(cv, _mm256_set1_epi16(S.crR))));
            gg[i] = scale(gs);
            bb[i] = scale(_mm256_add_epi16(l, _mm256_mulhi_epi16(cu, _mm256_set1_epi16(S.cbB))));
        }
        // Per lane: the eight even pixels of the input lane, then the eight odd ones.
        r = _mm256_packus_epi16(rr[0], rr[1]);
        g = _mm256_packus_epi16(gg[0], gg[1]);
        b = _mm256_packus_epi16(bb[0], bb[1]);
    }

    // 32 pixels of 4:2:2 whose two pixels of a pair share u and v: the luma
    // bytes y (pixel order), and cu, cv the chroma of pairs 0..7 | 8..15 as
    // (c - 128) * 128 in 16-bit lanes. The even and the odd pixels of each
    // lane are converted apart against the same chroma terms (one per pair),
    // as in convertBytes.
    static inline void convertPairBytes(__m256i y, __m256i cu, __m256i cv, __m256i& r, __m256i& g,
                                        __m256i& b) {
        const __m256i yx = _mm256_xor_si256(y, _mm256_set1_epi8(char(0x80)));
        const __m256i tu = _mm256_mulhi_epi16(cu, _mm256_set1_epi16(S.cbG));
        const __m256i tv = _mm256_mulhi_epi16(cv, _mm256_set1_epi16(S.crG));
        const __m256i tr = _mm256_mulhi_epi16(cv, _mm256_set1_epi16(S.crR));
        const __m256i tb = _mm256_mulhi_epi16(cu, _mm256_set1_epi16(S.cbB));
        const __m256i tg = _mm256_add_epi16(tu, tv);
        __m256i rr[2], gg[2], bb[2];
        for (int i = 0; i < 2; ++i) {
            const __m256i sel = _mm256_set1_epi16(i ? int16_t(0x8000) : 0x0080);
            const __m256i l = _mm256_mulhi_epi16(lumaScaled(sel, yx), _mm256_set1_epi16(S.luma));
            rr[i] = scale(_mm256_add_epi16(l, tr));
            gg[i] = scale(S.cbG < 0 ? _mm256_add_epi16(l, tg) : _mm256_sub_epi16(l, tg));
            bb[i] = scale(_mm256_add_epi16(l, tb));
        }
        r = _mm256_packus_epi16(rr[0], rr[1]);
        g = _mm256_packus_epi16(gg[0], gg[1]);
        b = _mm256_packus_epi16(bb[0], bb[1]);
    }

    // 32 pixels of widened samples to R, G, B bytes (in the samples' order).
    static inline void convert(const Samples16& t, __m256i& r, __m256i& g, __m256i& b) {
        __m256i rl, gl, bl, rh, gh, bh;
        half(t.y[0], t.u[0], t.v[0], rl, gl, bl);
        half(t.y[1], t.u[1], t.v[1], rh, gh, bh);
        r = _mm256_packus_epi16(rl, rh);
        g = _mm256_packus_epi16(gl, gh);
        b = _mm256_packus_epi16(bl, bh);
    }
};

using VectorQ12 = VectorRule<ycc::Bt601StudioInverseQ12, 4, 3>;
using VectorQ13 = VectorRule<ycc::Bt601StudioInverseQ13, 8, 4>;
using VectorQ13B = VectorRule<ycc::Bt601StudioInverseQ13B, 0, 4>;

// ---------------------------------------------------------------------------
// Exact rules: 32-bit sums in 16 fractional bits, saturated through the clamp
// table from its zero point.
template <const ycc::InverseSet& S, int C>
struct ExactRule {
    static inline Rgb8 pixel(int y, int cb, int cr) {
        const ycc::Rgb32 t = ycc::inverseExact(S, y, cb, cr, C);
        return {chopByte(t.r), chopByte(t.g), chopByte(t.b)};
    }
    // The same rule on eight pixels of Y, Cb, Cr in 32-bit lanes (exact
    // products), each result clamped to 0..255 like the clamp table does.
    static inline void lanes32(__m256i y, __m256i cb, __m256i cr, __m256i& r, __m256i& g,
                               __m256i& b) {
        const __m256i d = _mm256_sub_epi32(y, _mm256_set1_epi32(16));
        const __m256i u = _mm256_sub_epi32(cb, _mm256_set1_epi32(128));
        const __m256i v = _mm256_sub_epi32(cr, _mm256_set1_epi32(128));
        const __m256i l = _mm256_add_epi32(_mm256_mullo_epi32(d, _mm256_set1_epi32(S.luma)),
                                           _mm256_set1_epi32(C));
        auto out = [](__m256i sum) {
            const __m256i q = _mm256_srai_epi32(sum, 16);
            return _mm256_min_epi32(_mm256_max_epi32(q, _mm256_setzero_si256()), _mm256_set1_epi32(255));
        };
        r = out(_mm256_add_epi32(l, _mm256_mullo_epi32(v, _mm256_set1_epi32(S.crR))));
        g = out(_mm256_add_epi32(_mm256_add_epi32(l, _mm256_mullo_epi32(u, _mm256_set1_epi32(S.cbG))),
                                 _mm256_mullo_epi32(v, _mm256_set1_epi32(S.crG))));
        b = out(_mm256_add_epi32(l, _mm256_mullo_epi32(u, _mm256_set1_epi32(S.cbB))));
    }
};
using ExactA = ExactRule<ycc::Bt601StudioInverseA, 32768>;          // rounded
using ExactInverse = ExactRule<ycc::Bt601StudioInverse, 32768>;     // rounded
using ExactInverseTrunc = ExactRule<ycc::Bt601StudioInverse, 0>;    // truncated
using ExactC = ExactRule<ycc::Bt601StudioInverseC, 32768>;          // rounded

// Bt601StudioInverse with its offsets and rounding folded into one constant
// per channel, on the uncentred samples (leans slightly below truncation).
struct ExactFolded {
    static inline Rgb8 pixel(int y, int cb, int cr) {
        constexpr auto& s = ycc::Bt601StudioInverse;
        const int l = s.luma * y;
        return {chopByte((l + s.crR * cr + ycc::kFoldedR) >> 16),
                chopByte((l + s.cbG * cb + s.crG * cr + ycc::kFoldedG) >> 16),
                chopByte((l + s.cbB * cb + ycc::kFoldedB) >> 16)};
    }
};

// ---------------------------------------------------------------------------
// Byte shuffles between three interleaved channels and three channel vectors,
// per 128-bit lane (16 pixels = 48 bytes in three 16-byte chunks).

// Mask that gathers channel ch of 16 pixels from chunk k of 48 interleaved
// bytes (pixel i, channel ch at byte 3i + ch).
constexpr uint8_t gatherIndex(int ch, int k, int i) {
    const int pos = 3 * i + ch;
    return pos / 16 == k ? uint8_t(pos % 16) : uint8_t(0x80);
}
// Mask that scatters channel ch of 16 pixels into chunk k of the output.
constexpr uint8_t scatterIndex(int ch, int k, int j) {
    const int pos = 16 * k + j;
    return pos % 3 == ch ? uint8_t(pos / 3) : uint8_t(0x80);
}
template <uint8_t (*F)(int, int, int), int Ch, int K>
inline __m256i mask3() {
    alignas(32) static constexpr uint8_t m[32] = {
        F(Ch, K, 0),  F(Ch, K, 1),  F(Ch, K, 2),  F(Ch, K, 3),  F(Ch, K, 4),  F(Ch, K, 5),
        F(Ch, K, 6),  F(Ch, K, 7),  F(Ch, K, 8),  F(Ch, K, 9),  F(Ch, K, 10), F(Ch, K, 11),
        F(Ch, K, 12), F(Ch, K, 13), F(Ch, K, 14), F(Ch, K, 15), F(Ch, K, 0),  F(Ch, K, 1),
        F(Ch, K, 2),  F(Ch, K, 3),  F(Ch, K, 4),  F(Ch, K, 5),  F(Ch, K, 6),  F(Ch, K, 7),
        F(Ch, K, 8),  F(Ch, K, 9),  F(Ch, K, 10), F(Ch, K, 11), F(Ch, K, 12), F(Ch, K, 13),
        F(Ch, K, 14), F(Ch, K, 15)};
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

// 96 bytes of 32 three-channel pixels to three channel vectors.
inline void deinterleave3(const uint8_t* p, __m256i& c0, __m256i& c1, __m256i& c2) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
    // Lane 0 of x0..x2 holds bytes 0..47 (pixels 0..15), lane 1 bytes 48..95.
    const __m256i x0 = _mm256_permute2x128_si256(a, b, 0x30);
    const __m256i x1 = _mm256_permute2x128_si256(a, c, 0x21);
    const __m256i x2 = _mm256_permute2x128_si256(b, c, 0x30);
    auto gather = [&](auto m0, auto m1, auto m2) {
        return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(x0, m0), _mm256_shuffle_epi8(x1, m1)),
                               _mm256_shuffle_epi8(x2, m2));
    };
    c0 = gather(mask3<gatherIndex, 0, 0>(), mask3<gatherIndex, 0, 1>(), mask3<gatherIndex, 0, 2>());
    c1 = gather(mask3<gatherIndex, 1, 0>(), mask3<gatherIndex, 1, 1>(), mask3<gatherIndex, 1, 2>());
    c2 = gather(mask3<gatherIndex, 2, 0>(), mask3<gatherIndex, 2, 1>(), mask3<gatherIndex, 2, 2>());
}

using simd::put32;

// Three channel vectors of 32 pixels to 96 interleaved bytes (Stream:
// non-temporal stores, p 32-byte aligned).
template <bool Stream = false>
inline void interleave3(uint8_t* p, __m256i c0, __m256i c1, __m256i c2) {
    auto chunk = [&](auto m0, auto m1, auto m2) {
        return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(c0, m0), _mm256_shuffle_epi8(c1, m1)),
                               _mm256_shuffle_epi8(c2, m2));
    };
    // o_k: lane 0 = output bytes 16k..16k+15, lane 1 = bytes 48 + 16k ...
    const __m256i o0 = chunk(mask3<scatterIndex, 0, 0>(), mask3<scatterIndex, 1, 0>(),
                             mask3<scatterIndex, 2, 0>());
    const __m256i o1 = chunk(mask3<scatterIndex, 0, 1>(), mask3<scatterIndex, 1, 1>(),
                             mask3<scatterIndex, 2, 1>());
    const __m256i o2 = chunk(mask3<scatterIndex, 0, 2>(), mask3<scatterIndex, 1, 2>(),
                             mask3<scatterIndex, 2, 2>());
    put32<Stream>(p, _mm256_permute2x128_si256(o0, o1, 0x20));
    put32<Stream>(p + 32, _mm256_permute2x128_si256(o2, o0, 0x30));
    put32<Stream>(p + 64, _mm256_permute2x128_si256(o1, o2, 0x31));
}

// Four channel vectors of 32 pixels to the four 32-byte vectors of their 128
// interleaved bytes, in memory order.
template <Order O>
inline void interleave4(__m256i o[4], __m256i c0, __m256i c1, __m256i c2, __m256i c3) {
    const __m256i lo01 = _mm256_unpacklo_epi8(c0, c1), hi01 = _mm256_unpackhi_epi8(c0, c1);
    const __m256i lo23 = _mm256_unpacklo_epi8(c2, c3), hi23 = _mm256_unpackhi_epi8(c2, c3);
    const __m256i q0 = _mm256_unpacklo_epi16(lo01, lo23), q1 = _mm256_unpackhi_epi16(lo01, lo23);
    const __m256i q2 = _mm256_unpacklo_epi16(hi01, hi23), q3 = _mm256_unpackhi_epi16(hi01, hi23);
    if constexpr (O == Order::Quad) {
        // Already pixels 0..7, 8..15, 16..23, 24..31.
        o[0] = q0, o[1] = q1, o[2] = q2, o[3] = q3;
        return;
    }
    // q0: pixels 0..3 | 16..19, q1: 4..7 | 20..23, q2: 8..11 | 24..27, q3: 12..15 | 28..31.
    o[0] = _mm256_permute2x128_si256(q0, q1, 0x20);
    o[1] = _mm256_permute2x128_si256(q2, q3, 0x20);
    o[2] = _mm256_permute2x128_si256(q0, q1, 0x31);
    o[3] = _mm256_permute2x128_si256(q2, q3, 0x31);
}

inline __m256i load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// ---------------------------------------------------------------------------
// Sources.

// Three full-resolution planes Y, Cb, Cr.
struct SrcPlanar444 {
    static constexpr int kPlanes = 3;
    const uint8_t* p[3];
    static constexpr std::ptrdiff_t offset(int, std::ptrdiff_t x) { return x; }
    void load(std::ptrdiff_t x, __m256i& y, __m256i& u, __m256i& v) const {
        y = load32(p[0] + x);
        u = load32(p[1] + x);
        v = load32(p[2] + x);
    }
    void sample(std::ptrdiff_t x, int& y, int& cb, int& cr) const {
        y = p[0][x];
        cb = p[1][x];
        cr = p[2][x];
    }
};

// Pixel order Y, Cb, Cr, three bytes per pixel.
struct SrcPixel444 {
    static constexpr int kPlanes = 1;
    const uint8_t* p[1];
    static constexpr std::ptrdiff_t offset(int, std::ptrdiff_t x) { return 3 * x; }
    void load(std::ptrdiff_t x, __m256i& y, __m256i& u, __m256i& v) const {
        deinterleave3(p[0] + 3 * x, y, u, v);
    }
    void sample(std::ptrdiff_t x, int& y, int& cb, int& cr) const {
        y = p[0][3 * x];
        cb = p[0][3 * x + 1];
        cr = p[0][3 * x + 2];
    }
};

// Full-width Y plane, Cb and Cr planes subsampled horizontally by 2^Sub
// (1: 4:2:2 pairs, 2: 4:1:1 groups of four). The exact path takes the chroma
// of group min(x >> Sub, lastGroup), so pixels after the last complete group
// use that group's chroma.
template <int Sub>
struct SrcPlanarSub {
    static constexpr int kPlanes = 3;
    const uint8_t* p[3];
    std::ptrdiff_t lastGroup;
    static constexpr std::ptrdiff_t offset(int k, std::ptrdiff_t x) { return k == 0 ? x : x >> Sub; }
    // Byte 2i of lane L of half h takes the chroma sample of that lane's
    // pixel, byte 2i + 1 is cleared: replicated, zero-extended chroma.
    template <Order O>
    static constexpr uint8_t chromaIndex(int h, int j) {
        return j % 2 ? uint8_t(0x80) : uint8_t(pixelOf<O>(h, j / 16, (j % 16) / 2) >> Sub);
    }
    template <Order O, int H>
    static inline __m256i chromaMask() {
        alignas(32) static constexpr uint8_t m[32] = {
            chromaIndex<O>(H, 0),  chromaIndex<O>(H, 1),  chromaIndex<O>(H, 2),  chromaIndex<O>(H, 3),
            chromaIndex<O>(H, 4),  chromaIndex<O>(H, 5),  chromaIndex<O>(H, 6),  chromaIndex<O>(H, 7),
            chromaIndex<O>(H, 8),  chromaIndex<O>(H, 9),  chromaIndex<O>(H, 10), chromaIndex<O>(H, 11),
            chromaIndex<O>(H, 12), chromaIndex<O>(H, 13), chromaIndex<O>(H, 14), chromaIndex<O>(H, 15),
            chromaIndex<O>(H, 16), chromaIndex<O>(H, 17), chromaIndex<O>(H, 18), chromaIndex<O>(H, 19),
            chromaIndex<O>(H, 20), chromaIndex<O>(H, 21), chromaIndex<O>(H, 22), chromaIndex<O>(H, 23),
            chromaIndex<O>(H, 24), chromaIndex<O>(H, 25), chromaIndex<O>(H, 26), chromaIndex<O>(H, 27),
            chromaIndex<O>(H, 28), chromaIndex<O>(H, 29), chromaIndex<O>(H, 30), chromaIndex<O>(H, 31)};
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
    }
    // The 32 >> Sub chroma samples of a block, in both lanes.
    static inline __m256i chromaBytes(const uint8_t* c) {
        if constexpr (Sub == 1)
            return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
        else
            return _mm256_broadcastsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)));
    }
    template <Order O>
    void load16(std::ptrdiff_t x, Samples16& t) const {
        __m256i y = load32(p[0] + x);
        if constexpr (O == Order::Quad) y = _mm256_permutevar8x32_epi32(y, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
        const __m256i z = _mm256_setzero_si256();
        const __m256i cb = chromaBytes(p[1] + (x >> Sub)), cr = chromaBytes(p[2] + (x >> Sub));
        t.y[0] = _mm256_unpacklo_epi8(y, z);
        t.y[1] = _mm256_unpackhi_epi8(y, z);
        t.u[0] = _mm256_shuffle_epi8(cb, chromaMask<O, 0>());
        t.u[1] = _mm256_shuffle_epi8(cb, chromaMask<O, 1>());
        t.v[0] = _mm256_shuffle_epi8(cr, chromaMask<O, 0>());
        t.v[1] = _mm256_shuffle_epi8(cr, chromaMask<O, 1>());
    }
    // 4:2:2 only: the 32 luma bytes from x and the chroma of its 16 pairs,
    // pairs 0..7 in lane 0 and 8..15 in lane 1, as (c - 128) * 128.
    void pairBytes(std::ptrdiff_t x, __m256i& y, __m256i& cu, __m256i& cv) const
        requires(Sub == 1)
    {
        auto centred = [](const uint8_t* c) {
            const __m256i w = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
            return _mm256_sub_epi16(_mm256_slli_epi16(w, 7), _mm256_set1_epi16(128 << 7));
        };
        y = load32(p[0] + x);
        cu = centred(p[1] + (x >> 1));
        cv = centred(p[2] + (x >> 1));
    }
    void sample(std::ptrdiff_t x, int& y, int& cb, int& cr) const {
        const std::ptrdiff_t g = (x >> Sub) < lastGroup ? (x >> Sub) : lastGroup;
        y = p[0][x];
        cb = p[1][g];
        cr = p[2][g];
    }
};

// Packed 4:2:2: pair k in bytes 4k..4k+3, with Y of its first pixel at
// byte Y0, Cb at CB, Y of its second pixel at Y1 and Cr at CR.
template <int Y0, int CB, int Y1, int CR>
struct SrcPacked422 {
    static constexpr int kPlanes = 1;
    static constexpr int kY0 = Y0, kCb = CB, kY1 = Y1, kCr = CR;
    const uint8_t* p[1];
    static constexpr std::ptrdiff_t offset(int, std::ptrdiff_t x) { return 2 * x; }
    // The 64 bytes of pixels x .. x + 31 as two halves of eight whole pairs.
    // Pixel order: each half is one lane of the first 32 bytes and the same
    // lane of the next 32. Quad order: each half is 32 bytes with their
    // middle quadwords swapped. Either way the pairs of a lane keep their
    // byte layout.
    template <Order O>
    void halves(std::ptrdiff_t x, __m256i h[2]) const {
        const __m256i a = load32(p[0] + 2 * x), b = load32(p[0] + 2 * x + 32);
        h[0] = O == Order::Pixel ? _mm256_permute2x128_si256(a, b, 0x20) : _mm256_permute4x64_epi64(a, 0xD8);
        h[1] = O == Order::Pixel ? _mm256_permute2x128_si256(a, b, 0x31) : _mm256_permute4x64_epi64(b, 0xD8);
    }
    // The 32 bytes of pixels x .. x + 15 as one Quad-order half (lane 0:
    // pixels 0..3, 8..11, lane 1: 4..7, 12..15).
    __m256i quadHalf(std::ptrdiff_t x) const { return _mm256_permute4x64_epi64(load32(p[0] + 2 * x), 0xD8); }
    void sample(std::ptrdiff_t x, int& y, int& cb, int& cr) const {
        const uint8_t* q = p[0] + 4 * (x >> 1);
        y = q[(x & 1) ? Y1 : Y0];
        cb = q[CB];
        cr = q[CR];
    }
};
using SrcYCbCr422 = SrcPacked422<0, 1, 2, 3>;
using SrcYCrCb422 = SrcPacked422<0, 3, 2, 1>;
using SrcCbYCr422 = SrcPacked422<1, 0, 3, 2>;

// The last pixel of an odd-width packed row, a half pair holding the first two
// bytes of the order: its Y and one chroma byte. With ownBoth that byte is
// both Cb and Cr; otherwise it keeps its own role and the other chroma comes
// from the previous pair.
template <class Src>
inline void halfPair(const Src& s, std::ptrdiff_t x, bool ownBoth, int& y, int& cb, int& cr) {
    const uint8_t* q = s.p[0] + 2 * x;
    y = q[Src::kY0];
    const int own = q[1 - Src::kY0];
    if (ownBoth) {
        cb = cr = own;
        return;
    }
    int py;
    s.sample(x - 1, py, cb, cr);
    (Src::kCb < 2 ? cb : cr) = own;
}

// ---------------------------------------------------------------------------
// Destinations.

enum class Alpha { None, Fill };

// Pixel order, Channels bytes per pixel: R, G, B (or B, G, R when Bgr), then
// for four channels alphaValue. Stream: rows that start 32-byte aligned,
// written with non-temporal stores (whole blocks only, whose 32 * Channels
// bytes keep the alignment; the frame fences them before returning) and
// their source fetched ahead.
template <bool Bgr, int Channels, Alpha A, bool Stream = false>
struct DstPixel {
    static_assert((Channels == 3) == (A == Alpha::None));
    static constexpr int kPlanes = 1;
    static constexpr int kChannels = Channels;
    static constexpr bool kStream = Stream;
    static constexpr Order kOrder = Channels == 4 ? Order::Quad : Order::Pixel;
    using Plain = DstPixel<Bgr, Channels, A>;
    using Streamed = DstPixel<Bgr, Channels, A, true>;
    uint8_t* p[1];
    uint8_t alpha;
    static constexpr std::ptrdiff_t offset(int, std::ptrdiff_t x) { return Channels * x; }
    Plain plain() const { return {{p[0]}, alpha}; }
    Streamed streamed() const { return {{p[0]}, alpha}; }
    void store(std::ptrdiff_t x, __m256i r, __m256i g, __m256i b) const {
        const __m256i c0 = Bgr ? b : r, c2 = Bgr ? r : b;
        uint8_t* q = p[0] + Channels * x;
        if constexpr (Channels == 3) {
            interleave3<Stream>(q, c0, g, c2);
        } else {
            __m256i o[4];
            interleave4<kOrder>(o, c0, g, c2, _mm256_set1_epi8(char(alpha)));
            for (int i = 0; i < 4; ++i) put32<Stream>(q + 32 * i, o[i]);
        }
    }
    // The same from channel vectors whose lanes hold the even pixels of the
    // lane's Quad-order input, then its odd pixels: one more level of
    // unpacks merges them.
    void storeSplit(std::ptrdiff_t x, __m256i r, __m256i g, __m256i b) const
        requires(Channels == 4)
    {
        const __m256i c0 = Bgr ? b : r, c2 = Bgr ? r : b, a = _mm256_set1_epi8(char(alpha));
        // Even pixels of lane 0: 0, 2, 8, 10, 16, 18, 24, 26; odd ones one higher (lane 1: + 4).
        const __m256i e01 = _mm256_unpacklo_epi8(c0, g), o01 = _mm256_unpackhi_epi8(c0, g);
        const __m256i e23 = _mm256_unpacklo_epi8(c2, a), o23 = _mm256_unpackhi_epi8(c2, a);
        const __m256i eLo = _mm256_unpacklo_epi16(e01, e23), eHi = _mm256_unpackhi_epi16(e01, e23);
        const __m256i oLo = _mm256_unpacklo_epi16(o01, o23), oHi = _mm256_unpackhi_epi16(o01, o23);
        uint8_t* q = p[0] + 4 * x;
        put32<Stream>(q, _mm256_unpacklo_epi32(eLo, oLo));
        put32<Stream>(q + 32, _mm256_unpackhi_epi32(eLo, oLo));
        put32<Stream>(q + 64, _mm256_unpacklo_epi32(eHi, oHi));
        put32<Stream>(q + 96, _mm256_unpackhi_epi32(eHi, oHi));
    }
    // 16 pixels from R, G, B words in the order of one Quad-order half:
    // packs pair channel 0 with channel 2 and G with the alpha words, so one
    // byte and one word interleave give the 64 bytes in memory order.
    void storeQuadHalf(std::ptrdiff_t x, __m256i r, __m256i g, __m256i b) const
        requires(Channels == 4)
    {
        const __m256i c02 = _mm256_packus_epi16(Bgr ? b : r, Bgr ? r : b);
        const __m256i c1a = _mm256_packus_epi16(g, _mm256_set1_epi16(alpha));
        const __m256i c01 = _mm256_unpacklo_epi8(c02, c1a), c23 = _mm256_unpackhi_epi8(c02, c1a);
        uint8_t* q = p[0] + 4 * x;
        put32<Stream>(q, _mm256_unpacklo_epi16(c01, c23));
        put32<Stream>(q + 32, _mm256_unpackhi_epi16(c01, c23));
    }
    void put(std::ptrdiff_t x, Rgb8 c) const {
        uint8_t* q = p[0] + Channels * x;
        q[0] = Bgr ? c.b : c.r;
        q[1] = c.g;
        q[2] = Bgr ? c.r : c.b;
        if constexpr (A == Alpha::Fill) q[3] = alpha;
    }
};

// Three planes R, G, B.
struct DstPlanar {
    static constexpr int kPlanes = 3;
    static constexpr Order kOrder = Order::Pixel;
    uint8_t* p[3];
    static constexpr std::ptrdiff_t offset(int, std::ptrdiff_t x) { return x; }
    void store(std::ptrdiff_t x, __m256i r, __m256i g, __m256i b) const {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p[0] + x), r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p[1] + x), g);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p[2] + x), b);
    }
    void put(std::ptrdiff_t x, Rgb8 c) const {
        p[0][x] = c.r;
        p[1][x] = c.g;
        p[2][x] = c.b;
    }
};

// ---------------------------------------------------------------------------
// Spans.

// Puts the eight even pixels of each lane, then its eight odd ones, back in
// pixel order.
inline __m256i evenOddMerge() {
    return _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3,
                            11, 4, 12, 5, 13, 6, 14, 7, 15);
}

// One block of 32 pixels from x: packed pairs with chroma terms per pair,
// widened samples, or bytes converted as even and odd pixels.
template <class Rule, class Src, class Dst>
inline void block(const Src& s, const Dst& d, std::ptrdiff_t x) {
    constexpr Order O = Dst::kOrder;
    __m256i r, g, b;
    if constexpr (requires(__m256i* h) { s.template halves<O>(x, h); }) {
        __m256i h[2];
        s.template halves<O>(x, h);
        Rule::template convertPairs<Src>(h, r, g, b);
        d.store(x, r, g, b);
    } else if constexpr (O == Order::Pixel && requires(__m256i v) { s.pairBytes(x, v, v, v); }) {
        __m256i y, u, v;
        s.pairBytes(x, y, u, v);
        Rule::convertPairBytes(y, u, v, r, g, b);
        d.store(x, _mm256_shuffle_epi8(r, evenOddMerge()), _mm256_shuffle_epi8(g, evenOddMerge()),
                _mm256_shuffle_epi8(b, evenOddMerge()));
    } else if constexpr (requires(Samples16& t) { s.template load16<O>(x, t); }) {
        Samples16 t;
        s.template load16<O>(x, t);
        Rule::convert(t, r, g, b);
        d.store(x, r, g, b);
    } else {
        __m256i y, u, v;
        s.load(x, y, u, v);
        if constexpr (O == Order::Quad) {
            // Groups of four pixels 0, 2, 4, 6 to lane 0 and 1, 3, 5, 7 to lane 1.
            const __m256i q = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
            y = _mm256_permutevar8x32_epi32(y, q);
            u = _mm256_permutevar8x32_epi32(u, q);
            v = _mm256_permutevar8x32_epi32(v, q);
        }
        Rule::convertBytes(y, u, v, r, g, b);
        if constexpr (requires { d.storeSplit(x, r, g, b); }) {
            d.storeSplit(x, r, g, b);
        } else {
            d.store(x, _mm256_shuffle_epi8(r, evenOddMerge()), _mm256_shuffle_epi8(g, evenOddMerge()),
                    _mm256_shuffle_epi8(b, evenOddMerge()));
        }
    }
}

// Whether a destination takes non-temporal stores.
template <class Dst>
constexpr bool kStreams = requires { requires Dst::kStream; };

// The same destination with plain stores (staging blocks live in the cache).
template <class Dst>
inline auto plainOf(const Dst& d) {
    if constexpr (kStreams<Dst>)
        return d.plain();
    else
        return d;
}

// Streamed rows fetch their source a kilobyte ahead of the block being
// converted, every plane; the hardware prefetch alone falls behind the
// non-temporal stores.
template <class Src, class Dst>
inline void fetchAhead(const Src& s, std::ptrdiff_t x) {
    if constexpr (kStreams<Dst>)
        for (int k = 0; k < Src::kPlanes; ++k)
            _mm_prefetch(reinterpret_cast<const char*>(s.p[k] + Src::offset(k, x) + 1024), _MM_HINT_T0);
}

// Frames of at least kStreamingBytes destination bytes write their rows
// that start 32-byte aligned with non-temporal stores; the frame fences them
// when it ends.
class StreamedFrame {
public:
    explicit StreamedFrame(std::int64_t dstBytes) : large_(dstBytes >= kStreamingBytes) {}
    StreamedFrame(const StreamedFrame&) = delete;
    StreamedFrame& operator=(const StreamedFrame&) = delete;
    ~StreamedFrame() {
        if (streamed_) _mm_sfence();
    }
    // Whether the row starting at d is streamed.
    bool row(const uint8_t* d) {
        const bool s = large_ && (reinterpret_cast<std::uintptr_t>(d) & 31) == 0;
        streamed_ = streamed_ || s;
        return s;
    }

private:
    bool large_;
    bool streamed_ = false;
};

// The rows of a pixel-order destination Dst (a DstPixel) of size.height rows
// of size.width pixels: row(y, d) with the destination of row y, its streamed
// form where StreamedFrame takes the row (never unless MayStream).
template <class Dst, bool MayStream = true, class Row>
inline void pixelRows(uint8_t* dst, int32_t dstStride, RegionSize size, uint8_t alpha, Row&& row) {
    StreamedFrame frame(MayStream ? std::int64_t(Dst::kChannels) * size.width * size.height : 0);
    for (int y = 0; y < size.height; ++y) {
        const Dst d{{rowAt(dst, dstStride, y)}, alpha};
        if (frame.row(d.p[0]))
            row(y, d.streamed());
        else
            row(y, d);
    }
}

// Plain byte copy (never turned into a library call: the build forbids it).
inline void copyBytes(uint8_t* to, const uint8_t* from, std::ptrdiff_t n) {
    for (std::ptrdiff_t i = 0; i < n; ++i) to[i] = from[i];
}

// Pixels x .. x + n - 1 (n < 32, x a multiple of the chroma grid) through a
// staging block on the stack.
template <class Rule, class Src, class Dst>
inline void stagedBlock(const Src& s, const Dst& d, std::ptrdiff_t x, int n) {
    alignas(32) uint8_t in[Src::kPlanes][128];
    alignas(32) uint8_t out[Dst::kPlanes][128];
    for (int k = 0; k < Src::kPlanes; ++k)
        for (int i = 0; i < 128; i += 32)
            _mm256_store_si256(reinterpret_cast<__m256i*>(in[k] + i), _mm256_setzero_si256());
    Src ts = s;
    auto td = plainOf(d);
    for (int k = 0; k < Src::kPlanes; ++k) {
        const std::ptrdiff_t a = Src::offset(k, x), e = Src::offset(k, x + n);
        copyBytes(in[k], s.p[k] + a, e - a);
        ts.p[k] = in[k];
    }
    for (int k = 0; k < Dst::kPlanes; ++k) td.p[k] = out[k];
    block<Rule>(ts, td, 0);
    for (int k = 0; k < Dst::kPlanes; ++k) {
        const std::ptrdiff_t a = Dst::offset(k, x), e = Dst::offset(k, x + n);
        copyBytes(d.p[k] + a, out[k], e - a);
    }
}

// Whole blocks of packed pairs from 0 while x + 32 <= n. The loop is
// software-pipelined: the source bytes of each block are loaded (and put in
// lane order) while the block before it is converted, so the conversion does
// not wait for its loads. Returns the first pixel not converted.
template <class Rule, class Src, class Dst>
[[gnu::always_inline]] inline std::ptrdiff_t pairBlocks(const Src& s, const Dst& d, std::ptrdiff_t n) {
    constexpr Order O = Dst::kOrder;
    auto run = [&](const __m256i h[2], std::ptrdiff_t x) {
        __m256i r, g, b;
        Rule::template convertPairs<Src>(h, r, g, b);
        d.store(x, r, g, b);
    };
    if (n < kBlock) return 0;
    __m256i h0[2], h1[2];
    s.template halves<O>(0, h0);
    std::ptrdiff_t x = 0;
    for (; x + 3 * kBlock <= n; x += 2 * kBlock) {
        s.template halves<O>(x + kBlock, h1);
        run(h0, x);
        s.template halves<O>(x + 2 * kBlock, h0);
        run(h1, x + kBlock);
    }
    if (x + 2 * kBlock <= n) {
        s.template halves<O>(x + kBlock, h1);
        run(h0, x);
        run(h1, x + kBlock);
        return x + 2 * kBlock;
    }
    run(h0, x);
    return x + kBlock;
}

// Packed pairs to four-byte pixels in steps of 16 from 0 while x + 16 <= n:
// 32 source bytes in, 64 destination bytes out per step, the next step's
// source loaded before this one is converted. Finer steps than whole blocks
// keep loads and stores evenly spread, which frames beyond the caches
// reward. Returns the first pixel not converted.
template <class Rule, class Src, class Dst>
[[gnu::always_inline]] inline std::ptrdiff_t pairSteps(const Src& src, const Dst& dst, std::ptrdiff_t n) {
    const Src s = src;  // local copies: the stores cannot alias them
    const Dst d = dst;
    auto run = [&](__m256i h, std::ptrdiff_t x) {
        __m256i r, g, b;
        Rule::template pairsHalf<Src>(h, r, g, b);
        d.storeQuadHalf(x, r, g, b);
    };
    if (n < 16) return 0;
    __m256i h = s.quadHalf(0);
    std::ptrdiff_t x = 0;
    // Two steps per turn (one source cache line).
    for (; x + 48 <= n; x += 32) {
        fetchAhead<Src, Dst>(s, x);
        const __m256i next = s.quadHalf(x + 16);
        run(h, x);
        h = s.quadHalf(x + 32);
        run(next, x + 16);
    }
    if (x + 32 <= n) {
        const __m256i next = s.quadHalf(x + 16);
        run(h, x);
        h = next;
        x += 16;
    }
    run(h, x);
    return x + 16;
}

// Whole blocks from 0 while x + 32 <= n (for packed pairs to four-byte
// pixels, steps of 16 while x + 16 <= n); returns the first pixel not
// converted.
template <class Rule, class Src, class Dst>
[[gnu::always_inline]] inline std::ptrdiff_t wholeBlocks(const Src& s, const Dst& d, std::ptrdiff_t n) {
    if constexpr (requires(__m256i r) {
                      s.quadHalf(0);
                      d.storeQuadHalf(0, r, r, r);
                  }) {
        return pairSteps<Rule>(s, d, n);
    } else if constexpr (requires(__m256i* h) { s.template halves<Dst::kOrder>(0, h); }) {
        return pairBlocks<Rule>(s, d, n);
    } else {
        std::ptrdiff_t x = 0;
        for (; x + kBlock <= n; x += kBlock) {
            fetchAhead<Src, Dst>(s, x);
            block<Rule>(s, d, x);
        }
        return x;
    }
}

// Pixels 0 .. n - 1 of a row by the vector rule: whole blocks of 32, then
// one staged block for the rest (plain stores).
template <class Rule, class Src, class Dst>
inline void vectorSpan(const Src& s, const Dst& d, std::ptrdiff_t n) {
    const std::ptrdiff_t x = wholeBlocks<Rule>(s, d, n);
    if (x < n) stagedBlock<Rule>(s, d, x, int(n - x));
}

// Pixels from .. to - 1 of a row by a one-pixel rule.
template <class Rule, class Src, class Dst>
inline void pixelSpan(const Src& s, const Dst& d, std::ptrdiff_t from, std::ptrdiff_t to) {
    for (std::ptrdiff_t x = from; x < to; ++x) {
        int y, cb, cr;
        s.sample(x, y, cb, cr);
        d.put(x, Rule::pixel(y, cb, cr));
    }
}

// A row: the first n pixels by the vector rule, the rest up to width by the
// exact rule.
template <class VRule, class XRule, class Src, class Dst>
inline void decodeRow(const Src& s, const Dst& d, std::ptrdiff_t n, std::ptrdiff_t width) {
    vectorSpan<VRule>(s, d, n);
    pixelSpan<XRule>(s, d, n, width);
}

}  // namespace vok::ydec
