// BT.601 4:2:0 decoders: every function against a scalar reference of its
// documented arithmetic and column map, byte for byte, over widths, heights
// and memory layouts; worked examples; argument checks; guard pages.
#include <sys/mman.h>

#include <algorithm>
#include <ostream>
#include <cstring>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "ycbcr/coefficients.h"
#include "ycbcr/dec420_simd.h"

namespace {

namespace ycc = vok::ycc;

// ------------------------------------------------------------ reference

// floor(p / 512), written out so as not to lean on the shift of a negative.
int floor512(int p) { return p >= 0 ? p / 512 : -((-p + 511) / 512); }
// One product brought down by 512 and floored on its own, before the terms are added. A product of
// -1 becomes -1 and not 0, and -513 becomes -2, so the order of flooring and adding can change a
// result by one.
int term(int a, int k) { return floor512(a * k); }
// Saturates before narrowing: 256 becomes 255, where a bare cast would wrap it to 0.
uint8_t clampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The ways a pixel can be computed. They differ in where precision is dropped and in whether a
// half is added before the last shift, so the same sample can come out one apart. decodePixel
// handles three of them in its default branch and gives the others a case of their own.
enum class Rule { Q12Rounded, Q13Rounded, Q12Truncated, Q12Folded, Exact, Q12Scalar };

struct Rgb {
    int r, g, b;
};

// The three channels of one pixel under a rule, saturated.
Rgb decodePixel(Rule rule, int y, int cb, int cr) {
    // Offsets are taken off the samples first, so black (16) and neutral chroma (128) become zero.
    // The folded rule does not use these three values.
    const int d = y - 16, u = cb - 128, v = cr - 128;
    int r = 0, g = 0, b = 0;
    switch (rule) {
    case Rule::Exact: {
        // Full products are summed and rounded once, 32768 being half of 2^16. The green chroma
        // terms are added here but subtracted in the other rules, so the signs belong to the table
        // and tables cannot be exchanged between cases.
        const auto& s = ycc::Bt601StudioInverse;
        r = (s.luma * d + s.crR * v + 32768) >> 16;
        g = (s.luma * d + s.cbG * u + s.crG * v + 32768) >> 16;
        b = (s.luma * d + s.cbB * u + 32768) >> 16;
        break;
    }
    case Rule::Q12Scalar: {
        // Sums the full products and shifts once by 12 with no half added, so the result is
        // floored. Q12Truncated floors each product first, which is why the two can differ: Y 100,
        // Cb 60, Cr 200 gives green 65 here and 66 there.
        const auto& s = ycc::Bt601StudioInverseQ12;
        r = (s.luma * d + s.crR * v) >> 12;
        g = (s.luma * d - s.cbG * u - s.crG * v) >> 12;
        b = (s.luma * d + s.cbB * u) >> 12;
        break;
    }
    case Rule::Q12Folded: {
        const auto& s = ycc::Bt601StudioInverseQ12Folded;
        // Raw samples go into the products, and the offsets for 16 and 128 are taken out
        // afterwards through offR, offG and offB. The floors therefore act on other products than
        // in the rounded rule, and neutral input need not give three equal channels.
        const int yF = term(y, s.luma);
        const int rF = term(cr, s.crR) - s.offR;
        const int gF = term(cb, s.cbG) + term(cr, s.crG) - s.offG;
        const int bF = term(cb, s.cbB) - s.offB;
        // gF is subtracted while rF and bF are added, so the green offset works with the opposite
        // sign.
        r = (yF + rF) >> 3, g = (yF - gF) >> 3, b = (yF + bF) >> 3;
        break;
    }
    default: {
        const bool q13 = rule == Rule::Q13Rounded;
        const auto& s = q13 ? ycc::Bt601StudioInverseQ13 : ycc::Bt601StudioInverseQ12;
        // The half that makes the last shift round to nearest: 8 of 16 for Q13, 4 of 8 for Q12.
        // Q12Truncated adds nothing and so rounds down.
        const int round = rule == Rule::Q12Truncated ? 0 : q13 ? 8 : 4;
        // Each term has already lost 9 bits, so 4 more complete the 13 of Q13 and 3 more the 12 of
        // Q12.
        const int shift = q13 ? 4 : 3;
        const int yT = term(d, s.luma);
        r = (yT + term(v, s.crR) + round) >> shift;
        // The two green terms are floored separately, added, and then subtracted from luma.
        // Subtracting them one by one before flooring would round the other way.
        g = (yT - (term(u, s.cbG) + term(v, s.crG)) + round) >> shift;
        b = (yT + term(u, s.cbB) + round) >> shift;
    }
    }
    // Saturation comes last, after the shift, so sums below 0 or above 255 are allowed in between.
    return {clampByte(r), clampByte(g), clampByte(b)};
}

// ------------------------------------------------------------ functions

enum class Source { ThreePlane, TwoPlane };

// Buffers of one call: luma, chroma plane(s) (c1 alone holds the pairs of a
// two-plane source), destination.
struct Args {
    const uint8_t *y, *c1, *c2;
    int32_t ys, c1s, c2s;
    uint8_t* d;
    int32_t ds;
};
using Call = StatusCode (*)(const Args&, RegionSize, uint8_t alpha);

// One row of the function table. It holds what reference() needs to predict the output, and the
// adapter through which the tests call the function. kFns fills the fields by position, so a
// change of their order must be made there too.
struct Fn {
    const char* name;
    Source source;
    bool crFirst;  // plane 1 (or the first byte of a pair) is Cr
    int channels;
    bool bgr;
    // Equal values mean that the column position has no effect on the result; twoRuleFns uses this
    // to choose its functions.
    Rule vector, tail;
    int (*vectorColumns)(int width);  // leading columns taken by the vector rule
    // Odd pixels take the mean of their own cell's chroma and the next cell's; otherwise both
    // pixels of a cell share one sample.
    bool interpolate;
    bool sizeFirst;  // two-plane forms that test the size before the pointers
    Call call;
};

// Whole blocks of 16 columns: width 63 gives 48, width 14 gives 0.
int columns16(int w) { return 16 * (w / 16); }
// Whole blocks of 8 columns: width 15 gives 8, width 6 gives 0.
int columns8(int w) { return 8 * (w / 8); }
int allColumns(int w) { return w; }
// A block of 8 cells counts only when another cell follows it, because its last odd pixel averages
// with that neighbour. Width 16 has 8 cells and gives 7 / 8 = 0 blocks; width 18 has 9 cells and
// gives one block, 16 columns.
int columnsInterp(int w) { return w / 2 > 0 ? 16 * ((w / 2 - 1) / 8) : 0; }

// Adapters that turn the common Args into the argument list of one function. The lambdas capture
// nothing, which is what lets them convert to the plain function pointer Call. The plane and
// stride arrays live only for the length of the call. Three-channel forms drop the alpha argument.
#define P3C3(f) [](const Args& a, RegionSize s, uint8_t) {                              \
    const uint8_t* const p[3] = {a.y, a.c1, a.c2};                                      \
    const int32_t st[3] = {a.ys, a.c1s, a.c2s};                                         \
    return f(p, st, a.d, a.ds, s);                                                      \
}
#define P3C4(f) [](const Args& a, RegionSize s, uint8_t al) {                           \
    const uint8_t* const p[3] = {a.y, a.c1, a.c2};                                      \
    const int32_t st[3] = {a.ys, a.c1s, a.c2s};                                         \
    return f(p, st, a.d, a.ds, s, al);                                                  \
}
// Two-plane forms take the planes as single pointers, with c1 holding the chroma pairs; c2 and its
// stride are not used.
#define P2C3(f) [](const Args& a, RegionSize s, uint8_t) { return f(a.y, a.ys, a.c1, a.c1s, a.d, a.ds, s); }
#define P2C4(f) [](const Args& a, RegionSize s, uint8_t al) { return f(a.y, a.ys, a.c1, a.c1s, a.d, a.ds, s, al); }

