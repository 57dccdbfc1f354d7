// RGB to packed CbYCr 4:2:2 (Cb Y0 Cr Y1) with filtered chroma, BT.601 studio
// range: the chroma of pair k is 128 + (T(2k)/2 + T(2k-1)/4 + T(2k+1)/4) with
// T a pixel's Q16 chroma term; the first pair of a row has no left neighbour
// (it counts as 0). The plain form runs blocks of 16 pairs, then one of 8, with
// rounded 16-bit terms, the other pairs in the exact pair form; the gamma form
// maps every sample through the forward BT.709 table and computes every pair
// exactly in Q15. An odd row's last pixel gets its exact Y and unfiltered Cb.
#include "frame/internal.h"
#include "ycbcr/encode_bt601.h"
#include "ycbcr/transfer_table.h"

namespace vok {
namespace {

using namespace simd;

// ---- plain form -----------------------------------------------------------------

// Block form on 32 pixels: Y = (r(4211 R) + r(8258 G) + r(1606 B) + 1056) >> 6
// and per pixel chroma terms d (even pixels weighted 1/2, odd pixels 1/4, Q7),
// r(x) = floor((x + 128) / 256). Each negative term subtracts the rounded
// positive product. Cb_k = (d(2k) + d(2k+1) + d(2k-1) + 16448) >> 7, the left
// term carried from the previous block's last odd pixel (0 at the row start).
struct FilterBlock422 {
    __m256i carryCb = _mm256_setzero_si256(), carryCr = _mm256_setzero_si256();
    int lastPair = 15;

    // On samples times -128: the weights negated.
    static __m256i luma(__m256i r, __m256i g, __m256i b) {
        const __m256i t = add3(termR(r, epi16(-4211)), termR(g, epi16(-8258)), termR(b, epi16(-1606)));
        return _mm256_srai_epi16(_mm256_add_epi16(t, epi16(1056)), 6);
    }
    // plus term minus two terms, each rounded on its own
    static __m256i term(__m256i plus, int kp, __m256i m1, int k1, __m256i m2, int k2) {
        return _mm256_sub_epi16(_mm256_sub_epi16(termR(plus, epi16(kp)), termR(m1, epi16(k1))), termR(m2, epi16(k2)));
    }
    // The odd terms of the pairs before each pair: lane k = d[k - 1], lane 0
    // taking the last (lane 15) of the previous block.
    static __m256i previousPair(__m256i odd, __m256i carry) {
        return _mm256_alignr_epi8(odd, _mm256_permute2x128_si256(carry, odd, 0x21), 14);
    }
    static __m256i chroma(__m256i even, __m256i odd, __m256i carry) {
        const __m256i s = add3(even, odd, previousPair(odd, carry));
        return _mm256_srai_epi16(_mm256_add_epi16(s, epi16(16448)), 7);
    }

