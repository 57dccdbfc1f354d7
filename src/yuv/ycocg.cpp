// YCoCg conversions, plain and reversible (lifting), between packed BGR/RGB
// pixels and three planes Y, Co, Cg.
//
// Every row is converted in 16-pixel AVX2 blocks, then pixel by pixel. Some
// forms compute their block pixels with saturating 16-bit steps and their
// last pixels with wrapping ones (or the reverse); which pixel takes which
// rule depends on the width alone, through each form's tail modulus m: pixels
// 0 .. width - width % m - 1 take the block rule, the rest the tail rule. The
// per-pixel code applies the same map, so the vector block length is free.
#include <immintrin.h>

#include "frame/internal.h"
#include "yuv/ycocg_simd.h"

namespace {

using vok::rowAt;
using vok::ycocg::Interleave;

// ---------------------------------------------------------------------------
// Per-pixel arithmetic.

// How a 16-bit step keeps its result: reduced modulo 2^16, saturated to
// int16, or kept in full (32-bit) precision.
enum class Rule { Wrap, Saturate, Exact };

// Results come back as int32_t under any rule, so a lifting step can feed a kept value straight
// into the next step. For 32768, Wrap gives -32768, Saturate gives 32767 and Exact leaves 32768.
template <Rule R>
constexpr int32_t keep(int32_t v) {
    // Going through unsigned types drops the upper bits first, and the last cast reads bit 15 as
    // the sign: 40000 becomes -25536.
    if constexpr (R == Rule::Wrap) return int16_t(uint16_t(uint32_t(v)));
    else if constexpr (R == Rule::Saturate) return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
    else return v;
}

// Carries (Y, Co, Cg) out of the forward functions and (R, G, B) out of the inverse ones. The
// position alone tells which is which, so callers must keep this order.
struct Tri {
    int32_t a, b, c;
};

// Plain forward transform: (Y, Co, Cg).
constexpr Tri fwdPlain(int32_t r, int32_t g, int32_t b) {
    // The added 2 and 1 turn the flooring shifts into rounding to nearest, with halves going up.
    // Pure red (255, 0, 0) gives Y = 257 >> 2 = 64, Co = 256 >> 1 = 128 and Cg = -253 >> 2 = -64.
    return {(r + 2 * g + b + 2) >> 2, (r - b + 1) >> 1, (2 * g - r - b + 2) >> 2};
}

// Reversible forward lifting: (Y, Co, Cg), each step kept by rule R.
template <Rule R>
constexpr Tri fwdRev(int32_t r, int32_t g, int32_t b) {
    // Later steps read the kept co, not the raw difference, so a wrapped or saturated value here
    // also changes t, cg and y. For (255, 0, 0): co = 255, t = 0 + 127 = 127, cg = -127, y = 127 +
    // (-64) = 63.
    const int32_t co = keep<R>(r - b);
    // t is the floored mean of r and b as long as co was not altered by the rule.
    const int32_t t = keep<R>(b + (co >> 1));
    const int32_t cg = keep<R>(g - t);
    // The shift floors, also for negative cg (-127 >> 1 is -64). The inverse repeats the same
    // shift on the same cg, which is why the dropped bit costs nothing.
    const int32_t y = keep<R>(t + (cg >> 1));
    return {y, co, cg};
}

// Reversible inverse lifting: (R, G, B), each step kept by rule R.
template <Rule R>
constexpr Tri invRev(int32_t y, int32_t co, int32_t cg) {
    // Undoes the forward steps in reverse order, since t is needed before g and b, and b before r.
    // With (63, 255, -127): t = 63 + 64 = 127, g = 0, b = 127 - 127 = 0, r = 255, the pixel fwdRev
    // started from. This holds as long as no step saturated on the way.
    const int32_t t = keep<R>(y - (cg >> 1));
    const int32_t g = keep<R>(cg + t);
    const int32_t b = keep<R>(t - (co >> 1));
    const int32_t r = keep<R>(b + co);
    return {r, g, b};
}

// Scalar counterpart of the clamping that packU8 does for block pixels.
constexpr int32_t clampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// ---------------------------------------------------------------------------
// 16-bit lane arithmetic on 16 pixels.

inline __m256i srai1(__m256i v) { return _mm256_srai_epi16(v, 1); }

// Exact takes the wrapping instruction too, so a form may name Exact for 16-bit lanes only if its
// sums cannot leave int16. FwdRev8u16s meets this because its samples are bytes.
template <Rule R>
inline __m256i add16(__m256i a, __m256i b) {
    if constexpr (R == Rule::Saturate) return _mm256_adds_epi16(a, b);
    else return _mm256_add_epi16(a, b);
}
// Same choice as add16: Exact and Wrap share the plain subtraction.
template <Rule R>
inline __m256i sub16(__m256i a, __m256i b) {
    if constexpr (R == Rule::Saturate) return _mm256_subs_epi16(a, b);
    else return _mm256_sub_epi16(a, b);
}

// Plain forward on 16-bit lanes; exact for 8-bit samples.
inline void fwdPlain16(__m256i r, __m256i g, __m256i b, __m256i& y, __m256i& co, __m256i& cg) {
    const __m256i two = _mm256_set1_epi16(2), one = _mm256_set1_epi16(1);
    const __m256i g2 = _mm256_add_epi16(g, g), rb = _mm256_add_epi16(r, b);
    // With byte samples the largest sum is 4 * 255 + 2 = 1022, so 16-bit lanes have ample room.
    // Samples of 16 bits would overflow here and go through fwdPlain32 instead.
    y = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, g2), two), 2);
    co = srai1(_mm256_add_epi16(_mm256_sub_epi16(r, b), one));
    // g2 - rb lies between -510 and 510, so the arithmetic shift is needed to keep the sign of a
    // negative chroma.
    cg = _mm256_srai_epi16(_mm256_add_epi16(_mm256_sub_epi16(g2, rb), two), 2);
}

