// BT.601 encoders to 4:2:0 (three-plane and two-plane) and 4:1:1: every
// exported function and every worker against the scalar reference over all
// tail lengths, heights and memory layouts, the rule of each column, the
// colours whose rules differ, argument checks, the off-grid warning, reads
// and writes against inaccessible pages, and row addresses past 2 GiB.
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "reference.h"
#include "ycbcr/enc420_walk.h"

namespace {

using ref::Fn;
using ref::Frame;
using ref::Kind;
using ref::Rule;

// Workers return nothing while the table entries return a status, so this adapter calls the worker
// and reports StatusOk. Taking the worker as a template argument gives a separate plain function
// per worker, which a function pointer in kFns can hold. The StatusOk says nothing about the
// region, so the tests below don't compare it.
template <ThreePlaneWorker* W>
StatusCode three(const uint8_t* s, int32_t ss, uint8_t* const d[3], const int32_t ds[3],
                 RegionSize z) {
    W(s, ss, d, ds, z);
    return StatusOk;
}
// Same adapter for workers with one luma plane and one interleaved chroma plane, whose pointers
// and strides come as separate arguments instead of arrays.
template <TwoPlaneWorker* W>
StatusCode two(const uint8_t* s, int32_t ss, uint8_t* y, int32_t ys, uint8_t* c, int32_t cs,
               RegionSize z) {
    W(s, ss, y, ys, c, cs, z);
    return StatusOk;
}

constexpr Kind P3 = Kind::ThreePlane420, P2 = Kind::TwoPlane420, F411 = Kind::ThreePlane411;
// Both names are rules for the whole blocks at the start of a row. The columns after the last
// whole block take Rule::Exact whichever of the two is listed.
constexpr Rule T = Rule::Truncating, R = Rule::Rounded;

// name, kind, bpp, R offset, block rule, quantum, Cr first, minimum, worker, function
// clang-format off
const Fn kFns[] = {
    {"BGRToYCbCr420_8u_C3P3R", P3, 3, 2, T, 16, false, 2, 2, false, vokiBGRToYCbCr420_8u_C3P3R, nullptr},
    {"BGRToYCbCr420_8u_AC4P3R", P3, 4, 2, T, 16, false, 2, 2, false, vokiBGRToYCbCr420_8u_AC4P3R, nullptr},
    {"BGRToYCrCb420_8u_C3P3R", P3, 3, 2, T, 16, true, 2, 2, false, vokiBGRToYCrCb420_8u_C3P3R, nullptr},
    {"BGRToYCrCb420_8u_AC4P3R", P3, 4, 2, T, 16, true, 2, 2, false, vokiBGRToYCrCb420_8u_AC4P3R, nullptr},
    {"RGBToYCrCb420_8u_AC4P3R", P3, 4, 0, T, 16, true, 2, 2, false, vokiRGBToYCrCb420_8u_AC4P3R, nullptr},
    {"RGBToYCbCr420_8u_C3P3R", P3, 3, 0, T, 16, false, 1, 1, false, vokiRGBToYCbCr420_8u_C3P3R, nullptr},
    {"BGRToYCbCr411_8u_C3P3R", F411, 3, 2, T, 16, false, 4, 1, false, vokiBGRToYCbCr411_8u_C3P3R, nullptr},
    {"BGRToYCbCr411_8u_AC4P3R", F411, 4, 2, T, 16, false, 4, 1, false, vokiBGRToYCbCr411_8u_AC4P3R, nullptr},
    {"RGBToYCbCr420_8u_C3P2R", P2, 3, 0, R, 16, false, 1, 1, false, nullptr, vokiRGBToYCbCr420_8u_C3P2R},
    {"BGRToYCbCr420_8u_C3P2R", P2, 3, 2, R, 16, false, 1, 1, false, nullptr, vokiBGRToYCbCr420_8u_C3P2R},
    {"RGBToYCbCr420_8u_C4P2R", P2, 4, 0, R, 8, false, 1, 1, false, nullptr, vokiRGBToYCbCr420_8u_C4P2R},
    {"BGRToYCbCr420_8u_AC4P2R", P2, 4, 2, R, 8, false, 1, 1, false, nullptr, vokiBGRToYCbCr420_8u_AC4P2R},
    {"myRGBToYCbCr420_8u_C3P3R", P3, 3, 0, T, 16, false, 0, 0, true, three<q5_myRGBToYCbCr420_8u_C3P3R>, nullptr},
    {"ownRGBToYCrCb420_8u_AC4P3R", P3, 4, 0, T, 16, false, 0, 0, true, three<q5_ownRGBToYCrCb420_8u_AC4P3R>, nullptr},
    {"ownBGRToYCbCr420_8u_C3P3R", P3, 3, 2, T, 16, false, 0, 0, true, three<q5_ownBGRToYCbCr420_8u_C3P3R>, nullptr},
    {"ownBGRToYCbCr420_8u_AC4P3R", P3, 4, 2, T, 16, false, 0, 0, true, three<q5_ownBGRToYCbCr420_8u_AC4P3R>, nullptr},
    {"ownBGRToYCbCr411_8u_C3P3R", F411, 3, 2, T, 16, false, 0, 0, true, three<q5_ownBGRToYCbCr411_8u_C3P3R>, nullptr},
    {"ownBGRToYCbCr411_8u_AC4P3R", F411, 4, 2, T, 16, false, 0, 0, true, three<q5_ownBGRToYCbCr411_8u_AC4P3R>, nullptr},
    {"ownRGBToYCbCr420_8u_C3P2R", P2, 3, 0, R, 16, false, 0, 0, true, nullptr, two<q5_ownRGBToYCbCr420_8u_C3P2R>},
    {"ownBGRToYCbCr420_8u_C3P2R", P2, 3, 2, R, 16, false, 0, 0, true, nullptr, two<q5_ownBGRToYCbCr420_8u_C3P2R>},
    {"ownRGBToYCbCr420_8u_C4P2R", P2, 4, 0, R, 8, false, 0, 0, true, nullptr, two<q5_ownRGBToYCbCr420_8u_C4P2R>},
    {"ownBGRToYCbCr420_8u_AC4P2R", P2, 4, 2, R, 8, false, 0, 0, true, nullptr, two<q5_ownBGRToYCbCr420_8u_AC4P2R>},
};
// clang-format on

StatusCode offGridStatus(const Fn& f, int w, int h) {
    // 4:1:1 groups four columns and has no vertical grouping, so its height never matters here.
    // For 4:2:0 one OR tests both dimensions: 6 by 1 gives 7, which is odd, so the warning is
    // expected. For 4:1:1, width 22 leaves 22 & 3 = 2 and warns too.
    const bool off = f.kind == F411 ? (w & 3) != 0 : ((w | h) & 1) != 0;
    return off ? StatusSizeNotMultiple : StatusOk;
}

// Every destination byte equals want's, and nothing outside any region moved.
::testing::AssertionResult sameFrames(const Frame& got, const Frame& want) {
    // Comparison runs over whole plane rows and the whole plane height, not just the converted
    // part, so columns and rows that the encoder must leave alone are compared as well.
    const kit::Plane* g[3] = {&got.y, &got.c1, &got.c2};
    const kit::Plane* w[3] = {&want.y, &want.c1, &want.c2};
    const char* names[3] = {"Y plane", "chroma plane 1", "chroma plane 2"};
    for (int i = 0; i < 3; ++i) {
        ::testing::AssertionResult r =
            kit::samePixels(*g[i], *w[i], int(g[i]->rowBytes()), g[i]->height(), 1);
        if (!r) return r << " in " << names[i];
        // The comparison above stops at the plane's region. This second check covers the bytes
        // around it, and is needed for got alone because that is the frame the encoder wrote to.
        r = g[i]->outsideUnchanged();
        if (!r) return r << " in " << names[i];
    }
    return ::testing::AssertionSuccess();
}

// Puts colour c into every pixel of the source in f's byte order; the fourth
// byte of four-byte pixels gets a varying value.
void fillColour(const Fn& f, kit::Plane& src, int w, ref::Rgb c) {
    // Rows come from the plane but the width from the caller, so w must not exceed the width the
    // source was made with.
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = src.row(y) + x * f.bpp;
            p[f.rOff] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            // Red and blue sit at opposite ends of the first three bytes: an R offset of 0 puts
            // blue at 2, an offset of 2 puts it at 0. Green stays at 1 in both orders.
            p[2 - f.rOff] = uint8_t(c.b);
            if (f.bpp == 4) p[3] = uint8_t(x * 37 + y);
        }
}

