// Byte arenas for the support-primitive tests: a page-aligned area with a
// page of margin on each side, filled with seeded noise, so that a test can
// place a region at any address modulo 4096, model the expected bytes of the
// whole arena and compare every byte (inside and outside the region).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit.h"

namespace support_test {

class Arena {
public:
    static constexpr size_t kMargin = 4096;

    Arena(size_t bytes, uint64_t seed) : mem_(bytes + 3 * kMargin) {
        kit::Rng rng(seed);
        rng.fill(mem_.data(), mem_.size());
        const auto a = reinterpret_cast<uintptr_t>(mem_.data());
        start_ = mem_.data() + (kMargin - a % kMargin) % kMargin + kMargin;
        bytes_ = bytes;
    }
    // Address offset bytes after the page-aligned start (may be negative,
    // down to -kMargin, and up to bytes + kMargin).
    uint8_t* at(std::ptrdiff_t offset) { return start_ + offset; }
    const uint8_t* at(std::ptrdiff_t offset) const { return start_ + offset; }
    size_t bytes() const { return bytes_; }

    // Whole buffer, for models and comparisons.
    std::vector<uint8_t> contents() const { return mem_; }
    // Position of p in contents().
    size_t indexOf(const uint8_t* p) const { return size_t(p - mem_.data()); }

    // Every byte equals the model; names the first that does not, as an
    // offset from the aligned start.
    ::testing::AssertionResult matches(const std::vector<uint8_t>& model) const {
        for (size_t i = 0; i < mem_.size(); ++i)
            if (mem_[i] != model[i])
                return ::testing::AssertionFailure()
                       << "byte at offset " << std::ptrdiff_t(mem_.data() + i - start_) << " is "
                       << int(mem_[i]) << ", want " << int(model[i]);
        return ::testing::AssertionSuccess();
    }

private:
    std::vector<uint8_t> mem_;
    uint8_t* start_ = nullptr;
    size_t bytes_ = 0;
};

// Model of a two-dimensional copy: row y of width bytes from src + y * srcStride
// to dst + y * dstStride, rows in order (a later row wins where rows coincide).
inline std::vector<uint8_t> modelCopy(const Arena& srcArena, const uint8_t* src, std::ptrdiff_t srcStride,
                                      const Arena& dstArena, const uint8_t* dst, std::ptrdiff_t dstStride,
                                      int64_t width, int64_t height) {
    std::vector<uint8_t> model = dstArena.contents();
    const std::vector<uint8_t> s = srcArena.contents();
    for (int64_t y = 0; y < height; ++y) {
        const size_t from = srcArena.indexOf(src + y * srcStride);
        const size_t to = dstArena.indexOf(dst + y * dstStride);
        for (int64_t x = 0; x < width; ++x) model[to + size_t(x)] = s[from + size_t(x)];
    }
    return model;
}

// Model of a fill of width bytes in each of height rows.
inline std::vector<uint8_t> modelFill(const Arena& arena, const uint8_t* dst, std::ptrdiff_t stride, int64_t width,
                                      int64_t height, uint8_t value) {
    std::vector<uint8_t> model = arena.contents();
    for (int64_t y = 0; y < height; ++y) {
        const size_t at = arena.indexOf(dst + y * stride);
        for (int64_t x = 0; x < width; ++x) model[at + size_t(x)] = value;
    }
    return model;
}

}  // namespace support_test