// Lane version of fwdRev. The order of steps and the rule at each step must stay equal to the
// scalar one, because the pixels of a row are shared out between the two.
template <Rule R>
inline void fwdRev16(__m256i r, __m256i g, __m256i b, __m256i& y, __m256i& co, __m256i& cg) {
    // The rule is applied before srai1 halves co, just as keep does in fwdRev; halving the
    // unlimited difference would give another t.
    co = sub16<R>(r, b);
    const __m256i t = add16<R>(b, srai1(co));
    cg = sub16<R>(g, t);
    y = add16<R>(t, srai1(cg));
}

// Lane version of invRev, bound to it step by step in the same way. g and b both depend on t, and
// r on the finished b.
template <Rule R>
inline void invRev16(__m256i y, __m256i co, __m256i cg, __m256i& r, __m256i& g, __m256i& b) {
    const __m256i t = sub16<R>(y, srai1(cg));
    g = add16<R>(cg, t);
    b = sub16<R>(t, srai1(co));
    r = add16<R>(b, co);
}

// 32-bit lane forms on 8 pixels.
inline void fwdPlain32(__m256i r, __m256i g, __m256i b, __m256i& y, __m256i& co, __m256i& cg) {
    // The 32-bit lanes hold sums of 16-bit samples such as 4 * 32767 + 2 = 131070, which int16
    // lanes could not.
    const __m256i two = _mm256_set1_epi32(2), one = _mm256_set1_epi32(1);
    const __m256i g2 = _mm256_add_epi32(g, g), rb = _mm256_add_epi32(r, b);
    y = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(rb, g2), two), 2);
    co = _mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(r, b), one), 1);
    cg = _mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(g2, rb), two), 2);
}
// Needs no rule: with sign-extended 16-bit samples, co and cg stay within -65535 to 65535, and t
// and y within int16.
inline void fwdRev32(__m256i r, __m256i g, __m256i b, __m256i& y, __m256i& co, __m256i& cg) {
    co = _mm256_sub_epi32(r, b);
    const __m256i t = _mm256_add_epi32(b, _mm256_srai_epi32(co, 1));
    cg = _mm256_sub_epi32(g, t);
    y = _mm256_add_epi32(t, _mm256_srai_epi32(cg, 1));
}
// Plane values may use the full 32 bits here, so these steps wrap modulo 2^32. InvRev32::pixel
// does the same with unsigned arithmetic.
inline void invRev32(__m256i y, __m256i co, __m256i cg, __m256i& r, __m256i& g, __m256i& b) {
    const __m256i t = _mm256_sub_epi32(y, _mm256_srai_epi32(cg, 1));
    g = _mm256_add_epi32(cg, t);
    b = _mm256_sub_epi32(t, _mm256_srai_epi32(co, 1));
    r = _mm256_add_epi32(b, co);
}

// Lane conversions. 16 int16 lanes <-> two halves of 8 int32 lanes.
inline __m256i lo32(__m256i v) { return _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v)); }
// Takes pixels 8 to 15, with sign extension so that negative samples keep their value; lo32 takes
// pixels 0 to 7.
inline __m256i hi32(__m256i v) { return _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1)); }
// Saturating join of two int32 halves into 16 int16 lanes, in pixel order.
inline __m256i packSat16(__m256i lo, __m256i hi) {
    // The pack instruction works within 128-bit halves and leaves the 64-bit groups as lo 0-3, hi
    // 0-3, lo 4-7, hi 4-7. Selector 0xD8 picks groups 0, 2, 1, 3, which puts the pixels back in
    // order.
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
}
// Low 16 bits of two int32 halves as 16 int16 lanes, in pixel order.
inline __m256i packLow16(__m256i lo, __m256i hi) {
    // The unsigned pack would limit values outside 0 to 65535. Clearing the upper halves first
    // makes it a pure truncation: -1 becomes 0xFFFF and passes through unchanged, where unmasked
    // it would end up as 0.
    const __m256i m = _mm256_set1_epi32(0xFFFF);
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi32(_mm256_and_si256(lo, m), _mm256_and_si256(hi, m)), 0xD8);
}
// 16 int16 lanes saturated to 16 bytes.
inline __m128i packU8(__m256i v) {
    // Reads the lanes as signed, so -5 becomes 0 and 300 becomes 255. Packing two 128-bit halves
    // gives pixel order directly, with no permute as in packSat16.
    return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// ---------------------------------------------------------------------------
// Packed side: 16 pixels of C channels, samples uint8_t or int16_t.

// Reads 16 pixels and returns channels 0..2 as 16-bit lanes.
template <typename S, int C>
inline void loadPacked(const S* p, __m256i ch[3]) {
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    if constexpr (sizeof(S) == 1) {
        // With C == 4 the fourth register receives the alpha channel, which the loop below leaves
        // behind.
        __m128i c[C];
        Interleave<C, 1>::load(b, c);
        // Zero extension keeps bytes above 127 positive in the 16-bit lanes.
        for (int k = 0; k < 3; ++k) ch[k] = _mm256_cvtepu8_epi16(c[k]);
    } else {
        __m128i lo[C], hi[C];
        Interleave<C, 2>::load(b, lo);
        // Eight pixels of C two-byte samples take 16 * C bytes, so the second half starts there. b
        // is a byte pointer, hence no scaling by sample size.
        Interleave<C, 2>::load(b + 16 * C, hi);
        for (int k = 0; k < 3; ++k) ch[k] = _mm256_set_m128i(hi[k], lo[k]);
    }
}

// Writes 16 pixels from channels 0..2 (16-bit lanes, saturated to bytes for
// 8-bit samples) and, for C == 4, alpha as channel 3.
template <typename S, int C>
inline void storePacked(S* p, const __m256i ch[3], S alpha) {
    auto* b = reinterpret_cast<uint8_t*>(p);
    if constexpr (sizeof(S) == 1) {
        __m128i c[C];
        // The clamp to bytes happens in this step, so block arithmetic may hand over lanes below 0
        // or above 255.
        for (int k = 0; k < 3; ++k) c[k] = packU8(ch[k]);
        if constexpr (C == 4) c[3] = _mm_set1_epi8(char(alpha));
        Interleave<C, 1>::store(b, c);
    } else {
        __m128i lo[C], hi[C];
        for (int k = 0; k < 3; ++k) {
            lo[k] = _mm256_castsi256_si128(ch[k]);
            hi[k] = _mm256_extracti128_si256(ch[k], 1);
        }
        // Alpha goes out as given and takes no part in the colour arithmetic or its limits.
        if constexpr (C == 4) lo[3] = hi[3] = _mm_set1_epi16(alpha);
        Interleave<C, 2>::store(b, lo);
        Interleave<C, 2>::store(b + 16 * C, hi);
    }
}

// Plane side: 16 samples of uint8_t, int16_t or int32_t.
template <typename P>
inline void storePlane(P* p, __m256i v16) {  // from 16-bit lanes
    // Byte planes get 16 bytes and are limited to 0 to 255 on the way. The other branch writes 32
    // bytes and so fits int16_t planes; 32-bit planes go through storePlane32.
    if constexpr (sizeof(P) == 1) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packU8(v16));
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v16);
}
// Writes 16 samples, pixels 0 to 7 from lo and 8 to 15 from hi. With stream set, p must be 32-byte
// aligned; p + 8 is then aligned too, being 32 bytes further on. The caller owes a fence after
// streaming.
inline void storePlane32(int32_t* p, __m256i lo, __m256i hi, bool stream) {
    if (stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), lo);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p + 8), hi);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8), hi);
    }
}
template <typename P>
inline __m256i loadPlane16(const P* p) {  // to 16-bit lanes
    // Bytes are zero-extended, 16-bit samples are taken as they are, and 32-bit samples lose their
    // upper halves. The last is valid only for arithmetic that never shifts right, as in InvPlain.
    if constexpr (sizeof(P) == 1)
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    else if constexpr (sizeof(P) == 2)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    else
        return packLow16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)));
}