    Ycc422 operator()(const Rgb8& p, int valid) {
        // The samples times -128 (Neg7) with every weight negated: the same products.
        const Neg7 r(p.r), g(p.g), b(p.b);
        const __m256i cbE = term(b.e, -7193, g.e, -4768, r.e, -2425), cbO = term(b.o, -3596, g.o, -2384, r.o, -1212);
        const __m256i crE = term(r.e, -7193, g.e, -6029, b.e, -1163), crO = term(r.o, -3596, g.o, -3015, b.o, -582);
        const Ycc422 v{joinEvenOdd(luma(r.e, g.e, b.e), luma(r.o, g.o, b.o)), chroma(cbE, cbO, carryCb),
                       chroma(crE, crO, carryCr)};
        carryCb = cbO, carryCr = crO, lastPair = valid / 2 - 1;
        return v;
    }
    // The block term of the last odd pixel converted, for the pair form after the blocks.
    static int lane(__m256i v, int i) {
        alignas(32) int16_t t[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(t), v);
        return t[i];
    }
    int lastCb() const { return lane(carryCb, lastPair); }
    int lastCr() const { return lane(carryCr, lastPair); }
};

using Reader = ReadC3<OrderRGB>;
using Writer = WriteCbYCr422;

int32_t chromaTerm(const ycc::Weights3& w, const Pix& p) { return w.r * p.r + w.g * p.g + w.b * p.b; }

// The lone last pixel: exact Y, Cb from this pixel alone (offset 128.5).
void loneCbY(uint8_t* const* d, int x, const Pix& p) {
    Writer::putLone(d, x, bt601::lumaExact(p.r, p.g, p.b),
                    bt601::chromaExact(ycc::Bt601StudioForward.cb, p.r, p.g, p.b, bt601::kPixel128_5, 16));
}

template <bool Stream> void rowRGBToCbYCr422(const uint8_t* const* s, uint8_t* const* d, int w) {
    const int pairs = w / 2, blockPairs = pairs & ~7;
    FilterBlock422 block;
    convertSpan<Reader, Writer, Stream>(s, d, 2 * blockPairs, block);
    // Pair form, Q16: (floor(T(2k)/2) + L + floor(T(2k+1)/4) + 128.5 * 65536 - 1) >> 16,
    // L the left neighbour's quarter (from the block form: its term times 512).
    const auto& f = ycc::Bt601StudioForward;
    int32_t leftCb = blockPairs ? 512 * block.lastCb() : 0, leftCr = blockPairs ? 512 * block.lastCr() : 0;
    constexpr int32_t k = bt601::kPixel128_5 - 1;
    for (int i = blockPairs; i < pairs; ++i) {
        const Pix a = Reader::pixel(s, 2 * i), b = Reader::pixel(s, 2 * i + 1);
        const int32_t qCb = chromaTerm(f.cb, b) >> 2, qCr = chromaTerm(f.cr, b) >> 2;
        const int cb = ((chromaTerm(f.cb, a) >> 1) + leftCb + qCb + k) >> 16;
        const int cr = ((chromaTerm(f.cr, a) >> 1) + leftCr + qCr + k) >> 16;
        Writer::putPair(d, i, bt601::lumaExact(a.r, a.g, a.b), bt601::lumaExact(b.r, b.g, b.b), uint8_t(cb),
                        uint8_t(cr));
        leftCb = qCb, leftCr = qCr;
    }
    if (w & 1) loneCbY(d, w - 1, Reader::pixel(s, w - 1));
}

// ---- gamma form -----------------------------------------------------------------

// The transfer table in the shuffle form of the byte lookup.
constexpr ByteTable kTable = makeByteTable(tableFwd8u);

// Every pair exactly in Q15 on table-mapped samples, 8 pixels per 32-bit
// vector: Y = (8422 R' + 16515 G' + 3212 B' + 540672) >> 15; even pixels
// carry h = 7193 B' - 4769 G' - 2426 R' (Cb), odd pixels q = 3596 B' - 2385 G'
// - 1213 R'; Cb_k = (h(2k) + q(2k+1) + q(2k-1) + 4210687) >> 15 (likewise Cr).
// The samples widen with in-lane unpacks: vector j holds pixels 4j..4j+3 in
// its low half and 16+4j.. in its high half, as (R', G') and (B', 32) 16-bit
// pairs (the 32 carries the luma offset, 32 * 16896 = 540672); the packs at
// the end undo the order.
struct GammaPairs {
    // The previous block's pixel terms of pixels 12-15 | 28-31 (zero at the row start).
    __m256i lastCb = _mm256_setzero_si256(), lastCr = _mm256_setzero_si256();

