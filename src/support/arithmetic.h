// Adding a constant to, or subtracting it from, every element of a 32-bit
// float vector: one single-precision operation per element in the current
// rounding mode. A zero constant (either sign) copies the vector bit for bit.
// src may be the same vector as dst; no other overlap.
#pragma once

#include "frame/internal.h"

extern "C" {

StatusCode q5_voksAddC_32f(const float* src, float value, float* dst, int32_t len);
StatusCode q5_voksSubC_32f(const float* src, float value, float* dst, int32_t len);

}  // extern "C"
