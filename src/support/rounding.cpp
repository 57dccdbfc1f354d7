/*
 * Switches the SSE rounding mode and returns the prior MXCSR word, which the second function
 * reloads whole.
 */
#include "support/rounding.h"

#include <immintrin.h>

namespace {
constexpr uint32_t kRoundingField = 0x6000u;
}

extern "C" uint32_t vok_set_rc_ssx(uint32_t roundingField) {
    const uint32_t word = _mm_getcsr();
    const uint32_t field = roundingField & kRoundingField;
    // Writing MXCSR is slow, so a matching mode skips it.
    if ((word & kRoundingField) != field) _mm_setcsr((word & ~kRoundingField) | field);
    return word;
}

extern "C" void vok_set_cw_ssx(uint32_t savedControl) { _mm_setcsr(savedControl); }
