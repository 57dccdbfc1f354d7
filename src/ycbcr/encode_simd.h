// AVX2 building blocks of the 8-bit RGB-to-luma/chroma encoders:
//  - fixed-point terms: the high half of a 16x16-bit product, each term
//    truncated (or rounded) on its own;
//  - byte-lane splits of 32 pixels into their even and odd pixels;
//  - readers that turn 32 pixels of a C3, AC4 or planar RGB/BGR row into three
//    byte vectors R, G, B in pixel order, and writers for the 4:4:4 and 4:2:2
//    output layouts (C3, AC4 keeping the fourth byte, planes, packed 4:2:2 in
//    any byte order, planar 4:2:2);
//  - partial loads and stores of 0..32 bytes that touch no byte outside
//    them (masked 32-bit lanes, then single bytes), and a span driver that
//    runs whole 32-pixel blocks in place and the last partial block through
//    a stack staging buffer, so a block never reads or writes outside the
//    region and never overlaps the previous one.
#pragma once

#include <immintrin.h>

#include "frame/internal.h"
#include "ycbcr/block_stores.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vok::simd {

// ---- constants ----------------------------------------------------------

inline __m256i bytesConst(const std::array<uint8_t, 32>& a) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.data()));
}
inline __m256i epi16(int v) { return _mm256_set1_epi16(int16_t(v)); }

// 16 equal 16-bit lanes, for tables of constants.
struct alignas(32) Lanes16 {
    int16_t v[16];
};
constexpr Lanes16 lanes16(int x) {
    Lanes16 l{};
    for (auto& v : l.v) v = int16_t(x);
    return l;
}
// A table of 32-byte constants read through a pointer the compiler cannot
// follow: a kernel with more constants than registers then takes them as
// memory operands instead of register copies spilled to the stack.
inline const __m256i* opaqueConsts(const void* p) {
    asm("" : "+r"(p));
    return static_cast<const __m256i*>(p);
}

// ---- fixed-point terms ----------------------------------------------------

// floor(x * k / 2^16) for unsigned 16-bit x and k (k may exceed 32767).
inline __m256i termU(__m256i x, __m256i k) { return _mm256_mulhi_epu16(x, k); }
// floor(x * k / 2^16) for signed 16-bit x and k.
inline __m256i termS(__m256i x, __m256i k) { return _mm256_mulhi_epi16(x, k); }
// floor((x * k + 2^14) / 2^15) for signed 16-bit x and k: the rounded high half.
inline __m256i termR(__m256i x, __m256i k) { return _mm256_mulhrs_epi16(x, k); }

inline __m256i add3(__m256i a, __m256i b, __m256i c) {
    return _mm256_add_epi16(_mm256_add_epi16(a, b), c);
}

// ---- even/odd pixel splits of a byte vector -------------------------------
// A byte vector holds 32 samples in pixel order; read as 16-bit lanes, lane k
// holds pixel 2k in its low byte and pixel 2k + 1 in its high byte.

// Even pixels shifted left by s (s <= 8): lane k = v[2k] << s.
template <int S> inline __m256i evenShl(__m256i v) {
    if constexpr (S == 8) return _mm256_slli_epi16(v, 8);
    else return _mm256_slli_epi16(_mm256_and_si256(v, epi16(0x00FF)), S);
}
// Odd pixels shifted left by s (s <= 8): lane k = v[2k + 1] << s.
template <int S> inline __m256i oddShl(__m256i v) {
    const __m256i hi = _mm256_and_si256(v, epi16(0xFF00));
    if constexpr (S == 8) return hi;
    else return _mm256_srli_epi16(hi, 8 - S);
}
// Pair sums shifted left by s (s <= 6): lane k = (v[2k] + v[2k + 1]) << s,
// one multiply-add of the bytes by 2^s (at most 510 * 64, no saturation).
template <int S> inline __m256i pairSumShl(__m256i v) {
    static_assert(S <= 6);
    return _mm256_maddubs_epi16(v, _mm256_set1_epi8(int8_t(1 << S)));
}
// A byte vector's even and odd pixels shifted left by 8 and by 7.
struct EvenOdd {
    __m256i e8, o8, e7, o7;
    explicit EvenOdd(__m256i v)
        : e8(evenShl<8>(v)), o8(oddShl<8>(v)), e7(_mm256_srli_epi16(e8, 1)), o7(_mm256_srli_epi16(o8, 1)) {}
};
// Even and odd pixels times -128: lane k = -128 v[2k] and -128 v[2k + 1], one
// multiply-add each (no shifts). A term floor(x k / 2^16) of x = 128 v then
// takes the negated weight on these lanes: the product is the same.
struct Neg7 {
    __m256i e, o;
    explicit Neg7(__m256i v)
        : e(_mm256_maddubs_epi16(v, epi16(0x0080))), o(_mm256_maddubs_epi16(v, epi16(int16_t(0x8000)))) {}
};
// R, G, B of 16 pixels times -128, one pixel per 16-bit lane.
struct Neg16 { __m256i r, g, b; };
// floor(128 v k / 2^16) from n = -128 v, for a weight -32767 <= k <= 65535:
// the high half of n times -k, or, for k above 32767, of n times 65536 - k
// minus n (floor(128 v (65536 - m) / 2^16) = 128 v + floor(-128 v m / 2^16)).
// factor: termNeg7Factor(k) in every lane.
constexpr int termNeg7Factor(int k) { return k > 32767 ? 65536 - k : -k; }
inline __m256i termNeg7(__m256i n, __m256i factor, int k) {
    const __m256i t = _mm256_mulhi_epi16(n, factor);
    return k > 32767 ? _mm256_sub_epi16(t, n) : t;
}
// Joins even and odd 15-bit sums t (t + c below 2^15) into the bytes (t + c) >> 7
// in pixel order: the odd sums doubled put their result in the high byte.
inline __m256i joinQ7(__m256i te, __m256i to, __m256i c) {
    const __m256i e = _mm256_srli_epi16(_mm256_add_epi16(te, c), 7);
    const __m256i u = _mm256_add_epi16(to, c);
    return _mm256_or_si256(e, _mm256_and_si256(_mm256_add_epi16(u, u), epi16(0xFF00)));
}

