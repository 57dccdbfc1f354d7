// Whole-image walks of the subsampled BT.601 encoders, the named workers
// built on them, and the argument checks their entries share.
//
// 4:2:0 walk, per row pair: blocks of 32 pixels of both rows by the block
// rule up to the last multiple of `quantum` columns (the last block may be
// shorter), then the remaining 2x2 cells by the exact rule; an odd last
// column and row are neither read nor written. 4:1:1 walk, per row: blocks
// of 64, 32 and 16 pixels by the block rule up to the last multiple of 16
// columns, then groups of four pixels by the exact rule; the last width & 3
// pixels are neither read nor written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/internal.h"
#include "ycbcr/bt709_enc_simd.h"
#include "ycbcr/enc420_simd.h"
#include "ycbcr/encode_simd.h"

// Three-plane workers: Y through dst[0] with dstStrides[0], Cb through dst[1]
// with dstStrides[1], Cr through dst[2] with dstStrides[2]. Workers check
// nothing; width and height must not be negative.
using ThreePlaneWorker = void(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                              const int32_t dstStrides[3], RegionSize size);
ThreePlaneWorker q5_myRGBToYCbCr420_8u_C3P3R;
ThreePlaneWorker q5_ownRGBToYCrCb420_8u_AC4P3R;
ThreePlaneWorker q5_ownBGRToYCbCr420_8u_C3P3R;
ThreePlaneWorker q5_ownBGRToYCbCr420_8u_AC4P3R;
ThreePlaneWorker q5_ownBGRToYCbCr411_8u_C3P3R;
ThreePlaneWorker q5_ownBGRToYCbCr411_8u_AC4P3R;

// Two-plane workers: a Y plane and one plane of interleaved Cb, Cr pairs.
using TwoPlaneWorker = void(const uint8_t* src, int32_t srcStride, uint8_t* lumaDst,
                            int32_t lumaDstStride, uint8_t* chromaDst, int32_t chromaDstStride,
                            RegionSize size);
TwoPlaneWorker q5_ownRGBToYCbCr420_8u_C3P2R;
TwoPlaneWorker q5_ownBGRToYCbCr420_8u_C3P2R;
TwoPlaneWorker q5_ownRGBToYCbCr420_8u_C4P2R;
TwoPlaneWorker q5_ownBGRToYCbCr420_8u_AC4P2R;

namespace vok::enc420 {

// Destination of the 4:2:0 walk: Y, Cb and Cr planes.
struct ThreePlanes {
    uint8_t *y, *cb, *cr;
    std::ptrdiff_t yStride, cbStride, crStride;

    ThreePlanes(uint8_t* const dst[3], const int32_t strides[3])
        : y(dst[0]),
          cb(dst[1]),
          cr(dst[2]),
          yStride(strides[0]),
          cbStride(strides[1]),
          crStride(strides[2]) {}

    struct Row {
        uint8_t *y0, *y1, *cb, *cr;
    };
    Row row(int j) const {
        return {rowAt(y, yStride, 2 * j), rowAt(y, yStride, 2 * j + 1), rowAt(cb, cbStride, j),
                rowAt(cr, crStride, j)};
    }
    // The chroma of a block from cells in channel-group order (see
    // bt709::enc::blockSums); with Stream a whole block takes streaming
    // stores.
    template <class Rule, bool Stream>
    static void storeGroupChroma(const Row& r, std::ptrdiff_t x, const Chroma& c, int n) {
        const __m256i v = bt709::enc::chromaPlanes(packChroma<Rule>(c));
        if (Stream && n == 32) {
            simd::putBlock<true>(r.cb + x / 2, _mm256_castsi256_si128(v));
            simd::putBlock<true>(r.cr + x / 2, _mm256_extracti128_si256(v, 1));
        } else {
            bt709::enc::storeHalves(r.cb + x / 2, r.cr + x / 2, v, n / 2);
        }
    }
    // The chroma of two whole blocks from column x (32 cells): packing the
    // Cb words of both (and the Cr words) together gives each plane's 32
    // bytes in one vector, in the order of storeGroupChroma per lane.
    static constexpr bool kBlockPairs = true;
    template <class Rule, bool Stream>
    static void storeGroupChromaPair(const Row& r, std::ptrdiff_t x, const Chroma& c0,
                                     const Chroma& c1) {
        const auto plane = [](__m256i a, __m256i b) {
            return bt709::enc::chromaPlanes(packChroma<Rule>(Chroma{a, b}));
        };
        simd::putBlock<Stream>(r.cb + x / 2, plane(c0.cb, c1.cb));
        simd::putBlock<Stream>(r.cr + x / 2, plane(c0.cr, c1.cr));
    }
    // f(stream) with the store choice of simd::withBlockStores for h / 2
    // row pairs of w pixels.
    template <class F>
    void withStores(int w, int h, F&& f) const {
        simd::withBlockStores({y, cb, cr}, {yStride, cbStride, crStride}, {2 * w, w / 2, w / 2},
                              h / 2, f);
    }
    static void storeCell(const Row& r, int x, uint8_t cb, uint8_t cr) {
        r.cb[x / 2] = cb;
        r.cr[x / 2] = cr;
    }
};

// Destination of the 4:2:0 walk: a Y plane and a plane of Cb, Cr pairs.
struct TwoPlanes {
    uint8_t *y, *c;
    std::ptrdiff_t yStride, cStride;

