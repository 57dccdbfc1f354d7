// BT.709 HDTV-range decoders: three-plane 4:2:0 to BGRA, and packed CbYCr
// 4:2:2 to BGR and BGRA. Luma enters unchanged; chroma is centred on 128.
#include "frame/internal.h"
#include "ycbcr/bt709_decode420.h"
#include "ycbcr/bt709_hdtv_offsets.h"
#include "ycbcr/bt709_simd.h"
#include "ycbcr/chop.h"
#include "ycbcr/coefficients.h"

#include <type_traits>

namespace {

using namespace vok::bt709;
namespace ycc = vok::ycc;

inline ycc::Rgb32 hdtvExact(int y, int cb, int cr) {
    return ycc::inverseExact(ycc::Bt709HdtvInverse, y, cb, cr, 32768, 0);
}

struct Hdtv420Rule {
    static ycc::Rgb32 exact(int y, int cb, int cr) { return hdtvExact(y, cb, cr); }
};

template <int Ch>
inline void putExact(uint8_t* px, int y, int cb, int cr, uint8_t alpha) {
    const ycc::Rgb32 o = hdtvExact(y, cb, cr);
    px[0] = vok::chopByte(o.b);
    px[1] = vok::chopByte(o.g);
    px[2] = vok::chopByte(o.r);
    if (Ch == 4) px[3] = alpha;
}

// Large (streamed) frames fetch their source a kilobyte ahead: one cache
// line per 32-pixel step; it measured faster than the hardware prefetch alone.
template <bool Stream>
inline void fetchAhead(const uint8_t* p) {
    if constexpr (Stream) _mm_prefetch(reinterpret_cast<const char*>(p + 1024), _MM_HINT_T0);
}

// The vector rule of a pixel, (16 * Y + 8 + t) >> 4 with chroma term t, is
// Y + ((t + 8) >> 4) since 16 * Y is a multiple of 16: one offset per pair
// and channel, added to both luma values (see bt709_hdtv_offsets.h). Here as
// sixteen 16-bit lanes per channel, from planar centred samples: B and R the
// rounding high halves of (8 * u) * 7439 and (4 * v) * crR, G from the sum s
// of the floored high halves of (8 * u) * (16 * cbG) and (256 * v) * (crG / 2)
// as the rounding high half of s * -2048.
struct ChromaOffsets {
    __m256i b, g, r;
};

struct PairChroma {
    static_assert(kHdtvQ13.crG % 2 == 0);
    __m256i cbB = _mm256_set1_epi16(kHdtvCbBHalf), crR = _mm256_set1_epi16(kHdtvQ13.crR),
            cbG = _mm256_set1_epi16(int16_t(16 * kHdtvQ13.cbG)),
            crG = _mm256_set1_epi16(int16_t(kHdtvQ13.crG / 2)), round = _mm256_set1_epi16(-2048);

    // From u256 = (Cb - 128) * 256 and v256 = (Cr - 128) * 256 per pair.
    ChromaOffsets offsets(__m256i u256, __m256i v256) const {
        const __m256i u8 = _mm256_srai_epi16(u256, 5);
        const __m256i s = _mm256_add_epi16(_mm256_mulhi_epi16(u8, cbG), _mm256_mulhi_epi16(v256, crG));
        return {_mm256_mulhrs_epi16(u8, cbB), _mm256_mulhrs_epi16(s, round),
                _mm256_mulhrs_epi16(_mm256_srai_epi16(v256, 6), crR)};
    }
};

// Saturated channel bytes of the even and odd luma lanes y plus the offsets.
inline Bgr32 withOffsets(const EvenOdd& y, const ChromaOffsets& c) {
    auto channel = [&y](__m256i o) {
        return joinBytes(_mm256_add_epi16(y.even, o), _mm256_add_epi16(y.odd, o));
    };
    return {channel(c.b), channel(c.g), channel(c.r)};
}

// Vector blocks of packed CbYCr to B G R A: 16-bit offsets per pair (fewest
// instructions with four-byte pixels), N = 32, 16 or 8 pixels.
class BgraBlocks {
public:
    explicit BgraBlocks(uint8_t alpha) : alphaVec_(_mm256_set1_epi8(char(alpha))) {}

