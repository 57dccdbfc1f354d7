// RGB to YCbCr 4:2:2 (packed from pixel-order and planar RGB, planar from
// pixel-order RGB, BGRA to CbYCr): each function against the scalar reference
// with its row map, the listed edge cases, and argument checks in order.
#include "harness.h"
#include "reference.h"

namespace {

using enc::Case;
using enc::halfWidth;
using enc::perPixel;
using enc::Planes;

enum class Out { YCbCr, YCrCb, CbYCr, Planar };

struct Map422 {
    int srcBpp;                 // 0: planes R, G, B
    int r, g, b;                // channel offsets in a pixel
    int (*blockEnd)(int w);     // pixels [0, blockEnd) in the block form
    int pairOffset;             // Q17 offset of the pair form
    int loneOffset;             // Q16 offset of the lone pixel's chroma (0: no chroma)
    Out out;
};

ref::Rgb pixelAt(const Map422& m, const uint8_t* const* s, int x) {
    if (!m.srcBpp) return {s[0][x], s[1][x], s[2][x]};
    const uint8_t* p = s[0] + m.srcBpp * x;
    return {p[m.r], p[m.g], p[m.b]};
}

void putPair(Out o, uint8_t* const* d, int k, int y0, int y1, int cb, int cr) {
    uint8_t* q = d[0] + 4 * k;
    switch (o) {
    case Out::YCbCr: q[0] = uint8_t(y0), q[1] = uint8_t(cb), q[2] = uint8_t(y1), q[3] = uint8_t(cr); break;
    case Out::YCrCb: q[0] = uint8_t(y0), q[1] = uint8_t(cr), q[2] = uint8_t(y1), q[3] = uint8_t(cb); break;
    case Out::CbYCr: q[0] = uint8_t(cb), q[1] = uint8_t(y0), q[2] = uint8_t(cr), q[3] = uint8_t(y1); break;
    case Out::Planar:
        d[0][2 * k] = uint8_t(y0), d[0][2 * k + 1] = uint8_t(y1), d[1][k] = uint8_t(cb), d[2][k] = uint8_t(cr);
        break;
    }
}

void ref422(const Map422& m, const uint8_t* const* s, uint8_t* const* d, int w) {
    const int blockEnd = m.blockEnd(w);
    for (int x = 0; x + 1 < w; x += 2) {
        const ref::Rgb a = pixelAt(m, s, x), b = pixelAt(m, s, x + 1), S = ref::sum(a, b);
        if (x < blockEnd)
            putPair(m.out, d, x / 2, ref::yBlock(a), ref::yBlock(b), ref::cbPairBlock(S), ref::crPairBlock(S));
        else
            putPair(m.out, d, x / 2, ref::yExact(a), ref::yExact(b), ref::cbPairExact(S, m.pairOffset),
                    ref::crPairExact(S, m.pairOffset));
    }
    if (w % 2 == 0) return;
    const int x = w - 1;
    const ref::Rgb p = pixelAt(m, s, x);
    const int y = ref::yExact(p);
    uint8_t* q = d[0] + 2 * x;
    switch (m.out) {
    case Out::YCbCr: q[0] = uint8_t(y), q[1] = uint8_t(ref::cbExact(p, m.loneOffset)); break;
    case Out::YCrCb: q[0] = uint8_t(y), q[1] = uint8_t(ref::crExact(p, m.loneOffset)); break;
    case Out::CbYCr: q[0] = uint8_t(ref::cbExact(p, m.loneOffset)), q[1] = uint8_t(y); break;
    case Out::Planar: d[0][x] = uint8_t(y); break;
    }
}

int allPairs(int w) { return w & ~1; }
// blocks of 32, 16, then 8 or else 4 pixels
int blocks32_16_8or4(int w) {
    int e = w / 32 * 32;
    if (w & 16) e += 16;
    if (w & 8) e += 8;
    else if (w & 4) e += 4;
    return e;
}
int blocks16(int w) { return w / 16 * 16; }

using PackedFn = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, RegionSize);
using PlanesInFn = StatusCode (*)(const uint8_t* const[3], int32_t, uint8_t*, int32_t, RegionSize);
using PlanarOutFn = StatusCode (*)(const uint8_t*, int32_t, uint8_t* const[3], const int32_t[3], RegionSize);