// Pack order: the bytes of packus/packs on even and odd 16-bit results, each
// 128-bit half holding its 8 even pixels, then its 8 odd pixels.
// (t + 64) >> 7 of even and odd 15-bit sums t (signed, -16448 <= t < 32704)
// as bytes in pack order: the rounded high half of t * 256 is exactly that
// shift; Signed results (-128..127) pack with signed saturation, the others
// (0..255) unsigned. Nothing saturates. k: 256 in every lane.
template <bool Signed> inline __m256i packQ7(__m256i te, __m256i to, __m256i k = epi16(256)) {
    const __m256i e = _mm256_mulhrs_epi16(te, k), o = _mm256_mulhrs_epi16(to, k);
    return Signed ? _mm256_packs_epi16(e, o) : _mm256_packus_epi16(e, o);
}

namespace detail {
// Byte i of a half in pixel order comes from pack-order byte i / 2 (even i)
// or 8 + i / 2 (odd i).
constexpr std::array<uint8_t, 32> packToPixels() {
    std::array<uint8_t, 32> m{};
    for (int i = 0; i < 32; ++i) m[size_t(i)] = uint8_t((i % 16) % 2 ? 8 + (i % 16) / 2 : (i % 16) / 2);
    return m;
}
inline constexpr std::array<uint8_t, 32> kPackToPixels = packToPixels();
}  // namespace detail

// Pack-order bytes to pixel order (Reorder), or as they are.
template <bool Reorder> inline __m256i fromPackOrder(__m256i v) {
    if constexpr (Reorder) return _mm256_shuffle_epi8(v, bytesConst(detail::kPackToPixels));
    else return v;
}

// Joins even and odd 16-bit results (each 0..255) into a byte vector in pixel order.
inline __m256i joinEvenOdd(__m256i even, __m256i odd) {
    return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
}

// ---- partial loads and stores -------------------------------------------

// Lanes i < n of eight 32-bit lanes set.
inline __m256i dwordMask(int n) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The first n bytes (0..32) at p, zeros above; reads no other byte.
inline __m256i loadPartial(const uint8_t* p, int n) {
    const int words = n >> 2;
    __m256i v = _mm256_maskload_epi32(reinterpret_cast<const int*>(p), dwordMask(words));
    if (const int rest = n & 3) {
        uint32_t t = 0;
        for (int i = 0; i < rest; ++i) t |= uint32_t(p[4 * words + i]) << (8 * i);
        const __m256i at = _mm256_cmpeq_epi32(_mm256_set1_epi32(words),
                                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        v = _mm256_or_si256(v, _mm256_and_si256(_mm256_set1_epi32(int32_t(t)), at));
    }
    return v;
}

// Stores the first n bytes (0..32) of v at p; writes no other byte.
inline void storePartial(uint8_t* p, __m256i v, int n) {
    const int words = n >> 2;
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), dwordMask(words), v);
    if (const int rest = n & 3) {
        alignas(32) uint8_t t[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(t), v);
        for (int i = 0; i < rest; ++i) p[4 * words + i] = t[4 * words + i];
    }
}

// Copies n bytes from p into the blockBytes-byte staging buffer, zeros above.
inline void stageIn(uint8_t* stage, const uint8_t* p, int n, int blockBytes) {
    for (int off = 0; off < blockBytes; off += 32) {
        const int m = n - off < 0 ? 0 : n - off > 32 ? 32 : n - off;
        _mm256_store_si256(reinterpret_cast<__m256i*>(stage + off), loadPartial(p + off, m));
    }
}
// Copies the first n bytes of a staging buffer to p.
inline void stageOut(uint8_t* p, const uint8_t* stage, int n) {
    for (int off = 0; off < n; off += 32) {
        const int m = n - off > 32 ? 32 : n - off;
        storePartial(p + off, _mm256_load_si256(reinterpret_cast<const __m256i*>(stage + off)), m);
    }
}

