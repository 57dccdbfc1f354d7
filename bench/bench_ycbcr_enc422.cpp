// BT.601 encoders to YCbCr 4:4:4 and 4:2:2 on 1080p and 4K frames, beside the
// peers that do the same job: OpenCV's RGB-to-YCrCb conversion, libyuv's ARGB
// to YUY2/UYVY/I422/I444 and libswscale's RGB to YUV 4:4:4/4:2:2 scalers.
#include <memory>
#include <vector>

#include "bench_util.h"
#include "vokcc.h"

#include "peers.h"

namespace {

using vbench::Body;
using vbench::Frame;

// Buffers of a frame: source planes and destination planes with their strides.
struct Image {
    // One inner vector per plane. The stride vectors are filled in step with them, so index i
    // means the same plane in a buffer list and in its stride list; strides are in bytes.
    std::vector<std::vector<uint8_t>> src, dst;
    std::vector<int32_t> srcStride, dstStride;
    // No range check here or in d(): i must be below the number of planes that image() was asked
    // for.
    const uint8_t* s(size_t i) const { return src[i].data(); }
    uint8_t* d(size_t i) { return dst[i].data(); }
};

// Source planes of srcBytes[i] bytes per pixel, destination planes of
// dstBytes[i] (halves for half-width chroma: pass 0.5).
std::shared_ptr<Image> image(const Frame& f, std::vector<double> srcBytes, std::vector<double> dstBytes) {
    // Shared ownership lets the benchmark body keep the buffers alive after the function that
    // built them has returned; copying the body copies the pointer, not the planes.
    auto im = std::make_shared<Image>();
    for (double b : srcBytes) {
        // Rows are packed without padding. The cast truncates, so a factor of 0.5 covers the row
        // only for an even width: 1920 gives 960.
        im->srcStride.push_back(int32_t(b * f.width));
        // The second argument is read before the push, so the planes get 1, 2, 3 in turn and are
        // not filled from the same number.
        im->src.push_back(vbench::noise(size_t(b * f.width) * size_t(f.height), uint32_t(im->src.size() + 1)));
    }
    for (double b : dstBytes) {
        im->dstStride.push_back(int32_t(b * f.width));
        // Constructing the vector by size zero-fills it, so the destination memory has been
        // written once before the body first runs.
        im->dst.emplace_back(size_t(b * f.width) * size_t(f.height));
    }
    return im;
}

// Bytes read plus bytes written per pixel: {3} and {1, 0.5, 0.5} give 5.
double total(const std::vector<double>& a, const std::vector<double>& b) {
    double t = 0;
    for (double x : a) t += x;
    for (double x : b) t += x;
    return t;
}

using Interleaved = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, RegionSize);
using ToPlanes = StatusCode (*)(const uint8_t*, int32_t, uint8_t* const[3], int32_t, RegionSize);
using ToPlanes422 = StatusCode (*)(const uint8_t*, int32_t, uint8_t* const[3], const int32_t[3], RegionSize);
using FromPlanes = StatusCode (*)(const uint8_t* const[3], int32_t, uint8_t*, int32_t, RegionSize);

