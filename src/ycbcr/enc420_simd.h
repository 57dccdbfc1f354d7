// Building blocks of the subsampled BT.601 encoders (4:2:0 three-plane and
// two-plane, 4:1:1, four-byte planar 4:2:2): source layouts, masked partial
// loads and stores, the deinterleave of 32 four-byte pixels into R, G and B
// byte planes, the two block rules on 16-bit lanes (from those planes or
// from the channel groups of bt709::enc::loadChannels) and the exact 32-bit
// rule.
//
// Partial blocks load and store only their own bytes (dword masks), so a
// block never touches a byte past its last pixel.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "ycbcr/bt709_enc_simd.h"
#include "ycbcr/coefficients.h"
#include "ycbcr/encode_simd.h"

namespace vok::enc420 {

// The block helpers are small and must fold into their loops (a full block
// then takes plain loads and stores, and the constants stay in registers).
#define VOK_ENC420_INLINE inline __attribute__((always_inline))

// Source pixel layout: bytes per pixel and the byte offsets of R and B (G is
// always byte 1; a fourth byte is never used).
template <int Bpp, int ROff>
struct Layout {
    static constexpr int bpp = Bpp, r = ROff, g = 1, b = 2 - ROff;
};
using Rgb3 = Layout<3, 0>;
using Bgr3 = Layout<3, 2>;
using Rgb4 = Layout<4, 0>;
using Bgr4 = Layout<4, 2>;

// ---- partial loads and stores ------------------------------------------

// kDwordMask + 8 - k: the first k of eight dwords set.
alignas(64) inline constexpr int32_t kDwordMask[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                       0,  0,  0,  0,  0,  0,  0,  0};

inline __m256i dwordMask(int k) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kDwordMask + 8 - k));
}

// The first k dwords at p (any k; 8 or more loads all 32 bytes); the rest of
// the register is zero and nothing past them is read.
VOK_ENC420_INLINE __m256i loadDwords(const uint8_t* p, int k) {
    if (k >= 8) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if (k <= 0) return _mm256_setzero_si256();
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), dwordMask(k));
}

// Stores the first n bytes of a 16-byte value at p; n is 4, 8, 12 or 16.
VOK_ENC420_INLINE void storeBytes(uint8_t* p, __m128i v, int n) {
    if (n >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        return;
    }
    if (n >= 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        if (n == 8) return;
        p += 8;
        v = _mm_srli_si128(v, 8);
    }
    _mm_maskstore_epi32(reinterpret_cast<int*>(p), _mm_setr_epi32(-1, 0, 0, 0), v);
}

// Stores the first n bytes of v at p; n is a multiple of 4, at most 32.
VOK_ENC420_INLINE void storeBytes(uint8_t* p, __m256i v, int n) {
    if (n >= 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    } else if (n >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        if (n > 16) storeBytes(p + 16, _mm256_extracti128_si256(v, 1), n - 16);
    } else {
        storeBytes(p, _mm256_castsi256_si128(v), n);
    }
}

// How far past a block its source is asked for (simd::prefetchLines). Large
// frames come from memory, and the hint starts those loads early enough for
// memory and arithmetic to overlap (about 1.4 times the speed on 4K frames).
inline constexpr int kPrefetchAhead = 1536;

// ---- deinterleave ------------------------------------------------------

// The three sample planes of a block, in the order of the source bytes
// (plane c holds byte c of every pixel).
struct Planes {
    __m256i c[3];
};

inline __m256i load32(const void* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// pshufb mask of the 4-byte layout grouping each lane's four pixels by
// channel: dword c of the lane holds byte c of pixels 0..3.
struct C4GroupMask {
    alignas(32) uint8_t m[32];
};
constexpr C4GroupMask makeC4GroupMask() {
    C4GroupMask t{};
    for (int b = 0; b < 32; ++b) t.m[b] = uint8_t(4 * (b % 4) + (b % 16) / 4);
    return t;
}
inline constexpr C4GroupMask kC4GroupMask = makeC4GroupMask();

// The first n pixels (at most 32) of a 4-byte row at p in quad order: lane 0
// of each plane holds pixels 0..3, 8..11, 16..19, 24..27, lane 1 the other
// groups of four. Grouping by channel, then two levels of unpacks (a 4 x 4
// transpose of dwords per lane) gives the planes without lane crossing.
VOK_ENC420_INLINE Planes deinterleave4Quad(const uint8_t* p, int n) {
    __m256i v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = _mm256_shuffle_epi8(loadDwords(p + 32 * i, n - 8 * i), load32(kC4GroupMask.m));
    const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpacklo_epi32(v[2], v[3]);
    const __m256i t2 = _mm256_unpackhi_epi32(v[0], v[1]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
    return {{_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1), _mm256_unpacklo_epi64(t2, t3)}};
}

// Dword order that puts the groups of four of a quad-order block back in
// pixel order.
inline __m256i quadToPixel() { return _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7); }

