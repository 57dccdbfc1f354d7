// Plain scalar reference of the analog YUV recipes, written from their
// definitions: floorDiv is division rounding toward minus infinity, >> an
// arithmetic shift, clamp255 saturation to 0..255. Nothing here is shared with
// the library's kernels.
#pragma once

#include <cstdint>

namespace ref {

// The divisor must be positive. Adding b - 1 before negating rounds away from zero for negative a:
// -5 / 2 gives -(6 / 2) = -3, while -4 / 2 stays -2.
inline int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int sar(int a, int n) { return floorDiv(a, 1 << n); }
inline uint8_t clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

struct Yuv {
    uint8_t y, u, v;
};
struct Rgb {
    uint8_t r, g, b;
};

// ---- encoders, one pixel ----
inline Yuv encDiffQ16(int R, int G, int B, int rY, int rD) {
    // The weights add up to 65536, so a gray pixel has s = 65536 * B, and both differences vanish
    // for rD from 0 to 65535, leaving U = V = 128.
    const int s = 19595 * R + 38470 * G + 7471 * B;
    const int dB = sar(65536 * B - s + rD, 16), dR = sar(65536 * R - s + rD, 16);
    // Only V needs the clamp: pure red with rD = 0 has dR = 178, which gives 156 + 128 = 284,
    // while pure blue reaches only U = 238.
    return {uint8_t(sar(s + rY, 16)), uint8_t(sar(32244 * dB, 16) + 128),
            clamp255(sar(57475 * dR, 16) + 128)};
}
inline Yuv encDirectQ15(int R, int G, int B) {
    // The luma weights add up to 65535, so white gives 254, not 255. Each chroma row adds up to 1,
    // which the shift drops for grays, leaving 128.
    return {uint8_t(sar(19595 * R + 38469 * G + 7471 * B, 16)),
            uint8_t(sar(-4816 * R - 9469 * G + 14286 * B, 15) + 128),
            clamp255(sar(20152 * R - 16875 * G - 3276 * B, 15) + 128)};
}
inline Yuv encDiffQ15(int R, int G, int B, int rB, int rR) {
    // These weights add up to 32769, one too many. For white with rB = 0, dB is therefore -255 >>
    // 15 = -1 and U becomes 127; rB = 255 brings it back to 128.
    const int s = 9798 * R + 19235 * G + 3736 * B;
    const int dB = sar(32768 * B - s + rB, 15), dR = sar(32768 * R - s + rR, 15);
    return {uint8_t(sar(s, 15)), uint8_t(sar(16121 * dB, 15) + 128), clamp255(sar(28737 * dR, 15) + 128)};
}
inline Yuv encBlockDirect(int R, int G, int B) {
    // Each product is floored before the sum, so the terms must not be merged. For white the U
    // terms are -2399, -4717 and 7115; their sum of -1 gives 127, where encDirectQ15 gives 128.
    const int y = sar(floorDiv(19595 * R, 256) + floorDiv(38469 * G, 256) + floorDiv(7471 * B, 256), 8);
    const int u =
        sar(floorDiv(-4816 * R, 512) + floorDiv(-9469 * G, 512) + floorDiv(14286 * B, 512), 6) + 128;
    const int v =
        sar(floorDiv(20152 * R, 512) + floorDiv(-16875 * G, 512) + floorDiv(-3276 * B, 512), 6) + 128;
    return {uint8_t(y), clamp255(u), clamp255(v)};
}
inline Yuv encBlockDiff(int R, int G, int B) {
    // T is about twice the luma, hence 2 * B below and the divisor 65536 for a 15-bit factor.
    // White gives T = 152 + 299 + 58 = 509, then Y = 255 and U = V = 128.
    const int T = floorDiv(9798 * R, 16384) + floorDiv(19235 * G, 16384) + floorDiv(3736 * B, 16384);
    return {uint8_t(sar(T + 1, 1)), clamp255(floorDiv((2 * B - T - 1) * 16121, 65536) + 128),
            clamp255(floorDiv((2 * R - T - 1) * 28737, 65536) + 128)};
}

// ---- encoders, one pair: Y0, Y1, U, V ----
struct Pair {
    uint8_t y0, y1, u, v;
};
inline Pair encPairQ16(const uint8_t* p0, const uint8_t* p1, int rY, int rD) {
    const int s0 = 19595 * p0[0] + 38470 * p0[1] + 7471 * p0[2];
    const int s1 = 19595 * p1[0] + 38470 * p1[1] + 7471 * p1[2];
    const int S = s0 + s1;
    // The differences are taken on the sum of both pixels; the shift by 17 instead of 16 then does
    // the averaging.
    const int dB = sar(65536 * (p0[2] + p1[2]) - S + rD, 16);
    const int dR = sar(65536 * (p0[0] + p1[0]) - S + rD, 16);
    return {uint8_t(sar(s0 + rY, 16)), uint8_t(sar(s1 + rY, 16)), uint8_t(sar(32244 * dB, 17) + 128),
            clamp255(sar(57475 * dR, 17) + 128)};
}
inline Pair encPairSplit(const uint8_t* p0, const uint8_t* p1, int rT) {
    auto T = [](const uint8_t* p) {
        // Red and green share one floor here, unlike in encBlockDiff: R = 1, G = 3, B = 0 gives 4
        // rather than 0 + 3.
        return floorDiv(9798 * p[0] + 19235 * p[1], 16384) + floorDiv(3736 * p[2], 16384);
    };
    const int T0 = T(p0), T1 = T(p1);
    // Halving the two doubled lumas puts P on the scale of the plain two-pixel sums. For a white
    // pair with rT = 1, P = (509 + 509 + 2) / 2 = 510, so both differences are 0.
    const int P = sar(T0 + T1 + 2 * rT, 1);
    return {uint8_t(sar(T0 + rT, 1)), uint8_t(sar(T1 + rT, 1)),
            clamp255(floorDiv(((p0[2] + p1[2]) - P) * 16121, 65536) + 128),
            clamp255(floorDiv(((p0[0] + p1[0]) - P) * 28737, 65536) + 128)};
}
// Returns luma times 64, each product rounded to nearest on its own. White gives 4880 + 9579 +
// 1861 = 16320, exactly 64 * 255.
inline int lumaL(const uint8_t* p) {
    return floorDiv(4899 * p[0] + 128, 256) + floorDiv(9617 * p[1] + 128, 256) +
           floorDiv(1868 * p[2] + 128, 256);
}
inline Pair encPairRound(const uint8_t* p0, const uint8_t* p1) {
    const int L0 = lumaL(p0), L1 = lumaL(p1);
    // Both operands are 64 times a two-pixel sum. The factors 8061 and 14369 over 32768 include
    // the halving, and the last shift by 6 removes the 64 without rounding.
    const int DB = 64 * (p0[2] + p1[2]) - (L0 + L1), DR = 64 * (p0[0] + p1[0]) - (L0 + L1);
    return {clamp255(sar(L0, 6)), clamp255(sar(L1, 6)), clamp255(sar(sar(8061 * DB + 16384, 15), 6) + 128),
            clamp255(sar(sar(14369 * DR + 16384, 15), 6) + 128)};
}
inline Pair encPairScaled(const uint8_t* p0, const uint8_t* p1) {
    // Widens a byte to ten bits, about four times its value: 255 becomes 65535 >> 6 = 1023.
    auto sc = [](int x) { return sar(257 * x, 6); };
    auto L = [&](const uint8_t* p) {
        return floorDiv(9798 * sc(p[0]), 65536) + floorDiv(19235 * sc(p[1]), 65536) +
               floorDiv(3736 * sc(p[2]), 65536);
    };
    const int L0 = L(p0), L1 = L(p1);
    // Rp and Bp are averages at four times scale. Lp is a sum of two lumas at twice scale, so it
    // matches them without a shift.
    const int Rp = sar(sc(p0[0]) + sc(p1[0]), 1), Bp = sar(sc(p0[2]) + sc(p1[2]), 1), Lp = L0 + L1;
    return {clamp255(sar(L0, 1)), clamp255(sar(L1, 1)),
            clamp255(sar(floorDiv((Bp - Lp) * 16121, 65536), 1) + 128),
            clamp255(sar(floorDiv((Rp - Lp) * 28737, 65536), 1) + 128)};
}

// ---- encoders, one 2x2 block: Y of p0 p1 q0 q1, then U, V ----
struct Quad {
    uint8_t y[4], u, v;
};
inline Quad encQuadQ16(const uint8_t* const p[4]) {
    Quad q{};
    int S = 0, SR = 0, SB = 0;
    for (int i = 0; i < 4; ++i) {
        const int s = 19595 * p[i][0] + 38470 * p[i][1] + 7471 * p[i][2];
        q.y[i] = uint8_t(sar(s, 16));
        S += s, SR += p[i][0], SB += p[i][2];
    }
    // The bias is just under two units, so a gray block gets a difference of 1, not 0; the shift
    // by 18 drops it and chroma stays 128.
    const int dB = sar(65536 * SB - S + 131071, 16), dR = sar(65536 * SR - S + 131071, 16);
    q.u = uint8_t(sar(32244 * dB, 18) + 128);
    q.v = clamp255(sar(57475 * dR, 18) + 128);
    return q;
}
inline Quad encQuadQ14(const uint8_t* const p[4], int rY) {
    Quad q{};
    int S = 0, SR = 0, SB = 0;
    for (int i = 0; i < 4; ++i) {
        const int t = 4899 * p[i][0] + 9617 * p[i][1] + 1868 * p[i][2];
        // rY rounds the luma only; S collects t without it, so the chroma does not depend on rY.
        q.y[i] = uint8_t(sar(t + rY, 14));
        S += t, SR += p[i][0], SB += p[i][2];
    }
    const int dB = sar(16384 * SB - S, 14), dR = sar(16384 * SR - S, 14);
    q.u = uint8_t(sar(8061 * dB, 16) + 128);
    q.v = clamp255(sar(14369 * dR, 16) + 128);
    return q;
}
inline Quad encQuadRound(const uint8_t* const p[4]) {
    Quad q{};
    int SL = 0, SR = 0, SB = 0;
    for (int i = 0; i < 4; ++i) {
        const int L = lumaL(p[i]);
        q.y[i] = clamp255(sar(L, 6));
        SL += L, SR += p[i][0], SB += p[i][2];
    }
    // Halving the sum of 64-fold lumas matches the factor 32 on the four-pixel colour sums; the
    // odd bit is lost before the multiplication.
    const int H = sar(SL, 1);
    const int dB = 32 * SB - H, dR = 32 * SR - H;
    q.u = clamp255(sar(floorDiv(8061 * dB + 16384, 32768), 6) + 128);
    q.v = clamp255(sar(floorDiv(14369 * dR + 16384, 32768), 6) + 128);
    return q;
}
inline Quad encQuadDiff(const uint8_t* const p[4]) {
    Quad q{};
    int ST = 0, SR = 0, SB = 0;
    for (int i = 0; i < 4; ++i) {
        const int T = floorDiv(9798 * p[i][0], 16384) + floorDiv(19235 * p[i][1], 16384) +
                      floorDiv(3736 * p[i][2], 16384);
        // No 1 is added before halving, unlike in encBlockDiff, so white with T = 509 gives Y =
        // 254.
        q.y[i] = clamp255(sar(T, 1));
        ST += T, SR += p[i][0], SB += p[i][2];
    }
    // Q and the halved colour sums are both twice a four-pixel mean. For white the difference is
    // 510 - 509 = 1, which the floor removes.
    const int Q = sar(ST, 2);
    const int dB = sar(SB, 1) - Q, dR = sar(SR, 1) - Q;
    q.u = clamp255(floorDiv(16121 * dB, 65536) + 128);
    q.v = clamp255(floorDiv(28737 * dR, 65536) + 128);
    return q;
}

// ---- decoders: Y and the stored U, V bytes ----
struct InvSet {
    // All four are magnitudes; the decoders apply the minus sign to ug and vg themselves.
    int vr, ug, vg, ub;
};
// A set must fit its decoder's scale: decQ16 takes 65536 as one, decBlockY2 takes 8192. For
// example, 74711 / 65536 and 9339 / 8192 are both about 1.14.
inline constexpr InvSet Q16A{74711, 25821, 38076, 133169}, Q16B{74710, 25820, 38075, 133168},
    Q13A{9339, 3228, 4760, 16646}, Q13B{9338, 3227, 4759, 16645}, Q13C{9338, 3227, 4759, 16646},
    Q12{4669, 1614, 2380, 8323};

inline Rgb decQ16(int Y, int U, int V, InvSet k, int rR, int rG, int rB) {
    const int u = U - 128, v = V - 128;
    return {clamp255(sar(65536 * Y + k.vr * v + rR, 16)),
            clamp255(sar(65536 * Y - k.ug * u - k.vg * v + rG, 16)),
            clamp255(sar(65536 * Y + k.ub * u + rB, 16))};
}
inline Rgb decQ13(int Y, int U, int V) {
    const int u = U - 128, v = V - 128;
    // Without a rounding term the shift floors, so V = 127 lowers red by 2 while V = 129 raises it
    // by 1.
    return {clamp255(sar(8192 * Y + 9338 * v, 13)), clamp255(sar(8192 * Y - 3227 * u - 4759 * v, 13)),
            clamp255(sar(8192 * Y + 16645 * u, 13))};
}
inline Rgb decBlockY1(int Y, int U, int V) {
    const int u = U - 128, v = V - 128;
    // Each chroma term is floored alone. With U = V = 129 green loses 1 twice, while decQ13 floors
    // the joint sum and loses 1.
    return {clamp255(Y + floorDiv(9339 * v, 8192)),
            clamp255(Y + floorDiv(-3228 * u, 8192) + floorDiv(-4760 * v, 8192)),
            clamp255(Y + floorDiv(16646 * u, 8192))};
}
inline Rgb decBlockY2(int Y, int U, int V, InvSet k) {
    const int u = U - 128, v = V - 128;
    // Terms keep one fraction bit, which the final shift floors after the sum.
    return {clamp255(sar(2 * Y + floorDiv(k.vr * v, 4096), 1)),
            clamp255(sar(2 * Y + floorDiv(-k.ug * u, 4096) + floorDiv(-k.vg * v, 4096), 1)),
            clamp255(sar(2 * Y + floorDiv(k.ub * u, 4096), 1))};
}
inline Rgb decBlockY8(int Y, int U, int V) {
    const int u = U - 128, v = V - 128;
    // Three fraction bits are kept and 4 rounds to nearest. Green subtracts floored products,
    // which differs from adding negated ones: 2380 / 512 takes off 4, whereas -2380 / 512 would
    // floor to -5.
    return {clamp255(sar(8 * Y + floorDiv(4669 * v, 512) + 4, 3)),
            clamp255(sar(8 * Y - floorDiv(2380 * v, 512) - floorDiv(1614 * u, 512) + 4, 3)),
            clamp255(sar(8 * Y + floorDiv(8323 * u, 512) + 4, 3))};
}
inline Rgb decBlockY16(int Y, int U, int V) {
    const int u = U - 128, v = V - 128;
    // Four fraction bits are kept, so 8 is the rounding half. Y = 100 and V = 129 give red (1600 +
    // 18 + 8) >> 4 = 101.
    return {clamp255(sar(16 * Y + floorDiv(9338 * v, 512) + 8, 4)),
            clamp255(sar(16 * Y - (floorDiv(3227 * u, 512) + floorDiv(4759 * v, 512)) + 8, 4)),
            clamp255(sar(16 * Y + floorDiv(16646 * u, 512) + 8, 4))};
}

}  // namespace ref
