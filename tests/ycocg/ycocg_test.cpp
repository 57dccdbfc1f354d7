// YCoCg conversions against a scalar reference written from the transform's
// definition: every pixel, every width up to 70 and some large ones (so every
// block and tail length), padded, misaligned and negative strides, guard
// bytes, the block/tail rule map of the 16-bit forms, and the argument checks.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit.h"
#include "vokcc.h"

namespace {

using Vals = std::array<int64_t, 3>;

// ---- reference arithmetic ----

int64_t wrap16(int64_t v) { return int16_t(uint16_t(uint64_t(v) & 0xFFFF)); }
// Stands for the block pixels of the 16-bit forms, where a result past the int16 range stops at
// the limit; 32768 becomes 32767 here but -32768 in wrap16.
int64_t sat16(int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
// Clamps to the range of an unsigned byte; the 16s8u references apply it only after wrap16.
int64_t clamp8(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Divides by 2^s rounding toward minus infinity, as an arithmetic right shift does. Plain division
// truncates toward zero, so negatives are negated, rounded up and negated back: floorShift(-127,
// 1) is -((127 + 1) / 2) = -64, not -63.
int64_t floorShift(int64_t v, int s) { return v >= 0 ? v / (1 << s) : -((-v + (1 << s) - 1) / (1 << s)); }

// Returns Y, Co, Cg in 64 bits, with half the divisor added before each floor. Pure red 255 gives
// Y = 257 >> 2 = 64, Co = 256 >> 1 = 128 and Cg = -253 >> 2 = -64. Narrowing to the plane type is
// left to the lambdas in fwdCases.
Vals plainFwd(int64_t r, int64_t g, int64_t b) {
    return {floorShift(r + 2 * g + b + 2, 2), floorShift(r - b + 1, 1), floorShift(2 * g - r - b + 2, 2)};
}
// Returns R, G, B without any narrowing. The rounding in plainFwd loses low bits, so this does not
// restore every pixel exactly; only the lifting pair below is tested for exact round trips.
Vals plainInv(int64_t y, int64_t co, int64_t cg) { return {y + co - cg, y + cg, y - co - cg}; }

using Step = int64_t (*)(int64_t);
// The step for forms whose planes are wide enough for every intermediate: 8-bit sources keep Co
// and Cg within -255..255, and 16-bit sources fit easily in 32-bit planes.
int64_t exact(int64_t v) { return v; }

// Lifting form: each value is built from the one before it, and k narrows after every step, so an
// overflow in co carries on into t, cg and y. Narrowing only the final results would give
// different numbers. For R 32767, G 0, B -32768 with sat16, co is 32767, t is -16385, cg is 16385
// and y is -8193.
Vals revFwd(int64_t r, int64_t g, int64_t b, Step k) {
    const int64_t co = k(r - b);
    const int64_t t = k(b + floorShift(co, 1));
    const int64_t cg = k(g - t);
    const int64_t y = k(t + floorShift(cg, 1));
    return {y, co, cg};
}
// Undoes revFwd in the opposite order, subtracting the same floorShift terms that were added. It
// is exact when both directions use exact steps or both use wrap16, since the wraps cancel modulo
// 65536; a step that saturated has lost its high part and cannot be undone.
Vals revInv(int64_t y, int64_t co, int64_t cg, Step k) {
    const int64_t t = k(y - floorShift(cg, 1));
    const int64_t g = k(cg + t);
    const int64_t b = k(t - floorShift(co, 1));
    const int64_t r = k(b + co);
    return {r, g, b};
}

// Pixels 0 .. width - width % m - 1 of a row are block pixels.
bool inBlocks(int x, int width, int m) { return x < width - width % m; }

// ---- sample access ----

int64_t get(const uint8_t* p, int bytes, bool isSigned) {
    // The isSigned flag matters only for single bytes; 2 and 4 byte samples are read as signed.
    // The memcpy is needed because misaligned layouts give addresses that an int16_t or int32_t
    // pointer may not use.
    switch (bytes) {
        case 1: return isSigned ? int64_t(int8_t(*p)) : int64_t(*p);
        case 2: { int16_t v; std::memcpy(&v, p, 2); return v; }
        default: { int32_t v; std::memcpy(&v, p, 4); return v; }
    }
}
// Keeps only the low bits of v, so a reference value must already be clamped or wrapped by the
// rule under test; out of range values would be cut here without notice.
void put(uint8_t* p, int bytes, int64_t v) {
    if (bytes == 1) *p = uint8_t(v);
    else if (bytes == 2) { const int16_t s = int16_t(v); std::memcpy(p, &s, 2); }
    else { const int32_t s = int32_t(v); std::memcpy(p, &s, 4); }
}

// Fills a region with random samples, with a share of extreme values so that
// the saturating and wrapping paths are reached.
void fillSamples(kit::Plane& pl, int bytes, kit::Rng& rng) {
    // Random bytes go in first, so the extremes below land among ordinary samples and the two
    // kinds mix within a pixel.
    pl.fillRandom(rng);
    // The extremes are 16-bit limits and would be cut to bytes such as 255 and 0, which random
    // bytes already reach.
    if (bytes == 1) return;
    const int64_t ext[] = {32767, -32768, 32766, -32767, 0, -1};
    // Counts samples, not pixels, so each channel of a pixel gets its own chance of an extreme
    // value.
    const size_t n = pl.rowBytes() / size_t(bytes);
    for (int y = 0; y < pl.height(); ++y)
        for (size_t i = 0; i < n; ++i)
            if (rng.range(0, 3) == 0) put(pl.row(y) + i * size_t(bytes), bytes, ext[rng.range(0, 5)]);
}

// ---- forward forms ----

struct FwdCase {
    // Shown in failure traces, and its length is part of the random seed, so renaming a case can
    // change the data it is tested with.
    std::string name;
    // Bytes per source sample, source samples per pixel and bytes per plane sample. Buffer sizes
    // and sample offsets in checkForward are computed from these three, so they must match the
    // function in call.
    int srcBytes, channels, planeBytes;
    bool rgb;       // sample 0 is red
    bool sizeTest;  // false: empty sizes return StatusOk
    // Hides the sample types behind void pointers so that all forms fit in one table; strides are
    // in bytes.
    std::function<StatusCode(const void*, int, void* const*, int, RegionSize)> call;
    // Takes the pixel position and row width besides the colour, because some 16-bit forms
    // saturate in whole blocks and wrap in the tail. It returns Y, Co, Cg as they should be
    // stored.
    std::function<Vals(int64_t r, int64_t g, int64_t b, int x, int width)> ref;
};

// Wraps a typed conversion for the table. S and P are deduced from the function pointer, so an
// entry only has to name the function.
template <typename S, typename P>
std::function<StatusCode(const void*, int, void* const*, int, RegionSize)> fwd(
    StatusCode (*f)(const S*, int32_t, P* const[3], int32_t, RegionSize)) {
    return [f](const void* s, int ss, void* const* d, int ds, RegionSize sz) {
        // A null plane array has to reach the function as null for the argument test; reading d[0]
        // to build the typed array would crash here first.
        if (!d) return f(static_cast<const S*>(s), ss, nullptr, ds, sz);
        P* const planes[3] = {static_cast<P*>(d[0]), static_cast<P*>(d[1]), static_cast<P*>(d[2])};
        return f(static_cast<const S*>(s), ss, planes, ds, sz);
    };
}

std::vector<FwdCase> fwdCases() {
    // No narrowing is needed: 8-bit input gives Co and Cg within -127..128, and the 32-bit planes
    // hold anything 16-bit input can produce.
    auto plain = [](int64_t r, int64_t g, int64_t b, int, int) { return plainFwd(r, g, b); };
    // Y is a rounded weighted mean of 16-bit samples and stays in range, so only Co and Cg are
    // narrowed. Both can reach 32768, one above the int16 limit: blocks of 4 pixels store 32767,
    // and the tail stores -32768.
    auto plain16 = [](int64_t r, int64_t g, int64_t b, int x, int w) {
        Vals v = plainFwd(r, g, b);
        const Step k = inBlocks(x, w, 4) ? sat16 : wrap16;
        return Vals{v[0], k(v[1]), k(v[2])};
    };
    // Chroma is stored with an offset of 128. The lowest value is -127 + 128 = 1, so only the top
    // needs a limit, where 128 + 128 = 256 becomes 255.
    auto plain8 = [](int64_t r, int64_t g, int64_t b, int, int) {
        Vals v = plainFwd(r, g, b);
        return Vals{v[0], std::min<int64_t>(v[1] + 128, 255), std::min<int64_t>(v[2] + 128, 255)};
    };
    auto rev = [](int64_t r, int64_t g, int64_t b, int, int) { return revFwd(r, g, b, exact); };
    // Whole blocks of 8 pixels saturate after each step and the remaining pixels wrap, so the same
    // colour can convert differently by position: at width 9, pixel 8 wraps while pixels 0 to 7
    // saturate.
    auto rev16c3 = [](int64_t r, int64_t g, int64_t b, int x, int w) {
        return revFwd(r, g, b, inBlocks(x, w, 8) ? sat16 : wrap16);
    };
    // Wraps at every pixel whatever its position, which is what lets the 16-bit C4 pair round trip
    // exactly.
    auto rev16c4 = [](int64_t r, int64_t g, int64_t b, int, int) { return revFwd(r, g, b, wrap16); };
    // Both the geometry sweep and the argument test walk this table, so a new form gets both from
    // one row. The last entry picks the overflow rule and has to match the form's block length.
    return {
        {"BGRToYCoCg_8u16s_C3P3R", 1, 3, 2, false, true, fwd(vokiBGRToYCoCg_8u16s_C3P3R), plain},
        {"BGRToYCoCg_8u16s_C4P3R", 1, 4, 2, false, true, fwd(vokiBGRToYCoCg_8u16s_C4P3R), plain},
        {"SBGRToYCoCg_16s_C3P3R", 2, 3, 2, false, true, fwd(vokiSBGRToYCoCg_16s_C3P3R), plain16},
        {"SBGRToYCoCg_16s_C4P3R", 2, 4, 2, false, true, fwd(vokiSBGRToYCoCg_16s_C4P3R), plain16},
        {"SBGRToYCoCg_16s32s_C3P3R", 2, 3, 4, false, true, fwd(vokiSBGRToYCoCg_16s32s_C3P3R), plain},
        {"SBGRToYCoCg_16s32s_C4P3R", 2, 4, 4, false, false, fwd(vokiSBGRToYCoCg_16s32s_C4P3R), plain},
        {"RGBToYCoCg_8u_C3P3R", 1, 3, 1, true, true, fwd(vokiRGBToYCoCg_8u_C3P3R), plain8},
        {"BGRToYCoCg_Rev_8u16s_C3P3R", 1, 3, 2, false, true, fwd(vokiBGRToYCoCg_Rev_8u16s_C3P3R), rev},
        {"BGRToYCoCg_Rev_8u16s_C4P3R", 1, 4, 2, false, true, fwd(vokiBGRToYCoCg_Rev_8u16s_C4P3R), rev},
        {"SBGRToYCoCg_Rev_16s_C3P3R", 2, 3, 2, false, false, fwd(vokiSBGRToYCoCg_Rev_16s_C3P3R), rev16c3},
        {"SBGRToYCoCg_Rev_16s_C4P3R", 2, 4, 2, false, false, fwd(vokiSBGRToYCoCg_Rev_16s_C4P3R), rev16c4},
        {"SBGRToYCoCg_Rev_16s32s_C3P3R", 2, 3, 4, false, true, fwd(vokiSBGRToYCoCg_Rev_16s32s_C3P3R), rev},
        {"SBGRToYCoCg_Rev_16s32s_C4P3R", 2, 4, 4, false, false, fwd(vokiSBGRToYCoCg_Rev_16s32s_C4P3R), rev},
    };
}

// Runs one forward case on one geometry and compares with the reference.
void checkForward(const FwdCase& c, int w, int h, const kit::Layout& l, kit::Rng& rng) {
    // Rows are sized in bytes, so the pixel size is the channel count times the sample size.
    kit::Plane src(size_t(w) * size_t(c.channels * c.srcBytes), h, l);
    fillSamples(src, c.srcBytes, rng);
    kit::Plane got[3], want[3];
    for (int k = 0; k < 3; ++k) {
        got[k].reset(size_t(w) * size_t(c.planeBytes), h, l);
        want[k].reset(size_t(w) * size_t(c.planeBytes), h, l);
        // A known pattern in the output makes a skipped sample show up as 0x5A bytes, which
        // mismatch unless the reference happens to equal them.
        got[k].fillRegion(0x5A);
    }
    const bool srcSigned = c.srcBytes == 2;
    // Green is sample 1 in both orders, so red and blue simply swap ends: BGR gives ri 2 and bi 0,
    // RGB gives ri 0 and bi 2. A fourth channel is not read by the reference.
    const int ri = c.rgb ? 0 : 2, bi = 2 - ri;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = src.row(y) + size_t(x) * size_t(c.channels * c.srcBytes);
            const Vals v = c.ref(get(p + ri * c.srcBytes, c.srcBytes, srcSigned),
                                 get(p + c.srcBytes, c.srcBytes, srcSigned),
                                 get(p + bi * c.srcBytes, c.srcBytes, srcSigned), x, w);
            // Writes the stored values in the order Y, Co, Cg, the order of the three output
            // planes.
            for (int k = 0; k < 3; ++k) put(want[k].row(y) + size_t(x) * size_t(c.planeBytes), c.planeBytes, v[size_t(k)]);
        }
    // Must come after the fills and before the call, as the checks at the end compare against this
    // state.
    for (auto& g : got) g.snapshot();
    src.snapshot();
    void* const planes[3] = {got[0].data(), got[1].data(), got[2].data()};
    // All three planes share one stride.
    ASSERT_EQ(c.call(src.data(), src.stride32(), planes, got[0].stride32(), {w, h}), StatusOk);
    // The plane index is traced so that a mismatch tells luma from chroma; the bytes around the
    // region are checked for each plane as well.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("plane " + std::to_string(k));
        ASSERT_TRUE(kit::samePixels(got[k], want[k], w, h, 1, c.planeBytes));
        ASSERT_TRUE(got[k].outsideUnchanged());
    }
    ASSERT_TRUE(src.unchanged());
}

// The seed is fixed per form, so a failure repeats with the same data. The generator is shared by
// all geometries of a form, so changing the list of widths or layouts changes the samples of later
// ones.
TEST(YCoCgForward, MatchesReferenceOverGeometries) {
    for (const FwdCase& c : fwdCases()) {
        SCOPED_TRACE(c.name);
        kit::Rng rng(0xC0C6 + c.name.size());
        kit::forEachGeometry(kit::sweepWidths(70), {1, 2, 3}, kit::sweepLayouts(4),
                             [&](int w, int h, const kit::Layout& l) { checkForward(c, w, h, l, rng); });
    }
}

// ---- inverse forms ----

struct InvCase {
    std::string name;
    // Bytes per plane sample, destination samples per pixel and bytes per destination sample;
    // checkInverse derives its offsets and its alpha value from them.
    int planeBytes, channels, dstBytes;
    // Same meaning as in FwdCase, with rgb describing the destination order.
    bool rgb, sizeTest;
    // Alpha is a parameter for every form so that one signature serves the table; the 3-channel
    // wrapper ignores it.
    std::function<StatusCode(const void* const*, int, void*, int, RegionSize, int64_t alpha)> call;
    // Returns R, G, B in that order whatever the memory order; checkInverse places them through ri
    // and bi.
    std::function<Vals(int64_t y, int64_t co, int64_t cg, int x, int width)> ref;  // stored values
};

// Adapter for 3-channel destinations; the unnamed last argument of the lambda drops the alpha
// value.
template <typename P, typename D>
std::function<StatusCode(const void* const*, int, void*, int, RegionSize, int64_t)> inv3(
    StatusCode (*f)(const P* const[3], int32_t, D*, int32_t, RegionSize)) {
    return [f](const void* const* s, int ss, void* d, int ds, RegionSize sz, int64_t) {
        // Passes a null plane array through untouched, since s[0] below would dereference it.
        if (!s) return f(nullptr, ss, static_cast<D*>(d), ds, sz);
        const P* const planes[3] = {static_cast<const P*>(s[0]), static_cast<const P*>(s[1]),
                                    static_cast<const P*>(s[2])};
        return f(planes, ss, static_cast<D*>(d), ds, sz);
    };
}
// Adapter for 4-channel destinations. Alpha is converted to the destination sample type D, so the
// table can carry it as a 64-bit integer.
template <typename P, typename D>
std::function<StatusCode(const void* const*, int, void*, int, RegionSize, int64_t)> inv4(
    StatusCode (*f)(const P* const[3], int32_t, D*, int32_t, RegionSize, D)) {
    return [f](const void* const* s, int ss, void* d, int ds, RegionSize sz, int64_t a) {
        if (!s) return f(nullptr, ss, static_cast<D*>(d), ds, sz, D(a));
        const P* const planes[3] = {static_cast<const P*>(s[0]), static_cast<const P*>(s[1]),
                                    static_cast<const P*>(s[2])};
        return f(planes, ss, static_cast<D*>(d), ds, sz, D(a));
    };
}

std::vector<InvCase> invCases() {
    // The sum wraps to 16 bits before it is clamped to a byte, and that order shows: Y 32767 with
    // Cg 1 gives green 32768, which wraps to -32768 and is stored as 0, not 255.
    auto to8 = [](Vals v) { return Vals{clamp8(wrap16(v[0])), clamp8(wrap16(v[1])), clamp8(wrap16(v[2]))}; };
    auto to16 = [](Vals v) { return Vals{wrap16(v[0]), wrap16(v[1]), wrap16(v[2])}; };
    auto plain8 = [to8](int64_t y, int64_t co, int64_t cg, int, int) { return to8(plainInv(y, co, cg)); };
    auto plain16 = [to16](int64_t y, int64_t co, int64_t cg, int, int) { return to16(plainInv(y, co, cg)); };
    // The constants remove the chroma offsets of 128. They cancel in red (Co - Cg), leave -128 in
    // green and add up to +256 in blue. All sums fit in 16 bits, so a plain clamp is enough.
    auto rgb8 = [](int64_t y, int64_t co, int64_t cg, int, int) {
        return Vals{clamp8(y + co - cg), clamp8(y + cg - 128), clamp8(y - co - cg + 256)};
    };
    // m is the block length in pixels. The steps saturate or wrap at 16 bits by position, and the
    // byte clamp follows only after the last step.
    auto rev8 = [to8](int m) {
        return [to8, m](int64_t y, int64_t co, int64_t cg, int x, int w) {
            return to8(revInv(y, co, cg, inBlocks(x, w, m) ? sat16 : wrap16));
        };
    };
    // An m of 0 means the form has no saturating blocks. Testing m first also keeps inBlocks from
    // computing width % 0.
    auto rev16 = [](int m) {
        return [m](int64_t y, int64_t co, int64_t cg, int x, int w) {
            return revInv(y, co, cg, m && inBlocks(x, w, m) ? sat16 : wrap16);
        };
    };
    auto rev32 = [to16](int64_t y, int64_t co, int64_t cg, int, int) {
        // 32-bit two's complement steps; only the low 16 bits are kept.
        auto w32 = [](int64_t v) { return int64_t(int32_t(uint32_t(uint64_t(v)))); };
        // Only the inputs co and cg are shifted; the remaining steps add and subtract, so wrapping
        // at 32 bits leaves the low 16 bits as exact arithmetic would.
        return to16(revInv(y, co, cg, w32));
    };
    // For the reversible 16-bit planes the argument of rev8 or rev16 is the block length, and it
    // differs between the 3 and 4 channel forms: 4 against 2 for bytes, and 4 against none for
    // 16-bit output.
    return {
        {"YCoCgToBGR_16s8u_P3C3R", 2, 3, 1, false, false, inv3(vokiYCoCgToBGR_16s8u_P3C3R), plain8},
        {"YCoCgToBGR_16s8u_P3C4R", 2, 4, 1, false, false, inv4(vokiYCoCgToBGR_16s8u_P3C4R), plain8},
        {"YCoCgToSBGR_16s_P3C3R", 2, 3, 2, false, false, inv3(vokiYCoCgToSBGR_16s_P3C3R), plain16},
        {"YCoCgToSBGR_16s_P3C4R", 2, 4, 2, false, true, inv4(vokiYCoCgToSBGR_16s_P3C4R), plain16},
        {"YCoCgToSBGR_32s16s_P3C3R", 4, 3, 2, false, true, inv3(vokiYCoCgToSBGR_32s16s_P3C3R), plain16},
        {"YCoCgToSBGR_32s16s_P3C4R", 4, 4, 2, false, true, inv4(vokiYCoCgToSBGR_32s16s_P3C4R), plain16},
        {"YCoCgToRGB_8u_P3C3R", 1, 3, 1, true, false, inv3(vokiYCoCgToRGB_8u_P3C3R), rgb8},
        {"YCoCgToBGR_Rev_16s8u_P3C3R", 2, 3, 1, false, false, inv3(vokiYCoCgToBGR_Rev_16s8u_P3C3R), rev8(4)},
        {"YCoCgToBGR_Rev_16s8u_P3C4R", 2, 4, 1, false, false, inv4(vokiYCoCgToBGR_Rev_16s8u_P3C4R), rev8(2)},
        {"YCoCgToSBGR_Rev_16s_P3C3R", 2, 3, 2, false, false, inv3(vokiYCoCgToSBGR_Rev_16s_P3C3R), rev16(4)},
        {"YCoCgToSBGR_Rev_16s_P3C4R", 2, 4, 2, false, false, inv4(vokiYCoCgToSBGR_Rev_16s_P3C4R), rev16(0)},
        {"YCoCgToSBGR_Rev_32s16s_P3C3R", 4, 3, 2, false, false, inv3(vokiYCoCgToSBGR_Rev_32s16s_P3C3R), rev32},
        {"YCoCgToSBGR_Rev_32s16s_P3C4R", 4, 4, 2, false, false, inv4(vokiYCoCgToSBGR_Rev_32s16s_P3C4R), rev32},
    };
}

// Mirror of checkForward: fills three planes, builds the expected interleaved row from the
// reference, then compares all channels, alpha included.
void checkInverse(const InvCase& c, int w, int h, const kit::Layout& l, kit::Rng& rng) {
    kit::Plane planes[3];
    for (auto& p : planes) {
        p.reset(size_t(w) * size_t(c.planeBytes), h, l);
        fillSamples(p, c.planeBytes, rng);
        // Drawn once per plane, so full-range planes can meet planes that keep the 16-bit
        // extremes. The size test comes first, so narrower planes do not use up a random number.
        if (c.planeBytes == 4 && rng.range(0, 1)) {
            // Some rows with values that overflow 16 bits in every step.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    put(p.row(y) + 4 * size_t(x), 4, int64_t(rng.range(INT32_MIN, INT32_MAX)));
        }
    }
    const size_t rowBytes = size_t(w) * size_t(c.channels * c.dstBytes);
    kit::Plane got(rowBytes, h, l), want(rowBytes, h, l);
    got.fillRegion(0x3C);
    want.copyRegionFrom(got);
    // The 16-bit value is negative and needs more than one byte, so a lost sign or a cut to 8 bits
    // would show; 0xC7 fits a byte.
    const int64_t alpha = c.dstBytes == 1 ? 0xC7 : -12345;
    const bool pSigned = c.planeBytes != 1;
    const int ri = c.rgb ? 0 : 2, bi = 2 - ri;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t o = size_t(x) * size_t(c.planeBytes);
            const Vals v = c.ref(get(planes[0].row(y) + o, c.planeBytes, pSigned),
                                 get(planes[1].row(y) + o, c.planeBytes, pSigned),
                                 get(planes[2].row(y) + o, c.planeBytes, pSigned), x, w);
            uint8_t* d = want.row(y) + size_t(x) * size_t(c.channels * c.dstBytes);
            // The reference returns R, G, B, so red goes to offset ri and blue to bi to match the
            // destination order.
            put(d + ri * c.dstBytes, c.dstBytes, v[0]);
            put(d + c.dstBytes, c.dstBytes, v[1]);
            put(d + bi * c.dstBytes, c.dstBytes, v[2]);
            if (c.channels == 4) put(d + 3 * c.dstBytes, c.dstBytes, alpha);
        }
    got.snapshot();
    const void* const ptrs[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    ASSERT_EQ(c.call(ptrs, planes[0].stride32(), got.data(), got.stride32(), {w, h}, alpha), StatusOk);
    ASSERT_TRUE(kit::samePixels(got, want, w, h, c.channels, c.dstBytes));
    ASSERT_TRUE(got.outsideUnchanged());
}

// As in the forward sweep, the fixed seed per form makes failures repeatable.
TEST(YCoCgInverse, MatchesReferenceOverGeometries) {
    for (const InvCase& c : invCases()) {
        SCOPED_TRACE(c.name);
        kit::Rng rng(0x1C0C6 + c.name.size());
        kit::forEachGeometry(kit::sweepWidths(70), {1, 2, 3}, kit::sweepLayouts(4),
                             [&](int w, int h, const kit::Layout& l) { checkInverse(c, w, h, l, rng); });
    }
}

// ---- round trips ----

TEST(YCoCgReversible, RoundTripsAreExact) {
    // The widths include rows shorter than a block, exact multiples of 8 and rows with a tail, so
    // block and tail pixels are both taken back.
    kit::Rng rng(77);
    for (int w : {1, 7, 8, 15, 16, 17, 33, 100, 257}) {
        SCOPED_TRACE(w);
        const int h = 3;
        // 8-bit BGR <-> 16-bit planes, 3 and 4 channels.
        for (int ch : {3, 4}) {
            kit::Plane src(size_t(w) * size_t(ch), h), back(size_t(w) * size_t(ch), h);
            src.fillRandom(rng);
            kit::Plane p[3];
            for (auto& q : p) q.reset(size_t(w) * 2, h);
            int16_t* const d[3] = {p[0].as<int16_t>(), p[1].as<int16_t>(), p[2].as<int16_t>()};
            // Read-only view of the planes just written, since the inverse takes pointers to const
            // samples.
            const int16_t* const s[3] = {d[0], d[1], d[2]};
            if (ch == 3) {
                ASSERT_EQ(vokiBGRToYCoCg_Rev_8u16s_C3P3R(src.data(), src.stride32(), d, p[0].stride32(), {w, h}), StatusOk);
                // With 8-bit input no step comes near the 16-bit limits, so saturating blocks and
                // wrapping tails agree and the result is exact at every width.
                ASSERT_EQ(vokiYCoCgToBGR_Rev_16s8u_P3C3R(s, p[0].stride32(), back.data(), back.stride32(), {w, h}), StatusOk);
                EXPECT_TRUE(kit::samePixels(back, src, w, h, 3));
            } else {
                ASSERT_EQ(vokiBGRToYCoCg_Rev_8u16s_C4P3R(src.data(), src.stride32(), d, p[0].stride32(), {w, h}), StatusOk);
                ASSERT_EQ(vokiYCoCgToBGR_Rev_16s8u_P3C4R(s, p[0].stride32(), back.data(), back.stride32(), {w, h}, 0xAB), StatusOk);
                // The source's fourth byte is not carried by the planes, so whole pixels cannot be
                // compared: the colours must match the source and the fourth byte must be the
                // alpha passed in.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        for (int k = 0; k < 3; ++k) ASSERT_EQ(back.row(y)[4 * x + k], src.row(y)[4 * x + k]);
                        ASSERT_EQ(back.row(y)[4 * x + 3], 0xAB);
                    }
            }
        }
        // 16-bit BGR <-> 32-bit planes, and the wrapping 16-bit C4 pair.
        for (int ch : {3, 4}) {
            kit::Plane src(size_t(w) * size_t(ch) * 2, h), back(size_t(w) * size_t(ch) * 2, h);
            // The extremes make R - B leave the 16-bit range, which the 32-bit planes hold and the
            // 16-bit C4 pair has to recover by wrapping.
            fillSamples(src, 2, rng);
            kit::Plane p32[3], p16[3];
            for (auto& q : p32) q.reset(size_t(w) * 4, h);
            for (auto& q : p16) q.reset(size_t(w) * 2, h);
            int32_t* const d32[3] = {p32[0].as<int32_t>(), p32[1].as<int32_t>(), p32[2].as<int32_t>()};
            const int32_t* const s32[3] = {d32[0], d32[1], d32[2]};
            const int16_t* s = src.as<int16_t>();
            int16_t* b = back.as<int16_t>();
            if (ch == 3) {
                ASSERT_EQ(vokiSBGRToYCoCg_Rev_16s32s_C3P3R(s, src.stride32(), d32, p32[0].stride32(), {w, h}), StatusOk);
                ASSERT_EQ(vokiYCoCgToSBGR_Rev_32s16s_P3C3R(s32, p32[0].stride32(), b, back.stride32(), {w, h}), StatusOk);
                EXPECT_TRUE(kit::samePixels(back, src, w, h, 3, 2));
            } else {
                ASSERT_EQ(vokiSBGRToYCoCg_Rev_16s32s_C4P3R(s, src.stride32(), d32, p32[0].stride32(), {w, h}), StatusOk);
                ASSERT_EQ(vokiYCoCgToSBGR_Rev_32s16s_P3C4R(s32, p32[0].stride32(), b, back.stride32(), {w, h}, 7), StatusOk);
                int16_t* const d16[3] = {p16[0].as<int16_t>(), p16[1].as<int16_t>(), p16[2].as<int16_t>()};
                const int16_t* const s16[3] = {d16[0], d16[1], d16[2]};
                // Four samples of 2 bytes make 8 bytes per pixel.
                kit::Plane back16(size_t(w) * 8, h);
                ASSERT_EQ(vokiSBGRToYCoCg_Rev_16s_C4P3R(s, src.stride32(), d16, p16[0].stride32(), {w, h}), StatusOk);
                // Recovers pixels whose planes wrapped. For Y 16383, Co -1, Cg -32767: t is 32767,
                // green is 0, blue is 32768, which wraps to -32768, and red wraps to 32767, the
                // original colour.
                ASSERT_EQ(vokiYCoCgToSBGR_Rev_16s_P3C4R(s16, p16[0].stride32(), back16.as<int16_t>(), back16.stride32(), {w, h}, 9), StatusOk);
                // Only the three colours are compared, because the planes do not hold the source's
                // fourth sample.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int k = 0; k < 3; ++k) {
                            ASSERT_EQ(back.rowAs<int16_t>(y)[4 * x + k], src.rowAs<int16_t>(y)[4 * x + k]);
                            ASSERT_EQ(back16.rowAs<int16_t>(y)[4 * x + k], src.rowAs<int16_t>(y)[4 * x + k]);
                        }
            }
        }
    }
}