// R, G and B planes of a block of n pixels of a 4-byte layout L, in quad
// order.
struct Rgb {
    __m256i r, g, b;
};
template <class L>
VOK_ENC420_INLINE Rgb loadRgbQuad(const uint8_t* p, int n) {
    static_assert(L::bpp == 4);
    const Planes s = deinterleave4Quad(p, n);
    return {s.c[L::r], s.c[L::g], s.c[L::b]};
}

// ---- chroma cell sums ----------------------------------------------------

// Sums of R, G and B over chroma cells, each times 32 (at most 32640), in
// 16-bit lanes.
struct Sums {
    __m256i r, g, b;
};

// Horizontally adjacent pairs of one row, times 32: lane 0 pairs 0..7,
// lane 1 pairs 8..15.
VOK_ENC420_INLINE __m256i pairs32(__m256i plane) {
    return _mm256_maddubs_epi16(plane, _mm256_set1_epi8(32));
}

// ---- block rules -------------------------------------------------------

// Chroma of a block as 16-bit lanes, in the order of its Sums.
struct Chroma {
    __m256i cb, cr;
};

// Keeps v in a register as computed before a loop: the compiler may spill
// it, but it does not rebuild the constant inside the loop.
VOK_ENC420_INLINE __m256i pinned(__m256i v) {
    asm("" : "+x"(v));
    return v;
}
inline __m256i splat16(int v) { return pinned(_mm256_set1_epi16(int16_t(v))); }

// Truncating rule: every term floored on its own.
//   Y = (floor(8422 R/256) + floor(16515 G/256) + floor(3212 B/256) + 2112) >> 7
//   C = (floor(cR SR/2048) + floor(cG SG/2048) + floor(cB SB/2048) + 16448) >> 7
// with the Q16 chroma weights; 2112 = 16.5 * 128, 16448 = 128.5 * 128.
// Both offsets are k * 128 + 64, and (t + 64) >> 7 is the rounded high half
// of t * 256 (one multiply in place of an add and a shift), so the results
// are taken as Y - 16 and C - 128, and the constant is added to the bytes.
// A rule object holds its constants; make one per image, outside the loops.
struct Truncating {
    // Chroma lanes hold C - 128 (see packChroma).
    static constexpr bool kCentredChroma = true;

    __m256i kr, kg, kb, k256, cb[3], cr[3];
    Truncating()
        : kr(splat16(ycc::Bt601LumaQ15.r)),
          kg(splat16(ycc::Bt601LumaQ15.g)),
          kb(splat16(ycc::Bt601LumaQ15.b)),
          k256(splat16(256)),
          cb{splat16(ycc::Bt601StudioForward.cb.r), splat16(ycc::Bt601StudioForward.cb.g),
             splat16(ycc::Bt601StudioForward.cb.b)},
          cr{splat16(ycc::Bt601StudioForward.cr.r), splat16(ycc::Bt601StudioForward.cr.g),
             splat16(ycc::Bt601StudioForward.cr.b)} {}

