// x87 control and status word access through inline assembly.
#pragma once

#include <cstdint>

namespace vok::vm {

inline uint16_t x87ControlWord() {
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
inline void x87LoadControlWord(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw) : "memory"); }
inline void x87ClearExceptions() { asm volatile("fnclex" : : : "memory"); }
inline uint16_t x87StatusWord() {
    uint16_t sw;
    asm volatile("fnstsw %0" : "=m"(sw));
    return sw;
}
// Waits for pending x87 work (and raises its unmasked exceptions).
inline void x87Wait() { asm volatile("fwait" : : : "memory"); }

}  // namespace vok::vm