// The overloads of ours are told apart by the function pointer's type, which also fixes the plane
// layout. This one is packed to packed, with sb and db the bytes per pixel on either side. The
// returned status is dropped.
void ours(const std::string& op, Interleaved fn, double sb, double db) {
    vbench::add(op, "vokcc", sb + db, [=](const Frame& f) -> Body {
        // Allocation and noise happen here, in the outer lambda; the inner one that is returned
        // holds just the conversion.
        auto im = image(f, {sb}, {db});
        return [=] { fn(im->s(0), im->srcStride[0], im->d(0), im->dstStride[0], {f.width, f.height}); };
    });
}
// Packed to three full-size planes, hence 3 bytes written per pixel and a single stride shared by
// the planes.
void ours(const std::string& op, ToPlanes fn, double sb) {
    vbench::add(op, "vokcc", sb + 3, [=](const Frame& f) -> Body {
        auto im = image(f, {sb}, {1, 1, 1});
        return [=] {
            uint8_t* const d[3] = {im->d(0), im->d(1), im->d(2)};
            fn(im->s(0), im->srcStride[0], d, im->dstStride[0], {f.width, f.height});
        };
    });
}
// Half-width chroma makes 1 + 0.5 + 0.5 = 2 bytes written per pixel. The planes differ in width,
// so the whole stride array is passed: {1920, 960, 960} for a 1920-wide frame.
void ours(const std::string& op, ToPlanes422 fn, double sb) {
    vbench::add(op, "vokcc", sb + 2, [=](const Frame& f) -> Body {
        auto im = image(f, {sb}, {1, 0.5, 0.5});
        return [=] {
            uint8_t* const d[3] = {im->d(0), im->d(1), im->d(2)};
            fn(im->s(0), im->srcStride[0], d, im->dstStride.data(), {f.width, f.height});
        };
    });
}
// Three full-size source planes and a packed 4:2:2 destination: 3 + 2 = 5 bytes per pixel.
void ours(const std::string& op, FromPlanes fn) {
    vbench::add(op, "vokcc", 5, [=](const Frame& f) -> Body {
        auto im = image(f, {1, 1, 1}, {2});
        return [=] {
            const uint8_t* const s[3] = {im->s(0), im->s(1), im->s(2)};
            fn(s, im->srcStride[0], im->d(0), im->dstStride[0], {f.width, f.height});
        };
    });
}

#ifdef VOK_PEER_LIBSWSCALE
// libswscale converting srcFmt to dstFmt at the same size, point sampling.
void swscale(const std::string& op, AVPixelFormat srcFmt, std::vector<double> sb, AVPixelFormat dstFmt,
             std::vector<double> db) {
    vbench::add(op, "swscale", total(sb, db), [=](const Frame& f) -> Body {
        SwsContext* ctx = sws_getContext(f.width, f.height, srcFmt, f.width, f.height, dstFmt, SWS_POINT, nullptr,
                                         nullptr, nullptr);
        // An empty Body is returned when libswscale can't build a context for this pair of
        // formats.
        if (!ctx) return nullptr;
        // The returned lambda captures owner, so the context is freed with the last copy of the
        // body and not when this function ends.
        std::shared_ptr<SwsContext> owner(ctx, sws_freeContext);
        auto im = image(f, sb, db);
        return [=] {
            // libswscale takes arrays of four planes; slots beyond those the format uses stay null
            // with stride 0.
            const uint8_t* s[4] = {};
            int ss[4] = {};
            uint8_t* d[4] = {};
            int ds[4] = {};
            for (size_t i = 0; i < im->src.size(); ++i) s[i] = im->s(i), ss[i] = im->srcStride[i];
            for (size_t i = 0; i < im->dst.size(); ++i) d[i] = im->d(i), ds[i] = im->dstStride[i];
            // The slice starts at row 0 and spans the full height, so one call converts the whole
            // frame.
            sws_scale(owner.get(), s, ss, 0, f.height, d, ds);
        };
    });
}
#endif

#ifdef VOK_PEER_LIBYUV
using YuvPacked = int (*)(const uint8_t*, int, uint8_t*, int, int, int);
using YuvPlanar = int (*)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, uint8_t*, int, int, int);
// 4 bytes of ARGB read and 2 bytes of packed 4:2:2 written per pixel.
void libyuvPacked(const std::string& op, YuvPacked fn) {
    vbench::add(op, "libyuv", 6, [=](const Frame& f) -> Body {
        auto im = image(f, {4}, {2});
        return [=] { fn(im->s(0), im->srcStride[0], im->d(0), im->dstStride[0], f.width, f.height); };
    });
}
void libyuvPlanar(const std::string& op, YuvPlanar fn, double chroma) {
    vbench::add(op, "libyuv", 5 + 2 * chroma, [=](const Frame& f) -> Body {
        auto im = image(f, {4}, {1, chroma, chroma});
        return [=] {
            fn(im->s(0), im->srcStride[0], im->d(0), im->dstStride[0], im->d(1), im->dstStride[1], im->d(2),
               im->dstStride[2], f.width, f.height);
        };
    });
}
#endif

