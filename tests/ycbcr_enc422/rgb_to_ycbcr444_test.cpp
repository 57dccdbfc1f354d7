// RGB to YCbCr 4:4:4: each kernel against the scalar reference with its row
// map (block rule up to the last multiple of 16, of 8 for the planar source),
// the rule examples, the row maps at chosen widths, alpha and argument checks.
#include "harness.h"
#include "reference.h"

namespace {

using enc::Case;
using enc::perPixel;
using enc::Planes;

// Reference row of the pixel-order and planar 4:4:4 encoders: pixel x at src
// byte sBpp*x (channels R,G,B) or on planes; output Y,Cb,Cr at dBpp*x or on planes.
struct Layout444 {
    int srcBpp;  // 0: planes
    int dstBpp;  // 0: planes
};

void ref444(const Layout444& L, int blockMultiple, bool planarRule, const uint8_t* const* s, uint8_t* const* d,
            int w) {
    const int blockEnd = w / blockMultiple * blockMultiple;
    for (int x = 0; x < w; ++x) {
        ref::Rgb p;
        if (L.srcBpp) p = {s[0][L.srcBpp * x], s[0][L.srcBpp * x + 1], s[0][L.srcBpp * x + 2]};
        else p = {s[0][x], s[1][x], s[2][x]};
        int y, cb, cr;
        if (x < blockEnd) {
            y = planarRule ? ref::yPlanarBlock(p) : ref::yBlock(p);
            cb = ref::cbBlock(p), cr = ref::crBlock(p);
        } else {
            y = ref::yExact(p), cb = ref::cbExact(p), cr = ref::crExact(p);
        }
        if (L.dstBpp) {
            uint8_t* q = d[0] + L.dstBpp * x;
            q[0] = uint8_t(y), q[1] = uint8_t(cb), q[2] = uint8_t(cr);
        } else {
            d[0][x] = uint8_t(y), d[1][x] = uint8_t(cb), d[2][x] = uint8_t(cr);
        }
    }
}

uint8_t* const* planes3(Planes& p, uint8_t* (&arr)[3]) {
    for (int i = 0; i < 3; ++i) arr[i] = p[size_t(i)].data();
    return arr;
}

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"C3R", 1, {3}, {perPixel(3)}, {perPixel(3)},
                 [](Planes& s, Planes& d, RegionSize z) {
                     return vokiRGBToYCbCr_8u_C3R(s[0].data(), s[0].stride32(), d[0].data(), d[0].stride32(), z);
                 },
                 [](const uint8_t* const* s, uint8_t* const* d, int w) { ref444({3, 3}, 16, false, s, d, w); }});
    c.push_back({"AC4R", 1, {4}, {perPixel(4)}, {perPixel(4)},
                 [](Planes& s, Planes& d, RegionSize z) {
                     return vokiRGBToYCbCr_8u_AC4R(s[0].data(), s[0].stride32(), d[0].data(), d[0].stride32(), z);
                 },
                 [](const uint8_t* const* s, uint8_t* const* d, int w) { ref444({4, 4}, 16, false, s, d, w); }});
    c.push_back({"C3P3R", 1, {3}, {perPixel(3)}, {perPixel(1), perPixel(1), perPixel(1)},
                 [](Planes& s, Planes& d, RegionSize z) {
                     uint8_t* p[3];
                     return vokiRGBToYCbCr_8u_C3P3R(s[0].data(), s[0].stride32(), planes3(d, p), d[0].stride32(), z);
                 },
                 [](const uint8_t* const* s, uint8_t* const* d, int w) { ref444({3, 0}, 16, false, s, d, w); }});
    c.push_back({"AC4P3R", 1, {4}, {perPixel(4)}, {perPixel(1), perPixel(1), perPixel(1)},
                 [](Planes& s, Planes& d, RegionSize z) {
                     uint8_t* p[3];
                     return vokiRGBToYCbCr_8u_AC4P3R(s[0].data(), s[0].stride32(), planes3(d, p), d[0].stride32(), z);
                 },
                 [](const uint8_t* const* s, uint8_t* const* d, int w) { ref444({4, 0}, 16, false, s, d, w); }});
    c.push_back({"P3R", 1, {0}, {perPixel(1), perPixel(1), perPixel(1)}, {perPixel(1), perPixel(1), perPixel(1)},
                 [](Planes& s, Planes& d, RegionSize z) {
                     uint8_t* p[3];
                     uint8_t* q[3];
                     planes3(s, q);
                     const uint8_t* const sp[3] = {q[0], q[1], q[2]};
                     return vokiRGBToYCbCr_8u_P3R(sp, s[0].stride32(), planes3(d, p), d[0].stride32(), z);
                 },
                 [](const uint8_t* const* s, uint8_t* const* d, int w) { ref444({0, 0}, 8, true, s, d, w); }});
    return c;
}

TEST(RGBToYCbCr444, MatchesReferenceInEveryGeometry) {
    for (const auto& c : cases()) enc::sweep(c);
}

