// The power function on a 32-bit float plane of a whole frame: the entry
// with the gamma exponents and a general one, OpenCV's pow where present,
// and a plain powf loop over the same elements as the reference row.
#include <cmath>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "support/vmath/vmath.h"

#ifdef VOK_PEER_OPENCV4
#include <opencv2/core.hpp>
#endif

namespace {

std::shared_ptr<std::vector<float>> unitPlane(const vbench::Frame& f) {
    const size_t n = size_t(f.width) * size_t(f.height);
    auto v = std::make_shared<std::vector<float>>(n);
    const auto bytes = vbench::noise(n * 2, 7);
    for (size_t i = 0; i < n; ++i) (*v)[i] = float(bytes[2 * i] | bytes[2 * i + 1] << 8) / 65535.0f;
    return v;
}

struct Exponent {
    const char* name;
    float value;
};
const Exponent kExponents[] = {{"0.45", 0.45f}, {"2.2222223", 2.2222223f}, {"1.7", 1.7f}};

[[maybe_unused]] const bool registered = [] {
    for (const Exponent& e : kExponents) {
        const float b = e.value;
        const std::string op = std::string("Powx_32f_A21 b=") + e.name;
        vbench::add(op, "vokcc", 8, [b](const vbench::Frame& f) -> vbench::Body {
            auto src = unitPlane(f);
            auto dst = std::make_shared<std::vector<float>>(src->size());
            return [src, dst, b] {
                q5_voksPowx_32f_A21(src->data(), b, dst->data(), int32_t(src->size()));
                benchmark::ClobberMemory();
            };
        });
#ifdef VOK_PEER_OPENCV4
        vbench::add(op, "opencv", 8, [b](const vbench::Frame& f) -> vbench::Body {
            auto src = unitPlane(f);
            auto dst = std::make_shared<cv::Mat>(f.height, f.width, CV_32FC1);
            return [src, dst, b, f] {
                const cv::Mat in(f.height, f.width, CV_32FC1, src->data());
                cv::pow(in, double(b), *dst);
                benchmark::ClobberMemory();
            };
        });
#endif
        // The reference: libm's powf element by element, same length.
        vbench::add(std::string("powf loop (reference) b=") + e.name, "vokcc", 0,
                    [b](const vbench::Frame& f) -> vbench::Body {
                        auto src = unitPlane(f);
                        auto dst = std::make_shared<std::vector<float>>(src->size());
                        return [src, dst, b] {
                            const float* s = src->data();
                            float* d = dst->data();
                            for (size_t i = 0, n = src->size(); i < n; ++i) d[i] = std::pow(s[i], b);
                            benchmark::ClobberMemory();
                        };
                    });
    }
    return true;
}();

}  // namespace