// The rules and column maps given here are the expectations of the tests, not values read from the
// library. A changed block size or rounding in a decoder needs a matching change in its row.
const Fn kFns[] = {
    {"YCbCr420ToRGB_8u_P3C3R", Source::ThreePlane, false, 3, false, Rule::Q12Rounded, Rule::Exact, columns16, false, false, P3C3(vokiYCbCr420ToRGB_8u_P3C3R)},
    {"YCbCr420ToBGR_8u_P3C3R", Source::ThreePlane, false, 3, true, Rule::Q12Rounded, Rule::Exact, columns16, false, false, P3C3(vokiYCbCr420ToBGR_8u_P3C3R)},
    {"YCbCr420ToRGB_8u_P2C3R", Source::TwoPlane, false, 3, false, Rule::Q12Rounded, Rule::Exact, columns16, false, false, P2C3(vokiYCbCr420ToRGB_8u_P2C3R)},
    {"YCbCr420ToBGR_8u_P2C3R", Source::TwoPlane, false, 3, true, Rule::Q12Rounded, Rule::Exact, columns16, false, false, P2C3(vokiYCbCr420ToBGR_8u_P2C3R)},
    {"YCrCb420ToRGB_8u_P2C3R", Source::TwoPlane, true, 3, false, Rule::Q12Rounded, Rule::Exact, columns16, false, false, P2C3(vokiYCrCb420ToRGB_8u_P2C3R)},
    {"YCrCb420ToBGR_8u_P2C3R", Source::TwoPlane, true, 3, true, Rule::Q12Rounded, Rule::Exact, columns16, false, false, P2C3(vokiYCrCb420ToBGR_8u_P2C3R)},
    {"YCrCb420ToRGB_8u_P3C4R", Source::ThreePlane, true, 4, false, Rule::Q13Rounded, Rule::Exact, columns8, false, false, P3C4(vokiYCrCb420ToRGB_8u_P3C4R)},
    {"YCbCr420ToBGR_8u_P3C4R", Source::ThreePlane, false, 4, true, Rule::Q12Folded, Rule::Q12Folded, allColumns, false, false, P3C4(vokiYCbCr420ToBGR_8u_P3C4R)},
    {"YCrCb420ToBGR_Filter_8u_P3C4R", Source::ThreePlane, true, 4, true, Rule::Q12Truncated, Rule::Q12Scalar, columnsInterp, true, false, P3C4(vokiYCrCb420ToBGR_Filter_8u_P3C4R)},
    {"YCbCr420ToBGR_8u_P2C4R", Source::TwoPlane, false, 4, true, Rule::Q12Rounded, Rule::Exact, columns16, false, false, P2C4(vokiYCbCr420ToBGR_8u_P2C4R)},
    {"YCbCr420ToRGB_8u_P2C4R", Source::TwoPlane, false, 4, false, Rule::Q12Rounded, Rule::Exact, columns16, false, false, P2C4(vokiYCbCr420ToRGB_8u_P2C4R)},
    {"YCrCb420ToRGB_8u_P2C4R", Source::TwoPlane, true, 4, false, Rule::Q12Rounded, Rule::Exact, columns16, false, true, P2C4(vokiYCrCb420ToRGB_8u_P2C4R)},
    {"YCrCb420ToBGR_8u_P2C4R", Source::TwoPlane, true, 4, true, Rule::Q12Rounded, Rule::Exact, columns16, false, true, P2C4(vokiYCrCb420ToBGR_8u_P2C4R)},
};

void PrintTo(const Fn& f, std::ostream* os) { *os << f.name; }

// Looks a function up by its name in kFns. An unknown name records a failure and returns the first
// row, so the caller still holds a valid reference and the test ends as failed.
const Fn& fnNamed(const std::string& name) {
    for (const Fn& f : kFns)
        if (name == f.name) return f;
    ADD_FAILURE() << "no function " << name;
    return kFns[0];
}

// ------------------------------------------------------------ images

// A source image of width x height in the layout of a function: luma plane,
// then one chroma plane per plane of the source (at least one byte wide and
// high, so that empty regions still have a buffer).
struct Image {
    // cells and chromaRows round down, so an odd last column or row has no chroma of its own. The
    // reference leaves such pixels as they were.
    int width, height, cells, chromaRows;
    kit::Plane luma, c1, c2;