// ---------------------------------------------------------------------------
// The forms. Each names its sample types, channel order, tail modulus and
// both the per-pixel and the 16-pixel block arithmetic.

// Which packed sample is red and which is blue.
constexpr int kBgr = 0, kRgb = 1;

// Forward forms.
template <typename S, typename P, int Order, int Mod>
struct FwdForm {
    using Src = S;
    using Plane = P;
    // Read by the row loops to decide which packed channel is red and which is blue; the
    // arithmetic itself is written for R, G, B order.
    static constexpr int order = Order;
    static constexpr int mod = Mod;  // 0: one rule for the whole row
};

// The unnamed flag is ignored because the results fit int16 whatever the pixel's position: Y is 0
// to 255 and the chroma values are -127 to 128.
struct FwdPlain8u16s : FwdForm<uint8_t, int16_t, kBgr, 0> {
    static Tri pixel(int32_t r, int32_t g, int32_t b, bool) { return fwdPlain(r, g, b); }
    static void block(const __m256i rgb[3], __m256i out[3]) { fwdPlain16(rgb[0], rgb[1], rgb[2], out[0], out[1], out[2]); }
};

// 8-bit planes: chroma offset by 128, values above 255 limited to 255.
struct FwdPlain8u : FwdForm<uint8_t, uint8_t, kRgb, 0> {
    static Tri pixel(int32_t r, int32_t g, int32_t b, bool) {
        const Tri t = fwdPlain(r, g, b);
        // Only the upper side needs a limit. Chroma runs from -127 to 128, so the offset value
        // runs from 1 to 256, and just the 256 has to drop to 255.
        return {t.a, t.b + 128 > 255 ? 255 : t.b + 128, t.c + 128 > 255 ? 255 : t.c + 128};
    }
    static void block(const __m256i rgb[3], __m256i out[3]) {
        fwdPlain16(rgb[0], rgb[1], rgb[2], out[0], out[1], out[2]);
        const __m256i off = _mm256_set1_epi16(128);
        // The lane may hold 256 at this point; it is storePlane for byte planes that brings it
        // down.
        out[1] = _mm256_add_epi16(out[1], off);  // packus limits to 255 on store
        out[2] = _mm256_add_epi16(out[2], off);
    }
};

// 16-bit planes from 16-bit samples: a chroma of 32768 saturates in the
// block pixels and wraps to -32768 in the last width % 4.
struct FwdPlain16s : FwdForm<int16_t, int16_t, kBgr, 4> {
    static Tri pixel(int32_t r, int32_t g, int32_t b, bool inBlocks) {
        // The top chroma value comes from extremes such as r = 32767 and b = -32768: (65535 + 1)
        // >> 1 = 32768. The bottom one is -32767, and Y stays within int16, so t.a needs no rule.
        const Tri t = fwdPlain(r, g, b);
        if (inBlocks) return {t.a, keep<Rule::Saturate>(t.b), keep<Rule::Saturate>(t.c)};
        return {t.a, keep<Rule::Wrap>(t.b), keep<Rule::Wrap>(t.c)};
    }
    static void block(const __m256i rgb[3], __m256i out[3]) {
        __m256i lo[3], hi[3];
        // Widening must come before the arithmetic, as r + 2g + b does not fit 16 bits.
        fwdPlain32(lo32(rgb[0]), lo32(rgb[1]), lo32(rgb[2]), lo[0], lo[1], lo[2]);
        fwdPlain32(hi32(rgb[0]), hi32(rgb[1]), hi32(rgb[2]), hi[0], hi[1], hi[2]);
        // The saturating join is what implements the block rule: 32768 becomes 32767 here, the
        // same as keep<Rule::Saturate> in pixel.
        for (int k = 0; k < 3; ++k) out[k] = packSat16(lo[k], hi[k]);
    }
};

