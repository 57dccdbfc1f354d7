// Analog YUV 4:2:2: every function against the scalar reference (block part,
// pair part and odd last pixel per kernel, the aligned-kernel choice, the
// whole-image path of the forms without strides), known values, argument
// checks.
#include <array>
#include <cstring>
#include <vector>

#include "frame/internal.h"
#include "yuv/yuv_kernels.h"
#include "yuv_harness.h"
#include "yuv_reference.h"

namespace {

using namespace yuvt;
using Tri = std::array<uint8_t, 3>;
using PairEnc = std::function<ref::Pair(const uint8_t*, const uint8_t*)>;
using PixDec = std::function<ref::Rgb(int, int, int)>;

// One row (or a whole contiguous image) as the reference sees it.
struct EncIO {
    // Reads pixel x as three bytes, whatever the source layout; the factories below bind it to
    // packed or planar memory.
    std::function<Tri(int64_t)> px;
    // y is indexed by pixel and u and v by pixel pair, so pixels 6 and 7 share chroma index 3.
    // Where those indices land in memory is decided by the lambda alone.
    std::function<void(int64_t, uint8_t)> y, u, v;
};
// Mirror of EncIO for decoding. One out call delivers all three components of a pixel, so packed,
// planar and alpha destinations can share decRow.
struct DecIO {
    std::function<uint8_t(int64_t)> y, u, v;
    std::function<void(int64_t, Tri)> out;
};

// Pairs below blockEnd by block, the other whole pairs by pair, an odd last
// pixel by odd.
void encRow(const EncIO& io, int64_t n, int64_t blockEnd, const PairEnc& block, const PairEnc& pair,
            const std::function<void(const EncIO&, int64_t x, Tri)>& odd) {
    // The bound x + 1 < n leaves out an odd last pixel; with n = 1 no pair is formed and the row
    // goes straight to odd.
    for (int64_t x = 0; x + 1 < n; x += 2) {
        const Tri a = io.px(x), b = io.px(x + 1);
        // blockEnd has to be even, or a pair would straddle the boundary and be computed wholly by
        // the block recipe. by16 ensures that for the encoders.
        const ref::Pair r = (x < blockEnd ? block : pair)(a.data(), b.data());
        // One chroma sample is stored per pair: x = 6 writes Y 6 and 7 but U and V 3.
        io.y(x, r.y0), io.y(x + 1, r.y1), io.u(x >> 1, r.u), io.v(x >> 1, r.v);
    }
    // The odd pixel has no partner, so it gets a recipe of its own and writes through io itself.
    // That lets the packed format leave out the V byte.
    if (n & 1) odd(io, n - 1, io.px(n - 1));
}
// Decodes pixel by pixel, since both pixels of a pair just read the same chroma sample. The recipe
// depends on position: with n = 19 and blockEnd = 16, pixels 0 to 15 use block, 16 and 17 use
// pair, and 18 uses odd.
void decRow(const DecIO& io, int64_t n, int64_t blockEnd, const PixDec& block, const PixDec& pair,
            const PixDec& odd) {
    for (int64_t x = 0; x < n; ++x) {
        // n & ~1 is the end of the whole pairs. For even n it equals n, so odd is then not
        // reached.
        const PixDec& f = x < blockEnd ? block : x < (n & ~int64_t(1)) ? pair : odd;
        const ref::Rgb r = f(io.y(x), io.u(x >> 1), io.v(x >> 1));
        io.out(x, {r.r, r.g, r.b});
    }
}

// Binds the constant rT by value, so the returned recipe stays usable after this call. The kernels
// differ in rT: 1 for the packed encoder, 0 for the planar ones.
PairEnc split(int rT) {
    return [=](const uint8_t* a, const uint8_t* b) { return ref::encPairSplit(a, b, rT); };
}
// As split, for the Q16 recipe with its two constants. The encoders here use it for pairs past the
// last whole block of 16.
PairEnc q16(int rY, int rD) {
    return [=](const uint8_t* a, const uint8_t* b) { return ref::encPairQ16(a, b, rY, rD); };
}
const PairEnc pairRound = ref::encPairRound;
const PairEnc pairScaled = ref::encPairScaled;
// Builds the odd-pixel step of the planar encoders. The pixel's chroma comes from itself alone and
// goes to the last chroma sample, index 3 for x = 6.
std::function<void(const EncIO&, int64_t, Tri)> oddQ15(int rB, int rR) {
    return [=](const EncIO& io, int64_t x, Tri p) {
        const ref::Yuv r = ref::encDiffQ15(p[0], p[1], p[2], rB, rR);
        io.y(x, r.y), io.u(x >> 1, r.u), io.v(x >> 1, r.v);
    };
}
// Adapts the table-driven decoder to the three-argument PixDec form by fixing its table.
const PixDec y2 = [](int y, int u, int v) { return ref::decBlockY2(y, u, v, ref::Q13B); };
const PixDec y16 = ref::decBlockY16;
// Same table as q16ARound but with zero for the last three constants. The planar decoders and the
// one-pixel packed row use this form.
const PixDec q16A = [](int y, int u, int v) { return ref::decQ16(y, u, v, ref::Q16A, 0, 0, 0); };
// The variant with 32768 in all three places, used by the packed decoder for pixels past the
// blocks. Swapping it with q16A can change results by one, which the exact comparison would
// report.
const PixDec q16ARound = [](int y, int u, int v) {
    return ref::decQ16(y, u, v, ref::Q16A, 32768, 32768, 32768);
};
const PixDec q13 = ref::decQ13;

// Row readers and writers over the planes of one row (or of a whole image,
// when the planes are contiguous and accessed from row 0).
EncIO encC3ToPlanes(const uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v) {
    // The lambdas copy the pointers, not the pixels: the EncIO may be returned and passed around,
    // but the planes must outlive it. Indices are not bounded here, so x may run across a whole
    // contiguous image.
    return {[=](int64_t x) {
                return Tri{s[3 * x], s[3 * x + 1], s[3 * x + 2]};
            },
            [=](int64_t x, uint8_t b) { y[x] = b; }, [=](int64_t k, uint8_t b) { u[k] = b; },
            [=](int64_t k, uint8_t b) { v[k] = b; }};
}
// Planar counterpart of encC3ToPlanes: the three components come from separate planes at the same
// index, while the destination side is the same.
EncIO encP3ToPlanes(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* y, uint8_t* u,
                    uint8_t* v) {
    return {[=](int64_t x) {
                return Tri{r[x], g[x], b[x]};
            },
            [=](int64_t x, uint8_t c) { y[x] = c; }, [=](int64_t k, uint8_t c) { u[k] = c; },
            [=](int64_t k, uint8_t c) { v[k] = c; }};
}
// The planes are read in place and only the writer varies, so the caller picks toPixels or
// toPlanes for out.
DecIO decPlanes(const uint8_t* y, const uint8_t* u, const uint8_t* v, std::function<void(int64_t, Tri)> out) {
    return {[=](int64_t x) { return y[x]; }, [=](int64_t k) { return u[k]; }, [=](int64_t k) { return v[k]; },
            out};
}
// stride is the distance between pixels in bytes, 3 or 4, not a row stride. alphaZero writes byte
// 3 of the pixel and therefore needs stride 4; with stride 3 it would hit the next pixel.
std::function<void(int64_t, Tri)> toPixels(uint8_t* d, int stride, bool alphaZero) {
    return [=](int64_t x, Tri t) {
        for (int c = 0; c < 3; ++c) d[stride * x + c] = t[c];
        if (alphaZero) d[stride * x + 3] = 0;
    };
}
// Writer for planar destinations: each component goes to its own plane at the pixel index.
std::function<void(int64_t, Tri)> toPlanes(uint8_t* r, uint8_t* g, uint8_t* b) {
    return [=](int64_t x, Tri t) { r[x] = t[0], g[x] = t[1], b[x] = t[2]; };
}

// Number of pixels handled by whole blocks of 16: 35 gives 32, and anything below 16 gives 0, so
// short rows have no block part at all.
int64_t by16(int64_t n) { return n & ~int64_t(15); }
// The product is formed in 64 bits so that large frames cannot overflow. 8 x 32 is 256 pixels and
// qualifies, 8 x 31 is 248 and does not. An odd width is excluded because its rows end in a
// half-filled pair, so pairing could not simply continue into the next row.
bool wholeImage(int w, int h) { return int64_t(w) * h >= 256 && w % 2 == 0; }

// Encoder of the C3 to planes kernels: the aligned kernel or the other one.
void encC3P3Row(const EncIO& io, int64_t n, bool aligned) {
    // Alignment changes both the block and the pair recipe, while the odd pixel is computed alike.
    // split(0) appears in both branches, for pairs in the aligned kernel and for blocks in the
    // other.
    if (aligned)
        encRow(io, n, by16(n), pairRound, split(0), oddQ15(16383, 32767));
    else
        encRow(io, n, by16(n), split(0), q16(0, 65535), oddQ15(16383, 32767));
}
// The planar source has one kernel whatever the alignment. Its odd pixel uses zero constants,
// unlike the packed source above.
void encP3Row(const EncIO& io, int64_t n) { encRow(io, n, by16(n), pairScaled, q16(0, 65535), oddQ15(0, 0)); }
// Past the blocks, whole pairs and the odd pixel share one recipe here.
void decP3C3Row(const DecIO& io, int64_t n) { decRow(io, n, by16(n), y2, q16A, q16A); }
// Differs from decP3C3Row in the odd last pixel alone, which takes the q13 recipe. For even widths
// both decoders must give the same component values.
void decP3Row(const DecIO& io, int64_t n) { decRow(io, n, by16(n), y2, q16A, q13); }

// Each entry holds the function's name, the dimensions of its source and destination planes, a
// call of the function, and a reference that fills the expected planes e from the same sources s.
// A new function is covered by adding an entry here; the parameterised tests below pick it up.
std::vector<Case> cases() {
    const Dim p3 = full(3), p4 = full(4), p2 = full(2), p1 = full(1);
    std::vector<Case> c;
    c.push_back({"RGBToYUV422_8u_C3C2R",
                 {p3},
                 {p2},
                 [](const Ptrs& p, RegionSize s) {
                     return vokiRGBToYUV422_8u_C3C2R(p.s[0], p.ss[0], p.d[0], p.ds[0], s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                     for (int y = 0; y < h; ++y) {
                         const uint8_t* sr = row(s, 0, y);
                         uint8_t* d = row(e, 0, y);
                         // Packed order is Y0 U Y1 V, four bytes per pair: pair 1 has its Y at
                         // bytes 4 and 6, U at 5 and V at 7.
                         EncIO io{[=](int64_t x) {
                                      return Tri{sr[3 * x], sr[3 * x + 1], sr[3 * x + 2]};
                                  },
                                  [=](int64_t x, uint8_t b) { d[2 * x] = b; },
                                  [=](int64_t k, uint8_t b) { d[4 * k + 1] = b; },
                                  [=](int64_t k, uint8_t b) { d[4 * k + 3] = b; }};
                         encRow(io, w, by16(w), split(1), q16(32768, 32768),
                                [](const EncIO& o, int64_t x, Tri p) {
                                    const ref::Yuv r = ref::encDiffQ16(p[0], p[1], p[2], 32768, 32768);
                                    // For w = 7 the last pixel has x = 6 and k = 3: Y goes to byte
                                    // 12 and U to byte 13. V would fall on byte 15, past the 14
                                    // bytes of the row.
                                    o.y(x, r.y), o.u(x >> 1, r.u);  // no V byte for the odd last pixel
                                });
                     }
                 }});
    c.push_back({"RGBToYUV422_8u_C3P3R",
                 {p3},
                 {p1, c422, c422},
                 [](const Ptrs& p, RegionSize s) {
                     uint8_t* const d[3] = {p.d[0], p.d[1], p.d[2]};
                     const int32_t ds[3] = {p.ds[0], p.ds[1], p.ds[2]};
                     return vokiRGBToYUV422_8u_C3P3R(p.s[0], p.ss[0], d, ds, s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs& p) {
                     // The kernel choice depends on the real addresses and strides of the call, so
                     // it is taken from p. The expected planes may lie at other alignments.
                     for (int y = 0; y < h; ++y)
                         encC3P3Row(encC3ToPlanes(row(s, 0, y), row(e, 0, y), row(e, 1, y), row(e, 2, y)), w,
                                    p.allMultiplesOf16());
                 }});
    c.push_back({"RGBToYUV422_8u_P3R",
                 {p1, p1, p1},
                 {p1, c422, c422},
                 [](const Ptrs& p, RegionSize s) {
                     const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
                     uint8_t* const d[3] = {p.d[0], p.d[1], p.d[2]};
                     const int32_t ds[3] = {p.ds[0], p.ds[1], p.ds[2]};
                     // The function takes a single stride for all three source planes, so only the
                     // first is passed; the destination planes have one each because chroma rows
                     // are shorter.
                     return vokiRGBToYUV422_8u_P3R(a, p.ss[0], d, ds, s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                     for (int y = 0; y < h; ++y)
                         encP3Row(encP3ToPlanes(row(s, 0, y), row(s, 1, y), row(s, 2, y), row(e, 0, y),
                                                row(e, 1, y), row(e, 2, y)),
                                  w);
                 }});
    // Built as a named variable, unlike the entries before it, because tightOnly has to be set
    // before it joins the list.
    Case rgbP3{"RGBToYUV422_8u_P3",
               {p1, p1, p1},
               {p1, c422, c422},
               [](const Ptrs& p, RegionSize s) {
                   const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
                   uint8_t* const d[3] = {p.d[0], p.d[1], p.d[2]};
                   return vokiRGBToYUV422_8u_P3(a, d, s);
               },
               [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                   auto io = [&](int y) {
                       return encP3ToPlanes(row(s, 0, y), row(s, 1, y), row(s, 2, y), row(e, 0, y),
                                            row(e, 1, y), row(e, 2, y));
                   };
                   // Starts at row 0 and lets the index run over all rows, which is right only
                   // while the planes are contiguous. The result differs from going row by row: 8
                   // x 32 becomes one row of 256 pixels, all in the block part, whereas rows of 8
                   // would use the pair recipe throughout.
                   if (wholeImage(w, h)) return encP3Row(io(0), int64_t(w) * h);
                   for (int y = 0; y < h; ++y) encP3Row(io(y), w);
               }};
    // The function has no stride arguments, so a layout with row padding could not be described to
    // it.
    rgbP3.tightOnly = true;
    c.push_back(rgbP3);
    Case rgbC3P3{"RGBToYUV422_8u_C3P3",
                 {p3},
                 {p1, c422, c422},
                 [](const Ptrs& p, RegionSize s) {
                     uint8_t* const d[3] = {p.d[0], p.d[1], p.d[2]};
                     return vokiRGBToYUV422_8u_C3P3(p.s[0], d, s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs& p) {
                     auto io = [&](int y) {
                         return encC3ToPlanes(row(s, 0, y), row(e, 0, y), row(e, 1, y), row(e, 2, y));
                     };
                     // The whole-image path always takes the unaligned kernel.
                     if (wholeImage(w, h)) return encC3P3Row(io(0), int64_t(w) * h, false);
                     // Going by rows, the aligned kernel is possible again, so the choice follows
                     // the pointers and strides of the call.
                     for (int y = 0; y < h; ++y) encC3P3Row(io(y), w, p.allMultiplesOf16());
                 }};
    rgbC3P3.tightOnly = true;
    c.push_back(rgbC3P3);
    c.push_back({"YUV422ToRGB_8u_C2C3R",
                 {p2},
                 {p3},
                 [](const Ptrs& p, RegionSize s) {
                     return vokiYUV422ToRGB_8u_C2C3R(p.s[0], p.ss[0], p.d[0], p.ds[0], s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                     for (int y = 0; y < h; ++y) {
                         const uint8_t* sr = row(s, 0, y);
                         // A one-pixel row is just two bytes, so neither of the V positions used
                         // below exists in it: index 3 is past the end and index -1 is before the
                         // start. This row also uses zero constants where wider rows use 32768.
                         if (w == 1) {  // the one chroma byte serves as U and V
                             const ref::Rgb r = ref::decQ16(sr[0], sr[1], sr[1], ref::Q16A, 0, 0, 0);
                             toPixels(row(e, 0, y), 3, false)(0, {r.r, r.g, r.b});
                             continue;
                         }
                         // The odd last pixel reads V from the byte before its Y.
                         DecIO io{[=](int64_t x) { return sr[2 * x]; },
                                  [=](int64_t k) { return sr[4 * k + 1]; },
                                  [=](int64_t k) { return 2 * k + 1 == w ? sr[4 * k - 1] : sr[4 * k + 3]; },
                                  toPixels(row(e, 0, y), 3, false)};
                         // The pair and odd recipes are the same here; the odd pixel differs only
                         // in where its V comes from.
                         decRow(io, w, by16(w), y2, q16ARound, q16ARound);
                     }
                 }});
    c.push_back({"YUV422ToRGB_8u_P3C3R",
                 {p1, c422, c422},
                 {p3},
                 [](const Ptrs& p, RegionSize s) {
                     const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
                     const int32_t ss[3] = {p.ss[0], p.ss[1], p.ss[2]};
                     return vokiYUV422ToRGB_8u_P3C3R(a, ss, p.d[0], p.ds[0], s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                     for (int y = 0; y < h; ++y)
                         decP3C3Row(decPlanes(row(s, 0, y), row(s, 1, y), row(s, 2, y),
                                              toPixels(row(e, 0, y), 3, false)),
                                    w);
                 }});
    c.push_back({"YUV422ToRGB_8u_P3R",
                 {p1, c422, c422},
                 {p1, p1, p1},
                 [](const Ptrs& p, RegionSize s) {
                     const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
                     const int32_t ss[3] = {p.ss[0], p.ss[1], p.ss[2]};
                     uint8_t* const d[3] = {p.d[0], p.d[1], p.d[2]};
                     // All three destination planes share one stride, so ds[0] stands for the
                     // three; the source planes have separate strides because chroma rows are
                     // shorter.
                     return vokiYUV422ToRGB_8u_P3R(a, ss, d, p.ds[0], s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                     for (int y = 0; y < h; ++y)
                         decP3Row(decPlanes(row(s, 0, y), row(s, 1, y), row(s, 2, y),
                                            toPlanes(row(e, 0, y), row(e, 1, y), row(e, 2, y))),
                                  w);
                 }});
    Case decP3{"YUV422ToRGB_8u_P3",
               {p1, c422, c422},
               {p1, p1, p1},
               [](const Ptrs& p, RegionSize s) {
                   const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
                   uint8_t* const d[3] = {p.d[0], p.d[1], p.d[2]};
                   return vokiYUV422ToRGB_8u_P3(a, d, s);
               },
               [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                   auto io = [&](int y) {
                       return decPlanes(row(s, 0, y), row(s, 1, y), row(s, 2, y),
                                        toPlanes(row(e, 0, y), row(e, 1, y), row(e, 2, y)));
                   };
                   // As in the planar encoder, the whole contiguous image is decoded as one row.
                   // The width is even in this case, so the q13 recipe of the odd pixel does not
                   // come into play.
                   if (wholeImage(w, h)) return decP3Row(io(0), int64_t(w) * h);
                   for (int y = 0; y < h; ++y) decP3Row(io(y), w);
               }};
    decP3.tightOnly = true;
    c.push_back(decP3);
    Case decP3C3{"YUV422ToRGB_8u_P3C3",
                 {p1, c422, c422},
                 {p3},
                 [](const Ptrs& p, RegionSize s) {
                     const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
                     return vokiYUV422ToRGB_8u_P3C3(a, p.d[0], s);
                 },
                 [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
                     auto io = [&](int y) {
                         return decPlanes(row(s, 0, y), row(s, 1, y), row(s, 2, y),
                                          toPixels(row(e, 0, y), 3, false));
                     };
                     // At 256 pixels or more with an even width, only the pixels past the last
                     // multiple of 16 of the whole image use q16A. Below that, each row has its
                     // own tail.
                     if (wholeImage(w, h)) return decP3C3Row(io(0), int64_t(w) * h);
                     for (int y = 0; y < h; ++y) decP3C3Row(io(y), w);
                 }};
    decP3C3.tightOnly = true;
    c.push_back(decP3C3);
    c.push_back(
        {"YUV422ToRGB_8u_P3AC4R",
         {p1, c422, c422},
         {p4},
         [](const Ptrs& p, RegionSize s) {
             const uint8_t* const a[3] = {p.s[0], p.s[1], p.s[2]};
             const int32_t ss[3] = {p.ss[0], p.ss[1], p.ss[2]};
             return vokiYUV422ToRGB_8u_P3AC4R(a, ss, p.d[0], p.ds[0], s);
         },
         [](const Planes& s, Planes& e, int w, int h, const Ptrs&) {
             // This decoder works in blocks of 4 pixels, not 16, with the y16 recipe: for w = 15,
             // pixels 0 to 11 are block, and 12 to 14 use q16A. The writer also sets every fourth
             // byte to zero.
             for (int y = 0; y < h; ++y)
                 decRow(decPlanes(row(s, 0, y), row(s, 1, y), row(s, 2, y), toPixels(row(e, 0, y), 4, true)),
                        w, w & ~3, y16, q16A, q16A);
         }});
    return c;
}

class Yuv422 : public ::testing::TestWithParam<Case> {};

// Widths up to 70 and the kit's large ones; multiples of 32 also give
// 16-byte aligned planes and strides for the tight layout.
TEST_P(Yuv422, MatchesReferenceOverWidthsHeightsAndLayouts) {
    std::vector<int> hs = heights();
    // At width 8, heights 31, 32 and 33 give 248, 256 and 264 pixels, and 16 x 16 lands exactly on
    // 256, so both sides of the switch are compared.
    if (GetParam().tightOnly) hs.insert(hs.end(), {16, 31, 32, 33});  // around the 256-pixel switch
    sweep(GetParam(), kit::sweepWidths(), hs);
}

TEST_P(Yuv422, ReadsAndWritesOnlyItsPlanes) { guarded(GetParam(), kit::sweepWidths(40), 3); }

// Names each instance after its function. GoogleTest needs these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, Yuv422, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return param.param.name; });

// ---- known values ----

// Sixteen-byte aligned buffers for the kernel choice.
struct Aligned {
    // 64 is a multiple of 16, so offset 0 into the buffer is aligned for the kernel choice and
    // offset 1 is not.
    alignas(64) uint8_t b[4096];
};

TEST(Yuv422Values, C3P3RChoosesTheKernelByAlignment) {
    // Encodes one white row and returns its first luma byte. White is enough to tell the recipes
    // apart because they round it to 255 or 254.
    auto run = [](int n, int misalign) {
        static Aligned src, y, u, v;
        for (int i = 0; i < 3 * n; ++i) src.b[misalign + i] = 255;
        uint8_t* const d[3] = {y.b, u.b, v.b};
        // These strides and the source stride of 48 are all multiples of 16, leaving misalign as
        // the one thing that can rule out the aligned kernel.
        const int32_t ds[3] = {32, 16, 16};
        EXPECT_EQ(StatusOk, vokiRGBToYUV422_8u_C3P3R(src.b + misalign, 48, d, ds, {n, 1}));
        return y.b[0];
    };
    EXPECT_EQ(run(16, 0), 255);  // aligned: EncPairRound
    EXPECT_EQ(run(16, 1), 254);  // EncPairSplit, rT 0
    // With 14 pixels there is no whole block of 16, so pixel 0 falls in the pair part. Together
    // the four calls cover block and pair part of both kernels.
    EXPECT_EQ(run(14, 0), 254);  // aligned pair part: EncPairSplit, rT 0
    EXPECT_EQ(run(14, 1), 255);  // EncPairQ16
}

TEST(Yuv422Values, PackedEncoderBlackAndOddWidth) {
    std::vector<uint8_t> src(3 * 16, 0), dst(64, 0xAB);
    // At width 16 the row is one whole block, where black gives chroma 127. The width of 14 below
    // has no block, and its pair recipe gives 128.
    ASSERT_EQ(StatusOk, vokiRGBToYUV422_8u_C3C2R(src.data(), 48, dst.data(), 32, {16, 1}));
    EXPECT_EQ(dst[1], 127);
    EXPECT_EQ(dst[3], 127);
    ASSERT_EQ(StatusOk, vokiRGBToYUV422_8u_C3C2R(src.data(), 48, dst.data(), 32, {14, 1}));
    EXPECT_EQ(dst[1], 128);
    EXPECT_EQ(dst[3], 128);
    // The buffer is refilled because the wider rows above already wrote byte 14; without this the
    // check for an untouched byte would see their output.
    std::fill(dst.begin(), dst.end(), 0xAB);
    ASSERT_EQ(StatusOk, vokiRGBToYUV422_8u_C3C2R(src.data(), 48, dst.data(), 32, {7, 1}));
    EXPECT_EQ(dst[12], 0);     // Y of pixel 6
    EXPECT_EQ(dst[13], 128);   // its U
    EXPECT_EQ(dst[14], 0xAB);  // 14 bytes written, no more
}

TEST(Yuv422Values, PackedDecoderOddAndSinglePixelRows) {
    // Width 1: Y 100, chroma 228 serves as U and V.
    const uint8_t one[2] = {100, 228};
    uint8_t out[3];
    ASSERT_EQ(StatusOk, vokiYUV422ToRGB_8u_C2C3R(one, 2, out, 3, {1, 1}));
    EXPECT_EQ(out[0], 213);
    EXPECT_EQ(out[1], 2);
    // Chroma 228 is 100 above the neutral 128, so the third component, about 100 + 2.03 * 100 =
    // 303, is clamped to 255.
    EXPECT_EQ(out[2], 255);
    // Width 3: pixel 2 takes U2 and the first pair's V.
    const uint8_t three[6] = {90, 128, 90, 200, 90, 60};
    uint8_t o3[9];
    ASSERT_EQ(StatusOk, vokiYUV422ToRGB_8u_C2C3R(three, 6, o3, 9, {3, 1}));
    // The row is Y0 U0 Y1 V0 Y2 U2, so pixel 2 decodes from Y 90, U 60 at byte 5 and V 200 at byte
    // 3. The chroma values all differ, so a wrong byte would change the result.
    const ref::Rgb r = ref::decQ16(90, 60, 200, ref::Q16A, 32768, 32768, 32768);
    EXPECT_EQ(o3[6], r.r);
    EXPECT_EQ(o3[7], r.g);
    EXPECT_EQ(o3[8], r.b);
}

TEST(Yuv422Values, PlanarOddWhitePixelHasChroma127) {
    // Five pixels make two whole pairs and one odd pixel, hence three chroma samples. The row is
    // too short for a block, so the pairs use the Q16 recipe and give 128, and index 2 shows the
    // odd pixel's recipe.
    const int n = 5;
    std::vector<uint8_t> r(n, 255), y(n), u(3), v(3);
    // One plane of 255 serves as all three components, which makes every pixel white.
    const uint8_t* const s[3] = {r.data(), r.data(), r.data()};
    uint8_t* const d[3] = {y.data(), u.data(), v.data()};
    const int32_t ds[3] = {n, 3, 3};
    ASSERT_EQ(StatusOk, vokiRGBToYUV422_8u_P3R(s, n, d, ds, {n, 1}));
    EXPECT_EQ(u[0], 128);
    EXPECT_EQ(v[1], 128);
    EXPECT_EQ(u[2], 127);
    EXPECT_EQ(v[2], 127);
}

TEST(Yuv422Values, WholeImageSwitchAt256Pixels) {
    // 8 x 32 as one row: all EncPairScaled; 8 x 31 by rows: all EncPairQ16.
    for (int h : {31, 32}) {
        // Width 8 is even, so chroma has exactly 4 samples per row and the planes are contiguous,
        // as the call without strides requires.
        std::vector<uint8_t> r(8 * h), g(8 * h), b(8 * h), y(8 * h), u(4 * h), v(4 * h);
        kit::Rng rng(h);
        rng.fill(r.data(), r.size()), rng.fill(g.data(), g.size()), rng.fill(b.data(), b.size());
        const uint8_t* const s[3] = {r.data(), g.data(), b.data()};
        uint8_t* const d[3] = {y.data(), u.data(), v.data()};
        ASSERT_EQ(StatusOk, vokiRGBToYUV422_8u_P3(s, d, {8, h}));
        for (int i = 0; i < 8 * h; i += 2) {
            const uint8_t p0[3] = {r[i], g[i], b[i]}, p1[3] = {r[i + 1], g[i + 1], b[i + 1]};
            // i steps over pairs through the whole image. This also fits the case done by rows,
            // because each row holds exactly four pairs and none spans two rows.
            const ref::Pair want = h == 32 ? ref::encPairScaled(p0, p1) : ref::encPairQ16(p0, p1, 0, 65535);
            ASSERT_EQ(y[i], want.y0) << h << " " << i;
            ASSERT_EQ(u[i / 2], want.u) << h << " " << i;
            ASSERT_EQ(v[i / 2], want.v) << h << " " << i;
        }
    }
    // The recipes do differ on this pair, by 2 in V.
    const uint8_t a[3] = {235, 60, 46}, b[3] = {113, 39, 7};
    // If the two recipes agreed everywhere, the loop above would pass whichever path was taken;
    // these values show that they can be told apart.
    EXPECT_EQ(ref::encPairScaled(a, b).v, 208);
    EXPECT_EQ(ref::encPairQ16(a, b, 0, 65535).v, 206);
}

TEST(Yuv422Values, AlphaIsWrittenZero) {
    // 13 pixels give three blocks of 4 and one odd pixel, so alpha is checked in both parts.
    // Presetting the output to 0xFF makes an alpha byte that was left alone fail the check.
    const int n = 13;
    std::vector<uint8_t> y(n, 50), c(7, 140), out(4 * n, 0xFF);
    const uint8_t* const s[3] = {y.data(), c.data(), c.data()};
    const int32_t ss[3] = {n, 7, 7};
    ASSERT_EQ(StatusOk, vokiYUV422ToRGB_8u_P3AC4R(s, ss, out.data(), 4 * n, {n, 1}));
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[4 * i + 3], 0) << i;
}

// ---- argument checks ----

TEST(Yuv422Args, OrderAndNullStrideArrays) {
    kit::Plane a(96, 2), b(96, 2), c(96, 2), d(96, 2);
    uint8_t* const dp[3] = {b.data(), c.data(), d.data()};
    // Only the first plane is null, with the array itself valid, so this exercises the check of
    // the entries and not that of the array pointer.
    uint8_t* const dpNull[3] = {nullptr, c.data(), d.data()};
    const uint8_t* const sp[3] = {a.data(), a.data(), a.data()};
    const uint8_t* const spNull[3] = {a.data(), nullptr, a.data()};
    const int32_t st[3] = {96, 96, 96};
    const uint8_t* s = a.data();
    // bad has a valid width and zero height. Combined with a second wrong argument it shows which
    // check comes first.
    const RegionSize ok{8, 2}, bad{8, 0};
    // Entries with two wrong arguments pin the order of the checks. A null source pointer wins
    // over a bad size, but a bad size wins over a null plane inside an array and over a null
    // stride array. Planes and strides report the same status, so their mutual order is not
    // visible here.
    std::vector<kit::ArgCase> cases = {
        {"C3C2R null src", [&] { return vokiRGBToYUV422_8u_C3C2R(nullptr, 96, b.data(), 96, bad); },
         StatusNullPointer},
        {"C3C2R size",
         [&] {
             return vokiRGBToYUV422_8u_C3C2R(s, 96, b.data(), 96, {0, 1});
         },
         StatusBadSize},
        {"C3P3R null array", [&] { return vokiRGBToYUV422_8u_C3P3R(s, 96, nullptr, st, ok); },
         StatusNullPointer},
        {"C3P3R size first", [&] { return vokiRGBToYUV422_8u_C3P3R(s, 96, dpNull, st, bad); }, StatusBadSize},
        {"C3P3R null plane", [&] { return vokiRGBToYUV422_8u_C3P3R(s, 96, dpNull, st, ok); },
         StatusNullPointer},
        {"C3P3R null strides", [&] { return vokiRGBToYUV422_8u_C3P3R(s, 96, dp, nullptr, ok); },
         StatusNullPointer},
        {"C3P3R size before strides", [&] { return vokiRGBToYUV422_8u_C3P3R(s, 96, dp, nullptr, bad); },
         StatusBadSize},
        {"P3R null plane", [&] { return vokiRGBToYUV422_8u_P3R(spNull, 96, dp, st, ok); }, StatusNullPointer},
        {"P3R null strides", [&] { return vokiRGBToYUV422_8u_P3R(sp, 96, dp, nullptr, ok); },
         StatusNullPointer},
        {"P3 null dst plane", [&] { return vokiRGBToYUV422_8u_P3(sp, dpNull, ok); }, StatusNullPointer},
        {"P3 size", [&] { return vokiRGBToYUV422_8u_P3(sp, dpNull, bad); }, StatusBadSize},
        {"C3P3 null dst", [&] { return vokiRGBToYUV422_8u_C3P3(s, nullptr, ok); }, StatusNullPointer},
        {"C2C3R null dst", [&] { return vokiYUV422ToRGB_8u_C2C3R(s, 96, nullptr, 96, ok); },
         StatusNullPointer},
        {"P3C3R null plane", [&] { return vokiYUV422ToRGB_8u_P3C3R(spNull, st, b.data(), 96, ok); },
         StatusNullPointer},
        {"P3C3R null strides", [&] { return vokiYUV422ToRGB_8u_P3C3R(sp, nullptr, b.data(), 96, ok); },
         StatusNullPointer},
        {"dec P3R null dst plane", [&] { return vokiYUV422ToRGB_8u_P3R(sp, st, dpNull, 96, ok); },
         StatusNullPointer},
        {"dec P3R null strides", [&] { return vokiYUV422ToRGB_8u_P3R(sp, nullptr, dp, 96, ok); },
         StatusNullPointer},
        {"dec P3 size",
         [&] {
             // A negative width must be rejected just like zero; the planes are valid, so nothing
             // else can cause the error.
             return vokiYUV422ToRGB_8u_P3(sp, dp, {-1, 4});
         },
         StatusBadSize},
        {"dec P3C3 null src", [&] { return vokiYUV422ToRGB_8u_P3C3(nullptr, b.data(), ok); },
         StatusNullPointer},
        {"P3AC4R null strides", [&] { return vokiYUV422ToRGB_8u_P3AC4R(sp, nullptr, b.data(), 96, ok); },
         StatusNullPointer},
        {"P3AC4R size", [&] { return vokiYUV422ToRGB_8u_P3AC4R(spNull, st, b.data(), 96, bad); },
         StatusBadSize},
    };
    kit::expectArgChecks(cases, {&a, &b, &c, &d});
}

// Frames whose pixel-order destination reaches 16 MiB with 16-byte aligned
// rows are stored non-temporally in the block part; they must get the bytes
// of the row kernels (checked against the reference above), with the row
// padding and the pair part and odd pixel of each row (w = 2751) intact.
TEST(Yuv422Large, StreamedFramesMatchTheRowKernels) {
    // 8256 * 2050 is 16,924,800 bytes, just above 16 MiB (16,777,216). Making the frame smaller
    // could drop it below the threshold, and the streamed path would go untested. In each row 2736
    // pixels are whole blocks, 14 more form pairs and the last is odd.
    constexpr int w = 2751, h = 2050, c = w / 2 + 1;
    constexpr int32_t stride = 8256;  // 3 w rounded up to 16
    kit::Rng rng(7);
    auto noise = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = uint8_t(rng.next32());
        return v;
    };
    const std::vector<uint8_t> yuyv = noise(size_t(2 * w) * h), yp = noise(size_t(w) * h),
                               up = noise(size_t(c) * h), vp = noise(size_t(c) * h);
    // Returns the three row pointers by value. A caller that takes data() of the result must use
    // it within the same expression, as the temporary array is gone afterwards.
    auto planes = [&](int y) {
        return std::array<const uint8_t*, 3>{yp.data() + size_t(y) * w, up.data() + size_t(y) * c,
                                             vp.data() + size_t(y) * c};
    };
    // A 16-byte aligned destination with bytes preset to 7, converted by
    // call, then compared with the rows converted by row.
    auto expectSame = [&](size_t bytes, int rows, int32_t rowStride, auto call, auto row) {
        // The 16 extra bytes leave room to move the start forward by up to 15 for alignment.
        std::vector<uint8_t> got(bytes + 16, 7), want(bytes + 16, 7);
        auto aligned = [](std::vector<uint8_t>& b) {
            // The outer % 16 keeps an already aligned address in place: a remainder of 8 moves it
            // by 8, a remainder of 0 by 0 instead of 16.
            return b.data() + (16 - reinterpret_cast<std::uintptr_t>(b.data()) % 16) % 16;
        };
        uint8_t* g = aligned(got);
        uint8_t* e = aligned(want);
        // A failed ASSERT returns from this lambda only, so the remaining formats are still tried.
        ASSERT_EQ(call(g), StatusOk);
        for (int y = 0; y < rows; ++y) row(y, e + size_t(y) * rowStride);
        // The compared range includes the row padding, 3 bytes after the 8253 of each row. Both
        // buffers were preset to 7, so a stray write there shows up as a difference.
        EXPECT_EQ(0, std::memcmp(g, e, bytes));
    };
    const int32_t planeStrides[3] = {w, c, c};
    // The last call below reads these planes as contiguous rows of 2750 pixels with 1375 chroma
    // samples. That needs less than was allocated, and as the data is noise, the shifted row
    // starts do not matter.
    const uint8_t* const src[3] = {yp.data(), up.data(), vp.data()};
    // A packed source row is 2 * w = 5502 bytes, with no V byte for the odd last pixel, so this
    // also covers the V taken from the previous pair.
    expectSame(
        size_t(stride) * h, h, stride,
        [&](uint8_t* d) { return vokiYUV422ToRGB_8u_C2C3R(yuyv.data(), 2 * w, d, stride, {w, h}); },
        [&](int y, uint8_t* d) { vok::yuv::q5_innerYUV422ToRGB_8u_C2C3R(yuyv.data() + size_t(y) * 2 * w, d, w); });
    expectSame(
        size_t(stride) * h, h, stride,
        [&](uint8_t* d) { return vokiYUV422ToRGB_8u_P3C3R(src, planeStrides, d, stride, {w, h}); },
        [&](int y, uint8_t* d) { vok::yuv::q5_innerYUV422ToRGB_8u_P3C3R(planes(y).data(), d, w); });
    // Even width: the whole contiguous image as one row.
    expectSame(
        size_t(3) * (w - 1) * h, 1, 0,
        [&](uint8_t* d) { return vokiYUV422ToRGB_8u_P3C3(src, d, {w - 1, h}); },
        [&](int, uint8_t* d) { vok::yuv::q5_innerYUV422ToRGB_8u_P3C3R(src, d, std::ptrdiff_t(w - 1) * h); });
}

}  // namespace