// The table name becomes part of the test name, so names in kFns must be unique and made of
// letters, digits and underscores, or GoogleTest refuses them.
std::string fnName(const ::testing::TestParamInfo<Fn>& i) { return i.param.name; }

// Empty fixture whose parameter is one row of kFns. A new row is therefore picked up by the TEST_P
// cases below without further changes, provided splitsOf and coloursOf also hold for its kind,
// pixel size and block rule.
class Encoder : public ::testing::TestWithParam<Fn> {};
INSTANTIATE_TEST_SUITE_P(All, Encoder, ::testing::ValuesIn(kFns), fnName);

TEST_P(Encoder, MatchesReferenceOverGeometries) {
    const Fn& f = GetParam();
    const std::vector<kit::Layout> layouts = kit::sweepLayouts();
    const size_t n = layouts.size();
    // The seed advances with each geometry, so sources differ between geometries but a failing one
    // repeats identically on the next run.
    uint64_t seed = 1;
    for (size_t li = 0; li < n; ++li)
        for (int h : kit::sweepHeights())
            for (int w : kit::sweepWidths(70)) {
                SCOPED_TRACE(kit::describe(w, h, layouts[li]));
                // Each plane its own layout, so that strides differ between planes.
                Frame got(f, w, h, layouts[li], layouts[(li + 1) % n], layouts[(li + 2) % n]);
                // The constructor takes three layouts, so the second chroma plane gets a fourth
                // one here. This has to come before the clear and before want is copied, so that
                // both frames share geometry and starting bytes.
                got.c2.reset(got.c2.rowBytes(), got.c2.height(), layouts[(li + 3) % n]);
                got.src.fillRandom(seed++);
                got.clearDestinations();
                // Copied before the run, want holds the cleared destinations. The reference then
                // fills in the converted samples, and whatever it leaves alone must still match in
                // got.
                Frame want = got;
                const StatusCode st = got.run(f, {w, h});
                // Workers have no minimum size. For a rejected size want stays as cleared, so the
                // frame comparison below also proves that a refused call wrote nothing.
                const bool accepted = f.worker || (w >= f.minW && h >= f.minH);
                if (accepted) ref::expected(f, got, w, h, want);
                if (!f.worker) {
                    EXPECT_EQ(st, accepted ? offGridStatus(f, w, h) : StatusBadSize);
                }
                ASSERT_TRUE(sameFrames(got, want));
            }
}

