// Analog YUV 4:2:0: one U and one V per 2x2 block. The image is walked in
// bands of two rows and one chroma row; an odd last column or row is neither
// read nor written, and the call then returns StatusSizeNotMultiple.
// Encoders form each block's chroma from the sums of its four samples and of
// its four unshifted lumas; decoders give all four pixels the block's chroma.
#include "yuv/yuv_dec4.h"
#include "yuv/yuv_kernels.h"
#include "yuv/yuv_sub_enc.h"
#include "ycbcr/bt709_enc_simd.h"

namespace vok::yuv {
namespace {

using QuadPix3 = Layout<kQuadPix3>;
using QuadBgra = Layout<kQuadBgra>;
using QuadBgr = Layout<kQuadBgr>;
using QuadPix4 = Layout<kQuadPix4>;
using QuadPlanes3 = Layout<kQuadPlanes3>;
using QuadYuvPlanes = Layout<kQuadYuvPlanes>;

// The last blocks of the rounding recipe's part (fewer than eight), after the
// steps of quadSteps.
constexpr auto quadRound = [](const auto* in, auto* out) { encQuadRound(in, out); };
// Eight blocks per step; sixteen take bgraDiffSteps below.
constexpr auto quadDiff = [](const auto* in, auto* out) { encQuadDiff(in, out); };
constexpr auto quadQ16 = wide([](const auto* in, auto* out) { encQuadQ16(in, out); });
template <int RY>
constexpr auto quadQ14 = [](const auto* in, auto* out) { encQuadQ14(in, RY, out); };

// The four pixels of a block with its chroma; Stride 4 writes alpha 0.
template <int Stride, class Dec>
constexpr auto quadDecoder(Dec dec) {
    return wide([dec](const auto* in, auto* out) {
        const auto u = in[4] - 128;
        const auto v = in[5] - 128;
        for (int i = 0; i < 4; ++i) {
            dec(in[i], u, v, out + Stride * i);
            if constexpr (Stride == 4) out[4 * i + 3] = 0;
        }
    });
}
constexpr auto decY2B = [](auto y, auto u, auto v, auto* o) { decBlockY2(y, u, v, InvQ13B, o); };
constexpr auto decY2A = [](auto y, auto u, auto v, auto* o) { decBlockY2(y, u, v, InvQ13A, o); };
constexpr auto decQ16A = [](auto y, auto u, auto v, auto* o) { decQ16<InvQ16A, 0, 0, 0>(y, u, v, o); };
constexpr auto decQ16ARound = [](auto y, auto u, auto v, auto* o) {
    decQ16<InvQ16A, 32768, 32768, 32768>(y, u, v, o);
};

}  // namespace

namespace {
// Blocks 0 .. (n & ~3) - 1 by the rounding recipe, the rest by Q14 with
// luma rounding RY; NT as in runUnits, Prefetch and Wide as in
// sub::quadSteps, for the steps of sixteen blocks.
template <int RY, bool NT, bool Prefetch = true, bool Wide = false>
void encodeRgbBand(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                   int n) {
    const QuadPix3::SrcPtrs s = {row0, row1};
    const QuadYuvPlanes::DstPtrs d = {y0, y1, u, v};
    const std::ptrdiff_t b = sub::quadSteps<NT, Prefetch, Wide>(row0, row1, y0, y1, u, v, n & ~3);
    runUnits<QuadPix3, QuadYuvPlanes>(s, d, b, n & ~3, quadRound);
    runUnits<QuadPix3, QuadYuvPlanes>(s, d, n & ~3, n, quadQ14<RY>);
}
// In-lane shuffle of bgraDiffSteps: the four pixels of a 128-bit half to
// [B0..3, R0..3] as bytes and [G0..3] as zero-extended words.
inline __m256i bgraSplit() {
    return _mm256_setr_epi8(0, 4, 8, 12, 2, 6, 10, 14, 1, -1, 5, -1, 9, -1, 13, -1, 0, 4, 8, 12, 2, 6, 10, 14, 1,
                            -1, 5, -1, 9, -1, 13, -1);
}

// Thirty-two pixels of a BGRA row split by channel, groups g of 8 pixels
// each giving four pixels per 128-bit half: br01 = [B g0, B g1, R g0, R g1]
// as bytes per half, br23 the same of g2, g3; g01 and g23 the G samples of
// the same groups as words. Pixel pairs stay adjacent.
struct BgraGroups {
    __m256i br01, br23, g01, g23;
};
inline BgraGroups loadBgraGroups(const uint8_t* p, __m256i split) {
    __m256i s[4];
    for (int k = 0; k < 4; ++k)
        s[k] = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k)), split);
    return {_mm256_unpacklo_epi32(s[0], s[1]), _mm256_unpacklo_epi32(s[2], s[3]), _mm256_unpackhi_epi64(s[0], s[1]),
            _mm256_unpackhi_epi64(s[2], s[3])};
}