// ---- worked values ----

// Converts one row of `width` copies of a pixel and returns pixel x's planes.
template <typename S, typename P>
Vals forwardOne(StatusCode (*f)(const S*, int32_t, P* const[3], int32_t, RegionSize), int ch,
                std::array<S, 3> px, int width, int x) {
    // Starts zeroed, and only samples 0 to 2 are set, so a 4-channel pixel has a fourth sample of
    // 0.
    std::vector<S> src(size_t(width) * size_t(ch));
    for (int i = 0; i < width; ++i)
        for (int k = 0; k < 3; ++k) src[size_t(i * ch + k)] = px[size_t(k)];
    // The casts are spelled static_cast because p0(size_t(width)) would declare a function with a
    // parameter named width.
    std::vector<P> p0(static_cast<size_t>(width)), p1(static_cast<size_t>(width)), p2(static_cast<size_t>(width));
    P* const d[3] = {p0.data(), p1.data(), p2.data()};
    // Strides are in bytes, hence the sizeof factors. EXPECT is used because ASSERT returns
    // without a value, which a function with a result cannot do.
    EXPECT_EQ(f(src.data(), int(src.size() * sizeof(S)), d, int(p0.size() * sizeof(P)), {width, 1}), StatusOk);
    return {p0[size_t(x)], p1[size_t(x)], p2[size_t(x)]};
}