    static __m256i pairs16(int even0, int even1, int odd0, int odd1) {
        return _mm256_setr_epi16(int16_t(even0), int16_t(even1), int16_t(odd0), int16_t(odd1), int16_t(even0),
                                 int16_t(even1), int16_t(odd0), int16_t(odd1), int16_t(even0), int16_t(even1),
                                 int16_t(odd0), int16_t(odd1), int16_t(even0), int16_t(even1), int16_t(odd0),
                                 int16_t(odd1));
    }
    // Filtered chroma at the even lanes of the four vectors of pixel terms t.
    static void chroma(const __m256i (&t)[4], __m256i& last, __m256i (&out)[4]) {
        // The terms one pixel earlier: vector j - 1 (for j = 0: the previous
        // block's last vector for the low half, this block's for the high half).
        const __m256i before0 = _mm256_permute2x128_si256(last, t[3], 0x21);
        for (int j = 0; j < 4; ++j) {
            const __m256i left = _mm256_alignr_epi8(t[j], j ? t[j - 1] : before0, 12);
            const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(t[j], _mm256_srli_epi64(t[j], 32)), left);
            out[j] = _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(4210687)), 15);
        }
        last = t[3];
    }
    // The even lanes of the four chroma vectors as 16 pairs in order (16-bit lanes).
    static __m256i pairOrder(const __m256i (&c)[4]) {
        // Per half: pairs 0 2 1 3 and 4 6 5 7 (low), 8 10 9 11 and 12 14 13 15 (high).
        const __m256i m01 = _mm256_blend_epi32(c[0], _mm256_slli_epi64(c[1], 32), 0xAA);
        const __m256i m23 = _mm256_blend_epi32(c[2], _mm256_slli_epi64(c[3], 32), 0xAA);
        const __m256i swap = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5, 2,
                                              3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
        return _mm256_shuffle_epi8(_mm256_packs_epi32(m01, m23), swap);
    }

    Ycc422 operator()(const Rgb8& raw, int) {
        const Rgb8 p{lookup(kTable, raw.r), lookup(kTable, raw.g), lookup(kTable, raw.b)};
        const __m256i z = _mm256_setzero_si256(), k32 = epi16(32);
        const __m256i rl = _mm256_unpacklo_epi8(p.r, z), rh = _mm256_unpackhi_epi8(p.r, z);
        const __m256i gl = _mm256_unpacklo_epi8(p.g, z), gh = _mm256_unpackhi_epi8(p.g, z);
        const __m256i bl = _mm256_unpacklo_epi8(p.b, z), bh = _mm256_unpackhi_epi8(p.b, z);
        const __m256i rg[4] = {_mm256_unpacklo_epi16(rl, gl), _mm256_unpackhi_epi16(rl, gl),
                               _mm256_unpacklo_epi16(rh, gh), _mm256_unpackhi_epi16(rh, gh)};
        const __m256i bk[4] = {_mm256_unpacklo_epi16(bl, k32), _mm256_unpackhi_epi16(bl, k32),
                               _mm256_unpacklo_epi16(bh, k32), _mm256_unpackhi_epi16(bh, k32)};
        const __m256i yRG = pairs16(8422, 16515, 8422, 16515), yB = pairs16(3212, 16896, 3212, 16896);
        const __m256i cbRG = pairs16(-2426, -4769, -1213, -2385), cbB = pairs16(7193, 0, 3596, 0);
        const __m256i crRG = pairs16(7193, -6030, 3596, -3015), crB = pairs16(-1164, 0, -582, 0);
        __m256i y[4], tCb[4], tCr[4];
        for (int j = 0; j < 4; ++j) {
            y[j] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg[j], yRG), _mm256_madd_epi16(bk[j], yB)), 15);
            tCb[j] = _mm256_add_epi32(_mm256_madd_epi16(rg[j], cbRG), _mm256_madd_epi16(bk[j], cbB));
            tCr[j] = _mm256_add_epi32(_mm256_madd_epi16(rg[j], crRG), _mm256_madd_epi16(bk[j], crB));
        }
        __m256i cb[4], cr[4];
        chroma(tCb, lastCb, cb);
        chroma(tCr, lastCr, cr);
        // packs: pixels 0-7 | 16-23 and 8-15 | 24-31; packus: all in order.
        const __m256i yBytes =
            _mm256_packus_epi16(_mm256_packs_epi32(y[0], y[1]), _mm256_packs_epi32(y[2], y[3]));
        return {yBytes, pairOrder(cb), pairOrder(cr)};
    }
};

void q5_myRGBToCbYCr422Gamma_8u_C3C2R(const uint8_t* src, uint8_t* dst, int width, int height, int32_t srcStride,
                                      int32_t dstStride) {
    const int pairsEnd = width & ~1;
    forEachRowStored({src}, {std::ptrdiff_t(srcStride)}, {dst}, {std::ptrdiff_t(dstStride)}, {2 * width}, height,
                     [&](auto stream, const uint8_t* const* s, uint8_t* const* d) {
                         convertSpan<Reader, Writer, stream.value>(s, d, pairsEnd, GammaPairs{});
                         if (width & 1) {
                             const Pix p = Reader::pixel(s, width - 1);
                             loneCbY(d, width - 1, {int(tableFwd8u[p.r]), int(tableFwd8u[p.g]), int(tableFwd8u[p.b])});
                         }
                     });
}

}  // namespace
}  // namespace vok

using namespace vok;

extern "C" StatusCode q5_vokiRGBToCbYCr422_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                    int32_t dstStride, RegionSize size) {
    if (const StatusCode st = bt601::checkPacked422(src, dst, size, 1)) return st;
    forEachRowStored({src}, {std::ptrdiff_t(srcStride)}, {dst}, {std::ptrdiff_t(dstStride)}, {2 * size.width},
                     size.height, [&](auto stream, const uint8_t* const* s, uint8_t* const* d) {
                         rowRGBToCbYCr422<stream.value>(s, d, size.width);
                     });
    return StatusOk;
}

extern "C" StatusCode q5_vokiRGBToCbYCr422Gamma_8u_C3C2R(const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                                         int32_t dstStride, RegionSize size) {
    if (const StatusCode st = bt601::checkPacked422(src, dst, size, 1)) return st;
    q5_myRGBToCbYCr422Gamma_8u_C3C2R(src, dst, size.width, size.height, srcStride, dstStride);
    return StatusOk;
}
