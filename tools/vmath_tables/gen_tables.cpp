// Generator of the vector-math tables: prints src/support/vmath/tables.inc.
//
// Every value is computed in 113-bit quad precision and then rounded as its
// table requires (to a multiple of a power of two, to the nearest float or
// double, or toward zero), so the emitted hex literals are exact. The program
// checks the values whose bits are fixed by the kernels' worked examples and
// exits non-zero when one is off. The unit tests rebuild this program, run it
// and compare its output with the checked-in file.
//
//   gen_tables > src/support/vmath/tables.inc
#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Q = __float128;

int g_failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "table check failed: %s\n", what);
        ++g_failures;
    }
}

Q multipleOf(Q x, int bits) { return rintq(x * ldexpq(1, bits)) / ldexpq(1, bits); }
Q truncatedTo(Q x, int bits) { return truncq(x * ldexpq(1, bits)) / ldexpq(1, bits); }

float floatTowardZero(Q x) {
    float f = float(x);
    if (fabsq(Q(f)) > fabsq(x)) f = std::nextafter(f, 0.0f);
    return f;
}

std::string hexd(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}
std::string hexf(float v) { return hexd(double(v)) + "f"; }

void emit(const char* type, const char* name, const std::vector<std::string>& vals,
          const char* comment) {
    std::printf("// %s\ninline constexpr %s %s[%zu] = {\n", comment, type, name, vals.size());
    for (size_t i = 0; i < vals.size(); ++i)
        std::printf("%s%s,%s", i % 4 == 0 ? "    " : " ", vals[i].c_str(),
                    (i % 4 == 3 || i + 1 == vals.size()) ? "\n" : "");
    std::printf("};\n\n");
}

void emitD(const char* name, const std::vector<double>& v, const char* comment) {
    std::vector<std::string> s;
    for (double d : v) s.push_back(hexd(d));
    emit("double", name, s, comment);
}
void emitF(const char* name, const std::vector<float>& v, const char* comment) {
    std::vector<std::string> s;
    for (float f : v) s.push_back(hexf(f));
    emit("float", name, s, comment);
}

// A value as an unevaluated sum of two doubles.
void pushPair(std::vector<double>& t, Q v) {
    const double hi = double(v);
    t.push_back(hi);
    t.push_back(double(v - Q(hi)));
}

const Q kLog2E = 1 / logq(2);

// ---- power kernel LA: 65 logarithm triples {Lhi, Llo, r}
std::vector<float> laLogTriples() {
    std::vector<float> t;
    for (int j = 0; j <= 64; ++j) {
        const Q r = rintq(Q(256) * 64 / (64 + j)) / 256;
        const Q l = -logq(r);
        const Q lhi = truncatedTo(l, 14);
        t.push_back(float(lhi));
        t.push_back(float(l - lhi));
        t.push_back(float(r));
    }
    check(t[3 * 1 + 2] == 0.984375f && t[3 * 2 + 2] == 0.96875f && t[3 * 3 + 2] == 0.95703125f,
          "LA log r values");
    check(t[3 * 64] == 0.693115234375f && t[3 * 64 + 1] == 3.19461833e-05f && t[3 * 64 + 2] == 0.5f,
          "LA log triple 64");
    check(t[0] == 0 && t[1] == 0 && t[2] == 1, "LA log triple 0");
    return t;
}

// ---- rare path of the power kernels: 864 doubles.
// Stage 1 divides by 1 + i/32 (index: five leading fraction bits, rounded);
// stage 2 by about 1 + i/512 (i = 0..12, products at or above 1) or
// 1 - (32 - i)/1024 (i = 13..32, products below 1, whose exponent is one
// lower); stage 3 by about 1 + i/2^15 (i = 0..64) or 1 - (128 - i)/2^16
// (i = 65..128). These centres follow from how the stage indices are cut from
// the high word of the previous product; the stage-2 and stage-3 reciprocals
// are rounded to multiples of 2^-24 and 2^-40, which keeps each remaining
// factor within 2^-10 and 2^-16 of 1 so the final series converges well past
// double precision. Each pair is -log2 of its reciprocal as a double-double.
std::vector<double> coutTab() {
    const Q C = Q(1.442694902420044);
    std::vector<double> t;
    std::vector<Q> r1, r2, r3;
    for (int i = 0; i <= 32; ++i) r1.push_back(multipleOf(Q(1) / (1 + Q(i) / 32), 15));
    for (int i = 0; i <= 32; ++i) {
        const Q c = i <= 12 ? 1 + Q(i) / 512 : 1 - Q(32 - i) / 1024;
        r2.push_back(multipleOf(1 / c, 24));
    }
    for (int i = 0; i <= 128; ++i) {
        const Q c = i <= 64 ? 1 + Q(i) / 32768 : 1 - Q(128 - i) / 65536;
        r3.push_back(Q(double(multipleOf(C / c, 40))));
    }
    for (Q r : r1) t.push_back(double(r));
    for (int i = 0; i <= 32; ++i) pushPair(t, -log2q(r1[i]) - (i >= 16 ? 1 : 0));
    for (Q r : r2) t.push_back(double(r));
    for (Q r : r2) pushPair(t, -log2q(r));
    for (Q r : r3) t.push_back(double(r));
    for (Q r : r3) pushPair(t, -log2q(r / C));
    for (int i = 0; i < 128; ++i) pushPair(t, exp2q(Q(i) / 128));
    const double coeffs[] = {9.597935033233503e-8,  -0.3465736568077919,  0.16015105075870564,
                             -0.08325619496470027, 0.6931471805599453,   0.24022650695910072,
                             0.05550410866482158,  0.009618129107628477, 0.0013333558146428443};
    for (double c : coeffs) t.push_back(c);
    const double tail[] = {std::ldexp(1.0, 1023), std::ldexp(1.0, -1022), 0.0, 1.0, -1.0,
                           52776558133248.0, 1.442694902420044, 134217729.0,
                           std::ldexp(1.0, 200), std::ldexp(1.0, -200), 0.0, 0.0, 0.0, 0.0};
    for (double c : tail) t.push_back(c);
    check(t.size() == 864, "CoutTab size");
    check(t[0] == 1.0 && t[32] == 0.5, "CoutTab stage-1 ends");
    check(t[585] == 1.0 && t[586] == 0.0, "CoutTab 2^0");
    check(t[850] == std::ldexp(1.0, 1023) && t[855] == 52776558133248.0, "CoutTab constants");
    return t;
}

