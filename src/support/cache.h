// The one outside call of the copy and fill engines.
#pragma once

#include <cstdint>

#include "vokcore.h"

namespace vok {

// Returned by largestCacheBytes when the query fails; below every int32.
inline constexpr int64_t kNoCacheSize = INT64_MIN;

// The size in bytes of the largest data cache as vokGetMaxCacheSizeB stores
// it (a signed int32, taken as it is), or kNoCacheSize when the query fails.
// Asked anew on every call: nothing is kept.
__attribute__((noinline, no_stack_protector)) inline int64_t largestCacheBytes() {
    int32_t size = 0;
    if (vokGetMaxCacheSizeB(&size) != 0) return kNoCacheSize;
    return size;
}

}  // namespace vok
