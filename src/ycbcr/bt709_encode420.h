// Row-pair walk shared by the BT.709 4:2:0 encoders from BGR and BGRA: the
// leading pixels of each row pair by the vector rule, the remaining whole
// 2x2 blocks by the exact rule, into three planes or a luma plane and an
// interleaved Cb, Cr plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/internal.h"
#include "ycbcr/bt709_simd.h"
#include "ycbcr/coefficients.h"

namespace vok::bt709 {

// Three planes: luma, Cb and Cr (in whatever order the caller maps them).
struct PlanarDst {
    uint8_t* y;
    std::ptrdiff_t yStride;
    uint8_t* cb;
    std::ptrdiff_t cbStride;
    uint8_t* cr;
    std::ptrdiff_t crStride;

    struct Rows {
        uint8_t *y0, *y1, *cb, *cr;
        // Chroma bytes of the blocks starting at pixel x (N / 2 blocks).
        template <int N>
        void storeChroma(int x, __m128i cbCr) const {
            storeBytes(cb + x / 2, cbCr, N / 2);
            storeBytes(cr + x / 2, _mm_srli_si128(cbCr, 8), N / 2);
        }
        // Chroma of the sixteen blocks starting at pixel x.
        void storeChroma32(int x, __m256i cbCr) const {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x / 2), _mm256_castsi256_si128(cbCr));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x / 2), _mm256_extracti128_si256(cbCr, 1));
        }
        void storeBlock(int i, uint8_t vcb, uint8_t vcr) const {
            cb[i] = vcb;
            cr[i] = vcr;
        }
    };
    Rows rows(int j) const {
        return {rowAt(y, yStride, 2 * j), rowAt(y, yStride, 2 * j + 1), rowAt(cb, cbStride, j),
                rowAt(cr, crStride, j)};
    }
    static ChromaOrder chromaOrder() { return planarChromaOrder(); }
};

// A luma plane and one plane of Cb, Cr pairs, one pair per block.
struct PairDst {
    uint8_t* y;
    std::ptrdiff_t yStride;
    uint8_t* c;
    std::ptrdiff_t cStride;

    struct Rows {
        uint8_t *y0, *y1, *c;
        template <int N>
        void storeChroma(int x, __m128i cbCr) const {
            storeBytes(c + x, _mm_unpacklo_epi8(cbCr, _mm_srli_si128(cbCr, 8)), N);
        }
        void storeChroma32(int x, __m256i cbCr) const {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + x), cbCr);
        }
        void storeBlock(int i, uint8_t vcb, uint8_t vcr) const {
            c[2 * i] = vcb;
            c[2 * i + 1] = vcr;
        }
    };
    Rows rows(int j) const {
        return {rowAt(y, yStride, 2 * j), rowAt(y, yStride, 2 * j + 1), rowAt(c, cStride, j)};
    }
    static ChromaOrder chromaOrder() { return pairChromaOrder(); }
};

// A 4:2:0 rule: its vector constants (built once per call) and exact forms.
//   Rule::kSubtract, kShift: the chroma vector form (see chroma());
//   Rule::kClamp: outputs clamped to 1..254 (else stored as computed);
//   Rule::lumaConsts(), chromaConsts(); Rule::luma(r, g, b), Rule::cb(sr,
//   sg, sb), Rule::cr(sr, sg, sb): the exact rule.
template <class Rule, int Ch, class Dst>
class Encoder420 {
public:
    Encoder420()
        : kl_(Rule::lumaConsts()), kc_(Rule::chromaConsts()), order_(Dst::chromaOrder()) {}

