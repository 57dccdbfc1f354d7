// Row-pair walk shared by the BT.709 4:2:0 encoders from BGR and BGRA: the
// leading pixels of each row pair by the vector rule, the remaining whole
// 2x2 blocks by the exact rule, into three planes or a luma plane and an
// interleaved Cb, Cr plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/internal.h"
#include "ycbcr/bt709_enc_simd.h"
#include "ycbcr/coefficients.h"
#include "ycbcr/encode_simd.h"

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
        // Chroma of the N / 2 blocks starting at pixel x from packed bytes
        // (see enc::chromaPlanes); whole blocks streamed with Stream.
        template <int N, bool Stream>
        void storeChroma(std::ptrdiff_t x, __m256i packed) const {
            const __m256i v = enc::chromaPlanes(packed);
            if constexpr (N == 32 && Stream) {
                simd::putBlock<true>(cb + x / 2, _mm256_castsi256_si128(v));
                simd::putBlock<true>(cr + x / 2, _mm256_extracti128_si256(v, 1));
            } else {
                enc::storeHalves(cb + x / 2, cr + x / 2, v, N / 2);
            }
        }
        static constexpr bool kPairs = false;
        // The 32 Cb and the 32 Cr bytes of two whole blocks from pixel x.
        template <bool Stream>
        void storePlanes(std::ptrdiff_t x, __m256i vcb, __m256i vcr) const {
            simd::putBlock<Stream>(cb + x / 2, vcb);
            simd::putBlock<Stream>(cr + x / 2, vcr);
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
    // f(stream) with the store choice of simd::withBlockStores for h / 2
    // row pairs of w pixels.
    template <class F>
    void withStores(int w, int h, F&& f) const {
        simd::withBlockStores({y, cb, cr}, {yStride, cbStride, crStride}, {2 * w, w / 2, w / 2},
                              h / 2, f);
    }
};

// A luma plane and one plane of Cb, Cr pairs, one pair per block.
struct PairDst {
    uint8_t* y;
    std::ptrdiff_t yStride;
    uint8_t* c;
    std::ptrdiff_t cStride;

    struct Rows {
        uint8_t *y0, *y1, *c;
        template <int N, bool Stream>
        void storeChroma(std::ptrdiff_t x, __m256i packed) const {
            storePairs<N, Stream>(x, enc::chromaPairs(packed));
        }
        // N bytes of Cb, Cr pairs in block order.
        template <int N, bool Stream>
        void storePairs(std::ptrdiff_t x, __m256i pairs) const {
            if constexpr (N == 32)
                simd::putBlock<Stream>(c + x, pairs);
            else
                enc::storeFirst(c + x, _mm256_castsi256_si128(pairs), N);
        }
        static constexpr bool kPairs = true;
        void storeBlock(int i, uint8_t vcb, uint8_t vcr) const {
            c[2 * i] = vcb;
            c[2 * i + 1] = vcr;
        }
    };
    Rows rows(int j) const {
        return {rowAt(y, yStride, 2 * j), rowAt(y, yStride, 2 * j + 1), rowAt(c, cStride, j)};
    }
    template <class F>
    void withStores(int w, int h, F&& f) const {
        simd::withBlockStores({y, c}, {yStride, cStride}, {2 * w, w}, h / 2, f);
    }
};

