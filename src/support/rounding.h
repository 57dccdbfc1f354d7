// Rounding-mode guard: run float-to-integer conversions under a known SIMD
// rounding mode and give the caller's control and status register back.
#pragma once

#include <cstdint>

extern "C" {

// Reads MXCSR once and returns that word. When its rounding field (bits 13
// and 14, mask 0x6000) differs from roundingField & 0x6000, writes the word
// back with that field replaced; every other bit (flags, masks, flush and
// denormal controls) keeps its value. Bits of roundingField outside the
// field are ignored.
uint32_t vok_set_rc_ssx(uint32_t roundingField);
// Loads savedControl, a word vok_set_rc_ssx returned, into MXCSR as it is.
void vok_set_cw_ssx(uint32_t savedControl);

}  // extern "C"

namespace vok {

// Round to nearest, ties to even, for the lifetime of the scope. A caller
// that entered with another mode gets its whole MXCSR back on exit (flags
// raised inside cleared again); one that entered with round-to-nearest keeps
// MXCSR as the scope left it (flags raised inside stay raised).
class RoundToNearestScope {
public:
    RoundToNearestScope() : saved_(vok_set_rc_ssx(0)) {}
    ~RoundToNearestScope() {
        if ((saved_ & 0x6000u) != 0) vok_set_cw_ssx(saved_);
    }
    RoundToNearestScope(const RoundToNearestScope&) = delete;
    RoundToNearestScope& operator=(const RoundToNearestScope&) = delete;

private:
    uint32_t saved_;
};

}  // namespace vok
