// Filtered RGB to CbYCr 4:2:2, plain and gamma-corrected: the transfer table
// against its curve, both functions against scalar references of their rules
// and row maps, the listed rows, and argument checks.
#include <cmath>

#include "harness.h"
#include "reference.h"
#include "ycbcr/transfer_table.h"

namespace {

using enc::Case;
using enc::perPixel;
using enc::Planes;

// The forward BT.709 curve tabulated at 256 entries, ties to even (the linear
// segment is 4.5 i exactly, so entries 1 and 3 are the ties 4.5 and 13.5).
std::vector<int> curveTable() {
    std::vector<int> t;
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        const double f = v < 0.018 ? 4.5 * i : 255.0 * (1.099 * std::pow(v, 0.45) - 0.099);
        t.push_back(int(std::nearbyint(f)));
    }
    return t;
}

TEST(TransferTable, IsTheForwardCurve) {
    const auto t = curveTable();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(vok::tableFwd8u[i], uint32_t(t[size_t(i)])) << i;
    EXPECT_EQ(vok::tableFwd8u[0], 0u);
    EXPECT_EQ(vok::tableFwd8u[1], 4u);
    EXPECT_EQ(vok::tableFwd8u[2], 9u);
    EXPECT_EQ(vok::tableFwd8u[255], 255u);
}

void putPair(uint8_t* row, int k, int y0, int y1, int cb, int cr) {
    row[4 * k] = uint8_t(cb), row[4 * k + 1] = uint8_t(y0), row[4 * k + 2] = uint8_t(cr), row[4 * k + 3] = uint8_t(y1);
}
void putLone(uint8_t* row, int x, ref::Rgb p) {
    row[2 * x] = uint8_t((ref::tCb(p) + 8421376) >> 16), row[2 * x + 1] = uint8_t(ref::yExact(p));
}
ref::Rgb px(const uint8_t* row, int x) { return {row[3 * x], row[3 * x + 1], row[3 * x + 2]}; }

// Plain form: pairs below 16 * floor(P / 16) + 8 (when P & 8) in the block
// form, the rest in the pair form, the lone pixel unfiltered.
void refPlain(const uint8_t* s, uint8_t* d, int w) {
    const int pairs = w / 2;
    const int blockPairs = pairs / 16 * 16 + ((pairs & 8) ? 8 : 0);
    int dCbLeft = 0, dCrLeft = 0;  // block terms of the previous odd pixel
    for (int k = 0; k < blockPairs; ++k) {
        const ref::Rgb a = px(s, 2 * k), b = px(s, 2 * k + 1);
        const int cb = (ref::dCbEven(a) + ref::dCbOdd(b) + dCbLeft + 16448) >> 7;
        const int cr = (ref::dCrEven(a) + ref::dCrOdd(b) + dCrLeft + 16448) >> 7;
        putPair(d, k, ref::yFilterBlock(a), ref::yFilterBlock(b), cb, cr);
        dCbLeft = ref::dCbOdd(b), dCrLeft = ref::dCrOdd(b);
    }
    int lCb = 512 * dCbLeft, lCr = 512 * dCrLeft;  // 0 when the row has no block
    for (int k = blockPairs; k < pairs; ++k) {
        const ref::Rgb a = px(s, 2 * k), b = px(s, 2 * k + 1);
        const int cb = ((ref::tCb(a) >> 1) + lCb + (ref::tCb(b) >> 2) + 8421375) >> 16;
        const int cr = ((ref::tCr(a) >> 1) + lCr + (ref::tCr(b) >> 2) + 8421375) >> 16;
        putPair(d, k, ref::yExact(a), ref::yExact(b), cb, cr);
        lCb = ref::tCb(b) >> 2, lCr = ref::tCr(b) >> 2;
    }
    if (w & 1) putLone(d, w - 1, px(s, w - 1));
}