Case packedCase(const char* name, PackedFn fn, int minWidth, Map422 m) {
    return {name, minWidth, {m.srcBpp, m.r, m.g, m.b}, {perPixel(m.srcBpp)}, {perPixel(2)},
            [fn](Planes& s, Planes& d, RegionSize z) {
                return fn(s[0].data(), s[0].stride32(), d[0].data(), d[0].stride32(), z);
            },
            [m](const uint8_t* const* s, uint8_t* const* d, int w) { ref422(m, s, d, w); }};
}

Case planesInCase(const char* name, PlanesInFn fn, Map422 m) {
    return {name, 1, {0}, {perPixel(1), perPixel(1), perPixel(1)}, {perPixel(2)},
            [fn](Planes& s, Planes& d, RegionSize z) {
                const uint8_t* const sp[3] = {s[0].data(), s[1].data(), s[2].data()};
                return fn(sp, s[0].stride32(), d[0].data(), d[0].stride32(), z);
            },
            [m](const uint8_t* const* s, uint8_t* const* d, int w) { ref422(m, s, d, w); }};
}

Case planarOutCase(const char* name, PlanarOutFn fn, Map422 m) {
    return {name, 2, {m.srcBpp, m.r, m.g, m.b}, {perPixel(m.srcBpp)}, {perPixel(1), halfWidth(), halfWidth()},
            [fn](Planes& s, Planes& d, RegionSize z) {
                uint8_t* const dp[3] = {d[0].data(), d[1].data(), d[2].data()};
                const int32_t ds[3] = {d[0].stride32(), d[1].stride32(), d[2].stride32()};
                return fn(s[0].data(), s[0].stride32(), dp, ds, z);
            },
            [m](const uint8_t* const* s, uint8_t* const* d, int w) { ref422(m, s, d, w); }};
}

std::vector<Case> cases() {
    using namespace ref;
    return {
        packedCase("RGBToYCbCr422_C3C2R", vokiRGBToYCbCr422_8u_C3C2R, 1,
                   {3, 0, 1, 2, allPairs, 0, kPix128_125, Out::YCbCr}),
        packedCase("RGBToYCrCb422_C3C2R", vokiRGBToYCrCb422_8u_C3C2R, 1,
                   {3, 0, 1, 2, allPairs, 0, kPix128_125, Out::YCrCb}),
        packedCase("BGRToYCbCr422_C3C2R", vokiBGRToYCbCr422_8u_C3C2R, 2,
                   {3, 2, 1, 0, allPairs, 0, kPix128_125, Out::YCbCr}),
        packedCase("BGRToYCbCr422_AC4C2R", vokiBGRToYCbCr422_8u_AC4C2R, 2,
                   {4, 2, 1, 0, allPairs, 0, kPix128_5, Out::YCbCr}),
        packedCase("BGRToCbYCr422_AC4C2R", vokiBGRToCbYCr422_8u_AC4C2R, 1,
                   {4, 2, 1, 0, allPairs, 0, kPix128_5, Out::CbYCr}),
        planesInCase("RGBToYCbCr422_P3C2R", vokiRGBToYCbCr422_8u_P3C2R,
                     {0, 0, 1, 2, blocks32_16_8or4, kPair128_5, kPix128_5, Out::YCbCr}),
        planesInCase("RGBToYCrCb422_P3C2R", vokiRGBToYCrCb422_8u_P3C2R,
                     {0, 0, 1, 2, blocks32_16_8or4, kPair128_5, kPix128_5, Out::YCrCb}),
        planarOutCase("RGBToYCbCr422_C3P3R", vokiRGBToYCbCr422_8u_C3P3R,
                      {3, 0, 1, 2, blocks32_16_8or4, kPair128_125, 0, Out::Planar}),
        planarOutCase("BGRToYCbCr422_C3P3R", vokiBGRToYCbCr422_8u_C3P3R,
                      {3, 2, 1, 0, blocks32_16_8or4, kPair128_125, 0, Out::Planar}),
        planarOutCase("BGRToYCbCr422_AC4P3R", vokiBGRToYCbCr422_8u_AC4P3R,
                      {4, 2, 1, 0, blocks16, kPair128_125, 0, Out::Planar}),
    };
}

TEST(YCbCr422Encoders, MatchReferenceInEveryGeometry) {
    for (const auto& c : cases()) enc::sweep(c);
}

