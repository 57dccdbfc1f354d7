// Analog YUV: Y = 0.299 R + 0.587 G + 0.114 B over the full 0..255 range,
// U = 0.492 (B - Y) + 128, V = 0.877 (R - Y) + 128; inverse R = Y + 1.140 V',
// G = Y - 0.394 U' - 0.581 V', B = Y + 2.032 U' (U' = U - 128, V' = V - 128).
//
// Each converter applies one of the integer recipes below to each position of
// a row; the recipes differ in precision and in where they truncate, so they
// can differ by 1 (V of some 2x2 blocks by 2), and which recipe converts which
// position is fixed per function. Every recipe is a template over the
// arithmetic type (int32_t or the vector type V of yuv_vec.h); >> is an
// arithmetic shift, so x >> n is floor(x / 2^n) also for negative x.
#pragma once

#include <cstdint>

#include "yuv/yuv_vec.h"

namespace vok::yuv {

// ---- integer sets ------------------------------------------------------------
// Qn is the value times 2^n. Luma 0.299 0.587 0.114; U from (B - Y) 0.492;
// V from (R - Y) 0.877.
namespace q16 {
inline constexpr int32_t kR = 19595, kG = 38470, kGLow = 38469, kB = 7471;
inline constexpr int32_t kU = 32244, kV = 57475;
}  // namespace q16
namespace q15 {
inline constexpr int32_t kR = 9798, kG = 19235, kB = 3736, kU = 16121, kV = 28737;
// Direct chroma rows: U -0.147 -0.289 0.436; V 0.615 -0.515 -0.100.
inline constexpr int32_t kUR = -4816, kUG = -9469, kUB = 14286;
inline constexpr int32_t kVR = 20152, kVG = -16875, kVB = -3276;
}  // namespace q15
namespace q14 {
inline constexpr int32_t kR = 4899, kG = 9617, kB = 1868, kU = 8061, kV = 14369;
}  // namespace q14

// Inverse sets: magnitudes of V'->R, U'->G, V'->G, U'->B (the G terms are
// subtracted) at 2^shift. 1.140, 0.394, 0.581, 2.032 scaled and rounded or
// truncated.
struct Inverse {
    int32_t vr, ug, vg, ub;
};
inline constexpr Inverse InvQ16A = {74711, 25821, 38076, 133169};
inline constexpr Inverse InvQ16B = {74710, 25820, 38075, 133168};
inline constexpr Inverse InvQ13A = {9339, 3228, 4760, 16646};
inline constexpr Inverse InvQ13B = {9338, 3227, 4759, 16645};
inline constexpr Inverse InvQ13C = {9338, 3227, 4759, 16646};
inline constexpr Inverse InvQ12 = {4669, 1614, 2380, 8323};

// ---- encoders, one pixel -------------------------------------------------------
// in: R, G, B; out: Y, U, V.

// 16 fractional bits through colour differences; rY, rD rounding terms.
template <class T>
inline void encDiffQ16(T r, T g, T b, int32_t rY, int32_t rD, T* out) {
    using namespace q16;
    const T s = r * kR + g * kG + b * kB;
    const T dB = ((b << 16) - s + rD) >> 16;
    const T dR = ((r << 16) - s + rD) >> 16;
    out[0] = (s + rY) >> 16;
    out[1] = ((dB * kU) >> 16) + 128;  // 2..253
    out[2] = clampByte(((dR * kV) >> 16) + 128);
}

// 15 fractional bits, direct chroma rows; luma with G weight 38469 / 2^16.
template <class T>
inline void encDirectQ15(T r, T g, T b, T* out) {
    using namespace q15;
    out[0] = (r * q16::kR + g * q16::kGLow + b * q16::kB) >> 16;
    out[1] = ((r * kUR + g * kUG + b * kUB) >> 15) + 128;  // 16..239
    out[2] = clampByte(((r * kVR + g * kVG + b * kVB) >> 15) + 128);
}

// 15 fractional bits through colour differences; rB, rR rounding terms.
template <class T>
inline void encDiffQ15(T r, T g, T b, int32_t rB, int32_t rR, T* out) {
    using namespace q15;
    const T s = r * kR + g * kG + b * kB;
    const T dB = ((b << 15) - s + rB) >> 15;
    const T dR = ((r << 15) - s + rR) >> 15;
    out[0] = s >> 15;
    out[1] = ((dB * kU) >> 15) + 128;
    out[2] = clampByte(((dR * kV) >> 15) + 128);
}

// Block recipe: each product truncated on its own, Q16 luma over 2^8 and Q15
// chroma over 2^9, the sums then shifted.
template <class T>
inline void encBlockDirect(T r, T g, T b, T* out) {
    using namespace q15;
    out[0] = (((r * q16::kR) >> 8) + ((g * q16::kGLow) >> 8) + ((b * q16::kB) >> 8)) >> 8;  // <= 254
    out[1] = clampByte(((((r * kUR) >> 9) + ((g * kUG) >> 9) + ((b * kUB) >> 9)) >> 6) + 128);
    out[2] = clampByte(((((r * kVR) >> 9) + ((g * kVG) >> 9) + ((b * kVB) >> 9)) >> 6) + 128);
}

// Block recipe through colour differences: T is twice the luma.
template <class T>
inline void encBlockDiff(T r, T g, T b, T* out) {
    using namespace q15;
    const T t = ((r * kR) >> 14) + ((g * kG) >> 14) + ((b * kB) >> 14);
    out[0] = (t + 1) >> 1;
    out[1] = clampByte(((((b << 1) - t - 1) * kU) >> 16) + 128);
    out[2] = clampByte(((((r << 1) - t - 1) * kV) >> 16) + 128);
}

// ---- encoders, one pair (4:2:2) -----------------------------------------------
// in: R0, G0, B0, R1, G1, B1; out: Y0, Y1, U, V.

template <class T>
inline void encPairQ16(const T* p, int32_t rY, int32_t rD, T* out) {
    using namespace q16;
    const T s0 = p[0] * kR + p[1] * kG + p[2] * kB;
    const T s1 = p[3] * kR + p[4] * kG + p[5] * kB;
    const T s = s0 + s1;
    const T dB = (((p[2] + p[5]) << 16) - s + rD) >> 16;
    const T dR = (((p[0] + p[3]) << 16) - s + rD) >> 16;
    out[0] = (s0 + rY) >> 16;
    out[1] = (s1 + rY) >> 16;
    out[2] = ((dB * kU) >> 17) + 128;  // 2..253
    out[3] = clampByte(((dR * kV) >> 17) + 128);
}

template <class T>
inline void encPairSplit(const T* p, int32_t rT, T* out) {
    using namespace q15;
    const T t0 = ((p[0] * kR + p[1] * kG) >> 14) + ((p[2] * kB) >> 14);
    const T t1 = ((p[3] * kR + p[4] * kG) >> 14) + ((p[5] * kB) >> 14);
    const T pl = (t0 + t1 + 2 * rT) >> 1;
    out[0] = (t0 + rT) >> 1;
    out[1] = (t1 + rT) >> 1;
    out[2] = clampByte(((((p[2] + p[5]) - pl) * kU) >> 16) + 128);
    out[3] = clampByte(((((p[0] + p[3]) - pl) * kV) >> 16) + 128);
}

// 64 times the luma from rounded Q14 products.
template <class T>
inline T lumaRound64(T r, T g, T b) {
    using namespace q14;
    return ((r * kR + 128) >> 8) + ((g * kG + 128) >> 8) + ((b * kB + 128) >> 8);
}

template <class T>
inline void encPairRound(const T* p, T* out) {
    using namespace q14;
    const T l0 = lumaRound64(p[0], p[1], p[2]);
    const T l1 = lumaRound64(p[3], p[4], p[5]);
    const T dB = ((p[2] + p[5]) << 6) - (l0 + l1);
    const T dR = ((p[0] + p[3]) << 6) - (l0 + l1);
    out[0] = clampByte(l0 >> 6);
    out[1] = clampByte(l1 >> 6);
    out[2] = clampByte((((dB * kU + 16384) >> 15) >> 6) + 128);
    out[3] = clampByte((((dR * kV + 16384) >> 15) >> 6) + 128);
}

// Samples scaled by 257/64 first (4X + (X >> 6)), luma twice in Q16.
template <class T>
inline void encPairScaled(const T* p, T* out) {
    using namespace q15;
    T x[6];
    for (int i = 0; i < 6; ++i) x[i] = (p[i] * 257) >> 6;
    const T l0 = ((x[0] * kR) >> 16) + ((x[1] * kG) >> 16) + ((x[2] * kB) >> 16);
    const T l1 = ((x[3] * kR) >> 16) + ((x[4] * kG) >> 16) + ((x[5] * kB) >> 16);
    const T rp = (x[0] + x[3]) >> 1;
    const T bp = (x[2] + x[5]) >> 1;
    const T lp = l0 + l1;
    out[0] = clampByte(l0 >> 1);
    out[1] = clampByte(l1 >> 1);
    out[2] = clampByte((((bp - lp) * kU) >> 16 >> 1) + 128);
    out[3] = clampByte((((rp - lp) * kV) >> 16 >> 1) + 128);
}

// ---- encoders, one 2x2 block (4:2:0) --------------------------------------
// in: R, G, B of the four pixels (top left, top right, bottom left, bottom
// right); out: the four Y in that order, then U, V.

// Sums of the block's four R and four B samples.
template <class T>
inline void quadSums(const T* p, T& sumR, T& sumB) {
    sumR = (p[0] + p[3]) + (p[6] + p[9]);
    sumB = (p[2] + p[5]) + (p[8] + p[11]);
}

template <class T>
inline void encQuadQ16(const T* p, T* out) {
    using namespace q16;
    T s[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = p[3 * i] * kR + p[3 * i + 1] * kG + p[3 * i + 2] * kB;
        out[i] = s[i] >> 16;
    }
    const T sum = (s[0] + s[1]) + (s[2] + s[3]);
    T sumR, sumB;
    quadSums(p, sumR, sumB);
    const T dB = ((sumB << 16) - sum + 131071) >> 16;
    const T dR = ((sumR << 16) - sum + 131071) >> 16;
    out[4] = ((dB * kU) >> 18) + 128;  // 17..239
    out[5] = clampByte(((dR * kV) >> 18) + 128);
}

template <class T>
inline void encQuadQ14(const T* p, int32_t rY, T* out) {
    using namespace q14;
    T t[4];
    for (int i = 0; i < 4; ++i) {
        t[i] = p[3 * i] * kR + p[3 * i + 1] * kG + p[3 * i + 2] * kB;
        out[i] = (t[i] + rY) >> 14;
    }
    const T sum = (t[0] + t[1]) + (t[2] + t[3]);
    T sumR, sumB;
    quadSums(p, sumR, sumB);
    const T dB = ((sumB << 14) - sum) >> 14;
    const T dR = ((sumR << 14) - sum) >> 14;
    out[4] = ((dB * kU) >> 16) + 128;  // 16..239
    out[5] = clampByte(((dR * kV) >> 16) + 128);
}

template <class T>
inline void encQuadRound(const T* p, T* out) {
    using namespace q14;
    T l[4];
    for (int i = 0; i < 4; ++i) {
        l[i] = lumaRound64(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        out[i] = clampByte(l[i] >> 6);
    }
    const T h = ((l[0] + l[1]) + (l[2] + l[3])) >> 1;
    T sumR, sumB;
    quadSums(p, sumR, sumB);
    const T dB = (sumB << 5) - h;
    const T dR = (sumR << 5) - h;
    out[4] = clampByte((((dB * kU + 16384) >> 15) >> 6) + 128);
    out[5] = clampByte((((dR * kV + 16384) >> 15) >> 6) + 128);
}

template <class T>
inline void encQuadDiff(const T* p, T* out) {
    using namespace q15;
    T t[4];
    for (int i = 0; i < 4; ++i) {
        t[i] = ((p[3 * i] * kR) >> 14) + ((p[3 * i + 1] * kG) >> 14) + ((p[3 * i + 2] * kB) >> 14);
        out[i] = clampByte(t[i] >> 1);
    }
    const T q = ((t[0] + t[1]) + (t[2] + t[3])) >> 2;
    T sumR, sumB;
    quadSums(p, sumR, sumB);
    const T dB = (sumB >> 1) - q;
    const T dR = (sumR >> 1) - q;
    out[4] = clampByte(((dB * kU) >> 16) + 128);
    out[5] = clampByte(((dR * kV) >> 16) + 128);
}

// ---- decoders, one pixel ------------------------------------------------------
// y: luma; u, v: offset-free chroma (U - 128, V - 128); out: R, G, B.

// 16 fractional bits with rounding terms RR, RG, RB (0 or 32768 each).
template <Inverse K, int32_t RR, int32_t RG, int32_t RB, class T>
inline void decQ16(T y, T u, T v, T* out) {
    const T y16 = y << 16;
    out[0] = clampByte((y16 + v * K.vr + RR) >> 16);
    out[1] = clampByte((y16 - u * K.ug - v * K.vg + RG) >> 16);
    out[2] = clampByte((y16 + u * K.ub + RB) >> 16);
}

// 13 fractional bits, InvQ13B.
template <class T>
inline void decQ13(T y, T u, T v, T* out) {
    const Inverse& k = InvQ13B;
    const T y13 = y << 13;
    out[0] = clampByte((y13 + v * k.vr) >> 13);
    out[1] = clampByte((y13 - u * k.ug - v * k.vg) >> 13);
    out[2] = clampByte((y13 + u * k.ub) >> 13);
}

// Block recipe, InvQ13A: each product floored at 2^13, G products negative.
template <class T>
inline void decBlockY1(T y, T u, T v, T* out) {
    const Inverse& k = InvQ13A;
    out[0] = clampByte(y + ((v * k.vr) >> 13));
    out[1] = clampByte(y + ((u * -k.ug) >> 13) + ((v * -k.vg) >> 13));
    out[2] = clampByte(y + ((u * k.ub) >> 13));
}

// Block recipe on twice the luma: products floored at 2^12, G products
// negative; InvQ13B, or InvQ13A in the BGR 4:2:0 decoder.
template <class T>
inline void decBlockY2(T y, T u, T v, const Inverse& k, T* out) {
    const T y2 = y << 1;
    out[0] = clampByte((y2 + ((v * k.vr) >> 12)) >> 1);
    out[1] = clampByte((y2 + ((u * -k.ug) >> 12) + ((v * -k.vg) >> 12)) >> 1);
    out[2] = clampByte((y2 + ((u * k.ub) >> 12)) >> 1);
}

// Block recipe on 8 times the luma, InvQ12; G products floored as positive
// values and subtracted.
template <class T>
inline void decBlockY8(T y, T u, T v, T* out) {
    const Inverse& k = InvQ12;
    const T y8 = y << 3;
    out[0] = clampByte((y8 + ((v * k.vr) >> 9) + 4) >> 3);
    out[1] = clampByte((y8 - ((v * k.vg) >> 9) - ((u * k.ug) >> 9) + 4) >> 3);
    out[2] = clampByte((y8 + ((u * k.ub) >> 9) + 4) >> 3);
}

// Block recipe on 16 times the luma, InvQ13C; G products floored as positive
// values and subtracted.
template <class T>
inline void decBlockY16(T y, T u, T v, T* out) {
    const Inverse& k = InvQ13C;
    const T y16 = y << 4;
    out[0] = clampByte((y16 + ((v * k.vr) >> 9) + 8) >> 4);
    out[1] = clampByte((y16 - (((u * k.ug) >> 9) + ((v * k.vg) >> 9)) + 8) >> 4);
    out[2] = clampByte((y16 + ((u * k.ub) >> 9) + 8) >> 4);
}

// ---- 16-bit forms -------------------------------------------------------------
// The same recipes on sixteen units in 16-bit lanes (H), used by the wide
// step. Each is exact: a product truncated at 2^n is a mulhi of the factor
// scaled by 2^(16-n) (the scaled factor still fits 16 bits), a product
// rounded at 2^n with the 2^(n-1) term is a mulhrs of the factor scaled by
// 2^(15-n), sums of products that need 32 bits go through lin(), and each
// intermediate stays in -32768..32767 (or in 0..65535 where it is shifted
// logically). The results are not clamped here: the wide store saturates
// every channel to 0..255, which is the clamp.

// e = r kR + g (kG - 2^16) + b kB in 32-bit lanes (low and high eight
// units), so that r kR + g kG + b kB = g 2^16 + e; |e| < 2^23.
inline void lumaExcessQ16(H r, H g, H b, __m256i (&e)[2]) {
    using namespace q16;
    const __m256i krg = _mm256_set1_epi32(int32_t(uint16_t(kR)) | int32_t(uint32_t(uint16_t(kG - 65536)) << 16));
    const __m256i kb = _mm256_set1_epi32(kB);
    const __m256i z = _mm256_setzero_si256();
    e[0] = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(r.m, g.m), krg),
                            _mm256_madd_epi16(_mm256_unpacklo_epi16(b.m, z), kb));
    e[1] = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(r.m, g.m), krg),
                            _mm256_madd_epi16(_mm256_unpackhi_epi16(b.m, z), kb));
}
// (c + x) >> 16 of 32-bit lanes x (low and high eight units) as 16 bits.
inline H shift16(int32_t c, __m256i lo, __m256i hi) {
    const __m256i k = _mm256_set1_epi32(c);
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, k), 16),
                              _mm256_srai_epi32(_mm256_add_epi32(hi, k), 16));
}