// Uniform colours whose two rules may differ: (Y, Cb, Cr) by the exact rule
// and by the block rule; -1 where a value is not stated.
struct ColourCase {
    // One colour with the samples each rule must give. The numbers are written out by hand instead
    // of computed, so they check the reference as well as the encoders.
    const char* what;
    ref::Rgb rgb;
    ref::Ycc exact, block;
};
// (0, 4, 209) is the entry where the two rules disagree in Y, Cb and Cr at once, each by one. That
// makes it usable as the single probe in ColumnsTakeTheirRule.
const ColourCase kTruncatingColours[] = {
    {"black", {0, 0, 0}, {16, 128, 128}, {16, 128, 128}},
    {"white", {255, 255, 255}, {235, 128, 128}, {235, 128, 128}},
    {"red", {255, 0, 0}, {82, 90, 240}, {82, 90, 240}},
    {"green", {0, 255, 0}, {145, 53, 34}, {145, 54, 34}},
    {"(1, 0, 0)", {1, 0, 0}, {-1, 127, -1}, {-1, 128, -1}},
    {"(0, 4, 209)", {0, 4, 209}, {38, 218, 111}, {39, 219, 112}},
    {"(0, 1, 51)", {0, 1, 51}, {22, -1, -1}, {21, -1, -1}},
    {"grey 39", {39, 39, 39}, {50, 128, 128}, {49, 128, 128}},
    {"grey 117", {117, 117, 117}, {117, 128, 128}, {116, 128, 128}},
};
// No entry here differs in all three samples. Grey 1 differs in luma alone (17 against 16), blue
// in chroma alone (240, 110 against 239, 109), which is why the column test needs two probes for
// this rule.
const ColourCase kRoundedColours[] = {
    {"black", {0, 0, 0}, {16, 128, 128}, {16, 128, 128}},
    {"white", {255, 255, 255}, {235, 128, 128}, {235, 128, 128}},
    {"grey 128", {128, 128, 128}, {126, 128, 128}, {126, 128, 128}},
    {"grey 1", {1, 1, 1}, {17, 128, 128}, {16, 128, 128}},
    {"red", {255, 0, 0}, {82, 90, 240}, {81, 90, 239}},
    {"green", {0, 255, 0}, {145, 53, 34}, {144, 53, 34}},
    {"blue", {0, 0, 255}, {41, 240, 110}, {41, 239, 109}},
    {"(10, 20, 30)", {10, 20, 30}, {32, 133, 123}, {31, 133, 122}},
};

std::vector<ColourCase> coloursOf(const Fn& f) {
    // The block rule alone selects the table. Byte order and plane layout play no part, since
    // colours are stated as r, g, b and fillColour does the placing.
    if (f.block == T) return {std::begin(kTruncatingColours), std::end(kTruncatingColours)};
    return {std::begin(kRoundedColours), std::end(kRoundedColours)};
}