// T of sixteen pixels from their B and R bytes (br: [B, B, R, R] quarters
// per half) and G words: floor(9798 R / 2^14) is the unsigned high half of
// R * 39192, floor(3736 B / 2^14) that of B * 14944, and
// floor(19235 G / 2^14) = floor(76940 G / 2^16) is G plus the high half of
// G * 11404 (76940 = 65536 + 11404).
inline __m256i bgraTerms(__m256i br, __m256i g) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i b = _mm256_unpacklo_epi8(br, z), r = _mm256_unpackhi_epi8(br, z);
    const __m256i tRB = _mm256_add_epi16(_mm256_mulhi_epu16(r, _mm256_set1_epi16(int16_t(4 * q15::kR))),
                                         _mm256_mulhi_epu16(b, _mm256_set1_epi16(int16_t(4 * q15::kB))));
    const __m256i tG = _mm256_add_epi16(g, _mm256_mulhi_epu16(g, _mm256_set1_epi16(int16_t(4 * q15::kG - 65536))));
    return _mm256_add_epi16(tRB, tG);
}

// Asks for the 64-byte line at p + ahead; the address is formed by the
// instruction itself (base, index and displacement), and a prefetch never
// faults, so it may lie past the image.
inline void prefetchAt(const uint8_t* p, std::ptrdiff_t ahead) {
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) +
                                                                       std::uintptr_t(ahead))));
}

