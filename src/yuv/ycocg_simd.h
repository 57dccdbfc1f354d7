// Lane helpers of the YCoCg kernels: channel (de)interleaving of packed
// pixels with byte shuffles, for 1- and 2-byte samples and 3 or 4 channels.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace vok::ycocg {

// Shuffle controls that move between C interleaved channels of S-byte
// samples (C registers of 16 bytes: 16 / S pixels) and C registers holding one
// channel each (16 / S samples of that channel).
template <int C, int S>
struct Interleave {
    using Table = std::array<std::array<std::array<uint8_t, 16>, C>, C>;

    // gather[r][k]: picks the bytes of channel k that lie in packed register r
    // into their places in the channel register; other places stay zero.
    static constexpr Table gather = [] {
        Table t{};
        for (int r = 0; r < C; ++r)
            for (int k = 0; k < C; ++k)
                for (int j = 0; j < 16; ++j) {
                    const int src = (j / S) * C * S + k * S + j % S;
                    t[r][k][j] = uint8_t(src / 16 == r ? src % 16 : 0x80);
                }
        return t;
    }();

    // scatter[r][k]: places the bytes of channel k that belong in packed
    // register r; other places stay zero.
    static constexpr Table scatter = [] {
        Table t{};
        for (int r = 0; r < C; ++r)
            for (int k = 0; k < C; ++k)
                for (int j = 0; j < 16; ++j) {
                    const int q = 16 * r + j;
                    const int pixel = q / (C * S), ch = (q % (C * S)) / S, b = q % S;
                    t[r][k][j] = uint8_t(ch == k ? pixel * S + b : 0x80);
                }
        return t;
    }();

    static __m128i ctl(const std::array<uint8_t, 16>& m) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data()));
    }

    // Four channels: each register first groups its pixels' samples by
    // channel into 32-bit chunks, then a 4x4 transpose of the chunks gives
    // one register per channel. group[j] picks the byte for grouped place j;
    // ungroup is its inverse.
    static constexpr std::array<uint8_t, 16> group = [] {
        std::array<uint8_t, 16> m{};
        for (int j = 0; j < 16; ++j) {
            const int c = j / 4, i = j % 4;
            m[j] = uint8_t((i / S) * 4 * S + c * S + i % S);
        }
        return m;
    }();
    static constexpr std::array<uint8_t, 16> ungroup = [] {
        std::array<uint8_t, 16> m{};
        for (int q = 0; q < 16; ++q) {
            const int pixel = q / (4 * S), c = (q % (4 * S)) / S, b = q % S;
            m[q] = uint8_t(c * 4 + pixel * S + b);
        }
        return m;
    }();

    static void transpose4(__m128i r[4]) {
        const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpacklo_epi32(r[2], r[3]);
        const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
        r[0] = _mm_unpacklo_epi64(t0, t1);
        r[1] = _mm_unpackhi_epi64(t0, t1);
        r[2] = _mm_unpacklo_epi64(t2, t3);
        r[3] = _mm_unpackhi_epi64(t2, t3);
    }

    // Reads C * 16 bytes at p and splits them into C channel registers.
    static void load(const uint8_t* p, __m128i ch[C]) {
        if constexpr (C == 4) {
            for (int r = 0; r < 4; ++r)
                ch[r] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * r)), ctl(group));
            transpose4(ch);
            return;
        }
        __m128i in[C];
        for (int r = 0; r < C; ++r) in[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * r));
        for (int k = 0; k < C; ++k) {
            __m128i v = _mm_shuffle_epi8(in[0], ctl(gather[0][k]));
            for (int r = 1; r < C; ++r) v = _mm_or_si128(v, _mm_shuffle_epi8(in[r], ctl(gather[r][k])));
            ch[k] = v;
        }
    }

    // Joins C channel registers into C * 16 interleaved bytes at p.
    static void store(uint8_t* p, const __m128i ch[C]) {
        if constexpr (C == 4) {
            __m128i r[4] = {ch[0], ch[1], ch[2], ch[3]};
            transpose4(r);
            for (int k = 0; k < 4; ++k)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), _mm_shuffle_epi8(r[k], ctl(ungroup)));
            return;
        }
        for (int r = 0; r < C; ++r) {
            __m128i v = _mm_shuffle_epi8(ch[0], ctl(scatter[r][0]));
            for (int k = 1; k < C; ++k) v = _mm_or_si128(v, _mm_shuffle_epi8(ch[k], ctl(scatter[r][k])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * r), v);
        }
    }
};

}  // namespace vok::ycocg
