/*
 * Supplies test images that reveal stray writes, comparisons that name the first mismatch,
 * geometry sweeps and argument-check runs. A Plane keeps rows, padding and guards in one buffer
 * plus a saved copy of it, and its two unchanged checks compare the buffer with that copy. A test
 * that fills a plane and then wants unchanged() must therefore take a snapshot between the fill
 * and the call under test. GuardedBuffer relies on page protection instead, so an access that
 * reaches a guard page faults at once.
 */
#include "kit.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace kit {

// The three fields are stored first because pitch(), used for the size below, reads them.
void Plane::reset(size_t rowBytes, int height, Layout layout) {
    rowBytes_ = rowBytes;
    height_ = height;
    layout_ = layout;
    // The last row has padding too: 3 rows of 10 bytes with 13 of padding take 69 bytes, plus 128
    // guard bytes. A height of zero or less leaves only guards and offset.
    const size_t body = height > 0 ? size_t(pitch()) * size_t(height) : 0;
    buf_.assign(2 * kGuard + size_t(layout.offset) + body, 0);
    // The i * 7 part repeats every 256 bytes, and i >> 8 makes those repeats differ: byte 0 is
    // 0xA5 and byte 256 is 0xA4.
    for (size_t i = 0; i < buf_.size(); ++i) buf_[i] = uint8_t(0xA5 ^ (i * 7) ^ (i >> 8));
    snapshot();
}

// The stride's sign plays no part, since rows fill the same memory in either order. With 10-byte
// rows and a pitch of 23, relative offset 32 is the last byte of the second row in memory and 33
// is padding.
bool Plane::inRegion(size_t i) const {
    const size_t start = kGuard + size_t(layout_.offset);
    if (i < start) return false;
    const size_t rel = i - start;
    const size_t p = size_t(pitch());
    // A zero pitch or height returns here, before the remainder by p is taken.
    if (rel >= p * size_t(height_)) return false;
    return rel % p < rowBytes_;
}

// Rows are filled in logical order, so one seed gives the same image in every layout, negative
// strides included.
void Plane::fillRandom(Rng& rng) {
    for (int y = 0; y < height_; ++y) rng.fill(row(y), rowBytes_);
}

void Plane::fillRegion(uint8_t v) {
    for (int y = 0; y < height_; ++y) std::memset(row(y), v, rowBytes_);
}

void Plane::copyRegionFrom(const Plane& other) {
    for (int y = 0; y < height_; ++y) std::memcpy(row(y), other.row(y), rowBytes_);
}

void Plane::snapshot() { snap_ = buf_; }

::testing::AssertionResult Plane::outsideUnchanged() const {
    for (size_t i = 0; i < buf_.size(); ++i) {
        if (!inRegion(i) && buf_[i] != snap_[i]) {
            return ::testing::AssertionFailure()
                   << "byte outside the region changed at buffer offset " << i
                   << " (guard " << kGuard << ", offset " << layout_.offset << ", pitch "
                   << pitch() << "): " << int(snap_[i]) << " -> " << int(buf_[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Plane::unchanged() const {
    for (size_t i = 0; i < buf_.size(); ++i) {
        if (buf_[i] != snap_[i]) {
            return ::testing::AssertionFailure() << "byte changed at buffer offset " << i << ": "
                                                 << int(snap_[i]) << " -> " << int(buf_[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult samePixels(const Plane& got, const Plane& want, int width, int height,
                                      int channels, int sampleBytes) {
    const size_t pixelBytes = size_t(channels) * size_t(sampleBytes);
    for (int y = 0; y < height; ++y) {
        const uint8_t* g = got.row(y);
        const uint8_t* w = want.row(y);
        // Whole rows are compared first; only a row that differs is searched sample by sample.
        if (std::memcmp(g, w, pixelBytes * size_t(width)) == 0) continue;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const size_t o = size_t(x) * pixelBytes + size_t(c) * size_t(sampleBytes);
                if (std::memcmp(g + o, w + o, size_t(sampleBytes)) != 0) {
                    // Both values start at zero so that short samples leave no stray bytes.
                    // Samples print as raw integers, so a float shows its bit pattern.
                    uint64_t gv = 0, wv = 0;
                    std::memcpy(&gv, g + o, size_t(sampleBytes) > 8 ? 8 : size_t(sampleBytes));
                    std::memcpy(&wv, w + o, size_t(sampleBytes) > 8 ? 8 : size_t(sampleBytes));
                    return ::testing::AssertionFailure()
                           << "first difference at pixel x=" << x << " y=" << y << " channel " << c
                           << ": got " << gv << ", want " << wv << " (width " << width
                           << ", height " << height << ")";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<int> sweepWidths(int smallMax) {
    std::vector<int> w;
    for (int i = 1; i <= smallMax; ++i) w.push_back(i);
    for (int i : {95, 96, 97, 127, 128, 129, 191, 255, 256, 257, 511, 1000, 1023, 1920 + 7})
        if (i > smallMax) w.push_back(i);
    return w;
}

std::vector<int> sweepHeights() { return {1, 2, 3, 4, 5, 8, 9}; }

std::vector<Layout> sweepLayouts(int sampleBytes) {
    const int s = sampleBytes;
    return {Layout{0, false, 0}, Layout{13 * s, false, 0}, Layout{32, false, 5 * s},
            Layout{3 * s, true, s}};
}

std::string describe(int width, int height, const Layout& l) {
    std::ostringstream s;
    s << "width " << width << " height " << height << " pad " << l.padBytes << " offset "
      << l.offset << (l.negative ? " negative stride" : "");
    return s.str();
}

void forEachGeometry(const std::vector<int>& widths, const std::vector<int>& heights,
                     const std::vector<Layout>& layouts,
                     const std::function<void(int, int, const Layout&)>& fn) {
    for (const Layout& l : layouts)
        for (int h : heights)
            for (int w : widths) {
                SCOPED_TRACE(describe(w, h, l));
                fn(w, h, l);
                // A fatal assertion inside fn only returns from fn, so the sweep has to stop
                // itself.
                if (::testing::Test::HasFatalFailure()) return;
            }
}

void expectArgChecks(const std::vector<ArgCase>& cases, std::initializer_list<Plane*> watched) {
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh snapshot for each case keeps one case's stray write from being reported again by
        // the next.
        for (Plane* p : watched) p->snapshot();
        EXPECT_EQ(c.call(), c.expected);
        for (Plane* p : watched) EXPECT_TRUE(p->unchanged());
    }
}

GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // One page more than the size needs: with 4096-byte pages, 100 bytes get 2 body pages, and
    // data_ starts 8092 bytes into them so that its end meets the last guard page. Reads just
    // before data() therefore do not fault; front() is the pointer for that check.
    const size_t bodyPages = (size + page - 1) / page + 1;
    mapBytes_ = (bodyPages + 2) * page;
    // Everything is mapped without access and only the body is opened afterwards, which leaves the
    // first and last page as guards.
    void* m = mmap(nullptr, mapBytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
        ADD_FAILURE() << "mmap failed";
        // map_ stays null here, so the destructor unmaps nothing and data() returns null.
        return;
    }
    map_ = static_cast<uint8_t*>(m);
    mprotect(map_ + page, bodyPages * page, PROT_READ | PROT_WRITE);
    front_ = map_ + page;
    data_ = map_ + page + bodyPages * page - size;
    std::memset(map_ + page, 0, bodyPages * page);
}

GuardedBuffer::~GuardedBuffer() {
    if (map_) munmap(map_, mapBytes_);
}

}  // namespace kit