inline __m256i load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
// 16 bytes at lo into the low half, 16 bytes at hi into the high half.
inline __m256i loadHalves(const uint8_t* lo, const uint8_t* hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}
inline void store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Asks for every 64-byte line of the Bytes bytes that lie `ahead` bytes past
// p. A prefetch never faults, so running past the image is harmless; the
// address is formed as an integer for that reason.
template <int Bytes>
inline void prefetchLines(const uint8_t* p, std::ptrdiff_t ahead = 0) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p) + uintptr_t(ahead);
    for (int k = 0; k < Bytes; k += 64) _mm_prefetch(reinterpret_cast<const char*>(a + uintptr_t(k)), _MM_HINT_T0);
}

// Whole-block stores: plain, or with Stream non-temporal 16-byte stores (p
// 16-byte aligned) that skip reading the lines first, for destinations too
// large to stay in the caches. The bytes written are the same.
template <bool Stream> inline void putBlock(uint8_t* p, __m256i v) {
    if constexpr (Stream) {
        put16<true>(p, _mm256_castsi256_si128(v));
        put16<true>(p + 16, _mm256_extracti128_si256(v, 1));
    } else {
        put32<false>(p, v);
    }
}
template <bool Stream> inline void putBlock(uint8_t* p, __m128i v) { put16<Stream>(p, v); }

// ---- 256-entry byte table lookup ---------------------------------------------
// 32 bytes looked up at once with in-lane shuffles of 16-entry tables, each
// half of the table (entries 0..127, 128..255) in eight steps: step h shuffles
// with the index x - 16h, which selects nothing once it has wrapped below
// zero (top bit set), so an x of 16a + i in the half collects the tables of
// steps 0..a; those are built to XOR to the wanted entries: D_0 = T_0 and
// D_h = T_h ^ T_(h-1), T_h the entries 16h .. 16h + 15. The top bit of x then
// picks the half.

struct ByteTable {
    std::array<std::array<uint8_t, 32>, 16> d;  // lower half's steps, then upper half's; each twice
};

template <class Entry> constexpr ByteTable makeByteTable(const Entry (&t)[256]) {
    ByteTable bt{};
    for (int h = 0; h < 16; ++h)
        for (int i = 0; i < 16; ++i) {
            uint8_t v = uint8_t(t[16 * h + i]);
            if (h % 8) v ^= uint8_t(t[16 * (h - 1) + i]);
            bt.d[size_t(h)][size_t(i)] = bt.d[size_t(h)][size_t(i + 16)] = v;
        }
    return bt;
}

inline __m256i lookupHalf(const ByteTable& bt, int half, __m256i x) {
    __m256i r = _mm256_shuffle_epi8(bytesConst(bt.d[size_t(8 * half)]), x);
    for (int h = 1; h < 8; ++h) {
        x = _mm256_sub_epi8(x, _mm256_set1_epi8(16));
        r = _mm256_xor_si256(r, _mm256_shuffle_epi8(bytesConst(bt.d[size_t(8 * half + h)]), x));
    }
    return r;
}

inline __m256i lookup(const ByteTable& bt, __m256i x) {
    const __m256i lo = lookupHalf(bt, 0, x);
    const __m256i hi = lookupHalf(bt, 1, _mm256_xor_si256(x, _mm256_set1_epi8(int8_t(0x80))));
    return _mm256_blendv_epi8(lo, hi, x);
}

// ---- channel orders -------------------------------------------------------

// Memory position (0..2) of each colour within a pixel.
struct OrderRGB { static constexpr int r = 0, g = 1, b = 2; };
struct OrderBGR { static constexpr int r = 2, g = 1, b = 0; };

// 32 pixels as byte vectors in pixel order.
struct Rgb8 { __m256i r, g, b; };
// One pixel's samples, for the scalar rules.
struct Pix { int r, g, b; };

template <class Order> inline Rgb8 fromChannels(const __m256i (&c)[3]) {
    return {c[Order::r], c[Order::g], c[Order::b]};
}

// ---- 3-byte pixels ------------------------------------------------------
// 32 pixels are 96 bytes. Each 128-bit half works on 16 pixels (48 bytes) in
// three 16-byte chunks; byte j of a half's 48 bytes is channel j % 3 of pixel
// j / 3, and chunk m holds j = 16m .. 16m + 15. At every offset i exactly one
// chunk holds channel c (the one with (16m + i) % 3 == c), so a blend of the
// three chunks followed by one in-lane shuffle extracts a channel.

