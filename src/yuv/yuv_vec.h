// Vector machinery of the analog YUV converters.
//
// Every conversion is written once, as a template over the arithmetic type T:
// T = int32_t converts one unit (a pixel, a pair or a 2x2 block) with plain
// scalar code, T = V converts eight units at once in the eight 32-bit lanes
// of an AVX2 register. The main recipes also have a 16-bit form (H, in
// yuv_coefficients.h) that converts sixteen units in 16-bit lanes, exact by
// the ranges of its values. All run the same integer recipe, so a unit's
// result depends only on the recipe its position in the row is given, never
// on which path computed it.
//
// A layout names, for each channel of a unit, the stream (a row of one plane
// or of a pixel-order image) it lives in and its byte offset inside the
// unit's bytes of that stream. Eight or sixteen units of a stream are read
// and written with loads and stores of exactly their bytes; the channels are
// separated and merged with byte shuffles, unpacks and saturating packs whose
// masks are made at compile time.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "ycbcr/chop.h"
#include "ycbcr/encode_simd.h"

namespace vok::yuv {

// The wide loads and stores are always inlined into their steps (left to
// itself the compiler turned the largest into a call per step), except in
// sanitizer builds, where the bigger bodies would only slow the compiler.
#if defined(__SANITIZE_ADDRESS__)
#define VOK_YUV_STEP_INLINE
#else
#define VOK_YUV_STEP_INLINE [[gnu::always_inline]]
#endif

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
// Product with a constant. Every variable factor of the recipes (samples,
// chroma offsets, colour differences and their sums) lies in -32768..32767,
// so a lane is a sign-extended 16-bit value and one 16x16-bit multiply-add
// against (c, 0) gives the exact 32-bit product; constants above 32767 add
// the power-of-two multiple of 32768 that they exceed it by as a shift.
inline V operator*(V a, int32_t c) {
    if (c >= -32768 && c <= 32767) return _mm256_madd_epi16(a.m, _mm256_set1_epi32(c & 0xFFFF));
    const int32_t q = c >> 15, r = c & 32767;
    if (q > 0 && (q & (q - 1)) == 0) {
        const __m256i low = _mm256_madd_epi16(a.m, _mm256_set1_epi32(r));
        return _mm256_add_epi32(low,
                                _mm256_sll_epi32(a.m, _mm_cvtsi32_si128(15 + __builtin_ctz(uint32_t(q)))));
    }
    return _mm256_mullo_epi32(a.m, _mm256_set1_epi32(c));
}
inline V operator*(int32_t c, V a) { return a * c; }
// Arithmetic shift: rounds toward minus infinity, as >> on int32_t does.
inline V operator>>(V a, int n) { return _mm256_sra_epi32(a.m, _mm_cvtsi32_si128(n)); }
inline V operator<<(V a, int n) { return _mm256_sll_epi32(a.m, _mm_cvtsi32_si128(n)); }

// Saturation to 0..255: the clamp table for scalars (every value that reaches
// a clamp lies in -370..629), minimum and maximum for vectors.
inline int32_t clampByte(int32_t v) { return chopByte(v); }
inline V clampByte(V v) {
    return _mm256_min_epi32(_mm256_max_epi32(v.m, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Sixteen signed 16-bit lanes: the wide step converts sixteen units at once
// where a recipe's values provably stay within 16 bits (see the H forms of
// the recipes). Sums wrap; no recipe lets one leave -32768..32767 unless it
// is then shifted logically (srl), where it is read as unsigned.
struct H {
    __m256i m;
    H() = default;
    H(__m256i x) : m(x) {}
    H(int32_t c) : m(_mm256_set1_epi16(int16_t(c))) {}
};
inline H operator+(H a, H b) { return _mm256_add_epi16(a.m, b.m); }
inline H operator-(H a, H b) { return _mm256_sub_epi16(a.m, b.m); }
inline H operator>>(H a, int n) { return _mm256_sra_epi16(a.m, _mm_cvtsi32_si128(n)); }
inline H operator<<(H a, int n) { return _mm256_sll_epi16(a.m, _mm_cvtsi32_si128(n)); }
// Logical shift of lanes read as unsigned.
inline H srl(H a, int n) { return _mm256_srl_epi16(a.m, _mm_cvtsi32_si128(n)); }
// floor(a * k / 2^16), signed a and k.
inline H mulhi(H a, int32_t k) { return _mm256_mulhi_epi16(a.m, _mm256_set1_epi16(int16_t(k))); }
// floor(a * k / 2^16), a and k read as unsigned.
inline H mulhiU(H a, int32_t k) { return _mm256_mulhi_epu16(a.m, _mm256_set1_epi16(int16_t(k))); }
// floor((a * k + 2^14) / 2^15), signed a and k.
inline H mulhrs(H a, int32_t k) { return _mm256_mulhrs_epi16(a.m, _mm256_set1_epi16(int16_t(k))); }
inline H mullo(H a, int32_t k) { return _mm256_mullo_epi16(a.m, _mm256_set1_epi16(int16_t(k))); }

// A linear term k * x for lin() below.
struct Term {
    H x;
    int32_t k;
};

// floor((sum of k * x over the terms + c) / 2^n) for 1 <= n <= 16, exact
// whenever the sum fits in 32 bits and the result in 16 bits. A factor
// beyond 16 bits is split into m * 2^n + k' (|k'| <= 2^15); m * x is an
// exact multiple of 2^n and is added after the shift, as is the multiple
// of 2^n in c. The remaining sum is formed in 32-bit lanes by 16x16-bit
// multiply-adds (pairs of terms, the constant paired with ones), shifted,
// and narrowed back; a lone term without constant at n = 16 is one mulhi.
template <int N>
[[gnu::always_inline]] inline H lin(const Term (&t)[N], int32_t c, int n) {
    H after = 0;
    bool anyAfter = false;
    int32_t k[N];
    for (int i = 0; i < N; ++i) {
        k[i] = t[i].k;
        if (k[i] < -32768 || k[i] > 32767) {
            const int32_t m = (k[i] + (1 << (n - 1))) >> n;
            k[i] -= m * (1 << n);
            const H mx = m == 1 ? t[i].x : m == -1 ? H(0) - t[i].x : m == 2 ? t[i].x + t[i].x : mullo(t[i].x, m);
            after = anyAfter ? after + mx : mx;
            anyAfter = true;
        }
    }
    int32_t cm = c >> n, cr = c - (cm << n);  // 0 <= cr < 2^n
    if (cr > 32767) cr -= 1 << n, ++cm;
    H res;
    if (N == 1 && cr == 0 && n == 16) {
        res = mulhi(t[0].x, k[0]);
    } else {
        // (x0, x1), (x2, x3) ... and an odd last term with (x, 1) against (k, cr).
        __m256i acc[2];
        bool have = false, constDone = false;
        for (int i = 0; i < N; i += 2) {
            __m256i a, b, kk;
            if (i + 1 < N) {
                a = t[i].x.m, b = t[i + 1].x.m;
                kk = _mm256_set1_epi32(int32_t(uint16_t(k[i])) | int32_t(uint32_t(uint16_t(k[i + 1])) << 16));
            } else {
                a = t[i].x.m, b = _mm256_set1_epi16(1);
                kk = _mm256_set1_epi32(int32_t(uint16_t(k[i])) | int32_t(uint32_t(uint16_t(cr)) << 16));
                constDone = true;
            }
            const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), kk);
            const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), kk);
            acc[0] = have ? _mm256_add_epi32(acc[0], lo) : lo;
            acc[1] = have ? _mm256_add_epi32(acc[1], hi) : hi;
            have = true;
        }
        if (!constDone && cr != 0) {
            acc[0] = _mm256_add_epi32(acc[0], _mm256_set1_epi32(cr));
            acc[1] = _mm256_add_epi32(acc[1], _mm256_set1_epi32(cr));
        }
        const __m128i sh = _mm_cvtsi32_si128(n);
        res = _mm256_packs_epi32(_mm256_sra_epi32(acc[0], sh), _mm256_sra_epi32(acc[1], sh));
    }
    if (anyAfter) res = res + after;
    if (cm != 0) res = res + H(cm);
    return res;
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

// Bytes of stream s that no channel covers (0xFF; kept on store).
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
// Whether a store to stream s must keep some of its bytes.
template <auto D>
constexpr bool keepsBytes(int s) {
    for (int k = 0; k < 4; ++k)
        for (int8_t b : keepMask<D>(s, k))
            if (b != 0) return true;
    return false;
}

// Channels move between memory and lanes four at a time. A group is one
// 256-bit register of bytes: in its low half, bytes 4j..4j+3 hold units 0-3
// of channel 4g+j; in its high half, units 4-7.

// Which channel of D sits at byte pos of stream s, or -1.
template <auto D>
constexpr int channelAt(int s, int pos) {
    if (pos >= 8 * D.bpu[s]) return -1;
    for (int c = 0; c < int(std::size(D.ch)); ++c)
        if (D.ch[c].s == s && D.ch[c].o == pos % D.bpu[s]) return c;
    return -1;
}
// Moves bytes of vector k of stream s to half h of group g (load).
template <auto D>
constexpr Mask16 groupGatherMask(int g, int h, int s, int k) {
    Mask16 m{};
    for (int b = 0; b < 16; ++b) {
        m[b] = -128;
        const int c = 4 * g + b / 4, unit = 4 * h + b % 4;
        if (c >= int(std::size(D.ch)) || D.ch[c].s != s || D.bpu[s] == 1) continue;
        const int src = unit * D.bpu[s] + D.ch[c].o - 16 * k;
        if (src >= 0 && src < 16) m[b] = int8_t(src);
    }
    return m;
}
// Moves bytes of half h of group g to vector k of stream s (store); plane
// streams (one byte per unit) are written by unpacking instead.
template <auto D>
constexpr Mask16 groupScatterMask(int g, int h, int s, int k) {
    Mask16 m{};
    for (int b = 0; b < 16; ++b) {
        m[b] = -128;
        const int pos = 16 * k + b, c = channelAt<D>(s, pos);
        const int unit = pos / D.bpu[s];
        if (c >= 0 && c / 4 == g && unit / 4 == h) m[b] = int8_t(4 * (c % 4) + unit % 4);
    }
    return m;
}

template <int N, class F>
inline void staticFor(F&& f) {
    [&]<int... I>(std::integer_sequence<int, I...>) { (f(std::integral_constant<int, I>{}), ...); }
    (std::make_integer_sequence<int, N>{});
}

// Channel j of a group as eight zero-extended 32-bit lanes.
template <int J>
inline V widenFromGroup(__m256i grp) {
    alignas(32) static constexpr std::array<int8_t, 32> mask = [] {
        std::array<int8_t, 32> m{};
        for (int b = 0; b < 32; ++b) m[b] = b % 4 == 0 ? int8_t(4 * J + (b % 16) / 4) : int8_t(-128);
        return m;
    }();
    return _mm256_shuffle_epi8(grp, _mm256_load_si256(reinterpret_cast<const __m256i*>(mask.data())));
}

// The wide step: sixteen units, units 0-7 in the low 128-bit lane of each
// register and units 8-15 in the high lane, so one in-lane byte shuffle
// serves both halves. Channels travel in pairs: bytes 0-7 of a lane hold
// channel 2q of that lane's eight units, bytes 8-15 channel 2q + 1, and
// unpacking against zero gives both in natural unit order.
using Mask32 = std::array<int8_t, 32>;
constexpr bool anySet(const Mask32& m) {
    for (int8_t b : m)
        if (b >= 0) return true;
    return false;
}
// Moves bytes of vector k of stream s to channel pair q (load). Interleaved
// (il), byte 2i of a lane holds unit i of channel 2q and byte 2i + 1 unit i
// of channel 2q + 1, as a byte multiply-add wants them.
template <auto D>
constexpr Mask32 pairGatherMask(int q, int s, int k, bool il = false) {
    Mask32 m{};
    for (int b = 0; b < 32; ++b) {
        m[b] = -128;
        const int c = il ? 2 * q + b % 2 : 2 * q + (b % 16) / 8, unit = il ? (b % 16) / 2 : b % 8;
        if (c >= int(std::size(D.ch)) || D.ch[c].s != s || D.bpu[s] == 1) continue;
        const int src = unit * D.bpu[s] + D.ch[c].o - 16 * k;
        if (src >= 0 && src < 16) m[b] = int8_t(src);
    }
    return m;
}
// Moves bytes of channel pair q to vector k of stream s (store).
template <auto D>
constexpr Mask32 pairScatterMask(int q, int s, int k) {
    Mask32 m{};
    for (int b = 0; b < 32; ++b) {
        m[b] = -128;
        const int pos = 16 * k + b % 16, c = channelAt<D>(s, pos);
        if (c >= 0 && c / 2 == q) m[b] = int8_t(8 * (c % 2) + pos / D.bpu[s]);
    }
    return m;
}
// Streams of 4 or 8 bytes per unit hold whole units in each 16 bytes: one
// shuffle per vector sorts them by channel (local channel j of the stream:
// units of the vector at bytes j * (16 / bpu)...), and unpacks of 32-bit
// (4 bytes per unit) or 16-bit then 32-bit groups (8 bytes per unit) join
// the vectors into channel pairs.
template <auto D>
constexpr bool unitAligned(int s) {
    return D.bpu[s] == 4 || D.bpu[s] == 8;
}
// Local index of channel c within its stream, or -1 if c lies elsewhere.
template <auto D>
constexpr int localChannel(int s, int c) {
    if (D.ch[c].s != s) return -1;
    int j = 0;
    for (int i = 0; i < c; ++i) j += D.ch[i].s == s;
    return j;
}
// Interleaved (il): the 2 * per bytes of local pair i side by side, the
// pair's two channels alternating unit by unit.
template <auto D>
constexpr Mask32 sortMask(int s, bool il = false) {
    Mask32 m{};
    const int per = 16 / D.bpu[s];  // units per vector
    for (int b = 0; b < 32; ++b) {
        m[b] = -128;
        const int w = (b % 16) % (2 * per);
        const int j = il ? 2 * ((b % 16) / (2 * per)) + w % 2 : (b % 16) / per;
        const int unit = il ? w / 2 : (b % 16) % per;
        for (int c = 0; c < int(std::size(D.ch)); ++c)
            if (localChannel<D>(s, c) == j) m[b] = int8_t(unit * D.bpu[s] + D.ch[c].o);
    }
    return m;
}
// Whether channel pairs (2q, 2q + 1) are local pairs (2i, 2i + 1) of their
// stream, as the sorted load needs.
template <auto D>
constexpr bool pairsLocal() {
    for (int c = 0; c < int(std::size(D.ch)); ++c) {
        if (!unitAligned<D>(D.ch[c].s)) return false;
        const int j = localChannel<D>(D.ch[c].s, c);
        if (j % 2 != c % 2) return false;
        if (c % 2 == 1 && D.ch[c - 1].s != D.ch[c].s) return false;
    }
    return true;
}

// Every stream two three-byte pixels per unit: sixteen units are 32 pixels,
// which simd::loadC3 splits into their three byte positions in pixel order
// (pixels 0-15 in the low lane: units 0-7, as the wide step wants them).
template <auto D>
constexpr bool pixelPairs3() {
    for (int b : D.bpu)
        if (b != 6) return false;
    return true;
}

template <Mask32 M>
inline __m256i shuffleBy(__m256i x) {
    alignas(32) static constexpr Mask32 mask = M;
    return _mm256_shuffle_epi8(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(mask.data())));
}
// Exactly Bytes bytes (16 or 8) to and from one lane.
template <int Bytes>
inline __m128i loadPart(const uint8_t* p) {
    if constexpr (Bytes >= 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    else
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
// NT: a non-temporal store of a full 16 bytes (p 16-byte aligned).
template <int Bytes, bool NT = false>
inline void storePart(uint8_t* p, __m128i x) {
    if constexpr (Bytes >= 16 && NT)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), x);
    else if constexpr (Bytes >= 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), x);
}
template <int Bytes>
inline __m256i loadLanes(const uint8_t* lo, const uint8_t* hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(loadPart<Bytes>(lo)), loadPart<Bytes>(hi), 1);
}