// The difference recipe on blocks 0 .. n - 1 of a BGRA row pair, sixteen
// blocks (32 pixels of each row) per step, on channel groups: one in-lane
// shuffle per 8 pixels gives the B and R bytes and the G words, unpacks the
// B and R words, three high products and three adds the T of sixteen
// pixels. The block sums of B and R are one byte multiply-add per row, those
// of T one word multiply-add of the two rows' sum. Luma, T and the sums
// stay in the dword order of the groups,
//   [0..3, 8..11, 16..19, 24..27 | 4..7, 12..15, 20..23, 28..31],
// one dword permutation restores pixel order. NT as in runUnits. Returns the
// first block left.
template <bool NT>
std::ptrdiff_t bgraDiffSteps(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                             uint8_t* v, std::ptrdiff_t n) {
    const __m256i split = bgraSplit();
    // The same pixels of the next row pair (the band walk's rows are a stride
    // apart) are fetched while this pair is converted: the hardware
    // prefetcher would only pick up each new row after its first misses.
    const std::ptrdiff_t nextPair = 2 * (row1 - row0);
    std::ptrdiff_t b = 0;
    for (; b + 16 <= n; b += 16) {
        const uint8_t* src[2] = {row0 + 8 * b, row1 + 8 * b};
        __m256i t[2][2], brSums[2];
        for (int r = 0; r < 2; ++r) {
            prefetchAt(src[r], nextPair);
            prefetchAt(src[r] + 64, nextPair);
            const BgraGroups c = loadBgraGroups(src[r], split);
            t[r][0] = bgraTerms(c.br01, c.g01);
            t[r][1] = bgraTerms(c.br23, c.g23);
            // Y = T >> 1 (T is at most 509).
            const __m256i bytes =
                bt709::enc::pixelOrder(_mm256_packus_epi16(_mm256_srli_epi16(t[r][0], 1), _mm256_srli_epi16(t[r][1], 1)));
            uint8_t* out = (r ? y1 : y0) + 2 * b;
            if constexpr (NT) {
                storePart<16, NT>(out, _mm256_castsi256_si128(bytes));
                storePart<16, NT>(out + 16, _mm256_extracti128_si256(bytes, 1));
            } else {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
            }
            // Pair sums of B and R: words [B, R] of blocks 0, 1, 4, 5
            // (lane 0) and 2, 3, 6, 7 (lane 1) from br01, of + 8 from br23.
            const __m256i one = _mm256_set1_epi8(1);
            const __m256i s01 = _mm256_maddubs_epi16(c.br01, one), s23 = _mm256_maddubs_epi16(c.br23, one);
            brSums[0] = r ? _mm256_add_epi16(brSums[0], s01) : s01;
            brSums[1] = r ? _mm256_add_epi16(brSums[1], s23) : s23;
        }
        // Block sums in the order [0, 1, 4, 5, 8, 9, 12, 13 | 2, 3, 6, 7, 10, 11, 14, 15].
        const __m256i ones = _mm256_set1_epi16(1);
        const __m256i sumT = _mm256_packs_epi32(_mm256_madd_epi16(_mm256_add_epi16(t[0][0], t[1][0]), ones),
                                                _mm256_madd_epi16(_mm256_add_epi16(t[0][1], t[1][1]), ones));
        const __m256i q = _mm256_srli_epi16(sumT, 2);
        const __m256i sumB = _mm256_unpacklo_epi64(brSums[0], brSums[1]);
        const __m256i sumR = _mm256_unpackhi_epi64(brSums[0], brSums[1]);
        const __m256i dB = _mm256_sub_epi16(_mm256_srli_epi16(sumB, 1), q);
        const __m256i dR = _mm256_sub_epi16(_mm256_srli_epi16(sumR, 1), q);
        // U - 128 and V - 128; the signed pack saturates them to -128..127.
        const __m256i uv = bt709::enc::chromaPlanes(bt709::enc::packChroma<true>(
            _mm256_mulhi_epi16(dB, _mm256_set1_epi16(int16_t(q15::kU))),
            _mm256_mulhi_epi16(dR, _mm256_set1_epi16(int16_t(q15::kV)))));
        storePart<16, NT>(u + b, _mm256_castsi256_si128(uv));
        storePart<16, NT>(v + b, _mm256_extracti128_si256(uv, 1));
    }
    return b;
}

// Pixels below width & ~15 by the difference recipe, then Q16 up to width & ~1.
template <bool NT>
void encodeBgraBand(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                    int width) {
    const std::ptrdiff_t blocks = (width & ~15) >> 1;
    const std::ptrdiff_t b = bgraDiffSteps<NT>(row0, row1, y0, y1, u, v, blocks);
    if (b == width >> 1) return;  // rows of whole steps: no tail to set up
    const QuadBgra::SrcPtrs s = {row0, row1};
    const QuadYuvPlanes::DstPtrs d = {y0, y1, u, v};
    runUnits<QuadBgra, QuadYuvPlanes>(s, d, b, blocks, quadDiff);
    runUnits<QuadBgra, QuadYuvPlanes>(s, d, blocks, width >> 1, quadQ16);
}
}  // namespace

