// q5_voksPowx_32f_A21: the power function the float gamma functions call.
// It checks nothing itself and hands its four arguments unchanged, as a tail
// call, to entry 0 of the accuracy table (the LA kernel).
#include "support/vmath/vmath.h"

extern "C" StatusCode q5_voksPowx_32f_A21(const float* src, float exponent, float* dst, int32_t len) {
    return own_voks_sPowx_Q5_ttab[0](src, exponent, dst, len);
}
