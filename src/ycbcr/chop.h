// The clamp table: entry i is clamp(i - 370, 0, 255), so that reading at the
// zero point (entry 370) saturates v in -370..629 to 0..255, and reading at
// entry 498 saturates v + 128 for v in -498..501. Built at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace vok {

constexpr int kChopZero = 370;
constexpr int kChopSize = 1000;

constexpr std::array<uint8_t, kChopSize> makeChop() {
    std::array<uint8_t, kChopSize> t{};
    for (int i = 0; i < kChopSize; ++i) {
        const int v = i - kChopZero;
        t[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return t;
}

alignas(64) inline constexpr std::array<uint8_t, kChopSize> chop = makeChop();

// The handle: the zero point's address, then two words nobody reads.
struct ChopHandle {
    const uint8_t* zero;
    const void* unused[2];
};
inline constexpr ChopHandle CHOP_ARRAY = {chop.data() + kChopZero, {nullptr, nullptr}};

// Saturate v (-370..629) to a byte through the handle.
inline uint8_t chopByte(int v) { return CHOP_ARRAY.zero[v]; }

}  // namespace vok