void q5_innerRGBToYUV420_8u_C3P3R(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1,
                                  uint8_t* u, uint8_t* v, int n) {
    encodeRgbBand<2, false>(row0, row1, y0, y1, u, v, n);
}
void q5_innerAlRGBToYUV420_8u_C3P3R(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1,
                                    uint8_t* u, uint8_t* v, int n) {
    encodeRgbBand<0, false>(row0, row1, y0, y1, u, v, n);
}
void q5_innerRGBToYUV420_8u_P3R(const uint8_t* r0, const uint8_t* g0, const uint8_t* b0,
                                std::ptrdiff_t srcStride, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                                int n) {
    const QuadPlanes3::SrcPtrs s = {r0, g0, b0, r0 + srcStride, g0 + srcStride, b0 + srcStride};
    runUnits<QuadPlanes3, QuadYuvPlanes>(s, {y0, y1, u, v}, 0, n, quadQ16);
}
void q5_innerBGRAToYUV420_8u_AC4P3R(const uint8_t* row0, const uint8_t* row1, uint8_t* y0, uint8_t* y1,
                                    uint8_t* u, uint8_t* v, int width) {
    encodeBgraBand<false>(row0, row1, y0, y1, u, v, width);
}
namespace {
// The pixel-order decoders of a row pair; NT as in runUnits.
template <bool NT>
void decodeRgbBand(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                   uint8_t* d1, int n) {
    runUnits<QuadYuvPlanes, QuadPix3, NT>({y0, y1, u, v}, {d0, d1}, 0, n, quadDecoder<3>(decY2B));
}
template <bool NT>
void decodeBgrBand(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                   uint8_t* d1, int n) {
    runUnits<QuadYuvPlanes, QuadBgr, NT>({y0, y1, u, v}, {d0, d1}, 0, n, quadDecoder<3>(decY2A));
}
}  // namespace

void q5_inner_W2_YUV420ToRGB_8u_P3C3R(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                      const uint8_t* v, uint8_t* d0, uint8_t* d1, int n) {
    decodeRgbBand<false>(y0, y1, u, v, d0, d1, n);
}
void q5_innerYUV420ToBGR_8u_P3C3R(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                  uint8_t* d0, uint8_t* d1, int n) {
    decodeBgrBand<false>(y0, y1, u, v, d0, d1, n);
}
void q5_innerYUV420ToRGB_8u_P3R(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                uint8_t* r0, uint8_t* g0, uint8_t* b0, std::ptrdiff_t dstStride, int n) {
    const QuadPlanes3::DstPtrs d = {r0, g0, b0, r0 + dstStride, g0 + dstStride, b0 + dstStride};
    runUnits<QuadYuvPlanes, QuadPlanes3>({y0, y1, u, v}, d, 0, n, quadDecoder<3>(decQ16A));
}
namespace {
// Blocks 0 .. (n & ~1) - 1 by the Y16 recipe, an odd last one by rounded
// Q16; the block steps store by S.
template <dec4::Store S>
void decodeRgbaBand(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                    uint8_t* d1, int n) {
    dec4::cellSpan<2, S>({y0, y1}, u, v, {d0, d1}, n & ~1);
    if (n & 1) runUnits<QuadYuvPlanes, QuadPix4>({y0, y1, u, v}, {d0, d1}, n - 1, n, quadDecoder<4>(decQ16ARound));
}
}  // namespace
void q5_innerYUV420ToRGB_8u_P3AC4R(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                   uint8_t* d0, uint8_t* d1, int n) {
    decodeRgbaBand<dec4::Store::Plain>(y0, y1, u, v, d0, d1, n);
}

