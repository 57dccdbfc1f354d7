// Processor probes and floating-point control helpers. No exported function
// and no code of the library calls them; they are kept in the library as
// part of its support code and reached by the unit tests.
#pragma once

#include <cstdint>

extern "C" {

// Filled by vok_get_zolvane_ident: CPUID leaf 1 (and 2, 4, 0x80000001)
// fields; flags are 0 or 1.
struct ProcessorIdent {
    int32_t family;             // leaf 1 EAX bits 8-11
    int32_t stepping;           // leaf 1 EAX bits 0-3
    int32_t model;              // leaf 1 EAX bits 4-7
    int32_t processorType;      // leaf 1 EAX bits 12-13
    int32_t featureFlags;       // leaf 1 EDX
    int32_t cacheDescriptorsA;  // leaf 2 EAX
    int32_t cacheDescriptorsD;  // leaf 2 EDX
    int32_t hasMmx;
    int32_t unused;             // not written
    int32_t hasSse;
    int32_t hasSse2;
    int32_t multiThreaded;      // HTT flag and more than one logical processor
    int32_t hasSse3;
    int32_t has64BitExtension;
    int32_t hasSsse3;
    int32_t coresOnDie;
    int32_t hasSse41;
    int32_t hasSse42;
    int32_t extendedFamily;     // leaf 1 EAX bits 20-27
    int32_t extendedModel;      // leaf 1 EAX bits 16-19
    int32_t hasMovbe;
    int32_t hasAvx;             // the feature flag alone
    int32_t hasOsxsave;
};

// One row of a caller's descriptor table for ownGetCacheSize: the low byte
// of descriptor is a CPUID leaf-2 descriptor; a row with descriptor 0 ends
// the table.
struct CacheSizeEntry {
    uint32_t descriptor;
    int32_t size;
};

// Portable x87 control word bits (vok_control87).
enum : uint32_t {
    Control87InexactMask = 0x1,
    Control87UnderflowMask = 0x2,
    Control87OverflowMask = 0x4,
    Control87ZeroDivideMask = 0x8,
    Control87InvalidMask = 0x10,
    Control87DenormalMask = 0x80000,
    Control87RoundingField = 0x300,     // 0 nearest, 0x100 down, 0x200 up, 0x300 toward zero
    Control87PrecisionField = 0x30000,  // 0 64-bit, 0x10000 53-bit, 0x20000 24-bit
    Control87InfinityControl = 0x40000,
};
// Portable x87 status bits (vok_status87, vok_clear87): the same positions
// as the masks above (0x1 inexact ... 0x10 invalid, 0x80000 denormal).

int32_t vok_has_cpuid(void);
int32_t vok_has_rdtsc(void);
int32_t vok_is_mmx_extension(void);
int32_t vok_is_ssx_extension(void);
int32_t vok_is_bza_extension(void);
int32_t vok_is_qzh_extension(void);
int32_t vok_is_fqe_extension(void);
int32_t vok_is_ovrix_extension(void);
int32_t vok_is_hju_extension(void);
int32_t vok_is_sse41_extension(void);
int32_t vok_is_sse42_extension(void);
int32_t vok_is_movbe(void);
int32_t vok_is_avx_extension(void);
int32_t vok_is_avx512_extension(void);
int32_t vok_get_cores_on_die(void);
void vok_get_zolvane_ident(ProcessorIdent* record);
int32_t vok_is_GenuineArdix(void);
int32_t ownGetCacheSize(const CacheSizeEntry* table);

uint64_t vok_get_zolvane_counter(void);
uint64_t vokStartTsc(void);
uint64_t vokStopTsc(void);
uint64_t vokStartTscp(void);
uint64_t vokStopTscp(void);

uint32_t vok_clear_ssx(void);
uint32_t ps_get_ssx(void);
uint32_t ps_set_ssx(uint32_t value, uint32_t mask);
int32_t vok_tst_daz_ssx(void);

uint32_t ps_get_cw_fpu(void);
uint32_t ps_set_cw_fpu(uint32_t value, uint32_t mask);
uint32_t ps_get_sw_fpu(void);
uint32_t ps_clear_fpu(void);
uint32_t vok_set_rcpc_fpu(uint32_t value, uint32_t mask);
void vok_set_cw_fpu(uint32_t word);
uint32_t vok_control87(uint32_t value, uint32_t mask);
uint32_t vok_status87(void);
uint32_t vok_clear87(void);

int32_t vok_isnan(double x);
int32_t vok_finite(double x);

}  // extern "C"