namespace detail {
// Blend mask: offset i takes chunk `chunk` when (16 * chunk + i) % 3 == c.
constexpr std::array<uint8_t, 32> c3ChunkMask(int c, int chunk) {
    std::array<uint8_t, 32> m{};
    for (int i = 0; i < 32; ++i) m[size_t(i)] = (16 * chunk + i % 16) % 3 == c ? 0x80 : 0;
    return m;
}
// Gather shuffle: output k takes the blended byte at offset (3k + c) % 16.
constexpr std::array<uint8_t, 32> c3Gather(int c) {
    std::array<uint8_t, 32> m{};
    for (int i = 0; i < 32; ++i) m[size_t(i)] = uint8_t((3 * (i % 16) + c) % 16);
    return m;
}
// Scatter shuffle: offset i takes pixel k with (3k + c) % 16 == i, k = 11 (i - c) mod 16.
constexpr std::array<uint8_t, 32> c3Scatter(int c) {
    std::array<uint8_t, 32> m{};
    for (int i = 0; i < 32; ++i) m[size_t(i)] = uint8_t((11 * ((i % 16) - c + 16)) % 16);
    return m;
}
inline constexpr std::array<uint8_t, 32> kC3Mask[3][3] = {
    {c3ChunkMask(0, 0), c3ChunkMask(0, 1), c3ChunkMask(0, 2)},
    {c3ChunkMask(1, 0), c3ChunkMask(1, 1), c3ChunkMask(1, 2)},
    {c3ChunkMask(2, 0), c3ChunkMask(2, 1), c3ChunkMask(2, 2)}};
inline constexpr std::array<uint8_t, 32> kC3Gather[3] = {c3Gather(0), c3Gather(1), c3Gather(2)};
// Pixel k of a half at byte 2k (k < 8) or 2(k - 8) + 1: the interleaved order,
// which a pack-order result turns back into pixel order.
constexpr int interleavedPixel(int i) { return i % 2 ? 8 + i / 2 : i / 2; }
constexpr std::array<uint8_t, 32> c3GatherInterleaved(int c) {
    std::array<uint8_t, 32> m{};
    for (int i = 0; i < 32; ++i) m[size_t(i)] = uint8_t((3 * interleavedPixel(i % 16) + c) % 16);
    return m;
}
inline constexpr std::array<uint8_t, 32> kC3GatherInterleaved[3] = {c3GatherInterleaved(0), c3GatherInterleaved(1),
                                                                    c3GatherInterleaved(2)};
inline constexpr std::array<uint8_t, 32> kC3Scatter[3] = {c3Scatter(0), c3Scatter(1), c3Scatter(2)};
// The scatter shuffles reading channels in pack order.
constexpr std::array<uint8_t, 32> c3ScatterPacked(int c) {
    std::array<uint8_t, 32> m = c3Scatter(c);
    for (auto& k : m) k = uint8_t(k % 2 ? 8 + k / 2 : k / 2);
    return m;
}
inline constexpr std::array<uint8_t, 32> kC3ScatterPacked[3] = {c3ScatterPacked(0), c3ScatterPacked(1),
                                                                c3ScatterPacked(2)};

// Within each 128-bit half: bytes of 4 four-byte pixels regrouped channel by
// channel (channel 0 of the 4 pixels, then channel 1, ...).
constexpr std::array<uint8_t, 32> c4Group() {
    std::array<uint8_t, 32> m{};
    for (int i = 0; i < 32; ++i) m[size_t(i)] = uint8_t((i % 16) % 4 * 4 + (i % 16) / 4);
    return m;
}
inline constexpr std::array<uint8_t, 32> kC4Group = c4Group();
}  // namespace detail

// The three channels (memory order) of 32 three-byte pixels at p.
// Interleaved: each half in the interleaved order (pixels 0 8 1 9 ... 7 15 of the half).
template <bool Interleaved = false> inline void loadC3(const uint8_t* p, __m256i (&c)[3]) {
    const __m256i l0 = load(p), l1 = load(p + 32), l2 = load(p + 64);
    // Chunk m of both halves: bytes 16m.. of pixels 0..15 and of pixels 16..31.
    const __m256i chunk[3] = {_mm256_blend_epi32(l0, l1, 0xF0),
                              _mm256_permute2x128_si256(l0, l2, 0x21),
                              _mm256_blend_epi32(l1, l2, 0xF0)};
    for (int ch = 0; ch < 3; ++ch) {
        __m256i t = _mm256_blendv_epi8(chunk[0], chunk[1], bytesConst(detail::kC3Mask[ch][1]));
        t = _mm256_blendv_epi8(t, chunk[2], bytesConst(detail::kC3Mask[ch][2]));
        c[ch] = _mm256_shuffle_epi8(t, bytesConst(Interleaved ? detail::kC3GatherInterleaved[ch] : detail::kC3Gather[ch]));
    }
}

// Stores three channels (memory order; PackOrder: each in pack order) as 32
// three-byte pixels at p.
template <bool Stream = false, bool PackOrder = false> inline void storeC3(uint8_t* p, const __m256i (&c)[3]) {
    __m256i s[3];
    for (int ch = 0; ch < 3; ++ch)
        s[ch] = _mm256_shuffle_epi8(c[ch], bytesConst(PackOrder ? detail::kC3ScatterPacked[ch] : detail::kC3Scatter[ch]));
    __m256i chunk[3];
    for (int m = 0; m < 3; ++m) {
        // Offset i of chunk m carries channel (16m + i) % 3.
        __m256i t = _mm256_blendv_epi8(s[0], s[1], bytesConst(detail::kC3Mask[1][m]));
        chunk[m] = _mm256_blendv_epi8(t, s[2], bytesConst(detail::kC3Mask[2][m]));
    }
    putBlock<Stream>(p, _mm256_permute2x128_si256(chunk[0], chunk[1], 0x20));
    putBlock<Stream>(p + 32, _mm256_permute2x128_si256(chunk[2], chunk[0], 0x30));
    putBlock<Stream>(p + 64, _mm256_permute2x128_si256(chunk[1], chunk[2], 0x31));
}