    // Steps of 32, each step's source loaded while the step before it is
    // converted; returns the pixels done.
    template <bool Stream>
    int steps(const uint8_t* s, uint8_t* d, int vectorEnd) const {
        int x = 0;
        if (x + 32 <= vectorEnd) {
            __m256i a, b;
            load<32>(s, a, b);
            for (; x + 64 <= vectorEnd; x += 32) {
                __m256i na, nb;
                fetchAhead<Stream>(s + 2 * x);
                load<32>(s + 2 * x + 64, na, nb);
                convert<32, Stream>(a, b, d + x * 4);
                a = na;
                b = nb;
            }
            convert<32, Stream>(a, b, d + x * 4);
            x += 32;
        }
        return x;
    }
    template <int N>
    void block(const uint8_t* s, uint8_t* d) const {
        __m256i a, b;
        load<N>(s, a, b);
        convert<N, false>(a, b, d);
    }

private:
    // 16-byte chunk i of the 2 * N source bytes (zero beyond them).
    template <int N>
    static __m128i chunk(const uint8_t* s, int i) {
        if (16 * i >= 2 * N) return _mm_setzero_si128();
        if (N == 4 * i + 4) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 16 * i));
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
    }

    // The source of N pixels as two vectors.
    template <int N>
    static void load(const uint8_t* s, __m256i& a, __m256i& b) {
        // Chunks 0 and 2 (pixels 0..7, 16..23) and 1 and 3 (8..15, 24..31)
        // side by side, so that each half of the result below covers 16
        // consecutive pixels. For 32 pixels instead pairs [0, 1, 4, 5 |
        // 2, 3, 6, 7] in a and the same of pairs 8..15 in b: the pixel order
        // storeBgraSplit32 takes.
        auto quarters = [](const uint8_t* p) {
            return _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                            0xD8);
        };
        constexpr bool kSplit = N == 32;
        a = kSplit ? quarters(s)
                   : _mm256_inserti128_si256(_mm256_castsi128_si256(chunk<N>(s, 0)), chunk<N>(s, 2), 1);
        b = kSplit ? quarters(s + 32)
                   : _mm256_inserti128_si256(_mm256_castsi128_si256(chunk<N>(s, 1)), chunk<N>(s, 3), 1);
    }

    // N pixels from their source vectors (see load) to the destination.
    template <int N, bool Stream>
    void convert(__m256i a, __m256i b, uint8_t* d) const {
        // Per half and 32-bit word: Y0 of four pairs, Y1, Cb, Cr.
        const __m256i gather = _mm256_setr_epi8(1, 5, 9, 13, 3, 7, 11, 15, 0, 4, 8, 12, 2, 6, 10, 14,
                                                1, 5, 9, 13, 3, 7, 11, 15, 0, 4, 8, 12, 2, 6, 10, 14);
        const __m256i ga = _mm256_shuffle_epi8(a, gather), gb = _mm256_shuffle_epi8(b, gather);
        const __m256i luma = _mm256_unpacklo_epi32(ga, gb);    // [Y0 a, Y0 b, Y1 a, Y1 b]
        const __m256i chroma = _mm256_unpackhi_epi32(ga, gb);  // [Cb a, Cb b, Cr a, Cr b]
        const __m256i zero = _mm256_setzero_si256();
        const EvenOdd y{_mm256_unpacklo_epi8(luma, zero), _mm256_unpackhi_epi8(luma, zero)};
        // Each sample with its top bit flipped, moved to the high byte: the
        // centred sample times 256.
        const __m256i centred = _mm256_xor_si256(chroma, _mm256_set1_epi8(char(0x80)));
        const Bgr32 px = withOffsets(
            y, k_.offsets(_mm256_unpacklo_epi8(zero, centred), _mm256_unpackhi_epi8(zero, centred)));
        if constexpr (N == 32) {
            storeBgraSplit32<Stream ? 32 : 0>(d, px, alphaVec_);
        } else {
            storePixels<4, N>(d, px, alphaVec_);
        }
    }

    PairChroma k_;
    __m256i alphaVec_;
};

// Vector steps of the 4:2:0 decoder: a block's offsets added to the luma
// lanes of both rows. Steps of 32 hold pixels in the order storeBgraSplit32
// takes, halves [0..3, 8..11, 16..19, 24..27 | 4..7, 12..15, 20..23, 28..31],
// so their pairs (luma lane i, pair of chroma lane i) in halves
// [0, 1, 4, 5, 8, 9, 12, 13 | 2, 3, 6, 7, 10, 11, 14, 15].
class Hdtv420Steps {
public:
    explicit Hdtv420Steps(uint8_t alpha) : alphaVec_(_mm256_set1_epi8(char(alpha))) {}