// ---- inverse square root rare path: 65 start values and its constants.
std::vector<double> invSqrtTab() {
    std::vector<double> t;
    for (int k = 0; k <= 64; ++k) {
        const Q y = k <= 32 ? 1 + Q(k) / 32 : 2 * (1 + Q(k - 32) / 32);
        t.push_back(double(multipleOf(1 / sqrtq(y), 13)));
    }
    check(t[1] == 0.9847412109375 && t[32] == 0.7071533203125 && t[63] == 0.50390625 && t[64] == 0.5,
          "inverse square root start values");
    const double c[] = {140737488355329.0, 134217728.0, std::ldexp(1.0, 60), 0.0, 1.0, 0.5,
                        0.37500000000000006, 0.3125000000002777, 0.273437499993323,
                        0.24609374072343038, 0.2255860271293048, 0.20955021595391707,
                        0.19612130511003417};
    for (double v : c) t.push_back(v);
    return t;
}

// ---- square root rare path: 512 start values and its constants.
std::vector<double> sqrtTab() {
    std::vector<double> t;
    for (int i = 0; i < 512; ++i) {
        const Q y = i < 256 ? 1 + Q(i) / 256 : 2 * (1 + Q(i - 256) / 256);
        t.push_back(double(multipleOf(1 / sqrtq(y), 11)));
    }
    check(t[0] == 1.0 && t[1] == 0.998046875 && t[255] == 0.7080078125 && t[256] == 0.70703125 &&
              t[511] == 0.50048828125,
          "square root start values");
    const double c[] = {std::ldexp(1.0, 200), 0.0, 0.5, 1.0, 2.0, 134217729.0};
    for (double v : c) t.push_back(v);
    return t;
}

Q midpoint(int k) { return 1 + (Q(k) + Q(0.5)) / 32; }

// ---- x^1.5 rare path: coefficients, -1/c_k, and (c_k 2^p)^1.5 as float pairs.
std::vector<float> pow3o2Tab() {
    std::vector<float> t = {1.5f, 0.375f, -0.0625f, 0.0234391205f, -1.50013411f};
    for (int k = 0; k < 32; ++k) t.push_back(float(-1 / midpoint(k)));
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 32; ++k) {
            const Q v = powq(midpoint(k) * (p ? 2 : 1), Q(1.5));
            const float hi = float(v);
            t.push_back(hi);
            t.push_back(float(v - Q(hi)));
        }
    check(t.size() == 165, "x^1.5 table size");
    return t;
}

// ---- power kernel HA: 513 logarithms and 2048 powers of two.
std::vector<double> haLogTab() {
    std::vector<double> t;
    for (int r = 512; r <= 1024; ++r) t.push_back(double(-logq(Q(r) / (r <= 724 ? 512 : 1024))));
    check(t[0] == 0 && t[512] == 0, "HA log table ends");
    check(t[724 - 512] == -0.34646676734620857 && t[725 - 512] == 0.3453001507447783,
          "HA log table jump");
    return t;
}
std::vector<double> haExpTab() {
    const Q K = Q(0.9999999928394805);
    std::vector<double> t;
    for (int j = 0; j < 2048; ++j) t.push_back(double(K * exp2q(Q(j) / 2048)));
    check(t[0] == 0.9999999928394805, "HA power-of-two table entry 0");
    return t;
}