    struct Row {
        uint8_t *y0, *y1, *c;
    };
    Row row(int j) const {
        return {rowAt(y, yStride, 2 * j), rowAt(y, yStride, 2 * j + 1), rowAt(c, cStride, j)};
    }
    static constexpr bool kBlockPairs = false;
    // Byte 2i is Cb i, byte 2i + 1 Cr i: one 16-bit lane per pair, and one
    // dword per two cells.
    template <class Rule>
    static __m256i pairs(const Chroma& c) {
        static_assert(!Rule::kCentredChroma);
        return _mm256_or_si256(c.cb, _mm256_slli_epi16(c.cr, 8));
    }
    // The chroma of a block from cells in channel-group order: the group
    // order of the dwords is undone by one permutation.
    template <class Rule, bool Stream>
    static void storeGroupChroma(const Row& r, std::ptrdiff_t x, const Chroma& c, int n) {
        const __m256i v = bt709::enc::pixelOrder(pairs<Rule>(c));
        if (Stream && n == 32)
            simd::putBlock<true>(r.c + x, v);
        else
            storeBytes(r.c + x, v, n);
    }
    template <class F>
    void withStores(int w, int h, F&& f) const {
        simd::withBlockStores({y, c}, {yStride, cStride}, {2 * w, w}, h / 2, f);
    }
    static void storeCell(const Row& r, int x, uint8_t cb, uint8_t cr) {
        r.c[x] = cb;
        r.c[x + 1] = cr;
    }
};

// N pixels (32, 16, or 8 of a 4-byte layout) of both rows of a pair from
// column x, split into channel groups by one in-lane shuffle per 8 pixels:
// luma straight from the samples times 256, the 2x2 sums by one
// multiply-add per row and channel. With Stream a whole block takes
// streaming stores.
template <class L, class Rule, class Out, int N, bool Stream = false>
VOK_ENC420_INLINE Chroma block420Luma(const Rule& rule, const uint8_t* s0, const uint8_t* s1,
                                      const typename Out::Row& r, std::ptrdiff_t x,
                                      std::ptrdiff_t rowBytes) {
    namespace g = bt709::enc;
    const g::Reach reach = g::reachIn(rowBytes, x * L::bpp);
    const g::Channels a = g::loadChannels<L::bpp, N>(s0 + x * L::bpp, reach);
    const g::Channels b = g::loadChannels<L::bpp, N>(s1 + x * L::bpp, reach);
    const __m256i y0 = rule.template lumaGroups<L>(a), y1 = rule.template lumaGroups<L>(b);
    if constexpr (Stream && N == 32) {
        simd::putBlock<true>(r.y0 + x, y0);
        simd::putBlock<true>(r.y1 + x, y1);
    } else {
        storeBytes(r.y0 + x, y0, N);
        storeBytes(r.y1 + x, y1, N);
    }
    // The sums of byte 0, 1 and 2 of each pixel.
    const g::BlockSums s = g::blockSums(a, b);
    const Sums sums = L::r == 0 ? Sums{s.b, s.g, s.r} : Sums{s.r, s.g, s.b};
    return rule.chroma(sums);
}
template <class L, class Rule, class Out, int N, bool Stream = false>
VOK_ENC420_INLINE void block420Groups(const Rule& rule, const uint8_t* s0, const uint8_t* s1,
                                      const typename Out::Row& r, std::ptrdiff_t x,
                                      std::ptrdiff_t rowBytes) {
    const Chroma c = block420Luma<L, Rule, Out, N, Stream>(rule, s0, s1, r, x, rowBytes);
    Out::template storeGroupChroma<Rule, Stream && N == 32>(r, x, c, N);
}

// The 2x2 cell at column x by the exact rule.
template <class L, class Out>
VOK_ENC420_INLINE void cell420(const uint8_t* s0, const uint8_t* s1, const typename Out::Row& r,
                               int x) {
    const uint8_t* p[4] = {s0 + x * L::bpp, s0 + (x + 1) * L::bpp, s1 + x * L::bpp,
                           s1 + (x + 1) * L::bpp};
    r.y0[x] = exactLuma<L>(p[0]);
    r.y0[x + 1] = exactLuma<L>(p[1]);
    r.y1[x] = exactLuma<L>(p[2]);
    r.y1[x + 1] = exactLuma<L>(p[3]);
    CellSums s{0, 0, 0};
    for (const uint8_t* px : p) addPixel<L>(s, px);
    Out::storeCell(r, x, exactChroma(ycc::Bt601StudioForward.cb, s),
                   exactChroma(ycc::Bt601StudioForward.cr, s));
}

// The 4:2:0 walk; the block rule covers columns 0 .. (w & -quantum) - 1.
template <class L, class Rule, class Out>
inline void walk420(const uint8_t* src, int32_t srcStride, const Out& out, RegionSize size,
                    int quantum) {
    const int vec = size.width & -quantum, cells = size.width & ~1;
    // The blocks read no byte past the block rule's columns.
    const std::ptrdiff_t vecBytes = std::ptrdiff_t(vec) * L::bpp;
    const Rule rule;
    // Large destinations take streaming stores (see simd::withBlockStores),
    // large sources are fetched a row pair ahead (see bt709::enc::withRowPrefetch).
    const int64_t sourceBytes = int64_t(size.width) * L::bpp * size.height;
    out.withStores(size.width, size.height, [&](auto stream) {
      bt709::enc::withRowPrefetch<stream.value>(sourceBytes, [&](auto prefetch) {
        for (int j = 0; j < size.height / 2; ++j) {
            const uint8_t* s0 = rowAt(src, srcStride, 2 * j);
            const uint8_t* s1 = rowAt(src, srcStride, 2 * j + 1);
            const typename Out::Row r = out.row(j);
            // The next row pair is fetched while this one is converted: the
            // hardware prefetcher would only pick up each new row after its
            // first misses.
            const bool last = j + 1 == size.height / 2;
            const uint8_t* n0 = last ? s0 : rowAt(src, srcStride, 2 * j + 2);
            const uint8_t* n1 = last ? s1 : rowAt(src, srcStride, 2 * j + 3);
            // Counted in cells, so that every address is one scaled index.
            const std::ptrdiff_t vecCells = vec / 2;
            std::ptrdiff_t c = 0;
            // Two blocks a turn: half the loop's own instructions per block.
            for (; c + 32 <= vecCells; c += 32) {
                bt709::enc::prefetchRows<prefetch.value, 64 * L::bpp>(n0 + 2 * c * L::bpp);
                bt709::enc::prefetchRows<prefetch.value, 64 * L::bpp>(n1 + 2 * c * L::bpp);
                if constexpr (Out::kBlockPairs) {
                    const Chroma c0 = block420Luma<L, Rule, Out, 32, stream.value>(rule, s0, s1, r, 2 * c, vecBytes);
                    const Chroma c1 = block420Luma<L, Rule, Out, 32, stream.value>(rule, s0, s1, r, 2 * c + 32, vecBytes);
                    Out::template storeGroupChromaPair<Rule, stream.value>(r, 2 * c, c0, c1);
                } else {
                    block420Groups<L, Rule, Out, 32, stream.value>(rule, s0, s1, r, 2 * c, vecBytes);
                    block420Groups<L, Rule, Out, 32, stream.value>(rule, s0, s1, r, 2 * c + 32, vecBytes);
                }
            }
            for (; c + 16 <= vecCells; c += 16) {
                bt709::enc::prefetchRows<prefetch.value, 32 * L::bpp>(n0 + 2 * c * L::bpp);
                bt709::enc::prefetchRows<prefetch.value, 32 * L::bpp>(n1 + 2 * c * L::bpp);
                block420Groups<L, Rule, Out, 32, stream.value>(rule, s0, s1, r, 2 * c, vecBytes);
            }
            std::ptrdiff_t i = 2 * c;
            // The block rule is per cell: a last block of 24 is one of 16
            // and one of 8 (three-byte rows end on a multiple of 16).
            if (i + 16 <= vec) {
                block420Groups<L, Rule, Out, 16>(rule, s0, s1, r, i, vecBytes);
                i += 16;
            }
            if constexpr (L::bpp == 4)
                if (i < vec) block420Groups<L, Rule, Out, 8>(rule, s0, s1, r, i, vecBytes);
            for (int x = vec; x < cells; x += 2) cell420<L, Out>(s0, s1, r, x);
        }
      });
    });
}

// Sums of each channel over the groups of four pixels of two blocks of 32
// in channel-group order (b may be zero), times 32, as words in the order of
// their bytes: lane 0 holds groups 0, 2, 4, 6 of a, then of b, lane 1 groups
// 1, 3, 5, 7 of each. Each dword of the channel bytes is one group.
VOK_ENC420_INLINE bt709::enc::BlockSums groupSums(const bt709::enc::Channels& a,
                                                  const bt709::enc::Channels& b) {
    const auto quads = [](__m256i v) { return _mm256_madd_epi16(pairs32(v), _mm256_set1_epi16(1)); };
    const __m256i a01 = quads(a.bg01), a23 = quads(a.bg23), b01 = quads(b.bg01), b23 = quads(b.bg23);
    return {_mm256_packs_epi32(_mm256_unpacklo_epi64(a01, a23), _mm256_unpacklo_epi64(b01, b23)),
            _mm256_packs_epi32(_mm256_unpackhi_epi64(a01, a23), _mm256_unpackhi_epi64(b01, b23)),
            _mm256_packs_epi32(quads(a.r), quads(b.r))};
}

// N pixels (64, 32 or 16) of one row from column x by the truncating rule:
// luma by channel groups, chroma of the N / 4 groups of four. With Stream a
// whole block takes streaming stores.
template <class L, int N, bool Stream = false>
VOK_ENC420_INLINE void block411(const Truncating& rule, const uint8_t* s, uint8_t* y, uint8_t* cb,
                                uint8_t* cr, std::ptrdiff_t x, std::ptrdiff_t rowBytes) {
    namespace g = bt709::enc;
    constexpr int M = N < 32 ? N : 32;
    const g::Channels a = g::loadChannels<L::bpp, M>(s + x * L::bpp, g::reachIn(rowBytes, x * L::bpp));
    const g::Channels b = N > 32 ? g::loadChannels<L::bpp, 32>(s + (x + 32) * L::bpp,
                                                              g::reachIn(rowBytes, (x + 32) * L::bpp))
                                 : g::Channels{_mm256_setzero_si256(), _mm256_setzero_si256(),
                                               _mm256_setzero_si256()};
    const __m256i y0 = rule.template lumaGroups<L>(a);
    if constexpr (N > 32) {
        const __m256i y1 = rule.template lumaGroups<L>(b);
        simd::putBlock<Stream>(y + x, y0);
        simd::putBlock<Stream>(y + x + 32, y1);
    } else {
        storeBytes(y + x, y0, N);
    }
    const g::BlockSums t = groupSums(a, b);
    const Sums sums = L::r == 0 ? Sums{t.b, t.g, t.r} : Sums{t.r, t.g, t.b};
    // Per lane Cb 8 | Cr 8 of the even groups (lane 0) and the odd ones
    // (lane 1); the qword permutation gathers Cb in lane 0 and Cr in lane 1,
    // one byte shuffle per lane interleaves even and odd groups.
    const __m256i p = _mm256_shuffle_epi8(
        _mm256_permute4x64_epi64(packChroma<Truncating>(rule.chroma(sums)), 0xD8),
        _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3,
                         11, 4, 12, 5, 13, 6, 14, 7, 15));
    if constexpr (N > 32) {
        simd::putBlock<Stream>(cb + x / 4, _mm256_castsi256_si128(p));
        simd::putBlock<Stream>(cr + x / 4, _mm256_extracti128_si256(p, 1));
    } else {
        storeBytes(cb + x / 4, _mm256_castsi256_si128(p), N / 4);
        storeBytes(cr + x / 4, _mm256_extracti128_si256(p, 1), N / 4);
    }
}