    template <int N, Store420 S>
    void step(const Rows420& r, int x) const {
        const ChromaOffsets c = k_.offsets(centred<N>(r.cb + x / 2), centred<N>(r.cr + x / 2));
        for (int row = 0; row < 2; ++row) {
            uint8_t* d = (row ? r.d1 : r.d0) + x * 4;
            const Bgr32 px = withOffsets(luma<N>((row ? r.y1 : r.y0) + x), c);
            if constexpr (N == 32)
                storeBgraSplit32<S == Store420::Stream32 ? 32 : S == Store420::Stream16 ? 16 : 0>(
                    d, px, alphaVec_);
            else
                storePixels<4, N, S != Store420::Plain>(d, px, alphaVec_);
        }
    }

private:
    // N / 2 chroma samples as (x - 128) * 256 per pair lane.
    template <int N>
    static __m256i centred(const uint8_t* p) {
        __m128i b;
        if constexpr (N == 32) {
            b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                 _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15));
        } else {
            b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        }
        return _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_xor_si128(b, _mm_set1_epi8(char(0x80)))), 8);
    }
    template <int N>
    static EvenOdd luma(const uint8_t* p) {
        if constexpr (N == 32)
            return splitEvenOdd(_mm256_permutevar8x32_epi32(
                loadBytes<32>(p), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)));
        else
            return loadEvenOdd<N>(p);
    }

    PairChroma k_;
    __m256i alphaVec_;
};

// Controls of the three-byte blocks' output vector vec: its halves take
// source halves whose first pairs are those BgrBlocks::load puts there.
template <int N>
constexpr ControlPair bgrControls(int vec) {
    constexpr int base32[6] = {0, 2, 4, 8, 10, 12}, base16[4] = {0, 2, 4, 4};
    const int firstPair[2] = {N == 32 ? base32[2 * vec] : N == 16 ? base16[2 * vec] : 0,
                              N == 32 ? base32[2 * vec + 1] : N == 16 ? base16[2 * vec + 1] : 0};
    return offsetControls(vec, firstPair, [&](int p, int h) {
        return 4 * (p / 2 - firstPair[h]) + 1 + 2 * (p % 2);
    });
}

// Vector blocks of packed CbYCr to B G R: byte offsets per pair, each output
// half shuffled from a source half that holds its pairs (fewest instructions
// with three-byte pixels, whose halves straddle pairs).
class BgrBlocks {
public:

    template <bool Stream>
    int steps(const uint8_t* s, uint8_t* d, int vectorEnd) const {
        int x = 0;
        for (; x + 32 <= vectorEnd; x += 32) {
            fetchAhead<Stream>(s + 2 * x);
            put<32, Stream>(s + 2 * x, d + x * 3);
        }
        return x;
    }
    template <int N>
    void block(const uint8_t* s, uint8_t* d) const {
        put<N, false>(s, d);
    }

private:
    static __m256i broadcast(const uint8_t* p) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // Halves from p (low) and p + 8 (high).
    static __m256i overlapping(const uint8_t* p) {
        return _mm256_blend_epi32(broadcast(p), broadcast(p + 8), 0xF0);
    }

    // The source vectors of N pixels, reading only their 2 * N bytes: halves
    // starting at pairs [0, 2], [4, 8], [10, 12] (N = 32), [0, 2], [4, 4]
    // (16) or [0, 0] (8).
    template <int N>
    static void load(const uint8_t* s, __m256i* x) {
        if constexpr (N == 32) {
            x[0] = overlapping(s);
            x[1] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16));
            x[2] = overlapping(s + 40);
        } else if constexpr (N == 16) {
            x[0] = overlapping(s);
            x[1] = broadcast(s + 16);
        } else {
            x[0] = broadcast(s);
        }
    }

    template <int N>
    struct Controls {
        static constexpr int kVectors = (3 * N + 31) / 32;
        static constexpr auto make() {
            std::array<ControlPair, kVectors> c{};
            for (int v = 0; v < kVectors; ++v) c[v] = bgrControls<N>(v);
            return c;
        }
        static constexpr std::array<ControlPair, kVectors> kAll = make();
    };

    // N pixels from 2 * N bytes of Cb Y0 Cr Y1 groups.
    template <int N, bool Stream>
    void put(const uint8_t* s, uint8_t* d) const {
        using C = Controls<N>;
        __m256i x[C::kVectors];
        load<N>(s, x);
        for (int v = 0; v < C::kVectors; ++v) {
            const __m256i px = applyOffsets(x[v], loadControl(C::kAll[v].y), offsets_(x[v]),
                                            loadControl(C::kAll[v].o));
            auto* out = reinterpret_cast<__m256i*>(d + 32 * v);
            const int left = 3 * N - 32 * v;
            if (left >= 32) {
                put32<Stream>(d + 32 * v, px);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(px));
                if (left == 24)
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 32 * v + 16),
                                     _mm256_extracti128_si256(px, 1));
            }
        }
    }

    HdtvPairOffsets offsets_;
};

