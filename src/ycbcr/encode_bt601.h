// The BT.601 studio-range encoder rules shared by the 4:4:4 and 4:2:2
// encoders: the block rules on 16-bit lanes (32 pixels at a time, every term
// truncated on its own) and the exact rules in 32-bit integers for the pixels
// and pairs after the blocks.
#pragma once

#include "ycbcr/coefficients.h"
#include "ycbcr/encode_simd.h"

namespace vok::bt601 {

using ycc::Bt601StudioForward;
using ycc::Weights3;

// ---- block rules ------------------------------------------------------------

// Luma, 15 fractional bits: (floor(8422 R / 256) + floor(16515 G / 256) +
// floor(3212 B / 256) + 2112) >> 7, from samples shifted left by 8. The sum
// stays below 2^15; 2112 is 16.5 * 128.
inline __m256i lumaQ15(__m256i r8, __m256i g8, __m256i b8) {
    using namespace simd;
    const __m256i t = add3(termU(r8, epi16(ycc::Bt601LumaQ15.r)), termU(g8, epi16(ycc::Bt601LumaQ15.g)),
                           termU(b8, epi16(ycc::Bt601LumaQ15.b)));
    return _mm256_srli_epi16(_mm256_add_epi16(t, epi16(2112)), 7);
}

// One chroma sample from the Q16 weights: (floor(w.r x / 2^16) + ... + 16448)
// >> 7 on signed samples x already scaled (by 2^7 for single samples: a
// divisor of 512; by 2^6 for pair sums: 1024). The sum lies in 0..32767;
// 16448 is 128.5 * 128.
inline __m256i chromaQ16(__m256i r, __m256i g, __m256i b, const Weights3& w) {
    using namespace simd;
    const __m256i t = add3(termS(r, epi16(w.r)), termS(g, epi16(w.g)), termS(b, epi16(w.b)));
    return _mm256_srli_epi16(_mm256_add_epi16(t, epi16(16448)), 7);
}

// Block rule of the 4:4:4 encoders: every pixel its own Y, Cb and Cr.
struct Block444 {
    simd::Ycc444 operator()(const simd::Rgb8& p, int) const {
        using namespace simd;
        const __m256i ye = lumaQ15(evenShl<8>(p.r), evenShl<8>(p.g), evenShl<8>(p.b));
        const __m256i yo = lumaQ15(oddShl<8>(p.r), oddShl<8>(p.g), oddShl<8>(p.b));
        const __m256i re = evenShl<7>(p.r), ge = evenShl<7>(p.g), be = evenShl<7>(p.b);
        const __m256i ro = oddShl<7>(p.r), go = oddShl<7>(p.g), bo = oddShl<7>(p.b);
        const auto& f = Bt601StudioForward;
        return {joinEvenOdd(ye, yo), joinEvenOdd(chromaQ16(re, ge, be, f.cb), chromaQ16(ro, go, bo, f.cb)),
                joinEvenOdd(chromaQ16(re, ge, be, f.cr), chromaQ16(ro, go, bo, f.cr))};
    }
};

// Block rule of the planar 4:4:4 encoder: luma with the Q16 weights, 16 +
// ((floor(16843 R / 256) + floor(33030 G / 256) + floor(6423 B / 256) + 128)
// >> 8) on unsigned lanes (the sum stays below 2^16); chroma as Block444.
struct PlanarBlock444 {
    static __m256i luma(__m256i r8, __m256i g8, __m256i b8) {
        using namespace simd;
        const auto& w = Bt601StudioForward.y;
        const __m256i t = add3(termU(r8, epi16(w.r)), termU(g8, epi16(w.g)), termU(b8, epi16(w.b)));
        return _mm256_add_epi16(_mm256_srli_epi16(_mm256_add_epi16(t, epi16(128)), 8), epi16(16));
    }
    simd::Ycc444 operator()(const simd::Rgb8& p, int n) const {
        using namespace simd;
        simd::Ycc444 v = Block444{}(p, n);
        v.y = joinEvenOdd(luma(evenShl<8>(p.r), evenShl<8>(p.g), evenShl<8>(p.b)),
                          luma(oddShl<8>(p.r), oddShl<8>(p.g), oddShl<8>(p.b)));
        return v;
    }
};

// Block rule of the 4:2:2 encoders: Y per pixel as Block444, one Cb and Cr per
// pair from the pair sums S: (floor(w.r SR / 1024) + floor(w.g SG / 1024) +
// floor(w.b SB / 1024) + 16448) >> 7, S shifted left by 6 (at most 32640).
struct PairBlock422 {
    simd::Ycc422 operator()(const simd::Rgb8& p, int) const {
        using namespace simd;
        const __m256i ye = lumaQ15(evenShl<8>(p.r), evenShl<8>(p.g), evenShl<8>(p.b));
        const __m256i yo = lumaQ15(oddShl<8>(p.r), oddShl<8>(p.g), oddShl<8>(p.b));
        const __m256i sr = _mm256_slli_epi16(pairSum(p.r), 6);
        const __m256i sg = _mm256_slli_epi16(pairSum(p.g), 6);
        const __m256i sb = _mm256_slli_epi16(pairSum(p.b), 6);
        const auto& f = Bt601StudioForward;
        return {joinEvenOdd(ye, yo), chromaQ16(sr, sg, sb, f.cb), chromaQ16(sr, sg, sb, f.cr)};
    }
};

// ---- exact rules --------------------------------------------------------------

// Y = (16843 R + 33030 G + 6423 B + 1081344) >> 16.
inline uint8_t lumaExact(int r, int g, int b) {
    return uint8_t(ycc::forwardExact(Bt601StudioForward.y, r, g, b, ycc::kLumaStudioK));
}
// One chroma sample: (w.r R + w.g G + w.b B + k) >> shift, for one pixel
// (shift 16) or a pair sum (shift 17).
inline uint8_t chromaExact(const Weights3& w, int r, int g, int b, int32_t k, int shift) {
    return uint8_t(ycc::forwardExact(w, r, g, b, k, shift));
}

// Chroma offsets of the exact rules.
inline constexpr int32_t kPixel128_5 = ycc::kChromaPixelK;  // 128.5 * 2^16
inline constexpr int32_t kPixel128_125 = 8396800;           // 128.125 * 2^16
inline constexpr int32_t kPair128_5 = 16842752;             // 128.5 * 2^17
inline constexpr int32_t kPair128_125 = 16793600;           // 128.125 * 2^17

// A pixel's samples in a given channel order.
template <class Order> struct Px {
    int r, g, b;
    explicit Px(const uint8_t* p) : r(p[Order::r]), g(p[Order::g]), b(p[Order::b]) {}
};

}  // namespace vok::bt601