inline void encDiffQ16(H r, H g, H b, int32_t rY, int32_t rD, H* out) {
    using namespace q16;
    // Y = g + ((e + rY) >> 16); (x << 16) - s + rD = (x - g) 2^16 + (rD - e).
    __m256i e[2];
    lumaExcessQ16(r, g, b, e);
    out[0] = g + shift16(rY, e[0], e[1]);
    const __m256i k = _mm256_set1_epi32(rD);
    const H f = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_sub_epi32(k, e[0]), 16),
                                   _mm256_srai_epi32(_mm256_sub_epi32(k, e[1]), 16));
    const H dB = b - g + f, dR = r - g + f;  // -255..255
    out[1] = mulhi(dB, kU) + 128;
    out[2] = lin<1>({{dR, kV}}, 0, 16) + 128;
}

inline void encBlockDirect(H r, H g, H b, H* out) {
    using namespace q15;
    // (x * k) >> 8 as an unsigned mulhi of x * 2^8; the sum stays below 2^16.
    const H r8 = r << 8, g8 = g << 8, b8 = b << 8;
    out[0] = srl(mulhiU(r8, q16::kR) + mulhiU(g8, q16::kGLow) + mulhiU(b8, q16::kB), 8);
    // (x * k) >> 9 as a signed mulhi of x * 2^7 (at most 32640).
    const H r7 = r << 7, g7 = g << 7, b7 = b << 7;
    out[1] = ((mulhi(r7, kUR) + mulhi(g7, kUG) + mulhi(b7, kUB)) >> 6) + 128;
    out[2] = ((mulhi(r7, kVR) + mulhi(g7, kVG) + mulhi(b7, kVB)) >> 6) + 128;
}

