// The one outside call of the copy and fill engines.
#pragma once

#include <cstdint>

#include "vokcore.h"

namespace vok {

// Size in bytes of the largest data cache as vokGetMaxCacheSizeB stores it,
// or -1 when the query fails. Asked anew on every call: nothing is kept.
__attribute__((noinline, no_stack_protector)) inline int64_t largestCacheBytes() {
    int32_t size = 0;
    if (vokGetMaxCacheSizeB(&size) != 0) return -1;
    return size;
}

}  // namespace vok
