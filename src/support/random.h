// Uniform random generator: a subtract-with-borrow sequence (lags 2 and 3)
// added to a linear congruential sequence, scaled between two limits, for
// int16 or float values. The caller owns the state record and sizes it with
// the size query; one state serves one call at a time.
#pragma once

#include "frame/internal.h"

// Generator state, 56 bytes. All word arithmetic wraps modulo 2^32.
struct RandUniformState {
    int32_t tag;    // 38 int16 generator, 39 float generator
    uint32_t seed;  // as given to the initialiser
    union {
        struct {
            float low, high;
        } f32;
        struct {
            int16_t low, high;
        } s16;
    } limits;
    double mean;                // (low + high) / 2
    double scale;               // (high - low) * 2^-32
    uint32_t congruentialWord;  // x
    int32_t history[3];         // S[n-1], S[n-2], S[n-3], most recent first
    int32_t borrowMask;         // 0 or -1, added in the next step
    int32_t unused;             // set to 0, so that the whole record is defined
};
static_assert(sizeof(RandUniformState) == 56, "state record is 56 bytes");

namespace vok {
inline constexpr int32_t kRandTag16s = 38;
inline constexpr int32_t kRandTag32f = 39;
}  // namespace vok

extern "C" {

// Store 56 at pSize.
StatusCode q5_voksRandUniformGetSize_16s(int32_t* pSize);
StatusCode q5_voksRandUniformGetSize_32f(int32_t* pSize);
// Set the whole state; the limits are not checked against each other.
StatusCode q5_voksRandUniformInit_16s(RandUniformState* state, int16_t low, int16_t high, uint32_t seed);
StatusCode q5_voksRandUniformInit_32f(RandUniformState* state, float low, float high, uint32_t seed);
// Write len values and advance the state by len steps; a later call
// continues the same sequence. StatusWrongGeneratorState for a state of the
// other kind; nothing written and the state unchanged on any failure.
StatusCode q5_voksRandUniform_16s(int16_t* dst, int32_t len, RandUniformState* state);
StatusCode q5_voksRandUniform_32f(float* dst, int32_t len, RandUniformState* state);

}  // extern "C"
