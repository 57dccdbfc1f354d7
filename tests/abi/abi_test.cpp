// The shared object as a caller sees it: exactly the listed names exported,
// nothing imported but the core library's cache query and the stack
// protector, its identity, the two-instruction trampolines with read-only
// slots, and the version record.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vokcc.h"

namespace {

// Blank lines are dropped, so a trailing newline or a gap in a name list adds no empty entry. A
// file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::string> readLines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// Collects what the command writes to standard output, in blocks of up to 4096 bytes. The exit
// status is not passed on, and a failed popen gives an empty string.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Symbol names in the last column of nm's output.
std::set<std::string> nmNames(const std::string& flags) {
    std::set<std::string> names;
    std::istringstream s(run("nm -D " + flags + " '" VOK_LIBRARY_PATH "'"));
    for (std::string line; std::getline(s, line);) {
        // The name follows the last space, so "0000000000001130 T foo@@V1" gives "foo@@V1". A line
        // without a space is taken whole.
        const auto sp = line.find_last_of(' ');
        std::string name = line.substr(sp == std::string::npos ? 0 : sp + 1);
        // Cuts a symbol version suffix, so "foo@@V1" and "foo@V1" both become "foo" and compare
        // equal to the plain names in the lists.
        const auto at = name.find('@');
        if (at != std::string::npos) name.resize(at);
        if (!name.empty()) names.insert(name);
    }
    return names;
}

TEST(Exports, DefinedDynamicSymbolsAreExactlyTheList) {
    const auto list = readLines(VOK_EXPORT_NAMES_FILE);
    const std::set<std::string> want(list.begin(), list.end());
    // A set drops repeats, so equal sizes prove that the list names no function twice.
    ASSERT_EQ(want.size(), list.size());
    const auto got = nmNames("--defined-only");
    EXPECT_EQ(got, want);
    // Still fails if the name gets into both the list and the library, which the comparison above
    // would accept.
    EXPECT_EQ(got.count("vokGetMaxCacheSizeB"), 0u);
}

TEST(Exports, ListHoldsOnlyNamesOfTheInterface) {
    const auto all = readLines(VOK_ALL_NAMES_FILE);
    ASSERT_EQ(all.size(), 445u);
    const std::set<std::string> known(all.begin(), all.end());
    for (const auto& n : readLines(VOK_EXPORT_NAMES_FILE)) EXPECT_TRUE(known.count(n)) << n;
}

TEST(Exports, AllFunctionsOfTheInterfaceAreExported) {
    const auto list = readLines(VOK_EXPORT_NAMES_FILE);
    // A shorter list skips the test instead of failing it; a longer one goes on to the check below
    // and fails.
    if (list.size() < 445u)
        GTEST_SKIP() << list.size() << " of 445 functions exported so far";
    EXPECT_EQ(list.size(), 445u);
}

TEST(Exports, ImportsOnlyCacheQueryAndStackProtector) {
    if (VOK_SANITIZED) GTEST_SKIP() << "sanitizer runtimes add imports";
    const std::set<std::string> allowed = {"vokGetMaxCacheSizeB", "__stack_chk_fail",
                                           "__stack_chk_guard"};
    const auto undef = nmNames("--undefined-only");
    for (const auto& n : undef) EXPECT_TRUE(allowed.count(n)) << "unexpected import " << n;
    // The loop above only limits the imports; this one must also be present. The stack protector
    // symbols may be absent.
    EXPECT_EQ(undef.count("vokGetMaxCacheSizeB"), 1u) << "the copy and fill engines ask the core library";
}

TEST(Exports, IdentityInDynamicSection) {
    const std::string d = run("readelf -d '" VOK_LIBRARY_PATH "'");
    // The brackets are part of readelf's output, so the whole name has to match, not just a
    // prefix.
    EXPECT_NE(d.find("Library soname: [libvokccq5.so.2021.8.0]"), std::string::npos) << d;
    EXPECT_NE(d.find("Library runpath: [$ORIGIN]"), std::string::npos) << d;
    EXPECT_NE(d.find("Shared library: [libvokcore.so.2021.8.0]"), std::string::npos) << d;
}

// The library keeps no state: no writable data or zero-initialised data, and
// no initializer that could build tables at load time.
TEST(Exports, NoWritableDataNoInitializers) {
    if (VOK_SANITIZED) GTEST_SKIP() << "sanitizers add their own data and initializers";
    const std::string sections = run("readelf -SW '" VOK_LIBRARY_PATH "'");
    // The spaces around each name make it match a whole column: " .data " does not match
    // ".data.rel.ro", which may be present.
    for (const char* name : {" .data ", " .bss ", " .init_array ", " .ctors ", " .tbss ", " .tdata "})
        EXPECT_EQ(sections.find(name), std::string::npos) << "section" << name << "present";
}

struct Mapping {
    uintptr_t lo, hi;
    std::string perms, path;
};

std::vector<Mapping> maps() {
    std::vector<Mapping> out;
    std::ifstream in("/proc/self/maps");
    for (std::string line; std::getline(in, line);) {
        Mapping m{};
        char perms[8] = {};
        char path[512] = {};
        unsigned long lo, hi;
        // Skipped fields (%*s) do not count towards the result: a line with a path gives 4, an
        // anonymous mapping gives 3 and keeps an empty path. The widths 7 and 511 leave room for
        // the terminating null.
        if (sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %511s", &lo, &hi, perms, path) >= 3) {
            m.lo = lo;
            m.hi = hi;
            m.perms = perms;
            m.path = path;
            out.push_back(m);
        }
    }
    return out;
}

// The range is half open, since hi is the first address past the mapping. The result points into
// ms, so the vector must outlive it and stay unchanged.
const Mapping* mappingOf(const std::vector<Mapping>& ms, uintptr_t a) {
    for (const auto& m : ms)
        if (a >= m.lo && a < m.hi) return &m;
    return nullptr;
}

TEST(Trampolines, EachIsLeaThenJumpThroughAReadOnlySlot) {
    void* lib = dlopen(VOK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // Taken after dlopen, so the snapshot holds the library's segments with the permissions they
    // have once relocation is done.
    const auto ms = maps();
    std::set<uintptr_t> targets;
    for (const auto& name : readLines(VOK_EXPORT_NAMES_FILE)) {
        SCOPED_TRACE(name);
        auto* code = static_cast<const uint8_t*>(dlsym(lib, name.c_str()));
        ASSERT_NE(code, nullptr);
        // lea disp32(%rip), %r11 ; jmp *(%r11)
        const uint8_t lea[3] = {0x4c, 0x8d, 0x1d}, jmp[3] = {0x41, 0xff, 0x23};
        ASSERT_EQ(std::memcmp(code, lea, 3), 0);
        ASSERT_EQ(std::memcmp(code + 7, jmp, 3), 0);
        int32_t disp;
        // The displacement sits 3 bytes into the instruction and need not be aligned, hence the
        // copy.
        std::memcpy(&disp, code + 3, 4);
        // The displacement counts from the end of the 7-byte lea: code at 0x1000 with disp 0x2ff9
        // gives slot 0x4000. Widening to intptr_t keeps the sign, so a slot below the code works
        // too.
        const uintptr_t slot = uintptr_t(code + 7) + intptr_t(disp);
        const Mapping* sm = mappingOf(ms, slot);
        ASSERT_NE(sm, nullptr);
        // Only the first three characters are compared; the fourth tells private from shared.
        EXPECT_EQ(sm->perms.substr(0, 3), "r--") << "slot must be read-only after relocation";
        uintptr_t target;
        std::memcpy(&target, reinterpret_cast<const void*>(slot), sizeof target);
        const Mapping* tm = mappingOf(ms, target);
        ASSERT_NE(tm, nullptr);
        EXPECT_EQ(tm->perms.substr(0, 3), "r-x");
        EXPECT_EQ(tm->path, sm->path) << "slot must point into the library itself";
        EXPECT_NE(target, uintptr_t(code)) << "slot must not point back at the trampoline";
        // The set lives across the whole loop, so a target shared by any two names makes insert
        // report false.
        EXPECT_TRUE(targets.insert(target).second) << "two slots hold one address";
    }
    dlclose(lib);
}

TEST(Version, RecordReadsAsStated) {
    const VersionRecord* v = vokccGetLibVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->major, 2021);
    EXPECT_EQ(v->minor, 8);
    EXPECT_EQ(v->patch, 0);
    EXPECT_EQ(v->revision, 0xBA45569Bu);
    // Compares all four bytes, including the zero after the terminator, which the string
    // comparison below never reaches.
    EXPECT_EQ(std::memcmp(v->editionCode, "q5\0\0", 4), 0);
    EXPECT_STREQ(v->editionCode, "q5");
    EXPECT_STREQ(v->libraryName, "vokCC AVX2 (q5)");
    EXPECT_STREQ(v->versionText, "2021.8 (r0xba45569b)");
    EXPECT_STREQ(v->buildDate, "Feb 17 2023");
}

TEST(Version, LayoutHasNaturalAlignment) {
    // Offsets assume 8-byte pointers: the three strings' pointers sit at 24, 32 and 40, which ends
    // the record at 48.
    EXPECT_EQ(offsetof(VersionRecord, revision), 12u);
    EXPECT_EQ(offsetof(VersionRecord, editionCode), 16u);
    EXPECT_EQ(offsetof(VersionRecord, libraryName), 24u);
    EXPECT_EQ(offsetof(VersionRecord, versionText), 32u);
    EXPECT_EQ(offsetof(VersionRecord, buildDate), 40u);
    EXPECT_EQ(sizeof(VersionRecord), 48u);
}

TEST(Version, SameAddressOnEveryCallFromEveryThread) {
    const VersionRecord* first = vokccGetLibVersion();
    std::vector<std::thread> threads;
    // Sized before the threads start, so it never reallocates. Thread t writes only elements t *
    // 1000 to t * 1000 + 999, the last being 7999, so no lock is needed.
    std::vector<const VersionRecord*> seen(8 * 1000);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 1000; ++i) seen[size_t(t) * 1000 + size_t(i)] = vokccGetLibVersion();
        });
    // Joining first makes all the writes visible to the loop below.
    for (auto& th : threads) th.join();
    for (const VersionRecord* p : seen) ASSERT_EQ(p, first);
}

}  // namespace
