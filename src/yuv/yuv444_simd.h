// Wide steps of the analog YUV 4:4:4 encoders on whole rows of their block
// or exact part:
//  - the direct block recipe on 32 three-byte pixels, each term from the
//    negated samples that simd::loadC4Neg gives the YCbCr encoders, here
//    gathered from overlapping loads of four whole pixels;
//  - the difference block recipe on 32 four-byte pixels to four planes;
//  - the Q16 difference recipe with both rounding terms 32768 on four-byte
//    pixels kept one per 32-bit lane, exact by 16x16-bit multiply-adds.
// Every pixel gets the bytes of the recipe its position is given; the step
// width decides nothing.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>

#include "ycbcr/encode_simd.h"
#include "yuv/yuv_coefficients.h"

namespace vok::yuv::enc444 {

// 32 constant bytes: lane constants and byte shuffles.
struct alignas(32) Bytes32 {
    std::array<uint8_t, 32> b;
};
// The same 32-bit value in every lane.
constexpr Bytes32 dwords(uint32_t v) {
    Bytes32 c{};
    for (int i = 0; i < 32; ++i) c.b[size_t(i)] = uint8_t(v >> (8 * (i % 4)));
    return c;
}
// The same 16-bit value in every lane.
constexpr Bytes32 words(int v) { return dwords(uint32_t(uint16_t(v)) * 0x10001u); }
// A byte shuffle of each 128-bit half that builds byte j of pixel (32-bit
// lane) i from byte pick(i, j) of the half, or zero for a negative pick.
template <class Pick>
constexpr Bytes32 pixelShuffle(Pick pick) {
    Bytes32 c{};
    for (int i = 0; i < 32; ++i) {
        const int v = pick((i % 16) / 4, i % 4);
        c.b[size_t(i)] = v < 0 ? 0x80 : uint8_t(v);
    }
    return c;
}

// ---- the direct block recipe, 32 pixels ---------------------------------------
// Y = (floor(kR R / 2^8) + floor(kG G / 2^8) + floor(kB B / 2^8)) >> 8 and
// U, V = clamp(((sum of floor(k x / 2^9)) >> 6) + 128). A term floor(k x /
// 2^s) is floor(128 x k 2^(9-s) / 2^16): simd::termNeg7 of -128 x with the
// weight k 2^(9-s) (luma weights 2k, above 32767, take its subtracting form).
// The luma sum stays below 2^16 and is shifted as unsigned; the chroma sums
// after the shift saturate to -128..127 in the signed pack, and the flipped
// top bit adds 128: that is the clamp.

namespace detail {
using simd::termNeg7Factor;
inline constexpr int kDirectWeights[9] = {2 * q16::kR, 2 * q16::kGLow, 2 * q16::kB,  // luma
                                          q15::kUR,    q15::kUG,       q15::kUB,     // U
                                          q15::kVR,    q15::kVG,       q15::kVB};    // V
inline constexpr Bytes32 kDirectConsts[10] = {
    words(termNeg7Factor(kDirectWeights[0])), words(termNeg7Factor(kDirectWeights[1])),
    words(termNeg7Factor(kDirectWeights[2])), words(termNeg7Factor(kDirectWeights[3])),
    words(termNeg7Factor(kDirectWeights[4])), words(termNeg7Factor(kDirectWeights[5])),
    words(termNeg7Factor(kDirectWeights[6])), words(termNeg7Factor(kDirectWeights[7])),
    words(termNeg7Factor(kDirectWeights[8])), dwords(0x80808080u)};
}  // namespace detail

// Y, U, V of 32 pixels in pixel order from their negated samples in two
// sets (simd::Neg16): a = pixels 0-7 | 16-23, b = 8-15 | 24-31.
inline simd::Ycc444 blockDirect(const simd::Neg16& a, const simd::Neg16& b) {
    using namespace simd;
    const __m256i* k = opaqueConsts(detail::kDirectConsts);
    // Row o of the recipe (0 luma, 1 U, 2 V) of the set p.
    const auto sum = [&](const Neg16& p, int o) {
        const auto term = [&](__m256i n, int i) {
            return termNeg7(n, _mm256_load_si256(k + 3 * o + i), detail::kDirectWeights[3 * o + i]);
        };
        return add3(term(p.r, 0), term(p.g, 1), term(p.b, 2));
    };
    const auto chroma = [&](int o) {
        const __m256i lo = _mm256_srai_epi16(sum(a, o), 6), hi = _mm256_srai_epi16(sum(b, o), 6);
        return _mm256_xor_si256(_mm256_packs_epi16(lo, hi), _mm256_load_si256(k + 9));
    };
    return {_mm256_packus_epi16(_mm256_srli_epi16(sum(a, 0), 8), _mm256_srli_epi16(sum(b, 0), 8)), chroma(1),
            chroma(2)};
}

namespace detail {
// Four three-byte pixels at byte `skip` of each half (12 bytes of a 16-byte
// load) to the words (R, G) of the four in the low 8 bytes and (B, 0) in the
// high 8, as simd::loadC4Neg gathers them. The skip of the high half is
// skipHigh.
constexpr Bytes32 c3Words(int skipHigh) {
    Bytes32 m{};
    for (int i = 0; i < 32; ++i) {
        const int j = i % 16, px = (j % 8) / 2, skip = i < 16 ? 0 : skipHigh;
        const bool rg = j < 8;
        m.b[size_t(i)] = rg ? uint8_t(skip + 3 * px + j % 2) : j % 2 ? 0x80 : uint8_t(skip + 3 * px + 2);
    }
    return m;
}
inline constexpr Bytes32 kC3Words[2] = {c3Words(0), c3Words(4)};
}  // namespace detail

// The samples of 32 three-byte pixels at p times -128, in the sets of
// simd::loadC4Neg. Each half of a gather register holds four whole pixels
// of one 16-byte load (loads 12 bytes apart, overlapping); the last load
// starts 4 bytes early, so that no byte past the 96 of the block is read.
inline void loadC3Neg(const uint8_t* p, simd::Neg16& a, simd::Neg16& b) {
    using namespace simd;
    const auto half = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    // q_i = pixels 4i..4i+3 | 16+4i..: the low half a plain load, the high half a broadcast blended in.
    const auto q = [&](int i, const uint8_t* hi, int mask) {
        const __m256i x = _mm256_blend_epi32(_mm256_castsi128_si256(half(p + 12 * i)),
                                             _mm256_broadcastsi128_si256(half(hi)), 0xF0);
        return _mm256_shuffle_epi8(x, bytesConst(detail::kC3Words[mask].b));
    };
    const __m256i q0 = q(0, p + 48, 0), q1 = q(1, p + 60, 0), q2 = q(2, p + 72, 0), q3 = q(3, p + 80, 1);
    const __m256i lo = epi16(0x0080), hi = epi16(int16_t(0x8000));
    const auto set = [&](__m256i x, __m256i y) {
        const __m256i rg = _mm256_unpacklo_epi64(x, y), bz = _mm256_unpackhi_epi64(x, y);
        return Neg16{_mm256_maddubs_epi16(rg, lo), _mm256_maddubs_epi16(rg, hi), _mm256_maddubs_epi16(bz, lo)};
    };
    a = set(q0, q1);
    b = set(q2, q3);
}

// Y, U, V of the 32 three-byte pixels at p, bytes in pixel order.
inline simd::Ycc444 blockDirectC3(const uint8_t* p) {
    simd::Neg16 a, b;
    loadC3Neg(p, a, b);
    return blockDirect(a, b);
}

// ---- the difference block recipe, 32 four-byte pixels to planes -----------------
// T = floor(kR R / 2^14) + floor(kG G / 2^14) + floor(kB B / 2^14) as the high
// halves of 4 R, 4 G, 4 B times the Q15 weights; Y = (T + 1) >> 1, U =
// clamp(floor((2B - T - 1) kU / 2^16) + 128) and V likewise from 2R, kV,
// their clamps again the signed pack and the flipped top bit.

namespace detail {
inline constexpr Bytes32 kDiffBlockConsts[9] = {
    words(q15::kR), words(q15::kG), words(q15::kB), words(q15::kU), words(q15::kV),
    words(4),       words(4 << 8),  words(1),       dwords(0x80808080u)};
}  // namespace detail

// Y, U, V and the fourth bytes of 32 four-byte pixels at p, each as 32 bytes
// in pixel order.
struct Yuva8 {
    __m256i y, u, v, a;
};
inline Yuva8 blockDiffC4(const uint8_t* p) {
    using namespace simd;
    const __m256i* k = opaqueConsts(detail::kDiffBlockConsts);
    const __m256i order = bytesConst(simd::detail::kC4Words);
    // q_i = pixels 4i..4i+3 | 16+4i..: words of bytes 0, 1 in the low 8 bytes, of bytes 2, 3 in the high.
    const auto q = [&](int i) { return _mm256_shuffle_epi8(loadHalves(p + 16 * i, p + 64 + 16 * i), order); };
    const __m256i q0 = q(0), q1 = q(1), q2 = q(2), q3 = q(3);
    // Set a = pixels 0-7 | 16-23, set b = 8-15 | 24-31: word pairs (R, G) and (B, A).
    const __m256i rgA = _mm256_unpacklo_epi64(q0, q1), baA = _mm256_unpackhi_epi64(q0, q1);
    const __m256i rgB = _mm256_unpacklo_epi64(q2, q3), baB = _mm256_unpackhi_epi64(q2, q3);
    struct Out {
        __m256i y, u, v;
    };
    // 4 x of the low (k + 5) or high (k + 6) bytes of each word, one multiply-add.
    const auto set = [&](__m256i rg, __m256i ba) {
        const __m256i r4 = _mm256_maddubs_epi16(rg, _mm256_load_si256(k + 5));
        const __m256i g4 = _mm256_maddubs_epi16(rg, _mm256_load_si256(k + 6));
        const __m256i b4 = _mm256_maddubs_epi16(ba, _mm256_load_si256(k + 5));
        const __m256i t1 = _mm256_add_epi16(add3(termS(r4, _mm256_load_si256(k)), termS(g4, _mm256_load_si256(k + 1)),
                                                 termS(b4, _mm256_load_si256(k + 2))),
                                            _mm256_load_si256(k + 7));  // T + 1, 1..510
        return Out{_mm256_srli_epi16(t1, 1),
                   termS(_mm256_sub_epi16(_mm256_srli_epi16(b4, 1), t1), _mm256_load_si256(k + 3)),
                   termS(_mm256_sub_epi16(_mm256_srli_epi16(r4, 1), t1), _mm256_load_si256(k + 4))};
    };
    const Out a = set(rgA, baA), b = set(rgB, baB);
    const __m256i flip = _mm256_load_si256(k + 8);
    return {_mm256_packus_epi16(a.y, b.y), _mm256_xor_si256(_mm256_packs_epi16(a.u, b.u), flip),
            _mm256_xor_si256(_mm256_packs_epi16(a.v, b.v), flip),
            _mm256_packus_epi16(_mm256_srli_epi16(baA, 8), _mm256_srli_epi16(baB, 8))};
}

// ---- the Q16 difference recipe, rY = rD = 32768, one pixel per 32-bit lane ----
// The luma weights sum to 2^16, so with a = R - G, b = B - G the luma sum is
// s = 2^16 G + e, e = kR a + kB b (one multiply-add of the words (a, b)):
// Y - 128 is the high word of e + 32768 + 2^16 (G - 128), and
// (2^16 x - s + 32768) >> 16 = x - G + f with f the high word of 32768 - e,
// so that (dR, dB) = (a, b) + (f, f). As dR lies in -179..179 and dB in
// -226..226, floor(kV dR / 2^16) = floor(2 dR * 28737 / 2^16) and
// floor(kU dB / 2^16) = floor(2 dB * 16122 / 2^16) (checked over every
// colour): one high-half multiply of the words (2 dR, 2 dB) gives V - 128
// and U - 128. The signed pack saturates V - 128 to -128..127, and flipping
// the top bits adds the 128s back: the clamp of V.

namespace detail {
inline constexpr int kVOf2 = 28737, kUOf2 = 16122;
inline constexpr Bytes32 kDiffQ16Consts[10] = {
    // R G G B: byte 2 is G << 16, and the byte pairs (R, G), (G, B) times
    // (1, -1), (-1, 1) are the words (a, b).
    pixelShuffle([](int i, int j) { return 4 * i + (j == 0 ? 0 : j == 3 ? 2 : 1); }),
    dwords(0x01FFFF01u),
    dwords(uint32_t(q16::kB) << 16 | uint32_t(q16::kR)),                      // (kR, kB) word pairs
    dwords(32768),
    pixelShuffle([](int i, int j) { return 4 * i + 2 + j % 2; }),             // high word twice
    dwords(uint32_t(kUOf2) << 16 | uint32_t(kVOf2)),
    dwords(0x00FF0000u),
    dwords(uint32_t(32768 - (128 << 16))),
    // After the pack of (V, U) words and (., Y) words: Y U V 0 per pixel.
    pixelShuffle([](int i, int j) { return j == 0 ? 9 + 2 * i : j == 1 ? 2 * i + 1 : j == 2 ? 2 * i : -1; }),
    dwords(0x00808080u)};
}  // namespace detail

// The constants of diffQ16Keep, loaded once per row: in registers, the step
// takes only its pixels from memory.
struct DiffQ16Consts {
    __m256i c[10];
    DiffQ16Consts() {
        for (int i = 0; i < 10; ++i) c[i] = simd::bytesConst(detail::kDiffQ16Consts[i].b);
    }
};

// The eight pixels of px (R, G, B, any fourth byte per lane) as Y, U, V in
// bytes 0..2 of each lane, with byte 3 of old.
[[gnu::always_inline]] inline __m256i diffQ16Keep(__m256i px, __m256i old, const DiffQ16Consts& kc) {
    const __m256i* k = kc.c;
    const __m256i rggb = _mm256_shuffle_epi8(px, k[0]);
    const __m256i ab = _mm256_maddubs_epi16(rggb, k[1]);
    const __m256i e = _mm256_madd_epi16(ab, k[2]);
    const __m256i f = _mm256_shuffle_epi8(_mm256_sub_epi32(k[3], e), k[4]);
    const __m256i d = _mm256_add_epi16(ab, f);  // (dR, dB)
    const __m256i vu = _mm256_mulhi_epi16(_mm256_add_epi16(d, d), k[5]);
    const __m256i y = _mm256_add_epi32(_mm256_add_epi32(e, k[7]), _mm256_and_si256(rggb, k[6]));
    const __m256i yuv = _mm256_shuffle_epi8(_mm256_packs_epi16(vu, y), k[8]);  // minus 128, byte 3 zero
    return _mm256_xor_si256(yuv, _mm256_or_si256(_mm256_and_si256(old, _mm256_set1_epi32(int32_t(0xFF000000u))), k[9]));
}

}  // namespace vok::yuv::enc444