    Image(const Fn& f, int w, int h, const kit::Layout& l)
        : width(w), height(h), cells(w / 2), chromaRows(h / 2) {
        // Only the buffers are widened to one cell and one row; the counts above may stay 0, so
        // the reference writes nothing for a 1-pixel-wide image.
        const int n = std::max(cells, 1), rows = std::max(chromaRows, 1);
        luma.reset(size_t(w), h, l);
        kit::Layout l2 = l;
        l2.padBytes += 7;  // a stride of its own for the second chroma plane
        if (f.source == Source::ThreePlane) {
            c1.reset(size_t(n), rows, l);
            c2.reset(size_t(n), rows, l2);
        } else {
            // c2 is left as constructed for a two-plane source, and the other methods take a zero
            // rowBytes() as the sign that there is no second chroma plane.
            c1.reset(size_t(2 * n), rows, l);
        }
    }
    // The planes draw from the caller's generator in a fixed order, so one seed gives the same
    // images in each run and successive images differ.
    void fillRandom(kit::Rng& rng) {
        luma.fillRandom(rng);
        c1.fillRandom(rng);
        if (c2.rowBytes()) c2.fillRandom(rng);
    }
    // Every pixel Y, every cell Cb, Cr.
    void fillUniform(const Fn& f, uint8_t y, uint8_t cb, uint8_t cr) {
        luma.fillRegion(y);
        if (f.source == Source::ThreePlane) {
            // crFirst decides which plane gets which value, so callers always pass Cb before Cr
            // whatever the layout of the function.
            c1.fillRegion(f.crFirst ? cr : cb);
            c2.fillRegion(f.crFirst ? cb : cr);
        } else {
            for (int i = 0; i < c1.height(); ++i)
                for (size_t j = 0; j + 1 < c1.rowBytes(); j += 2) {
                    c1.row(i)[j] = f.crFirst ? cr : cb;
                    c1.row(i)[j + 1] = f.crFirst ? cb : cr;
                }
        }
    }
    // Cb and Cr of cell k of chroma row i.
    void sample(const Fn& f, int i, int k, int& cb, int& cr) const {
        // Undoes the layout of the function: a is the first plane or first byte of the pair, b the
        // second, and crFirst tells which of them is Cr. The reference can then ignore how the
        // source is stored.
        if (f.source == Source::ThreePlane) {
            const int a = c1.row(i)[k], b = c2.row(i)[k];
            cb = f.crFirst ? b : a;
            cr = f.crFirst ? a : b;
        } else {
            const int a = c1.row(i)[2 * k], b = c1.row(i)[2 * k + 1];
            cb = f.crFirst ? b : a;
            cr = f.crFirst ? a : b;
        }
    }
    Args args(kit::Plane& dst) {
        // A two-plane source passes a null c2 with stride 0; its adapters never look at them.
        return {luma.data(), c1.data(), c2.rowBytes() ? c2.data() : nullptr,
                luma.stride32(), c1.stride32(), c2.rowBytes() ? c2.stride32() : 0,
                dst.data(), dst.stride32()};
    }
};

// What f must leave in dst (which holds the destination before the call).
void reference(const Fn& f, const Image& img, kit::Plane& dst, uint8_t alpha) {
    // The column map takes the full width while the loops cover only whole cells. For width 15 the
    // loop ends at column 13, and the block of 8 columns still comes from 15.
    const int n = img.cells, vecColumns = f.vectorColumns(img.width);
    // Stops at the last full pair of rows and columns. What lies beyond keeps the bytes dst had
    // before, which is how an odd edge is expected to stay untouched.
    for (int y = 0; y < 2 * img.chromaRows; ++y)
        for (int x = 0; x < 2 * n; ++x) {
            const int k = x / 2;
            int cb, cr;
            img.sample(f, y / 2, k, cb, cr);
            // The last cell has no right neighbour, so its odd pixel keeps the cell's own chroma.
            if (f.interpolate && (x & 1) && k + 1 < n) {
                int cbNext, crNext;
                img.sample(f, y / 2, k + 1, cbNext, crNext);
                // The mean rounds a half up: samples 100 and 201 give 302 >> 1 = 151.
                cb = (cb + cbNext + 1) >> 1;
                cr = (cr + crNext + 1) >> 1;
            }
            // The column alone picks the rule; the row has no influence.
            const Rgb p = decodePixel(x < vecColumns ? f.vector : f.tail, img.luma.row(y)[x], cb, cr);
            uint8_t* d = dst.row(y) + f.channels * x;
            d[0] = uint8_t(f.bgr ? p.b : p.r);
            d[1] = uint8_t(p.g);
            d[2] = uint8_t(f.bgr ? p.r : p.b);
            if (f.channels == 4) d[3] = alpha;
        }
}

// An odd width or height is reported but is not a refusal: the even part is still converted, and
// checkAgainstReference compares it in that case too. Sizes of zero or less are not covered here.
StatusCode expectedStatus(int w, int h) {
    return (w % 2 || h % 2) ? StatusSizeNotMultiple : StatusOk;
}

// Runs f on img and compares the whole destination region (converted or
// not) and its surroundings with the reference.
void checkAgainstReference(const Fn& f, Image& img, const kit::Layout& dstLayout, kit::Rng& rng) {
    kit::Plane dst(size_t(img.width * f.channels), img.height, dstLayout);
    // Random bytes beforehand make an unconverted edge visible: a decoder that writes there, or
    // zeroes it, no longer matches.
    dst.fillRandom(rng);
    kit::Plane want(size_t(img.width * f.channels), img.height);
    // want starts as a copy of the destination and has its own default layout, so pixels that the
    // reference skips still compare equal across different strides.
    want.copyRegionFrom(dst);
    // The snapshot has to follow the fill and come before the call, since outsideUnchanged()
    // measures the padding against it.
    dst.snapshot();
    const uint8_t alpha = uint8_t(rng.next32());
    reference(f, img, want, alpha);
    ASSERT_EQ(f.call(img.args(dst), {img.width, img.height}, alpha),
              expectedStatus(img.width, img.height));
    // Takes in the whole width and height, so the odd last column and row are compared along with
    // the converted part.
    EXPECT_TRUE(kit::samePixels(dst, want, img.width, img.height, f.channels));
    EXPECT_TRUE(dst.outsideUnchanged());
}

class Decoder : public ::testing::TestWithParam<Fn> {};

TEST_P(Decoder, MatchesReferenceOnRandomImages) {
    const Fn& f = GetParam();
    // One generator runs through the whole sweep, so each geometry gets fresh pixels, yet a
    // failure repeats on the next run.
    kit::Rng rng(0x420 + uint64_t(f.channels));
    kit::forEachGeometry(kit::sweepWidths(), kit::sweepHeights(), kit::sweepLayouts(),
                         [&](int w, int h, const kit::Layout& l) {
                             Image img(f, w, h, l);
                             img.fillRandom(rng);
                             checkAgainstReference(f, img, l, rng);
                         });
}

