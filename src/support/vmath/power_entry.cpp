// The power entry, its accuracy table and the vector-math error hooks.
#include "support/vmath/vmath.h"

// {LA, HA, EP}. The entry always takes entry 0; the table lives in its own
// file so that the entry really reads it.
extern "C" const VokPowxKernel own_voks_sPowx_Q5_ttab[3] = {
    own_voks_sPowx_Q5LAynn, own_voks_sPowx_Q5HAynn, own_voks_sPowx_Q5EPnnn};

extern "C" const float own_voks_sPowx_Q5_ctab[4] = {8.296f, 9.728f, 2.853f, 0.0f};

extern "C" [[gnu::noinline]] void own_voks_sError(int32_t, int32_t, const float*, const float*, float*,
                                                  float*, const void*) {}
extern "C" [[gnu::used]] void own_voks_sErrorI(int32_t, int32_t, const float*, const float*, float*,
                                               float*, const void*) {}
extern "C" [[gnu::used]] void own_voks_dError(int32_t, int32_t, const double*, const double*,
                                              double*, double*, const void*) {}
extern "C" [[gnu::used]] void own_voks_dErrorI(int32_t, int32_t, const double*, const double*,
                                               double*, double*, const void*) {}
extern "C" [[gnu::used]] void own_voks_cError(int32_t, int32_t, const void*, const void*, void*,
                                              void*, const void*) {}
extern "C" [[gnu::used]] void own_voks_cErrorI(int32_t, int32_t, const void*, const void*, void*,
                                               void*, const void*) {}
extern "C" [[gnu::used]] void own_voks_zError(int32_t, int32_t, const void*, const void*, void*,
                                              void*, const void*) {}
extern "C" [[gnu::used]] void own_voks_zErrorI(int32_t, int32_t, const void*, const void*, void*,
                                               void*, const void*) {}