TEST(YCbCr422Encoders, RowEndAgainstGuardPage) {
    const auto all = cases();
    const PackedFn fns[] = {vokiRGBToYCbCr422_8u_C3C2R, vokiRGBToYCrCb422_8u_C3C2R, vokiBGRToYCbCr422_8u_C3C2R,
                            vokiBGRToYCbCr422_8u_AC4C2R, vokiBGRToCbYCr422_8u_AC4C2R};
    for (size_t i = 0; i < 5; ++i) enc::guardedSource(all[i], fns[i], size_t(all[i].colours.pixelBytes), 2);
}

// One row of w copies of a pixel given in memory order (3 or 4 bytes).
std::vector<uint8_t> rowOf(std::initializer_list<int> px, int w) {
    std::vector<uint8_t> v;
    for (int x = 0; x < w; ++x)
        for (int b : px) v.push_back(uint8_t(b));
    return v;
}

std::vector<uint8_t> packed(PackedFn fn, const std::vector<uint8_t>& src, int bpp, int w) {
    std::vector<uint8_t> dst(size_t(2 * w + 4), 0x77);
    EXPECT_EQ(fn(src.data(), bpp * w, dst.data(), 2 * w, {w, 1}), StatusOk);
    EXPECT_EQ(dst[size_t(2 * w)], 0x77);  // nothing after the row
    dst.resize(size_t(2 * w));
    return dst;
}

using Bytes = std::vector<uint8_t>;

