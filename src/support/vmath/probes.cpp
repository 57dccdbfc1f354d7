// Processor probes (CPUID, XGETBV, the time-stamp counter) and the MXCSR and
// x87 control helpers. Nothing in the library calls them.
#include "support/vmath/probes.h"
#include "support/vmath/x87.h"

#include <cpuid.h>
#include <immintrin.h>

namespace {

// Answers processor questions by running CPUID and cutting single bits or fields out of the four
// registers gathered here, and reads or changes the floating-point control registers. No result is
// cached, so a query that needs CPUID executes it again on the spot. The AVX tests go on from the
// feature flags to XCR0, which tells what state the operating system saves. The x87 functions
// either pass raw control words through or translate them to the portable layout and back. The
// only lasting state is in the processor's own MXCSR and x87 registers, so setters affect later
// arithmetic on the calling thread.
struct Regs {
    uint32_t a, b, c, d;
};

// The subleaf goes into ECX and matters only for leaves that have subleaves, such as leaf 4.
Regs cpuid(uint32_t leaf, uint32_t sub = 0) {
    Regs r;
    __cpuid_count(leaf, sub, r.a, r.b, r.c, r.d);
    return r;
}

// CPUID leaf 0 as a serialising barrier around a counter read.
inline void barrier() {
    uint32_t a = 0, b, c = 0, d;
    asm volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d) : : "memory");
}

inline uint64_t xcr0() {
    uint32_t lo, hi;
    // XGETBV faults with an invalid opcode unless the OSXSAVE flag (leaf 1 ECX bit 27) is set, so
    // callers test that bit first.
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (uint64_t(hi) << 32) | lo;
}

inline int32_t bit(uint32_t v, int n) { return int32_t((v >> n) & 1); }

int32_t multiThreaded() {
    const Regs r = cpuid(1);
    // EBX bits 16-23 hold a logical processor count that is meaningful only when the HTT flag, EDX
    // bit 28, is set; a count of 1 still gives 0.
    return bit(r.d, 28) && ((r.b >> 16) & 0xff) > 1;
}

int32_t longMode() {
    // Asks for the highest extended leaf first, because a leaf beyond the supported range returns
    // unrelated data rather than an error.
    if (cpuid(0x80000000u).a < 0x80000001u) return 0;
    return bit(cpuid(0x80000001u).d, 29);
}

using vok::vm::x87ClearExceptions;
using vok::vm::x87ControlWord;
using vok::vm::x87LoadControlWord;
using vok::vm::x87StatusWord;
using vok::vm::x87Wait;

// x87 exception bits 0..5 (invalid, denormal, zero divide, overflow,
// underflow, precision) and their bits in the portable layout.
constexpr uint32_t kPortableException[6] = {0x10, 0x80000, 0x8, 0x4, 0x2, 0x1};

// Serves control masks and status flags alike, since the x87 uses bits 0-5 in the same order for
// both; higher bits are ignored.
uint32_t portableExceptions(uint32_t x87) {
    uint32_t p = 0;
    for (int i = 0; i < 6; ++i)
        if (x87 & (1u << i)) p |= kPortableException[i];
    return p;
}
uint32_t x87Exceptions(uint32_t p) {
    uint32_t x = 0;
    for (int i = 0; i < 6; ++i)
        if (p & kPortableException[i]) x |= 1u << i;
    return x;
}

// For example, control word 0x27f gives 0x8001f for the six masks, 0 for rounding to nearest and
// 0x10000 for 53-bit precision, together 0x9001f.
uint32_t portableControl(uint32_t cw) {
    uint32_t p = portableExceptions(cw & 0x3f);
    p |= (cw >> 2) & 0x300;
    switch ((cw >> 8) & 3) {
        case 2: p |= 0x10000; break;  // 53-bit
        case 0: p |= 0x20000; break;  // 24-bit
        default: break;               // 64-bit, or the reserved value
    }
    if (cw & 0x1000) p |= 0x40000;
    return p;
}
// Builds the word from nothing, so only masks, rounding, precision and infinity control carry
// over. A reserved precision value read by portableControl has become 0 and is written back here
// as 64-bit.
uint32_t x87Control(uint32_t p) {
    uint32_t cw = x87Exceptions(p);
    cw |= (p & 0x300) << 2;
    switch (p & 0x30000) {
        case 0: cw |= 0x300; break;
        case 0x10000: cw |= 0x200; break;
        default: break;  // 24-bit
    }
    if (p & 0x40000) cw |= 0x1000;
    return cw;
}

}  // namespace

#define VOK_PROBE extern "C" [[gnu::used]]