// Block and Tail name the rules on either side of the limit set by Mod. With Mod 0 the limit is
// the full width and Tail is not reached.
template <Rule Block, Rule Tail, int Mod, typename S>
struct FwdRev16 : FwdForm<S, int16_t, kBgr, Mod> {
    static Tri pixel(int32_t r, int32_t g, int32_t b, bool inBlocks) {
        return inBlocks ? fwdRev<Block>(r, g, b) : fwdRev<Tail>(r, g, b);
    }
    // Must use Block, not Tail, since vector blocks lie wholly before the limit.
    static void block(const __m256i rgb[3], __m256i out[3]) {
        fwdRev16<Block>(rgb[0], rgb[1], rgb[2], out[0], out[1], out[2]);
    }
};

// 32-bit planes: exact.
template <bool Rev>
struct Fwd32 : FwdForm<int16_t, int32_t, kBgr, 0> {
    static Tri pixel(int32_t r, int32_t g, int32_t b, bool) {
        return Rev ? fwdRev<Rule::Exact>(r, g, b) : fwdPlain(r, g, b);
    }
    // Called by forwardImage in place of block when planes are 32-bit. It handles 8 widened
    // pixels, so it runs twice per 16-pixel step.
    static void block32(__m256i r, __m256i g, __m256i b, __m256i out[3]) {
        if constexpr (Rev) fwdRev32(r, g, b, out[0], out[1], out[2]);
        else fwdPlain32(r, g, b, out[0], out[1], out[2]);
    }
};

// One stride serves all three planes, so only the base pointer differs with k.
template <typename T>
inline T* planeRow(T* const* planes, int k, int32_t stride, int y) {
    return rowAt(planes[k], stride, y);
}

// Converts rows of packed pixels with C channels into three planes.
template <class F, int C>
void forwardImage(const typename F::Src* src, int32_t srcStride, typename F::Plane* const dst[3],
                  int32_t dstStride, int width, int height) {
    using S = typename F::Src;
    using P = typename F::Plane;
    // Green is channel 1 in both orders. BGR gives ri = 2 and bi = 0, RGB the opposite.
    constexpr int ri = F::order == kRgb ? 0 : 2, bi = 2 - ri;
    // Position where the tail rule begins. With width 30 and mod 4 it is 28, so pixels 28 and 29
    // take the tail rule.
    const int blockLimit = F::mod ? width - width % F::mod : width;
    // Rounds down to a multiple of 16. The moduli in use (2, 4, 8) divide 16, so vecEnd never
    // passes blockLimit. For width 30 and mod 4, pixels 0-15 go by vector, 16-27 by pixel with the
    // block rule, and 28-29 by pixel with the tail rule. A modulus that does not divide 16 would
    // break this.
    const int vecEnd = width & ~15;
    bool streamed = false;
    for (int y = 0; y < height; ++y) {
        const S* s = rowAt(src, srcStride, y);
        P* py = planeRow(dst, 0, dstStride, y);
        P* pco = planeRow(dst, 1, dstStride, y);
        P* pcg = planeRow(dst, 2, dstStride, y);
        int x = 0;
        if constexpr (sizeof(P) == 4) {
            // Streaming stores when every plane row is 32-byte aligned.
            const bool stream = ((reinterpret_cast<uintptr_t>(py) | reinterpret_cast<uintptr_t>(pco) |
                                  reinterpret_cast<uintptr_t>(pcg)) & 31) == 0;
            // The alignment is tested afresh for each row because the stride may change it, so one
            // image can mix both kinds of store. A row narrower than 16 pixels streams nothing and
            // needs no fence.
            streamed |= stream && vecEnd > 0;
            for (; x < vecEnd; x += 16) {
                __m256i ch[3];
                // x counts pixels and s counts samples, hence the factor C; the planes below are
                // indexed by x alone.
                loadPacked<S, C>(s + x * C, ch);
                __m256i lo[3], hi[3];
                F::block32(lo32(ch[ri]), lo32(ch[1]), lo32(ch[bi]), lo);
                F::block32(hi32(ch[ri]), hi32(ch[1]), hi32(ch[bi]), hi);
                storePlane32(py + x, lo[0], hi[0], stream);
                storePlane32(pco + x, lo[1], hi[1], stream);
                storePlane32(pcg + x, lo[2], hi[2], stream);
            }
        } else {
            for (; x < vecEnd; x += 16) {
                __m256i ch[3], out[3];
                loadPacked<S, C>(s + x * C, ch);
                // Reorders from packed position to R, G, B, which lets one block function serve
                // both channel orders.
                const __m256i rgb[3] = {ch[ri], ch[1], ch[bi]};
                F::block(rgb, out);
                storePlane(py + x, out[0]);
                storePlane(pco + x, out[1]);
                storePlane(pcg + x, out[2]);
            }
        }
        // Goes on from where the vector loop stopped and does the whole row when width is below
        // 16.
        for (; x < width; ++x) {
            const S* px = s + x * C;
            const Tri t = F::pixel(px[ri], px[1], px[bi], x < blockLimit);
            // These casts are not meant to limit anything: the form has already brought the values
            // into the range of P.
            py[x] = P(t.a);
            pco[x] = P(t.b);
            pcg[x] = P(t.c);
        }
    }
    // Streaming stores are weakly ordered. The fence puts them ahead of later stores, so another
    // thread told that the image is finished does not see old plane data. One fence after the last
    // row is enough.
    if (streamed) _mm_sfence();
}