// Bytes ahead of each source stream that the wide step asks the cache for;
// streams of more than 96 bytes per step ask sixteen steps ahead.
inline constexpr int kPrefetchAhead = 1024;

// Asks for every 64-byte line of the Bytes bytes of one step that lie that
// far past p (prefetchLines: `ahead` bytes past p). A prefetch never faults, so running past the image is
// harmless; the address is formed as an integer for that reason, and the
// instruction is written out so that the compiler keeps it (it drops the
// intrinsic in some loops).
template <int Bytes>
inline void prefetchLines(const uint8_t* p, std::ptrdiff_t ahead) {
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p) + std::uintptr_t(ahead);
    for (int k = 0; k < Bytes; k += 64) asm volatile("prefetcht0 (%0)" : : "r"(a + std::uintptr_t(k)));
}
template <int Bytes>
inline void prefetchAhead(const uint8_t* p) {
    prefetchLines<Bytes>(p, Bytes > 96 ? 16 * Bytes : kPrefetchAhead);
}

template <auto D>
struct Layout {
    static constexpr int kStreams = int(std::size(D.bpu));
    static constexpr int kChannels = int(std::size(D.ch));
    using SrcPtrs = std::array<const uint8_t*, kStreams>;
    using DstPtrs = std::array<uint8_t*, kStreams>;