namespace {


// Calls band(j) for the height >> 1 bands.
template <class Band>
inline void forBands(int bands, const Band& band) {
    for (int j = 0; j < bands; ++j) band(j);
}
inline StatusCode gridStatus(RegionSize s) {
    return ((s.width | s.height) & 1) ? StatusSizeNotMultiple : StatusOk;
}

// Whether an encoder streams: source and destination together reach
// kStreamingBytes, with 16-byte aligned destination planes and strides.
inline bool streamsPlanes(const uint8_t* yp, const uint8_t* up, const uint8_t* vp, int32_t strideY,
                          int32_t strideU, int32_t strideV, int64_t frameBytes) {
    return streams(frameBytes, {addressBits(yp), addressBits(up), addressBits(vp), addressBits(strideY),
                                addressBits(strideU), addressBits(strideV)});
}

// Calls kernel for each band of a 4:2:0 encoder with row-pair sources.
template <class Kernel>
inline void encodeBands(const uint8_t* src, int32_t srcStride, uint8_t* yp, uint8_t* up, uint8_t* vp,
                        int32_t strideY, int32_t strideU, int32_t strideV, int count, int bands, Kernel kernel) {
    forBands(bands, [&](int j) {
        const uint8_t* r0 = rowAt(src, srcStride, 2 * j);
        uint8_t* y0 = rowAt(yp, strideY, 2 * j);
        kernel(r0, r0 + srcStride, y0, y0 + strideY, rowAt(up, strideU, j), rowAt(vp, strideV, j), count);
    });
}

void q5_myRGBToYUV420_8u_C3P3R(const uint8_t* src, uint8_t* yp, uint8_t* up, uint8_t* vp, int width,
                               int height, int32_t srcStride, int32_t strideY, int32_t strideU,
                               int32_t strideV) {
    const bool aligned = aligned16({addressBits(src), addressBits(yp), addressBits(up), addressBits(vp),
                                    addressBits(srcStride), addressBits(strideY), addressBits(strideU),
                                    addressBits(strideV)});
    const int n = width >> 1, bands = height >> 1;
    // 12 source and 6 destination bytes per 2x2 block.
    // Sources of bt709::enc::kPrefetchSourceBytes or more (and all streamed
    // frames) fetch the next row pair ahead; smaller frames stay in the
    // core's caches, where the hints would only take instruction slots.
    // Streamed planes whose rows all start 32-byte aligned take whole 32-byte
    // streaming stores.
    const std::initializer_list<std::uintptr_t> dstBits = {addressBits(yp),      addressBits(up),
                                                            addressBits(vp),      addressBits(strideY),
                                                            addressBits(strideU), addressBits(strideV)};
    dec4::withStore(int64_t(18) * n * bands, dstBits, [&](auto store) {
        constexpr bool nt = store() != dec4::Store::Plain, wide = store() == dec4::Store::Stream32;
        bt709::enc::withRowPrefetch<nt>(int64_t(12) * n * bands, [&](auto pf) {
            encodeBands(src, srcStride, yp, up, vp, strideY, strideU, strideV, n, bands,
                        aligned ? encodeRgbBand<0, nt, pf(), wide> : encodeRgbBand<2, nt, pf(), wide>);
        });
    });
}

void q5_myRGBToYUV420_8u_P3R(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* yp, uint8_t* up,
                             uint8_t* vp, int n, int bands, int32_t srcStride, int32_t strideY,
                             int32_t strideU, int32_t strideV) {
    forBands(bands, [&](int j) {
        uint8_t* y0 = rowAt(yp, strideY, 2 * j);
        q5_innerRGBToYUV420_8u_P3R(rowAt(r, srcStride, 2 * j), rowAt(g, srcStride, 2 * j),
                                   rowAt(b, srcStride, 2 * j), srcStride, y0, y0 + strideY,
                                   rowAt(up, strideU, j), rowAt(vp, strideV, j), n);
    });
}

void q5_myBGRToYUV420_8u_AC4P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                const int32_t dstStrides[3], RegionSize size) {
    const int bands = size.height >> 1;
    // 16 source and 6 destination bytes per 2x2 block.
    const bool stream = streamsPlanes(dst[0], dst[1], dst[2], dstStrides[0], dstStrides[1], dstStrides[2],
                                      int64_t(22) * (size.width >> 1) * bands);
    withStreaming(stream, [&](auto nt) {
        encodeBands(src, srcStride, dst[0], dst[1], dst[2], dstStrides[0], dstStrides[1], dstStrides[2],
                    size.width, bands, encodeBgraBand<nt()>);
    });
}

