// YCbCr coefficient sets shared by every YCbCr encoder and decoder (and read
// by the tests' scalar references), with the two kinds of arithmetic they are
// applied in:
//  - exact rule: 32-bit integer sums with 16 fractional bits (18 for 2x2
//    chroma sums), one rounding term and an arithmetic shift;
//  - vector rule: 16-bit lanes, each product truncated on its own as the high
//    half of a 16x16-bit product, i.e. floor(a * k / 2^m).
#pragma once

#include <cstdint>

namespace vok::ycc {

// Weights of R, G and B for one output sample.
struct Weights3 {
    int32_t r, g, b;
};

// A forward set: the weight rows of Y, Cb and Cr.
struct ForwardSet {
    Weights3 y, cb, cr;
};

// Forward sets in 16 fractional bits (weight x 65536, rounded).
// BT.601 studio range: Y 0.257 0.504 0.098; Cb -0.148 -0.291 0.439;
// Cr 0.439 -0.368 -0.071.
inline constexpr ForwardSet Bt601StudioForward = {
    {16843, 33030, 6423}, {-9699, -19071, 28770}, {28770, -24117, -4653}};
// BT.709, computer-graphics range: Y 0.183 0.614 0.062; Cb -0.101 -0.338
// 0.439; Cr 0.439 -0.399 -0.040.
inline constexpr ForwardSet Bt709CscForward = {
    {11993, 40239, 4063}, {-6619, -22151, 28770}, {28770, -26149, -2621}};
// BT.709, HDTV (full) range: luma weights sum to exactly 65536.
inline constexpr ForwardSet Bt709HdtvForward = {
    {13959, 46858, 4719}, {-7668, -25821, 33489}, {33489, -30409, -3080}};

// Rounding and offset terms of the exact forward rule.
inline constexpr int32_t kLumaStudioK = 1081344;   // 16.5 * 2^16
inline constexpr int32_t kLumaHdtvK = 32768;       // 0.5 * 2^16
inline constexpr int32_t kChromaPixelK = 8421376;  // 128.5 * 2^16
inline constexpr int32_t kChroma2x2K = 33587200;   // 128.125 * 2^18, for 2x2 sums

// Exact forward rule: (w . rgb + k) >> shift, 32-bit signed.
constexpr int32_t forwardExact(const Weights3& w, int32_t r, int32_t g, int32_t b, int32_t k,
                               int shift = 16) {
    return (w.r * r + w.g * g + w.b * b + k) >> shift;
}

// An inverse set: luma factor, then Cr->R, Cb->G, Cr->G, Cb->B.
struct InverseSet {
    int32_t luma, crR, cbG, crG, cbB;
};

// Inverse sets in 16 fractional bits. The luma factor multiplies d = Y - 16,
// except in Bt709HdtvInverse, where it multiplies Y.
inline constexpr InverseSet Bt601StudioInverse = {76284, 104595, -25690, -53281, 132186};
inline constexpr InverseSet Bt601StudioInverseA = {76282, 104593, -25689, -53279, 132184};
inline constexpr InverseSet Bt601StudioInverseC = {76294, 104595, -25625, -53281, 132186};
inline constexpr InverseSet Bt709CscInverse = {76284, 117506, -13959, -34996, 138609};
inline constexpr InverseSet Bt709HdtvInverse = {65536, 100925, -11993, -30081, 119013};

struct Rgb32 {
    int32_t r, g, b;
};

// Exact inverse rule before saturation: L = luma * (Y - lumaOffset),
// u = Cb - 128, v = Cr - 128, each sum plus c shifted right by 16.
constexpr Rgb32 inverseExact(const InverseSet& s, int32_t y, int32_t cb, int32_t cr,
                             int32_t c = 32768, int32_t lumaOffset = 16) {
    const int32_t l = s.luma * (y - lumaOffset);
    const int32_t u = cb - 128, v = cr - 128;
    return {(l + s.crR * v + c) >> 16, (l + s.cbG * u + s.crG * v + c) >> 16,
            (l + s.cbB * u + c) >> 16};
}

// Folded constants of the planar 4:2:2 decoders: Bt601StudioInverse with its
// offsets and rounding applied to the uncentred samples.
inline constexpr int32_t kFoldedR = -14608761;
inline constexpr int32_t kFoldedG = 8887730;
inline constexpr int32_t kFoldedB = -18140365;

// Vector forms of the inverse sets. Magnitudes, the sign being that of the
// 16-bit set, unless noted.
struct VectorInverseSet {
    int16_t luma, crR, cbG, crG, cbB;
};
inline constexpr VectorInverseSet Bt601StudioInverseQ12 = {4769, 6537, 1605, 3330, 8263};  // +4, >>3
inline constexpr VectorInverseSet Bt601StudioInverseQ13 = {9535, 13074, 3211, 6660, 16523};  // +8, >>4
// Signed: the green weights are negative inside the floor. No rounding, >>4.
inline constexpr VectorInverseSet Bt601StudioInverseQ13B = {9536, 13074, -3203, -6660, 16523};
inline constexpr VectorInverseSet Bt709CscInverseQ13 = {9535, 14688, 1745, 4375, 17326};
// The luma term is 16 * Y + 8, no product.
inline constexpr VectorInverseSet Bt709HdtvInverseQ13 = {0, 12616, 1499, 3760, 14877};

// Bt601StudioInverseQ12Folded: 12 fractional bits on uncentred samples,
// luma 4769 on Y; R = Y*4769 + Cr*6537 - 1779, G = Y*4769 - Cb*1605 -
// Cr*3330 + 1089 (weights and folded constants in units of the term), B =
// Y*4769 + Cb*8263 - 2211; no rounding, >> 3.
struct FoldedQ12Set {
    int16_t luma, crR, cbG, crG, cbB, offR, offG, offB;
};
inline constexpr FoldedQ12Set Bt601StudioInverseQ12Folded = {4769, 6537, 1605, 3330,
                                                             8263, 1779, 1089, 2211};

// Single-precision BT.709 HDTV inverse for 10-bit samples (chroma centred on
// 512, no luma offset): the floats nearest to these decimals.
struct FloatInverseSet {
    float crR, crG, cbG, cbB;
};
inline constexpr FloatInverseSet Bt709HdtvInverseF32 = {1.54f, -0.459f, -0.183f, 1.816f};

// Reduced-precision forward weights of the encoders' vector rules.
inline constexpr Weights3 Bt601LumaQ15 = {8422, 16515, 3212};  // halved, rounded up
inline constexpr Weights3 Bt601LumaQ14 = {4211, 8258, 1606};   // quartered
// Chroma magnitudes at 14 bits: Cb 2425 4768 7193, Cr 7193 6029 1163.
inline constexpr Weights3 Bt601CbQ14 = {2425, 4768, 7193};
inline constexpr Weights3 Bt601CrQ14 = {7193, 6029, 1163};
inline constexpr Weights3 Bt709CscLumaQ15 = {5997, 20120, 2032};
inline constexpr Weights3 Bt709HdtvLumaQ15 = {6980, 23429, 2359};  // sums to 32768
// HDTV chroma magnitudes at 15 bits: Cb 3834 12911 16744, Cr 16744 15204 1540.
inline constexpr Weights3 Bt709HdtvCbQ15 = {3834, 12911, 16744};
inline constexpr Weights3 Bt709HdtvCrQ15 = {16744, 15204, 1540};

// One vector term: floor(a * k / 2^m), what the high half of the 16x16-bit
// product of a * 2^(16 - m) and k gives. Scalar form, for tails and tests.
constexpr int32_t vectorTerm(int32_t a, int32_t k, int m) { return (a * k) >> m; }

// Saturate to a byte by comparison (same bytes as the clamp table).
constexpr uint8_t sat8(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace vok::ycc
