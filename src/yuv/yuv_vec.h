// Vector machinery of the analog YUV converters.
//
// Every conversion is written once, as a template over the arithmetic type T:
// T = int32_t converts one unit (a pixel, a pair or a 2x2 block) with plain
// scalar code, T = V converts eight units at once in the eight 32-bit lanes
// of an AVX2 register. Both run the same integer recipe, so a unit's result
// depends only on the recipe its position in the row is given, never on
// whether the scalar or the vector path computed it.
//
// A layout names, for each channel of a unit, the stream (a row of one plane
// or of a pixel-order image) it lives in and its byte offset inside the
// unit's bytes of that stream. Eight units of a stream are read and written
// with loads and stores of exactly their bytes; the channels are separated
// and merged with byte shuffles whose masks are made at compile time.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "ycbcr/chop.h"

namespace vok::yuv {

// ---- arithmetic types ------------------------------------------------------

// Eight signed 32-bit lanes.
struct V {
    __m256i m;
    V() = default;
    V(__m256i x) : m(x) {}
    V(int32_t c) : m(_mm256_set1_epi32(c)) {}
};
inline V operator+(V a, V b) { return _mm256_add_epi32(a.m, b.m); }
inline V operator-(V a, V b) { return _mm256_sub_epi32(a.m, b.m); }
inline V operator*(V a, V b) { return _mm256_mullo_epi32(a.m, b.m); }
// Arithmetic shift: rounds toward minus infinity, as >> on int32_t does.
inline V operator>>(V a, int n) { return _mm256_sra_epi32(a.m, _mm_cvtsi32_si128(n)); }
inline V operator<<(V a, int n) { return _mm256_sll_epi32(a.m, _mm_cvtsi32_si128(n)); }

// Saturation to 0..255: the clamp table for scalars (every value that reaches
// a clamp lies in -370..629), minimum and maximum for vectors.
inline int32_t clampByte(int32_t v) { return chopByte(v); }
inline V clampByte(V v) {
    return _mm256_min_epi32(_mm256_max_epi32(v.m, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// ---- exact-size loads and stores of one stream's eight units -------------

// Up to 64 bytes in four 16-byte vectors; bytes past the chunk are zero.
struct Raw {
    __m128i v[4];
};

// Reads exactly Bytes bytes (a multiple of 8, at most 64).
template <int Bytes>
inline Raw loadRaw(const uint8_t* p) {
    static_assert(Bytes % 8 == 0 && Bytes <= 64);
    Raw r;
    int k = 0;
    for (; k < Bytes / 16; ++k) r.v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    if constexpr (Bytes % 16 == 8) {
        r.v[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16 * k));
        ++k;
    }
    for (; k < 4; ++k) r.v[k] = _mm_setzero_si128();
    return r;
}

// Writes exactly Bytes bytes.
template <int Bytes>
inline void storeRaw(uint8_t* p, const Raw& r) {
    int k = 0;
    for (; k < Bytes / 16; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), r.v[k]);
    if constexpr (Bytes % 16 == 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16 * k), r.v[k]);
}

using Mask16 = std::array<int8_t, 16>;

// Shuffle mask that moves source bytes Stride*i + Off (i = 0..7) found in
// 16-byte vector K of a chunk to result bytes i.
constexpr Mask16 gatherMask(int stride, int off, int k) {
    Mask16 m{};
    for (int i = 0; i < 16; ++i) {
        const int src = stride * i + off - 16 * k;
        m[i] = int8_t(i < 8 && src >= 0 && src < 16 ? src : -128);
    }
    return m;
}
// Shuffle mask that moves byte i (i = 0..7) of a channel to byte
// Stride*i + Off of the chunk, where that falls into 16-byte vector K.
constexpr Mask16 scatterMask(int stride, int off, int k) {
    Mask16 m{};
    for (int j = 0; j < 16; ++j) m[j] = -128;
    for (int i = 0; i < 8; ++i) {
        const int dst = stride * i + off - 16 * k;
        if (dst >= 0 && dst < 16) m[dst] = int8_t(i);
    }
    return m;
}
constexpr bool anySet(const Mask16& m) {
    for (int8_t b : m)
        if (b >= 0) return true;
    return false;
}
template <Mask16 M>
inline __m128i shuffleBy(__m128i x) {
    alignas(16) static constexpr Mask16 mask = M;
    return _mm_shuffle_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data())));
}

// The eight bytes Stride*i + Off of a chunk, widened to 32-bit lanes.
template <int Stride, int Off>
inline V gather(const Raw& r) {
    __m128i acc = _mm_setzero_si128();
    [&]<int... K>(std::integer_sequence<int, K...>) {
        ((anySet(gatherMask(Stride, Off, K))
              ? (void)(acc = _mm_or_si128(acc, shuffleBy<gatherMask(Stride, Off, K)>(r.v[K])))
              : (void)0),
         ...);
    }
    (std::make_integer_sequence<int, 4>{});
    return _mm256_cvtepu8_epi32(acc);
}

// Eight lanes (each 0..255 or saturated to it) to bytes 0..7.
inline __m128i narrow(V v) {
    const __m256i w = _mm256_packus_epi32(v.m, v.m);  // lanes 0-3 twice | lanes 4-7 twice
    const __m128i b = _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
    return _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0));  // lanes 0-3, 4-7 in bytes 0..7
}