// Y, Cb and Cr of the pixel at column x of row 0 and of its chroma sample.
ref::Ycc samplesAt(const Fn& f, const Frame& fr, int x) {
    const int y = fr.y.row(0)[x];
    switch (f.kind) {
        case Kind::TwoPlane420:
            // Interleaved chroma has one Cb, Cr byte pair for two columns, so clearing the low bit
            // of x gives the Cb byte: columns 16 and 17 both read bytes 16 and 17.
            return {y, fr.c1.row(0)[x & ~1], fr.c1.row(0)[(x & ~1) + 1]};
        case Kind::ThreePlane411:
            return {y, fr.c1.row(0)[x / 4], fr.c2.row(0)[x / 4]};
        case Kind::ThreePlane420:
            break;
    }
    const int p1 = fr.c1.row(0)[x / 2], p2 = fr.c2.row(0)[x / 2];
    // Functions that store Cr first have it in the first chroma plane. Swapping here lets callers
    // compare in the fixed order Y, Cb, Cr.
    return f.crFirst ? ref::Ycc{y, p2, p1} : ref::Ycc{y, p1, p2};
}

void expectSamples(const ref::Ycc& got, const ref::Ycc& want, const char* rule) {
    // Negative means the case states no value for this sample. Real samples are bytes and cannot
    // be negative, so nothing valid is skipped.
    if (want.y >= 0) {
        EXPECT_EQ(got.y, want.y) << rule << " luma";
    }
    if (want.cb >= 0) {
        EXPECT_EQ(got.cb, want.cb) << rule << " Cb";
    }
    if (want.cr >= 0) {
        EXPECT_EQ(got.cr, want.cr) << rule << " Cr";
    }
}

// The stated colours by both rules, through the reference and the function.
TEST_P(Encoder, ColoursByBothRules) {
    const Fn& f = GetParam();
    for (const ColourCase& c : coloursOf(f)) {
        SCOPED_TRACE(c.what);
        // The reference is held to the stated numbers before the encoder is. Without this, a
        // mistake shared by reference and encoder would pass the geometry sweep unnoticed.
        expectSamples(ref::uniform(Rule::Exact, c.rgb), c.exact, "reference exact");
        expectSamples(ref::uniform(f.block, c.rgb), c.block, "reference block");
        // One block, then one cell or group by the exact rule.
        const int w = f.blockQuantum + (f.kind == F411 ? 4 : 2);
        // The width is one block plus the smallest group: 18 for a quantum of 16, 10 for a quantum
        // of 8, and 20 for 4:1:1. Column 0 then falls under the block rule and column blockQuantum
        // is the first one under the exact rule.
        Frame fr(f, w, 2, {}, {}, {});
        fillColour(f, fr.src, w, c.rgb);
        fr.clearDestinations();
        fr.run(f, {w, 2});
        expectSamples(samplesAt(f, fr, 0), c.block, "block");
        expectSamples(samplesAt(f, fr, f.blockQuantum), c.exact, "exact");
    }
}

// Which columns take which rule: {width, end of the block rule, end of the
// converted columns}.
struct Split {
    // For {31, 16, 30}, columns 0 to 15 take the block rule, 16 to 29 the exact rule, and column
    // 30 has no partner and stays unwritten.
    int width, blockEnd, convertedEnd;
};
std::vector<Split> splitsOf(const Fn& f) {
    // blockEnd is the width rounded down to the block quantum, convertedEnd the width rounded down
    // to the group of 4 or 2. Width 22 in 4:1:1 gives 16 and 20, and width 7 has no block at all,
    // so its one group is exact.
    if (f.kind == F411)
        return {{22, 16, 20}, {7, 0, 4}, {4, 0, 4}, {32, 32, 32}, {36, 32, 36}, {51, 48, 48}};
    // Four-byte two-plane encoders work in blocks of 8, so width 30 has three blocks up to column
    // 24, where a quantum of 16 would stop at 16.
    if (f.kind == P2 && f.bpp == 4) return {{8, 8, 8}, {15, 8, 14}, {30, 24, 30}, {33, 32, 32}};
    if (f.kind == P2) return {{16, 16, 16}, {31, 16, 30}, {34, 32, 34}, {63, 48, 62}};
    return {{2, 0, 2},    {3, 0, 2},    {16, 16, 16}, {31, 16, 30}, {32, 32, 32}, {33, 32, 32},
            {34, 32, 34}, {48, 48, 48}, {50, 48, 50}, {51, 48, 50}, {63, 48, 62}};
}

