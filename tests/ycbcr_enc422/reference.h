// Plain scalar references of the BT.601 encoder rules, written from their
// formulas (literal constants, floor by arithmetic shift), one function per
// rule; the test files apply them to rows with the row maps of each family.
#pragma once

#include <cstdint>

namespace ref {

struct Rgb {
    int r, g, b;
};

// floor(v / 2^s) (>> on a negative int floors).
constexpr int fl(int v, int s) { return v >> s; }

// ---- exact rule, one pixel, 16 fractional bits ----
constexpr int yExact(Rgb p) { return (16843 * p.r + 33030 * p.g + 6423 * p.b + 1081344) >> 16; }
constexpr int cbExact(Rgb p, int k = 8421376) { return (-9699 * p.r - 19071 * p.g + 28770 * p.b + k) >> 16; }
constexpr int crExact(Rgb p, int k = 8421376) { return (28770 * p.r - 24117 * p.g - 4653 * p.b + k) >> 16; }

// ---- block rule of the 4:4:4 encoders ----
constexpr int yBlock(Rgb p) {
    return (fl(8422 * p.r, 8) + fl(16515 * p.g, 8) + fl(3212 * p.b, 8) + 2112) >> 7;
}
constexpr int cbBlock(Rgb p) {
    return (fl(-9699 * p.r, 9) + fl(-19071 * p.g, 9) + fl(28770 * p.b, 9) + 16448) >> 7;
}
constexpr int crBlock(Rgb p) {
    return (fl(28770 * p.r, 9) + fl(-24117 * p.g, 9) + fl(-4653 * p.b, 9) + 16448) >> 7;
}
// planar block rule luma
constexpr int yPlanarBlock(Rgb p) {
    return 16 + ((fl(16843 * p.r, 8) + fl(33030 * p.g, 8) + fl(6423 * p.b, 8) + 128) >> 8);
}

// ---- pair rules of the 4:2:2 encoders (S = the pair's sums) ----
constexpr Rgb sum(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
// block form: floor(k S / 1024) per term, + 16448, >> 7
constexpr int cbPairBlock(Rgb s) {
    return (fl(-9699 * s.r, 10) + fl(-19071 * s.g, 10) + fl(28770 * s.b, 10) + 16448) >> 7;
}
constexpr int crPairBlock(Rgb s) {
    return (fl(28770 * s.r, 10) + fl(-24117 * s.g, 10) + fl(-4653 * s.b, 10) + 16448) >> 7;
}
// pair form: Q17 on the sums with the given offset (128.5 or 128.125 x 2^17)
constexpr int cbPairExact(Rgb s, int k) { return (-9699 * s.r - 19071 * s.g + 28770 * s.b + k) >> 17; }
constexpr int crPairExact(Rgb s, int k) { return (28770 * s.r - 24117 * s.g - 4653 * s.b + k) >> 17; }
constexpr int kPair128_5 = 16842752;   // 128.5 * 2^17
constexpr int kPair128_125 = 16793600; // 128.125 * 2^17
constexpr int kPix128_5 = 8421376;     // 128.5 * 2^16
constexpr int kPix128_125 = 8396800;   // 128.125 * 2^16

// ---- the filtered CbYCr encoder ----
// r(x) = floor((x + 128) / 256)
constexpr int rnd(int x) { return (x + 128) >> 8; }
constexpr int yFilterBlock(Rgb p) { return (rnd(4211 * p.r) + rnd(8258 * p.g) + rnd(1606 * p.b) + 1056) >> 6; }
// chroma terms of the block form: the negative terms subtract the rounded positive product
constexpr int dCbEven(Rgb p) { return rnd(7193 * p.b) - rnd(4768 * p.g) - rnd(2425 * p.r); }
constexpr int dCrEven(Rgb p) { return rnd(7193 * p.r) - rnd(6029 * p.g) - rnd(1163 * p.b); }
constexpr int dCbOdd(Rgb p) { return rnd(3596 * p.b) - rnd(2384 * p.g) - rnd(1212 * p.r); }
constexpr int dCrOdd(Rgb p) { return rnd(3596 * p.r) - rnd(3015 * p.g) - rnd(582 * p.b); }
// Q16 chroma without offset
constexpr int tCb(Rgb p) { return -9699 * p.r - 19071 * p.g + 28770 * p.b; }
constexpr int tCr(Rgb p) { return 28770 * p.r - 24117 * p.g - 4653 * p.b; }

// gamma form, Q15 on mapped samples
constexpr int yGamma(Rgb p) { return (8422 * p.r + 16515 * p.g + 3212 * p.b + 540672) >> 15; }
constexpr int hCb(Rgb p) { return 7193 * p.b - 4769 * p.g - 2426 * p.r; }
constexpr int hCr(Rgb p) { return 7193 * p.r - 6030 * p.g - 1164 * p.b; }
constexpr int qCb(Rgb p) { return 3596 * p.b - 2385 * p.g - 1213 * p.r; }
constexpr int qCr(Rgb p) { return 3596 * p.r - 3015 * p.g - 582 * p.b; }

}  // namespace ref
