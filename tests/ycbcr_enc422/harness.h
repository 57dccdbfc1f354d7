// Sweep harness of the encoder tests: random sources and destinations in every
// geometry of the kit (widths over every tail, heights, padded, misaligned and
// negative strides), one call, then every destination region compared byte
// for byte with a scalar reference applied row by row to a copy of the
// destination (so bytes a function must keep, like AC4 alpha, are checked
// too), and every byte outside the regions checked unchanged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit.h"
#include "reference.h"

namespace enc {

using Planes = std::vector<kit::Plane>;
// Bytes of one row of a plane, for a width.
using RowBytes = std::function<size_t(int)>;

// Where a source keeps its colours: interleaved pixels of pixelBytes bytes
// with R, G, B at the given offsets, or (pixelBytes 0) three planes R, G, B.
struct SrcColours {
    int pixelBytes = 3;
    int r = 0, g = 1, b = 2;
};

struct Case {
    std::string name;
    int minWidth = 1;
    SrcColours colours;
    std::vector<RowBytes> src, dst;
    // The call under test, on the planes' data and strides.
    std::function<StatusCode(Planes& src, Planes& dst, RegionSize size)> call;
    // The reference for one row: reads s[plane], writes d[plane].
    std::function<void(const uint8_t* const* s, uint8_t* const* d, int width)> ref;
};

inline RowBytes perPixel(int n) {
    return [n](int w) { return size_t(n) * size_t(w); };
}
inline RowBytes halfWidth() {
    return [](int w) { return size_t(w / 2); };
}

inline Planes makePlanes(const std::vector<RowBytes>& rb, int w, int h, const kit::Layout& l, kit::Rng& rng) {
    Planes p;
    for (const auto& f : rb) {
        p.emplace_back(f(w), h, l);
        p.back().fillRandom(rng);
        p.back().snapshot();
    }
    return p;
}

// Colours on which the rules of the encoders give different results (block
// against exact luma and chroma, planar and filtered block luma), found once
// among random colours.
inline const std::vector<ref::Rgb>& splittingColours() {
    static const std::vector<ref::Rgb> list = [] {
        std::vector<ref::Rgb> v;
        kit::Rng rng(99);
        while (v.size() < 4096) {
            const uint32_t x = rng.next32();
            const ref::Rgb p{int(x & 255), int((x >> 8) & 255), int((x >> 16) & 255)};
            const int y = ref::yExact(p);
            if (ref::yBlock(p) != y || ref::yPlanarBlock(p) != y || ref::yFilterBlock(p) != y ||
                ref::cbBlock(p) != ref::cbExact(p) || ref::crBlock(p) != ref::crExact(p))
                v.push_back(p);
        }
        return v;
    }();
    return list;
}

// Rewrites the source pixel pairs: a third stay random, a third become two
// copies of one splitting colour, a third two different splitting colours,
// so that every row map and rule switch shows in the bytes.
inline void plantColours(const SrcColours& sc, Planes& src, int w, int h, kit::Rng& rng) {
    const auto& list = splittingColours();
    auto put = [&](int x, int y, const ref::Rgb& p) {
        if (sc.pixelBytes) {
            uint8_t* q = src[0].row(y) + sc.pixelBytes * x;
            q[sc.r] = uint8_t(p.r), q[sc.g] = uint8_t(p.g), q[sc.b] = uint8_t(p.b);
        } else {
            src[0].row(y)[x] = uint8_t(p.r), src[1].row(y)[x] = uint8_t(p.g), src[2].row(y)[x] = uint8_t(p.b);
        }
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            const int kind = int(rng.next32() % 3);
            if (kind == 0) continue;
            const ref::Rgb& a = list[rng.next32() % list.size()];
            const ref::Rgb& b = kind == 1 ? a : list[rng.next32() % list.size()];
            put(x, y, a);
            if (x + 1 < w) put(x + 1, y, b);
        }
    for (auto& p : src) p.snapshot();
}

// One geometry: call, compare with the reference, check the outside.
inline void runOne(const Case& c, int w, int h, const kit::Layout& l, uint64_t seed) {
    kit::Rng rng(seed);
    Planes src = makePlanes(c.src, w, h, l, rng);
    plantColours(c.colours, src, w, h, rng);
    Planes dst = makePlanes(c.dst, w, h, l, rng);
    Planes want = dst;
    for (int y = 0; y < h; ++y) {
        std::vector<const uint8_t*> s;
        std::vector<uint8_t*> d;
        for (auto& p : src) s.push_back(p.row(y));
        for (auto& p : want) d.push_back(p.row(y));
        c.ref(s.data(), d.data(), w);
    }
    ASSERT_EQ(c.call(src, dst, RegionSize{w, h}), StatusOk);
    for (size_t i = 0; i < dst.size(); ++i) {
        SCOPED_TRACE("destination plane " + std::to_string(i));
        ASSERT_TRUE(kit::samePixels(dst[i], want[i], int(dst[i].rowBytes()), h, 1));
        ASSERT_TRUE(dst[i].outsideUnchanged());
    }
    for (auto& p : src) ASSERT_TRUE(p.unchanged());
}

inline std::vector<int> widthsFrom(int minWidth) {
    std::vector<int> w;
    for (int x : kit::sweepWidths(70))
        if (x >= minWidth) w.push_back(x);
    return w;
}

// The full sweep of one case.
inline void sweep(const Case& c) {
    SCOPED_TRACE(c.name);
    uint64_t seed = 1;
    kit::forEachGeometry(widthsFrom(c.minWidth), {1, 2, 3, 5}, kit::sweepLayouts(),
                         [&](int w, int h, const kit::Layout& l) { runOne(c, w, h, l, seed++); });
}

// Source rows that end against an inaccessible page: a tight single-plane
// image whose last byte is the buffer's last (catches over-reads of the tail).
inline void guardedSource(const Case& c, const std::function<StatusCode(uint8_t*, int32_t, uint8_t*, int32_t, RegionSize)>& call,
                          size_t srcBpp, size_t dstBpp) {
    SCOPED_TRACE(c.name + " against a guard page");
    for (int w = c.minWidth; w <= 70; ++w) {
        const int h = 2;
        kit::GuardedImage src(srcBpp * size_t(w), h), dst(dstBpp * size_t(w), h);
        kit::Rng rng{uint64_t(w)};
        rng.fill(src.data(), src.bytes());
        ASSERT_EQ(call(src.data(), src.stride32(), dst.data(), dst.stride32(), RegionSize{w, h}), StatusOk) << w;
    }
}

}  // namespace enc