TEST(RGBToYCbCr444, RowEndAgainstGuardPage) {
    const auto all = cases();
    enc::guardedSource(all[0], vokiRGBToYCbCr_8u_C3R, 3, 3);
    enc::guardedSource(all[1], vokiRGBToYCbCr_8u_AC4R, 4, 4);
}

// The reference's rules on the colours whose rules differ.
TEST(RGBToYCbCr444, RuleExamples) {
    EXPECT_EQ(ref::yExact({0, 1, 51}), 22);
    EXPECT_EQ(ref::yBlock({0, 1, 51}), 21);
    EXPECT_EQ(ref::yPlanarBlock({0, 1, 51}), 22);
    EXPECT_EQ(ref::yExact({0, 4, 209}), 38);
    EXPECT_EQ(ref::yBlock({0, 4, 209}), 39);
    EXPECT_EQ(ref::yExact({0, 5, 10}), 20);
    EXPECT_EQ(ref::yPlanarBlock({0, 5, 10}), 19);
    EXPECT_EQ(ref::cbExact({0, 9, 39}), 143);
    EXPECT_EQ(ref::cbBlock({0, 9, 39}), 142);
    EXPECT_EQ(ref::crExact({0, 1, 30}), 126);
    EXPECT_EQ(ref::crBlock({0, 1, 30}), 125);
}

// A row of one colour through C3R and P3R; returns the Y row.
std::vector<uint8_t> lumaRowC3(ref::Rgb p, int w) {
    std::vector<uint8_t> src(size_t(3 * w)), dst(size_t(3 * w));
    for (int x = 0; x < w; ++x) src[size_t(3 * x)] = uint8_t(p.r), src[size_t(3 * x + 1)] = uint8_t(p.g),
                                src[size_t(3 * x + 2)] = uint8_t(p.b);
    EXPECT_EQ(vokiRGBToYCbCr_8u_C3R(src.data(), 3 * w, dst.data(), 3 * w, {w, 1}), StatusOk);
    std::vector<uint8_t> y(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) y[size_t(x)] = dst[size_t(3 * x)];
    return y;
}

// Where the rules switch: (0, 1, 51) has Y 21 by the block rule, 22 exactly.
TEST(RGBToYCbCr444, RowMapOfTheKernels) {
    const struct { int width, blockEnd; } rows[] = {{15, 0}, {16, 16}, {31, 16}, {32, 32}, {53, 48}, {100, 96}, {1, 0}};
    for (const auto& r : rows) {
        const auto y = lumaRowC3({0, 1, 51}, r.width);
        for (int x = 0; x < r.width; ++x) EXPECT_EQ(y[size_t(x)], x < r.blockEnd ? 21 : 22) << r.width << " " << x;
    }
}

TEST(RGBToYCbCr444, RowMapOfThePlanarSource) {
    // (0, 5, 10): planar block Y 19, exact Y 20.
    for (const int w : {21, 7, 48}) {
        const size_t n = static_cast<size_t>(w);
        std::vector<uint8_t> r(n, 0), g(n, 5), b(n, 10), y(n), cb(n), cr(n);
        const uint8_t* const s[3] = {r.data(), g.data(), b.data()};
        uint8_t* const d[3] = {y.data(), cb.data(), cr.data()};
        ASSERT_EQ(vokiRGBToYCbCr_8u_P3R(s, w, d, w, {w, 1}), StatusOk);
        for (int x = 0; x < w; ++x) EXPECT_EQ(y[size_t(x)], x < w / 8 * 8 ? 19 : 20) << w << " " << x;
    }
}

TEST(RGBToYCbCr444, PrimariesAndGreysUnderEveryRule) {
    const struct { ref::Rgb in; int y, cb, cr; } colours[] = {
        {{0, 0, 0}, 16, 128, 128},   {{255, 255, 255}, 235, 128, 128}, {{128, 128, 128}, 126, 128, 128},
        {{255, 0, 0}, 82, 90, 240},  {{0, 255, 0}, 145, 54, 34},       {{0, 0, 255}, 41, 240, 110}};
    for (const auto& c : colours)
        for (const int w : {1, 16, 40}) {
            std::vector<uint8_t> src(size_t(3 * w)), dst(size_t(3 * w));
            for (int x = 0; x < w; ++x)
                src[size_t(3 * x)] = uint8_t(c.in.r), src[size_t(3 * x + 1)] = uint8_t(c.in.g),
                                src[size_t(3 * x + 2)] = uint8_t(c.in.b);
            ASSERT_EQ(vokiRGBToYCbCr_8u_C3R(src.data(), 3 * w, dst.data(), 3 * w, {w, 1}), StatusOk);
            for (int x = 0; x < w; ++x) {
                EXPECT_EQ(dst[size_t(3 * x)], c.y);
                EXPECT_EQ(dst[size_t(3 * x + 1)], c.cb);
                EXPECT_EQ(dst[size_t(3 * x + 2)], c.cr);
            }
        }
    // Grey 39 and 117: block luma one lower than exact.
    EXPECT_EQ(lumaRowC3({39, 39, 39}, 17), (std::vector<uint8_t>{49, 49, 49, 49, 49, 49, 49, 49, 49, 49, 49, 49,
                                                                  49, 49, 49, 49, 50}));
    EXPECT_EQ(lumaRowC3({117, 117, 117}, 17)[0], 116);
    EXPECT_EQ(lumaRowC3({117, 117, 117}, 17)[16], 117);
}

