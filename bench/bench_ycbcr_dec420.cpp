// BT.601 4:2:0 decoders (three-plane and two-plane) beside libyuv, OpenCV and
// libswscale doing the same conversion in the same memory byte order.
#include <algorithm>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "vokcc.h"

#include "peers.h"

namespace {

using vbench::Body;
using vbench::Frame;

// One 4:2:0 frame: for I420 the three planes lie one after another (the
// layout OpenCV's I420 conversions take); for NV12 the luma plane and the
// interleaved chroma plane, likewise contiguous. Both buffers start on a
// 64-byte boundary, as video frame allocators give them.
struct Frame420 {
    // Width and height in pixels. The offsets and strides halve them with integer division, so the
    // planes tile the buffer exactly when both are even.
    int w, h;
    // Each buffer is allocated 64 bytes longer than its payload, because align64 may move the
    // start forward by up to 63 bytes.
    std::vector<uint8_t> yuvBuf, dstBuf;
    static uint8_t* align64(std::vector<uint8_t>& v) {
        // The outer modulo turns a shift of 64 into 0 for a pointer that is already aligned. An
        // address with remainder 16 moves by 48, one with remainder 0 by (64 - 0) % 64 = 0.
        return v.data() + (64 - reinterpret_cast<uintptr_t>(v.data()) % 64) % 64;
    }
    // The cast is needed because align64 takes a non-const vector; nothing is written through it
    // here.
    const uint8_t* y() const { return const_cast<Frame420*>(this)->yuv(); }
    // Chroma starts right after the w * h luma bytes. In the two-plane layouts this same address
    // is the interleaved chroma plane.
    const uint8_t* u() const { return y() + size_t(w) * h; }
    // Meaningful for three planes only. At 1920x1080, u() is at offset 2073600 and v() at 2073600
    // + 960 * 540 = 2592000, and v ends at 3110400, which is w * h * 3 / 2.
    const uint8_t* v() const { return u() + size_t(w / 2) * (h / 2); }
    uint8_t* yuv() { return align64(yuvBuf); }
    uint8_t* dst() { return align64(dstBuf); }
    // The buffer sizes are computed from w and h, which works because those members are declared,
    // and so initialised, before the vectors.
    Frame420(const Frame& f, int channels)
        : w(f.width),
          h(f.height),
          yuvBuf(size_t(w) * h * 3 / 2 + 64),
          dstBuf(size_t(w) * h * channels + 64) {
        // The noise arrives in a vector of its own with no promised alignment, so it is copied to
        // the aligned start.
        const std::vector<uint8_t> n = vbench::noise(size_t(w) * h * 3 / 2);
        std::copy(n.begin(), n.end(), yuv());
    }
};

// Tells a peer how to interpret the chroma bytes. The buffer is filled the same way for all three
// values; only the conversion code or pixel format changes.
enum class Layout420 { I420, NV12, NV21 };

// Shared ownership lets the closure that a factory returns keep the buffers alive after the
// factory itself has returned.
std::shared_ptr<Frame420> frame(const Frame& f, int channels) {
    return std::make_shared<Frame420>(f, channels);
}

// ------------------------------------------------------------------ vokcc

// Three planes in the given plane order (Cb second, or Cr second).
template <class Fn>
Body vokThreePlane(const Frame& f, int channels, bool crSecond, Fn fn) {
    // Allocation and noise filling happen here, outside the returned closure, so a repeated call
    // of the closure does only the conversion.
    auto fr = frame(f, channels);
    return [fr, channels, crSecond, fn] {
        // Swapping the order exchanges two pointers and moves no data: memory stays Y, U, V, and
        // with crSecond the function gets V in slot 1.
        const uint8_t* const planes[3] = {fr->y(), crSecond ? fr->v() : fr->u(),
                                          crSecond ? fr->u() : fr->v()};
        // Both chroma strides are equal, so they hold for either plane order.
        const int32_t strides[3] = {fr->w, fr->w / 2, fr->w / 2};
        // Destination rows are packed without padding: 1920 pixels of 3 channels give a stride of
        // 5760 bytes.
        fn(planes, strides, fr->dst(), fr->w * channels, RegionSize{fr->w, fr->h});
        // Makes the compiler assume the written memory is observed, so the stores of the
        // conversion cannot be dropped as dead.
        benchmark::ClobberMemory();
    };
}

// A chroma row holds w / 2 pairs of two bytes, so its stride is w, the same as luma. Whether Cb or
// Cr comes first in a pair is decided by the function passed in.
template <class Fn>
Body vokTwoPlane(const Frame& f, int channels, Fn fn) {
    auto fr = frame(f, channels);
    return [fr, channels, fn] {
        fn(fr->y(), fr->w, fr->u(), fr->w, fr->dst(), fr->w * channels, RegionSize{fr->w, fr->h});
        benchmark::ClobberMemory();
    };
}

// ------------------------------------------------------------------ peers

#ifdef VOK_PEER_LIBYUV
template <class Fn>
Body yuvThreePlane(const Frame& f, int channels, Fn fn) {
    auto fr = frame(f, channels);
    return [fr, channels, fn] {
        // libyuv takes each plane as a pointer and stride pair, in the fixed order Y, U, V, and
        // the size as two ints.
        fn(fr->y(), fr->w, fr->u(), fr->w / 2, fr->v(), fr->w / 2, fr->dst(), fr->w * channels,
           fr->w, fr->h);
        benchmark::ClobberMemory();
    };
}
template <class Fn>
Body yuvTwoPlane(const Frame& f, int channels, Fn fn) {
    auto fr = frame(f, channels);
    return [fr, channels, fn] {
        fn(fr->y(), fr->w, fr->u(), fr->w, fr->dst(), fr->w * channels, fr->w, fr->h);
        benchmark::ClobberMemory();
    };
}
#endif

#ifdef VOK_PEER_OPENCV4
Body cvConvert(const Frame& f, int channels, Layout420 layout, int code) {
    // A process-wide OpenCV setting that limits its parallel regions to one thread.
    cv::setNumThreads(1);
    auto fr = frame(f, channels);
    return [fr, channels, layout, code] {
        // A header over the frame's own memory. cvtColor keeps it only while size and type match
        // its result, so channels must agree with code; otherwise OpenCV allocates a new image and
        // the frame's buffer stays unwritten.
        cv::Mat dst(fr->h, fr->w, CV_8UC(channels), fr->dst());
        if (layout == Layout420::I420) {
            // OpenCV sees I420 as one single-channel image with the chroma rows below the luma:
            // 1080 rows become 1620. This relies on the planes being contiguous.
            const cv::Mat src(fr->h * 3 / 2, fr->w, CV_8UC1, const_cast<uint8_t*>(fr->y()));
            cv::cvtColor(src, dst, code);
        } else {
            const cv::Mat y(fr->h, fr->w, CV_8UC1, const_cast<uint8_t*>(fr->y()));
            // Half the width with two channels gives a default row step of w bytes, which matches
            // the interleaved plane.
            const cv::Mat uv(fr->h / 2, fr->w / 2, CV_8UC2, const_cast<uint8_t*>(fr->u()));
            cv::cvtColorTwoPlane(y, uv, dst, code);
        }
        benchmark::ClobberMemory();
    };
}
#endif

#ifdef VOK_PEER_LIBSWSCALE
Body swsConvert(const Frame& f, int channels, Layout420 layout, AVPixelFormat out) {
    auto fr = frame(f, channels);
    const AVPixelFormat in = layout == Layout420::I420   ? AV_PIX_FMT_YUV420P
                             : layout == Layout420::NV12 ? AV_PIX_FMT_NV12
                                                         : AV_PIX_FMT_NV21;
    // Input and output sizes are equal, so only the pixel format changes. The context is built
    // once per body, outside the closure that gets repeated.
    SwsContext* raw =
        sws_getContext(fr->w, fr->h, in, fr->w, fr->h, out, SWS_POINT, nullptr, nullptr, nullptr);
    // Without a context for this format pair the caller gets an empty Body.
    if (!raw) return nullptr;
    // The context is freed when the last copy of the closure goes away.
    std::shared_ptr<SwsContext> ctx(raw, sws_freeContext);
    return [fr, ctx, layout, channels] {
        const uint8_t* planes[4] = {fr->y(), fr->u(), fr->v(), nullptr};
        int strides[4] = {fr->w, fr->w / 2, fr->w / 2, 0};
        // Interleaved chroma has two bytes per sample pair, so its rows are w bytes long and not w
        // / 2.
        if (layout != Layout420::I420) strides[1] = fr->w;
        uint8_t* dst[4] = {fr->dst(), nullptr, nullptr, nullptr};
        int dstStrides[4] = {fr->w * channels, 0, 0, 0};
        sws_scale(ctx.get(), planes, strides, 0, fr->h, dst, dstStrides);
        benchmark::ClobberMemory();
    };
}
#endif

// Bytes read and written per pixel: 1.5 of 4:2:0 source plus the destination.
constexpr double kBytes3 = 1.5 + 3, kBytes4 = 1.5 + 4;

// The initialiser of this constant runs the registration at program start-up. Peers reuse the
// operation string of the vokcc entry and differ in the implementation name.
const bool registered = [] {
    using vbench::add;
    // Three planes to 3 channels.
    add("YCbCr420ToBGR_8u_P3C3R", "vokcc", kBytes3, [](const Frame& f) {
        return vokThreePlane(f, 3, false, [](auto... a) { vokiYCbCr420ToBGR_8u_P3C3R(a...); });
    });
    add("YCbCr420ToRGB_8u_P3C3R", "vokcc", kBytes3, [](const Frame& f) {
        return vokThreePlane(f, 3, false, [](auto... a) { vokiYCbCr420ToRGB_8u_P3C3R(a...); });
    });
    // Two planes to 3 channels.
    add("YCbCr420ToBGR_8u_P2C3R", "vokcc", kBytes3, [](const Frame& f) {
        return vokTwoPlane(f, 3, [](auto... a) { vokiYCbCr420ToBGR_8u_P2C3R(a...); });
    });
    // Three planes to 4 channels.
    add("YCbCr420ToBGR_8u_P3C4R", "vokcc", kBytes4, [](const Frame& f) {
        // The pack carries the arguments shared by all three-plane functions; the 4-channel ones
        // take one more, the constant 255, at the end.
        return vokThreePlane(f, 4, false, [](auto... a) { vokiYCbCr420ToBGR_8u_P3C4R(a..., 255); });
    });
    add("YCrCb420ToRGB_8u_P3C4R", "vokcc", kBytes4, [](const Frame& f) {
        return vokThreePlane(f, 4, true, [](auto... a) { vokiYCrCb420ToRGB_8u_P3C4R(a..., 255); });
    });
    // No peer below registers under this operation name.
    add("YCrCb420ToBGR_Filter_8u_P3C4R", "vokcc", kBytes4, [](const Frame& f) {
        return vokThreePlane(f, 4, true,
                             [](auto... a) { vokiYCrCb420ToBGR_Filter_8u_P3C4R(a..., 255); });
    });
    // Two planes to 4 channels.
    add("YCbCr420ToBGR_8u_P2C4R", "vokcc", kBytes4, [](const Frame& f) {
        return vokTwoPlane(f, 4, [](auto... a) { vokiYCbCr420ToBGR_8u_P2C4R(a..., 255); });
    });
    add("YCrCb420ToBGR_8u_P2C4R", "vokcc", kBytes4, [](const Frame& f) {
        return vokTwoPlane(f, 4, [](auto... a) { vokiYCrCb420ToBGR_8u_P2C4R(a..., 255); });
    });

#ifdef VOK_PEER_LIBYUV
    // libyuv names byte orders by 32-bit word: its RGB24 and ARGB are B, G, R
    // (, A) in memory, RAW and ABGR are R, G, B (, A).
    add("YCbCr420ToBGR_8u_P3C3R", "libyuv", kBytes3,
        [](const Frame& f) { return yuvThreePlane(f, 3, libyuv::I420ToRGB24); });
    add("YCbCr420ToRGB_8u_P3C3R", "libyuv", kBytes3,
        [](const Frame& f) { return yuvThreePlane(f, 3, libyuv::I420ToRAW); });
    add("YCbCr420ToBGR_8u_P2C3R", "libyuv", kBytes3,
        [](const Frame& f) { return yuvTwoPlane(f, 3, libyuv::NV12ToRGB24); });
    add("YCbCr420ToBGR_8u_P3C4R", "libyuv", kBytes4, [](const Frame& f) {
        return yuvThreePlane(f, 4, [](auto... a) { return libyuv::I420ToARGB(a...); });
    });
    // The wrapper passes U before V as libyuv expects, while the vokcc entry of this name gets V
    // first; each plane still plays the same role.
    add("YCrCb420ToRGB_8u_P3C4R", "libyuv", kBytes4, [](const Frame& f) {
        return yuvThreePlane(f, 4, [](auto... a) { return libyuv::I420ToABGR(a...); });
    });
    add("YCbCr420ToBGR_8u_P2C4R", "libyuv", kBytes4,
        [](const Frame& f) { return yuvTwoPlane(f, 4, libyuv::NV12ToARGB); });
    add("YCrCb420ToBGR_8u_P2C4R", "libyuv", kBytes4,
        [](const Frame& f) { return yuvTwoPlane(f, 4, libyuv::NV21ToARGB); });
#endif
#ifdef VOK_PEER_OPENCV4
    // In each row channels must match what the code produces, since cvConvert sizes the
    // destination image from it.
    const struct {
        const char* op;
        int channels;
        Layout420 layout;
        int code;
    } cvCases[] = {
        {"YCbCr420ToBGR_8u_P3C3R", 3, Layout420::I420, cv::COLOR_YUV2BGR_I420},
        {"YCbCr420ToRGB_8u_P3C3R", 3, Layout420::I420, cv::COLOR_YUV2RGB_I420},
        {"YCbCr420ToBGR_8u_P2C3R", 3, Layout420::NV12, cv::COLOR_YUV2BGR_NV12},
        {"YCbCr420ToBGR_8u_P3C4R", 4, Layout420::I420, cv::COLOR_YUV2BGRA_I420},
        {"YCbCr420ToBGR_8u_P2C4R", 4, Layout420::NV12, cv::COLOR_YUV2BGRA_NV12},
        {"YCrCb420ToBGR_8u_P2C4R", 4, Layout420::NV21, cv::COLOR_YUV2BGRA_NV21},
    };
    // The row is captured by value because the table is local to this initialiser and the factory
    // can run after it has ended.
    for (const auto& c : cvCases)
        add(c.op, "opencv", c.channels == 3 ? kBytes3 : kBytes4,
            [c](const Frame& f) { return cvConvert(f, c.channels, c.layout, c.code); });
#endif
#ifdef VOK_PEER_LIBSWSCALE
    // channels must equal the bytes per pixel of the output format, because it sets the
    // destination stride: BGR24 goes with 3, BGRA with 4.
    const struct {
        const char* op;
        int channels;
        Layout420 layout;
        AVPixelFormat out;
    } swsCases[] = {
        {"YCbCr420ToBGR_8u_P3C3R", 3, Layout420::I420, AV_PIX_FMT_BGR24},
        {"YCbCr420ToRGB_8u_P3C3R", 3, Layout420::I420, AV_PIX_FMT_RGB24},
        {"YCbCr420ToBGR_8u_P2C3R", 3, Layout420::NV12, AV_PIX_FMT_BGR24},
        {"YCbCr420ToBGR_8u_P3C4R", 4, Layout420::I420, AV_PIX_FMT_BGRA},
        {"YCrCb420ToRGB_8u_P3C4R", 4, Layout420::I420, AV_PIX_FMT_RGBA},
        {"YCbCr420ToBGR_8u_P2C4R", 4, Layout420::NV12, AV_PIX_FMT_BGRA},
        {"YCrCb420ToBGR_8u_P2C4R", 4, Layout420::NV21, AV_PIX_FMT_BGRA},
    };
    for (const auto& c : swsCases)
        add(c.op, "swscale", c.channels == 3 ? kBytes3 : kBytes4,
            [c](const Frame& f) { return swsConvert(f, c.channels, c.layout, c.out); });
#endif
    return true;
}();

}  // namespace
