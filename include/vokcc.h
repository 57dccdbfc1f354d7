/* vokcc: colour-conversion primitives for 64-bit x86 processors with AVX2.
 *
 * Every function is a plain C function. Image functions take their source,
 * their destination, a region size and the family's own parameters, write only
 * the caller's destination and return a StatusCode: 0 for success, negative for
 * an error (nothing was written), positive for a warning (the work was done,
 * except for StatusNegativeLevel). The library keeps no state, allocates no
 * memory and may be called from any number of threads at once.
 */
#ifndef VOKCC_H
#define VOKCC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result of every exported function but vokccGetLibVersion. */
typedef int32_t StatusCode;

enum {
    StatusOk = 0,
    StatusBadPattern = -5,        /* CfaPattern outside 0..3 */
    StatusBadSize = -6,           /* width/height below the minimum or off a required multiple */
    StatusNullPointer = -8,       /* a required pointer is null */
    StatusBadStride = -16,        /* a stride below 1, where strides are checked */
    StatusBadChannelLayout = -47, /* ReduceBits buffer-size query: layout not 1, 3, 4 or 9 */
    StatusEmptyRange = -49,       /* float gamma: maximum does not exceed minimum */
    StatusBadLevelCount = -54,    /* ReduceBits level count out of range */
    StatusBadNoise = -55,         /* ReduceBits noise level outside 0..100 */
    StatusBadDitherKind = -224,   /* DitherKind out of range */
    StatusExtentTooLarge = -232,  /* 64-bit extent above 2^31 - 1 (VNG _L forms) */
    StatusNegativeLevel = 1,      /* warning: tone-mapping level negative, nothing written */
    StatusSizeNotMultiple = 35    /* warning: size off the chroma grid, last columns/rows left */
};

/* Width then height. */
typedef struct RegionSize {
    int32_t width;
    int32_t height;
} RegionSize;

typedef struct RegionSizeL {
    int64_t width;
    int64_t height;
} RegionSizeL;

/* Source region of the demosaicing functions. */
typedef struct RegionRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} RegionRect;

typedef struct RegionRectL {
    int64_t x;
    int64_t y;
    int64_t width;
    int64_t height;
} RegionRectL;

/* Bayer layout of the 2x2 cell at the source image's first pixel. */
typedef int32_t CfaPattern;
enum { BGGR = 0, RGGB = 1, GBRG = 2, GRBG = 3 };

/* Dithering method of ReduceBits. */
typedef int32_t DitherKind;
enum {
    NoDither = 0,
    FloydSteinberg = 1,
    JarvisJudiceNinke = 2,
    Stucki = 3,
    OrderedBayer = 4
};

/* The constant record returned by vokccGetLibVersion. */
typedef struct VersionRecord {
    int32_t major;           /* 2021 */
    int32_t minor;           /* 8 */
    int32_t patch;           /* 0 */
    uint32_t revision;       /* build identifier */
    char editionCode[4];     /* "q5", NUL-padded */
    const char* libraryName; /* "vokCC AVX2 (q5)" */
    const char* versionText; /* "2021.8 (r0xba45569b)" */
    const char* buildDate;   /* "Feb 17 2023" */
} VersionRecord;

/* Prototypes of every exported function, from the one export list. */
#define VOK_EXPORT(name, ret, args) ret name args;
#include "vokcc_exports.inc"
#undef VOK_EXPORT

#ifdef __cplusplus
}
#endif

#endif /* VOKCC_H */
