/*
 * Finds the processor's largest data or unified cache, asking CPUID first and the operating system
 * second. Both CPUID leaves are tried on any processor and the larger result wins; sysconf is
 * consulted only when both yield 0. Nothing is cached between calls.
 */
#include "vokcore.h"

#include <cpuid.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

namespace {

// Walks a deterministic cache-parameter leaf (4 on Intel, 0x8000001D on AMD)
// and returns the largest data or unified cache it describes, 0 if none.
uint64_t largestFromLeaf(unsigned leaf) {
    unsigned a, b, c, d;
    // Keeping the top bit selects the basic or extended leaf range, whose highest leaf is then
    // checked before use.
    if (__get_cpuid_max(leaf & 0x80000000u, nullptr) < leaf) return 0;
    uint64_t best = 0;
    for (unsigned sub = 0; sub < 64; ++sub) {
        __cpuid_count(leaf, sub, a, b, c, d);
        const unsigned type = a & 0x1f;
        if (type == 0) break;            // no more caches
        if (type != 1 && type != 3) continue;  // 1 data, 3 unified; 2 is instruction
        // CPUID stores these fields minus one: 8 ways, 1 partition, 64-byte lines and 64 sets give
        // 32768 bytes.
        const uint64_t ways = ((b >> 22) & 0x3ff) + 1;
        const uint64_t partitions = ((b >> 12) & 0x3ff) + 1;
        const uint64_t line = (b & 0xfff) + 1;
        const uint64_t sets = uint64_t(c) + 1;
        const uint64_t size = ways * partitions * line * sets;
        if (size > best) best = size;
    }
    return best;
}

uint64_t largestFromOs() {
    uint64_t best = 0;
    for (int name : {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE,
                     _SC_LEVEL4_CACHE_SIZE}) {
        const long v = sysconf(name);
        if (v > 0 && uint64_t(v) > best) best = uint64_t(v);
    }
    return best;
}

}  // namespace

extern "C" int32_t vokGetMaxCacheSizeB(int32_t* pSize) {
    if (pSize == nullptr) return -1;
    uint64_t size = largestFromLeaf(4);
    const uint64_t amd = largestFromLeaf(0x8000001Du);
    if (amd > size) size = amd;
    if (size == 0) size = largestFromOs();
    if (size == 0) return -1;
    // Clamps so the cast to int32_t can't overflow.
    if (size > 0x7fffffffu) size = 0x7fffffffu;
    *pSize = int32_t(size);
    return 0;
}