// A 4:2:0 rule: its vector constants (built once per call) and exact forms.
//   Rule::kSubtract, kShift, kChromaBias: the chroma vector form (see
//   enc::chromaWords; the weights' own bias is kChromaBias);
//   Rule::kLumaOffset: the vector luma bias is 128 * kLumaOffset + 64;
//   Rule::kClamp: outputs clamped to 1..254 (else stored as computed; a rule
//   without clamp whose bias is not centred keeps its chroma in 0..255);
//   Rule::lumaWeights(); Rule::cbWeights() (own SB, then SR, SG) and
//   Rule::crWeights() (own SR, then SB, SG); Rule::luma(r, g, b),
//   Rule::cb(sr, sg, sb), Rule::cr(sr, sg, sb): the exact rule.
template <class Rule, int Ch, class Dst>
class Encoder420 {
    // Chroma as C - 128 by a rounding multiply (see enc::centredChromaWords).
    static constexpr bool kCentred = Rule::kChromaBias == enc::kCentredBias<Rule::kShift>;

public:
    Encoder420() : kl_(Rule::lumaWeights()), kcb_(Rule::cbWeights()), kcr_(Rule::crWeights()) {
        if constexpr (kCentred) kcb_.bias = kcr_.bias = _mm256_set1_epi16(1 << (15 - Rule::kShift));
        // Opaque to the compiler, so that under register pressure it reads
        // these from the stack as memory operands instead of rebuilding a
        // broadcast inside the loop.
        __m256i* const all[] = {&kl_.r,      &kl_.g,       &kl_.b,       &kl_.round,
                                &kcb_.own,   &kcb_.other1, &kcb_.other2, &kcb_.bias,
                                &kcr_.own,   &kcr_.other1, &kcr_.other2, &kcr_.bias};
        for (__m256i* v : all) asm("" : "+x"(*v));
    }

    // Converts floor(h / 2) row pairs of 2 * floor(w / 2) pixels. The vector
    // rule covers the first 16 * floor(w / 16) pixels of a pair (BGR) or
    // 8 * floor(w / 8) (BGRA), in steps of 32, then one of 16 and one of 8
    // as the width has them. Large destinations take streaming stores (see
    // simd::withBlockStores), large sources are fetched a row pair ahead (see
    // enc::withRowPrefetch).
    void run(const uint8_t* src, std::ptrdiff_t srcStride, const Dst& dst, int w, int h) const {
        dst.withStores(w, h, [&](auto stream) {
            enc::withRowPrefetch<stream.value>(int64_t(w) * Ch * h, [&](auto prefetch) {
                rowPairs<stream.value, prefetch.value>(src, srcStride, dst, w, h);
            });
        });
    }

private:
    template <bool Stream, bool Prefetch>
    void rowPairs(const uint8_t* src, std::ptrdiff_t srcStride, const Dst& dst, int w, int h) const {
        const std::ptrdiff_t vectorEnd = Ch == 3 ? (w & ~15) : (w & ~7);
        const std::ptrdiff_t vecBytes = vectorEnd * Ch;  // what the steps may read of a row
        const int end = w & ~1;
        for (int j = 0; j < h / 2; ++j) {
            const uint8_t* s0 = rowAt(src, srcStride, 2 * j);
            const uint8_t* s1 = rowAt(src, srcStride, 2 * j + 1);
            const typename Dst::Rows d = dst.rows(j);
            // The next row pair is fetched while this one is converted: the
            // hardware prefetcher would only pick up each new row after its
            // first misses.
            const bool last = j + 1 == h / 2;
            const uint8_t* n0 = last ? s0 : rowAt(src, srcStride, 2 * j + 2);
            const uint8_t* n1 = last ? s1 : rowAt(src, srcStride, 2 * j + 3);
            // Counted in blocks, so that every address is one scaled index.
            std::ptrdiff_t i = 0;
            // Two blocks a turn: half the loop's own instructions per block.
            for (; 2 * i + 64 <= vectorEnd; i += 32) {
                enc::prefetchRows<Prefetch, 64 * Ch>(n0 + 2 * i * Ch);
                enc::prefetchRows<Prefetch, 64 * Ch>(n1 + 2 * i * Ch);
                if constexpr (!Dst::Rows::kPairs) {
                    // Their chroma words pack into whole 32-byte rows of
                    // each plane.
                    const ChromaWords c0 = lumaStep<32, Stream>(s0, s1, d, 2 * i, vecBytes);
                    const ChromaWords c1 = lumaStep<32, Stream>(s0, s1, d, 2 * i + 32, vecBytes);
                    d.template storePlanes<Stream>(2 * i, planeBytes(c0.cb, c1.cb), planeBytes(c0.cr, c1.cr));
                } else {
                    step<32, Stream>(s0, s1, d, 2 * i, vecBytes);
                    step<32, Stream>(s0, s1, d, 2 * i + 32, vecBytes);
                }
            }
            for (; 2 * i + 32 <= vectorEnd; i += 16) {
                enc::prefetchRows<Prefetch, 32 * Ch>(n0 + 2 * i * Ch);
                enc::prefetchRows<Prefetch, 32 * Ch>(n1 + 2 * i * Ch);
                step<32, Stream>(s0, s1, d, 2 * i, vecBytes);
            }
            std::ptrdiff_t x = 2 * i;
            if (x + 16 <= vectorEnd) {
                step<16, false>(s0, s1, d, x, vecBytes);
                x += 16;
            }
            if constexpr (Ch == 4) {
                if (x < vectorEnd) {
                    step<8, false>(s0, s1, d, x, vecBytes);
                    x += 8;
                }
            }
            for (int e = int(x); e < end; e += 2) exactBlock(s0, s1, d, e);
        }
    }