// ((x * k) >> 14) as a mulhi of x * 4.
inline H lumaDiff2(H r, H g, H b) {
    using namespace q15;
    return mulhi(r << 2, kR) + mulhi(g << 2, kG) + mulhi(b << 2, kB);  // 0..510
}

inline void encBlockDiff(H r, H g, H b, H* out) {
    using namespace q15;
    const H t = lumaDiff2(r, g, b);
    out[0] = (t + 1) >> 1;
    out[1] = mulhi((b << 1) - t - 1, kU) + 128;
    out[2] = mulhi((r << 1) - t - 1, kV) + 128;
}

inline void encPairSplit(const H* p, int32_t rT, H* out) {
    using namespace q15;
    const H t0 = lin<2>({{p[0], kR}, {p[1], kG}}, 0, 14) + mulhi(p[2] << 2, kB);
    const H t1 = lin<2>({{p[3], kR}, {p[4], kG}}, 0, 14) + mulhi(p[5] << 2, kB);
    const H pl = (t0 + t1 + H(2 * rT)) >> 1;
    out[0] = (t0 + H(rT)) >> 1;
    out[1] = (t1 + H(rT)) >> 1;
    out[2] = mulhi((p[2] + p[5]) - pl, kU) + 128;
    out[3] = mulhi((p[0] + p[3]) - pl, kV) + 128;
}

