// Analog YUV conversions on whole 1080p and 4K frames. No peer library has
// this colour model; beside memcpy of the same byte volume, each is set
// against this library's BT.601 YCbCr function of the same layout (column
// "ycbcr") where one exists.
#include <array>
#include <memory>
#include <utility>

#include "bench_util.h"
#include "vokcc.h"

namespace {

// A plane of a frame: bytes per row as a multiple of half the width (so
// 4:2:2 chroma is 1 and RGB is 6), rows as a divisor of the height.
struct PlaneShape {
    // Counting in halves keeps half-width chroma an integer: at width 1920, 1 gives 960 bytes per
    // row and 6 gives 5760.
    int halfBytes;
    // 1 keeps every row; 2 halves the rows, as 4:2:0 chroma needs. Must not be 0, since it is used
    // as a divisor.
    int rowDiv;
};

// Owns the planes and holds raw pointers into them. A copy would still point into the original's
// buffers, so reg shares one instance through a shared_ptr.
struct Frame {
    std::vector<std::vector<uint8_t>> src, dst;
    // Four slots cover the largest layout used here, the four-plane destination of
    // RGBToYUV_8u_AC4P4R. Slots without a plane stay null with stride 0.
    std::array<const uint8_t*, 4> s{};
    std::array<uint8_t*, 4> d{};
    std::array<int32_t, 4> ss{}, ds{};
    RegionSize size{};
};

using Call = std::function<void(Frame&)>;

// Turns a list of plane shapes and a call into a benchmark entry. The shapes give both the byte
// count and the buffers, so they have to match what the call reads and writes.
void reg(const char* op, std::vector<PlaneShape> src, std::vector<PlaneShape> dst, Call call,
         const char* impl = "vokcc") {
    double bpp = 0;
    // Dividing by 2.0 keeps the fraction. RGB to planar 4:2:0 adds 6/2 = 3 for the source, 1 for
    // luma and 1/2/2 = 0.25 for each chroma plane: 4.5 bytes per pixel.
    for (auto& p : src) bpp += p.halfBytes / 2.0 / p.rowDiv;
    for (auto& p : dst) bpp += p.halfBytes / 2.0 / p.rowDiv;
    // Captures by value, because the lambda outlives this call and the parameters with it.
    vbench::add(op, impl, bpp, [=](const vbench::Frame& f) -> vbench::Body {
        auto fr = std::make_shared<Frame>();
        fr->size = {f.width, f.height};
        // At most four planes per side: s, d and the stride arrays are fixed at four and are
        // indexed without a check.
        for (size_t i = 0; i < src.size(); ++i) {
            // Multiplies before halving, so full-width shapes are exact for any width. The
            // half-width shape needs an even one.
            const int32_t stride = src[i].halfBytes * f.width / 2;
            // Integer division gives the row count: 1080 rows with rowDiv 2 become 540.
            fr->src.push_back(vbench::noise(size_t(stride) * (f.height / src[i].rowDiv), uint32_t(i + 1)));
            // Stays valid as further planes are pushed: if the outer vector grows, the inner
            // vectors are moved and their heap storage stays where it is.
            fr->s[i] = fr->src.back().data();
            fr->ss[i] = stride;
        }
        for (size_t i = 0; i < dst.size(); ++i) {
            const int32_t stride = dst[i].halfBytes * f.width / 2;
            // Sized construction zero-fills the destination, so its memory is written before the
            // first measured call.
            fr->dst.emplace_back(size_t(stride) * (f.height / dst[i].rowDiv));
            fr->d[i] = fr->dst.back().data();
            fr->ds[i] = stride;
        }
        return [fr, call] {
            call(*fr);
            // Makes the compiler assume that all memory may be read here, so the stores of the
            // conversion can't be dropped as unused.
            benchmark::ClobberMemory();
        };
    });
}

// Bytes per pixel are half the first number: 3 for kRgb, 4 for kRgba, 1 for kPlane, 2 for
// kPacked422. kC422 and kC420 are both half-width, and kC420 has half the rows as well.
const PlaneShape kRgb{6, 1}, kRgba{8, 1}, kPlane{2, 1}, kC422{1, 1}, kC420{1, 2}, kPacked422{4, 1};

// Filled in by a lambda during static initialisation, before main; the value itself carries no
// information. Each lambda passed to reg receives the prepared Frame and picks the pointers and
// strides its function takes.
const bool registered = [] {
    // 4:4:4
    reg("RGBToYUV_8u_C3R", {kRgb}, {kRgb},
        [](Frame& f) { vokiRGBToYUV_8u_C3R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    reg("RGBToYUV_8u_AC4R", {kRgba}, {kRgba},
        [](Frame& f) { vokiRGBToYUV_8u_AC4R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    // Planar forms take the pointer array. All three planes are full width, so the first stride
    // stands for each of them.
    reg("RGBToYUV_8u_C3P3R", {kRgb}, {kPlane, kPlane, kPlane},
        [](Frame& f) { vokiRGBToYUV_8u_C3P3R(f.s[0], f.ss[0], f.d.data(), f.ds[0], f.size); });
    reg("RGBToYUV_8u_P3R", {kPlane, kPlane, kPlane}, {kPlane, kPlane, kPlane},
        [](Frame& f) { vokiRGBToYUV_8u_P3R(f.s.data(), f.ss[0], f.d.data(), f.ds[0], f.size); });
    // The one entry that fills all four destination slots.
    reg("RGBToYUV_8u_AC4P4R", {kRgba}, {kPlane, kPlane, kPlane, kPlane},
        [](Frame& f) { vokiRGBToYUV_8u_AC4P4R(f.s[0], f.ss[0], f.d.data(), f.ds[0], f.size); });
    reg("YUVToRGB_8u_C3R", {kRgb}, {kRgb},
        [](Frame& f) { vokiYUVToRGB_8u_C3R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    reg("YUVToRGB_8u_AC4R", {kRgba}, {kRgba},
        [](Frame& f) { vokiYUVToRGB_8u_AC4R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    reg("YUVToRGB_8u_P3C3R", {kPlane, kPlane, kPlane}, {kRgb},
        [](Frame& f) { vokiYUVToRGB_8u_P3C3R(f.s.data(), f.ss[0], f.d[0], f.ds[0], f.size); });
    reg("YUVToRGB_8u_P3R", {kPlane, kPlane, kPlane}, {kPlane, kPlane, kPlane},
        [](Frame& f) { vokiYUVToRGB_8u_P3R(f.s.data(), f.ss[0], f.d.data(), f.ds[0], f.size); });
    reg("YUVToRGB_8u_C3C4R", {kRgb}, {kRgba},
        [](Frame& f) { vokiYUVToRGB_8u_C3C4R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size, 255); });
    // 4:2:2
    reg("RGBToYUV422_8u_C3C2R", {kRgb}, {kPacked422},
        [](Frame& f) { vokiRGBToYUV422_8u_C3C2R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    // Chroma rows are half as long as luma rows, so the function gets the whole stride array:
    // 1920, 960, 960 at width 1920.
    reg("RGBToYUV422_8u_C3P3R", {kRgb}, {kPlane, kC422, kC422},
        [](Frame& f) { vokiRGBToYUV422_8u_C3P3R(f.s[0], f.ss[0], f.d.data(), f.ds.data(), f.size); });
    reg("RGBToYUV422_8u_P3R", {kPlane, kPlane, kPlane}, {kPlane, kC422, kC422},
        [](Frame& f) { vokiRGBToYUV422_8u_P3R(f.s.data(), f.ss[0], f.d.data(), f.ds.data(), f.size); });
    // This form takes no strides, just the size. It fits these buffers because reg lays the rows
    // out without padding.
    reg("RGBToYUV422_8u_P3", {kPlane, kPlane, kPlane}, {kPlane, kC422, kC422},
        [](Frame& f) { vokiRGBToYUV422_8u_P3(f.s.data(), f.d.data(), f.size); });
    reg("RGBToYUV422_8u_C3P3", {kRgb}, {kPlane, kC422, kC422},
        [](Frame& f) { vokiRGBToYUV422_8u_C3P3(f.s[0], f.d.data(), f.size); });
    reg("YUV422ToRGB_8u_C2C3R", {kPacked422}, {kRgb},
        [](Frame& f) { vokiYUV422ToRGB_8u_C2C3R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    reg("YUV422ToRGB_8u_P3C3R", {kPlane, kC422, kC422}, {kRgb},
        [](Frame& f) { vokiYUV422ToRGB_8u_P3C3R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    reg("YUV422ToRGB_8u_P3R", {kPlane, kC422, kC422}, {kPlane, kPlane, kPlane},
        [](Frame& f) { vokiYUV422ToRGB_8u_P3R(f.s.data(), f.ss.data(), f.d.data(), f.ds[0], f.size); });
    reg("YUV422ToRGB_8u_P3", {kPlane, kC422, kC422}, {kPlane, kPlane, kPlane},
        [](Frame& f) { vokiYUV422ToRGB_8u_P3(f.s.data(), f.d.data(), f.size); });
    reg("YUV422ToRGB_8u_P3C3", {kPlane, kC422, kC422}, {kRgb},
        [](Frame& f) { vokiYUV422ToRGB_8u_P3C3(f.s.data(), f.d[0], f.size); });
    reg("YUV422ToRGB_8u_P3AC4R", {kPlane, kC422, kC422}, {kRgba},
        [](Frame& f) { vokiYUV422ToRGB_8u_P3AC4R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    // 4:2:0
    reg("RGBToYUV420_8u_C3P3R", {kRgb}, {kPlane, kC420, kC420},
        [](Frame& f) { vokiRGBToYUV420_8u_C3P3R(f.s[0], f.ss[0], f.d.data(), f.ds.data(), f.size); });
    reg("RGBToYUV420_8u_C3P3", {kRgb}, {kPlane, kC420, kC420},
        [](Frame& f) { vokiRGBToYUV420_8u_C3P3(f.s[0], f.d.data(), f.size); });
    reg("RGBToYUV420_8u_P3R", {kPlane, kPlane, kPlane}, {kPlane, kC420, kC420},
        [](Frame& f) { vokiRGBToYUV420_8u_P3R(f.s.data(), f.ss[0], f.d.data(), f.ds.data(), f.size); });
    reg("RGBToYUV420_8u_P3", {kPlane, kPlane, kPlane}, {kPlane, kC420, kC420},
        [](Frame& f) { vokiRGBToYUV420_8u_P3(f.s.data(), f.d.data(), f.size); });
    // 4 bytes read, 1 + 0.25 + 0.25 written: 5.5 per pixel.
    reg("BGRToYUV420_8u_AC4P3R", {kRgba}, {kPlane, kC420, kC420},
        [](Frame& f) { vokiBGRToYUV420_8u_AC4P3R(f.s[0], f.ss[0], f.d.data(), f.ds.data(), f.size); });
    reg("YUV420ToRGB_8u_P3C3R", {kPlane, kC420, kC420}, {kRgb},
        [](Frame& f) { vokiYUV420ToRGB_8u_P3C3R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    reg("YUV420ToRGB_8u_P3C3", {kPlane, kC420, kC420}, {kRgb},
        [](Frame& f) { vokiYUV420ToRGB_8u_P3C3(f.s.data(), f.d[0], f.size); });
    reg("YUV420ToRGB_8u_P3R", {kPlane, kC420, kC420}, {kPlane, kPlane, kPlane},
        [](Frame& f) { vokiYUV420ToRGB_8u_P3R(f.s.data(), f.ss.data(), f.d.data(), f.ds[0], f.size); });
    reg("YUV420ToRGB_8u_P3", {kPlane, kC420, kC420}, {kPlane, kPlane, kPlane},
        [](Frame& f) { vokiYUV420ToRGB_8u_P3(f.s.data(), f.d.data(), f.size); });
    reg("YUV420ToRGB_8u_P3AC4R", {kPlane, kC420, kC420}, {kRgba},
        [](Frame& f) { vokiYUV420ToRGB_8u_P3AC4R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    // kRgb serves for BGR too, as a shape records byte counts and not channel order.
    reg("YUV420ToBGR_8u_P3C3R", {kPlane, kC420, kC420}, {kRgb},
        [](Frame& f) { vokiYUV420ToBGR_8u_P3C3R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    // The YCbCr functions of the same layouts.
    auto ycbcr = [](const char* op, std::vector<PlaneShape> src, std::vector<PlaneShape> dst, Call call) {
        // The operation keeps its YUV name and only the column changes, so both libraries'
        // functions of a layout are registered under one name. The arguments are this lambda's own
        // copies and can be moved on.
        reg(op, std::move(src), std::move(dst), std::move(call), "ycbcr");
    };
    ycbcr("RGBToYUV_8u_C3R", {kRgb}, {kRgb},
          [](Frame& f) { vokiRGBToYCbCr_8u_C3R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    ycbcr("RGBToYUV_8u_AC4R", {kRgba}, {kRgba},
          [](Frame& f) { vokiRGBToYCbCr_8u_AC4R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    ycbcr("RGBToYUV_8u_C3P3R", {kRgb}, {kPlane, kPlane, kPlane},
          [](Frame& f) { vokiRGBToYCbCr_8u_C3P3R(f.s[0], f.ss[0], f.d.data(), f.ds[0], f.size); });
    ycbcr("RGBToYUV_8u_P3R", {kPlane, kPlane, kPlane}, {kPlane, kPlane, kPlane},
          [](Frame& f) { vokiRGBToYCbCr_8u_P3R(f.s.data(), f.ss[0], f.d.data(), f.ds[0], f.size); });
    ycbcr("YUVToRGB_8u_C3R", {kRgb}, {kRgb},
          [](Frame& f) { vokiYCbCrToRGB_8u_C3R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    ycbcr("YUVToRGB_8u_AC4R", {kRgba}, {kRgba},
          [](Frame& f) { vokiYCbCrToRGB_8u_AC4R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    ycbcr("YUVToRGB_8u_P3C3R", {kPlane, kPlane, kPlane}, {kRgb},
          [](Frame& f) { vokiYCbCrToRGB_8u_P3C3R(f.s.data(), f.ss[0], f.d[0], f.ds[0], f.size); });
    ycbcr("YUVToRGB_8u_P3R", {kPlane, kPlane, kPlane}, {kPlane, kPlane, kPlane},
          [](Frame& f) { vokiYCbCrToRGB_8u_P3R(f.s.data(), f.ss[0], f.d.data(), f.ds[0], f.size); });
    ycbcr("YUV422ToRGB_8u_C2C3R", {kPacked422}, {kRgb},
          [](Frame& f) { vokiYCbCr422ToRGB_8u_C2C3R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    ycbcr("YUV422ToRGB_8u_P3C3R", {kPlane, kC422, kC422}, {kRgb},
          [](Frame& f) { vokiYCbCr422ToRGB_8u_P3C3R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    // The YCbCr function called here takes strides where the YUV one does not. With unpadded rows
    // both walk the same bytes.
    ycbcr("YUV422ToRGB_8u_P3C3", {kPlane, kC422, kC422}, {kRgb},
          [](Frame& f) { vokiYCbCr422ToRGB_8u_P3C3R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    ycbcr("RGBToYUV422_8u_C3C2R", {kRgb}, {kPacked422},
          [](Frame& f) { vokiRGBToYCbCr422_8u_C3C2R(f.s[0], f.ss[0], f.d[0], f.ds[0], f.size); });
    ycbcr("RGBToYUV422_8u_C3P3R", {kRgb}, {kPlane, kC422, kC422},
          [](Frame& f) { vokiRGBToYCbCr422_8u_C3P3R(f.s[0], f.ss[0], f.d.data(), f.ds.data(), f.size); });
    ycbcr("RGBToYUV422_8u_C3P3", {kRgb}, {kPlane, kC422, kC422},
          [](Frame& f) { vokiRGBToYCbCr422_8u_C3P3R(f.s[0], f.ss[0], f.d.data(), f.ds.data(), f.size); });
    ycbcr("RGBToYUV420_8u_C3P3R", {kRgb}, {kPlane, kC420, kC420},
          [](Frame& f) { vokiRGBToYCbCr420_8u_C3P3R(f.s[0], f.ss[0], f.d.data(), f.ds.data(), f.size); });
    // Again the strided function stands beside the form without strides, on identical buffers.
    ycbcr("RGBToYUV420_8u_C3P3", {kRgb}, {kPlane, kC420, kC420},
          [](Frame& f) { vokiRGBToYCbCr420_8u_C3P3R(f.s[0], f.ss[0], f.d.data(), f.ds.data(), f.size); });
    ycbcr("BGRToYUV420_8u_AC4P3R", {kRgba}, {kPlane, kC420, kC420},
          [](Frame& f) { vokiBGRToYCbCr420_8u_AC4P3R(f.s[0], f.ss[0], f.d.data(), f.ds.data(), f.size); });
    ycbcr("YUV420ToRGB_8u_P3C3R", {kPlane, kC420, kC420}, {kRgb},
          [](Frame& f) { vokiYCbCr420ToRGB_8u_P3C3R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    ycbcr("YUV420ToRGB_8u_P3C3", {kPlane, kC420, kC420}, {kRgb},
          [](Frame& f) { vokiYCbCr420ToRGB_8u_P3C3R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    // Set beside a BGR function with four output channels: the order of the channels differs, but
    // the bytes moved are the same, 1.5 read and 4 written per pixel. The trailing 0 fills that
    // function's extra parameter.
    ycbcr("YUV420ToRGB_8u_P3AC4R", {kPlane, kC420, kC420}, {kRgba},
          [](Frame& f) { vokiYCbCr420ToBGR_8u_P3C4R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size, 0); });
    ycbcr("YUV420ToBGR_8u_P3C3R", {kPlane, kC420, kC420}, {kRgb},
          [](Frame& f) { vokiYCbCr420ToBGR_8u_P3C3R(f.s.data(), f.ss.data(), f.d[0], f.ds[0], f.size); });
    return true;
}();

}  // namespace