// Decoder band loops: luma rows 2j and 2j + 1, chroma row j, two destination rows.
template <class Kernel>
inline void decodeBands(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                        int32_t dstStride, int n, int bands, Kernel kernel) {
    forBands(bands, [&](int j) {
        const uint8_t* y0 = rowAt(src[0], srcStrides[0], 2 * j);
        uint8_t* d0 = rowAt(dst, dstStride, 2 * j);
        kernel(y0, y0 + srcStrides[0], rowAt(src[1], srcStrides[1], j), rowAt(src[2], srcStrides[2], j), d0,
               d0 + dstStride, n);
    });
}

// Pixel-order destinations of kStreamingBytes (6 bytes a 2x2 block and row)
// stream.
template <class Plain, class Streaming>
inline void decodeToPixels(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                           int32_t dstStride, int n, int bands, Plain plain, Streaming streaming) {
    withStreaming(streams(int64_t(6) * n * 2 * bands, {addressBits(dst), addressBits(dstStride)}), [&](auto nt) {
        if constexpr (nt())
            decodeBands(src, srcStrides, dst, dstStride, n, bands, streaming);
        else
            decodeBands(src, srcStrides, dst, dstStride, n, bands, plain);
    });
}

// The store width of the destination does not change its bytes; the kernel
// is one for aligned and unaligned destinations.
void q5_myYUV420ToRGB_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                               int32_t dstStride, int n, int bands) {
    decodeToPixels(src, srcStrides, dst, dstStride, n, bands, q5_inner_W2_YUV420ToRGB_8u_P3C3R,
                   decodeRgbBand<true>);
}

void q5_ownYUV420ToBGR_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                                int32_t dstStride, RegionSize half) {
    decodeToPixels(src, srcStrides, dst, dstStride, half.width, half.height, q5_innerYUV420ToBGR_8u_P3C3R,
                   decodeBgrBand<true>);
}

void q5_myYUV420ToRGB_8u_P3R(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* const dst[3],
                             int32_t dstStride, int n, int bands) {
    forBands(bands, [&](int j) {
        const uint8_t* y0 = rowAt(src[0], srcStrides[0], 2 * j);
        q5_innerYUV420ToRGB_8u_P3R(y0, y0 + srcStrides[0], rowAt(src[1], srcStrides[1], j),
                                   rowAt(src[2], srcStrides[2], j), rowAt(dst[0], dstStride, 2 * j),
                                   rowAt(dst[1], dstStride, 2 * j), rowAt(dst[2], dstStride, 2 * j),
                                   dstStride, n);
    });
}

}  // namespace
}  // namespace vok::yuv

using namespace vok::yuv;

extern "C" {

StatusCode q5_vokiRGBToYUV420_8u_C3P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                       const int32_t dstStrides[3], RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(dst[0], dst[1], dst[2], dstStrides); }))
        return st;
    q5_myRGBToYUV420_8u_C3P3R(src, dst[0], dst[1], dst[2], size.width, size.height, srcStride, dstStrides[0],
                              dstStrides[1], dstStrides[2]);
    return gridStatus(size);
}

StatusCode q5_vokiRGBToYUV420_8u_C3P3(const uint8_t* src, uint8_t* const dst[3], RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] { return ptrs(dst[0], dst[1], dst[2]); }))
        return st;
    const int32_t w = size.width;
    q5_myRGBToYUV420_8u_C3P3R(src, dst[0], dst[1], dst[2], w, size.height, 3 * w, w, w >> 1, w >> 1);
    return gridStatus(size);
}

