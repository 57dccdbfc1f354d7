// Vector-math kernels: the power entry that the float gamma functions call,
// the accuracy table behind it, and the LA, HA and EP kernels with their
// scalar rare paths. None of these has an exported name.
//
// Calling form shared by every kernel: the length is tested first
// (StatusBadSize below 1), then src and dst (StatusNullPointer); nothing is
// read, written or changed in the floating-point environment before a
// failing test. Results are computed with round-to-nearest, all exceptions
// masked and no denormal flushing whatever the caller's mode; the caller's
// MXCSR comes back bit for bit when it was in another mode, otherwise its
// invalid, denormal, divide-by-zero, overflow and underflow flags are
// cleared. x87 exception flags are clear on return. Statuses beyond the
// checks: +18 (StatusMathInfinityWarning) and +19 (StatusMathArgumentWarning)
// of the last element, by index, whose rare path reported one; every element
// is written in that case too. src may equal dst.
#pragma once

#include <cstdint>

#include "vokcc.h"

extern "C" {

// dst[i] = src[i]^exponent through entry 0 of own_voks_sPowx_Q5_ttab.
StatusCode q5_voksPowx_32f_A21(const float* src, float exponent, float* dst, int32_t len);

typedef StatusCode (*VokPowxKernel)(const float* src, float exponent, float* dst, int32_t len);

// Accuracy table {LA, HA, EP}; the entry reads only entry 0.
extern const VokPowxKernel own_voks_sPowx_Q5_ttab[3];
// Per-variant figures {LA, HA, EP} and a zero word; read by nothing.
extern const float own_voks_sPowx_Q5_ctab[4];

// Power kernels.
StatusCode own_voks_sPowx_Q5LAynn(const float* src, float exponent, float* dst, int32_t len);
StatusCode own_voks_sPowx_Q5HAynn(const float* src, float exponent, float* dst, int32_t len);
StatusCode own_voks_sPowx_Q5EPnnn(const float* src, float exponent, float* dst, int32_t len);

// One-argument kernels.
StatusCode own_voks_sInv_Q5LAynn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sInvSqrt_Q5LAynn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sSqrt_Q5LAynn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sPow3o2_Q5LAynn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sInv_Q5HAynn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sInvSqrt_Q5HAynn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sSqrt_Q5HAynn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sPow3o2_Q5HAynn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sInv_Q5EPnnn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sInvSqrt_Q5EPnnn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sSqrt_Q5EPnnn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sPow3o2_Q5EPnnn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sCbrt_Q5EPnnn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sInvCbrt_Q5EPnnn(const float* src, float* dst, int32_t len);
StatusCode own_voks_sPow2o3_Q5EPnnn(const float* src, float* dst, int32_t len);

// Scalar rare paths: read one element, write one result, return 0, 18 or 19.
int32_t vspowx_cout_rare(const float* x, const float* b, float* r);
int32_t vsinv_cout_rare(const float* x, float* r);
int32_t vsinvsqrt_cout_rare(const float* x, float* r);
int32_t vssqrt_cout_rare(const float* x, float* r);
int32_t vspow3o2_cout_rare(const float* x, float* r);
int32_t vscbrt_cout_rare(const float* x, float* r);
int32_t vsinvcbrt_cout_rare(const float* x, float* r);
int32_t vspow2o3_cout_rare(const float* x, float* r);

// Error hook: receives every non-zero rare-path code with the element's
// index and the kernel's identity word; does nothing.
void own_voks_sError(int32_t code, int32_t index, const float* srcA, const float* srcB,
                     float* dstA, float* dstB, const void* kernelWord);
// Siblings of the hook for other element types; called by nothing.
void own_voks_sErrorI(int32_t code, int32_t index, const float* srcA, const float* srcB,
                      float* dstA, float* dstB, const void* kernelWord);
void own_voks_dError(int32_t code, int32_t index, const double* srcA, const double* srcB,
                     double* dstA, double* dstB, const void* kernelWord);
void own_voks_dErrorI(int32_t code, int32_t index, const double* srcA, const double* srcB,
                      double* dstA, double* dstB, const void* kernelWord);
void own_voks_cError(int32_t code, int32_t index, const void* srcA, const void* srcB, void* dstA,
                     void* dstB, const void* kernelWord);
void own_voks_cErrorI(int32_t code, int32_t index, const void* srcA, const void* srcB, void* dstA,
                      void* dstB, const void* kernelWord);
void own_voks_zError(int32_t code, int32_t index, const void* srcA, const void* srcB, void* dstA,
                     void* dstB, const void* kernelWord);
void own_voks_zErrorI(int32_t code, int32_t index, const void* srcA, const void* srcB, void* dstA,
                      void* dstB, const void* kernelWord);

}  // extern "C"