// Inverse forms: planes of P to packed samples of D, 16-bit lane arithmetic.
template <typename P, typename D, int Order, int Mod>
struct InvForm {
    using Plane = P;
    using Dst = D;
    static constexpr int order = Order;
    static constexpr int mod = Mod;
};

// Stores one pixel's R, G, B: clamped to bytes or reduced to 16 bits.
template <typename D>
constexpr D toSample(int32_t v) {
    // Reduces to 16 bits before clamping to match the vector path, where lanes wrap and packU8
    // then limits them. A sum of 40000 becomes -25536 and so 0, not 255; clamping first would make
    // a pixel depend on whether it fell in a block.
    if constexpr (sizeof(D) == 1) return D(clampByte(int16_t(uint16_t(uint32_t(v)))));
    else return D(int16_t(uint16_t(uint32_t(v))));
}

// Plain inverse: sums modulo 2^16 (then clamped for bytes). The low 16 bits
// of a sum depend only on the low 16 bits of its terms, so 32-bit planes are
// reduced to 16 bits first.
template <typename P, typename D>
struct InvPlain : InvForm<P, D, kBgr, 0> {
    static Tri pixel(int32_t y, int32_t co, int32_t cg, bool) {
        // Planes of 32 bits can hold values whose sum overflows int32_t, which is undefined for
        // signed types; unsigned sums wrap and keep the low 16 bits right.
        const uint32_t uy = uint32_t(y), uco = uint32_t(co), ucg = uint32_t(cg);
        // Rounding in the forward transform can overshoot: (64, 128, -64), the planes of pure red,
        // gives R = 64 + 128 + 64 = 256, G = 0 and B = 0. For byte output toSample then limits R
        // to 255.
        return {int32_t(uy + uco - ucg), int32_t(uy + ucg), int32_t(uy - uco - ucg)};
    }
    static void block(__m256i y, __m256i co, __m256i cg, __m256i out[3]) {
        // Plain wrapping operations, so the lanes equal the low 16 bits of the sums in pixel; the
        // limit to bytes, if there is one, follows in storePacked.
        out[0] = _mm256_sub_epi16(_mm256_add_epi16(y, co), cg);
        out[1] = _mm256_add_epi16(y, cg);
        out[2] = _mm256_sub_epi16(_mm256_sub_epi16(y, co), cg);
    }
};

// D affects only the final store. The lifting runs on 16 bits under Block or Tail, and for byte
// output the clamp comes after the last step, not between steps.
template <Rule Block, Rule Tail, int Mod, typename D>
struct InvRev16 : InvForm<int16_t, D, kBgr, Mod> {
    static Tri pixel(int32_t y, int32_t co, int32_t cg, bool inBlocks) {
        return inBlocks ? invRev<Block>(y, co, cg) : invRev<Tail>(y, co, cg);
    }
    static void block(__m256i y, __m256i co, __m256i cg, __m256i out[3]) {
        invRev16<Block>(y, co, cg, out[0], out[1], out[2]);
    }
};

// Reversible inverse from 32-bit planes: 32-bit steps, low 16 bits stored.
struct InvRev32 : InvForm<int32_t, int16_t, kBgr, 0> {
    // Makes isWide true, so inverseImage takes the 32-bit branch; that is why this form has no
    // block function.
    static constexpr bool wide = true;
    static Tri pixel(int32_t y, int32_t co, int32_t cg, bool) {
        // The upper halves matter here because of the right shift: cg = 65536 gives cg >> 1 =
        // 32768, while its low 16 bits alone would give 0. The shift stays signed to floor
        // negative values, and only the sums are unsigned so that they may wrap.
        const int32_t t = int32_t(uint32_t(y) - uint32_t(cg >> 1));
        const int32_t g = int32_t(uint32_t(cg) + uint32_t(t));
        const int32_t b = int32_t(uint32_t(t) - uint32_t(co >> 1));
        return {int32_t(uint32_t(b) + uint32_t(co)), g, b};
    }
};

// Forms need not declare the flag: one without it counts as narrow and must supply a block
// function on 16-bit lanes.
template <class F>
constexpr bool isWide() {
    if constexpr (requires { F::wide; }) return F::wide;
    else return false;
}