    // Output bytes (packed with unsigned saturation), clamped to 1..254
    // where the rule asks for it.
    static __m256i finish(__m256i v) {
        return Rule::kClamp ? _mm256_min_epu8(_mm256_max_epu8(v, _mm256_set1_epi8(1)),
                                              _mm256_set1_epi8(char(254)))
                            : v;
    }

    template <bool Stream>
    static void storeLuma(uint8_t* d, __m256i y, int n) {
        if (n == 32)
            simd::putBlock<Stream>(d, y);
        else
            enc::storeFirst(d, _mm256_castsi256_si128(y), n);
    }

    // Chroma words of the blocks of a step (C - 128 for a centred rule).
    struct ChromaWords {
        __m256i cb, cr;
    };

    // N pixels of both rows: stores the luma of each, returns the chroma
    // words of the N / 2 blocks.
    template <int N, bool Stream>
    ChromaWords lumaStep(const uint8_t* s0, const uint8_t* s1, const typename Dst::Rows& d,
                         std::ptrdiff_t x, std::ptrdiff_t rowBytes) const {
        const enc::Reach reach = enc::reachIn(rowBytes, x * Ch);
        const enc::Channels a = enc::loadChannels<Ch, N>(s0 + x * Ch, reach);
        const enc::Channels b = enc::loadChannels<Ch, N>(s1 + x * Ch, reach);
        storeLuma<Stream>(d.y0 + x, finish(enc::lumaRow<Rule::kLumaOffset>(a, kl_)), N);
        storeLuma<Stream>(d.y1 + x, finish(enc::lumaRow<Rule::kLumaOffset>(b, kl_)), N);
        const enc::BlockSums sums = enc::blockSums(a, b);
        const __m256i sb = sums.b, sg = sums.g, sr = sums.r;
        constexpr bool sub = Rule::kSubtract;
        constexpr int shift = Rule::kShift;
        if constexpr (kCentred)
            return {enc::centredChromaWords<sub, shift>(sb, sr, sg, kcb_),
                    enc::centredChromaWords<sub, shift>(sr, sb, sg, kcr_)};
        else
            return {enc::chromaWords<sub, shift>(sb, sr, sg, kcb_),
                    enc::chromaWords<sub, shift>(sr, sb, sg, kcr_)};
    }

    // The 32 bytes of one chroma plane from its words in two whole blocks.
    static __m256i planeBytes(__m256i first, __m256i second) {
        return enc::chromaPlanes(finish(enc::packChroma<kCentred>(first, second)));
    }

    // N pixels of both rows: luma of each, chroma of the N / 2 blocks.
    template <int N, bool Stream>
    void step(const uint8_t* s0, const uint8_t* s1, const typename Dst::Rows& d,
              std::ptrdiff_t x, std::ptrdiff_t rowBytes) const {
        const ChromaWords c = lumaStep<N, Stream>(s0, s1, d, x, rowBytes);
        if constexpr (Dst::Rows::kPairs && !Rule::kClamp && !kCentred)
            // Words within 0..255: Cb | Cr << 8 are the pairs, in the dword
            // order of the channel bytes.
            d.template storePairs<N, Stream>(x, enc::pixelOrder(_mm256_or_si256(c.cb, _mm256_slli_epi16(c.cr, 8))));
        else
            d.template storeChroma<N, Stream>(x, finish(enc::packChroma<kCentred>(c.cb, c.cr)));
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

    enc::LumaWeights kl_;
    enc::ChromaWeights kcb_, kcr_;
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