VOK_PROBE int32_t vok_has_cpuid(void) { return 1; }
VOK_PROBE int32_t vok_has_rdtsc(void) { return bit(cpuid(1).d, 4); }
VOK_PROBE int32_t vok_is_mmx_extension(void) { return bit(cpuid(1).d, 23); }
VOK_PROBE int32_t vok_is_ssx_extension(void) { return bit(cpuid(1).d, 25); }
VOK_PROBE int32_t vok_is_bza_extension(void) { return bit(cpuid(1).d, 26); }
VOK_PROBE int32_t vok_is_qzh_extension(void) { return multiThreaded(); }
VOK_PROBE int32_t vok_is_fqe_extension(void) { return bit(cpuid(1).c, 0); }
VOK_PROBE int32_t vok_is_ovrix_extension(void) { return longMode(); }
VOK_PROBE int32_t vok_is_hju_extension(void) { return bit(cpuid(1).c, 9); }
VOK_PROBE int32_t vok_is_sse41_extension(void) { return bit(cpuid(1).c, 19); }
VOK_PROBE int32_t vok_is_sse42_extension(void) { return bit(cpuid(1).c, 20); }
VOK_PROBE int32_t vok_is_movbe(void) { return bit(cpuid(1).c, 22); }

VOK_PROBE int32_t vok_is_avx_extension(void) {
    const uint32_t c = cpuid(1).c;
    if (!bit(c, 27) || !bit(c, 28)) return 0;
    // XCR0 bits 1 and 2 must both be set: the operating system has to preserve the SSE and the AVX
    // register state, or the upper register halves would be unusable.
    return (xcr0() & 6) == 6;
}

VOK_PROBE int32_t vok_is_avx512_extension(void) {
    if (!bit(cpuid(1).c, 27)) return 0;
    return (xcr0() & 0xe0) == 0xe0;
}

VOK_PROBE int32_t vok_get_cores_on_die(void) {
    if (int32_t(cpuid(0).a) < 4) return 1;
    // EAX bits 26-31 store the number of core ids minus one, so a field of 3 yields 4.
    return int32_t(cpuid(4, 0).a >> 26) + 1;
}

// Family and model are stored raw, without merging the extended fields: leaf 1 EAX 0x000906EA
// gives family 6, model 14, extendedModel 9 and stepping 10. A caller that wants the real model
// must combine them itself.
VOK_PROBE void vok_get_zolvane_ident(ProcessorIdent* p) {
    const Regs r1 = cpuid(1), r2 = cpuid(2);
    p->family = int32_t((r1.a >> 8) & 0xf);
    p->stepping = int32_t(r1.a & 0xf);
    p->model = int32_t((r1.a >> 4) & 0xf);
    p->processorType = int32_t((r1.a >> 12) & 3);
    p->featureFlags = int32_t(r1.d);
    p->cacheDescriptorsA = int32_t(r2.a);
    p->cacheDescriptorsD = int32_t(r2.d);
    p->hasMmx = bit(r1.d, 23);
    p->hasSse = bit(r1.d, 25);
    p->hasSse2 = bit(r1.d, 26);
    p->multiThreaded = multiThreaded();
    p->hasSse3 = bit(r1.c, 0);
    p->has64BitExtension = longMode();
    p->hasSsse3 = bit(r1.c, 9);
    p->coresOnDie = vok_get_cores_on_die();
    p->hasSse41 = bit(r1.c, 19);
    p->hasSse42 = bit(r1.c, 20);
    p->extendedFamily = int32_t((r1.a >> 20) & 0xff);
    p->extendedModel = int32_t((r1.a >> 16) & 0xf);
    p->hasMovbe = bit(r1.c, 22);
    p->hasAvx = bit(r1.c, 28);
    p->hasOsxsave = bit(r1.c, 27);
}

VOK_PROBE int32_t vok_is_GenuineArdix(void) {
    const Regs r = cpuid(0);
    // "GenuineArdix" as EBX, EDX, ECX, little-endian.
    const auto word = [](const char* s) {
        // The cast through uint8_t keeps a char with its top bit set from sign-extending into the
        // higher bytes.
        return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
               uint32_t(uint8_t(s[3])) << 24;
    };
    return r.b == word("Genu") && r.d == word("ineA") && r.c == word("rdix");
}

VOK_PROBE int32_t ownGetCacheSize(const CacheSizeEntry* table) {
    Regs r = cpuid(2);
    // The low byte of EAX is the number of times leaf 2 must be run, not a descriptor; anything
    // but 1 is refused.
    if ((r.a & 0xff) != 1) return -1;
    uint32_t regs[4] = {r.a, r.b, r.c, r.d};
    uint8_t desc[16];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (regs[i] & 0x80000000u) regs[i] = 0;  // no descriptors in this register
        if (regs[i] == 0) continue;
        // Skipping that count byte in EAX leaves at most 3 + 4 + 4 + 4 = 15 descriptors, which fit
        // desc.
        for (int k = i == 0 ? 1 : 0; k < 4; ++k) desc[n++] = uint8_t(regs[i] >> (8 * k));
    }
    if (n == 0) return -1;
    // Table order decides: the first row matching any descriptor wins, wherever that descriptor
    // sat in the registers.
    for (const CacheSizeEntry* e = table; e->descriptor != 0; ++e)
        for (int k = 0; k < n; ++k)
            if (uint8_t(e->descriptor) == desc[k]) return e->size;
    return -1;
}

