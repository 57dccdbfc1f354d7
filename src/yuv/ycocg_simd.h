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

    // Reads C * 16 bytes at p and splits them into C channel registers.
    static void load(const uint8_t* p, __m128i ch[C]) {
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
        for (int r = 0; r < C; ++r) {
            __m128i v = _mm_shuffle_epi8(ch[0], ctl(scatter[r][0]));
            for (int k = 1; k < C; ++k) v = _mm_or_si128(v, _mm_shuffle_epi8(ch[k], ctl(scatter[r][k])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * r), v);
        }
    }
};

}  // namespace vok::ycocg