// (x * k + 128) >> 8 is a mulhrs of x * 2^7; 64 times the luma, 0..16320.
inline H lumaRound64(H r, H g, H b) {
    using namespace q14;
    return mulhrs(r << 7, kR) + mulhrs(g << 7, kG) + mulhrs(b << 7, kB);
}

inline void encPairRound(const H* p, H* out) {
    using namespace q14;
    const H l0 = lumaRound64(p[0], p[1], p[2]);
    const H l1 = lumaRound64(p[3], p[4], p[5]);
    const H dB = ((p[2] + p[5]) << 6) - (l0 + l1);  // -32640..32640
    const H dR = ((p[0] + p[3]) << 6) - (l0 + l1);
    out[0] = l0 >> 6;
    out[1] = l1 >> 6;
    // (d * k + 2^14) >> 15 is one mulhrs.
    out[2] = (mulhrs(dB, kU) >> 6) + 128;
    out[3] = (mulhrs(dR, kV) >> 6) + 128;
}

inline void encPairScaled(const H* p, H* out) {
    using namespace q15;
    H x[6];
    for (int i = 0; i < 6; ++i) x[i] = (p[i] << 2) + (p[i] >> 6);  // (X * 257) >> 6, 0..1023
    const H l0 = mulhi(x[0], kR) + mulhi(x[1], kG) + mulhi(x[2], kB);
    const H l1 = mulhi(x[3], kR) + mulhi(x[4], kG) + mulhi(x[5], kB);
    const H rp = (x[0] + x[3]) >> 1;
    const H bp = (x[2] + x[5]) >> 1;
    const H lp = l0 + l1;
    out[0] = l0 >> 1;
    out[1] = l1 >> 1;
    out[2] = (mulhi(bp - lp, kU) >> 1) + 128;
    out[3] = (mulhi(rp - lp, kV) >> 1) + 128;
}

