// Fill engines: an 8-bit image region with one byte value and a vector with
// one repeated 32-bit pattern (floats are stored by their bit pattern, so the
// sign of zero and NaN payloads are kept), with size-class kernels for 8-,
// 16- and 32-bit elements and streaming stores for large areas.
#pragma once

#include "frame/internal.h"

extern "C" {

StatusCode q5_vokiSet_8u_C1R(uint8_t value, uint8_t* dst, int32_t dstStride, RegionSize size);
// The image fill for validated arguments.
void q5_owniSet_8u_C1R(uint8_t value, uint8_t* dst, int32_t dstStride, RegionSize size);

StatusCode q5_voksSet_32f(float value, float* dst, int32_t len);
// Long form (streams above 2 MiB when the vector exceeds the largest cache)
// and size-class kernels; len >= 1, each returns dst.
int32_t* q5_ownsSet_32s(int32_t value, int32_t* dst, int32_t len);
int32_t* q5_ownsSet_32s_T4(int32_t value, int32_t* dst, int32_t len);
uint16_t* q5_ownsSet_16u_T4(uint16_t value, uint16_t* dst, int32_t len);
uint8_t* q5_ownsSet_8u_T4(uint8_t value, uint8_t* dst, int32_t len);
uint8_t* q5_ownsZero_8u_T4(uint8_t* dst, int32_t len);
// One byte string store of len zeros.
uint8_t* q5_ownsZero_8u_repT4(uint8_t* dst, int32_t len);

}  // extern "C"

namespace vok {

// How q5_owniSet_8u_C1R fills a region: row by row or, for rows that follow
// each other without a gap, as one row of width x height bytes; with
// ordinary or with non-temporal stores (then followed by one fence).
struct ImageFillPlan {
    bool oneRow;
    bool stream;
};
// Asks vokGetMaxCacheSizeB only when width x height exceeds 6 MiB and the
// bit counts of width and height add up to less than 32; touches no memory.
ImageFillPlan planImageFill(int32_t dstStride, int32_t width, int32_t height);

// Whether q5_ownsSet_32s streams: more than 2 MiB, a destination on a 4-byte
// boundary, and more bytes than the largest cache (asked only when the first
// two hold); touches no memory.
bool vectorFillStreams(const int32_t* dst, int32_t len);

}  // namespace vok