TEST_P(Encoder, ColumnsTakeTheirRule) {
    const Fn& f = GetParam();
    // Colours whose rules differ in the components that are checked.
    struct Probe {
        ref::Rgb rgb;
        // These flags mark the samples in which the two rules give different values for this
        // colour. A sample on which they agree could not show which rule a column took.
        bool y, chroma;
    };
    const std::vector<Probe> probes =
        f.block == T ? std::vector<Probe>{{{0, 4, 209}, true, true}}
                     : std::vector<Probe>{{{1, 1, 1}, true, false}, {{0, 0, 255}, false, true}};
    for (const Split& s : splitsOf(f))
        for (const Probe& p : probes) {
            SCOPED_TRACE("width " + std::to_string(s.width));
            // An odd height leaves row 2 without a partner in 4:2:0, where it must stay unwritten,
            // while 4:1:1 converts all three rows.
            const int h = 3;
            Frame fr(f, s.width, h, {}, {}, {});
            fillColour(f, fr.src, s.width, p.rgb);
            fr.clearDestinations();
            fr.run(f, {s.width, h});
            const ref::Ycc block = ref::uniform(f.block, p.rgb),
                           exact = ref::uniform(Rule::Exact, p.rgb);
            // The equality and the flag must be opposites: luma differs between the rules exactly
            // when the probe claims it does. If the reference changed so that they agreed, the
            // column checks would pass without proving anything.
            ASSERT_NE(block.y == exact.y, p.y);
            const int rows = f.kind == F411 ? h : 2;
            // Maps a column to its expected samples. The zeros for columns past convertedEnd rely
            // on clearDestinations having left zeros there, and converted luma cannot be mistaken
            // for them because it is 16 or more.
            auto want = [&](int x) {
                return x < s.blockEnd ? block : x < s.convertedEnd ? exact : ref::Ycc{0, 0, 0};
            };
            if (p.y) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < s.width; ++x)
                        EXPECT_EQ(fr.y.row(y)[x], y < rows ? want(x).y : 0)
                            << "column " << x << " row " << y;
            }
            if (!p.chroma) continue;
            // Every byte of the chroma planes, off-grid samples and rows included.
            const int cellWidth = f.kind == F411 ? 4 : 2, chromaRows = f.kind == F411 ? h : 1;
            for (int y = 0; y < fr.c1.height(); ++y)
                for (int i = 0; i < int(fr.c1.rowBytes()); ++i) {
                    // Works back from a chroma byte to the first luma column of its group. In the
                    // interleaved plane byte 17 is sample 8, hence column 16, and being odd it
                    // holds Cr. In a 4:1:1 plane byte 4 is column 16.
                    const int sample = f.kind == P2 ? i / 2 : i;
                    const ref::Ycc c =
                        y < chromaRows ? want(sample * cellWidth) : ref::Ycc{0, 0, 0};
                    const bool cbHere = f.kind == P2 ? i % 2 == 0 : !f.crFirst;
                    EXPECT_EQ(fr.c1.row(y)[i], cbHere ? c.cb : c.cr)
                        << "byte " << i << " row " << y;
                    // The second planar chroma plane holds whichever component the first does not.
                    // The interleaved kind has both in c1, already checked above.
                    if (f.kind != P2) {
                        EXPECT_EQ(fr.c2.row(y)[i], cbHere ? c.cr : c.cb)
                            << "byte " << i << " row " << y;
                    }
                }
        }
}

// The fourth byte of four-byte pixels changes no output.
TEST(Enc420FourByte, FourthByteIsIgnored) {
    for (const Fn& f : kFns) {
        if (f.bpp != 4) continue;
        SCOPED_TRACE(f.name);
        // Width 77 reaches both rules and the leftover column in one call: blocks end at 64, or at
        // 72 for a quantum of 8, exact columns follow up to 76, and column 76 itself remains.
        const int w = 77, h = 6;
        Frame a(f, w, h, {}, {}, {});
        a.src.fillRandom(7);
        a.clearDestinations();
        Frame b = a;
        // Inverting the bits changes the fourth byte whatever its random value was, so every pixel
        // of b differs from a there and nowhere else.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.src.row(y)[4 * x + 3] ^= 0xFF;
        a.run(f, {w, h});
        b.run(f, {w, h});
        EXPECT_TRUE(kit::samePixels(a.y, b.y, w, h, 1));
        EXPECT_TRUE(kit::samePixels(a.c1, b.c1, int(a.c1.rowBytes()), a.c1.height(), 1));
        EXPECT_TRUE(kit::samePixels(a.c2, b.c2, int(a.c2.rowBytes()), a.c2.height(), 1));
    }
}