// The 4:1:1 walk: truncating blocks of 64, 32 and 16 pixels over columns
// 0 .. (w & -16) - 1, exact groups of four up to (w & ~3) - 1. Large
// destinations take streaming stores (see simd::withBlockStores).
template <class L>
inline void walk411(const uint8_t* src, int32_t srcStride, const ThreePlanes& out,
                    RegionSize size) {
    const int w = size.width, vec = w & -16, groups = w & ~3;
    const std::ptrdiff_t vecBytes = std::ptrdiff_t(vec) * L::bpp;  // what the blocks may read
    const Truncating rule;
    simd::withBlockStores({out.y, out.cb, out.cr}, {out.yStride, out.cbStride, out.crStride},
                          {w, w / 4, w / 4}, size.height, [&](auto stream) {
        for (int j = 0; j < size.height; ++j) {
            const uint8_t* s = rowAt(src, srcStride, j);
            // The next row is fetched while this one is converted.
            const uint8_t* next = j + 1 < size.height ? rowAt(src, srcStride, j + 1) : s;
            uint8_t* y = rowAt(out.y, out.yStride, j);
            uint8_t* cb = rowAt(out.cb, out.cbStride, j);
            uint8_t* cr = rowAt(out.cr, out.crStride, j);
            std::ptrdiff_t x = 0;
            for (; x + 64 <= vec; x += 64) {
                simd::prefetchLines<64 * L::bpp>(next + x * L::bpp);
                block411<L, 64, stream.value>(rule, s, y, cb, cr, x, vecBytes);
            }
            if (x + 32 <= vec) {
                block411<L, 32>(rule, s, y, cb, cr, x, vecBytes);
                x += 32;
            }
            if (x < vec) block411<L, 16>(rule, s, y, cb, cr, x, vecBytes);
            for (x = vec; x < groups; x += 4) {
                CellSums sum{0, 0, 0};
                for (int i = 0; i < 4; ++i) {
                    const uint8_t* px = s + (x + i) * L::bpp;
                    y[x + i] = exactLuma<L>(px);
                    addPixel<L>(sum, px);
                }
                cb[x / 4] = exactChroma(ycc::Bt601StudioForward.cb, sum);
                cr[x / 4] = exactChroma(ycc::Bt601StudioForward.cr, sum);
            }
        }
    });
}

