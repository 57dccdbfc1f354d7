/* Core library: processor facts the colour-conversion library asks for. */
#ifndef VOKCORE_H
#define VOKCORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the size in bytes of the processor's largest data (or unified) cache
 * at *pSize and returns 0; returns a non-zero value and stores nothing when no
 * size is known or pSize is null. Safe to call from any thread. */
__attribute__((visibility("default"))) int32_t vokGetMaxCacheSizeB(int32_t* pSize);

#ifdef __cplusplus
}
#endif

#endif /* VOKCORE_H */
