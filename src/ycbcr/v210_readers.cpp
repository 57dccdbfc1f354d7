// Readers of the packed 10-bit 4:2:2 layout v210: the luma as 16-bit gray,
// and BT.709 HDTV colour in single precision packed into 5:6:5 words.
//
// A group of four 32-bit words holds six pixels in three 10-bit fields per
// word (bits 0-9, 10-19, 20-29; bits 30-31 ignored):
//   word 0: Cb0 Y0 Cr0   word 1: Y1 Cb1 Y2   word 2: Cr1 Y3 Cb2   word 3: Y4 Cr2 Y5
// Rows are walked in units of twelve pixels (two groups, eight words); the
// last 1..11 pixels of a row go through the same unit on a zeroed copy of
// exactly the words they need. Strides count elements, not bytes.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "frame/internal.h"
#include "ycbcr/coefficients.h"

namespace {

namespace ycc = vok::ycc;

// Samples of one unit as 16-bit lanes: per 128-bit half (one group), lanes
// 0..5 hold pixels 0..5 of the group, lanes 6..7 are zero.
struct UnitSamples {
    __m256i y, cb, cr;
};

// Byte-shuffle control that moves 16-bit lane l[i] of each half into lane i
// (-1: zero) for lanes 0..5; lanes 6 and 7 become zero.
constexpr int16_t lanePick(int l) { return l < 0 ? int16_t(-1) : int16_t(2 * l | (2 * l + 1) << 8); }
inline __m256i lanePicks(int l0, int l1, int l2, int l3, int l4, int l5) {
    const int16_t p0 = lanePick(l0), p1 = lanePick(l1), p2 = lanePick(l2), p3 = lanePick(l3),
                  p4 = lanePick(l4), p5 = lanePick(l5), z = -1;
    return _mm256_setr_epi16(p0, p1, p2, p3, p4, p5, z, z, p0, p1, p2, p3, p4, p5, z, z);
}

inline UnitSamples unpackUnit(__m256i words) {
    const __m256i mask = _mm256_set1_epi32(1023);
    const __m256i f0 = _mm256_and_si256(words, mask);
    const __m256i f1 = _mm256_and_si256(_mm256_srli_epi32(words, 10), mask);
    const __m256i f2 = _mm256_and_si256(_mm256_srli_epi32(words, 20), mask);
    // Per half, 16-bit lanes: a = [f0 w0..w3, f1 w0..w3], b = [f2 w0..w3, f2 w0..w3].
    const __m256i a = _mm256_packus_epi32(f0, f1);
    const __m256i b = _mm256_packus_epi32(f2, f2);
    // Y0 = a4 (f1 w0), Y1 = a1 (f0 w1), Y2 = b1 (f2 w1), Y3 = a6 (f1 w2),
    // Y4 = a3 (f0 w3), Y5 = b3 (f2 w3).
    const __m256i yA = lanePicks(4, 1, -1, 6, 3, -1), yB = lanePicks(-1, -1, 1, -1, -1, 3);
    // Cb0 = a0 (f0 w0), Cb1 = a5 (f1 w1), Cb2 = b2 (f2 w2), each for two pixels.
    const __m256i cbA = lanePicks(0, 0, 5, 5, -1, -1), cbB = lanePicks(-1, -1, -1, -1, 2, 2);
    // Cr0 = b0 (f2 w0), Cr1 = a2 (f0 w2), Cr2 = a7 (f1 w3).
    const __m256i crA = lanePicks(-1, -1, 2, 2, 7, 7), crB = lanePicks(0, 0, -1, -1, -1, -1);
    auto pick = [&](__m256i ma, __m256i mb) {
        const __m256i v = _mm256_or_si256(_mm256_shuffle_epi8(a, ma), _mm256_shuffle_epi8(b, mb));
        // Join the two groups: 16-bit lanes 0..11 are pixels 0..11.
        return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    };
    return {pick(yA, yB), pick(cbA, cbB), pick(crA, crB)};
}

// Stores the low n (1..12) 16-bit lanes of v.
inline void storeWords(uint16_t* d, __m256i v, int n) {
    if (n == 12) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(v));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 8), _mm256_extracti128_si256(v, 1));
        return;
    }
    alignas(32) uint16_t tmp[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tmp), v);
    for (int i = 0; i < n; ++i) d[i] = tmp[i];
}

// Words of a unit that hold the samples of its first n pixels (1..11):
// whole groups, then the group's words up to the last pixel's samples.
constexpr int kGrayWords[6] = {1, 2, 2, 3, 4, 4};   // up to the last pixel's Y
constexpr int kColourWords[6] = {1, 2, 3, 3, 4, 4};  // its Y, Cb or Cr, whichever is later

// Runs unit(words, d, n) over a row: full units of twelve, then the rest on
// a zeroed copy of the words it needs.
template <class Unit>
inline void walkRow(const uint32_t* s, uint16_t* d, int w, const int (&partialWords)[6],
                    const Unit& unit) {
    int x = 0;
    for (; x + 12 <= w; x += 12) {
        unit(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x / 6 * 4)), d + x, 12);
    }
    const int rest = w - x;
    if (rest == 0) return;
    const int words = (rest > 6 ? 4 : 0) + partialWords[(rest - 1) % 6];
    const uint32_t* p = s + x / 6 * 4;
    alignas(32) uint32_t buf[8] = {};
    for (int i = 0; i < words; ++i) buf[i] = p[i];
    unit(_mm256_load_si256(reinterpret_cast<const __m256i*>(buf)), d + x, rest);
}