TEST(YCbCr422Encoders, PackedFromPixelOrderEdgeCases) {
    // Three pure green pixels: the lone pixel's chroma offset tells the forms apart.
    EXPECT_EQ(packed(vokiRGBToYCbCr422_8u_C3C2R, rowOf({0, 255, 0}, 3), 3, 3), (Bytes{145, 54, 145, 34, 145, 53}));
    EXPECT_EQ(packed(vokiBGRToYCbCr422_8u_C3C2R, rowOf({0, 255, 0}, 3), 3, 3), (Bytes{145, 54, 145, 34, 145, 53}));
    EXPECT_EQ(packed(vokiBGRToYCbCr422_8u_AC4C2R, rowOf({0, 255, 0, 9}, 3), 4, 3),
              (Bytes{145, 54, 145, 34, 145, 54}));
    EXPECT_EQ(packed(vokiRGBToYCrCb422_8u_C3C2R, rowOf({0, 255, 0}, 3), 3, 3), (Bytes{145, 34, 145, 54, 145, 34}));
    // Primaries in a pair, in every block path (widths 2..49).
    const struct { int r, g, b, y, cb, cr; } prim[] = {
        {0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {255, 0, 0, 82, 90, 240},
        {0, 255, 0, 145, 54, 34}, {0, 0, 255, 41, 240, 110}};
    for (const auto& p : prim)
        for (int w : {2, 16, 32, 48}) {
            const Bytes out = packed(vokiRGBToYCbCr422_8u_C3C2R, rowOf({p.r, p.g, p.b}, w), 3, w);
            for (int k = 0; k < w / 2; ++k)
                EXPECT_EQ(Bytes(out.begin() + 4 * k, out.begin() + 4 * k + 4), (Bytes{uint8_t(p.y), uint8_t(p.cb),
                                                                                       uint8_t(p.y), uint8_t(p.cr)}));
        }
    // (0, 35, 70): Y 40 in a pair, 41 alone; (0, 55, 161): 60 in a pair, 59 alone.
    EXPECT_EQ(packed(vokiRGBToYCbCr422_8u_C3C2R, rowOf({0, 35, 70}, 3), 3, 3)[0], 40);
    EXPECT_EQ(packed(vokiRGBToYCbCr422_8u_C3C2R, rowOf({0, 35, 70}, 3), 3, 3)[4], 41);
    EXPECT_EQ(packed(vokiRGBToYCbCr422_8u_C3C2R, rowOf({0, 55, 161}, 3), 3, 3)[2], 60);
    EXPECT_EQ(packed(vokiRGBToYCbCr422_8u_C3C2R, rowOf({0, 55, 161}, 3), 3, 3)[4], 59);
    // Width 1 in the RGB form: Y and C1 of the single pixel.
    EXPECT_EQ(packed(vokiRGBToYCbCr422_8u_C3C2R, rowOf({255, 0, 0}, 1), 3, 1), (Bytes{82, 90}));
}

TEST(YCbCr422Encoders, BGRAToCbYCrEdgeCases) {
    const Bytes a{16, 128, 240, 0}, b{200, 50, 10, 0};
    auto row = [](std::initializer_list<Bytes> px) {
        Bytes v;
        for (const auto& p : px) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    EXPECT_EQ(packed(vokiBGRToCbYCr422_8u_AC4C2R, row({a}), 4, 1), (Bytes{62, 144}));
    EXPECT_EQ(packed(vokiBGRToCbYCr422_8u_AC4C2R, row({a, b}), 4, 2), (Bytes{131, 144, 142, 63}));
    EXPECT_EQ(packed(vokiBGRToCbYCr422_8u_AC4C2R, row({a, b, a}), 4, 3), (Bytes{131, 144, 142, 63, 62, 144}));
    // Two equal pixels give the 4:4:4 block chroma; black and white pairs.
    const Bytes grey = packed(vokiBGRToCbYCr422_8u_AC4C2R, rowOf({0, 0, 0, 255}, 2), 4, 2);
    EXPECT_EQ(grey, (Bytes{128, 16, 128, 16}));
    EXPECT_EQ(packed(vokiBGRToCbYCr422_8u_AC4C2R, rowOf({255, 255, 255, 0}, 2), 4, 2)[1], 235);
    const ref::Rgb p{0, 9, 39};  // BGRA bytes 39, 9, 0
    EXPECT_EQ(packed(vokiBGRToCbYCr422_8u_AC4C2R, rowOf({p.b, p.g, p.r, 0}, 2), 4, 2)[0], ref::cbBlock(p));
}

TEST(YCbCr422Encoders, PackedFromPlanesEdgeCases) {
    auto run = [](PlanesInFn fn, ref::Rgb a, ref::Rgb b, int w) {
        Bytes r, g, bl;
        for (int x = 0; x < w; ++x) {
            const ref::Rgb& p = x % 2 ? b : a;
            r.push_back(uint8_t(p.r)), g.push_back(uint8_t(p.g)), bl.push_back(uint8_t(p.b));
        }
        const uint8_t* const s[3] = {r.data(), g.data(), bl.data()};
        Bytes d(size_t(2 * w + 2), 0x55);
        EXPECT_EQ(fn(s, w, d.data(), 2 * w, {w, 1}), StatusOk);
        EXPECT_EQ(d[size_t(2 * w)], 0x55);
        d.resize(size_t(2 * w));
        return d;
    };
    EXPECT_EQ(run(vokiRGBToYCbCr422_8u_P3C2R, {255, 0, 0}, {255, 0, 0}, 1), (Bytes{82, 90}));
    EXPECT_EQ(run(vokiRGBToYCrCb422_8u_P3C2R, {255, 0, 0}, {255, 0, 0}, 1), (Bytes{82, 240}));
    // The pair R (0, 3), G (0, 5), B (145, 94): Cb 179 in a block (width 4), 180 as a pair (width 2).
    EXPECT_EQ(run(vokiRGBToYCbCr422_8u_P3C2R, {0, 0, 145}, {3, 5, 94}, 4)[1], 179);
    EXPECT_EQ(run(vokiRGBToYCbCr422_8u_P3C2R, {0, 0, 145}, {3, 5, 94}, 2)[1], 180);
    EXPECT_EQ(run(vokiRGBToYCbCr422_8u_P3C2R, {0, 0, 145}, {3, 5, 94}, 2)[3], 119);
    // (0, 1, 51): Y 21 in a block, 22 in a pair (width 34: pixels 32, 33 are a pair) and alone.
    const Bytes w34 = run(vokiRGBToYCbCr422_8u_P3C2R, {0, 1, 51}, {0, 1, 51}, 34);
    EXPECT_EQ(w34[0], 21);
    EXPECT_EQ(w34[62], 21);
    EXPECT_EQ(w34[64], 22);
    EXPECT_EQ(w34[66], 22);
    const struct { int w; std::vector<int> blockPixels; } maps[] = {
        {45, {0, 39}}, {12, {0, 7}}, {14, {0, 7}}, {6, {0, 3}}, {4, {0, 3}}, {3, {}}, {2, {}}};
    for (const auto& m : maps) {
        const Bytes out = run(vokiRGBToYCbCr422_8u_P3C2R, {0, 1, 51}, {0, 1, 51}, m.w);
        const int end = m.blockPixels.empty() ? 0 : m.blockPixels[1] + 1;
        for (int x = 0; x < m.w; ++x) EXPECT_EQ(out[size_t(2 * x)], x < end ? 21 : 22) << m.w << " " << x;
    }
}

TEST(YCbCr422Encoders, PlanarEdgeCases) {
    auto run = [](PlanarOutFn fn, Bytes px, int w, Bytes& y, Bytes& cb, Bytes& cr) {
        Bytes src;
        for (int x = 0; x < w; ++x) src.insert(src.end(), px.begin(), px.end());
        y.assign(size_t(w + 1), 0x33), cb.assign(size_t(w / 2 + 1), 0x33), cr.assign(size_t(w / 2 + 1), 0x33);
        uint8_t* const d[3] = {y.data(), cb.data(), cr.data()};
        const int32_t ds[3] = {w, w / 2, w / 2};
        EXPECT_EQ(fn(src.data(), int32_t(px.size()) * w, d, ds, {w, 1}), StatusOk);
        EXPECT_EQ(y[size_t(w)], 0x33);
        EXPECT_EQ(cb[size_t(w / 2)], 0x33);
        EXPECT_EQ(cr[size_t(w / 2)], 0x33);
    };
    Bytes y, cb, cr;
    run(vokiRGBToYCbCr422_8u_C3P3R, {255, 0, 0}, 3, y, cb, cr);
    EXPECT_EQ(y, (Bytes{82, 82, 82, 0x33}));
    EXPECT_EQ(cb[0], 90);
    EXPECT_EQ(cr[0], 240);
    run(vokiBGRToYCbCr422_8u_AC4P3R, {0, 0, 255, 7}, 3, y, cb, cr);
    EXPECT_EQ(y, (Bytes{82, 82, 82, 0x33}));
    EXPECT_EQ(cb[0], 90);
    // 34 pure green pixels: Cb 54 for the block samples 0..15, 53 for the pair sample 16.
    run(vokiRGBToYCbCr422_8u_C3P3R, {0, 255, 0}, 34, y, cb, cr);
    for (int k = 0; k < 17; ++k) {
        EXPECT_EQ(cb[size_t(k)], k < 16 ? 54 : 53) << k;
        EXPECT_EQ(cr[size_t(k)], 34) << k;
        EXPECT_EQ(y[size_t(2 * k)], 145);
    }
    // (0, 1, 51) by position: AC4 width 17 is one block and a lone pixel, width 15 all pairs.
    for (const auto& m : {std::pair{17, 16}, std::pair{15, 0}}) {
        run(vokiBGRToYCbCr422_8u_AC4P3R, {51, 1, 0, 0}, m.first, y, cb, cr);
        for (int x = 0; x < m.first; ++x) EXPECT_EQ(y[size_t(x)], x < m.second ? 21 : 22) << m.first << " " << x;
    }
    for (const auto& m : {std::pair{45, 40}, std::pair{6, 4}}) {
        run(vokiBGRToYCbCr422_8u_C3P3R, {51, 1, 0}, m.first, y, cb, cr);
        for (int x = 0; x < m.first; ++x) EXPECT_EQ(y[size_t(x)], x < m.second ? 21 : 22) << m.first << " " << x;
    }
}

TEST(YCbCr422Encoders, ArgumentChecksInOrder) {
    kit::Plane s(4 * 8, 2), d(2 * 8, 2), y(8, 2), cb(4, 2), cr(4, 2);
    uint8_t* const planes[3] = {y.data(), cb.data(), cr.data()};
    uint8_t* const noCr[3] = {y.data(), cb.data(), nullptr};
    const int32_t strides[3] = {8, 4, 4};
    const uint8_t* const sp[3] = {s.data(), s.data() + 8, s.data() + 16};
    const uint8_t* const spNoG[3] = {s.data(), nullptr, s.data() + 16};
    const RegionSize ok{8, 2};
    const auto S = s.data();
    const auto D = d.data();
    std::vector<kit::ArgCase> table = {
        {"P3C2R null src", [&] { return vokiRGBToYCbCr422_8u_P3C2R(nullptr, 8, D, 16, ok); }, StatusNullPointer},
        {"P3C2R null dst", [&] { return vokiRGBToYCrCb422_8u_P3C2R(sp, 8, nullptr, 16, {0, 0}); }, StatusNullPointer},
        {"P3C2R size before planes", [&] { return vokiRGBToYCbCr422_8u_P3C2R(spNoG, 8, D, 16, {0, 2}); }, StatusBadSize},
        {"P3C2R null plane", [&] { return vokiRGBToYCbCr422_8u_P3C2R(spNoG, 8, D, 16, ok); }, StatusNullPointer},
        {"P3C2R height 0", [&] { return vokiRGBToYCrCb422_8u_P3C2R(sp, 8, D, 16, {8, 0}); }, StatusBadSize},
        {"C3P3R null plane before size", [&] { return vokiRGBToYCbCr422_8u_C3P3R(S, 24, noCr, strides, {0, 0}); }, StatusNullPointer},
        {"C3P3R null array", [&] { return vokiBGRToYCbCr422_8u_C3P3R(S, 24, nullptr, strides, ok); }, StatusNullPointer},
        {"C3P3R width 1", [&] { return vokiRGBToYCbCr422_8u_C3P3R(S, 24, planes, strides, {1, 2}); }, StatusBadSize},
        {"AC4P3R height 0", [&] { return vokiBGRToYCbCr422_8u_AC4P3R(S, 32, planes, strides, {8, 0}); }, StatusBadSize},
        {"AC4P3R size before stride array", [&] { return vokiBGRToYCbCr422_8u_AC4P3R(S, 32, planes, nullptr, {1, 2}); }, StatusBadSize},
        {"AC4P3R null stride array", [&] { return vokiBGRToYCbCr422_8u_AC4P3R(S, 32, planes, nullptr, ok); }, StatusNullPointer},
        {"C3P3R null stride array", [&] { return vokiRGBToYCbCr422_8u_C3P3R(S, 24, planes, nullptr, ok); }, StatusNullPointer},
        {"CbYCr null src, bad size", [&] { return vokiBGRToCbYCr422_8u_AC4C2R(nullptr, 32, D, 16, {0, 0}); }, StatusNullPointer},
        {"CbYCr null dst", [&] { return vokiBGRToCbYCr422_8u_AC4C2R(S, 32, nullptr, 16, ok); }, StatusNullPointer},
        {"CbYCr width 0", [&] { return vokiBGRToCbYCr422_8u_AC4C2R(S, 32, D, 16, {0, 2}); }, StatusBadSize},
        {"CbYCr height 0", [&] { return vokiBGRToCbYCr422_8u_AC4C2R(S, 32, D, 16, {8, 0}); }, StatusBadSize},
    };
    const struct { const char* name; PackedFn fn; int minWidth; } packedFns[] = {
        {"RGBToYCbCr422_C3C2R", vokiRGBToYCbCr422_8u_C3C2R, 1}, {"RGBToYCrCb422_C3C2R", vokiRGBToYCrCb422_8u_C3C2R, 1},
        {"BGRToYCbCr422_C3C2R", vokiBGRToYCbCr422_8u_C3C2R, 2}, {"BGRToYCbCr422_AC4C2R", vokiBGRToYCbCr422_8u_AC4C2R, 2}};
    for (const auto& f : packedFns) {
        const std::string n = f.name;
        auto fn = f.fn;
        const int mw = f.minWidth;
        table.push_back({n + " null src", [=] { return fn(nullptr, 24, D, 16, {0, 0}); }, StatusNullPointer});
        table.push_back({n + " null dst", [=] { return fn(S, 24, nullptr, 16, {0, 0}); }, StatusNullPointer});
        table.push_back({n + " width below minimum", [=] { return fn(S, 24, D, 16, {mw - 1, 0}); }, StatusBadSize});
        table.push_back({n + " height 0", [=] { return fn(S, 24, D, 16, {mw, 0}); }, StatusBadSize});
    }
    kit::expectArgChecks(table, {&s, &d, &y, &cb, &cr});
    // Width 1 is accepted by the RGB forms and writes two bytes.
    EXPECT_EQ(vokiRGBToYCbCr422_8u_C3C2R(S, 24, D, 16, {1, 1}), StatusOk);
}

}  // namespace