// Source and destinations end exactly after the last byte a call may touch,
// against an inaccessible page: any read or write past it faults. Then the
// source starts right after an inaccessible page: any read before it faults.
TEST_P(Encoder, TouchesNothingOutsideTheConvertedPart) {
    const Fn& f = GetParam();
    // A buffer placed against the page behind it cannot also catch reads before its start, so the
    // source is tried in both positions. The destinations stay against the page behind them in
    // both passes.
    for (bool sourceAtFront : {false, true})
        for (int h : {2, 3})
            for (int w = 1; w <= 70; ++w) {
                SCOPED_TRACE(kit::describe(w, h, {}));
                SCOPED_TRACE(sourceAtFront ? "source after a guard page" : "buffers before a guard page");
                const bool is411 = f.kind == F411;
                if (!f.worker && (w < f.minW || h < f.minH)) continue;
                // The part that is converted: width rounded down to the group, height rounded down
                // to row pairs for 4:2:0. Buffers are sized from these, while the call still
                // receives the full w and h.
                const int cols = is411 ? w & ~3 : w & ~1, rows = is411 ? h : h & ~1;
                // With no whole group nothing is converted, and the size formula below would give
                // a last row of zero bytes, so there is nothing to test.
                if (cols == 0) continue;
                // A buffer of rows rows of stride bytes whose last row ends after used bytes.
                auto bytes = [](int rws, int stride, int used) {
                    // Rows before the last take a full stride, the last one just its used bytes.
                    // For three-byte 4:2:0 at 5 by 3, that is two rows of stride 15 with 12 used:
                    // 15 + 12 = 27 bytes, so the fifth pixel of row 1 and the whole of row 2 lie
                    // outside.
                    return size_t(rws - 1) * stride + used;
                };
                const int sstride = w * f.bpp;
                kit::GuardedBuffer srcBuf(bytes(rows, sstride, cols * f.bpp));
                uint8_t* const src = sourceAtFront ? srcBuf.front() : srcBuf.data();
                kit::Rng(uint64_t(w)).fill(src, srcBuf.size());
                kit::GuardedBuffer y(bytes(rows, w, cols));
                const int crows = is411 ? h : rows / 2;
                // Bytes in one chroma row: a quarter of the columns for 4:1:1, half for planar
                // 4:2:0, and the full number for interleaved, where two components share the row.
                // The stride is w in each case.
                const int ccols = is411 ? cols / 4 : f.kind == P2 ? cols : cols / 2;
                kit::GuardedBuffer c1(bytes(crows, w, ccols)), c2(bytes(crows, w, ccols));
                const RegionSize size{w, h};
                // The status is not looked at, because a stray access ends the test by faulting.
                if (f.kind == P2) {
                    f.two(src, sstride, y.data(), w, c1.data(), w, size);
                } else {
                    uint8_t* const planes[3] = {y.data(), c1.data(), c2.data()};
                    const int32_t strides[3] = {w, w, w};
                    f.three(src, sstride, planes, strides, size);
                }
                // The last luma byte written is a real sample.
                EXPECT_GE(y.data()[y.size() - 1], 16);
            }
}

// A source stride of 2^30 puts rows 2 and 3 past 2^31 bytes: rows are
// addressed in 64-bit arithmetic.
TEST_P(Encoder, RowsBeyondTwoGibibytes) {
    const Fn& f = GetParam();
    // The stride itself fits int32_t. It is the product with the row number that overflows: row 2
    // starts at 2147483648, one more than the largest 32-bit signed value.
    const size_t stride = size_t(1) << 30;
    const int w = 40, h = 4;
    // Three strides reach the start of the last row, which then needs only its own pixels.
    const size_t span = 3 * stride + size_t(w * f.bpp);
    // Anonymous memory gets real pages when touched, and MAP_NORESERVE avoids reserving swap for
    // the whole span, so the test costs address space and a few pages rather than 3 GiB.
    void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) GTEST_SKIP() << "no address space for a 3 GiB mapping";
    auto* far = static_cast<uint8_t*>(m);
    Frame near(f, w, h, {}, {}, {});
    near.src.fillRandom(11);
    for (int y = 0; y < h; ++y)
        std::memcpy(far + size_t(y) * stride, near.src.row(y), size_t(w * f.bpp));
    near.clearDestinations();
    // Copied after the clear and before the run, so both frames start with equal destinations. Its
    // own source stays unused, as the calls below read from the far mapping.
    Frame viaFar = near;
    near.run(f, {w, h});
    // The same call with the far source (its stride does not fit 32 bits, so
    // it is passed as 2^30, and the planes likewise stay small).
    if (f.kind == P2) {
        f.two(far, int32_t(stride), viaFar.y.data(), viaFar.y.stride32(), viaFar.c1.data(),
              viaFar.c1.stride32(), {w, h});
    } else {
        uint8_t* const planes[3] = {viaFar.y.data(), viaFar.c1.data(), viaFar.c2.data()};
        const int32_t strides[3] = {viaFar.y.stride32(), viaFar.c1.stride32(),
                                    viaFar.c2.stride32()};
        f.three(far, int32_t(stride), planes, strides, {w, h});
    }
    // Both conversions are finished and the frames own their planes, so the mapping can go before
    // the comparison.
    munmap(m, span);
    EXPECT_TRUE(sameFrames(viaFar, near));
}

// ---- argument checks --------------------------------------------------------

struct Dest {
    kit::Plane y{64, 8}, c1{64, 8}, c2{64, 8};
    kit::Plane src{256, 8};
    // Members are initialised in declaration order, so the planes must stay declared above these
    // pointers. The pointers refer to this object's own planes, which is why Dest is passed by
    // reference.
    uint8_t* planes[3] = {y.data(), c1.data(), c2.data()};
    int32_t strides[3] = {64, 64, 64};
};