    // Luma of a block in two halves (the low and the high eight pixels of
    // each lane): X << 8 by unpacking under zero bytes, so each 16-bit lane
    // holds one pixel's sum floor(cR R/256) + floor(cG G/256) + floor(cB B/256)
    // (below 2^15); the pack of the two halves restores the byte order.
    template <class P>
    VOK_ENC420_INLINE __m256i lumaPlanes(const P& p) const {
        const __m256i z = _mm256_setzero_si256();
        auto y16 = [&](__m256i r8, __m256i g8, __m256i b8) {
            const __m256i t = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(r8, kr), _mm256_mulhi_epu16(g8, kg)),
                                               _mm256_mulhi_epu16(b8, kb));
            return _mm256_mulhrs_epi16(t, k256);  // (t + 64) >> 7 = Y - 16
        };
        const __m256i lo = y16(_mm256_unpacklo_epi8(z, p.r), _mm256_unpacklo_epi8(z, p.g), _mm256_unpacklo_epi8(z, p.b));
        const __m256i hi = y16(_mm256_unpackhi_epi8(z, p.r), _mm256_unpackhi_epi8(z, p.g), _mm256_unpackhi_epi8(z, p.b));
        return _mm256_add_epi8(_mm256_packus_epi16(lo, hi), _mm256_set1_epi8(16));
    }

    // Luma of 32 pixels of layout L from channel groups, in pixel order: Y - 16
    // as above, and 16 added to the bytes.
    template <class L>
    VOK_ENC420_INLINE __m256i lumaGroups(const bt709::enc::Channels& c) const {
        return bt709::enc::pixelOrder(lumaGroupBytes<L>(c));
    }
    // The same in the dword order of the channel bytes.
    template <class L>
    VOK_ENC420_INLINE __m256i lumaGroupBytes(const bt709::enc::Channels& c) const {
        // Weights by byte: channel r of the groups is byte 2, channel b byte 0.
        const bt709::enc::LumaWeights k{L::r == 2 ? kr : kb, kg, L::r == 2 ? kb : kr, k256};
        return bt709::enc::lumaGroupBytes<16>(c, k);
    }

    // floor(c S / 2048): the signed high half of (S << 5) * c; C - 128.
    VOK_ENC420_INLINE __m256i chroma(const __m256i (&w)[3], const Sums& s) const {
        const __m256i t = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(s.r, w[0]), _mm256_mulhi_epi16(s.g, w[1])),
                                           _mm256_mulhi_epi16(s.b, w[2]));
        return _mm256_mulhrs_epi16(t, k256);
    }
    VOK_ENC420_INLINE Chroma chroma(const Sums& s) const { return {chroma(cb, s), chroma(cr, s)}; }
};

// Rounded rule: every term rounded half up, r(v) = floor(v + 1/2), weights at
// 14 fractional bits.
//   Y  = (r(4211 R/256) + r(8258 G/256) + r(1606 B/256) + 1026) >> 6
//   Cb = (r(7193 SB/1024) - r(2425 SR/1024) - r(4768 SG/1024) + 8194) >> 6
//   Cr = (r(7193 SR/1024) - r(6029 SG/1024) - r(1163 SB/1024) + 8194) >> 6
// 1026 = 16 * 64 + 2 and 8194 = 128 * 64 + 2. The negative terms are rounded
// as magnitudes, then subtracted.
struct Rounded {
    static constexpr int kLumaOffset = 1026, kChromaOffset = 8194, kShift = 6;
    static constexpr bool kCentredChroma = false;
    static constexpr ycc::Weights3 kW = ycc::Bt601LumaQ14;
    static_assert(kW.g % 2 == 0 && kW.b % 2 == 0 && kW.r % 2 == 1);

    // The luma offset with the halves subtracted from the terms (below), in
    // units of the shift: whole, so it is added to the bytes.
    static constexpr int kLumaGroupOffset = kLumaOffset + (kW.r + 1) / 2 + kW.g / 2 + kW.b / 2;
    static_assert(kLumaGroupOffset % (1 << kShift) == 0);
    static constexpr int kLumaByteOffset = kLumaGroupOffset >> kShift;

    __m256i kr, kg, kb, sign, chromaOffset, cb[3], cr[3];
    Rounded()
        : kr(splat16(kW.r)),
          kg(splat16(kW.g / 2)),
          kb(splat16(kW.b / 2)),
          sign(splat16(int16_t(0x8080))),
          chromaOffset(splat16(kChromaOffset)),
          cb{splat16(ycc::Bt601CbQ14.b), splat16(ycc::Bt601CbQ14.r), splat16(ycc::Bt601CbQ14.g)},
          cr{splat16(ycc::Bt601CrQ14.r), splat16(ycc::Bt601CrQ14.g), splat16(ycc::Bt601CrQ14.b)} {}

