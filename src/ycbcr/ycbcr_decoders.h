// Row loops, row kernels and whole-image workers of the BT.601 decoders from
// YCbCr 4:4:4, 4:2:2 and 4:1:1. None checks its arguments; the exported
// functions do, then hand the region over unchanged.
#pragma once

#include <cstdint>

#include "vokcc.h"

// Planar 4:4:4 to R, G, B, alphaValue: vector rule on the first 8*floor(w/8)
// pixels of a row, exact rule on the rest.
void q5_myYCbCrToRGB_8u_P3C4R(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst,
                              int width, int height, int srcStride, int dstStride,
                              uint8_t alphaValue);
void q5_innerYCbCrToRGB_8u_P3C4R(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                 uint8_t* dst, int width, uint8_t alphaValue);

// Four-byte Y, Cb, Cr, x to R, G, B with the destination's fourth byte kept:
// truncated exact rule on every pixel.
void q5_myYCbCrToRGBA_AC4R(const uint8_t* src, uint8_t* dst, int width, int height, int srcStride,
                           int dstStride);
void q5_innerYCbCrToRGB_AC4R(const uint8_t* src, uint8_t* dst, int width);

// Planar 4:4:4 to B, G, R, alphaValue, every pixel by the vector rule.
void q5_ownYCbCrToBGR_8u_P3C4R(const uint8_t* const src[3], int srcStride, uint8_t* dst,
                               int dstStride, RegionSize size, uint8_t alphaValue);

// Packed YCbCr422 / YCrCb422 to planes R, G, B.
void q5_myYCbCr422ToRGB_C2_C3P2R(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b, int width,
                                 int height, int srcStride, int dstStride);
void q5_myYCrCb422ToRGB_C2_C3P2R(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b, int width,
                                 int height, int srcStride, int dstStride);
void q5_innerYCbCr422ToRGB_C2_C3P2R(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b,
                                    int width);
void q5_innerYCrCb422ToRGB_C2_C3P2R(const uint8_t* src, uint8_t* r, uint8_t* g, uint8_t* b,
                                    int width);

// Planar 4:1:1 to B, G, R (and alphaValue), width of at least 4.
void q5_myYCbCr411ToBGR_8u_P3C3R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                 uint8_t* dst, int32_t dstStride, RegionSize size);
void q5_myYCbCr411ToBGR_8u_P3C4R(const uint8_t* const src[3], const int32_t srcStrides[3],
                                 uint8_t* dst, int32_t dstStride, RegionSize size,
                                 uint8_t alphaValue);
