// The version query and its constant record.
#include "frame/internal.h"

namespace {

// The texts are stored as they are; the loader fixes the three pointers and
// nothing writes the record afterwards.
constexpr VersionRecord s_libVer = {
    2021, 8, 0, 0xBA45569Bu, {'q', '5', '\0', '\0'},
    "vokCC AVX2 (q5)", "2021.8 (r0xba45569b)", "Feb 17 2023",
};

}  // namespace

extern "C" const VersionRecord* q5_vokccGetLibVersion(void) { return &s_libVer; }
