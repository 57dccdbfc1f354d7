// Copy engines: the two-dimensional byte copy (32- and 64-bit forms) with its
// strategy selector and six row kernels, and the one-dimensional byte and
// 32-bit copies with their size-class, string-move, backward and streaming
// kernels. None has an exported name; other families call them directly.
#pragma once

#include "frame/internal.h"

extern "C" {

// Two-dimensional byte copy: width bytes of each of height rows.
StatusCode q5_vokiCopy_8u_C1R(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                              RegionSize size);
StatusCode q5_vokiCopy_8u_C1R_L(const uint8_t* src, int64_t srcStride, uint8_t* dst, int64_t dstStride,
                                RegionSizeL size);

// Strategy selector of the 32-bit form and its row kernels; width and height
// at least 1, each kernel's own alignment preconditions as noted.
void q5_owniCopy8uas(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                     int32_t height);
// 1 <= width < 512.
void q5_owniCopy_8u_thin(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                         int32_t height);
// width >= 512; width, dst and dstStride multiples of 32.
void q5_owniCopy_8u_fwd(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                        int32_t height);
// width >= 512, any alignment.
void q5_owniCopy_8u_fwdfull(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                            int32_t width, int32_t height);
// As fwd, and srcStride == dstStride: last row first, each row from its end.
void q5_owniCopy_8u_inv(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                        int32_t height);
// dst and dstStride multiples of 64, width a multiple of 32; non-temporal
// stores, the caller fences.
void q5_owniCopy_8u_strm(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                         int32_t height);
// Any alignment and width; non-temporal body, the caller fences.
void q5_owniCopy_8u_strmfull(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                             int32_t width, int32_t height);

// One-dimensional copies of len bytes or 32-bit elements.
StatusCode q5_voksCopy_8u(const uint8_t* src, uint8_t* dst, int32_t len);
StatusCode q5_voksCopy_32s(const int32_t* src, int32_t* dst, int32_t len);
StatusCode q5_voksCopy_32f(const float* src, float* dst, int32_t len);

// Byte-copy engine and its kernels (len >= 1); each returns dst.
uint8_t* q5_ownsCopy_8u(const uint8_t* src, uint8_t* dst, int32_t len);
uint8_t* q5_ownsCopy_8u_T4(const uint8_t* src, uint8_t* dst, int32_t len);
uint8_t* q5_ownsCopy_8u_repT4(const uint8_t* src, uint8_t* dst, int32_t len);
// len a positive multiple of 64, dst a multiple of 64; the caller fences.
void q5_ownsCopy_8u_nt(const uint8_t* src, uint8_t* dst, int32_t len);
// len a positive multiple of 64, dst + len a multiple of 32.
void q5_ownsCopy_8u_inv(const uint8_t* src, uint8_t* dst, int32_t len);

}  // extern "C"

namespace vok {

// The row kernel q5_owniCopy8uas picks; Contiguous hands the whole image to
// q5_ownsCopy_8u as one vector. Strm and StrmFull are followed by a fence.
enum class ImageCopyKernel { Contiguous, Thin, Fwd, FwdFull, Inv, Strm, StrmFull };
// The selector's choice for these arguments. Asks vokGetMaxCacheSizeB only
// for a non-contiguous copy of 512-byte or wider rows above 3 MiB in total;
// reads no image memory.
ImageCopyKernel chooseImageCopy(const uint8_t* src, int32_t srcStride, const uint8_t* dst, int32_t dstStride,
                                int32_t width, int32_t height);

// The path q5_ownsCopy_8u takes for a vector of len bytes.
enum class VectorCopyPath { SizeClass, Streaming, Backward, StringMove };
// Asks vokGetMaxCacheSizeB only for len above 4 MiB; reads no memory.
VectorCopyPath chooseVectorCopy(const uint8_t* src, const uint8_t* dst, int32_t len);

// Largest row length q5_vokiCopy_8u_C1R_L hands to q5_voksCopy_8u in one call.
inline constexpr int64_t kCopyChunkBytes = int64_t(1) << 30;
// The 64-bit form's row walk with a given chunk length (the entry uses
// kCopyChunkBytes); returns the status of the last row.
StatusCode copyRowsInChunks(const uint8_t* src, int64_t srcStride, uint8_t* dst, int64_t dstStride,
                            int64_t width, int64_t height, int64_t chunkBytes);

// Largest element count the 32-bit copies hand to q5_voksCopy_8u at once
// (2,147,483,616 bytes); longer vectors go in chunks of this many elements.
inline constexpr int32_t kCopyChunkElements = 536870904;
inline constexpr int32_t kCopyMaxWholeElements = 536870911;
// The 32-bit copies' chunk walk with given limits (the entries use the two
// constants above).
void copyElementsInChunks(const uint8_t* src, uint8_t* dst, int32_t len, int32_t maxWhole, int32_t chunk);

}  // namespace vok
