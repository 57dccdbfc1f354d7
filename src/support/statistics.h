// Maximum, sum and mean of a one-channel 32-bit float image region. Rows are
// addressed in bytes (row y at src + y * srcStride), so any stride reads the
// samples it points at; the order of the comparisons and additions is fixed,
// and with it the last bits of every result.
#pragma once

#include "frame/internal.h"

extern "C" {

StatusCode q5_vokiMax_32f_C1R(const float* src, int32_t srcStride, RegionSize size, float* pMax);
void q5_ownpi_Max_32f_C1R(const float* src, int32_t srcStride, int32_t width, int32_t height, float* pMax);

// accuracyHint 2 accumulates in double for every width; any other value sums
// rows wider than 16 samples in single precision.
StatusCode q5_vokiSum_32f_C1R(const float* src, int32_t srcStride, RegionSize size, double* pSum,
                              int32_t accuracyHint);
// Rows wider than 16 samples whose start is off a 64-byte boundary first add
// ((64 - start mod 64) mod 64) / 4 leading samples (at most the width) one at
// a time into lane 0, so that the blocks after them are aligned.
void q5_ownpi_Sum_32f_C1R_gs(const float* src, int32_t srcStride, double* pSum, int32_t width, int32_t height,
                             int32_t accuracyHint);

StatusCode q5_vokiMean_32f_C1R(const float* src, int32_t srcStride, RegionSize size, double* pMean,
                               int32_t accuracyHint);

}  // extern "C"