// Counterpart of forwardOne for 3-channel forms. The result is in memory order, so a BGR form
// returns B, G, R and not the order used by InvCase::ref.
template <typename P, typename D>
std::array<int64_t, 3> inverseOne(StatusCode (*f)(const P* const[3], int32_t, D*, int32_t, RegionSize),
                                  Vals v, int width, int x) {
    // Each plane repeats one value across the row, so differences between pixels can come only
    // from block or tail position. The values are converted to P and should fit it.
    std::vector<P> p0(static_cast<size_t>(width), P(v[0])), p1(static_cast<size_t>(width), P(v[1])), p2(static_cast<size_t>(width), P(v[2]));
    std::vector<D> dst(size_t(width) * 3);
    const P* const s[3] = {p0.data(), p1.data(), p2.data()};
    EXPECT_EQ(f(s, int(p0.size() * sizeof(P)), dst.data(), int(dst.size() * sizeof(D)), {width, 1}), StatusOk);
    return {dst[size_t(3 * x)], dst[size_t(3 * x + 1)], dst[size_t(3 * x + 2)]};
}

TEST(YCoCgWorkedValues, Plain) {
    using A8 = std::array<uint8_t, 3>;
    using A16 = std::array<int16_t, 3>;
    // Samples in memory order: B, G, R.
    EXPECT_EQ(forwardOne(vokiBGRToYCoCg_8u16s_C3P3R, 3, A8{0, 0, 255}, 1, 0), (Vals{64, 128, -64}));
    // White has no chroma: Y is (1020 + 2) >> 2 = 255, and the rounding terms in Co and Cg are
    // floored away.
    EXPECT_EQ(forwardOne(vokiBGRToYCoCg_8u16s_C3P3R, 3, A8{255, 255, 255}, 1, 0), (Vals{255, 0, 0}));
    // Blue is not the mirror of red: Co is (-255 + 1) >> 1 = -127, while red gives +128, because
    // the rounding term is added in both cases.
    EXPECT_EQ(forwardOne(vokiBGRToYCoCg_8u16s_C3P3R, 3, A8{255, 0, 0}, 1, 0), (Vals{64, -127, -64}));
    // RGB order here.
    EXPECT_EQ(forwardOne(vokiRGBToYCoCg_8u_C3P3R, 3, A8{255, 0, 0}, 1, 0), (Vals{64, 255, 64}));
    // Black shows the stored offset alone: both chroma planes hold 128.
    EXPECT_EQ(forwardOne(vokiRGBToYCoCg_8u_C3P3R, 3, A8{0, 0, 0}, 1, 0), (Vals{0, 128, 128}));
    // Red does not return exactly. Its Co was limited from 256 to 255, so blue comes out as 64 -
    // 255 - 64 + 256 = 1.
    EXPECT_EQ(inverseOne(vokiYCoCgToRGB_8u_P3C3R, Vals{64, 255, 64}, 1, 0), (Vals{255, 0, 1}));
    // Co 32768 saturates in the blocks (pixels 0..3 of width 5), wraps after.
    const A16 extreme{-32768, 0, 32767};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(forwardOne(vokiSBGRToYCoCg_16s_C3P3R, 3, extreme, 5, x)[1], 32767);
    EXPECT_EQ(forwardOne(vokiSBGRToYCoCg_16s_C3P3R, 3, extreme, 5, 4)[1], -32768);
    // Width 8 is two whole blocks of 4 with no tail, so every pixel saturates.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(forwardOne(vokiSBGRToYCoCg_16s_C3P3R, 3, extreme, 8, x)[1], 32767);
    // The 32-bit planes hold (32767 + 32768 + 1) >> 1 = 32768 unchanged, even for a lone tail
    // pixel.
    EXPECT_EQ(forwardOne(vokiSBGRToYCoCg_16s32s_C3P3R, 3, extreme, 1, 0)[1], 32768);
    // Inverse: B, G, R in memory.
    EXPECT_EQ(inverseOne(vokiYCoCgToBGR_16s8u_P3C3R, Vals{300, 0, 0}, 1, 0), (Vals{255, 255, 255}));
    EXPECT_EQ(inverseOne(vokiYCoCgToBGR_16s8u_P3C3R, Vals{-5, 0, 0}, 1, 0), (Vals{0, 0, 0}));
    // Green is 32767 + 1, which wraps to -32768 before the clamp and ends as 0; red and blue are
    // 32766 and clamp to 255.
    EXPECT_EQ(inverseOne(vokiYCoCgToBGR_16s8u_P3C3R, Vals{32767, 0, 1}, 1, 0), (Vals{255, 0, 255}));
    // The same sum with 16-bit output: the wrapped value is stored as it is.
    EXPECT_EQ(inverseOne(vokiYCoCgToSBGR_16s_P3C3R, Vals{32767, 0, 1}, 1, 0)[1], -32768);
}