StatusCode q5_vokiRGBToYUV420_8u_P3R(const uint8_t* const src[3], int32_t srcStride, uint8_t* const dst[3],
                                     const int32_t dstStrides[3], RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] {
            return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2], dstStrides);
        }))
        return st;
    q5_myRGBToYUV420_8u_P3R(src[0], src[1], src[2], dst[0], dst[1], dst[2], size.width >> 1, size.height >> 1,
                            srcStride, dstStrides[0], dstStrides[1], dstStrides[2]);
    return gridStatus(size);
}

StatusCode q5_vokiRGBToYUV420_8u_P3(const uint8_t* const src[3], uint8_t* const dst[3], RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2]); }))
        return st;
    const int32_t w = size.width;
    q5_myRGBToYUV420_8u_P3R(src[0], src[1], src[2], dst[0], dst[1], dst[2], w >> 1, size.height >> 1, w, w,
                            w >> 1, w >> 1);
    return gridStatus(size);
}

StatusCode q5_vokiBGRToYUV420_8u_AC4P3R(const uint8_t* src, int32_t srcStride, uint8_t* const dst[3],
                                        const int32_t dstStrides[3], RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(dst[0], dst[1], dst[2], dstStrides); }))
        return st;
    q5_myBGRToYUV420_8u_AC4P3R(src, srcStride, dst, dstStrides, size);
    return gridStatus(size);
}

StatusCode q5_vokiYUV420ToRGB_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                                       int32_t dstStride, RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], srcStrides); }))
        return st;
    q5_myYUV420ToRGB_8u_P3C3R(src, srcStrides, dst, dstStride, size.width >> 1, size.height >> 1);
    return gridStatus(size);
}

StatusCode q5_vokiYUV420ToRGB_8u_P3C3(const uint8_t* const src[3], uint8_t* dst, RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2]); }))
        return st;
    const int32_t w = size.width;
    const int32_t strides[3] = {w, w >> 1, w >> 1};
    q5_myYUV420ToRGB_8u_P3C3R(src, strides, dst, 3 * w, w >> 1, size.height >> 1);
    return gridStatus(size);
}

StatusCode q5_vokiYUV420ToRGB_8u_P3R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                     uint8_t* const dst[3], int32_t dstStride, RegionSize size) {
    if (const StatusCode st = checkArgs({src, dst}, size, [&] {
            return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2], srcStrides);
        }))
        return st;
    q5_myYUV420ToRGB_8u_P3R(src, srcStrides, dst, dstStride, size.width >> 1, size.height >> 1);
    return gridStatus(size);
}

StatusCode q5_vokiYUV420ToRGB_8u_P3(const uint8_t* const src[3], uint8_t* const dst[3], RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], dst[0], dst[1], dst[2]); }))
        return st;
    const int32_t w = size.width;
    const int32_t strides[3] = {w, w >> 1, w >> 1};
    q5_myYUV420ToRGB_8u_P3R(src, strides, dst, w, w >> 1, size.height >> 1);
    return gridStatus(size);
}

StatusCode q5_vokiYUV420ToRGB_8u_P3AC4R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                        uint8_t* dst, int32_t dstStride, RegionSize size) {
    if (const StatusCode st =
            checkArgs({src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], srcStrides); }))
        return st;
    const int n = size.width >> 1, bands = size.height >> 1;
    dec4::withStore(int64_t(16) * n * bands, {addressBits(dst), addressBits(dstStride)}, [&](auto store) {
        decodeBands(src, srcStrides, dst, dstStride, n, bands, decodeRgbaBand<decltype(store)::value>);
    });
    return gridStatus(size);
}

StatusCode q5_vokiYUV420ToBGR_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3], uint8_t* dst,
                                       int32_t dstStride, RegionSize size) {
    if (const StatusCode st = checkArgs(
            {src, dst}, size, [&] { return ptrs(src[0], src[1], src[2], srcStrides); }, 2))
        return st;
    q5_ownYUV420ToBGR_8u_P3C3R(src, srcStrides, dst, dstStride, {size.width >> 1, size.height >> 1});
    return gridStatus(size);
}

}  // extern "C"