// Gamma form: every sample through the curve, every pair exact in Q15.
void refGamma(const uint8_t* s, uint8_t* d, int w) {
    static const auto t = curveTable();
    auto mapped = [&](int x) {
        const ref::Rgb p = px(s, x);
        return ref::Rgb{t[size_t(p.r)], t[size_t(p.g)], t[size_t(p.b)]};
    };
    int qCbLeft = 0, qCrLeft = 0;
    for (int k = 0; k < w / 2; ++k) {
        const ref::Rgb a = mapped(2 * k), b = mapped(2 * k + 1);
        const int cb = (ref::hCb(a) + ref::qCb(b) + qCbLeft + 4210687) >> 15;
        const int cr = (ref::hCr(a) + ref::qCr(b) + qCrLeft + 4210687) >> 15;
        putPair(d, k, ref::yGamma(a), ref::yGamma(b), cb, cr);
        qCbLeft = ref::qCb(b), qCrLeft = ref::qCr(b);
    }
    if (w & 1) putLone(d, w - 1, mapped(w - 1));
}

using Fn = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, RegionSize);

Case filterCase(const char* name, Fn fn, void (*r)(const uint8_t*, uint8_t*, int)) {
    return {name, 1, {3}, {perPixel(3)}, {perPixel(2)},
            [fn](Planes& s, Planes& d, RegionSize z) {
                return fn(s[0].data(), s[0].stride32(), d[0].data(), d[0].stride32(), z);
            },
            [r](const uint8_t* const* s, uint8_t* const* d, int w) { r(s[0], d[0], w); }};
}

TEST(CbYCr422Filter, MatchesReferenceInEveryGeometry) {
    enc::sweep(filterCase("RGBToCbYCr422", vokiRGBToCbYCr422_8u_C3C2R, refPlain));
    enc::sweep(filterCase("RGBToCbYCr422Gamma", vokiRGBToCbYCr422Gamma_8u_C3C2R, refGamma));
}

TEST(CbYCr422Filter, RowEndAgainstGuardPage) {
    enc::guardedSource(filterCase("RGBToCbYCr422", vokiRGBToCbYCr422_8u_C3C2R, refPlain),
                       vokiRGBToCbYCr422_8u_C3C2R, 3, 2);
    enc::guardedSource(filterCase("RGBToCbYCr422Gamma", vokiRGBToCbYCr422Gamma_8u_C3C2R, refGamma),
                       vokiRGBToCbYCr422Gamma_8u_C3C2R, 3, 2);
}

using Bytes = std::vector<uint8_t>;

Bytes convert(Fn fn, ref::Rgb p, int w) {
    Bytes src, dst(size_t(2 * w + 3), 0x5A);
    for (int x = 0; x < w; ++x) src.insert(src.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)});
    EXPECT_EQ(fn(src.data(), 3 * w, dst.data(), 2 * w, {w, 1}), StatusOk);
    for (size_t i = size_t(2 * w); i < dst.size(); ++i) EXPECT_EQ(dst[i], 0x5A);  // never past 2w bytes
    dst.resize(size_t(2 * w));
    return dst;
}

TEST(CbYCr422Filter, FivePureGreenPixelsInBothForms) {
    const Bytes want{72, 145, 58, 145, 54, 145, 34, 145, 54, 145};
    EXPECT_EQ(convert(vokiRGBToCbYCr422_8u_C3C2R, {0, 255, 0}, 5), want);
    EXPECT_EQ(convert(vokiRGBToCbYCr422Gamma_8u_C3C2R, {0, 255, 0}, 5), want);
}

TEST(CbYCr422Filter, ThirtySixPixelRowCrossesBlockAndPairForms) {
    const Bytes out = convert(vokiRGBToCbYCr422_8u_C3C2R, {0, 35, 51}, 36);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{137, 39, 116, 39}));
    for (int k = 1; k < 16; ++k) EXPECT_EQ(Bytes(out.begin() + 4 * k, out.begin() + 4 * k + 4), (Bytes{140, 39, 112, 39})) << k;
    for (int k = 16; k < 18; ++k) EXPECT_EQ(Bytes(out.begin() + 4 * k, out.begin() + 4 * k + 4), (Bytes{140, 39, 111, 39})) << k;
}

