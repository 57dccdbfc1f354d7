// Scalar references of the BT.709 conversions and the v210 readers, written
// from the documented arithmetic with literal constants, plus small image
// helpers shared by the tests of this folder.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kit.h"

namespace ref709 {

// floor(a * k / d) for a power-of-two d (C++20 >> is arithmetic).
inline int fl(int a, int k, int shift) { return (a * k) >> shift; }
inline uint8_t sat(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
inline uint8_t clampHdtv(int v) { return uint8_t(v < 1 ? 1 : v > 254 ? 254 : v); }

// ---- BT.709 computer-graphics-range encoder (4:2:0) ----
inline uint8_t cscLumaExact(int r, int g, int b) {
    return uint8_t((11993 * r + 40239 * g + 4063 * b + 1081344) >> 16);
}
inline uint8_t cscLumaVector(int r, int g, int b) {
    return uint8_t((fl(r, 5997, 8) + fl(g, 20120, 8) + fl(b, 2032, 8) + 2112) >> 7);
}
inline uint8_t cscCbExact(int sr, int sg, int sb) {
    return uint8_t((28770 * sb - 22151 * sg - 6619 * sr + 33587200) >> 18);
}
inline uint8_t cscCrExact(int sr, int sg, int sb) {
    return uint8_t((28770 * sr - 26149 * sg - 2621 * sb + 33587200) >> 18);
}
// Subtracting vector form with bias k (16448 or 16400).
inline uint8_t cscCbSubtract(int sr, int sg, int sb, int k) {
    return uint8_t((fl(sb, 28770, 11) - fl(sr, 6619, 11) - fl(sg, 22151, 11) + k) >> 7);
}
inline uint8_t cscCrSubtract(int sr, int sg, int sb, int k) {
    return uint8_t((fl(sr, 28770, 11) - fl(sb, 2621, 11) - fl(sg, 26149, 11) + k) >> 7);
}
inline uint8_t cscCbSigned(int sr, int sg, int sb) {
    return uint8_t((fl(sr, -6619, 11) + fl(sg, -22151, 11) + fl(sb, 28770, 11) + 16448) >> 7);
}
inline uint8_t cscCrSigned(int sr, int sg, int sb) {
    return uint8_t((fl(sr, 28770, 11) + fl(sg, -26149, 11) + fl(sb, -2621, 11) + 16448) >> 7);
}

// ---- BT.709 HDTV encoders ----
inline uint8_t hdtvLumaExact(int r, int g, int b) {
    return clampHdtv((13959 * r + 46858 * g + 4719 * b + 32768) >> 16);
}
inline uint8_t hdtvLumaVector(int r, int g, int b) {
    return clampHdtv((fl(r, 6980, 8) + fl(g, 23429, 8) + fl(b, 2359, 8) + 64) >> 7);
}
inline uint8_t hdtvCbExact2x2(int sr, int sg, int sb) {
    return clampHdtv((33489 * sb - 25821 * sg - 7668 * sr + 33587200) >> 18);
}
inline uint8_t hdtvCrExact2x2(int sr, int sg, int sb) {
    return clampHdtv((33489 * sr - 30409 * sg - 3080 * sb + 33587200) >> 18);
}
inline uint8_t hdtvCbExactPixel(int r, int g, int b) {
    return clampHdtv((33489 * b - 25821 * g - 7668 * r + 8421376) >> 16);
}
// shift 11 for 2x2 sums (D = 2048), 10 for pair sums (D = 1024).
inline uint8_t hdtvCbVector(int sr, int sg, int sb, int shift) {
    return clampHdtv((fl(sr, -3834, shift) + fl(sg, -12911, shift) + fl(sb, 16744, shift) + 8224) >>
                     6);
}
inline uint8_t hdtvCrVector(int sr, int sg, int sb, int shift) {
    return clampHdtv((fl(sr, 16744, shift) + fl(sg, -15204, shift) + fl(sb, -1540, shift) + 8224) >>
                     6);
}

// ---- decoders: B, G, R of one pixel ----
struct Bgr {
    uint8_t b, g, r;
};
inline Bgr cscExact(int y, int cb, int cr) {
    const int l = 76284 * (y - 16), u = cb - 128, v = cr - 128;
    return {sat((l + 138609 * u + 32768) >> 16), sat((l - 13959 * u - 34996 * v + 32768) >> 16),
            sat((l + 117506 * v + 32768) >> 16)};
}
// round: 4 in the 4:4:4 forms, 0 in the 4:2:0 form.
inline Bgr cscVector(int y, int cb, int cr, int round) {
    const int t = fl(y - 16, 9535, 9) + round, u = cb - 128, v = cr - 128;
    return {sat((t + fl(u, 17326, 9)) >> 4), sat((t - (fl(u, 1745, 9) + fl(v, 4375, 9))) >> 4),
            sat((t + fl(v, 14688, 9)) >> 4)};
}
inline Bgr hdtvExact(int y, int cb, int cr) {
    const int l = y * 65536, u = cb - 128, v = cr - 128;
    return {sat((l + 119013 * u + 32768) >> 16), sat((l - 11993 * u - 30081 * v + 32768) >> 16),
            sat((l + 100925 * v + 32768) >> 16)};
}
inline Bgr hdtvVector(int y, int cb, int cr) {
    const int t = 16 * y + 8, u = cb - 128, v = cr - 128;
    return {sat((t + fl(u, 14877, 9)) >> 4), sat((t - (fl(u, 1499, 9) + fl(v, 3760, 9))) >> 4),
            sat((t + fl(v, 12616, 9)) >> 4)};
}
inline void putPixel(uint8_t* d, Bgr p, int channels, uint8_t alpha) {
    d[0] = p.b;
    d[1] = p.g;
    d[2] = p.r;
    if (channels == 4) d[3] = alpha;
}

// Maps every byte of a plane's region to 0 or 255 on odd passes, so the
// extremes of every formula are reached as well as random mid values.
inline void fillContent(kit::Plane& p, uint64_t seed, bool extremes) {
    p.fillRandom(seed);
    if (!extremes) return;
    for (int y = 0; y < p.height(); ++y)
        for (size_t i = 0; i < p.rowBytes(); ++i) p.row(y)[i] = (p.row(y)[i] & 1) ? 255 : 0;
}

// A plane of rowBytes x height with an expected twin of the same layout.
struct Checked {
    kit::Plane got, want;
    Checked(size_t rowBytes, int height, const kit::Layout& l)
        : got(rowBytes, height, l), want(rowBytes, height, l) {
        want.copyRegionFrom(got);
        got.snapshot();
    }
    ::testing::AssertionResult check(int width, int channels) {
        const auto same = kit::samePixels(got, want, width, got.height(), channels);
        if (!same) return same;
        return got.outsideUnchanged();
    }
};

}  // namespace ref709