inline void encQuadQ16(const H* p, H* out) {
    using namespace q16;
    // s = r kR + g kG + b kB = g 2^16 + e with e = r kR + g (kG - 2^16) + b kB,
    // formed in 32-bit lanes: Y = g + (e >> 16), and the chroma of the block
    // from the sum of the four e.
    __m256i e[4][2];
    H g4 = 0;
    for (int i = 0; i < 4; ++i) {
        lumaExcessQ16(p[3 * i], p[3 * i + 1], p[3 * i + 2], e[i]);
        out[i] = p[3 * i + 1] + shift16(0, e[i][0], e[i][1]);
        g4 = i ? g4 + p[3 * i + 1] : p[3 * i + 1];
    }
    // ((sum << 16) - s4 + 131071) >> 16 = sum - g4 + 1 + ((65535 - e4) >> 16).
    __m256i t[2];
    for (int h = 0; h < 2; ++h)
        t[h] = _mm256_sub_epi32(_mm256_set1_epi32(65535), _mm256_add_epi32(_mm256_add_epi32(e[0][h], e[1][h]),
                                                                         _mm256_add_epi32(e[2][h], e[3][h])));
    const H f = H(_mm256_packs_epi32(_mm256_srai_epi32(t[0], 16), _mm256_srai_epi32(t[1], 16))) - g4 + 1;
    H sumR, sumB;
    quadSums(p, sumR, sumB);
    const H dB = sumB + f, dR = sumR + f;  // -1021..1021
    out[4] = (mulhi(dB, kU) >> 2) + 128;
    out[5] = (lin<1>({{dR, kV}}, 0, 16) >> 2) + 128;
}

