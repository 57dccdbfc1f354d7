// Scalar reference of the subsampled BT.601 encoders, written from their
// formulas: the exact 32-bit rule, the truncating block rule and the rounded
// block rule, and the per-function map of which columns take which rule.
#pragma once

#include <cstdint>
#include <ostream>

#include "kit.h"
#include "vokcc.h"

namespace ref {

struct Rgb {
    int r, g, b;
};
struct Ycc {
    int y, cb, cr;
};

enum class Rule { Exact, Truncating, Rounded };

// Luma of one pixel.
inline int luma(Rule rule, Rgb p) {
    if (rule == Rule::Exact) return (16843 * p.r + 33030 * p.g + 6423 * p.b + 1081344) >> 16;
    if (rule == Rule::Truncating) {  // floor(c X / 256) each, + 16.5 * 128, >> 7
        const int sum = (8422 * p.r) / 256 + (16515 * p.g) / 256 + (3212 * p.b) / 256;
        return (sum + 2112) >> 7;
    }
    // floor(c X / 256 + 1/2) each, + 16 * 64 + 2, >> 6
    const int sum = (4211 * p.r + 128) / 256 + (8258 * p.g + 128) / 256 + (1606 * p.b + 128) / 256;
    return (sum + 1026) >> 6;
}

// floor(a / 2^n) for any sign.
inline int floorDiv(int a, int n) { return a >= 0 ? a >> n : -((-a + (1 << n) - 1) >> n); }
// floor(a / 2^n + 1/2) for a >= 0.
inline int roundDiv(int a, int n) { return (a + (1 << (n - 1))) >> n; }

// Cb and Cr of a chroma cell from the sums of R, G and B over its pixels.
inline Ycc chroma(Rule rule, Rgb s) {
    if (rule == Rule::Exact) {
        const int cb = -9699 * s.r - 19071 * s.g + 28770 * s.b + 32768;
        const int cr = 28770 * s.r - 24117 * s.g - 4653 * s.b + 32768;
        return {0, 128 + floorDiv(cb, 18), 128 + floorDiv(cr, 18)};
    }
    if (rule == Rule::Truncating) {  // floor(c S / 2048) each, + 128.5 * 128, >> 7
        const int cb =
            floorDiv(-9699 * s.r, 11) + floorDiv(-19071 * s.g, 11) + floorDiv(28770 * s.b, 11);
        const int cr =
            floorDiv(28770 * s.r, 11) + floorDiv(-24117 * s.g, 11) + floorDiv(-4653 * s.b, 11);
        return {0, (cb + 16448) >> 7, (cr + 16448) >> 7};
    }
    // Magnitudes rounded, floor(k S / 1024 + 1/2), then added or subtracted.
    const int cb = roundDiv(7193 * s.b, 10) - roundDiv(2425 * s.r, 10) - roundDiv(4768 * s.g, 10);
    const int cr = roundDiv(7193 * s.r, 10) - roundDiv(6029 * s.g, 10) - roundDiv(1163 * s.b, 10);
    return {0, (cb + 8194) >> 6, (cr + 8194) >> 6};
}

// A uniform chroma cell of four pixels of colour p.
inline Ycc uniform(Rule rule, Rgb p) {
    const Ycc c = chroma(rule, {4 * p.r, 4 * p.g, 4 * p.b});
    return {luma(rule, p), c.cb, c.cr};
}

// What a function under test is.
enum class Kind { ThreePlane420, TwoPlane420, ThreePlane411 };

using ThreePlaneFn = StatusCode (*)(const uint8_t*, int32_t, uint8_t* const[3], const int32_t[3],
                                    RegionSize);
using TwoPlaneFn = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t,
                                  RegionSize);

struct Fn {
    const char* name;
    Kind kind;
    int bpp, rOff;    // bytes per pixel; R at byte rOff, B at byte 2 - rOff
    Rule block;       // the rule of the leading columns
    int blockQuantum; // the block rule covers quantum * floor(w / quantum) columns
    bool crFirst;     // three planes in the order Y, Cr, Cb
    int minW, minH;   // smallest size accepted (entries)
    bool worker;      // a worker: no checks, no status
    ThreePlaneFn three;
    TwoPlaneFn two;
};