// One packed CbYCr row: the first 8 * floor(w / 8) pixels by the vector rule
// (steps of 32, then one of 16 and one of 8 as the width has them), the
// remaining pairs by the exact rule, an odd last pixel by the exact rule with
// the previous pair's Cr (its own Cb when it is the only pixel). Stream: the
// steps of 32 with non-temporal stores (the row 32-byte aligned).
template <int Ch>
class Decoder422 {
public:
    explicit Decoder422(uint8_t alpha) : blocks_(makeBlocks(alpha)), alpha_(alpha) {}

    template <bool Stream>
    void row(const uint8_t* s, uint8_t* d, int w) const {
        const int vectorEnd = w & ~7, end = w & ~1;
        int x = blocks_.template steps<Stream>(s, d, vectorEnd);
        if (x + 16 <= vectorEnd) {
            blocks_.template block<16>(s + 2 * x, d + x * Ch);
            x += 16;
        }
        if (x < vectorEnd) {
            blocks_.template block<8>(s + 2 * x, d + x * Ch);
            x += 8;
        }
        for (; x < end; x += 2) {
            const uint8_t* q = s + 2 * x;
            putExact<Ch>(d + x * Ch, q[1], q[0], q[2], alpha_);
            putExact<Ch>(d + (x + 1) * Ch, q[3], q[0], q[2], alpha_);
        }
        if (w & 1) {
            const uint8_t* q = s + 2 * (w - 1);
            putExact<Ch>(d + (w - 1) * Ch, q[1], q[0], w == 1 ? q[0] : q[-2], alpha_);
        }
    }

private:
    using Blocks = std::conditional_t<Ch == 4, BgraBlocks, BgrBlocks>;
    static Blocks makeBlocks(uint8_t alpha) {
        if constexpr (Ch == 4)
            return Blocks(alpha);
        else
            return Blocks();
    }

    Blocks blocks_;
    uint8_t alpha_;
};

template <int Ch>
StatusCode decode422(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                     RegionSize size, uint8_t alpha) {
    if (!src || !dst) return StatusNullPointer;
    if (size.width < 1 || size.height < 1) return StatusBadSize;
    const Decoder422<Ch> dec(alpha);
    // Large frames write the rows that start 32-byte aligned past the caches.
    const bool large = streamFrame(int64_t(Ch) * size.width * size.height);
    bool streamed = false;
    for (int r = 0; r < size.height; ++r) {
        const uint8_t* s = vok::rowAt(src, srcStride, r);
        uint8_t* d = vok::rowAt(dst, dstStride, r);
        if (large && (reinterpret_cast<uintptr_t>(d) & 31) == 0) {
            streamed = true;
            dec.template row<true>(s, d, size.width);
        } else {
            dec.template row<false>(s, d, size.width);
        }
    }
    if (streamed) _mm_sfence();
    return StatusOk;
}

}  // namespace

extern "C" {

StatusCode q5_vokiYCbCr420ToBGR_709HDTV_8u_P3C4R(const uint8_t* const src[3],
                                                  const int32_t srcStrides[3], uint8_t* dst,
                                                  int32_t dstStride, RegionSize size,
                                                  uint8_t alphaValue) {
    if (const StatusCode s = check420(src, srcStrides, dst, size); s != StatusOk) return s;
    decode420<Hdtv420Rule, 4, Hdtv420Steps>(src, srcStrides, dst, dstStride, size, alphaValue);
    return gridStatus(size);
}

StatusCode q5_vokiCbYCr422ToBGR_709HDTV_8u_C2C3R(const uint8_t* src, int32_t srcStride,
                                                  uint8_t* dst, int32_t dstStride,
                                                  RegionSize size) {
    return decode422<3>(src, srcStride, dst, dstStride, size, 0);
}

StatusCode q5_vokiCbYCr422ToBGR_709HDTV_8u_C2C4R(const uint8_t* src, int32_t srcStride,
                                                  uint8_t* dst, int32_t dstStride,
                                                  RegionSize size, uint8_t alphaValue) {
    return decode422<4>(src, srcStride, dst, dstStride, size, alphaValue);
}

}  // extern "C"
