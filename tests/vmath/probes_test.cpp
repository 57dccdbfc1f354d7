// Processor probes and floating-point control helpers.
#include <cpuid.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/vmath/probes.h"
#include "vm_test.h"

namespace {

TEST(Probes, FeatureFlagsOfAnAvx2Machine) {
    EXPECT_EQ(vok_has_cpuid(), 1);
    // This library runs only where AVX2 runs: the older features are there.
    EXPECT_EQ(vok_is_avx_extension(), 1);
    EXPECT_EQ(vok_is_mmx_extension(), 1);
    EXPECT_EQ(vok_is_ssx_extension(), 1);
    EXPECT_EQ(vok_is_bza_extension(), 1);
    EXPECT_EQ(vok_is_fqe_extension(), 1);
    EXPECT_EQ(vok_is_hju_extension(), 1);
    EXPECT_EQ(vok_is_sse41_extension(), 1);
    EXPECT_EQ(vok_is_sse42_extension(), 1);
    EXPECT_EQ(vok_is_ovrix_extension(), 1);
    EXPECT_EQ(vok_has_rdtsc(), 1);
    // These three vary between AVX2 processors, so only the form of the answer is checked: 0 or 1,
    // not a raw masked bit such as 0x400000.
    for (int32_t f : {vok_is_qzh_extension(), vok_is_movbe(), vok_is_avx512_extension()})
        EXPECT_TRUE(f == 0 || f == 1);
    EXPECT_GE(vok_get_cores_on_die(), 1);
}

TEST(Probes, IdentRecordAgreesWithTheSingleProbes) {
    ProcessorIdent p;
    // With a fill that is neither 0 nor 1, a flag the call leaves unwritten fails its comparison
    // below.
    std::memset(&p, 0x5a, sizeof p);
    vok_get_zolvane_ident(&p);
    EXPECT_EQ(p.unused, 0x5a5a5a5a);  // the one field left alone
    EXPECT_EQ(p.hasMmx, vok_is_mmx_extension());
    EXPECT_EQ(p.hasSse, vok_is_ssx_extension());
    EXPECT_EQ(p.hasSse2, vok_is_bza_extension());
    EXPECT_EQ(p.multiThreaded, vok_is_qzh_extension());
    EXPECT_EQ(p.hasSse3, vok_is_fqe_extension());
    EXPECT_EQ(p.has64BitExtension, vok_is_ovrix_extension());
    EXPECT_EQ(p.hasSsse3, vok_is_hju_extension());
    EXPECT_EQ(p.coresOnDie, vok_get_cores_on_die());
    EXPECT_EQ(p.hasSse41, vok_is_sse41_extension());
    EXPECT_EQ(p.hasSse42, vok_is_sse42_extension());
    EXPECT_EQ(p.hasMovbe, vok_is_movbe());
    EXPECT_EQ(p.hasAvx, 1);
    EXPECT_EQ(p.hasOsxsave, 1);
    EXPECT_EQ(p.hasMmx, (p.featureFlags >> 23) & 1);
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    EXPECT_EQ(uint32_t(p.featureFlags), d);
    // Family sits in bits 8..11 of EAX and the extended model in bits 16..19: 0x000906ea gives 6
    // and 9.
    EXPECT_EQ(p.family, int32_t((a >> 8) & 15));
    EXPECT_EQ(p.extendedModel, int32_t((a >> 16) & 15));
}

TEST(Probes, VendorString) {
    unsigned a, b, c, d;
    // Leaf 0 spreads the twelve vendor characters over EBX, EDX and ECX in that order, hence the
    // copies of b, d, then c. The thirteenth byte of v stays zero and ends the string.
    __cpuid(0, a, b, c, d);
    char v[13] = {};
    std::memcpy(v, &b, 4);
    std::memcpy(v + 4, &d, 4);
    std::memcpy(v + 8, &c, 4);
    EXPECT_EQ(vok_is_GenuineArdix(), std::string(v) == "GenuineArdix" ? 1 : 0);
}

TEST(Probes, CacheSizeFromDescriptorTable) {
    const CacheSizeEntry empty[] = {{0, 99}};
    EXPECT_EQ(ownGetCacheSize(empty), -1);
    // The processor's own leaf-2 descriptor bytes.
    unsigned r[4];
    __cpuid(2, r[0], r[1], r[2], r[3]);
    std::vector<uint8_t> present;
    // The low byte of EAX is a count, not a descriptor, so the walk starts at byte 1 there. Bit 31
    // set marks a register without valid descriptors. EAX 0x76036301 yields 0x63, 0x03 and 0x76.
    if ((r[0] & 0xff) == 1)
        for (int i = 0; i < 4; ++i)
            if (!(r[i] & 0x80000000u) && r[i])
                for (int k = i == 0 ? 1 : 0; k < 4; ++k) present.push_back(uint8_t(r[i] >> (8 * k)));
    std::vector<uint8_t> absent;
    // Starts at 1 since a zero key would end the table early. At most 15 bytes can be present, so
    // absent[0] below always exists.
    for (int v = 1; v < 256; ++v)
        if (std::find(present.begin(), present.end(), uint8_t(v)) == present.end()) absent.push_back(uint8_t(v));
    std::vector<CacheSizeEntry> none;
    for (uint8_t v : absent) none.push_back({0x100u | v, 7});  // only the low byte counts
    none.push_back({0, 0});
    EXPECT_EQ(ownGetCacheSize(none.data()), -1);
    // Byte 0 is the null descriptor; a row cannot name it (it ends the table).
    present.erase(std::remove(present.begin(), present.end(), uint8_t(0)), present.end());
    if (present.empty()) {
        const CacheSizeEntry any[] = {{0x01, 5}, {0x49, 6}, {0, 0}};
        EXPECT_EQ(ownGetCacheSize(any), -1);
        GTEST_SKIP() << "the processor reports no leaf-2 descriptors";
    }
    const uint8_t p = present[0];
    // The search must pass the row that cannot match and stop at the first of the two equal keys.
    const CacheSizeEntry twice[] = {{absent[0], 1}, {p, 10}, {p, 20}, {0, 0}};
    EXPECT_EQ(ownGetCacheSize(twice), 10);  // first matching row wins
}

TEST(Probes, CountersAdvance) {
    // The initializers run left to right, so the counter is read in the order a, b, c, d. Equality
    // is allowed below because two close reads may return the same count.
    const uint64_t a = vokStartTsc(), b = vokStopTsc(), c = vokStartTscp(), d = vokStopTscp();
    EXPECT_LE(a, b);
    EXPECT_LE(c, d);
    EXPECT_LE(b, vok_get_zolvane_counter());
}

TEST(Probes, SimdControl) {
    const uint32_t saved = _mm_getcsr();
    // Masks every SIMD exception and sets the invalid and denormal flags by hand, so the steps
    // below show which bits are kept and which cleared.
    _mm_setcsr(0x1f80u | 0x3u);
    EXPECT_EQ(ps_get_ssx(), 0x1f83u);
    EXPECT_EQ(ps_set_ssx(0x6000u, 0x6000u), 0x1f83u);  // toward zero, all else kept
    EXPECT_EQ(_mm_getcsr(), 0x7f83u);
    // Value first, mask second: 0x7f83 with the bits of 0x8003 cleared is 0x7f80, so the flags go
    // and the rounding mode stays.
    EXPECT_EQ(ps_set_ssx(0x0u, 0x8003u), 0x7f83u);
    EXPECT_EQ(_mm_getcsr(), 0x7f80u);
    EXPECT_EQ(vok_clear_ssx(), 0x7f80u);
    EXPECT_EQ(_mm_getcsr(), 0x1f80u);
    _mm_setcsr(saved);
    EXPECT_EQ(vok_tst_daz_ssx(), 1);  // every AVX2 processor has denormals-are-zero
}

TEST(Probes, X87ControlWordInPortableForm) {
    const uint16_t saved = vt::x87Cw();
    vt::x87SetCw(0x037f);
    // The portable word has its own layout: 0x1f holds five exception masks and 0x80000 the
    // denormal one, while 64-bit precision and rounding to nearest are both zero.
    EXPECT_EQ(vok_control87(0, 0), 0x8001fu);
    EXPECT_EQ(ps_get_cw_fpu() & 0x1f3fu, 0x033fu);
    // Rounding toward zero and 53-bit precision through the portable word.
    EXPECT_EQ(vok_control87(0x300, 0x300), 0x8031fu);
    // Returns the word after the change, unlike ps_set_cw_fpu, which returns the one before:
    // 0x8031f plus 0x10000 for 53 bits.
    EXPECT_EQ(vok_control87(0x10000, 0x30000), 0x9031fu);
    EXPECT_EQ(ps_get_cw_fpu() & 0x0f00u, 0x0e00u);
    EXPECT_EQ(vok_control87(0, 0), 0x9031fu);
    // Unmask invalid, set infinity control; read back.
    EXPECT_EQ(vok_control87(0x40000, 0x40010), 0xd030fu);
    // 0x1000 is infinity control, 0x0e00 the rounding and precision kept from before, and 0x3e the
    // masks with invalid, bit 0, now clear.
    EXPECT_EQ(ps_get_cw_fpu() & 0x1fbfu, 0x1e3eu);  // bit 6 is reserved
    // 24-bit precision maps to both precision bits clear.
    vok_control87(0x20000, 0x30000);
    EXPECT_EQ(ps_get_cw_fpu() & 0x0300u, 0u);
    // The reserved precision value reads as 64-bit.
    vt::x87SetCw(0x017f);
    EXPECT_EQ(vok_control87(0, 0), 0x8001fu);
    vt::x87SetCw(saved);
}

TEST(Probes, X87RawControlAndStatus) {
    const uint16_t saved = vt::x87Cw();
    vt::x87SetCw(0x037f);
    EXPECT_EQ(ps_set_cw_fpu(0x0c00, 0x0c00), 0x037fu);
    EXPECT_EQ(ps_get_cw_fpu(), 0x0f7fu);
    EXPECT_EQ(vok_set_rcpc_fpu(0x0c00, 0x0c00), 0x0f7fu);  // already so: nothing written
    EXPECT_EQ(ps_get_cw_fpu(), 0x0f7fu);
    EXPECT_EQ(vok_set_rcpc_fpu(0x0200, 0x0f00), 0x0f7fu);
    EXPECT_EQ(ps_get_cw_fpu(), 0x027fu);
    vok_set_cw_fpu(0x037f);
    EXPECT_EQ(ps_get_cw_fpu(), 0x037fu);
    vt::x87SetCw(saved);

    // x87 exception flags are sticky, so any left by earlier code must go before the zero check.
    asm volatile("fnclex");
    EXPECT_EQ(vok_status87(), 0u);
    vt::x87RaiseFlags();  // divide by zero and precision
    EXPECT_EQ(ps_get_sw_fpu() & 0x3fu, 0x24u);
    // The hardware has divide by zero at 0x04 and precision at 0x20; the portable status reports
    // the same two as 0x8 and 0x1.
    EXPECT_EQ(vok_status87(), 0x9u);
    EXPECT_EQ(vok_clear87(), 0x9u);
    EXPECT_EQ(vok_status87(), 0u);
    vt::x87RaiseFlags();
    EXPECT_EQ(ps_clear_fpu() & 0x3fu, 0x24u);
    EXPECT_EQ(ps_get_sw_fpu() & 0x3fu, 0u);
}

TEST(Probes, DoubleClassification) {
    const double inf = std::numeric_limits<double>::infinity();
    // Infinities are neither NaN nor finite. The last pattern differs from -inf in its lowest bit
    // only, so a test of the exponent alone would misjudge it.
    const struct {
        double x;
        int nan, finite;
    } cases[] = {
        {0.0, 0, 1}, {-1.5, 0, 1}, {inf, 0, 0}, {-inf, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1, 0},
        {std::numeric_limits<double>::max(), 0, 1}, {std::numeric_limits<double>::denorm_min(), 0, 1},
        {__builtin_bit_cast(double, 0xfff0000000000001ull), 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vok_isnan(c.x), c.nan) << c.x;
        EXPECT_EQ(vok_finite(c.x), c.finite) << c.x;
    }
}

}  // namespace