VOK_PROBE uint64_t vok_get_zolvane_counter(void) { return __rdtsc(); }
VOK_PROBE uint64_t vokStartTsc(void) {
    // Earlier instructions must finish before the counter is read, or their time would leak into
    // the measured interval.
    barrier();
    return __rdtsc();
}
VOK_PROBE uint64_t vokStopTsc(void) {
    const uint64_t t = __rdtsc();
    barrier();
    return t;
}
VOK_PROBE uint64_t vokStartTscp(void) {
    barrier();
    unsigned aux;
    return __rdtscp(&aux);
}
VOK_PROBE uint64_t vokStopTscp(void) {
    unsigned aux;
    // RDTSCP itself waits for earlier instructions; the barrier after it keeps later ones from
    // starting before the read.
    const uint64_t t = __rdtscp(&aux);
    barrier();
    return t;
}

// Loads the power-on default: all exceptions masked, flags clear, rounding to nearest. The
// returned old value can be restored with ps_set_ssx and a full mask.
VOK_PROBE uint32_t vok_clear_ssx(void) {
    const uint32_t old = _mm_getcsr();
    _mm_setcsr(0x1f80u);
    return old;
}
VOK_PROBE uint32_t ps_get_ssx(void) { return _mm_getcsr(); }
VOK_PROBE uint32_t ps_set_ssx(uint32_t value, uint32_t mask) {
    const uint32_t old = _mm_getcsr();
    _mm_setcsr((value & mask) | (old & ~mask));
    return old;
}
VOK_PROBE int32_t vok_tst_daz_ssx(void) {
    alignas(16) uint8_t area[512];
    for (uint8_t& b : area) b = 0;
    // FXSAVE needs a 16-byte aligned 512-byte area and stores the mask of writable MXCSR bits at
    // byte 28. Bit 6 is denormals-are-zero; a mask of 0 stands for a default without that bit.
    asm volatile("fxsave %0" : "=m"(area) : : "memory");
    const uint32_t mask = uint32_t(area[28]) | uint32_t(area[29]) << 8 | uint32_t(area[30]) << 16 |
                          uint32_t(area[31]) << 24;
    return mask != 0 && (mask & 0x40) != 0;
}

VOK_PROBE uint32_t ps_get_cw_fpu(void) { return x87ControlWord(); }
VOK_PROBE uint32_t ps_set_cw_fpu(uint32_t value, uint32_t mask) {
    const uint16_t old = x87ControlWord();
    x87LoadControlWord(uint16_t((value & mask) | (old & ~mask)));
    return old;
}
VOK_PROBE uint32_t ps_get_sw_fpu(void) { return x87StatusWord(); }
VOK_PROBE uint32_t ps_clear_fpu(void) {
    const uint16_t sw = x87StatusWord();
    x87ClearExceptions();
    return sw;
}
VOK_PROBE uint32_t vok_set_rcpc_fpu(uint32_t value, uint32_t mask) {
    x87Wait();
    const uint16_t old = x87ControlWord();
    // The value is compared and merged unmasked, so it must have no bits outside mask. The load is
    // skipped when the field already matches.
    if ((old & mask) != value) x87LoadControlWord(uint16_t((old & ~mask) | value));
    return old;
}
VOK_PROBE void vok_set_cw_fpu(uint32_t word) { x87LoadControlWord(uint16_t(word)); }

// Returns the new portable word, unlike the raw setters, which return the old one; a mask of 0
// therefore reads the current setting.
VOK_PROBE uint32_t vok_control87(uint32_t value, uint32_t mask) {
    x87Wait();
    const uint32_t now = portableControl(x87ControlWord());
    const uint32_t next = (value & mask) | (now & ~mask);
    x87LoadControlWord(uint16_t(x87Control(next)));
    return next;
}
VOK_PROBE uint32_t vok_status87(void) {
    x87Wait();
    return portableExceptions(x87StatusWord() & 0x3f);
}
VOK_PROBE uint32_t vok_clear87(void) {
    // The status must be read before the clear, which wipes the flags being reported.
    const uint16_t sw = x87StatusWord();
    x87ClearExceptions();
    return portableExceptions(sw & 0x3f);
}

// Works on the bits, so a signalling NaN raises no exception; infinity has a zero fraction and
// gives 0.
VOK_PROBE int32_t vok_isnan(double x) {
    const uint64_t u = __builtin_bit_cast(uint64_t, x);
    return ((u >> 52) & 0x7ff) == 0x7ff && (u & 0x000fffffffffffffull) != 0;
}
VOK_PROBE int32_t vok_finite(double x) {
    return ((__builtin_bit_cast(uint64_t, x) >> 52) & 0x7ff) != 0x7ff;
}

#undef VOK_PROBE