// Uniform colours on which the vector and the tail rule of a function
// differ: a column given the wrong rule shows in every row.
// Functions whose columns take two different rules.
class TwoRuleDecoder : public ::testing::TestWithParam<Fn> {};

// Random images may hide a wrong block boundary when both rules agree on a pixel. Here the whole
// image has a colour on which they disagree, so a boundary moved by one block changes many
// columns.
TEST_P(TwoRuleDecoder, ColumnMapOnColoursWhereTheRulesDiffer) {
    const Fn& f = GetParam();
    struct Colour {
        uint8_t y, cb, cr;
    };
    std::vector<Colour> colours;
    // Collects at most three colours by walking a coarse grid. Cr is 255 - Cb, so the two chroma
    // samples lie on opposite sides of neutral.
    for (int y = 16; y < 240 && colours.size() < 3; y += 7)
        for (int c = 20; c < 240 && colours.size() < 3; c += 37) {
            const Rgb a = decodePixel(f.vector, y, c, 255 - c), b = decodePixel(f.tail, y, c, 255 - c);
            // One differing channel is enough, since all channels are compared later.
            if (a.r != b.r || a.g != b.g || a.b != b.b)
                colours.push_back({uint8_t(y), uint8_t(c), uint8_t(255 - c)});
        }
    // Without this check an empty list would skip the loop below, and the test would pass having
    // compared nothing.
    ASSERT_FALSE(colours.empty());
    kit::Rng rng(7);
    for (const Colour& c : colours)
        kit::forEachGeometry(kit::sweepWidths(), {2, 3}, {kit::Layout{}},
                             [&](int w, int h, const kit::Layout& l) {
                                 Image img(f, w, h, l);
                                 img.fillUniform(f, c.y, c.cb, c.cr);
                                 checkAgainstReference(f, img, l, rng);
                             });
}

// Source planes and destination end against inaccessible pages: no byte
// past the last one the region needs is read or written.
TEST_P(Decoder, StaysInsideTightBuffers) {
    const Fn& f = GetParam();
    kit::Rng rng(11);
    for (int h : {2, 3})
        for (int w = 2; w <= 72; ++w) {
            SCOPED_TRACE(kit::describe(w, h, {}));
            // The chroma buffers are sized from the halves rounded down. For 3 rows there is a
            // single chroma row, so a read of a second one would leave the buffer.
            const int n = w / 2, m = h / 2;
            const int chromaBytes = f.source == Source::ThreePlane ? n : 2 * n;
            kit::GuardedImage luma(size_t(w), h), c1(size_t(chromaBytes), m), c2(size_t(n), m),
                dst(size_t(w * f.channels), h);
            rng.fill(luma.data(), luma.bytes());
            rng.fill(c1.data(), c1.bytes());
            rng.fill(c2.data(), c2.bytes());
            const Args a = {luma.data(), c1.data(), c2.data(), luma.stride32(), c1.stride32(),
                            c2.stride32(), dst.data(), dst.stride32()};
            // Only the status is looked at; a stray access ends the test by faulting, and the
            // pixel values are covered by the random images.
            EXPECT_EQ(f.call(a, {w, h}, 9), expectedStatus(w, h));
        }
}

std::string fnName(const ::testing::TestParamInfo<Fn>& i) { return i.param.name; }
// Leaves out functions with the same rule for all columns. For those no colour could tell the
// rules apart, and the check for an empty colour list would fail.
std::vector<Fn> twoRuleFns() {
    std::vector<Fn> v;
    for (const Fn& f : kFns)
        if (f.vector != f.tail) v.push_back(f);
    return v;
}
INSTANTIATE_TEST_SUITE_P(Bt601Dec420, Decoder, ::testing::ValuesIn(kFns), fnName);
INSTANTIATE_TEST_SUITE_P(Bt601Dec420, TwoRuleDecoder, ::testing::ValuesIn(twoRuleFns()), fnName);

// ------------------------------------------------------------ worked examples

// Decodes a uniform W x 2 image and returns pixel x of row 0 (B, G, R order
// for BGR forms).
std::vector<uint8_t> uniformPixel(const Fn& f, int w, uint8_t y, uint8_t cb, uint8_t cr, int x,
                                  uint8_t alpha = 200) {
    // x must lie in the converted part, below 2 * (w / 2): with width 63 the last usable column is
    // 61. Further right the result would be whatever the destination held before.
    Image img(f, w, 2, {});
    img.fillUniform(f, y, cb, cr);
    kit::Plane dst(size_t(w * f.channels), 2);
    EXPECT_EQ(f.call(img.args(dst), {w, 2}, alpha), expectedStatus(w, 2));
    const uint8_t* p = dst.row(0) + f.channels * x;
    return std::vector<uint8_t>(p, p + f.channels);
}

// Takes int literals and narrows them to bytes, so expected values must be within 0 to 255.
std::vector<uint8_t> px(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

TEST(Dec420Examples, GreyEightyDependsOnTheColumnsRule) {
    // Y 80 neutral: 75 by Bt601StudioInverseQ12 + 4, 74 by the exact rule.
    struct Case {
        // want is a single number because neutral chroma adds nothing, so the three channels are
        // equal under both rules used here.
        int width, x, want;
    };
    // The cases sit on both sides of each block boundary. Width 63 has 48 block columns, so 47
    // gives 75 and 48 gives 74; width 2100 has 131 blocks, so the change falls between 2095 and
    // 2096.
    const Case cases[] = {{14, 0, 74}, {14, 13, 74}, {16, 0, 75}, {16, 15, 75}, {48, 47, 75},
                          {63, 47, 75}, {63, 48, 74}, {63, 61, 74}, {70, 63, 75}, {70, 64, 74},
                          {2100, 2095, 75}, {2100, 2096, 74}, {2, 0, 74}};
    for (const char* name : {"YCbCr420ToRGB_8u_P3C3R", "YCrCb420ToBGR_8u_P2C3R",
                             "YCbCr420ToRGB_8u_P2C4R", "YCrCb420ToBGR_8u_P2C4R"}) {
        const Fn& f = fnNamed(name);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " width " + std::to_string(c.width) + " x " +
                         std::to_string(c.x));
            const auto p = uniformPixel(f, c.width, 80, 128, 128, c.x);
            EXPECT_EQ(p[0], c.want);
            EXPECT_EQ(p[1], c.want);
            EXPECT_EQ(p[2], c.want);
        }
    }
}

