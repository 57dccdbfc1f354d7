// Uniform random generator. Each step produces the 32-bit word
// r = S[n] + x (signed), and each value is r * scale + mean as one fused
// multiply-add in double, rounded to the output type by the current mode.
#include "support/random.h"

#include <immintrin.h>

namespace {

constexpr uint32_t kInitialCongruentialWord = 1131199209u;  // 0x436cbae9
constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;

constexpr uint32_t congruential(uint32_t v) { return v * 69069u + 1013904243u; }

// The sequence words, held in registers for the length of one call.
struct Sequence {
    uint32_t x;
    uint32_t s1, s2, s3;  // S[n-1], S[n-2], S[n-3]
    uint32_t borrow;

    explicit Sequence(const RandUniformState& st)
        : x(st.congruentialWord), s1(uint32_t(st.history[0])), s2(uint32_t(st.history[1])),
          s3(uint32_t(st.history[2])), borrow(uint32_t(st.borrowMask)) {}

    void storeTo(RandUniformState& st) const {
        st.congruentialWord = x;
        st.history[0] = int32_t(s1);
        st.history[1] = int32_t(s2);
        st.history[2] = int32_t(s3);
        st.borrowMask = int32_t(borrow);
    }

    int32_t step() {
        uint32_t s = s2 - s3 + borrow;
        if (int32_t(s) < 0) {
            s -= 18;
            borrow = ~0u;
        } else {
            borrow = 0;
        }
        s3 = s2;
        s2 = s1;
        s1 = s;
        x = congruential(x);
        return int32_t(s + x);
    }

    // Four steps' words as doubles, in step order (lane 0 first).
    __m256d four() {
        const int32_t a = step(), b = step(), c = step(), d = step();
        return _mm256_cvtepi32_pd(_mm_setr_epi32(a, b, c, d));
    }
};

void initCommon(RandUniformState& st, int32_t tag, uint32_t seed) {
    st.tag = tag;
    st.seed = seed;
    st.congruentialWord = kInitialCongruentialWord;
    st.history[0] = int32_t(seed);
    st.history[1] = int32_t(congruential(seed));
    st.history[2] = int32_t(congruential(congruential(seed)));
    st.borrowMask = -1;
    st.unused = 0;
}

StatusCode checkGenerator(const void* dst, int32_t len, const RandUniformState* state, int32_t tag) {
    if (dst == nullptr || state == nullptr) return StatusNullPointer;
    if (len < 1) return StatusBadSize;
    if (state->tag != tag) return vok::StatusWrongGeneratorState;
    return StatusOk;
}

// Runs out(i, t4) for blocks of four values and one(i, t) for the rest,
// t = r * scale + mean fused, in step order.
template <class Four, class One>
void generate(RandUniformState& st, int32_t len, Four four, One one) {
    Sequence seq(st);
    const __m256d scale4 = _mm256_set1_pd(st.scale), mean4 = _mm256_set1_pd(st.mean);
    int32_t i = 0;
    for (; len - i >= 4; i += 4) four(i, _mm256_fmadd_pd(seq.four(), scale4, mean4));
    const __m128d scale = _mm_set_sd(st.scale), mean = _mm_set_sd(st.mean);
    for (; i < len; ++i) one(i, _mm_fmadd_sd(_mm_set_sd(double(seq.step())), scale, mean));
    seq.storeTo(st);
}

}  // namespace

extern "C" StatusCode q5_voksRandUniformGetSize_16s(int32_t* pSize) {
    if (pSize == nullptr) return StatusNullPointer;
    *pSize = int32_t(sizeof(RandUniformState));
    return StatusOk;
}

extern "C" StatusCode q5_voksRandUniformGetSize_32f(int32_t* pSize) { return q5_voksRandUniformGetSize_16s(pSize); }

extern "C" StatusCode q5_voksRandUniformInit_16s(RandUniformState* state, int16_t low, int16_t high,
                                                 uint32_t seed) {
    if (state == nullptr) return StatusNullPointer;
    initCommon(*state, vok::kRandTag16s, seed);
    state->limits.f32 = {0.0f, 0.0f};  // the int16 limits fill only the first half
    state->limits.s16.low = low;
    state->limits.s16.high = high;
    state->mean = double(int32_t(low) + int32_t(high)) * 0.5;
    state->scale = double(int32_t(high) - int32_t(low)) * kTwoToMinus32;
    return StatusOk;
}

extern "C" StatusCode q5_voksRandUniformInit_32f(RandUniformState* state, float low, float high, uint32_t seed) {
    if (state == nullptr) return StatusNullPointer;
    initCommon(*state, vok::kRandTag32f, seed);
    state->limits.f32.low = low;
    state->limits.f32.high = high;
    // Sum and difference in single precision, then widened.
    const float sum = low + high, diff = high - low;
    state->mean = double(sum) * 0.5;
    state->scale = double(diff) * kTwoToMinus32;
    return StatusOk;
}

extern "C" StatusCode q5_voksRandUniform_16s(int16_t* dst, int32_t len, RandUniformState* state) {
    if (const StatusCode st = checkGenerator(dst, len, state, vok::kRandTag16s)) return st;
    // Low 16 bits of each 32-bit integer (bytes 0-1, 4-5, 8-9, 12-13).
    const __m128i low16 = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    generate(
        *state, len,
        [dst, low16](int32_t i, __m256d t) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_shuffle_epi8(_mm256_cvtpd_epi32(t), low16));
        },
        [dst](int32_t i, __m128d t) { dst[i] = int16_t(_mm_cvtsd_si32(t)); });
    return StatusOk;
}

extern "C" StatusCode q5_voksRandUniform_32f(float* dst, int32_t len, RandUniformState* state) {
    if (const StatusCode st = checkGenerator(dst, len, state, vok::kRandTag32f)) return st;
    generate(
        *state, len, [dst](int32_t i, __m256d t) { _mm_storeu_ps(dst + i, _mm256_cvtpd_ps(t)); },
        [dst](int32_t i, __m128d t) { _mm_store_ss(dst + i, _mm_cvtsd_ss(_mm_setzero_ps(), t)); });
    return StatusOk;
}
