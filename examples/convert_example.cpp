// Loads the installed library and reports its version.
#include <vokcc.h>

#include <cstdio>

int main() {
    const VersionRecord* v = vokccGetLibVersion();
    std::printf("%s %s, built %s\n", v->libraryName, v->versionText, v->buildDate);
    return v->major == 2021 ? 0 : 1;
}