// The first three channels (memory order) of 32 four-byte pixels at p, in
// pixel order; or, InLane, in the order of plain 32-byte loads (no lane
// crossing): lanes [0-3 8-11 16-19 24-27 | 4-7 12-15 20-23 28-31], which only
// a pixel-wise rule stored back by storeC4Keep<true> may use.
// Interleaved: each half in the interleaved order of its 16 positions (see loadC3).
template <bool InLane = false, bool Interleaved = false> inline void loadC4(const uint8_t* p, __m256i (&c)[3]) {
    const __m256i g = bytesConst(detail::kC4Group);
    // Four pixels per half: t0 = pixels 0-3 | 16-19, t1 = 4-7 | 20-23,
    // t2 = 8-11 | 24-27, t3 = 12-15 | 28-31 (InLane: t_i = 8i.. | 8i + 4..),
    // each grouped channel by channel.
    const auto part = [&](int i) { return InLane ? load(p + 32 * i) : loadHalves(p + 16 * i, p + 64 + 16 * i); };
    const __m256i t0 = _mm256_shuffle_epi8(part(0), g);
    const __m256i t1 = _mm256_shuffle_epi8(part(1), g);
    const __m256i t2 = _mm256_shuffle_epi8(part(2), g);
    const __m256i t3 = _mm256_shuffle_epi8(part(3), g);
    // Channels 0, 1 in a, b and 2, 3 in e, f: four-byte groups of t0 t1 and
    // t2 t3, or (Interleaved) the bytes of t0 t2 and t1 t3 interleaved.
    const __m256i a = Interleaved ? _mm256_unpacklo_epi8(t0, t2) : _mm256_unpacklo_epi32(t0, t1);
    const __m256i b = Interleaved ? _mm256_unpacklo_epi8(t1, t3) : _mm256_unpacklo_epi32(t2, t3);
    const __m256i e = Interleaved ? _mm256_unpackhi_epi8(t0, t2) : _mm256_unpackhi_epi32(t0, t1);
    const __m256i f = Interleaved ? _mm256_unpackhi_epi8(t1, t3) : _mm256_unpackhi_epi32(t2, t3);
    c[0] = _mm256_unpacklo_epi64(a, b);
    c[1] = _mm256_unpackhi_epi64(a, b);
    c[2] = _mm256_unpacklo_epi64(e, f);
}

namespace detail {
// Within each 128-bit half of 4 four-byte pixels: the words of bytes 0, 1 of
// the pixels, then the words of bytes 2, 3.
constexpr std::array<uint8_t, 32> c4Words() {
    std::array<uint8_t, 32> m{};
    for (int i = 0; i < 32; ++i) {
        const int j = i % 16;
        m[size_t(i)] = uint8_t(j / 2 % 4 * 4 + j / 8 * 2 + j % 2);
    }
    return m;
}
inline constexpr std::array<uint8_t, 32> kC4Words = c4Words();
}  // namespace detail

// The samples of 32 four-byte pixels at p times -128, as 16-bit lanes in two
// sets: a = pixels 0-7 | 16-23, b = pixels 8-15 | 24-31, so that a pack of
// results of a and b is in pixel order. Bytes 0, 1 and 2, 3 of each pixel
// are gathered as words; one multiply-add of the bytes with (-128, 0) or
// (0, -128) then widens and scales a channel (byte 3 is multiplied by 0).
template <class Order> inline void loadC4Neg(const uint8_t* p, Neg16& a, Neg16& b) {
    const __m256i w = bytesConst(detail::kC4Words);
    // q_i = pixels 4i..4i+3 | 16+4i..: words of bytes 0, 1 in the low 8 bytes, of bytes 2, 3 in the high.
    const auto q = [&](int i) { return _mm256_shuffle_epi8(loadHalves(p + 16 * i, p + 64 + 16 * i), w); };
    const __m256i q0 = q(0), q1 = q(1), q2 = q(2), q3 = q(3);
    const __m256i lo = epi16(0x0080), hi = epi16(int16_t(0x8000));
    const auto set = [&](__m256i x, __m256i y) {
        const __m256i w01 = _mm256_unpacklo_epi64(x, y), w23 = _mm256_unpackhi_epi64(x, y);
        const __m256i c[3] = {_mm256_maddubs_epi16(w01, lo), _mm256_maddubs_epi16(w01, hi),
                              _mm256_maddubs_epi16(w23, lo)};
        return Neg16{c[Order::r], c[Order::g], c[Order::b]};
    };
    a = set(q0, q1);
    b = set(q2, q3);
}