// The two 2x2 forms below take their samples scaled (wideScaled loads):
// encQuadRound 64 X, encQuadDiff 4 X.

// (X << 7) * k is (64 X) * 2k, the same product (2k fits 16 bits).
inline void encQuadRound(const H* p64, H* out) {
    using namespace q14;
    H l[4];
    for (int i = 0; i < 4; ++i) {
        l[i] = mulhrs(p64[3 * i], 2 * kR) + mulhrs(p64[3 * i + 1], 2 * kG) + mulhrs(p64[3 * i + 2], 2 * kB);
        out[i] = l[i] >> 6;
    }
    const H h = srl((l[0] + l[1]) + (l[2] + l[3]), 1);  // the sum is below 2^16
    // The sums of four 64 X stay below 2^16 and are read unsigned.
    H sum64R, sum64B;
    quadSums(p64, sum64R, sum64B);
    const H dB = srl(sum64B, 1) - h;  // 32 sum - h, -32640..32640
    const H dR = srl(sum64R, 1) - h;
    out[4] = (mulhrs(dB, kU) >> 6) + 128;
    out[5] = (mulhrs(dR, kV) >> 6) + 128;
}

inline void encQuadDiff(const H* p4, H* out) {
    using namespace q15;
    H t[4];
    for (int i = 0; i < 4; ++i) {
        t[i] = mulhi(p4[3 * i], kR) + mulhi(p4[3 * i + 1], kG) + mulhi(p4[3 * i + 2], kB);  // 0..510
        out[i] = t[i] >> 1;
    }
    const H q = ((t[0] + t[1]) + (t[2] + t[3])) >> 2;
    H sum4R, sum4B;
    quadSums(p4, sum4R, sum4B);  // at most 4080; >> 3 is the sum >> 1
    out[4] = mulhi((sum4B >> 3) - q, kU) + 128;
    out[5] = mulhi((sum4R >> 3) - q, kV) + 128;
}