TEST(Dec420Examples, ReplicatedChromaColours) {
    const Fn& rgb = fnNamed("YCbCr420ToRGB_8u_P3C3R");
    EXPECT_EQ(uniformPixel(rgb, 32, 235, 128, 128, 3), px({255, 255, 255}));
    // Width 4 has no block of 16, so this repeats the line above through the exact rule; white is
    // 255 under both.
    EXPECT_EQ(uniformPixel(rgb, 4, 235, 128, 128, 3), px({255, 255, 255}));
    EXPECT_EQ(uniformPixel(rgb, 32, 16, 128, 128, 3), px({0, 0, 0}));
    // Blue falls below zero for this colour and is saturated to 0.
    EXPECT_EQ(uniformPixel(rgb, 32, 100, 60, 200, 0), px({213, 66, 0}));
    EXPECT_EQ(uniformPixel(rgb, 2, 100, 60, 200, 0), px({213, 66, 0}));
    // Same colour as above in B, G, R order, followed by the alpha passed to the call.
    const Fn& bgra = fnNamed("YCbCr420ToBGR_8u_P2C4R");
    EXPECT_EQ(uniformPixel(bgra, 32, 100, 60, 200, 5, 17), px({0, 66, 213, 17}));
}

TEST(Dec420Examples, ThreePlaneToFourChannels) {
    const Fn& q13 = fnNamed("YCrCb420ToRGB_8u_P3C4R");
    const Fn& folded = fnNamed("YCbCr420ToBGR_8u_P3C4R");
    // Y 50, Cb 16, Cr 128 over 10 x 2: G 84 by Q13 (columns 0..7) and by the
    // folded rule, 83 by the exact rule (columns 8, 9).
    for (int x = 0; x < 10; ++x) {
        // Width 10 has one block of 8 columns, so columns 8 and 9 go to the exact rule.
        EXPECT_EQ(uniformPixel(q13, 10, 50, 16, 128, x), px({40, x < 8 ? 84 : 83, 0, 200})) << x;
        EXPECT_EQ(uniformPixel(folded, 10, 50, 16, 128, x), px({0, 84, 40, 200})) << x;
    }
    EXPECT_EQ(uniformPixel(q13, 8, 80, 128, 128, 7), px({74, 74, 74, 200}));
    // The folded rule floors each channel with its own offset, so neutral grey comes out as blue
    // 74 but green and red 75.
    EXPECT_EQ(uniformPixel(folded, 8, 80, 128, 128, 7), px({74, 75, 75, 200}));
    EXPECT_EQ(uniformPixel(q13, 16, 235, 128, 128, 1), px({255, 255, 255, 200}));
    EXPECT_EQ(uniformPixel(folded, 16, 235, 128, 128, 1), px({255, 255, 255, 200}));
    // Column 35 lies past the last multiple of 16 and still follows the same rule, as the folded
    // form has no separate tail.
    EXPECT_EQ(uniformPixel(folded, 36, 100, 60, 200, 35), px({0, 66, 213, 200}));
    // Width 15: 8 columns by Q13, 6 exact, column 14 untouched.
    EXPECT_EQ(uniformPixel(q13, 15, 50, 16, 128, 7)[1], 84);
    EXPECT_EQ(uniformPixel(q13, 15, 50, 16, 128, 13)[1], 83);
    // Width 6 is less than one block, so even column 0 takes the exact rule.
    EXPECT_EQ(uniformPixel(q13, 6, 50, 16, 128, 0)[1], 83);
}

TEST(Dec420Examples, FilterTruncatesAndSplitsByFormula) {
    const Fn& f = fnNamed("YCrCb420ToBGR_Filter_8u_P3C4R");
    // Nothing is added before the shift, so white ends at 254 here and not at 255.
    EXPECT_EQ(uniformPixel(f, 40, 235, 128, 128, 0), px({254, 254, 254, 200}));
    EXPECT_EQ(uniformPixel(f, 40, 16, 128, 128, 0), px({0, 0, 0, 200}));
    // Column 39 is past the 32 block columns of width 40 and so goes through the scalar rule.
    EXPECT_EQ(uniformPixel(f, 40, 80, 128, 128, 39), px({74, 74, 74, 200}));
    // Y 100, Cb 60, Cr 200: G 66 by the vector rule, 65 by the scalar rule.
    struct Case {
        int width, firstScalar;
    };
    // Width 16 has no block because no ninth cell follows, while width 18 has one. Width 49 has 24
    // cells and (24 - 1) / 8 = 2 blocks, 32 columns; width 50 has 25 cells and reaches 48.
    for (const Case c : {Case{36, 32}, Case{16, 0}, Case{18, 16}, Case{34, 32}, Case{2, 0},
                         Case{13, 0}, Case{50, 48}, Case{49, 32}}) {
        // Rounds the width down to even: for 13 the loop ends at column 11, as column 12 is not
        // converted.
        for (int x = 0; x < c.width / 2 * 2; ++x)
            EXPECT_EQ(uniformPixel(f, c.width, 100, 60, 200, x),
                      px({0, x < c.firstScalar ? 66 : 65, 212, 200}))
                << "width " << c.width << " x " << x;
    }
}

TEST(Dec420Examples, FilterInterpolatesTheOddPixel) {
    // Width 4, Cr samples 100 and 201: pixel 1 takes Cr 151, pixels 2 and 3
    // Cr 201 (the last cell keeps its own chroma).
    const Fn& f = fnNamed("YCrCb420ToBGR_Filter_8u_P3C4R");
    Image img(f, 4, 2, {});
    img.fillUniform(f, 128, 128, 0);
    // Plane 1 is Cr for this function. The image has one chroma row, so these two samples serve
    // both pixel rows.
    img.c1.row(0)[0] = 100;
    img.c1.row(0)[1] = 201;
    kit::Plane dst(16, 2);
    ASSERT_EQ(f.call(img.args(dst), {4, 2}, 1), StatusOk);
    const int crOf[4] = {100, 151, 201, 201};
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x) {
            // Width 4 has no full block, so all four pixels take the scalar rule with the chroma
            // listed above.
            const Rgb want = decodePixel(Rule::Q12Scalar, 128, 128, crOf[x]);
            EXPECT_EQ(dst.row(row)[4 * x + 2], want.r) << x;
            EXPECT_EQ(dst.row(row)[4 * x + 1], want.g) << x;
        }
    // Confirms that the example can tell the cases apart: red must differ between interpolated and
    // repeated chroma, or the loop above would prove nothing.
    EXPECT_NE(decodePixel(Rule::Q12Scalar, 128, 128, 151).r, decodePixel(Rule::Q12Scalar, 128, 128, 100).r);
}

