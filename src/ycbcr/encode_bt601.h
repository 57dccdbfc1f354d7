// The BT.601 studio-range encoder rules shared by the 4:4:4 and 4:2:2
// encoders: the block rules on 16-bit lanes (32 pixels at a time, every term
// truncated on its own) and the exact rules in 32-bit integers for the pixels
// and pairs after the blocks.
#pragma once

#include "ycbcr/chop.h"
#include "ycbcr/coefficients.h"
#include "ycbcr/enc420_simd.h"
#include "ycbcr/encode_simd.h"
#include "ycbcr/packed422_enc.h"

namespace vok::bt601 {

using ycc::Bt601StudioForward;
using ycc::Weights3;

// ---- block rules ------------------------------------------------------------

// Luma bytes of 32 pixels in pixel order, 15 fractional bits: (floor(8422 R /
// 256) + floor(16515 G / 256) + floor(3212 B / 256) + 2112) >> 7, from the even
// and odd samples shifted left by 8. The sum stays below 2^15; 2112 is 16.5 *
// 128.
inline __m256i lumaBytes(const simd::Rgb8& p) {
    using namespace simd;
    const auto& w = ycc::Bt601LumaQ15;
    const auto terms = [&](__m256i r8, __m256i g8, __m256i b8) {
        return add3(termU(r8, epi16(w.r)), termU(g8, epi16(w.g)), termU(b8, epi16(w.b)));
    };
    return joinQ7(terms(evenShl<8>(p.r), evenShl<8>(p.g), evenShl<8>(p.b)),
                  terms(oddShl<8>(p.r), oddShl<8>(p.g), oddShl<8>(p.b)), epi16(2112));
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

// Luma weights in Q16 of 128 v for simd::termNeg7 (each term truncated on
// its own as before: the luma terms floor(w' R / 256) of the Q15 weights w'
// are the Q16 terms of 2 w').
inline constexpr Weights3 kLumaQ16of7 = {2 * ycc::Bt601LumaQ15.r, 2 * ycc::Bt601LumaQ15.g, 2 * ycc::Bt601LumaQ15.b};

namespace detail {
using simd::termNeg7Factor;
// block444Neg's constants: the nine factors (Y, Cb, Cr rows), the rounding
// multiplier 256, the byte offsets 16 and 0x80.
inline constexpr simd::Lanes16 kBlock444Consts[12] = {
    simd::lanes16(termNeg7Factor(kLumaQ16of7.r)), simd::lanes16(termNeg7Factor(kLumaQ16of7.g)),
    simd::lanes16(termNeg7Factor(kLumaQ16of7.b)), simd::lanes16(termNeg7Factor(Bt601StudioForward.cb.r)),
    simd::lanes16(termNeg7Factor(Bt601StudioForward.cb.g)), simd::lanes16(termNeg7Factor(Bt601StudioForward.cb.b)),
    simd::lanes16(termNeg7Factor(Bt601StudioForward.cr.r)), simd::lanes16(termNeg7Factor(Bt601StudioForward.cr.g)),
    simd::lanes16(termNeg7Factor(Bt601StudioForward.cr.b)), simd::lanes16(256),
    simd::lanes16(0x1010), simd::lanes16(int16_t(0x8080))};
}  // namespace detail
// The table of block444Neg, behind an opaque pointer (see simd::opaqueConsts).
inline const __m256i* block444Consts() { return simd::opaqueConsts(detail::kBlock444Consts); }

// Y, Cb, Cr of 32 pixels in pack order: (luma terms + 2112) >> 7 and (chroma
// terms + 16448) >> 7, as ((t + 64) >> 7) + 16 and ((t + 64) >> 7) + 128 (the
// latter from a signed byte: the top bit flipped), from the negated samples
// of two sets of 16 pixels a and b: each result holds set a's bytes in the
// low 8 bytes of each lane and set b's in the high 8. k: block444Consts().
inline simd::Ycc444 block444Neg(const simd::Neg16& a, const simd::Neg16& b, const __m256i* k) {
    using namespace simd;
    // Output row o: termNeg7 with the factors k[3o..3o+2] (W: the weights, for which take the sub form).
    const auto terms = [&](const Neg16& p, int o, const Weights3& w) {
        const auto term = [&](__m256i n, int i, int wi) { return termNeg7(n, _mm256_load_si256(k + 3 * o + i), wi); };
        return add3(term(p.r, 0, w.r), term(p.g, 1, w.g), term(p.b, 2, w.b));
    };
    const auto& f = Bt601StudioForward;
    const __m256i r256 = _mm256_load_si256(k + 9), flip = _mm256_load_si256(k + 11);
    return {_mm256_add_epi8(packQ7<false>(terms(a, 0, kLumaQ16of7), terms(b, 0, kLumaQ16of7), r256),
                            _mm256_load_si256(k + 10)),
            _mm256_xor_si256(packQ7<true>(terms(a, 1, f.cb), terms(b, 1, f.cb), r256), flip),
            _mm256_xor_si256(packQ7<true>(terms(a, 2, f.cr), terms(b, 2, f.cr), r256), flip)};
}
// The same of 32 pixels as byte vectors: set a the even pixels, b the odd.
inline simd::Ycc444 block444(const simd::Rgb8& p) {
    using namespace simd;
    const Neg7 r(p.r), g(p.g), b(p.b);
    return block444Neg({r.e, g.e, b.e}, {r.o, g.o, b.o}, block444Consts());
}

// Block rule of the 4:4:4 encoders: every pixel its own Y, Cb and Cr.
struct Block444 {
    simd::Ycc444 operator()(const simd::Rgb8& p, int) const { return block444(p); }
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
        v.y = _mm256_packus_epi16(luma(evenShl<8>(p.r), evenShl<8>(p.g), evenShl<8>(p.b)),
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
        const __m256i sr = pairSumShl<6>(p.r), sg = pairSumShl<6>(p.g), sb = pairSumShl<6>(p.b);
        const auto& f = Bt601StudioForward;
        return {lumaBytes(p), chromaQ16(sr, sg, sb, f.cb), chromaQ16(sr, sg, sb, f.cr)};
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

// ---- 4:2:2 rows ------------------------------------------------------------------

// Saturation of the scalar 4:2:2 forms: none (the results cannot leave 16..240)
// or through the clamp table.
struct NoClamp {
    uint8_t operator()(int v) const { return uint8_t(v); }
};
struct ChopClamp {
    uint8_t operator()(int v) const { return chopByte(v); }
};

// Pixels [from, to) (even bounds) as pairs in the pair form: each Y by the
// exact rule, Cb and Cr from the pair sums, (w . S + k) >> 17.
template <class Reader, class Writer, class Clamp = NoClamp>
inline void pairsExact(const uint8_t* const* s, uint8_t* const* d, int from, int to, int32_t k, Clamp clamp = {}) {
    const auto& f = Bt601StudioForward;
    for (int x = from; x < to; x += 2) {
        const simd::Pix a = Reader::pixel(s, x), b = Reader::pixel(s, x + 1);
        const int sr = a.r + b.r, sg = a.g + b.g, sb = a.b + b.b;
        Writer::putPair(d, x / 2, clamp(lumaExact(a.r, a.g, a.b)), clamp(lumaExact(b.r, b.g, b.b)),
                        clamp(chromaExact(f.cb, sr, sg, sb, k, 17)), clamp(chromaExact(f.cr, sr, sg, sb, k, 17)));
    }
}

// The lone last pixel x of an odd packed 4:2:2 row: its exact Y and the first
// chroma sample of the writer's order from this pixel alone, offset k.
template <class Reader, class Writer, class Clamp = NoClamp>
inline void lonePacked(const uint8_t* const* s, uint8_t* const* d, int x, int32_t k, Clamp clamp = {}) {
    const simd::Pix p = Reader::pixel(s, x);
    const Weights3& w = Writer::kCbFirst ? Bt601StudioForward.cb : Bt601StudioForward.cr;
    Writer::putLone(d, x, clamp(lumaExact(p.r, p.g, p.b)), clamp(chromaExact(w, p.r, p.g, p.b, k, 16)));
}

// The block rule of PairBlock422 on channel groups (see p422::Encoder) of
// a layout L: the truncating luma and chroma of the 4:2:0 blocks, the
// chroma on pair sums times 64.
template <class L>
class PackedPairRule {
public:
    __m256i luma(const bt709::enc::Channels& c) const { return t_.lumaGroupBytes<L>(c); }
    __m256i chroma(const bt709::enc::Channels& c) const {
        const p422::PairSums s = p422::pairSums(c);
        const enc420::Sums sums = L::r == 0 ? enc420::Sums{s.s0, s.s1, s.s2} : enc420::Sums{s.s2, s.s1, s.s0};
        return enc420::packChroma<enc420::Truncating>(t_.chroma(sums));
    }

private:
    enc420::Truncating t_;
};

// The channel-group layout of a pixel-order reader.
template <class Reader>
struct GroupLayout;
template <class Order, bool Interleaved>
struct GroupLayout<simd::ReadC3<Order, Interleaved>> {
    using type = enc420::Layout<3, Order::r>;
};
template <class Order, bool InLane, bool Interleaved>
struct GroupLayout<simd::ReadAC4<Order, InLane, Interleaved>> {
    using type = enc420::Layout<4, Order::r>;
};

// Whole image, pixel-order source to one packed 4:2:2 destination: every pair
// by the block rule, an odd row's last pixel alone with the chroma offset k.
// Four-byte pixels take the channel groups (fewer operations than the plane
// split); three-byte pixels the span driver, measured as fast.
template <class Reader, class Writer>
inline void imagePacked422(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, RegionSize size,
                           int32_t loneChromaOffset) {
    using L = typename GroupLayout<Reader>::type;
    const int pairsEnd = size.width & ~1;
    const PackedPairRule<L> rule;
    const p422::Encoder<L::bpp, PackedPairRule<L>, Writer::kLumaFirst, Writer::kCbFirst> enc(rule);
    simd::forEachRowStored({src}, {std::ptrdiff_t(srcStride)}, {dst}, {std::ptrdiff_t(dstStride)}, {2 * size.width},
                           size.height, [&](auto stream, const uint8_t* const* s, uint8_t* const* d) {
                               if constexpr (L::bpp == 4)
                                   enc.template span<stream.value>(s[0], d[0], pairsEnd);
                               else
                                   simd::convertSpan<Reader, Writer, stream.value>(s, d, pairsEnd, PairBlock422{});
                               if (size.width & 1) lonePacked<Reader, Writer>(s, d, pairsEnd, loneChromaOffset);
                           });
}

// Checks of the pixel-order to packed 4:2:2 encoders, in their order: src,
// dst, width, height.
inline StatusCode checkPacked422(const void* src, const void* dst, RegionSize size, int minWidth) {
    if (!src) return StatusNullPointer;
    if (!dst) return StatusNullPointer;
    if (size.width < minWidth) return StatusBadSize;
    if (size.height < 1) return StatusBadSize;
    return StatusOk;
}

// A whole pixel-order to packed 4:2:2 encoder: checks, then the image.
template <class Reader, class Writer, int MinWidth, int32_t LoneChromaOffset>
inline StatusCode encodePacked422(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                  RegionSize size) {
    if (const StatusCode st = checkPacked422(src, dst, size, MinWidth)) return st;
    imagePacked422<Reader, Writer>(src, srcStride, dst, dstStride, size, LoneChromaOffset);
    return StatusOk;
}

// End of the block span of a row whose blocks are 32, 16, then 8 or else 4
// pixels: the rest of the row goes to the pair and lone-pixel forms.
constexpr int blocksOf32_16_8or4(int w) { return (w & 8) ? (w & ~7) : (w & ~3); }

}  // namespace vok::bt601