// Decoders: u, v in -128..127.

// A one-term product floor((k x + c) / 2^16) over x in -128..127 as
// m x + mulhi(x, h) or, for a rounding term, m x + mulhrs(x, h), with h found
// here by trying every candidate against all 256 inputs; none found leaves
// the exact multiply-add of lin().
struct HighForm {
    bool found, rounding;
    int32_t m, h;
};
consteval HighForm highForm(int32_t k, int32_t c) {
    const int32_t m = (k + 32768) >> 16;
    const int32_t rest = k - m * 65536;  // -32768..32767
    for (int rounding = 0; rounding < 2; ++rounding) {
        const int32_t centre = rounding ? rest / 2 : rest;
        for (int32_t d = 0; d <= 64; ++d)
            for (int32_t h : {centre - d, centre + d}) {
                if (h < -32768 || h > 32767) continue;
                bool ok = true;
                for (int32_t x = -128; x <= 127 && ok; ++x) {
                    const int32_t want = (k * x + c) >> 16;
                    const int32_t got = m * x + (rounding ? (x * h + 16384) >> 15 : (x * h) >> 16);
                    ok = want == got;
                }
                if (ok) return {true, rounding != 0, m, h};
            }
    }
    return {false, false, 0, 0};
}
// A factor 2^s k' with k' within 16 bits (s <= 7, so x 2^s still fits 16
// bits) is one product of x 2^s and k', the same product: its high half
// floors it, and without rounding term is the wanted term as it is; with the
// rounding term 2^15 it is the rounded high half of x 2^(s - 1) and k'.
consteval int scaledShift(int32_t k, int32_t c) {
    if (c != 0 && c != 32768) return -1;
    for (int s = c ? 1 : 0; s <= 7; ++s)
        if (k % (1 << s) == 0 && k / (1 << s) >= -32768 && k / (1 << s) <= 32767) return s;
    return -1;
}
template <int32_t Kc, int32_t C>
inline H oneTerm(H x) {
    constexpr HighForm f = highForm(Kc, C);
    constexpr int s = scaledShift(Kc, C);
    if constexpr (s >= 0 && !(f.found && f.m == 0)) {
        constexpr int32_t k = Kc / (1 << s);
        if constexpr (C == 0) return mulhi(s ? x << s : x, k);
        else return mulhrs(s > 1 ? x << (s - 1) : x, k);
    } else if constexpr (!f.found) {
        return lin<1>({{x, Kc}}, C, 16);
    } else {
        const H p = f.rounding ? mulhrs(x, f.h) : mulhi(x, f.h);
        if constexpr (f.m == 0) return p;
        else if constexpr (f.m == 1) return p + x;
        else if constexpr (f.m == 2) return p + (x + x);
        else return p + mullo(x, f.m);
    }
}
static_assert(highForm(InvQ16A.vr, 32768).found && highForm(InvQ16A.ub, 32768).found &&
              highForm(InvQ16B.vr, 0).found && highForm(InvQ16B.ub, 0).found);

