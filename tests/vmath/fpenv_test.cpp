// The floating-point environment around a kernel call: MXCSR flags cleared
// (precision kept) in the default mode, the whole register given back in any
// other mode with results still computed round-to-nearest without flushing,
// and x87 exception flags clear on return, for every kind of path.
#include "vm_test.h"

namespace {

using namespace vt;

struct Path {
    const char* name;
    std::function<StatusCode(const float*, float*, int32_t)> run;
};

std::vector<Path> paths() {
    return {
        {"entry 0.45", powx(q5_voksPowx_32f_A21, 0.45f)},
        {"entry 2.2222223", powx(q5_voksPowx_32f_A21, 2.2222223f)},
        {"fill", powx(q5_voksPowx_32f_A21, 0.0f)},
        {"copy", powx(q5_voksPowx_32f_A21, 1.0f)},
        {"product", powx(q5_voksPowx_32f_A21, 3.0f)},
        {"reciprocal squared", powx(q5_voksPowx_32f_A21, -2.0f)},
        {"sqrt", powx(q5_voksPowx_32f_A21, 0.5f)},
        {"HA power", powx(own_voks_sPowx_Q5HAynn, 0.45f)},
        {"EP power", powx(own_voks_sPowx_Q5EPnnn, 0.45f)},
        {"EP cube root", oneArg(own_voks_sCbrt_Q5EPnnn)},
        {"EP inverse cube root", oneArg(own_voks_sInvCbrt_Q5EPnnn)},
        {"HA x^1.5", oneArg(own_voks_sPow3o2_Q5HAynn)},
    };
}

// Inputs that raise flags: a zero (divide by zero in reciprocals), a
// negative (invalid), a denormal, huge and tiny values.
std::vector<float> inputs() {
    std::vector<float> v = {0.0f, -1.0f, 1e-40f, 3e38f, 1e-30f, 0.3f, 7.0f, 1.0f};
    for (int i = 0; i < 40; ++i) v.push_back(0.01f + 0.37f * float(i));
    return v;
}

StatusCode callIn(uint32_t csr, const Path& p, const std::vector<float>& in, std::vector<float>& out,
                  uint32_t& after) {
    const uint32_t saved = _mm_getcsr();
    _mm_setcsr(csr);
    const StatusCode s = p.run(in.data(), out.data(), int32_t(in.size()));
    after = _mm_getcsr();
    _mm_setcsr(saved);
    return s;
}

TEST(FpEnv, DefaultModeClearsFlagsButPrecision) {
    const auto in = inputs();
    for (const Path& p : paths()) {
        std::vector<float> out(in.size());
        uint32_t after;
        callIn(0x1f80u | 0x3fu, p, in, out, after);
        EXPECT_EQ(after, 0x1f80u | 0x20u) << p.name;  // caller's flags 0-4 cleared too
        callIn(0x1f80u, p, in, out, after);
        EXPECT_EQ(after & 0xffdfu, 0x1f80u) << p.name;
    }
    // A path without arithmetic leaves a clear precision flag clear.
    std::vector<float> out(in.size());
    uint32_t after;
    callIn(0x1f80u, paths()[3], in, out, after);
    EXPECT_EQ(after, 0x1f80u);
}

TEST(FpEnv, OtherModesComeBackBitForBitWithDefaultResults) {
    const auto in = inputs();
    const uint32_t modes[] = {
        0x7f80u | 0x01u,  // toward zero, invalid flag raised before
        0x3f80u,          // toward minus infinity
        0x9fc0u | 0x10u,  // flush-to-zero and denormals-are-zero
        0x1d80u,          // divide-by-zero unmasked
        0x1e00u | 0x20u,  // invalid and denormal unmasked, precision flag set
        0x0000u,          // every exception unmasked
    };
    for (const Path& p : paths()) {
        std::vector<float> want(in.size()), got(in.size());
        uint32_t after;
        const StatusCode s0 = callIn(0x1f80u, p, in, want, after);
        for (uint32_t m : modes) {
            const StatusCode s = callIn(m, p, in, got, after);
            EXPECT_EQ(after, m) << p.name << " mode " << std::hex << m;
            EXPECT_EQ(s, s0) << p.name;
            EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * 4), 0) << p.name << " mode " << std::hex << m;
        }
    }
}

TEST(FpEnv, X87FlagsClearAndControlWordRestored) {
    const auto in = inputs();
    std::vector<float> out(in.size());
    const uint16_t cw0 = x87Cw();
    for (const Path& p : paths()) {
        x87RaiseFlags();
        ASSERT_NE(x87Sw() & 0x3f, 0);
        p.run(in.data(), out.data(), int32_t(in.size()));
        EXPECT_EQ(x87Sw() & 0x3f, 0) << p.name;
        EXPECT_EQ(x87Cw(), cw0) << p.name;
        // Unmasked x87 exceptions: the call masks them, then gives the word back.
        asm volatile("fnclex");
        x87SetCw(uint16_t((cw0 & ~0x3fu) | 0x20u));
        p.run(in.data(), out.data(), int32_t(in.size()));
        const uint16_t cw = x87Cw(), sw = x87Sw();
        x87SetCw(cw0);
        EXPECT_EQ(cw, uint16_t((cw0 & ~0x3fu) | 0x20u)) << p.name;
        EXPECT_EQ(sw & 0x3f, 0) << p.name;
    }
}

TEST(FpEnv, FailedChecksTouchNothing) {
    float s[4] = {1, 2, 3, 4};
    for (const Path& p : paths()) {
        x87RaiseFlags();
        const uint16_t sw = x87Sw();
        const uint32_t saved = _mm_getcsr();
        _mm_setcsr(0x1f80u | 0x3fu);
        const StatusCode a = p.run(s, s, 0);
        const StatusCode b = p.run(nullptr, s, 4);
        const uint32_t after = _mm_getcsr();
        _mm_setcsr(saved);
        EXPECT_EQ(a, StatusBadSize);
        EXPECT_EQ(b, StatusNullPointer);
        EXPECT_EQ(after, 0x1f80u | 0x3fu) << p.name;
        EXPECT_EQ(x87Sw() & 0x3f, sw & 0x3f) << p.name;
        asm volatile("fnclex");
    }
}

}  // namespace
