// Rounding-mode guard: what it reads, writes and gives back.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cstdint>

#include "support/rounding.h"

namespace {

constexpr uint32_t kField = 0x6000, kPrecisionFlag = 0x20, kDefault = 0x1F80;

class RoundingGuard : public ::testing::Test {
protected:
    void TearDown() override { _mm_setcsr(kDefault); }
};

// A conversion of 2.5: 2 to nearest, 3 upward, 2 down or toward zero; and an
// inexact operation that raises the precision flag.
int convertTwoAndAHalf() {
    volatile float v = 2.5f;
    return _mm_cvtss_si32(_mm_set_ss(v));
}

TEST_F(RoundingGuard, NearestModeIsLeftAlone) {
    _mm_setcsr(kDefault);
    const uint32_t word = vok_set_rc_ssx(0);
    EXPECT_EQ(word, kDefault);
    EXPECT_EQ(_mm_getcsr(), kDefault);
    {
        vok::RoundToNearestScope scope;
        EXPECT_EQ(convertTwoAndAHalf(), 2);
        volatile float third = 1.0f / 3.0f;  // raises the precision flag
        (void)third;
    }
    EXPECT_EQ(_mm_getcsr() & kPrecisionFlag, kPrecisionFlag) << "flags raised inside stay raised";
}

TEST_F(RoundingGuard, OtherModeIsRestoredWithItsFlags) {
    _mm_setcsr(kDefault | 0x6000);  // toward zero, precision flag clear
    {
        vok::RoundToNearestScope scope;
        EXPECT_EQ(_mm_getcsr() & kField, 0u);
        EXPECT_EQ(convertTwoAndAHalf(), 2);
        volatile float v = 3.5f;
        EXPECT_EQ(_mm_cvtss_si32(_mm_set_ss(v)), 4);  // ties to even
        volatile float third = 1.0f / 3.0f;
        (void)third;
        EXPECT_NE(_mm_getcsr() & kPrecisionFlag, 0u);
    }
    EXPECT_EQ(_mm_getcsr(), kDefault | 0x6000) << "mode back, precision flag clear again";
}

TEST_F(RoundingGuard, ChangesOnlyTheRoundingField) {
    // Downward with flush-to-zero, denormals-are-zero, one mask cleared and
    // two flags raised.
    const uint32_t entry = (kDefault & ~0x0200u) | 0x2000 | 0x8000 | 0x0040 | 0x0021;
    _mm_setcsr(entry);
    EXPECT_EQ(vok_set_rc_ssx(0x4000), entry);
    EXPECT_EQ(_mm_getcsr(), (entry & ~kField) | 0x4000);
    EXPECT_EQ(convertTwoAndAHalf(), 3);
    vok_set_cw_ssx(entry);
    EXPECT_EQ(_mm_getcsr(), entry);
}

TEST_F(RoundingGuard, BitsOutsideTheFieldAreIgnored) {
    _mm_setcsr(kDefault);
    EXPECT_EQ(vok_set_rc_ssx(0xFFFF9FFFu), kDefault) << "no field bits: nearest, nothing written";
    EXPECT_EQ(_mm_getcsr(), kDefault);
    EXPECT_EQ(vok_set_rc_ssx(0xFFFFFFFFu), kDefault);
    EXPECT_EQ(_mm_getcsr(), kDefault | 0x6000) << "only the field taken from the argument";
}

}  // namespace