#ifdef VOK_PEER_OPENCV4
// The fixed 6 counts three bytes in and three out, so srcType and code must both be 8-bit and
// three-channel.
void opencv(const std::string& op, int code, int srcType) {
    vbench::add(op, "opencv", 6, [=](const Frame& f) -> Body {
        // A process-wide OpenCV setting; it stops cvtColor from splitting the frame across
        // threads.
        cv::setNumThreads(1);
        auto src = std::make_shared<cv::Mat>(f.height, f.width, srcType);
        cv::randu(*src, 0, 255);
        auto dst = std::make_shared<cv::Mat>();
        // This first conversion allocates dst. Later calls find a matrix of the right size and
        // type and reuse it, which keeps the allocation out of the body.
        cv::cvtColor(*src, *dst, code);
        return [=] { cv::cvtColor(*src, *dst, code); };
    });
}
#endif

// The initialiser runs during static initialisation, and the bool exists to trigger it. Order
// against other source files is unspecified, so vbench::add has to work that early.
const bool registered = [] {
    ours("RGBToYCbCr_8u_C3R", vokiRGBToYCbCr_8u_C3R, 3, 3);
    ours("RGBToYCbCr_8u_AC4R", vokiRGBToYCbCr_8u_AC4R, 4, 4);
    // The cast names the pointer type and with it the overload: ToPlanes has one stride for all
    // planes, ToPlanes422 one per plane.
    ours("RGBToYCbCr_8u_C3P3R", static_cast<ToPlanes>(vokiRGBToYCbCr_8u_C3P3R), 3);
    ours("RGBToYCbCr_8u_AC4P3R", static_cast<ToPlanes>(vokiRGBToYCbCr_8u_AC4P3R), 4);
    // Planar on both sides fits none of the ours overloads, so this entry is written out by hand.
    vbench::add("RGBToYCbCr_8u_P3R", "vokcc", 6, [](const Frame& f) -> Body {
        auto im = image(f, {1, 1, 1}, {1, 1, 1});
        return [=] {
            const uint8_t* const s[3] = {im->s(0), im->s(1), im->s(2)};
            uint8_t* const d[3] = {im->d(0), im->d(1), im->d(2)};
            vokiRGBToYCbCr_8u_P3R(s, im->srcStride[0], d, im->dstStride[0], {f.width, f.height});
        };
    });
    ours("RGBToYCbCr422_8u_C3C2R", vokiRGBToYCbCr422_8u_C3C2R, 3, 2);
    ours("RGBToYCrCb422_8u_C3C2R", vokiRGBToYCrCb422_8u_C3C2R, 3, 2);
    ours("BGRToYCbCr422_8u_C3C2R", vokiBGRToYCbCr422_8u_C3C2R, 3, 2);
    ours("BGRToYCbCr422_8u_AC4C2R", vokiBGRToYCbCr422_8u_AC4C2R, 4, 2);
    ours("BGRToCbYCr422_8u_AC4C2R", vokiBGRToCbYCr422_8u_AC4C2R, 4, 2);
    ours("RGBToYCbCr422_8u_P3C2R", vokiRGBToYCbCr422_8u_P3C2R);
    ours("RGBToYCrCb422_8u_P3C2R", vokiRGBToYCrCb422_8u_P3C2R);
    ours("RGBToYCbCr422_8u_C3P3R", static_cast<ToPlanes422>(vokiRGBToYCbCr422_8u_C3P3R), 3);
    ours("BGRToYCbCr422_8u_C3P3R", static_cast<ToPlanes422>(vokiBGRToYCbCr422_8u_C3P3R), 3);
    ours("BGRToYCbCr422_8u_AC4P3R", static_cast<ToPlanes422>(vokiBGRToYCbCr422_8u_AC4P3R), 4);
    ours("RGBToCbYCr422_8u_C3C2R", vokiRGBToCbYCr422_8u_C3C2R, 3, 2);
    ours("RGBToCbYCr422Gamma_8u_C3C2R", vokiRGBToCbYCr422Gamma_8u_C3C2R, 3, 2);

#ifdef VOK_PEER_OPENCV4
    // OpenCV stores Cr before Cb and uses full-range values, so this entry compares the cost of
    // the work and not the output bytes.
    opencv("RGBToYCbCr_8u_C3R", cv::COLOR_RGB2YCrCb, CV_8UC3);
#endif
#ifdef VOK_PEER_LIBYUV
    libyuvPlanar("RGBToYCbCr_8u_AC4P3R", libyuv::ARGBToI444, 1);
    // libyuv names ARGB after the little-endian word; in memory the bytes lie B, G, R, A.
    libyuvPacked("BGRToYCbCr422_8u_AC4C2R", libyuv::ARGBToYUY2);
    libyuvPacked("BGRToCbYCr422_8u_AC4C2R", libyuv::ARGBToUYVY);
    libyuvPlanar("BGRToYCbCr422_8u_AC4P3R", libyuv::ARGBToI422, 0.5);
#endif
#ifdef VOK_PEER_LIBSWSCALE
    swscale("RGBToYCbCr_8u_C3P3R", AV_PIX_FMT_RGB24, {3}, AV_PIX_FMT_YUV444P, {1, 1, 1});
    swscale("RGBToYCbCr_8u_AC4P3R", AV_PIX_FMT_RGBA, {4}, AV_PIX_FMT_YUV444P, {1, 1, 1});
    // GBRP keeps its planes in G, B, R order. The planes hold noise, so the order doesn't change
    // the amount of work.
    swscale("RGBToYCbCr_8u_P3R", AV_PIX_FMT_GBRP, {1, 1, 1}, AV_PIX_FMT_YUV444P, {1, 1, 1});
    swscale("RGBToYCbCr422_8u_C3C2R", AV_PIX_FMT_RGB24, {3}, AV_PIX_FMT_YUYV422, {2});
    swscale("RGBToYCrCb422_8u_C3C2R", AV_PIX_FMT_RGB24, {3}, AV_PIX_FMT_YVYU422, {2});
    swscale("BGRToYCbCr422_8u_C3C2R", AV_PIX_FMT_BGR24, {3}, AV_PIX_FMT_YUYV422, {2});
    swscale("BGRToYCbCr422_8u_AC4C2R", AV_PIX_FMT_BGRA, {4}, AV_PIX_FMT_YUYV422, {2});
    swscale("BGRToCbYCr422_8u_AC4C2R", AV_PIX_FMT_BGRA, {4}, AV_PIX_FMT_UYVY422, {2});
    swscale("RGBToYCbCr422_8u_P3C2R", AV_PIX_FMT_GBRP, {1, 1, 1}, AV_PIX_FMT_YUYV422, {2});
    swscale("RGBToYCrCb422_8u_P3C2R", AV_PIX_FMT_GBRP, {1, 1, 1}, AV_PIX_FMT_YVYU422, {2});
    swscale("RGBToYCbCr422_8u_C3P3R", AV_PIX_FMT_RGB24, {3}, AV_PIX_FMT_YUV422P, {1, 0.5, 0.5});
    swscale("BGRToYCbCr422_8u_C3P3R", AV_PIX_FMT_BGR24, {3}, AV_PIX_FMT_YUV422P, {1, 0.5, 0.5});
    swscale("BGRToYCbCr422_8u_AC4P3R", AV_PIX_FMT_BGRA, {4}, AV_PIX_FMT_YUV422P, {1, 0.5, 0.5});
    swscale("RGBToCbYCr422_8u_C3C2R", AV_PIX_FMT_RGB24, {3}, AV_PIX_FMT_UYVY422, {2});
#endif
    return true;
}();

}  // namespace