// Stores three channels (memory order) into bytes 0..2 of 32 four-byte pixels
// at p; byte 3 of every pixel keeps its value (read and written back).
// InLane: the channels are in the order of loadC4<true>.
template <bool InLane = false> inline void storeC4Keep(uint8_t* p, const __m256i (&c)[3]) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i lo01 = _mm256_unpacklo_epi8(c[0], c[1]), hi01 = _mm256_unpackhi_epi8(c[0], c[1]);
    const __m256i lo2 = _mm256_unpacklo_epi8(c[2], z), hi2 = _mm256_unpackhi_epi8(c[2], z);
    // w0 = pixels 0-3 | 16-19, w1 = 4-7 | 20-23, w2 = 8-11 | 24-27, w3 = 12-15 | 28-31.
    const __m256i w0 = _mm256_unpacklo_epi16(lo01, lo2), w1 = _mm256_unpackhi_epi16(lo01, lo2);
    const __m256i w2 = _mm256_unpacklo_epi16(hi01, hi2), w3 = _mm256_unpackhi_epi16(hi01, hi2);
    // InLane: w_i is already pixels 8i.. | 8i + 4...
    const __m256i out[4] = {
        InLane ? w0 : _mm256_permute2x128_si256(w0, w1, 0x20), InLane ? w1 : _mm256_permute2x128_si256(w2, w3, 0x20),
        InLane ? w2 : _mm256_permute2x128_si256(w0, w1, 0x31), InLane ? w3 : _mm256_permute2x128_si256(w2, w3, 0x31)};
    const __m256i keep = _mm256_set1_epi32(int32_t(0xFF000000u));
    for (int i = 0; i < 4; ++i) {
        const __m256i old = load(p + 32 * i);
        store(p + 32 * i, _mm256_or_si256(_mm256_and_si256(old, keep), out[i]));
    }
}

// ---- readers: 32 pixels of a source row into R, G, B ------------------------
// Each reader describes its planes for the span driver: kPlanes pointers and
// bytes(plane, pixels), the bytes of `pixels` pixels in that plane; pixel()
// reads one pixel for the scalar rules.

// kInterleaved: the block comes in the interleaved order (for pixel-wise
// rules with pack-order results, which then come out in the reader's order).
template <class Order, bool Interleaved = false> struct ReadC3 {
    static constexpr int kPlanes = 1;
    static constexpr bool kInterleaved = Interleaved;
    static constexpr int bytes(int, int px) { return 3 * px; }
    static Rgb8 load(const uint8_t* const* p) {
        __m256i c[3];
        loadC3<Interleaved>(p[0], c);
        return fromChannels<Order>(c);
    }
    static Pix pixel(const uint8_t* const* p, int x) {
        const uint8_t* q = p[0] + 3 * x;
        return {q[Order::r], q[Order::g], q[Order::b]};
    }
};

// InLane: the block in the order of loadC4<true>, for WriteAC4<true> only.
template <class Order, bool InLane = false, bool Interleaved = false> struct ReadAC4 {
    static constexpr int kPlanes = 1;
    static constexpr bool kInterleaved = Interleaved;
    static constexpr int bytes(int, int px) { return 4 * px; }
    static Rgb8 load(const uint8_t* const* p) {
        __m256i c[3];
        loadC4<InLane, Interleaved>(p[0], c);
        return fromChannels<Order>(c);
    }
    static Pix pixel(const uint8_t* const* p, int x) {
        const uint8_t* q = p[0] + 4 * x;
        return {q[Order::r], q[Order::g], q[Order::b]};
    }
};

// Three planes R, G, B.
struct ReadP3 {
    static constexpr int kPlanes = 3;
    static constexpr bool kInterleaved = false;
    static constexpr int bytes(int, int px) { return px; }
    static Rgb8 load(const uint8_t* const* p) { return {simd::load(p[0]), simd::load(p[1]), simd::load(p[2])}; }
    static Pix pixel(const uint8_t* const* p, int x) { return {p[0][x], p[1][x], p[2][x]}; }
};

// ---- block results and writers ---------------------------------------------

// Writers store a block result for the span driver (kKeepsBytes: the block
// store reads the destination back, so staging must copy it in first) and
// single pixels or pairs for the scalar rules.

// 4:4:4: Y, Cb and Cr of 32 pixels, bytes in pack order (see packQ7).
struct Ycc444 { __m256i y, cb, cr; };
// 4:2:2: Y of 32 pixels (bytes in pixel order) and Cb, Cr of their 16 pairs
// (16-bit lanes in pair order, values 0..255).
struct Ycc422 { __m256i y, cb, cr; };

struct WriteC3 {
    static constexpr int kPlanes = 1;
    static constexpr bool kKeepsBytes = false;
    static constexpr int bytes(int, int px) { return 3 * px; }
    // Interleaved: the result is in pixel order already (from an interleaved block).
    template <bool Stream = false, bool Interleaved = false> static void store(uint8_t* const* p, const Ycc444& v) {
        const __m256i c[3] = {v.y, v.cb, v.cr};
        storeC3<Stream, !Interleaved>(p[0], c);
    }
    static void put(uint8_t* const* p, int x, uint8_t y, uint8_t cb, uint8_t cr) {
        uint8_t* q = p[0] + 3 * x;
        q[0] = y, q[1] = cb, q[2] = cr;
    }
};