TEST(Dec420Examples, ChromaOrderAndByteOrderSwapConsistently) {
    // The same samples through Cb/Cr and Cr/Cb pairs, three planes, and RGB
    // against BGR give the same pixels.
    kit::Rng rng(5);
    // Width 90 has 80 block columns and 10 tail columns, so both rules take part in the
    // comparison.
    const int w = 90, h = 6;
    const Fn& p3 = fnNamed("YCbCr420ToRGB_8u_P3C3R");
    const Fn& cbcr = fnNamed("YCbCr420ToRGB_8u_P2C3R");
    const Fn& crcb = fnNamed("YCrCb420ToBGR_8u_P2C3R");
    Image a(p3, w, h, {}), b(cbcr, w, h, {}), c(crcb, w, h, {});
    a.fillRandom(rng);
    b.luma.copyRegionFrom(a.luma);
    c.luma.copyRegionFrom(a.luma);
    for (int i = 0; i < h / 2; ++i)
        for (int k = 0; k < w / 2; ++k) {
            // The first image keeps Cb in c1 and Cr in c2. They are interleaved as Cb, Cr for the
            // second image and as Cr, Cb for the third.
            b.c1.row(i)[2 * k] = c.c1.row(i)[2 * k + 1] = a.c1.row(i)[k];
            b.c1.row(i)[2 * k + 1] = c.c1.row(i)[2 * k] = a.c2.row(i)[k];
        }
    kit::Plane da(size_t(3 * w), h), db(size_t(3 * w), h), dc(size_t(3 * w), h);
    ASSERT_EQ(p3.call(a.args(da), {w, h}, 0), StatusOk);
    ASSERT_EQ(cbcr.call(b.args(db), {w, h}, 0), StatusOk);
    ASSERT_EQ(crcb.call(c.args(dc), {w, h}, 0), StatusOk);
    EXPECT_TRUE(kit::samePixels(da, db, w, h, 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(dc.row(y)[3 * x + ch], da.row(y)[3 * x + 2 - ch]) << x << "," << y;
}

// ------------------------------------------------------------ kernels

// The row-pair kernels under both store policies, on 32-byte aligned rows
// (so that the streaming stores are taken) inside a buffer whose every
// other byte must stay as it was.
TEST(Dec420Kernels, RowPairKernelsWriteTwoNPixels) {
    using vok::dec420::Store;
    using Kernel = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                            uint8_t*, uint8_t*, int, uint8_t);
    // fn names the table row whose rules and plane order describe the kernel. Both store policies
    // are checked against the same reference, so they must give the same bytes.
    const struct {
        const char* fn;
        Kernel kernel;
    } kernels[] = {
        {"YCrCb420ToRGB_8u_P3C4R", vok::q5_innerYCrCb420ToRGB_8u_P3C4R<Store::Plain>},
        {"YCrCb420ToRGB_8u_P3C4R", vok::q5_innerYCrCb420ToRGB_8u_P3C4R<Store::Streaming>},
        {"YCbCr420ToBGR_8u_P3C4R", vok::q5_innerYCbCr420ToBGR_8u_P3C4R<Store::Plain>},
        {"YCbCr420ToBGR_8u_P3C4R", vok::q5_innerYCbCr420ToBGR_8u_P3C4R<Store::Streaming>},
    };
    kit::Rng rng(3);
    for (const auto& k : kernels) {
        const Fn& f = fnNamed(k.fn);
        // The counts lie on and around multiples of 4, 8, 16 and 32 cells, where a kernel would
        // change from blocks to leftovers; 0 must write nothing at all.
        for (int n : {0, 1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 40, 100}) {
            SCOPED_TRACE(std::string(k.fn) + " n " + std::to_string(n));
            const int w = 2 * n;
            Image img(f, std::max(w, 1), 2, {});
            img.fillRandom(rng);
            // For n = 0 the image was built one pixel wide to have buffers. Setting the counts
            // back makes the reference cover exactly 2 * n pixels, here none.
            img.width = w;
            img.cells = n;
            // Two destination rows of pitch bytes, each starting 32-aligned.
            const size_t pitch = (size_t(4 * w) + 64) & ~size_t(31);
            // The spare 128 bytes leave room for moving the first row to an aligned address and
            // for unused bytes around both rows. With the pitch above, at least 40 bytes also
            // separate the rows.
            std::vector<uint8_t> buf(2 * pitch + 128);
            rng.fill(buf.data(), buf.size());
            // The offset is between 33 and 64: up to the next multiple of 32, then 32 more. So
            // there are always bytes before the first row that can reveal a write ahead of it.
            uint8_t* row0 = buf.data() + (32 - reinterpret_cast<uintptr_t>(buf.data()) % 32) + 32;
            // The copy is taken after the random fill, and only the converted pixels are replaced
            // below. The final loop can then compare the whole buffer, gaps included.
            std::vector<uint8_t> want = buf;
            kit::Plane wantRows(size_t(std::max(w, 1) * 4), 2);
            reference(f, img, wantRows, 33);
            for (int r = 0; r < 2; ++r)
                std::memcpy(want.data() + (row0 - buf.data()) + r * pitch, wantRows.row(r),
                            size_t(4 * w));
            // Two luma rows share one chroma row, which is why the kernel takes both destination
            // rows at once.
            k.kernel(img.luma.row(0), img.luma.row(1), img.c1.row(0), img.c2.row(0), row0,
                     row0 + pitch, n, 33);
            for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], want[i]) << "byte " << i;
        }
    }
}