// gtest names a failing case by its function.
inline void PrintTo(const Fn& f, std::ostream* os) { *os << f.name; }

// Planes of a call: Y, then the chroma planes (one for the two-plane kind).
struct Frame {
    kit::Plane src, y, c1, c2;

    Frame(const Fn& f, int w, int h, const kit::Layout& ls, const kit::Layout& ly,
          const kit::Layout& lc) {
        src.reset(size_t(w) * size_t(f.bpp), h, ls);
        y.reset(size_t(w), h, ly);
        switch (f.kind) {
        case Kind::ThreePlane420:
            c1.reset(size_t(w + 1) / 2, (h + 1) / 2, lc);
            c2.reset(size_t(w + 1) / 2, (h + 1) / 2, lc);
            break;
        case Kind::TwoPlane420:
            c1.reset(size_t(w + 1) / 2 * 2, (h + 1) / 2, lc);
            c2.reset(1, 1);
            break;
        case Kind::ThreePlane411:
            c1.reset(size_t(w + 3) / 4, h, lc);
            c2.reset(size_t(w + 3) / 4, h, lc);
            break;
        }
    }

    StatusCode run(const Fn& f, RegionSize size) {
        if (f.kind == Kind::TwoPlane420)
            return f.two(src.data(), src.stride32(), y.data(), y.stride32(), c1.data(),
                         c1.stride32(), size);
        uint8_t* const planes[3] = {y.data(), c1.data(), c2.data()};
        const int32_t strides[3] = {y.stride32(), c1.stride32(), c2.stride32()};
        return f.three(src.data(), src.stride32(), planes, strides, size);
    }

    // Destinations to 0, a value no rule yields, so any stray write shows.
    void clearDestinations() {
        for (kit::Plane* p : {&y, &c1, &c2}) {
            p->fillRegion(0);
            p->snapshot();
        }
    }

    Rgb pixel(const Fn& f, int x, int row) const {
        const uint8_t* p = src.row(row) + x * f.bpp;
        return {p[f.rOff], p[1], p[2 - f.rOff]};
    }
};

// Writes into want (a copy of the destinations before the call) what f must
// produce from got.src for a region of w x h.
inline void expected(const Fn& f, const Frame& in, int w, int h, Frame& want) {
    const int blockEnd = f.blockQuantum * (w / f.blockQuantum);
    auto put = [&](kit::Plane& p, int x, int row, int v) { p.row(row)[x] = uint8_t(v); };
    if (f.kind == Kind::ThreePlane411) {
        for (int row = 0; row < h; ++row)
            for (int x = 0; x + 4 <= w; x += 4) {
                const Rule rule = x < blockEnd ? f.block : Rule::Exact;
                Rgb s{0, 0, 0};
                for (int i = 0; i < 4; ++i) {
                    const Rgb p = in.pixel(f, x + i, row);
                    put(want.y, x + i, row, luma(rule, p));
                    s = {s.r + p.r, s.g + p.g, s.b + p.b};
                }
                const Ycc c = chroma(rule, s);
                put(want.c1, x / 4, row, c.cb);
                put(want.c2, x / 4, row, c.cr);
            }
        return;
    }
    for (int j = 0; j < h / 2; ++j)
        for (int x = 0; x + 2 <= w; x += 2) {
            const Rule rule = x < blockEnd ? f.block : Rule::Exact;
            Rgb s{0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const Rgb p = in.pixel(f, x + dx, 2 * j + dy);
                    put(want.y, x + dx, 2 * j + dy, luma(rule, p));
                    s = {s.r + p.r, s.g + p.g, s.b + p.b};
                }
            const Ycc c = chroma(rule, s);
            if (f.kind == Kind::TwoPlane420) {
                put(want.c1, x, j, c.cb);
                put(want.c1, x + 1, j, c.cr);
            } else {
                put(want.c1, x / 2, j, f.crFirst ? c.cr : c.cb);
                put(want.c2, x / 2, j, f.crFirst ? c.cb : c.cr);
            }
        }
}

}  // namespace ref