template <class Unit>
StatusCode readV210(const uint32_t* src, int32_t srcStride, uint16_t* dst, int32_t dstStride,
                    RegionSize size, const int (&partialWords)[6], const Unit& unit) {
    if (!src || !dst) return StatusNullPointer;
    if (size.width < 1 || size.height < 1 || srcStride < 1 || dstStride < 1) return StatusBadSize;
    const std::ptrdiff_t srcBytes = std::ptrdiff_t(srcStride) * 4;
    const std::ptrdiff_t dstBytes = std::ptrdiff_t(dstStride) * 2;
    for (int y = 0; y < size.height; ++y)
        walkRow(vok::rowAt(src, srcBytes, y), vok::rowAt(dst, dstBytes, y), size.width,
                partialWords, unit);
    return StatusOk;
}

// Colour of the pixels of a unit, eight at a time in single precision:
//   R = fma(Cr', 1.54, Y), G = fma(Cb', -0.183, fma(Cr', -0.459, Y)),
//   B = fma(Cb', 1.816, Y), with Cb' = Cb - 512, Cr' = Cr - 512,
// each rounded to the nearest integer (ties to even) whatever the mode.
// Packing: each channel clamped to 0..1023, then its top 5 (R, B) or 6 (G)
// bits; RedLow puts R in bits 0-4 and B in bits 11-15, else the reverse.
template <bool RedLow>
struct ColourUnit {
    struct Rgb32 {
        __m256i r, g, b;
    };
    // Eight pixels (16-bit lanes 8 * half .. 8 * half + 7 of the samples):
    // rounded channel values in 32-bit lanes.
    static Rgb32 channels8(__m128i y, __m128i cb, __m128i cr) {
        const ycc::FloatInverseSet& k = ycc::Bt709HdtvInverseF32;
        const __m256 fy = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(y));
        const __m256 fu = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(cb));
        const __m256 fv = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(cr));
        const __m256 r = _mm256_fmadd_ps(fv, _mm256_set1_ps(k.crR), fy);
        const __m256 g = _mm256_fmadd_ps(fu, _mm256_set1_ps(k.cbG),
                                         _mm256_fmadd_ps(fv, _mm256_set1_ps(k.crG), fy));
        const __m256 b = _mm256_fmadd_ps(fu, _mm256_set1_ps(k.cbB), fy);
        auto nearest = [](__m256 c) {
            return _mm256_cvttps_epi32(
                _mm256_round_ps(c, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        };
        return {nearest(r), nearest(g), nearest(b)};
    }

    void operator()(__m256i words, uint16_t* d, int n) const {
        const UnitSamples s = unpackUnit(words);
        const __m256i centre = _mm256_set1_epi16(512);
        const __m256i cb = _mm256_sub_epi16(s.cb, centre), cr = _mm256_sub_epi16(s.cr, centre);
        auto half = [](__m256i v, int h) {
            return h ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v);
        };
        const Rgb32 a = channels8(half(s.y, 0), half(cb, 0), half(cr, 0));  // pixels 0..7
        const Rgb32 b = channels8(half(s.y, 1), half(cb, 1), half(cr, 1));  // pixels 8..11
        // packus takes negative values to 0; then at most 1023, top bits. Lane
        // order per half: [a 0..3, b 0..3 | a 4..7, b 4..7].
        const __m256i top = _mm256_set1_epi16(1023);
        auto clamp = [&](__m256i x, __m256i y) {
            return _mm256_min_epu16(_mm256_packus_epi32(x, y), top);
        };
        const __m256i r = clamp(a.r, b.r), g = clamp(a.g, b.g), bl = clamp(a.b, b.b);
        const __m256i lo = _mm256_srli_epi16(RedLow ? r : bl, 5);
        const __m256i mid = _mm256_slli_epi16(_mm256_srli_epi16(g, 4), 5);
        const __m256i hi = _mm256_slli_epi16(_mm256_srli_epi16(RedLow ? bl : r, 5), 11);
        const __m256i w = _mm256_or_si256(_mm256_or_si256(lo, mid), hi);
        storeWords(d, _mm256_permute4x64_epi64(w, 0xD8), n);
    }
};

struct GrayUnit {
    void operator()(__m256i words, uint16_t* d, int n) const { storeWords(d, unpackUnit(words).y, n); }
};

}  // namespace

extern "C" {

StatusCode q5_vokiYUV422v210ToGray_709HDTV_32u16u_C3C1(const uint32_t* src, int32_t srcStride,
                                                         uint16_t* dst, int32_t dstStride,
                                                         RegionSize size) {
    return readV210(src, srcStride, dst, dstStride, size, kGrayWords, GrayUnit{});
}

StatusCode q5_vokiYUV422v210ToRGB_709HDTV_32u16u_C3(const uint32_t* src, int32_t srcStride,
                                                     uint16_t* dst, int32_t dstStride,
                                                     RegionSize size) {
    return readV210(src, srcStride, dst, dstStride, size, kColourWords, ColourUnit<true>{});
}

StatusCode q5_vokiYUV422v210ToBGR_709HDTV_32u16u_C3(const uint32_t* src, int32_t srcStride,
                                                     uint16_t* dst, int32_t dstStride,
                                                     RegionSize size) {
    return readV210(src, srcStride, dst, dstStride, size, kColourWords, ColourUnit<false>{});
}

}  // extern "C"