    static constexpr int kGroups = (kChannels + 3) / 4;
    // Every stream a plane (one byte per unit).
    static constexpr bool kAllPlanes = [] {
        for (int b : D.bpu)
            if (b != 1) return false;
        return true;
    }();

    // Channels of units u..u+7. A plane's eight bytes widen directly; the
    // channels of interleaved streams pass through groups.
    static void load(const SrcPtrs& p, std::ptrdiff_t u, V* out) {
        Raw raw[kStreams];
        staticFor<kStreams>([&](auto s) { raw[s] = loadRaw<8 * D.bpu[s]>(p[s] + u * D.bpu[s]); });
        staticFor<kGroups>([&](auto g) {
            __m128i half[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
            staticFor<2>([&](auto h) {
                staticFor<kStreams>([&](auto s) {
                    staticFor<4>([&](auto k) {
                        constexpr Mask16 m = groupGatherMask<D>(g, h, s, k);
                        if constexpr (anySet(m)) half[h] = _mm_or_si128(half[h], shuffleBy<m>(raw[s].v[k]));
                    });
                });
            });
            const __m256i grp = _mm256_inserti128_si256(_mm256_castsi128_si256(half[0]), half[1], 1);
            staticFor<4>([&](auto j) {
                constexpr int c = 4 * g + j;
                if constexpr (c < kChannels) {
                    if constexpr (D.bpu[D.ch[c].s] == 1)
                        out[c] = _mm256_cvtepu8_epi32(raw[D.ch[c].s].v[0]);
                    else
                        out[c] = widenFromGroup<j>(grp);
                }
            });
        });
    }
    // Writes the channels of units u..u+7; bytes no channel covers keep
    // their contents.
    static void store(const DstPtrs& p, std::ptrdiff_t u, const V* in) {
        // Saturating packs: per group, lanes 0-3 of its four channels in
        // half 0 and lanes 4-7 in half 1.
        __m128i half[kGroups][2];
        staticFor<kGroups>([&](auto g) {
            auto ch = [&](int j) { return 4 * g + j < kChannels ? in[4 * g + j].m : _mm256_setzero_si256(); };
            const __m256i grp =
                _mm256_packus_epi16(_mm256_packus_epi32(ch(0), ch(1)), _mm256_packus_epi32(ch(2), ch(3)));
            half[g][0] = _mm256_castsi256_si128(grp);
            half[g][1] = _mm256_extracti128_si256(grp, 1);
        });
        Raw raw[kStreams];
        staticFor<kStreams>([&](auto s) {
            if constexpr (D.bpu[s] == 1) {
                // Channel j of its group: dwords j of both halves, side by side.
                constexpr int c = channelAt<D>(s, 0), g = c / 4, j = c % 4;
                const __m128i x = j < 2 ? _mm_unpacklo_epi32(half[g][0], half[g][1])
                                        : _mm_unpackhi_epi32(half[g][0], half[g][1]);
                raw[s].v[0] = j & 1 ? _mm_unpackhi_epi64(x, x) : x;
                return;
            }
            if constexpr (keepsBytes<D>(s))
                keepExisting<s>(raw[s], p[s] + u * D.bpu[s]);
            else
                clearRaw(raw[s]);
            staticFor<kGroups>([&](auto g) {
                staticFor<4>([&](auto k) {
                    staticFor<2>([&](auto h) {
                        constexpr Mask16 m = groupScatterMask<D>(g, h, s, k);
                        if constexpr (anySet(m))
                            raw[s].v[k] = _mm_or_si128(raw[s].v[k], shuffleBy<m>(half[g][h]));
                    });
                });
            });
        });
        staticFor<kStreams>([&](auto s) { storeRaw<8 * D.bpu[s]>(p[s] + u * D.bpu[s], raw[s]); });
    }
    // The bytes of units u..u+15 of every stream with more than one byte per
    // unit, 16 per 128-bit half (one whole load when they fill one register).
    VOK_YUV_STEP_INLINE static void loadStreams(const SrcPtrs& p, std::ptrdiff_t u, __m256i (*raw)[4]) {
        staticFor<kStreams>([&](auto s) {
            constexpr int bytes = 8 * D.bpu[s];
            if constexpr (D.bpu[s] > 1) {
                const uint8_t* lo = p[s] + u * D.bpu[s];
                if constexpr (bytes == 16)  // both halves side by side: one load
                    raw[s][0] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo));
                else
                    staticFor<(bytes + 15) / 16>([&](auto k) {
                        raw[s][k] = loadLanes<bytes - 16 * k>(lo + 16 * k, lo + bytes + 16 * k);
                    });
            }
        });
    }
    // Channel pair Q gathered from the raw bytes: the two channels' bytes
    // interleaved (Interleaved) or in the low and high 8 bytes of each lane.
    template <int Q, bool Interleaved>
    VOK_YUV_STEP_INLINE static __m256i gatherPair(const __m256i (*raw)[4]) {
        __m256i reg = _mm256_setzero_si256();
        staticFor<kStreams>([&](auto s) {
            staticFor<(8 * D.bpu[s] + 15) / 16>([&](auto k) {
                constexpr Mask32 m = pairGatherMask<D>(Q, s, k, Interleaved);
                if constexpr (anySet(m)) reg = _mm256_or_si256(reg, shuffleBy<m>(raw[s][k]));
            });
        });
        return reg;
    }
    // Local channel pairs (0, 1), (2, 3), ... of stream Stream for units u..u+15:
    // the two channels' bytes interleaved (Interleaved) or in the low and
    // high 8 bytes of each lane.
    template <int Stream, bool Interleaved>
    VOK_YUV_STEP_INLINE static void localPairs(const SrcPtrs& p, std::ptrdiff_t u, __m256i pr[4]) {
        constexpr int bytes = 8 * D.bpu[Stream];
        constexpr Mask32 m = sortMask<D>(Stream, Interleaved);
        const uint8_t* lo = p[Stream] + u * D.bpu[Stream];
        __m256i v[4];
        staticFor<bytes / 16>(
            [&](auto k) { v[k] = shuffleBy<m>(loadLanes<16>(lo + 16 * k, lo + bytes + 16 * k)); });
        // Interleaved pairs sit one level coarser: dwords, then qwords.
        auto lo1 = [](__m256i a, __m256i b) {
            return Interleaved ? _mm256_unpacklo_epi32(a, b) : _mm256_unpacklo_epi16(a, b);
        };
        auto hi1 = [](__m256i a, __m256i b) {
            return Interleaved ? _mm256_unpackhi_epi32(a, b) : _mm256_unpackhi_epi16(a, b);
        };
        auto lo2 = [](__m256i a, __m256i b) {
            return Interleaved ? _mm256_unpacklo_epi64(a, b) : _mm256_unpacklo_epi32(a, b);
        };
        auto hi2 = [](__m256i a, __m256i b) {
            return Interleaved ? _mm256_unpackhi_epi64(a, b) : _mm256_unpackhi_epi32(a, b);
        };
        if constexpr (D.bpu[Stream] == 4) {
            pr[0] = lo2(v[0], v[1]);
            pr[1] = hi2(v[0], v[1]);
        } else {
            const __m256i a = lo1(v[0], v[1]), a2 = hi1(v[0], v[1]);
            const __m256i b = lo1(v[2], v[3]), b2 = hi1(v[2], v[3]);
            pr[0] = lo2(a, b);
            pr[1] = hi2(a, b);
            pr[2] = lo2(a2, b2);
            pr[3] = hi2(a2, b2);
        }
    }
    // Channels of units u..u+15 as 16-bit lanes in unit order, each sample
    // times S (a power of two up to 64). S = 1: the channel pairs are
    // gathered into the low and high 8 bytes of each lane and widened by
    // byte interleaves with zero; otherwise they are gathered interleaved,
    // and one byte multiply-add with (S, 0) or (0, S) widens and scales each
    // channel.
    template <int S = 1>
    VOK_YUV_STEP_INLINE static void load(const SrcPtrs& p, std::ptrdiff_t u, H* out) {
        static_assert(S >= 1 && S <= 64 && (S & (S - 1)) == 0);
        constexpr bool kScaled = S > 1;
        constexpr int kPairs = (kChannels + 1) / 2;
        const __m256i even = _mm256_set1_epi16(S), odd = _mm256_set1_epi16(S << 8);
        prefetchWide(p, u);
        // Channel J (0 or 1) of a gathered pair register.
        auto widen = [&](__m256i reg, auto j) {
            if constexpr (kScaled) return _mm256_maddubs_epi16(reg, j ? odd : even);
            else if constexpr (j == 0) return _mm256_unpacklo_epi8(reg, _mm256_setzero_si256());
            else return _mm256_unpackhi_epi8(reg, _mm256_setzero_si256());
        };
        if constexpr (pixelPairs3<D>()) {
            loadPixelPairs3(p, u, even, odd, out);
            return;
        }
        if constexpr (pairsLocal<D>()) {
            staticFor<kStreams>([&](auto s) {
                __m256i pr[4];
                localPairs<s, kScaled>(p, u, pr);
                staticFor<kChannels>([&](auto c) {
                    constexpr int j = localChannel<D>(s, c);
                    if constexpr (j >= 0) out[c] = widen(pr[j / 2], std::integral_constant<int, j % 2>{});
                });
            });
            return;
        }
        __m256i raw[kStreams][4];
        loadStreams(p, u, raw);
        staticFor<kPairs>([&](auto q) {
            const __m256i reg = gatherPair<decltype(q)::value, kScaled>(raw);
            staticFor<2>([&](auto j) {
                constexpr int c = 2 * q + j;
                if constexpr (c < kChannels) {
                    constexpr int s = D.ch[c].s;
                    if constexpr (D.bpu[s] == 1) {
                        const __m256i x =
                            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p[s] + u)));
                        out[c] = kScaled ? _mm256_slli_epi16(x, __builtin_ctz(S)) : x;
                    } else {
                        out[c] = widen(reg, j);
                    }
                }
            });
        });
    }
    // Asks for the source bytes of a later wide step. Two streams are the
    // rows of a row pair (the 4:2:0 encoders): the same bytes of the next row
    // pair, which the hardware prefetcher would only pick up after its first
    // misses; other streams ahead in their own row.
    VOK_YUV_STEP_INLINE static void prefetchWide(const SrcPtrs& p, std::ptrdiff_t u) {
        staticFor<kStreams>([&](auto s) {
            if constexpr (kStreams == 2)
                prefetchLines<16 * D.bpu[s]>(p[s] + u * D.bpu[s], 2 * (p[1] - p[0]));
            else
                prefetchAhead<16 * D.bpu[s]>(p[s] + u * D.bpu[s]);
        });
    }
    // The wide load of pixelPairs3 streams: channel (s, o) is byte o % 3 of
    // the even (o < 3) or odd pixels of stream s, widened and scaled by one
    // byte multiply-add with `even` or `odd` ((S, 0) or (0, S)).
    VOK_YUV_STEP_INLINE static void loadPixelPairs3(const SrcPtrs& p, std::ptrdiff_t u, __m256i even, __m256i odd,
                                                    H* out) {
        staticFor<kStreams>([&](auto s) {
            __m256i b[3];
            simd::loadC3(p[s] + u * 6, b);
            staticFor<kChannels>([&](auto c) {
                if constexpr (D.ch[c].s == s)
                    out[c] = _mm256_maddubs_epi16(b[D.ch[c].o % 3], D.ch[c].o < 3 ? even : odd);
            });
        });
    }
    // Writes the channels of units u..u+15, each saturated to 0..255; bytes
    // no channel covers keep their contents. NT stores the full 16-byte parts
    // non-temporally: the caller makes sure they are 16-byte aligned.
    template <bool NT = false>
    VOK_YUV_STEP_INLINE static void store(const DstPtrs& p, std::ptrdiff_t u, const H* in) {
        constexpr int kPairs = (kChannels + 1) / 2;
        __m256i pk[kPairs];
        staticFor<kPairs>([&](auto q) {
            if constexpr (2 * q + 1 < kChannels)
                pk[q] = _mm256_packus_epi16(in[2 * q].m, in[2 * q + 1].m);
            else
                pk[q] = _mm256_packus_epi16(in[2 * q].m, _mm256_setzero_si256());
        });
        staticFor<kStreams>([&](auto s) {
            if constexpr (D.bpu[s] == 1) {
                constexpr int c = channelAt<D>(s, 0);
                const __m256i x = _mm256_permute4x64_epi64(pk[c / 2], 0xD8);
                const __m128i bytes = c % 2 ? _mm256_extracti128_si256(x, 1) : _mm256_castsi256_si128(x);
                storePart<16, NT>(p[s] + u, bytes);
            } else {
                constexpr int bytes = 8 * D.bpu[s];
                uint8_t* lo = p[s] + u * D.bpu[s];
                __m256i accs[4];
                staticFor<(bytes + 15) / 16>([&](auto k) {
                    constexpr int part = bytes - 16 * k >= 16 ? 16 : 8;
                    __m256i& acc = accs[k];
                    acc = _mm256_setzero_si256();
                    if constexpr (keepsBytes<D>(s)) {
                        alignas(16) static constexpr Mask16 keep = keepMask<D>(s, k);
                        const __m128i km = _mm_load_si128(reinterpret_cast<const __m128i*>(keep.data()));
                        acc = _mm256_and_si256(loadLanes<part>(lo + 16 * k, lo + bytes + 16 * k),
                                               _mm256_broadcastsi128_si256(km));
                    }
                    staticFor<kPairs>([&](auto q) {
                        constexpr Mask32 m = pairScatterMask<D>(q, s, k);
                        if constexpr (anySet(m)) acc = _mm256_or_si256(acc, shuffleBy<m>(pk[q]));
                    });
                    if constexpr (bytes == 16 && !NT) {  // both halves side by side: one store
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo), acc);
                    } else if constexpr (bytes != 24) {
                        storePart<part, NT>(lo + 16 * k, _mm256_castsi256_si128(acc));
                        storePart<part, NT>(lo + bytes + 16 * k, _mm256_extracti128_si256(acc, 1));
                    }
                });
                if constexpr (bytes == 24) {
                    // Halves of 16 + 8 bytes: the 48 bytes as three 16-byte stores.
                    const __m128i a0 = _mm256_castsi256_si128(accs[0]), b0 = _mm256_extracti128_si256(accs[0], 1);
                    const __m128i a1 = _mm256_castsi256_si128(accs[1]), b1 = _mm256_extracti128_si256(accs[1], 1);
                    storePart<16, NT>(lo, a0);
                    storePart<16, NT>(lo + 16, _mm_unpacklo_epi64(a1, b0));
                    storePart<16, NT>(lo + 32, _mm_alignr_epi8(b1, b0, 8));
                }
            }
        });
    }
    // Planes only: units u..u+31 in two halves, lo holding units 0-7 and
    // 16-23 and hi units 8-15 and 24-31 (the in-lane unpacks of one 32-byte
    // load per plane); store32 packs the halves back into unit order.
    VOK_YUV_STEP_INLINE static void load32(const SrcPtrs& p, std::ptrdiff_t u, H* lo, H* hi) {
        static_assert(kAllPlanes);
        const __m256i z = _mm256_setzero_si256();
        staticFor<kStreams>([&](auto s) {
            prefetchAhead<32>(p[s] + u);
        });
        staticFor<kChannels>([&](auto c) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p[D.ch[c].s] + u));
            lo[c] = _mm256_unpacklo_epi8(x, z);
            hi[c] = _mm256_unpackhi_epi8(x, z);
        });
    }
    // Each channel saturated to 0..255; NT as in store.
    template <bool NT = false>
    VOK_YUV_STEP_INLINE static void store32(const DstPtrs& p, std::ptrdiff_t u, const H* lo, const H* hi) {
        static_assert(kAllPlanes);
        staticFor<kChannels>([&](auto c) {
            uint8_t* q = p[D.ch[c].s] + u;
            const __m256i x = _mm256_packus_epi16(lo[c].m, hi[c].m);
            if constexpr (NT) {
                storePart<16, true>(q, _mm256_castsi256_si128(x));
                storePart<16, true>(q + 16, _mm256_extracti128_si256(x, 1));
            } else {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), x);
            }
        });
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