// Converts rows of three planes into packed pixels with C channels.
template <class F, int C>
void inverseImage(const typename F::Plane* const src[3], int32_t srcStride, typename F::Dst* dst,
                  int32_t dstStride, int width, int height, typename F::Dst alpha = 0) {
    using P = typename F::Plane;
    using D = typename F::Dst;
    constexpr int ri = F::order == kRgb ? 0 : 2, bi = 2 - ri;
    const int blockLimit = F::mod ? width - width % F::mod : width;
    // The same split as in forwardImage, and it too relies on the modulus dividing 16.
    const int vecEnd = width & ~15;
    for (int y = 0; y < height; ++y) {
        const P* py = planeRow(src, 0, srcStride, y);
        const P* pco = planeRow(src, 1, srcStride, y);
        const P* pcg = planeRow(src, 2, srcStride, y);
        D* d = rowAt(dst, dstStride, y);
        int x = 0;
        for (; x < vecEnd; x += 16) {
            __m256i out[3];
            if constexpr (isWide<F>()) {
                auto ld = [](const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
                __m256i lo[3], hi[3];
                invRev32(ld(py + x), ld(pco + x), ld(pcg + x), lo[0], lo[1], lo[2]);
                invRev32(ld(py + x + 8), ld(pco + x + 8), ld(pcg + x + 8), hi[0], hi[1], hi[2]);
                // Truncates as toSample does for 16-bit output, so both paths store the same bits.
                for (int k = 0; k < 3; ++k) out[k] = packLow16(lo[k], hi[k]);
            } else {
                // All 48 plane samples are read before anything of the block is written, so a
                // destination that shares memory with the planes can behave differently from a
                // pixel-by-pixel loop.
                F::block(loadPlane16(py + x), loadPlane16(pco + x), loadPlane16(pcg + x), out);
            }
            // Maps R, G, B back to packed positions: for BGR, blue (out[2]) goes first and red
            // (out[0]) last.
            const __m256i ch[3] = {out[ri == 0 ? 0 : 2], out[1], out[ri == 0 ? 2 : 0]};
            // With C == 3 the alpha argument is passed but not written.
            storePacked<D, C>(d + x * C, ch, alpha);
        }
        // Finishes the row under the same limit as the forward side. Here t holds R, G, B, so ri
        // and bi select the place to write.
        for (; x < width; ++x) {
            const Tri t = F::pixel(py[x], pco[x], pcg[x], x < blockLimit);
            D* px = d + x * C;
            px[ri] = toSample<D>(t.a);
            px[1] = toSample<D>(t.b);
            px[bi] = toSample<D>(t.c);
            if constexpr (C == 4) px[3] = alpha;
        }
    }
}

// The 8-bit RGB inverse with offset chroma: R = Y + Co' - Cg',
// G = Y + Cg' - 128, B = Y - Co' - Cg' + 256, each clamped to a byte.
constexpr Tri invPlain8u(int32_t y, int32_t co, int32_t cg) {
    // The two offsets of 128 cancel in R, remain once in G and add up to 256 in B. Pure red is
    // stored as (64, 255, 64), Co' having been limited from 256, and comes back as R = 255, G = 0,
    // B = 64 - 255 - 64 + 256 = 1.
    return {clampByte(y + co - cg), clampByte(y + cg - 128), clampByte(y - co - cg + 256)};
}

struct InvPlain8u : InvForm<uint8_t, uint8_t, kRgb, 0> {
    static Tri pixel(int32_t y, int32_t co, int32_t cg, bool) { return invPlain8u(y, co, cg); }
    static void block(__m256i y, __m256i co, __m256i cg, __m256i out[3]) {
        // Byte inputs keep these results between -255 and 511, so the lanes cannot wrap and the
        // clamp in packU8 gives the same bytes as clampByte.
        out[0] = _mm256_sub_epi16(_mm256_add_epi16(y, co), cg);
        out[1] = _mm256_sub_epi16(_mm256_add_epi16(y, cg), _mm256_set1_epi16(128));
        out[2] = _mm256_add_epi16(_mm256_sub_epi16(_mm256_sub_epi16(y, co), cg), _mm256_set1_epi16(256));
    }
};

// ---------------------------------------------------------------------------
// Argument checks.

template <typename T>
bool anyNull(T* const p[3]) {
    // Reads the array itself, so callers must have tested p for null beforehand.
    return p[0] == nullptr || p[1] == nullptr || p[2] == nullptr;
}

// Forward forms test dst, src, then the three destination planes.
template <typename S, typename P>
StatusCode checkForward(const S* src, P* const dst[3]) {
    // The order matters: || stops at a null dst before anyNull looks into it.
    if (dst == nullptr || src == nullptr || anyNull(dst)) return StatusNullPointer;
    return StatusOk;
}
// Inverse forms (and the 8-bit RGB forward form) test src, dst, then the planes.
template <typename A, typename B, typename P>
StatusCode checkSrcDstPlanes(A* src, B* dst, P* const planes[3]) {
    // planes is the same pointer as src or dst, so the first two tests also cover it before it is
    // read.
    if (src == nullptr || dst == nullptr || anyNull(planes)) return StatusNullPointer;
    return StatusOk;
}

// Negative sizes count as empty, which keeps them away from the width arithmetic in the row loops.
bool emptySize(RegionSize s) { return s.width < 1 || s.height < 1; }

// ---------------------------------------------------------------------------
// Row loops.

template <class F, int C>
void q5_myForward(const typename F::Src* src, int32_t srcStride, typename F::Plane* const dst[3],
                  int32_t dstStride, RegionSize size) {
    // Reached with an empty size when the entry skips its size test; nothing is read or written
    // and the entry reports StatusOk.
    if (emptySize(size)) return;
    forwardImage<F, C>(src, srcStride, dst, dstStride, size.width, size.height);
}

template <class F, int C>
void q5_myInverse(const typename F::Plane* const src[3], int32_t srcStride, typename F::Dst* dst,
                  int32_t dstStride, RegionSize size, typename F::Dst alpha = 0) {
    if (emptySize(size)) return;
    inverseImage<F, C>(src, srcStride, dst, dstStride, size.width, size.height, alpha);
}

// Entries: checks in order, an optional size test, then the row loop.
template <class F, int C, bool SizeTest>
StatusCode forwardEntry(const typename F::Src* src, int32_t srcStride, typename F::Plane* const dst[3],
                        int32_t dstStride, RegionSize size) {
    // A non-zero code ends the call, so StatusOk has to be zero for good arguments to get through.
    // Pointers are tested before the size: a null pointer with an empty size yields
    // StatusNullPointer.
    if (StatusCode s = checkForward(src, dst)) return s;
    // SizeTest decides what an empty size means to the caller: StatusBadSize if true, or success
    // with no work if false. Entries differ in this, so the flag is part of their behaviour.
    if (SizeTest && emptySize(size)) return StatusBadSize;
    q5_myForward<F, C>(src, srcStride, dst, dstStride, size);
    return StatusOk;
}

template <class F, int C, bool SizeTest>
StatusCode inverseEntry(const typename F::Plane* const src[3], int32_t srcStride, typename F::Dst* dst,
                        int32_t dstStride, RegionSize size, typename F::Dst alpha = 0) {
    // src is passed twice, once as the argument to test and once as the array whose three planes
    // are tested.
    if (StatusCode s = checkSrcDstPlanes(src, dst, src)) return s;
    if (SizeTest && emptySize(size)) return StatusBadSize;
    q5_myInverse<F, C>(src, srcStride, dst, dstStride, size, alpha);
    return StatusOk;
}

using FwdRev8u16s = FwdRev16<Rule::Exact, Rule::Exact, 0, uint8_t>;
using FwdRev16sSat = FwdRev16<Rule::Saturate, Rule::Wrap, 8, int16_t>;
using FwdRev16sWrap = FwdRev16<Rule::Wrap, Rule::Wrap, 0, int16_t>;
using InvPlain16s8u = InvPlain<int16_t, uint8_t>;
using InvPlain16s = InvPlain<int16_t, int16_t>;
using InvPlain32s16s = InvPlain<int32_t, int16_t>;

// Does [a, a + na) meet [b, b + nb)?
bool overlaps(const void* a, size_t na, const void* b, size_t nb) {
    // Compares addresses as integers, since ordering pointers into different arrays has no defined
    // result. Ranges that merely touch do not meet: 30 bytes at 100 end at 129, so a range
    // starting at 130 is clear.
    const auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + nb && pb < pa + na;
}

}  // namespace

