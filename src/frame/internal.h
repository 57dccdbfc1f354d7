// Declarations shared by every implementation file: the public types, the
// q5_ implementation of every exported name (so a definition that strays from
// its exported prototype fails to compile), and the internal status codes.
#pragma once

#include "vokcc.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

#define VOK_EXPORT(name, ret, args) extern "C" ret q5_##name args;
#include "vokcc_exports.inc"
#undef VOK_EXPORT

namespace vok {

// Status codes that no exported function returns.
enum : StatusCode {
    StatusWrongGeneratorState = -13,
    StatusMathInfinityWarning = 18,
    StatusMathArgumentWarning = 19,
};

// Decoder destinations of this many bytes and more leave the caches before
// they are read back: their block parts take non-temporal stores, which skip
// reading each line first (the same bytes either way).
inline constexpr int64_t kStreamingBytes = int64_t(16) << 20;

// Start of row y of an image at base with the given byte stride, formed in
// 64-bit arithmetic so that large images and negative strides address right.
template <typename T>
inline T* rowAt(T* base, std::ptrdiff_t stride, std::ptrdiff_t y) {
    using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + y * stride);
}

}  // namespace vok