template <Inverse K, int32_t RR, int32_t RG, int32_t RB>
inline void decQ16(H y, H u, H v, H* out) {
    out[0] = y + oneTerm<K.vr, RR>(v);
    out[1] = y + lin<2>({{u, -K.ug}, {v, -K.vg}}, RG, 16);
    out[2] = y + oneTerm<K.ub, RB>(u);
}

// (x * k) >> 13 as a mulhi of x * 8.
inline void decBlockY1(H y, H u, H v, H* out) {
    const Inverse& k = InvQ13A;
    const H u3 = u << 3, v3 = v << 3;
    out[0] = y + mulhi(v3, k.vr);
    out[1] = y + (mulhi(u3, -k.ug) + mulhi(v3, -k.vg));
    out[2] = y + mulhi(u3, k.ub);
}

// The luma multiple is exact, so (2^n y + t + c) >> n = y + ((t + c) >> n):
// the chroma terms are formed once and serve every pixel of a pair or block.

// (x * k) >> 12 as a mulhi of x * 16; a lone product then halved is a mulhi
// of x * 8.
inline void decBlockY2(H y, H u, H v, const Inverse& k, H* out) {
    const H u3 = u << 3, v3 = v << 3, u4 = u << 4, v4 = v << 4;
    out[0] = y + mulhi(v3, k.vr);
    out[1] = y + ((mulhi(u4, -k.ug) + mulhi(v4, -k.vg)) >> 1);
    out[2] = y + mulhi(u3, k.ub);
}

// (x * k) >> 9 as a mulhi of x * 128 (-16384..16256).
inline void decBlockY8(H y, H u, H v, H* out) {
    const Inverse& k = InvQ12;
    const H u7 = u << 7, v7 = v << 7;
    out[0] = y + ((mulhi(v7, k.vr) + 4) >> 3);
    out[1] = y + ((H(4) - mulhi(v7, k.vg) - mulhi(u7, k.ug)) >> 3);
    out[2] = y + ((mulhi(u7, k.ub) + 4) >> 3);
}

inline void decBlockY16(H y, H u, H v, H* out) {
    const Inverse& k = InvQ13C;
    const H u7 = u << 7, v7 = v << 7;
    out[0] = y + ((mulhi(v7, k.vr) + 8) >> 4);
    out[1] = y + ((H(8) - (mulhi(u7, k.ug) + mulhi(v7, k.vg))) >> 4);
    out[2] = y + ((mulhi(u7, k.ub) + 8) >> 4);
}

}  // namespace vok::yuv