TEST(YCoCgWorkedValues, Reversible) {
    using A8 = std::array<uint8_t, 3>;
    using A16 = std::array<int16_t, 3>;
    // Red: co is 255, t is 127, cg is -127, and y is 127 + floor(-127 / 2) = 127 - 64 = 63.
    // Truncating the shift would give 64.
    EXPECT_EQ(forwardOne(vokiBGRToYCoCg_Rev_8u16s_C3P3R, 3, A8{0, 0, 255}, 1, 0), (Vals{63, 255, -127}));
    // Blue: co is -255 and t is 255 - 128 = 127, so Y and Cg equal those of red and only the sign
    // of Co differs.
    EXPECT_EQ(forwardOne(vokiBGRToYCoCg_Rev_8u16s_C3P3R, 3, A8{255, 0, 0}, 1, 0), (Vals{63, -255, -127}));
    EXPECT_EQ(forwardOne(vokiBGRToYCoCg_Rev_8u16s_C3P3R, 3, A8{255, 255, 255}, 1, 0), (Vals{255, 0, 0}));
    const A16 extreme{-32768, 0, 32767};  // B, G, R
    // Exact steps: co is 65535, t is -32768 + 32767 = -1, cg is 1 and y stays -1.
    EXPECT_EQ(forwardOne(vokiSBGRToYCoCg_Rev_16s32s_C3P3R, 3, extreme, 1, 0), (Vals{-1, 65535, 1}));
    // Wrapping steps on the same pixel: co becomes -1, t goes from -32769 to 32767, cg is -32767
    // and y is 32767 - 16384 = 16383.
    EXPECT_EQ(forwardOne(vokiSBGRToYCoCg_Rev_16s_C4P3R, 4, extreme, 1, 0), (Vals{16383, -1, -32767}));
    // One whole block of 8, so all pixels follow the saturating path.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(forwardOne(vokiSBGRToYCoCg_Rev_16s_C3P3R, 3, extreme, 8, x), (Vals{-8193, 32767, 16385}));
    // Width 7 holds no whole block, so even pixel 0 wraps and matches the C4 result above.
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(forwardOne(vokiSBGRToYCoCg_Rev_16s_C3P3R, 3, extreme, 7, x), (Vals{16383, -1, -32767}));
    // Block pixel (width 4) against tail pixel (width 3).
    EXPECT_EQ(inverseOne(vokiYCoCgToBGR_Rev_16s8u_P3C3R, Vals{32767, 0, -32768}, 4, 0), (Vals{255, 0, 255}));
    // With wrapping, t is 49151 - 65536 = -16385, green wraps to 16383 and blue and red stay at
    // -16385, so the bytes are the reverse of the block result, where t stops at 32767.
    EXPECT_EQ(inverseOne(vokiYCoCgToBGR_Rev_16s8u_P3C3R, Vals{32767, 0, -32768}, 3, 0), (Vals{0, 255, 0}));
    // Y 40000 passes through 32-bit steps unchanged and loses its high bits only when stored:
    // 40000 - 65536 = -25536.
    EXPECT_EQ(inverseOne(vokiYCoCgToSBGR_Rev_32s16s_P3C3R, Vals{40000, 0, 0}, 1, 0), (Vals{-25536, -25536, -25536}));
}

