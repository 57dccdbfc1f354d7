// Two-dimensional byte copy and fill on one 8-bit plane of a 1080p or 4K
// frame, contiguous and with padded rows, beside libyuv, OpenCV and the C
// library (memcpy for the copies; for the fills the reference column holds a
// memset of the same bytes).
#include <cstring>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "support/copy.h"
#include "support/fill.h"

#ifdef VOK_PEER_LIBYUV
#include <libyuv/planar_functions.h>
#endif
#ifdef VOK_PEER_OPENCV4
#include <opencv2/core.hpp>
#endif

namespace {

struct Planes {
    int width, height, stride;
    std::vector<uint8_t> src, dst;
    Planes(const vbench::Frame& f, int pad)
        : width(f.width), height(f.height), stride(f.width + pad),
          src(vbench::noise(size_t(stride) * size_t(f.height))), dst(size_t(stride) * size_t(f.height)) {}
};

using Run = void (*)(Planes&);

// One implementation of op on frames whose rows are pad bytes longer than
// the width.
void reg(const char* op, const char* impl, double bytesPerPixel, int pad, Run run) {
    vbench::add(op, impl, bytesPerPixel, [pad, run](const vbench::Frame& f) -> vbench::Body {
        auto p = std::make_shared<Planes>(f, pad);
        return [p, run] {
            run(*p);
            benchmark::ClobberMemory();
        };
    });
}

void addCopy(const char* op, int pad) {
    reg(op, "vokcc", 2.0, pad, [](Planes& p) {
        q5_vokiCopy_8u_C1R(p.src.data(), p.stride, p.dst.data(), p.stride, RegionSize{p.width, p.height});
    });
#ifdef VOK_PEER_LIBYUV
    reg(op, "libyuv", 2.0, pad, [](Planes& p) {
        libyuv::CopyPlane(p.src.data(), p.stride, p.dst.data(), p.stride, p.width, p.height);
    });
#endif
#ifdef VOK_PEER_OPENCV4
    reg(op, "opencv", 2.0, pad, [](Planes& p) {
        const cv::Mat s(p.height, p.width, CV_8UC1, p.src.data(), size_t(p.stride));
        cv::Mat d(p.height, p.width, CV_8UC1, p.dst.data(), size_t(p.stride));
        s.copyTo(d);
    });
#endif
}

// Fills register no automatic memcpy row (bytes per pixel 0): their
// reference is a memset of the same bytes.
void addFill(const char* op, int pad) {
    reg(op, "vokcc", 0, pad,
        [](Planes& p) { q5_vokiSet_8u_C1R(0x5A, p.dst.data(), p.stride, RegionSize{p.width, p.height}); });
#ifdef VOK_PEER_LIBYUV
    reg(op, "libyuv", 0, pad, [](Planes& p) { libyuv::SetPlane(p.dst.data(), p.stride, p.width, p.height, 0x5A); });
#endif
#ifdef VOK_PEER_OPENCV4
    reg(op, "opencv", 0, pad, [](Planes& p) {
        cv::Mat d(p.height, p.width, CV_8UC1, p.dst.data(), size_t(p.stride));
        d.setTo(cv::Scalar(0x5A));
    });
#endif
    reg(op, "memcpy", 0, pad,
        [](Planes& p) { std::memset(p.dst.data(), 0x5A, size_t(p.stride) * size_t(p.height)); });
}

const bool registered = [] {
    addCopy("Copy_8u_C1R", 0);
    addCopy("Copy_8u_C1R_PaddedRows", 64);
    addFill("Set_8u_C1R", 0);
    addFill("Set_8u_C1R_PaddedRows", 64);
    return true;
}();

}  // namespace