// Bytes 0..2 of four-byte pixels; byte 3 keeps its value. InLane: the block
// in the order of ReadAC4<Order, true>.
template <bool InLane = false> struct WriteAC4 {
    static constexpr int kPlanes = 1;
    static constexpr bool kKeepsBytes = true;
    static constexpr int bytes(int, int px) { return 4 * px; }
    // Reads the destination back anyway: always plain stores.
    template <bool = false, bool Interleaved = false> static void store(uint8_t* const* p, const Ycc444& v) {
        const __m256i c[3] = {fromPackOrder<!Interleaved>(v.y), fromPackOrder<!Interleaved>(v.cb),
                              fromPackOrder<!Interleaved>(v.cr)};
        storeC4Keep<InLane>(p[0], c);
    }
    static void put(uint8_t* const* p, int x, uint8_t y, uint8_t cb, uint8_t cr) {
        uint8_t* q = p[0] + 4 * x;
        q[0] = y, q[1] = cb, q[2] = cr;
    }
};

struct WriteP3 {
    static constexpr int kPlanes = 3;
    static constexpr bool kKeepsBytes = false;
    static constexpr int bytes(int, int px) { return px; }
    template <bool Stream = false, bool Interleaved = false> static void store(uint8_t* const* p, const Ycc444& v) {
        putBlock<Stream>(p[0], fromPackOrder<!Interleaved>(v.y));
        putBlock<Stream>(p[1], fromPackOrder<!Interleaved>(v.cb));
        putBlock<Stream>(p[2], fromPackOrder<!Interleaved>(v.cr));
    }
    static void put(uint8_t* const* p, int x, uint8_t y, uint8_t cb, uint8_t cr) {
        p[0][x] = y, p[1][x] = cb, p[2][x] = cr;
    }
};

// Packed 4:2:2 byte orders: each pair is four bytes; LumaFirst puts Y before
// its chroma byte (Y0 C1 Y1 C2), otherwise chroma first (C1 Y0 C2 Y1); CbFirst
// makes C1 = Cb, C2 = Cr.
template <bool LumaFirst, bool CbFirst> struct WritePacked422 {
    static constexpr bool kLumaFirst = LumaFirst, kCbFirst = CbFirst;
    static constexpr int kPlanes = 1;
    static constexpr bool kKeepsBytes = false;
    static constexpr int bytes(int, int px) { return 2 * px; }
    template <bool Stream = false, bool Interleaved = false> static void store(uint8_t* const* p, const Ycc422& v) {
        static_assert(!Interleaved, "pairs need pixel order");
        // Chroma bytes in pair order: C1 of pair k at byte 2k, C2 at 2k + 1.
        const __m256i c = CbFirst ? joinEvenOdd(v.cb, v.cr) : joinEvenOdd(v.cr, v.cb);
        const __m256i lo = LumaFirst ? _mm256_unpacklo_epi8(v.y, c) : _mm256_unpacklo_epi8(c, v.y);
        const __m256i hi = LumaFirst ? _mm256_unpackhi_epi8(v.y, c) : _mm256_unpackhi_epi8(c, v.y);
        // lo = pixels 0-7 | 16-23, hi = pixels 8-15 | 24-31.
        putBlock<Stream>(p[0], _mm256_permute2x128_si256(lo, hi, 0x20));
        putBlock<Stream>(p[0] + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    // Pair k: its four bytes in the order.
    static void putPair(uint8_t* const* p, int k, uint8_t y0, uint8_t y1, uint8_t cb, uint8_t cr) {
        uint8_t* q = p[0] + 4 * k;
        const uint8_t c1 = CbFirst ? cb : cr, c2 = CbFirst ? cr : cb;
        if (LumaFirst) q[0] = y0, q[1] = c1, q[2] = y1, q[3] = c2;
        else q[0] = c1, q[1] = y0, q[2] = c2, q[3] = y1;
    }
    // The lone last pixel x of an odd row: its Y and the first chroma sample
    // of the order, c1, in the order's places.
    static void putLone(uint8_t* const* p, int x, uint8_t y, uint8_t c1) {
        uint8_t* q = p[0] + 2 * x;
        if (LumaFirst) q[0] = y, q[1] = c1;
        else q[0] = c1, q[1] = y;
    }
};
using WriteYCbCr422 = WritePacked422<true, true>;
using WriteYCrCb422 = WritePacked422<true, false>;
using WriteCbYCr422 = WritePacked422<false, true>;

// Planes Y, Cb, Cr with half-width chroma.
struct WritePlanar422 {
    static constexpr int kPlanes = 3;
    static constexpr bool kKeepsBytes = false;
    static constexpr int bytes(int plane, int px) { return plane == 0 ? px : px / 2; }
    template <bool Stream = false, bool Interleaved = false> static void store(uint8_t* const* p, const Ycc422& v) {
        static_assert(!Interleaved, "pairs need pixel order");
        putBlock<Stream>(p[0], v.y);
        // packus: Cb 0-7, Cr 0-7 | Cb 8-15, Cr 8-15; then Cb 0-15 | Cr 0-15.
        const __m256i c = _mm256_permute4x64_epi64(_mm256_packus_epi16(v.cb, v.cr), 0xD8);
        putBlock<Stream>(p[1], _mm256_castsi256_si128(c));
        putBlock<Stream>(p[2], _mm256_extracti128_si256(c, 1));
    }
    static void putPair(uint8_t* const* p, int k, uint8_t y0, uint8_t y1, uint8_t cb, uint8_t cr) {
        p[0][2 * k] = y0, p[0][2 * k + 1] = y1, p[1][k] = cb, p[2][k] = cr;
    }
    // The lone last pixel of an odd row has a Y sample only.
    static void putLone(uint8_t* const* p, int x, uint8_t y) { p[0][x] = y; }
};

// ---- row walk -----------------------------------------------------------------

// Calls fn(srcRow, dstRow) for rows 0..height-1, each plane's row start
// formed in 64-bit arithmetic from its own stride.
template <int NS, int ND, class Fn>
inline void forEachRow(const uint8_t* const (&src)[NS], const std::ptrdiff_t (&srcStride)[NS],
                       uint8_t* const (&dst)[ND], const std::ptrdiff_t (&dstStride)[ND], int height, Fn&& fn) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* s[NS];
        uint8_t* d[ND];
        for (int i = 0; i < NS; ++i) s[i] = rowAt(src[i], srcStride[i], y);
        for (int i = 0; i < ND; ++i) d[i] = rowAt(dst[i], dstStride[i], y);
        fn(s, d);
    }
}

