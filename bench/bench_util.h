// Benchmark registration shared by every family: each case converts a whole
// 1080p or 4K frame per iteration on one thread; the table reporter prints
// megapixels per second per implementation, the peers beside ours, and a
// memcpy of the same byte volume as the bandwidth reference.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vbench {

struct Frame {
    int width, height;
    const char* name;
};
inline const Frame kFrames[] = {{1920, 1080, "1080p"}, {3840, 2160, "4K"}};

// A byte buffer filled with reproducible noise.
inline std::vector<uint8_t> noise(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    uint32_t s = seed * 2654435761u + 1;
    for (auto& b : v) {
        s ^= s << 13; s ^= s >> 17; s ^= s << 5;
        b = uint8_t(s >> 24);
    }
    return v;
}

// A setup returns the body to time; it runs once per benchmark, untimed.
using Body = std::function<void()>;
using Setup = std::function<Body(const Frame&)>;

// Registers op (e.g. "RGBToYCbCr_8u_C3R") as done by impl ("vokcc", "libyuv",
// "opencv", "swscale", or another name for a column of its own, such as
// "ycbcr" for this library's YCbCr function of the same layout) on both frame
// sizes; "vs best" compares vokcc with the fastest of the three peers. bytesPerPixel is the bytes read
// plus written per pixel; the first registration of an op also registers the
// memcpy reference of that volume.
void add(const std::string& op, const std::string& impl, double bytesPerPixel, Setup setup);

}  // namespace vbench