// Destinations large enough for the streaming stores, with rows 32-byte
// aligned, 16-byte aligned and unaligned, and a tail after the full blocks.
TEST(Dec420Large, StreamingDestinationsMatchReference) {
    // 4126 columns leave 14 after blocks of 16 and 6 after blocks of 8, so each function here with
    // a separate tail rule has one to run.
    const int w = 4126;  // 2063 cells: a partial block and exact cells after the full blocks
    kit::Rng rng(21);
    const char* names[] = {"YCbCr420ToBGR_8u_P3C3R", "YCrCb420ToBGR_8u_P2C4R",
                           "YCrCb420ToRGB_8u_P3C4R", "YCbCr420ToBGR_8u_P3C4R",
                           "YCrCb420ToBGR_Filter_8u_P3C4R"};
    for (int i = 0; i < 5; ++i) {
        const char* name = names[i];
        const Fn& f = fnNamed(name);
        const size_t rowBytes = size_t(w * f.channels);
        // Rows needed to reach kStreamingBytes, rounded up, plus one. The result may be odd, and
        // expectedStatus then expects the size warning.
        const int h = int((vok::kStreamingBytes + int64_t(rowBytes) - 1) / int64_t(rowBytes)) + 1;
        // Each function runs once aligned and once not. Even entries are shifted by 16 bytes, odd
        // ones by 4, which is not a multiple of 16 either.
        for (int misalign : {0, i % 2 ? 4 : 16}) {
            SCOPED_TRACE(std::string(name) + " first row at 32k + " + std::to_string(misalign));
            Image img(f, w, h, {});
            img.fillRandom(rng);
            // A pitch of a multiple of 32 bytes; the first row 32-aligned or not.
            kit::Layout l{int(((rowBytes + 31) & ~size_t(31)) - rowBytes), false, 0};
            // Built first only to learn where the buffer lies; the offset that gives the wanted
            // alignment is worked out from its address. The reset then applies it, and the
            // assertion after it confirms that the address came out as intended.
            kit::Plane dst(rowBytes, h, l);
            l.offset = int((32 - reinterpret_cast<uintptr_t>(dst.data()) % 32) % 32) + misalign;
            dst.reset(rowBytes, h, l);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(dst.data()) % 32, uintptr_t(misalign));
            dst.fillRandom(rng);
            kit::Plane want(rowBytes, h);
            want.copyRegionFrom(dst);
            // Taken after the last reset and fill, so that it describes the buffer the decoder
            // really gets.
            dst.snapshot();
            reference(f, img, want, 99);
            ASSERT_EQ(f.call(img.args(dst), {w, h}, 99), expectedStatus(w, h));
            EXPECT_TRUE(kit::samePixels(dst, want, w, h, f.channels));
            EXPECT_TRUE(dst.outsideUnchanged());
        }
    }
}

// ------------------------------------------------------------ argument checks

TEST(Dec420Checks, ThreePlaneOrder) {
    // The expected order is: plane array and destination pointer, then the size, then the single
    // planes and the stride array. The cases with two faults at once show which of them is
    // reported first.
    for (const Fn& f : kFns) {
        if (f.source != Source::ThreePlane) continue;
        SCOPED_TRACE(f.name);
        Image img(f, 4, 4, {});
        kit::Rng rng(1);
        img.fillRandom(rng);
        kit::Plane dst(size_t(4 * f.channels), 4);
        const uint8_t* const planes[3] = {img.luma.data(), img.c1.data(), img.c2.data()};
        // Each array has one null plane and is otherwise valid, so a null status can be traced to
        // that plane.
        const uint8_t* const noY[3] = {nullptr, img.c1.data(), img.c2.data()};
        const uint8_t* const noC1[3] = {img.luma.data(), nullptr, img.c2.data()};
        const uint8_t* const noC2[3] = {img.luma.data(), img.c1.data(), nullptr};
        const int32_t strides[3] = {img.luma.stride32(), img.c1.stride32(), img.c2.stride32()};
        uint8_t* d = dst.data();
        const int32_t ds = dst.stride32();
        // Through the exported name with a plane array and stride array.
        auto call = [&f, ds](const uint8_t* const* p, const int32_t* s, uint8_t* dd,
                                RegionSize size) -> StatusCode {
            // The adapters in kFns build the arrays themselves and cannot pass a null one, hence
            // the direct calls. The last return takes every name not listed above it, so a new
            // three-plane row in kFns also needs a line here.
            const std::string n = f.name;
            if (n == "YCbCr420ToRGB_8u_P3C3R") return vokiYCbCr420ToRGB_8u_P3C3R(p, s, dd, ds, size);
            if (n == "YCbCr420ToBGR_8u_P3C3R") return vokiYCbCr420ToBGR_8u_P3C3R(p, s, dd, ds, size);
            if (n == "YCrCb420ToRGB_8u_P3C4R") return vokiYCrCb420ToRGB_8u_P3C4R(p, s, dd, ds, size, 1);
            if (n == "YCbCr420ToBGR_8u_P3C4R") return vokiYCbCr420ToBGR_8u_P3C4R(p, s, dd, ds, size, 1);
            return vokiYCrCb420ToBGR_Filter_8u_P3C4R(p, s, dd, ds, size, 1);
        };
        const RegionSize ok{4, 4};
        kit::expectArgChecks(
            {
                {"src null", [&] { return call(nullptr, strides, d, ok); }, StatusNullPointer},
                {"src null before size", [&] { return call(nullptr, strides, d, {0, 4}); }, StatusNullPointer},
                {"dst null", [&] { return call(planes, strides, nullptr, ok); }, StatusNullPointer},
                {"dst null before size", [&] { return call(planes, strides, nullptr, {4, -1}); }, StatusNullPointer},
                {"width 0", [&] { return call(planes, strides, d, {0, 4}); }, StatusBadSize},
                {"height 0", [&] { return call(planes, strides, d, {4, 0}); }, StatusBadSize},
                {"negative width", [&] { return call(planes, strides, d, {-2, 4}); }, StatusBadSize},
                {"size before plane", [&] { return call(noC1, strides, d, {0, 4}); }, StatusBadSize},
                {"size before plane 2", [&] { return call(noC2, strides, d, {4, 0}); }, StatusBadSize},
                {"luma plane null", [&] { return call(noY, strides, d, ok); }, StatusNullPointer},
                {"plane 1 null", [&] { return call(noC1, strides, d, ok); }, StatusNullPointer},
                {"plane 2 null", [&] { return call(noC2, strides, d, ok); }, StatusNullPointer},
                {"strides null", [&] { return call(planes, nullptr, d, ok); }, StatusNullPointer},
                {"size before strides", [&] { return call(planes, nullptr, d, {4, 0}); }, StatusBadSize},
            },
            {&dst});
        // A 1-pixel-wide or -high region writes nothing but warns.
        kit::expectArgChecks({{"1 x 4", [&] { return call(planes, strides, d, {1, 4}); }, StatusSizeNotMultiple},
                              {"4 x 1", [&] { return call(planes, strides, d, {4, 1}); }, StatusSizeNotMultiple},
                              {"1 x 1", [&] { return call(planes, strides, d, {1, 1}); }, StatusSizeNotMultiple}},
                             {&dst});
    }
}