// The block form subtracts the rounded positive products of its negative
// terms: (0, 12, 128) gives Cr 114 inside a block (115 if the negative
// products were rounded instead).
TEST(CbYCr422Filter, BlockFormSubtractsRoundedPositiveProducts) {
    const Bytes out = convert(vokiRGBToCbYCr422_8u_C3C2R, {0, 12, 128}, 32);
    for (int k = 1; k < 16; ++k) EXPECT_EQ(out[size_t(4 * k + 2)], 114) << k;
}

TEST(CbYCr422Filter, UniformRowsAndGreys) {
    for (Fn fn : {vokiRGBToCbYCr422_8u_C3C2R, vokiRGBToCbYCr422Gamma_8u_C3C2R}) {
        for (int w : {1, 2, 7, 16, 33, 50}) {
            for (int v : {0, 39, 117, 128, 255}) {
                const Bytes out = convert(fn, {v, v, v}, w);
                for (int x = 0; x < w; ++x) EXPECT_EQ(out[size_t(2 * x)], 128) << w << " " << v << " " << x;
            }
            EXPECT_EQ(convert(fn, {255, 255, 255}, w)[1], 235);
            EXPECT_EQ(convert(fn, {0, 0, 0}, w)[1], 16);
        }
        // Uniform colour: the first pair's chroma lies a quarter back towards 128.
        const Bytes red = convert(fn, {255, 0, 0}, 8);
        EXPECT_GT(red[2], 128);
        EXPECT_LT(red[2], red[6]);
        EXPECT_EQ(red[6], red[10]);
    }
}

TEST(CbYCr422Filter, GammaMapsSamplesBeforeTheArithmetic) {
    // Grey 1 enters as 4 and 255 as 255: the lone pixel's Y is that of grey 4.
    EXPECT_EQ(convert(vokiRGBToCbYCr422Gamma_8u_C3C2R, {1, 1, 1}, 1)[1], ref::yExact({4, 4, 4}));
    EXPECT_EQ(convert(vokiRGBToCbYCr422Gamma_8u_C3C2R, {255, 255, 255}, 1)[1], 235);
    // A width-2 pair with a zero left term.
    const ref::Rgb a{200, 30, 90};
    const Bytes two = convert(vokiRGBToCbYCr422_8u_C3C2R, a, 2);
    EXPECT_EQ(two[0], ((ref::tCb(a) >> 1) + (ref::tCb(a) >> 2) + 8421375) >> 16);
}

TEST(CbYCr422Filter, ArgumentChecksInOrder) {
    kit::Plane s(3 * 8, 2), d(2 * 8, 2);
    std::vector<kit::ArgCase> table;
    for (Fn fn : {vokiRGBToCbYCr422_8u_C3C2R, vokiRGBToCbYCr422Gamma_8u_C3C2R}) {
        const auto S = s.data();
        const auto D = d.data();
        table.push_back({"null src", [=] { return fn(nullptr, 24, nullptr, 16, {0, 0}); }, StatusNullPointer});
        table.push_back({"null dst", [=] { return fn(S, 24, nullptr, 16, {0, 0}); }, StatusNullPointer});
        table.push_back({"width 0", [=] { return fn(S, 24, D, 16, {0, 0}); }, StatusBadSize});
        table.push_back({"height 0", [=] { return fn(S, 24, D, 16, {8, 0}); }, StatusBadSize});
        table.push_back({"negative width", [=] { return fn(S, 24, D, 16, {-8, 2}); }, StatusBadSize});
    }
    kit::expectArgChecks(table, {&s, &d});
}

}  // namespace
