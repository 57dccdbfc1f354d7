// Helpers of the vector-math tests: bit views, ulp distance, the processor's
// scalar estimates (the same instructions the kernels use lane by lane),
// floating-point environment access and a harness that runs a kernel over
// every tail length with guarded buffers.
#pragma once

#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/internal.h"
#include "kit.h"
#include "support/vmath/vmath.h"

namespace vt {

inline uint32_t bits(float f) { return __builtin_bit_cast(uint32_t, f); }
inline float fb(uint32_t u) { return __builtin_bit_cast(float, u); }
inline bool isNaN(float f) { return (bits(f) & 0x7fffffffu) > 0x7f800000u; }
constexpr uint32_t kDefaultNaN = 0xffc00000u;
const float kInf = std::numeric_limits<float>::infinity();

// Distance in representable floats (same-signed ordering, -0 == +0).
inline int64_t ulps(float a, float b) {
    auto key = [](float f) -> int64_t {
        const int32_t i = int32_t(bits(f));
        return i < 0 ? int64_t(int32_t(0x80000000u)) - i : i;
    };
    const int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

inline float rcpEstimate(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }
inline float rsqrtEstimate(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }

// A long double value rounded to float once.
inline float toFloat(long double v) { return float(v); }

using OneArg = StatusCode (*)(const float*, float*, int32_t);
using Kernel = std::function<StatusCode(const float*, float*, int32_t)>;

inline Kernel oneArg(OneArg f) { return [f](const float* s, float* d, int32_t n) { return f(s, d, n); }; }
inline Kernel powx(VokPowxKernel f, float b) {
    return [f, b](const float* s, float* d, int32_t n) { return f(s, b, d, n); };
}

// Expected element: the value, how many ulps it may be off (0: bit exact,
// NaNs then compared by bits unless anyNaN), and the element's code.
struct Expect {
    float value;
    int64_t tolerance = 0;
    int32_t code = 0;
    bool anyNaN = false;
};

inline ::testing::AssertionResult matches(float got, const Expect& e) {
    if (isNaN(e.value) || isNaN(got)) {
        if (isNaN(e.value) && isNaN(got) && (e.anyNaN || bits(got) == bits(e.value)))
            return ::testing::AssertionSuccess();
    } else if (e.tolerance == 0 ? bits(got) == bits(e.value) : ulps(got, e.value) <= e.tolerance) {
        return ::testing::AssertionSuccess();
    }
    char b[160];
    std::snprintf(b, sizeof b, "got %a (0x%08x), want %a (0x%08x) within %lld ulps", got, bits(got),
                  e.value, bits(e.value), (long long)e.tolerance);
    return ::testing::AssertionFailure() << b;
}

// What the power kernels' rare path gives: the special operands as documented,
// every other |x|^b in long double, rounded once (one ulp of room).
inline Expect powRare(float x, float b) {
    const long double X = x, B = b;
    if (B == 0 || X == 1) return {1.0f};
    if (std::isnan(x) || std::isnan(b)) return {NAN, 0, 0, true};
    const bool isInt = std::isfinite(b) && std::nearbyint(B) == B;
    const bool odd = isInt && std::fabs(B) < 0x1p53L && std::fmod(std::fabs(B), 2.0L) == 1;
    const float sign = (std::signbit(x) && odd) ? -1.0f : 1.0f;
    if (X == 0) return B > 0 ? Expect{sign * 0.0f} : Expect{sign * kInf, 0, 19};
    if (X == -1 && (isInt || std::isinf(b))) return {odd ? -1.0f : 1.0f};
    if (std::isfinite(x) && std::isfinite(b)) {
        if (X < 0 && !isInt) return {fb(kDefaultNaN), 0, 19};
        const float v = sign * toFloat(std::pow(std::fabs(X), B));
        return {v, (std::isinf(v) || v == 0) ? 0 : 1};
    }
    if (std::fabs(X) >= 1) return {B > 0 ? sign * kInf : sign * 0.0f};
    return {B > 0 ? 0.0f : kInf};
}

inline const std::vector<int>& lengths() {
    static const std::vector<int> v = [] {
        std::vector<int> l;
        for (int n = 1; n <= 70; ++n) l.push_back(n);
        for (int n : {95, 96, 97, 127, 128, 129, 255, 256, 257, 384, 1000, 1023}) l.push_back(n);
        return l;
    }();
    return v;
}

// Runs k on inputs drawn from gen for every length: src ends against an
// inaccessible page, dst has guard elements on both sides (the last one also
// before a page end in a second run). Checks every element against ref, the
// status against the last non-zero code, and the guards. In-place runs too.
inline void sweep(const Kernel& k, const std::function<float(kit::Rng&)>& gen,
                  const std::function<Expect(float)>& ref, uint64_t seed = 1, bool inPlace = true) {
    kit::Rng rng(seed);
    constexpr int kGuard = 9;
    constexpr uint32_t kSentinel = 0x7fa5a5a5u;
    for (int len : lengths()) {
        kit::GuardedBuffer sbuf(size_t(len) * 4);
        float* src = reinterpret_cast<float*>(sbuf.data());
        for (int i = 0; i < len; ++i) src[i] = gen(rng);
        std::vector<float> dst(size_t(len) + 2 * kGuard, fb(kSentinel));
        int32_t want = 0;
        std::vector<Expect> ex(size_t(len), Expect{0});
        for (int i = 0; i < len; ++i) {
            ex[size_t(i)] = ref(src[i]);
            if (ex[size_t(i)].code) want = ex[size_t(i)].code;
        }
        ASSERT_EQ(k(src, dst.data() + kGuard, len), want) << "len " << len;
        for (int i = 0; i < len; ++i)
            ASSERT_TRUE(matches(dst[size_t(kGuard + i)], ex[size_t(i)]))
                << "len " << len << " element " << i << " x = " << src[i] << " (0x" << std::hex
                << bits(src[i]) << ")";
        for (int g = 0; g < kGuard; ++g) {
            ASSERT_EQ(bits(dst[size_t(g)]), kSentinel) << "guard before dst, len " << len;
            ASSERT_EQ(bits(dst[size_t(kGuard + len + g)]), kSentinel) << "guard after dst, len " << len;
        }
        // dst against the page end: a store past dst[len - 1] faults.
        kit::GuardedBuffer dbuf(size_t(len) * 4);
        ASSERT_EQ(k(src, reinterpret_cast<float*>(dbuf.data()), len), want);
        if (inPlace) {
            std::vector<float> io(src, src + len);
            ASSERT_EQ(k(io.data(), io.data(), len), want) << "in place, len " << len;
            for (int i = 0; i < len; ++i)
                ASSERT_TRUE(matches(io[size_t(i)], ex[size_t(i)])) << "in place, len " << len << " element " << i;
        }
    }
}

// One element through the kernel at position pos of a vector of filler
// elements (so it is seen in a main block, a tail, or anywhere).
inline float one(const Kernel& k, float x, int32_t* status = nullptr, int pos = 0, int len = 1,
                 float filler = 1.0f) {
    std::vector<float> s(size_t(len), filler), d(size_t(len), 0.0f);
    s[size_t(pos)] = x;
    const StatusCode st = k(s.data(), d.data(), len);
    if (status) *status = st;
    return d[size_t(pos)];
}

// Random float patterns of every kind: any bits, positive normals over the
// whole range, and values near 1.
inline float anyBits(kit::Rng& r) { return fb(r.next32()); }
inline float positiveNormal(kit::Rng& r) { return fb(0x00800000u + r.next32() % (0x7f7fffffu - 0x00800000u)); }
inline float unitRange(kit::Rng& r) { return float(r.next32() >> 8) * 0x1p-24f; }
inline float mixed(kit::Rng& r) {
    switch (r.next32() % 4) {
        case 0: return anyBits(r);
        case 1: return positiveNormal(r);
        case 2: return unitRange(r);
        default: return fb(0x3f000000u + r.next32() % 0x01000000u);  // 0.5 .. 2
    }
}

// MXCSR and x87 access for the environment tests.
inline uint16_t x87Cw() {
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
inline void x87SetCw(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw)); }
inline uint16_t x87Sw() {
    uint16_t sw;
    asm volatile("fnstsw %0" : "=m"(sw));
    return sw;
}
// Raises the x87 divide-by-zero and precision flags (masked): 1/0 in both
// operand orders, and pi * pi.
inline void x87RaiseFlags() {
    asm volatile(
        "fld1\n\tfldz\n\tfdivp\n\tfstp %%st(0)\n\t"
        "fld1\n\tfldz\n\tfdivrp\n\tfstp %%st(0)\n\t"
        "fldpi\n\tfldpi\n\tfmulp\n\tfstp %%st(0)" ::: "memory", "st");
}

}  // namespace vt