// ---- plain forward ----
extern "C" StatusCode q5_vokiBGRToYCoCg_8u16s_C3P3R(const uint8_t* src, int32_t srcStride, int16_t* const dst[3], int32_t dstStride, RegionSize size) {
    return forwardEntry<FwdPlain8u16s, 3, true>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiBGRToYCoCg_8u16s_C4P3R(const uint8_t* src, int32_t srcStride, int16_t* const dst[3], int32_t dstStride, RegionSize size) {
    // The fourth source channel is skipped; the planes equal those of the three-channel form for
    // the same colours.
    return forwardEntry<FwdPlain8u16s, 4, true>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiSBGRToYCoCg_16s_C3P3R(const int16_t* src, int32_t srcStride, int16_t* const dst[3], int32_t dstStride, RegionSize size) {
    return forwardEntry<FwdPlain16s, 3, true>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiSBGRToYCoCg_16s_C4P3R(const int16_t* src, int32_t srcStride, int16_t* const dst[3], int32_t dstStride, RegionSize size) {
    return forwardEntry<FwdPlain16s, 4, true>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiSBGRToYCoCg_16s32s_C3P3R(const int16_t* src, int32_t srcStride, int32_t* const dst[3], int32_t dstStride, RegionSize size) {
    return forwardEntry<Fwd32<false>, 3, true>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiSBGRToYCoCg_16s32s_C4P3R(const int16_t* src, int32_t srcStride, int32_t* const dst[3], int32_t dstStride, RegionSize size) {
    // Unlike the three-channel form above, this one answers an empty size with StatusOk.
    return forwardEntry<Fwd32<false>, 4, false>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiRGBToYCoCg_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3], int32_t dstStride, RegionSize size) {
    if (StatusCode s = checkSrcDstPlanes(src, dst, dst)) return s;
    if (emptySize(size)) return StatusBadSize;
    // Calls the row loop directly, as the size has already been found non-empty.
    forwardImage<FwdPlain8u, 3>(src, srcStride, dst, dstStride, size.width, size.height);
    return StatusOk;
}

// ---- plain inverse ----
extern "C" StatusCode q5_vokiYCoCgToBGR_16s8u_P3C3R(const int16_t* const src[3], int32_t srcStride, uint8_t* dst, int32_t dstStride, RegionSize size) {
    return inverseEntry<InvPlain16s8u, 3, false>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiYCoCgToBGR_16s8u_P3C4R(const int16_t* const src[3], int32_t srcStride, uint8_t* dst, int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    // An empty size succeeds without writing, so alphaValue is not stored either.
    return inverseEntry<InvPlain16s8u, 4, false>(src, srcStride, dst, dstStride, size, alphaValue);
}
extern "C" StatusCode q5_vokiYCoCgToSBGR_16s_P3C3R(const int16_t* const src[3], int32_t srcStride, int16_t* dst, int32_t dstStride, RegionSize size) {
    return inverseEntry<InvPlain16s, 3, false>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiYCoCgToSBGR_16s_P3C4R(const int16_t* const src[3], int32_t srcStride, int16_t* dst, int32_t dstStride, RegionSize size, int16_t alphaValue) {
    // Reports StatusBadSize for an empty size, which the three-channel form above does not.
    return inverseEntry<InvPlain16s, 4, true>(src, srcStride, dst, dstStride, size, alphaValue);
}
extern "C" StatusCode q5_vokiYCoCgToSBGR_32s16s_P3C3R(const int32_t* const src[3], int32_t srcStride, int16_t* dst, int32_t dstStride, RegionSize size) {
    return inverseEntry<InvPlain32s16s, 3, true>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiYCoCgToSBGR_32s16s_P3C4R(const int32_t* const src[3], int32_t srcStride, int16_t* dst, int32_t dstStride, RegionSize size, int16_t alphaValue) {
    return inverseEntry<InvPlain32s16s, 4, true>(src, srcStride, dst, dstStride, size, alphaValue);
}
extern "C" StatusCode q5_vokiYCoCgToRGB_8u_P3C3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* dst, int32_t dstStride, RegionSize size) {
    if (StatusCode s = checkSrcDstPlanes(src, dst, src)) return s;
    // An empty size is a success here, while the matching forward function returns StatusBadSize.
    if (emptySize(size)) return StatusOk;
    const int w = size.width;
    for (int y = 0; y < size.height; ++y) {
        const uint8_t* rows[3] = {rowAt(src[0], srcStride, y), rowAt(src[1], srcStride, y),
                                  rowAt(src[2], srcStride, y)};
        uint8_t* d = rowAt(dst, dstStride, y);
        const size_t n = size_t(w);
        // The destination row covers 3 * n bytes and each plane row n bytes. The test is repeated
        // for every row because the two strides may differ, so some rows can meet and others not.
        if (overlaps(d, 3 * n, rows[0], n) || overlaps(d, 3 * n, rows[1], n) ||
            overlaps(d, 3 * n, rows[2], n)) {
            // Destination shares memory with a plane row: one pixel at a
            // time, in increasing order, each read before it is written.
            for (int x = 0; x < w; ++x) {
                // The three samples are combined in t before any byte is stored, so writing d[3 *
                // x] cannot disturb the rest of the same pixel. Later pixels do see bytes already
                // written.
                const Tri t = invPlain8u(rows[0][x], rows[1][x], rows[2][x]);
                d[3 * x] = uint8_t(t.a);
                d[3 * x + 1] = uint8_t(t.b);
                d[3 * x + 2] = uint8_t(t.c);
            }
        } else {
            // Passes a single row as an image of height 1. Only row 0 is addressed, so the strides
            // have no effect and are given as 0.
            inverseImage<InvPlain8u, 3>(rows, 0, d, 0, w, 1);
        }
    }
    return StatusOk;
}

// ---- reversible forward ----
extern "C" StatusCode q5_vokiBGRToYCoCg_Rev_8u16s_C3P3R(const uint8_t* src, int32_t srcStride, int16_t* const dst[3], int32_t dstStride, RegionSize size) {
    // Exact is sound on 16-bit lanes here: from bytes, co and cg stay within -255 to 255, and t
    // and y within 0 to 255.
    return forwardEntry<FwdRev8u16s, 3, true>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiBGRToYCoCg_Rev_8u16s_C4P3R(const uint8_t* src, int32_t srcStride, int16_t* const dst[3], int32_t dstStride, RegionSize size) {
    return forwardEntry<FwdRev8u16s, 4, true>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiSBGRToYCoCg_Rev_16s_C3P3R(const int16_t* src, int32_t srcStride, int16_t* const dst[3], int32_t dstStride, RegionSize size) {
    // The rule depends on position: for width 20, pixels 0-15 saturate and 16-19 wrap. With r =
    // 32767 and b = -1 the difference 32768 is kept as 32767 in the first group and as -32768 in
    // the second, and t becomes 16382 or -16385.
    return forwardEntry<FwdRev16sSat, 3, false>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiSBGRToYCoCg_Rev_16s_C4P3R(const int16_t* src, int32_t srcStride, int16_t* const dst[3], int32_t dstStride, RegionSize size) {
    // Wraps at every pixel, unlike the three-channel form. Wrapping steps can be undone exactly,
    // so the four-channel 16-bit inverse below, which also wraps, restores the colours even where
    // a difference overflowed.
    return forwardEntry<FwdRev16sWrap, 4, false>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiSBGRToYCoCg_Rev_16s32s_C3P3R(const int16_t* src, int32_t srcStride, int32_t* const dst[3], int32_t dstStride, RegionSize size) {
    return forwardEntry<Fwd32<true>, 3, true>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiSBGRToYCoCg_Rev_16s32s_C4P3R(const int16_t* src, int32_t srcStride, int32_t* const dst[3], int32_t dstStride, RegionSize size) {
    return forwardEntry<Fwd32<true>, 4, false>(src, srcStride, dst, dstStride, size);
}

// ---- reversible inverse ----
extern "C" StatusCode q5_vokiYCoCgToBGR_Rev_16s8u_P3C3R(const int16_t* const src[3], int32_t srcStride, uint8_t* dst, int32_t dstStride, RegionSize size) {
    // For width 23 the limit is 20: pixels 0-19 saturate in the lifting steps and 20-22 wrap.
    return inverseEntry<InvRev16<Rule::Saturate, Rule::Wrap, 4, uint8_t>, 3, false>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiYCoCgToBGR_Rev_16s8u_P3C4R(const int16_t* const src[3], int32_t srcStride, uint8_t* dst, int32_t dstStride, RegionSize size, uint8_t alphaValue) {
    // The modulus is 2 here, not 4, so at width 23 only pixel 22 wraps. The two forms can thus
    // differ in colour at pixels 20 and 21 when a step overflows.
    return inverseEntry<InvRev16<Rule::Saturate, Rule::Wrap, 2, uint8_t>, 4, false>(src, srcStride, dst, dstStride, size, alphaValue);
}
extern "C" StatusCode q5_vokiYCoCgToSBGR_Rev_16s_P3C3R(const int16_t* const src[3], int32_t srcStride, int16_t* dst, int32_t dstStride, RegionSize size) {
    return inverseEntry<InvRev16<Rule::Saturate, Rule::Wrap, 4, int16_t>, 3, false>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiYCoCgToSBGR_Rev_16s_P3C4R(const int16_t* const src[3], int32_t srcStride, int16_t* dst, int32_t dstStride, RegionSize size, int16_t alphaValue) {
    return inverseEntry<InvRev16<Rule::Wrap, Rule::Wrap, 0, int16_t>, 4, false>(src, srcStride, dst, dstStride, size, alphaValue);
}
extern "C" StatusCode q5_vokiYCoCgToSBGR_Rev_32s16s_P3C3R(const int32_t* const src[3], int32_t srcStride, int16_t* dst, int32_t dstStride, RegionSize size) {
    // Given planes made by the exact 16s32s reversible forward forms, this returns the original
    // samples, since no bit was lost on the way.
    return inverseEntry<InvRev32, 3, false>(src, srcStride, dst, dstStride, size);
}
extern "C" StatusCode q5_vokiYCoCgToSBGR_Rev_32s16s_P3C4R(const int32_t* const src[3], int32_t srcStride, int16_t* dst, int32_t dstStride, RegionSize size, int16_t alphaValue) {
    return inverseEntry<InvRev32, 4, false>(src, srcStride, dst, dstStride, size, alphaValue);
}