// Builds the argument cases shared by the three-plane encoders. planesBeforeSize says whether null
// plane entries are reported ahead of a bad size, and tooSmall holds the largest width and height
// still refused. The lambdas keep pointers into d, so d must outlive the returned list.
std::vector<kit::ArgCase> threePlaneCases(ref::ThreePlaneFn fn, Dest& d, bool planesBeforeSize,
                                          RegionSize tooSmall, bool is411) {
    const uint8_t* s = d.src.data();
    uint8_t* const* p = d.planes;
    const int32_t* st = d.strides;
    auto without = [&d](int k) {
        std::vector<uint8_t*> v(d.planes, d.planes + 3);
        v[size_t(k)] = nullptr;
        return v;
    };
    // Several cases carry two errors at once, because the status returned then shows which check
    // runs first. A null source with size 0 by 0 must report the pointer.
    std::vector<kit::ArgCase> cases = {
        {"null src, bad size",
         [=] {
             return fn(nullptr, 256, p, st, {0, 0});
         },
         StatusNullPointer},
        {"null dst, bad size",
         [=] {
             return fn(s, 256, nullptr, st, {0, 0});
         },
         StatusNullPointer},
        {"width too small",
         [=] {
             return fn(s, 256, p, st, {tooSmall.width, 8});
         },
         StatusBadSize},
        {"height too small",
         [=] {
             return fn(s, 256, p, st, {8, tooSmall.height});
         },
         StatusBadSize},
        {"negative width",
         [=] {
             return fn(s, 256, p, st, {-4, 8});
         },
         StatusBadSize},
        {"negative height",
         [=] {
             return fn(s, 256, p, st, {8, -2});
         },
         StatusBadSize},
        {"null strides, bad size",
         [=] {
             // The stride array is the exception to pointers first: with a bad size the size is
             // reported, and a null array shows up only once the size is valid, as in the next
             // case.
             return fn(s, 256, p, nullptr, {0, 8});
         },
         StatusBadSize},
        {"null strides",
         [=] {
             return fn(s, 256, p, nullptr, {8, 8});
         },
         StatusNullPointer},
    };
    if (is411)
        cases.push_back({"width 3 before height 0",
                         [=] {
                             return fn(s, 256, p, st, {3, 0});
                         },
                         StatusBadSize});
    for (int k = 0; k < 3; ++k) {
        // The lambdas below capture this vector by value, so its data stays valid after the loop
        // moves on and when the case is finally run.
        const std::vector<uint8_t*> v = without(k);
        const std::string what = "null plane " + std::to_string(k);
        cases.push_back({what,
                         [=] {
                             return fn(s, 256, v.data(), st, {8, 8});
                         },
                         StatusNullPointer});
        cases.push_back({what + ", bad size",
                         [=] {
                             return fn(s, 256, v.data(), st, {0, 8});
                         },
                         planesBeforeSize ? StatusNullPointer : StatusBadSize});
    }
    return cases;
}

TEST(Enc420Args, PlanarEncodersCheckPointersThenSize) {
    const ref::ThreePlaneFn fns420[] = {vokiBGRToYCbCr420_8u_C3P3R, vokiBGRToYCbCr420_8u_AC4P3R,
                                        vokiBGRToYCrCb420_8u_C3P3R, vokiBGRToYCrCb420_8u_AC4P3R,
                                        vokiRGBToYCrCb420_8u_AC4P3R};
    for (ref::ThreePlaneFn fn : fns420) {
        Dest d;
        // These functions need at least 2 by 2, so 1 is the largest refused value in either
        // dimension.
        kit::expectArgChecks(threePlaneCases(fn, d, true, {1, 1}, false), {&d.y, &d.c1, &d.c2});
    }
    for (ref::ThreePlaneFn fn : {vokiBGRToYCbCr411_8u_C3P3R, vokiBGRToYCbCr411_8u_AC4P3R}) {
        Dest d;
        // 4:1:1 needs a whole group of four columns but just one row, hence 3 and 0.
        kit::expectArgChecks(threePlaneCases(fn, d, true, {3, 0}, true), {&d.y, &d.c1, &d.c2});
    }
}

TEST(Enc420Args, RgbThreePlaneChecksSizeBeforePlanes) {
    Dest d;
    // With false for planesBeforeSize, a null plane entry together with a bad size must give
    // StatusBadSize. A null source or null plane array still comes ahead of the size.
    kit::expectArgChecks(threePlaneCases(vokiRGBToYCbCr420_8u_C3P3R, d, false, {0, 0}, false),
                         {&d.y, &d.c1, &d.c2});
}

