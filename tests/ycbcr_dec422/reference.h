// Plain scalar references of the BT.601 decoder rules, written from their
// formulas (integers as documented, every vector term floored on its own),
// and the per-function maps of which pixel takes which rule.
#pragma once

#include <cstdint>

namespace ref {

struct RGB {
    int r, g, b;
};

inline int sat(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline RGB sat(RGB c) { return {sat(c.r), sat(c.g), sat(c.b)}; }

// floor(a * k / 512), by integer division rounded towards minus infinity.
inline int term(int a, int k) {
    const int p = a * k;
    return p >= 0 ? p / 512 : -((-p + 511) / 512);
}

// Exact rule: (luma * d + weights * chroma + c) >> 16.
inline RGB exact(int luma, int crR, int cbG, int crG, int cbB, int c, int y, int cb, int cr) {
    const int d = y - 16, u = cb - 128, v = cr - 128;
    return sat(RGB{(luma * d + crR * v + c) >> 16, (luma * d + cbG * u + crG * v + c) >> 16,
                   (luma * d + cbB * u + c) >> 16});
}
inline RGB exactA(int y, int cb, int cr) {
    return exact(76282, 104593, -25689, -53279, 132184, 32768, y, cb, cr);
}
inline RGB exactInverse(int y, int cb, int cr) {
    return exact(76284, 104595, -25690, -53281, 132186, 32768, y, cb, cr);
}
inline RGB exactInverseTrunc(int y, int cb, int cr) {
    return exact(76284, 104595, -25690, -53281, 132186, 0, y, cb, cr);
}
inline RGB exactC(int y, int cb, int cr) {
    return exact(76294, 104595, -25625, -53281, 132186, 32768, y, cb, cr);
}
// Folded constants on the uncentred samples.
inline RGB folded(int y, int cb, int cr) {
    return sat(RGB{(76284 * y + 104595 * cr - 14608761) >> 16,
                   (76284 * y - 25690 * cb - 53281 * cr + 8887730) >> 16,
                   (76284 * y + 132186 * cb - 18140365) >> 16});
}

inline RGB q12(int y, int cb, int cr) {
    const int d = y - 16, u = cb - 128, v = cr - 128;
    const int l = term(d, 4769);
    return sat(RGB{(l + term(v, 6537) + 4) >> 3, (l - term(u, 1605) - term(v, 3330) + 4) >> 3,
                   (l + term(u, 8263) + 4) >> 3});
}
inline RGB q13(int y, int cb, int cr) {
    const int d = y - 16, u = cb - 128, v = cr - 128;
    const int l = term(d, 9535);
    return sat(RGB{(l + term(v, 13074) + 8) >> 4, (l - term(u, 3211) - term(v, 6660) + 8) >> 4,
                   (l + term(u, 16523) + 8) >> 4});
}
inline RGB q13b(int y, int cb, int cr) {
    const int d = y - 16, u = cb - 128, v = cr - 128;
    const int l = term(d, 9536);
    return sat(RGB{(l + term(v, 13074)) >> 4, (l + term(v, -6660) + term(u, -3203)) >> 4,
                   (l + term(u, 16523)) >> 4});
}

using Rule = RGB (*)(int, int, int);

// Writes one pixel: R, G, B or B, G, R, then alpha when alpha >= 0.
inline void put(uint8_t* q, RGB c, bool bgr, int alpha = -1) {
    q[0] = uint8_t(bgr ? c.b : c.r);
    q[1] = uint8_t(c.g);
    q[2] = uint8_t(bgr ? c.r : c.b);
    if (alpha >= 0) q[3] = uint8_t(alpha);
}

// Number of leading pixels of a three-byte 4:4:4 row that take the vector
// rule: 32s, one 16, then 4 if w mod 8 >= 4, else 8 if w mod 16 >= 8.
inline int vectorCountC3(int w) {
    int n = (w / 32) * 32 + (w % 32 >= 16 ? 16 : 0);
    if (w % 8 >= 4)
        n += 4;
    else if (w % 16 >= 8)
        n += 8;
    return n;
}

}  // namespace ref