// Destinations of at least this many bytes take streaming block stores.
inline constexpr int64_t kStreamBytes = int64_t(8) << 20;

// Calls f(std::bool_constant<Stream>): Stream when the destination of `height`
// rows of rowBytes[i] bytes per plane is at least kStreamBytes and every plane
// row starts 16-byte aligned; the streaming stores are fenced before return.
template <int ND, class F>
inline void withBlockStores(uint8_t* const (&dst)[ND], const std::ptrdiff_t (&dstStride)[ND],
                            const int (&rowBytes)[ND], int height, F&& f) {
    int64_t bytes = 0;
    uintptr_t align = 0;
    for (int i = 0; i < ND; ++i) {
        bytes += int64_t(rowBytes[i]) * height;
        align |= reinterpret_cast<uintptr_t>(dst[i]) | uintptr_t(dstStride[i]);
    }
    if (bytes >= kStreamBytes && (align & 15) == 0) {
        f(std::true_type{});
        _mm_sfence();
    } else {
        f(std::false_type{});
    }
}

// forEachRow with the block-store choice of withBlockStores: calls
// fn(stream, srcRow, dstRow), stream a std::bool_constant.
template <int NS, int ND, class Fn>
inline void forEachRowStored(const uint8_t* const (&src)[NS], const std::ptrdiff_t (&srcStride)[NS],
                             uint8_t* const (&dst)[ND], const std::ptrdiff_t (&dstStride)[ND],
                             const int (&rowBytes)[ND], int height, Fn&& fn) {
    withBlockStores(dst, dstStride, rowBytes, height, [&](auto stream) {
        forEachRow(src, srcStride, dst, dstStride, height,
                   [&](const uint8_t* const* s, uint8_t* const* d) { fn(stream, s, d); });
    });
}

// ---- span driver ------------------------------------------------------------

// Converts pixels [0, n) of one row with rule(Rgb8, validPixels): whole
// 32-pixel blocks straight from and to the row, a last partial block through
// staging buffers that copy in and out only the bytes of its pixels. The rule
// sees the staged block as a whole one whose pixels past validPixels are zero.
// n must keep every plane's partial byte count whole (even n for 4:2:2).
// With Stream the whole blocks take streaming stores (see putBlock).
template <class Reader, class Writer, bool Stream = false, class Rule>
inline void convertSpan(const uint8_t* const* src, uint8_t* const* dst, int n, Rule&& rule) {
    const uint8_t* s[Reader::kPlanes];
    uint8_t* d[Writer::kPlanes];
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        for (int i = 0; i < Reader::kPlanes; ++i) s[i] = src[i] + Reader::bytes(i, x);
        for (int i = 0; i < Writer::kPlanes; ++i) d[i] = dst[i] + Writer::bytes(i, x);
        Writer::template store<Stream, Reader::kInterleaved>(d, rule(Reader::load(s), 32));
    }
    if (x == n) return;
    const int m = n - x;
    alignas(32) uint8_t sBuf[Reader::kPlanes][128];
    alignas(32) uint8_t dBuf[Writer::kPlanes][128];
    for (int i = 0; i < Reader::kPlanes; ++i) {
        stageIn(sBuf[i], src[i] + Reader::bytes(i, x), Reader::bytes(i, m), Reader::bytes(i, 32));
        s[i] = sBuf[i];
    }
    for (int i = 0; i < Writer::kPlanes; ++i) {
        if constexpr (Writer::kKeepsBytes)
            stageIn(dBuf[i], dst[i] + Writer::bytes(i, x), Writer::bytes(i, m), Writer::bytes(i, 32));
        d[i] = dBuf[i];
    }
    Writer::template store<false, Reader::kInterleaved>(d, rule(Reader::load(s), m));
    for (int i = 0; i < Writer::kPlanes; ++i) stageOut(dst[i] + Writer::bytes(i, x), dBuf[i], Writer::bytes(i, m));
}

}  // namespace vok::simd