TEST(YCoCgWorkedValues, InverseToRgbWithOverlappingDestination) {
    // The destination starts inside the Y plane's row: pixels go in
    // increasing order, each read before it is written.
    const int w = 40;
    // The 3 * w destination bytes are followed by w spare ones, which the final comparison of the
    // whole buffer also covers.
    std::vector<uint8_t> buf(size_t(3 * w) + size_t(w)), co(static_cast<size_t>(w)), cg(static_cast<size_t>(w));
    kit::Rng rng(5);
    rng.fill(buf.data(), buf.size());
    rng.fill(co.data(), co.size());
    rng.fill(cg.data(), cg.size());
    // Copied after the random fill, so the expected result can be worked out in place with the
    // same overlap.
    std::vector<uint8_t> want = buf;
    uint8_t* y = want.data() + 2 * w;  // Y plane at the end of the destination row
    for (int x = 0; x < w; ++x) {
        // All three inputs are read before the pixel is written. Pixel x writes bytes 3x to 3x + 2
        // and reads Y at 2w + x, so writes stay behind the unread samples until the last pixel,
        // where both meet: pixel 39 reads byte 119 and writes 117 to 119.
        const int64_t Y = y[x], Co = co[size_t(x)], Cg = cg[size_t(x)];
        want[size_t(3 * x)] = uint8_t(clamp8(Y + Co - Cg));
        want[size_t(3 * x + 1)] = uint8_t(clamp8(Y + Cg - 128));
        want[size_t(3 * x + 2)] = uint8_t(clamp8(Y - Co - Cg + 256));
    }
    const uint8_t* const s[3] = {buf.data() + 2 * w, co.data(), cg.data()};
    ASSERT_EQ(vokiYCoCgToRGB_8u_P3C3R(s, w, buf.data(), 3 * w, {w, 1}), StatusOk);
    EXPECT_EQ(buf, want);
}