// A recipe whose H form exists: runUnits gives it sixteen units per step,
// their samples times S (wideScaled: the H form expects them so).
template <class F, int S = 1>
struct Wide : F {
    static constexpr int kScale = S;
};
template <class F>
constexpr Wide<F> wide(F f) {
    return Wide<F>{f};
}
template <int S, class F>
constexpr Wide<F, S> wideScaled(F f) {
    return Wide<F, S>{f};
}
template <class F>
inline constexpr bool kIsWide = false;
template <class F, int S>
inline constexpr bool kIsWide<Wide<F, S>> = true;

// Converts units u0..u1-1 with the form f: sixteen units per step for a
// wide form (thirty-two between planes), eight per vector step, the last few one at a time with the
// same recipe. Every form gives a unit the same bytes on each path. With NT
// the wide steps store non-temporally (destination streams 16-byte aligned
// at u0, whole 16-byte parts only); the caller fences.
// The wide steps of runUnits: loads, recipe and stores of sixteen units.
template <class SL, class DL, bool NT, class F>
inline std::ptrdiff_t wideSteps(const typename SL::SrcPtrs& s, const typename DL::DstPtrs& d,
                                std::ptrdiff_t u, std::ptrdiff_t u1, const F& f) {
    if constexpr (SL::kAllPlanes && DL::kAllPlanes && F::kScale == 1) {
        // Planes on both sides: thirty-two units per step, in two halves.
        for (; u + 32 <= u1; u += 32) {
            H lo[SL::kChannels], hi[SL::kChannels], outLo[DL::kChannels], outHi[DL::kChannels];
            SL::load32(s, u, lo, hi);
            f(lo, outLo);
            f(hi, outHi);
            DL::template store32<NT>(d, u, outLo, outHi);
        }
    }
    for (; u + 16 <= u1; u += 16) {
        H in[SL::kChannels], out[DL::kChannels];
        if constexpr (F::kScale > 1)
            SL::template load<F::kScale>(s, u, in);
        else
            SL::load(s, u, in);
        f(in, out);
        DL::template store<NT>(d, u, out);
    }
    return u;
}

template <class SL, class DL, bool NT = false, class F>
inline void runUnits(const typename SL::SrcPtrs& sp, const typename DL::DstPtrs& dp, std::ptrdiff_t u0,
                     std::ptrdiff_t u1, const F& f) {
    // Local copies: the stores cannot change them, so they stay in registers.
    const typename SL::SrcPtrs s = sp;
    const typename DL::DstPtrs d = dp;
    std::ptrdiff_t u = u0;
    if constexpr (kIsWide<F>) u = wideSteps<SL, DL, NT>(s, d, u, u1, f);
    for (; u + 8 <= u1; u += 8) {
        V in[SL::kChannels], out[DL::kChannels];
        SL::load(s, u, in);
        f(in, out);
        DL::store(d, u, out);
    }
    for (; u < u1; ++u) {
        int32_t in[SL::kChannels], out[DL::kChannels];
        SL::load(s, u, in);
        f(in, out);
        DL::store(d, u, out);
    }
}

}  // namespace vok::yuv

#undef VOK_YUV_STEP_INLINE
