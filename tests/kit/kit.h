// Test kit shared by every family's tests: padded and guarded image planes,
// seeded random content, byte-exact comparison that names the first differing
// pixel, width/height/stride sweeps, argument-check tables and guard pages.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "vokcc.h"

namespace kit {

// Small, fast, seeded generator (splitmix64): the same seed always gives the
// same image, so a failure can be replayed.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next64() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t next32() { return uint32_t(next64() >> 32); }
    // Uniform in [lo, hi].
    int64_t range(int64_t lo, int64_t hi) { return lo + int64_t(next64() % uint64_t(hi - lo + 1)); }
    void fill(void* p, size_t n) {
        auto* b = static_cast<uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) b[i] = uint8_t(next64() >> 56);
    }

private:
    uint64_t s_;
};

// How a plane is laid out in memory.
struct Layout {
    int padBytes = 0;       // bytes between the end of one row and the start of the next
    bool negative = false;  // rows run upwards: row 0 is last in memory, stride < 0
    int offset = 0;         // extra bytes before the first row, to misalign it
};

// A plane of height rows of rowBytes bytes each, with padding between rows and
// guard bytes before and after. Every byte outside the region is filled with
// a position-dependent pattern that expectOutsideUnchanged() checks.
class Plane {
public:
    static constexpr size_t kGuard = 64;

    Plane() = default;
    Plane(size_t rowBytes, int height, Layout layout = {}) { reset(rowBytes, height, layout); }

    void reset(size_t rowBytes, int height, Layout layout = {});

    size_t rowBytes() const { return rowBytes_; }
    int height() const { return height_; }
    // Signed byte distance between consecutive rows, as passed to a function.
    std::ptrdiff_t stride() const { return layout_.negative ? -pitch() : pitch(); }
    int stride32() const { return int(stride()); }
    // Address of row 0's first byte; this is what a function receives.
    uint8_t* data() { return row(0); }
    const uint8_t* data() const { return row(0); }
    uint8_t* row(int y) { return base() + rowOffset(y); }
    const uint8_t* row(int y) const { return base() + rowOffset(y); }
    template <typename T> T* as() { return reinterpret_cast<T*>(data()); }
    template <typename T> const T* as() const { return reinterpret_cast<const T*>(data()); }
    template <typename T> T* rowAs(int y) { return reinterpret_cast<T*>(row(y)); }
    template <typename T> const T* rowAs(int y) const { return reinterpret_cast<const T*>(row(y)); }

    // Random bytes in the region (not the padding or guards).
    void fillRandom(Rng& rng);
    void fillRandom(uint64_t seed) { Rng r(seed); fillRandom(r); }
    // One byte value over the region.
    void fillRegion(uint8_t v);
    // Copies another plane's region (same rowBytes and height) into this one.
    void copyRegionFrom(const Plane& other);

    // Remembers every byte of the buffer, for the checks below.
    void snapshot();
    // No byte outside the region differs from the snapshot (or the pattern).
    ::testing::AssertionResult outsideUnchanged() const;
    // No byte at all differs from the snapshot: nothing was written.
    ::testing::AssertionResult unchanged() const;

private:
    std::ptrdiff_t pitch() const { return std::ptrdiff_t(rowBytes_) + layout_.padBytes; }
    uint8_t* base() { return buf_.data() + kGuard + layout_.offset; }
    const uint8_t* base() const { return buf_.data() + kGuard + layout_.offset; }
    std::ptrdiff_t rowOffset(int y) const {
        return (layout_.negative ? (height_ - 1 - y) : y) * pitch();
    }
    bool inRegion(size_t i) const;

    size_t rowBytes_ = 0;
    int height_ = 0;
    Layout layout_;
    std::vector<uint8_t> buf_, snap_;
};

// Compares the regions of two planes of width pixels of channels samples of
// sampleBytes bytes; on a difference, reports the first differing pixel (x, y),
// channel and both values.
::testing::AssertionResult samePixels(const Plane& got, const Plane& want, int width, int height,
                                      int channels, int sampleBytes = 1);

// Widths that cover every tail length of blocks up to 64 pixels, plus a few
// large and odd ones.
std::vector<int> sweepWidths(int smallMax = 70);
// Heights: 1, 2, 3 and a few more including odd ones.
std::vector<int> sweepHeights();
// Memory layouts to try: tight, padded, misaligned, negative stride. Padding
// and offsets are multiples of sampleBytes, so that rows of 16- and 32-bit
// samples stay aligned to their sample size (vector loads are still
// misaligned).
std::vector<Layout> sweepLayouts(int sampleBytes = 1);

// Readable description of one geometry, for SCOPED_TRACE.
std::string describe(int width, int height, const Layout& l);

// Runs fn(width, height, layout) over widths x heights x layouts, with a
// SCOPED_TRACE naming each case.
void forEachGeometry(const std::vector<int>& widths, const std::vector<int>& heights,
                     const std::vector<Layout>& layouts,
                     const std::function<void(int, int, const Layout&)>& fn);

// One row of an argument-check table: a call with one fault (or several, to
// show which is tested first) and the status it must return.
struct ArgCase {
    std::string what;
    std::function<StatusCode()> call;
    StatusCode expected;
};
// Runs every case; each must return its status and leave every plane in
// watched byte for byte as it was.
void expectArgChecks(const std::vector<ArgCase>& cases, std::initializer_list<Plane*> watched);

// A buffer of bytes whose first byte follows an inaccessible page and whose
// last byte precedes one: any read or write outside [data, data + size) faults.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    uint8_t* data() { return data_; }
    size_t size() const { return size_; }
    // The buffer with its first byte right after the leading guard page
    // instead (for under-read checks).
    uint8_t* front() { return front_; }

private:
    uint8_t* map_ = nullptr;
    size_t mapBytes_ = 0;
    uint8_t* data_ = nullptr;
    uint8_t* front_ = nullptr;
    size_t size_ = 0;
};

// A tightly packed image (stride = rowBytes) in a GuardedBuffer, so that the
// end of the last row touches an inaccessible page.
class GuardedImage {
public:
    GuardedImage(size_t rowBytes, int height)
        : rowBytes_(rowBytes), height_(height), buf_(rowBytes * size_t(height)) {}
    uint8_t* data() { return buf_.data(); }
    // The image with its first row right after the leading guard page.
    uint8_t* front() { return buf_.front(); }
    int stride32() const { return int(rowBytes_); }
    size_t bytes() const { return rowBytes_ * size_t(height_); }

private:
    size_t rowBytes_;
    int height_;
    GuardedBuffer buf_;
};

}  // namespace kit