// ---- cube-root family (EP).
std::vector<float> cbrtA() {
    std::vector<float> t;
    for (int k = 0; k < 32; ++k) t.push_back(float(-1 / midpoint(k)));
    check(t[0] == -0.9846153855323792f && t[31] == -0.5039370059967041f, "cube root A");
    return t;
}
Q cbrtOf(Q v) { return cbrtq(v); }
std::vector<float> cbrtB(bool inverse) {
    std::vector<float> t;
    for (int rem = 0; rem < 3; ++rem)
        for (int k = 0; k < 32; ++k) {
            const Q v = cbrtOf(ldexpq(midpoint(k), rem));
            t.push_back(floatTowardZero(inverse ? 1 / v : v));
        }
    if (!inverse)
        check(t[0] == 1.0051814317703247f && t[30] == 1.25f && t[95] == 1.994778037071228f,
              "cube root B");
    else
        check(t[0] == 0.9948452115058899f, "inverse cube root B");
    return t;
}
// (hi, lo) of root(2^rem c_k), pair 32 rem + k; hi toward zero or to nearest.
std::vector<float> rootPairs(Q (*root)(Q), bool towardZero) {
    std::vector<float> t;
    for (int rem = 0; rem < 3; ++rem)
        for (int k = 0; k < 32; ++k) {
            const Q v = root(ldexpq(midpoint(k), rem));
            const float hi = towardZero ? floatTowardZero(v) : float(v);
            t.push_back(hi);
            t.push_back(float(v - Q(hi)));
        }
    return t;
}
Q twoThirdsPower(Q v) { return cbrtq(v * v); }
std::vector<double> invCbrtTab() {
    std::vector<double> t;
    for (int rem = 0; rem < 3; ++rem)
        for (int j = 0; j < 32; ++j)
            t.push_back(double(multipleOf(1 / cbrtOf(ldexpq(1 + Q(j) / 32, rem)), 8)));
    t.push_back(0.5);
    check(t[0] == 1.0 && t[1] == 0.98828125 && t[2] == 0.98046875, "inverse cube root start values");
    return t;
}
std::vector<float> pow2o3R() {
    std::vector<float> t;
    for (int k = 0; k < 32; ++k) t.push_back(floatTowardZero(1 / midpoint(k)));
    check(t[0] == 0.9846153259277344f, "x^(2/3) reciprocals");
    return t;
}

}  // namespace

int main() {
    const auto la = laLogTriples();
    const auto cout = coutTab();
    const auto isq = invSqrtTab();
    const auto sq = sqrtTab();
    const auto p32 = pow3o2Tab();
    const auto hal = haLogTab();
    const auto hae = haExpTab();
    const auto A = cbrtA();
    const auto B = cbrtB(false);
    const auto Bi = cbrtB(true);
    const auto cp = rootPairs(cbrtOf, true);
    const auto ict = invCbrtTab();
    const auto p23 = rootPairs(twoThirdsPower, false);
    const auto p23r = pow2o3R();
    std::vector<float> w = {1.0f, float(cbrtq(4)), float(cbrtq(16))};
    check(w[1] == 1.587401032447815f && w[2] == 2.5198421478271484f, "x^(2/3) W");
    (void)kLog2E;
    if (g_failures) return 1;

    std::printf("// Generated by tools/vmath_tables/gen_tables.cpp; do not edit.\n"
                "// Exact hex literals of the vector-math kernels' tables.\n"
                "#pragma once\n\nnamespace vok::vm::gen {\n\n");
    emitF("laLogTriples", la,
          "Power LA: {Lhi, Llo, r} for j = 0..64, r = round(256/(1+j/64))/256, "
          "Lhi = -ln r cut to 2^-14, Llo the rest");
    emitD("coutTab", cout, "Power rare path: reciprocals, -log2 pairs, 2^(i/128) pairs, coefficients");
    emitD("invSqrtTab", isq, "Inverse square root rare path: 1/sqrt start values to 2^-13, constants");
    emitD("sqrtTab", sq, "Square root rare path: 1/sqrt start values to 2^-11, constants");
    emitF("pow3o2Tab", p32, "x^1.5 rare path: coefficients, -1/c_k, (c_k 2^p)^1.5 pairs");
    emitD("haLogTab", hal, "Power HA: -ln(r/512) for r <= 724, -ln(r/1024) above, r = 512..1024");
    emitD("haExpTab", hae, "Power HA: K 2^(j/2048), K = 0.9999999928394805");
    emitF("cbrtA", A, "Cube roots: -1/c_k, c_k = 1 + (k + 0.5)/32");
    emitF("cbrtB", B, "Cube root: 2^(rem/3) c_k^(1/3) toward zero, entry 32 rem + k");
    emitF("invCbrtB", Bi, "Inverse cube root: 2^(-rem/3) c_k^(-1/3) toward zero");
    emitF("cbrtPairs", cp, "Cube root rare path: (hi, lo) of 2^(rem/3) c_k^(1/3)");
    emitD("invCbrtTab", ict, "Inverse cube root rare path: 1/cbrt(2^rem (1 + j/32)) to 2^-8, then 0.5");
    emitF("pow2o3Pairs", p23, "x^(2/3) rare path: (hi, lo) of 2^(2 rem/3) c_k^(2/3)");
    emitF("pow2o3R", p23r, "x^(2/3) rare path: 1/c_k toward zero");
    emitF("pow2o3W", w, "x^(2/3): 2^(2 rem/3)");
    std::printf("}  // namespace vok::vm::gen\n");
    return 0;
}