    // Converts floor(h / 2) row pairs of 2 * floor(w / 2) pixels. The vector
    // rule covers the first 16 * floor(w / 16) pixels of a pair (BGR) or
    // 8 * floor(w / 8) (BGRA), in steps of 32, then one of 16 and one of 8
    // as the width has them.
    void run(const uint8_t* src, std::ptrdiff_t srcStride, const Dst& dst, int w, int h) const {
        const int vectorEnd = Ch == 3 ? (w & ~15) : (w & ~7);
        const int end = w & ~1;
        for (int j = 0; j < h / 2; ++j) {
            const uint8_t* s0 = rowAt(src, srcStride, 2 * j);
            const uint8_t* s1 = rowAt(src, srcStride, 2 * j + 1);
            const typename Dst::Rows d = dst.rows(j);
            int x = 0;
            for (; x + 32 <= vectorEnd; x += 32) step32(s0, s1, d, x);
            if (x + 16 <= vectorEnd) {
                step<16>(s0, s1, d, x);
                x += 16;
            }
            if (x < vectorEnd) {
                step<8>(s0, s1, d, x);
                x += 8;
            }
            for (; x < end; x += 2) exactBlock(s0, s1, d, x);
        }
    }

private:
    // Output bytes (packed with unsigned saturation), clamped to 1..254
    // where the rule asks for it.
    static __m256i finish(__m256i v) {
        return Rule::kClamp ? _mm256_min_epu8(_mm256_max_epu8(v, _mm256_set1_epi8(1)),
                                              _mm256_set1_epi8(char(254)))
                            : v;
    }
    static __m128i finish(__m128i v) {
        return Rule::kClamp ? _mm_min_epu8(_mm_max_epu8(v, _mm_set1_epi8(1)), _mm_set1_epi8(char(254)))
                            : v;
    }

    // Luma lanes (lane order) and the crCb vector of 16 pixels of two rows.
    struct Half {
        __m256i y0, y1, crCb;
    };
    template <int N>
    Half half(const uint8_t* p0, const uint8_t* p1) const {
        const Rgb16 a = loadPixels<Ch, N>(p0);
        const Rgb16 b = loadPixels<Ch, N>(p1);
        const ChromaInput in = blockSums(a, b);
        return {luma(a, kl_), luma(b, kl_), chroma<Rule::kSubtract, Rule::kShift>(in.x, in.g, kc_)};
    }

    // 32 pixels of both rows: whole 32-byte luma rows and 16 blocks of chroma.
    void step32(const uint8_t* s0, const uint8_t* s1, const typename Dst::Rows& d, int x) const {
        const Half l = half<16>(s0 + x * Ch, s1 + x * Ch);
        const Half h = half<16>(s0 + (x + 16) * Ch, s1 + (x + 16) * Ch);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d.y0 + x), finish(lumaBytes(l.y0, h.y0)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d.y1 + x), finish(lumaBytes(l.y1, h.y1)));
        d.storeChroma32(x, finish(chromaBytes16(l.crCb, h.crCb, order_)));
    }

    template <int N>
    void step(const uint8_t* s0, const uint8_t* s1, const typename Dst::Rows& d, int x) const {
        const Half v = half<N>(s0 + x * Ch, s1 + x * Ch);
        const __m256i y = finish(lumaBytes(v.y0, v.y1));
        storeBytes(d.y0 + x, _mm256_castsi256_si128(y), N);
        storeBytes(d.y1 + x, _mm256_extracti128_si256(y, 1), N);
        d.template storeChroma<N>(x, finish(chromaBytes(v.crCb)));
    }

    static void exactBlock(const uint8_t* s0, const uint8_t* s1, const typename Dst::Rows& d,
                           int x) {
        int sr = 0, sg = 0, sb = 0;
        for (int k = 0; k < 2; ++k) {
            const uint8_t* p0 = s0 + (x + k) * Ch;
            const uint8_t* p1 = s1 + (x + k) * Ch;
            d.y0[x + k] = Rule::luma(p0[2], p0[1], p0[0]);
            d.y1[x + k] = Rule::luma(p1[2], p1[1], p1[0]);
            sr += p0[2] + p1[2];
            sg += p0[1] + p1[1];
            sb += p0[0] + p1[0];
        }
        d.storeBlock(x / 2, Rule::cb(sr, sg, sb), Rule::cr(sr, sg, sb));
    }

    LumaConsts kl_;
    ChromaConsts kc_;
    ChromaOrder order_;
};

template <class Rule, int Ch, class Dst>
inline void encode420(const uint8_t* src, int srcStride, const Dst& dst, RegionSize size) {
    Encoder420<Rule, Ch, Dst>().run(src, srcStride, dst, size.width, size.height);
}

}  // namespace vok::bt709

// Whole-image worker behind vokiBGRToYCbCr420_709CSC_8u_AC4P2R: converts
// floor(h / 2) row pairs and checks nothing.
void q5_ownBGRToYCbCr420_709CSC_8u_AC4P2R(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                                          int32_t lumaDstStride, uint8_t* chromaDst,
                                          int32_t chromaDstStride, RegionSize size);
