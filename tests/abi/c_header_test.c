/* The public header compiles as plain C and its functions link and run. */
#include <string.h>

#include "vokcc.h"

int main(void) {
    const VersionRecord* v = vokccGetLibVersion();
    RegionSize size = {1, 1};
    (void)size;
    return (v->major == 2021 && strcmp(v->editionCode, "q5") == 0 && StatusOk == 0) ? 0 : 1;
}