TEST(RGBToYCbCr444, SourceAlphaHasNoInfluence) {
    const int w = 45, h = 3;
    kit::Plane a(size_t(4 * w), h), b(size_t(4 * w), h), da(size_t(4 * w), h), db(size_t(4 * w), h);
    a.fillRandom(7);
    b.copyRegionFrom(a);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.row(y)[4 * x + 3] = uint8_t(~a.row(y)[4 * x + 3]);
    db.copyRegionFrom(da);
    ASSERT_EQ(vokiRGBToYCbCr_8u_AC4R(a.data(), a.stride32(), da.data(), da.stride32(), {w, h}), StatusOk);
    ASSERT_EQ(vokiRGBToYCbCr_8u_AC4R(b.data(), b.stride32(), db.data(), db.stride32(), {w, h}), StatusOk);
    EXPECT_TRUE(kit::samePixels(da, db, w, h, 4));
}

TEST(RGBToYCbCr444, ArgumentChecksInOrder) {
    kit::Plane s(3 * 8, 2), d(3 * 8, 2), y(8, 2), cb(8, 2), cr(8, 2);
    uint8_t* const planes[3] = {y.data(), cb.data(), cr.data()};
    uint8_t* const noCr[3] = {y.data(), cb.data(), nullptr};
    const uint8_t* const srcPlanes[3] = {y.data(), cb.data(), cr.data()};
    const uint8_t* const srcNoB[3] = {y.data(), cb.data(), nullptr};
    const RegionSize ok{8, 2};
    const auto S = s.data();
    kit::expectArgChecks(
        {
            {"C3R null src, bad size", [&] { return vokiRGBToYCbCr_8u_C3R(nullptr, 24, d.data(), 24, {0, 0}); }, StatusNullPointer},
            {"C3R null dst", [&] { return vokiRGBToYCbCr_8u_C3R(S, 24, nullptr, 24, ok); }, StatusNullPointer},
            {"C3R width 0", [&] { return vokiRGBToYCbCr_8u_C3R(S, 24, d.data(), 24, {0, 2}); }, StatusBadSize},
            {"C3R height -1", [&] { return vokiRGBToYCbCr_8u_C3R(S, 24, d.data(), 24, {8, -1}); }, StatusBadSize},
            {"AC4R null dst", [&] { return vokiRGBToYCbCr_8u_AC4R(S, 24, nullptr, 24, {0, 2}); }, StatusNullPointer},
            {"AC4R width -3", [&] { return vokiRGBToYCbCr_8u_AC4R(S, 24, d.data(), 24, {-3, 2}); }, StatusBadSize},
            {"C3P3R null plane before size", [&] { return vokiRGBToYCbCr_8u_C3P3R(S, 24, noCr, 8, {0, 2}); }, StatusNullPointer},
            {"C3P3R null array", [&] { return vokiRGBToYCbCr_8u_C3P3R(S, 24, nullptr, 8, ok); }, StatusNullPointer},
            {"C3P3R height 0", [&] { return vokiRGBToYCbCr_8u_C3P3R(S, 24, planes, 8, {8, 0}); }, StatusBadSize},
            {"AC4P3R null array", [&] { return vokiRGBToYCbCr_8u_AC4P3R(S, 24, nullptr, 8, ok); }, StatusNullPointer},
            {"AC4P3R null plane", [&] { return vokiRGBToYCbCr_8u_AC4P3R(S, 24, noCr, 8, ok); }, StatusNullPointer},
            {"P3R null src", [&] { return vokiRGBToYCbCr_8u_P3R(nullptr, 8, planes, 8, ok); }, StatusNullPointer},
            {"P3R null dst", [&] { return vokiRGBToYCbCr_8u_P3R(srcPlanes, 8, nullptr, 8, {0, 0}); }, StatusNullPointer},
            {"P3R size before planes", [&] { return vokiRGBToYCbCr_8u_P3R(srcNoB, 8, planes, 8, {0, 2}); }, StatusBadSize},
            {"P3R null src plane", [&] { return vokiRGBToYCbCr_8u_P3R(srcNoB, 8, planes, 8, ok); }, StatusNullPointer},
            {"P3R null dst plane", [&] { return vokiRGBToYCbCr_8u_P3R(srcPlanes, 8, noCr, 8, ok); }, StatusNullPointer},
        },
        {&s, &d, &y, &cb, &cr});
}

}  // namespace