// ---- argument checks ----

TEST(YCoCgArguments, NullPointersThenSizeInOrder) {
    for (const FwdCase& c : fwdCases()) {
        SCOPED_TRACE(c.name);
        kit::Plane src(16 * 8, 2), p[3];
        for (auto& q : p) q.reset(16 * 4, 2);
        void* const ok[3] = {p[0].data(), p[1].data(), p[2].data()};
        // Only the last plane pointer is null, so a check that looks at the array or its first
        // entry alone does not pass.
        void* const null2[3] = {p[0].data(), p[1].data(), nullptr};
        auto call = [&](const void* s, void* const* d, RegionSize sz) {
            // The returned closure runs later, so it copies the pointers and the size; the arrays
            // they point to live until the end of the loop body.
            return [=, &c] { return c.call(s, 64, d, 32, sz); };
        };
        // Forms differ on empty or negative sizes: some report StatusBadSize, others return
        // StatusOk. Null pointers are reported either way, even together with an empty size.
        const StatusCode empty = c.sizeTest ? StatusBadSize : StatusOk;
        kit::expectArgChecks(
            {
                {"null dst", call(src.data(), nullptr, {4, 2}), StatusNullPointer},
                {"null src", call(nullptr, ok, {4, 2}), StatusNullPointer},
                {"null dst[2] with a bad size", call(src.data(), null2, {0, 0}), StatusNullPointer},
                {"width 0", call(src.data(), ok, {0, 2}), empty},
                {"negative width", call(src.data(), ok, {-3, 2}), empty},
                {"height 0", call(src.data(), ok, {4, 0}), empty},
            },
            {&p[0], &p[1], &p[2]});
    }
    for (const InvCase& c : invCases()) {
        SCOPED_TRACE(c.name);
        kit::Plane p[3], dst(16 * 8, 2);
        for (auto& q : p) q.reset(16 * 4, 2);
        const void* const ok[3] = {p[0].data(), p[1].data(), p[2].data()};
        // A null in the middle plane, with its neighbours valid, needs each entry of the array to
        // be tested.
        const void* const null1[3] = {p[0].data(), nullptr, p[2].data()};
        auto call = [&](const void* const* s, void* d, RegionSize sz) {
            // Strides of 32 and 64 bytes are enough for 4 pixels of the widest forms, 16 bytes per
            // plane row and 32 per interleaved row.
            return [=, &c] { return c.call(s, 32, d, 64, sz, 1); };
        };
        const StatusCode empty = c.sizeTest ? StatusBadSize : StatusOk;
        kit::expectArgChecks(
            {
                {"null src", call(nullptr, dst.data(), {4, 2}), StatusNullPointer},
                {"null dst", call(ok, nullptr, {4, 2}), StatusNullPointer},
                {"null src[1] with a bad size", call(null1, dst.data(), {0, 0}), StatusNullPointer},
                {"width 0", call(ok, dst.data(), {0, 2}), empty},
                {"negative width", call(ok, dst.data(), {-1, 2}), empty},
                {"height 0", call(ok, dst.data(), {4, 0}), empty},
            },
            {&dst});
    }
}

}  // namespace