TEST(Dec420Checks, TwoPlaneOrder) {
    for (const Fn& f : kFns) {
        if (f.source != Source::TwoPlane) continue;
        SCOPED_TRACE(f.name);
        Image img(f, 4, 4, {});
        kit::Rng rng(2);
        img.fillRandom(rng);
        kit::Plane dst(size_t(4 * f.channels), 4);
        // A valid set of arguments; with() changes a copy of it, so no case affects the next one.
        Args a = img.args(dst);
        auto with = [&](const uint8_t* y, const uint8_t* c, uint8_t* d, RegionSize s) {
            Args b = a;
            b.y = y, b.c1 = c, b.d = d;
            return f.call(b, s, 1);
        };
        // Two of the two-plane functions test the size ahead of the pointers. With a null pointer
        // and a bad size together, this is the status that shows which order applies.
        const StatusCode bothFaults = f.sizeFirst ? StatusBadSize : StatusNullPointer;
        kit::expectArgChecks(
            {
                {"luma null", [&] { return with(nullptr, a.c1, a.d, {4, 4}); }, StatusNullPointer},
                {"chroma null", [&] { return with(a.y, nullptr, a.d, {4, 4}); }, StatusNullPointer},
                {"dst null", [&] { return with(a.y, a.c1, nullptr, {4, 4}); }, StatusNullPointer},
                {"width 0", [&] { return with(a.y, a.c1, a.d, {0, 4}); }, StatusBadSize},
                {"height -1", [&] { return with(a.y, a.c1, a.d, {4, -1}); }, StatusBadSize},
                {"dst null, width 0", [&] { return with(a.y, a.c1, nullptr, {0, 4}); }, bothFaults},
                {"luma null, height 0", [&] { return with(nullptr, a.c1, a.d, {4, 0}); }, bothFaults},
                {"1 x 4", [&] { return with(a.y, a.c1, a.d, {1, 4}); }, StatusSizeNotMultiple},
                {"4 x 1", [&] { return with(a.y, a.c1, a.d, {4, 1}); }, StatusSizeNotMultiple},
            },
            {&dst});
    }
}

// ------------------------------------------------------------ large images

// Rows beyond 2 GiB from the plane start: strides of 1 GiB over four rows,
// in sparse mappings of which only the touched pages get memory.
TEST(Dec420Large, RowAddressesBeyondTwoGigabytes) {
    // Fits in int32_t as a stride, while row 2 already starts at 2^31 and row 3 at 3 * 2^30, so
    // row offsets need 64 bits.
    constexpr size_t kStride = size_t(1) << 30;
    // Maps memory without reserving swap for it; failure is turned into a null pointer that the
    // caller tests.
    auto map = [](size_t bytes) -> uint8_t* {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    };
    const int w = 40, h = 4;
    // Each size reaches the start of the last row plus a little more than the row uses: 40 luma
    // bytes, 20 chroma bytes or 160 destination bytes.
    const size_t lumaBytes = 3 * kStride + 64, chromaBytes = kStride + 64, dstBytes = 3 * kStride + 256;
    uint8_t* luma = map(lumaBytes);
    uint8_t* cb = map(chromaBytes);
    uint8_t* cr = map(chromaBytes);
    uint8_t* dst = map(dstBytes);
    if (!luma || !cb || !cr || !dst) GTEST_SKIP() << "no sparse mapping available";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) luma[y * kStride + size_t(x)] = uint8_t(20 + 50 * y + x);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < w / 2; ++k) {
            cb[i * kStride + size_t(k)] = uint8_t(60 + 30 * i + k);
            cr[i * kStride + size_t(k)] = uint8_t(200 - 40 * i - k);
        }
    const uint8_t* const planes[3] = {luma, cb, cr};
    const int32_t strides[3] = {int32_t(kStride), int32_t(kStride), int32_t(kStride)};
    ASSERT_EQ(vokiYCbCr420ToBGR_8u_P3C4R(planes, strides, dst, int32_t(kStride), {w, h}, 7), StatusOk);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The folded rule holds for every column, so no column test is needed here.
            const Rgb p = decodePixel(Rule::Q12Folded, luma[y * kStride + size_t(x)],
                                      cb[(y / 2) * kStride + size_t(x / 2)],
                                      cr[(y / 2) * kStride + size_t(x / 2)]);
            const uint8_t* d = dst + y * kStride + 4 * size_t(x);
            ASSERT_EQ(d[0], p.b) << x << "," << y;
            ASSERT_EQ(d[2], p.r) << x << "," << y;
            ASSERT_EQ(d[3], 7);
        }
    // The two-plane walk: the same chroma as Cb/Cr pairs.
    uint8_t* pairs = map(2 * chromaBytes);
    if (!pairs) GTEST_SKIP() << "no sparse mapping available";
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < w / 2; ++k) {
            pairs[i * kStride + 2 * size_t(k)] = cb[i * kStride + size_t(k)];
            pairs[i * kStride + 2 * size_t(k) + 1] = cr[i * kStride + size_t(k)];
        }
    // Writes over the output of the first call. The alpha is 9 instead of 7, so a pixel left from
    // before would be noticed.
    ASSERT_EQ(vokiYCbCr420ToRGB_8u_P2C4R(luma, int32_t(kStride), pairs, int32_t(kStride), dst,
                                         int32_t(kStride), {w, h}, 9),
              StatusOk);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Width 40 has two blocks of 16, so columns 32 to 39 take the exact rule.
            const Rgb p = decodePixel(x < 32 ? Rule::Q12Rounded : Rule::Exact,
                                      luma[y * kStride + size_t(x)],
                                      cb[(y / 2) * kStride + size_t(x / 2)],
                                      cr[(y / 2) * kStride + size_t(x / 2)]);
            const uint8_t* d = dst + y * kStride + 4 * size_t(x);
            ASSERT_EQ(d[0], p.r) << x << "," << y;
            ASSERT_EQ(d[1], p.g) << x << "," << y;
            ASSERT_EQ(d[3], 9);
        }
    munmap(pairs, 2 * chromaBytes);
    munmap(luma, lumaBytes);
    munmap(cb, chromaBytes);
    munmap(cr, chromaBytes);
    munmap(dst, dstBytes);
}

}  // namespace
