// Sweep harness of the analog YUV tests: each case names its planes, the
// call and a reference that writes the expected bytes into a copy of the
// destination's previous contents, so that bytes a function must leave alone
// are checked as well as the bytes it converts.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kit.h"

namespace yuvt {

// Plane shapes: full resolution with bpp bytes per pixel, or a chroma plane
// of 4:2:2 ((w >> 1) + (w & 1) samples per row) or 4:2:0 (w >> 1 by h >> 1).
struct Dim {
    enum Kind { Full, Chroma422, Chroma420 } kind;
    int bpp = 1;
    size_t rowBytes(int w) const {
        switch (kind) {
            case Full:
                return size_t(bpp) * size_t(w);
            case Chroma422:
                return size_t((w >> 1) + (w & 1));
            case Chroma420:
                return size_t(w >> 1);
        }
        return 0;
    }
    int rows(int h) const { return kind == Chroma420 ? h >> 1 : h; }
};
inline Dim full(int bpp) { return {Dim::Full, bpp}; }
inline const Dim c422{Dim::Chroma422, 1};
inline const Dim c420{Dim::Chroma420, 1};

using Planes = std::vector<kit::Plane>;

// What the function receives.
struct Ptrs {
    std::vector<const uint8_t*> s;
    std::vector<int32_t> ss;
    std::vector<uint8_t*> d;
    std::vector<int32_t> ds;
    bool allMultiplesOf16(bool withSource = true) const;
};

struct Case {
    std::string name;
    std::vector<Dim> src, dst;
    std::function<StatusCode(const Ptrs&, RegionSize)> call;
    // Writes the expected bytes into exp (which holds the destination's
    // previous contents); p is the call's pointers and strides.
    std::function<void(const Planes& src, Planes& exp, int w, int h, const Ptrs& p)> ref;
    bool tightOnly = false;  // forms without strides: planes packed back to back
    bool grid420 = false;    // StatusSizeNotMultiple for an odd width or height
    int minSize = 1;
};
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Every width of the kit's sweep by the given heights and the kit's layouts
// (tight only for tightOnly cases): content, status, destination and the
// bytes around it.
void sweep(const Case& c, const std::vector<int>& widths, const std::vector<int>& heights);
// Tight images whose planes end (and, in a second pass, begin) against an
// inaccessible page: any read or write outside a plane faults.
void guarded(const Case& c, const std::vector<int>& widths, int height);

inline std::vector<int> heights() { return {1, 2, 3, 4, 5, 8}; }

// Row y of a plane as the reference reads it.
inline const uint8_t* row(const Planes& p, int i, int y) { return p[i].row(y); }
inline uint8_t* row(Planes& p, int i, int y) { return p[i].row(y); }

}  // namespace yuvt