TEST(Enc420Args, TwoPlaneEncodersCheckPointersThenSize) {
    for (ref::TwoPlaneFn fn : {vokiRGBToYCbCr420_8u_C3P2R, vokiBGRToYCbCr420_8u_C3P2R,
                               vokiRGBToYCbCr420_8u_C4P2R, vokiBGRToYCbCr420_8u_AC4P2R}) {
        Dest d;
        const uint8_t* s = d.src.data();
        uint8_t *y = d.y.data(), *c = d.c1.data();
        // The pointer cases are paired with an empty region to fix the order: for these functions
        // source, luma and chroma are each reported before the size.
        kit::expectArgChecks(
            {
                {"null luma, bad size",
                 [=] {
                     return fn(s, 256, nullptr, 64, c, 64, {0, 0});
                 },
                 StatusNullPointer},
                {"null chroma, bad size",
                 [=] {
                     return fn(s, 256, y, 64, nullptr, 64, {0, 0});
                 },
                 StatusNullPointer},
                {"null src, zero width",
                 [=] {
                     return fn(nullptr, 256, y, 64, c, 64, {0, 4});
                 },
                 StatusNullPointer},
                {"zero width",
                 [=] {
                     return fn(s, 256, y, 64, c, 64, {0, 4});
                 },
                 StatusBadSize},
                {"zero height",
                 [=] {
                     return fn(s, 256, y, 64, c, 64, {4, 0});
                 },
                 StatusBadSize},
                {"negative width",
                 [=] {
                     return fn(s, 256, y, 64, c, 64, {-1, 4});
                 },
                 StatusBadSize},
            },
            {&d.y, &d.c1});
    }
}

// Regions one pixel wide or high pass the checks, write nothing and warn.
TEST(Enc420Args, OnePixelRegionsWarnAndWriteNothing) {
    for (const Fn& f : kFns) {
        // Functions with a minimum of 2 or 4 columns refuse these regions outright, and workers
        // return no status of their own, so both are left out.
        if (f.worker || f.minW > 1) continue;
        SCOPED_TRACE(f.name);
        for (RegionSize s : {RegionSize{1, 5}, RegionSize{6, 1}, RegionSize{1, 1}}) {
            // The frame is 8 by 8, larger than the region passed, so an encoder that wrongly
            // rounded up to a whole cell would write into planes that are checked.
            Frame fr(f, 8, 8, {}, {}, {});
            fr.src.fillRandom(3);
            fr.clearDestinations();
            EXPECT_EQ(fr.run(f, s), StatusSizeNotMultiple);
            EXPECT_TRUE(fr.y.unchanged());
            EXPECT_TRUE(fr.c1.unchanged());
            EXPECT_TRUE(fr.c2.unchanged());
        }
    }
}

// The 4:1:1 example row: 22 pure green pixels.
TEST(Enc411, GreenRowOfTwentyTwo) {
    const Fn& f = kFns[6];
    // The row is picked by position, so this stops the test if an entry is inserted or moved in
    // kFns.
    ASSERT_STREQ(f.name, "BGRToYCbCr411_8u_C3P3R");
    Frame fr(f, 22, 1, {}, {}, {});
    fillColour(f, fr.src, 22, {0, 255, 0});
    fr.clearDestinations();
    EXPECT_EQ(fr.run(f, {22, 1}), StatusSizeNotMultiple);
    // Green luma is 145 by both rules, so this line shows where conversion ends (column 20), not
    // which rule was used.
    for (int x = 0; x < 22; ++x) EXPECT_EQ(fr.y.row(0)[x], x < 20 ? 145 : 0) << x;
    // The four samples of the 16-column block give 54, the exact group at columns 16 to 19 gives
    // 53, and the sixth sample would need columns 20 to 23, so it stays 0.
    const int cb[6] = {54, 54, 54, 54, 53, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fr.c1.row(0)[i], cb[i]) << i;
        EXPECT_EQ(fr.c2.row(0)[i], i < 5 ? 34 : 0) << i;
    }
}

// Workers accept empty regions and write nothing.
TEST(Enc420Workers, EmptyRegionsWriteNothing) {
    for (const Fn& f : kFns) {
        if (!f.worker) continue;
        SCOPED_TRACE(f.name);
        // An empty width, an empty height and both together are tried separately, since a loop
        // that copes with no rows may still touch a column when the width is zero.
        for (RegionSize s : {RegionSize{0, 6}, RegionSize{6, 0}, RegionSize{0, 0}}) {
            Frame fr(f, 8, 8, {}, {}, {});
            fr.clearDestinations();
            fr.run(f, s);
            EXPECT_TRUE(fr.y.unchanged());
            EXPECT_TRUE(fr.c1.unchanged());
            EXPECT_TRUE(fr.c2.unchanged());
        }
    }
}

}  // namespace