    // Luma of 32 pixels of layout L from channel groups, in pixel order, all
    // from flipped bytes X ^ 128 unpacked under zero bytes, (X - 128) << 8 as
    // signed words (one flip serves a whole vector of channel bytes). G and B
    // (even weights): the operand (X - 128) << 8 gives the same product as
    // (X << 6) * 2c less 128 * 128 * c, so the rounded high product with c / 2
    // is r(c X / 256) - c / 2. R (odd weight): the signed high half of the
    // product with c is floor((X - 128) c / 256) = r(c X / 256) - (c + 1) / 2,
    // since c X / 256 + 1/2 = (X - 128) c / 256 + (c + 1) / 2 with (c + 1) / 2
    // whole. With the subtracted halves the offset is kLumaByteOffset << 6,
    // so Y - kLumaByteOffset (-110 .. 109) is the sum of the terms shifted
    // right; the signed pack keeps it, and the offset goes on the bytes.
    template <class L>
    VOK_ENC420_INLINE __m256i lumaGroups(const bt709::enc::Channels& c) const {
        const __m256i z = _mm256_setzero_si256();
        constexpr bool rIsByte2 = L::r == 2;  // else R is byte 0 and B byte 2
        const __m256i bg01 = _mm256_xor_si256(c.bg01, sign), bg23 = _mm256_xor_si256(c.bg23, sign);
        const __m256i r = _mm256_xor_si256(c.r, sign);
        auto rTerm = [&](__m256i x) { return _mm256_mulhi_epi16(x, kr); };
        auto evenTerm = [&](__m256i x, __m256i k) { return _mm256_mulhrs_epi16(x, k); };
        // Bytes 2, 1 (G) and 0 of each pixel.
        auto y16 = [&](__m256i x2, __m256i x1, __m256i x0) {
            const __m256i t2 = rIsByte2 ? rTerm(x2) : evenTerm(x2, kb);
            const __m256i t0 = rIsByte2 ? evenTerm(x0, kb) : rTerm(x0);
            return _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(t2, evenTerm(x1, kg)), t0), kShift);
        };
        const __m256i y0 = y16(_mm256_unpacklo_epi8(z, r), _mm256_unpackhi_epi8(z, bg01), _mm256_unpacklo_epi8(z, bg01));
        const __m256i y1 = y16(_mm256_unpackhi_epi8(z, r), _mm256_unpackhi_epi8(z, bg23), _mm256_unpacklo_epi8(z, bg23));
        const __m256i y = _mm256_add_epi8(_mm256_packs_epi16(y0, y1), _mm256_set1_epi8(kLumaByteOffset));
        return bt709::enc::pixelOrder(y);
    }

    // r(k S / 1024) = ((S << 5) * k + 2^14) >> 15; the first weight is added,
    // the other two subtracted.
    VOK_ENC420_INLINE __m256i chroma(__m256i plus, __m256i minus1, __m256i minus2, const __m256i (&k)[3]) const {
        const __m256i t = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_mulhrs_epi16(plus, k[0]), _mm256_mulhrs_epi16(minus1, k[1])),
                                           _mm256_mulhrs_epi16(minus2, k[2]));
        return _mm256_srai_epi16(_mm256_add_epi16(t, chromaOffset), kShift);
    }
    VOK_ENC420_INLINE Chroma chroma(const Sums& s) const {
        return {chroma(s.b, s.r, s.g, cb), chroma(s.r, s.g, s.b, cr)};
    }
};

// Luma of the 32 pixels of a block under Rule, as 32 bytes in the order of
// its planes.
template <class Rule>
VOK_ENC420_INLINE __m256i luma(const Rule& rule, const Rgb& p) {
    return rule.lumaPlanes(p);
}

// The Cb and Cr bytes of a block's chroma, packed per lane as Cb 8 | Cr 8
// (cells in the order of its Sums; see bt709::enc::packChroma).
template <class Rule>
VOK_ENC420_INLINE __m256i packChroma(const Chroma& c) {
    return bt709::enc::packChroma<Rule::kCentredChroma>(c.cb, c.cr);
}

// ---- exact rule ----------------------------------------------------------

// Y of one pixel: (16843 R + 33030 G + 6423 B + 16.5 * 2^16) >> 16.
template <class L>
inline uint8_t exactLuma(const uint8_t* px) {
    return uint8_t(ycc::forwardExact(ycc::Bt601StudioForward.y, px[L::r], px[L::g], px[L::b],
                                     ycc::kLumaStudioK));
}

// Cb and Cr of a cell from its sums: (w . S + 128.125 * 2^18) >> 18.
struct CellSums {
    int32_t r, g, b;
};
template <class L>
inline void addPixel(CellSums& s, const uint8_t* px) {
    s.r += px[L::r];
    s.g += px[L::g];
    s.b += px[L::b];
}
inline uint8_t exactChroma(const ycc::Weights3& w, const CellSums& s) {
    return uint8_t(ycc::forwardExact(w, s.r, s.g, s.b, ycc::kChroma2x2K, 18));
}

}  // namespace vok::enc420