template <int Stride, int Off>
inline void scatter(Raw& r, __m128i bytes) {
    [&]<int... K>(std::integer_sequence<int, K...>) {
        ((anySet(scatterMask(Stride, Off, K))
              ? (void)(r.v[K] = _mm_or_si128(r.v[K], shuffleBy<scatterMask(Stride, Off, K)>(bytes)))
              : (void)0),
         ...);
    }
    (std::make_integer_sequence<int, 4>{});
}

// ---- layouts -----------------------------------------------------------------

// A channel: its stream and its byte offset inside the unit.
struct Ch {
    int s, o;
};

// NS streams of Bpu[s] bytes per unit; NC channels.
template <int NS, int NC>
struct Desc {
    int bpu[NS];
    Ch ch[NC];
};

// Bytes of stream s that no channel covers (kept on store).
template <auto D>
constexpr Mask16 keepMask(int s, int k) {
    Mask16 m{};
    const int bytes = 8 * D.bpu[s];
    for (int j = 0; j < 16; ++j) {
        const int pos = 16 * k + j;
        bool covered = pos >= bytes;
        for (const Ch& c : D.ch)
            if (c.s == s && pos % D.bpu[s] == c.o) covered = true;
        m[j] = int8_t(covered ? 0 : -1);
    }
    return m;
}
template <auto D>
constexpr bool keepsBytes(int s) {
    for (int k = 0; k < 4; ++k)
        if (anySet(keepMask<D>(s, k))) return true;
    return false;
}

template <auto D>
struct Layout {
    static constexpr int kStreams = int(std::size(D.bpu));
    static constexpr int kChannels = int(std::size(D.ch));
    using SrcPtrs = std::array<const uint8_t*, kStreams>;
    using DstPtrs = std::array<uint8_t*, kStreams>;

    // Channels of units u..u+7.
    static void load(const SrcPtrs& p, std::ptrdiff_t u, V* out) {
        Raw raw[kStreams];
        [&]<int... S>(std::integer_sequence<int, S...>) {
            ((raw[S] = loadRaw<8 * D.bpu[S]>(p[S] + u * D.bpu[S])), ...);
        }
        (std::make_integer_sequence<int, kStreams>{});
        [&]<int... C>(std::integer_sequence<int, C...>) {
            ((out[C] = gather<D.bpu[D.ch[C].s], D.ch[C].o>(raw[D.ch[C].s])), ...);
        }
        (std::make_integer_sequence<int, kChannels>{});
    }
    // Writes the channels of units u..u+7; bytes no channel covers keep
    // their contents.
    static void store(const DstPtrs& p, std::ptrdiff_t u, const V* in) {
        Raw raw[kStreams];
        [&]<int... S>(std::integer_sequence<int, S...>) {
            ((keepsBytes<D>(S) ? (void)keepExisting<S>(raw[S], p[S] + u * D.bpu[S]) : (void)clearRaw(raw[S])),
             ...);
        }
        (std::make_integer_sequence<int, kStreams>{});
        [&]<int... C>(std::integer_sequence<int, C...>) {
            ((scatter<D.bpu[D.ch[C].s], D.ch[C].o>(raw[D.ch[C].s], narrow(in[C]))), ...);
        }
        (std::make_integer_sequence<int, kChannels>{});
        [&]<int... S>(std::integer_sequence<int, S...>) {
            ((storeRaw<8 * D.bpu[S]>(p[S] + u * D.bpu[S], raw[S])), ...);
        }
        (std::make_integer_sequence<int, kStreams>{});
    }
    // One unit, scalar.
    static void load(const SrcPtrs& p, std::ptrdiff_t u, int32_t* out) {
        for (int c = 0; c < kChannels; ++c) out[c] = p[D.ch[c].s][u * D.bpu[D.ch[c].s] + D.ch[c].o];
    }
    static void store(const DstPtrs& p, std::ptrdiff_t u, const int32_t* in) {
        for (int c = 0; c < kChannels; ++c) p[D.ch[c].s][u * D.bpu[D.ch[c].s] + D.ch[c].o] = uint8_t(in[c]);
    }

private:
    static void clearRaw(Raw& r) {
        for (auto& v : r.v) v = _mm_setzero_si128();
    }
    template <int S>
    static void keepExisting(Raw& r, const uint8_t* p) {
        r = loadRaw<8 * D.bpu[S]>(p);
        [&]<int... K>(std::integer_sequence<int, K...>) {
            alignas(16) static constexpr Mask16 masks[4] = {keepMask<D>(S, K)...};
            ((r.v[K] =
                  _mm_and_si128(r.v[K], _mm_load_si128(reinterpret_cast<const __m128i*>(masks[K].data())))),
             ...);
        }
        (std::make_integer_sequence<int, 4>{});
    }
};

// Converts units u0..u1-1 with the form f: eight units per vector step, the
// last few one at a time with the same recipe.
template <class SL, class DL, class F>
inline void runUnits(const typename SL::SrcPtrs& sp, const typename DL::DstPtrs& dp, std::ptrdiff_t u0,
                     std::ptrdiff_t u1, const F& f) {
    std::ptrdiff_t u = u0;
    for (; u + 8 <= u1; u += 8) {
        V in[SL::kChannels], out[DL::kChannels];
        SL::load(sp, u, in);
        f(in, out);
        DL::store(dp, u, out);
    }
    for (; u < u1; ++u) {
        int32_t in[SL::kChannels], out[DL::kChannels];
        SL::load(sp, u, in);
        f(in, out);
        DL::store(dp, u, out);
    }
}

}  // namespace vok::yuv