// Checks of the three-plane entries, in order: src, dst, then either the
// plane pointers before the size (planesFirst) or the size before them; the
// size against minW x minH; last the stride array, which the walks read.
inline StatusCode checkThreePlanes(const uint8_t* src, uint8_t* const dst[3],
                                   const int32_t dstStrides[3], RegionSize size, int minW, int minH,
                                   bool planesFirst) {
    if (!src || !dst) return StatusNullPointer;
    const bool planesNull = !dst[0] || !dst[1] || !dst[2];
    if (planesFirst && planesNull) return StatusNullPointer;
    if (size.width < minW || size.height < minH) return StatusBadSize;
    if (planesNull || !dstStrides) return StatusNullPointer;
    return StatusOk;
}

// Status after a 4:2:0 conversion: a warning when the size is off the grid.
inline StatusCode status420(RegionSize size) {
    return ((size.width | size.height) & 1) ? StatusSizeNotMultiple : StatusOk;
}

// Runs a three-plane worker on the caller's planes, or with the two chroma
// planes and their strides exchanged for the YCrCb orders.
inline void runThreePlanes(ThreePlaneWorker* worker, bool exchangeChroma, const uint8_t* src,
                           int32_t srcStride, uint8_t* const dst[3], const int32_t dstStrides[3],
                           RegionSize size) {
    if (!exchangeChroma) return worker(src, srcStride, dst, dstStrides, size);
    uint8_t* const planes[3] = {dst[0], dst[2], dst[1]};
    const int32_t strides[3] = {dstStrides[0], dstStrides[2], dstStrides[1]};
    worker(src, srcStride, planes, strides, size);
}

}  // namespace vok::enc420
