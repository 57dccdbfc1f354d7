// BT.601 decoders from YCbCr 4:4:4, 4:2:2 and 4:1:1 beside libyuv, OpenCV and
// libswscale converting the same frame layouts.
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "vokcc.h"

#include "peers.h"

namespace {

using vbench::Body;
using vbench::Frame;

// Source and destination planes of one frame: bytes per row per plane, for
// the source given as (numerator, denominator) of the width.
struct Plane {
    int num, den;  // row bytes = width * num / den
};

struct Buffers {
    // One inner vector per plane. The raw pointers below point into their heap storage, which
    // stays put when the outer vector grows, because the inner vectors are moved and not copied.
    std::vector<std::vector<uint8_t>> src, dst;
    std::vector<int> srcStride, dstStride;
    // Room for three planes per side, so a plane list may not be longer. Entries without a plane
    // stay null.
    const uint8_t* s[3] = {};
    uint8_t* d[3] = {};
};

// Builds tightly packed planes, all of full frame height; only the row length varies with the
// fraction given.
std::shared_ptr<Buffers> makeBuffers(const Frame& f, std::vector<Plane> src, std::vector<Plane> dst) {
    auto b = std::make_shared<Buffers>();
    // Counts up per source plane, so that the planes are seeded differently from one another.
    uint32_t seed = 1;
    for (size_t k = 0; k < src.size(); ++k) {
        // Multiplying before dividing keeps the fraction: for width 1920, a 1/4 plane gives 1920 *
        // 1 / 4 = 480 bytes, while 1 / 4 alone would be 0.
        const int rb = f.width * src[k].num / src[k].den;
        b->src.push_back(vbench::noise(size_t(rb) * size_t(f.height), seed++));
        b->srcStride.push_back(rb);
        b->s[k] = b->src.back().data();
    }
    for (size_t k = 0; k < dst.size(); ++k) {
        const int rb = f.width * dst[k].num / dst[k].den;
        // The size constructor fills the destination with zeros, so its memory has been written
        // once before a conversion runs.
        b->dst.emplace_back(size_t(rb) * size_t(f.height));
        b->dstStride.push_back(rb);
        b->d[k] = b->dst.back().data();
    }
    return b;
}

// Sums the plane fractions on both sides. Planar 4:2:2 to three channels gives 1 + 0.5 + 0.5 + 3 =
// 5. The cast keeps the division from truncating 1/2 to 0.
double bytesPerPixel(const std::vector<Plane>& src, const std::vector<Plane>& dst) {
    double n = 0;
    for (const Plane& p : src) n += double(p.num) / p.den;
    for (const Plane& p : dst) n += double(p.num) / p.den;
    return n;
}

// Registers one operation: ours and every peer given, on the same buffers' shape.
using Run = std::function<void(Buffers&, const Frame&)>;
void addOp(const std::string& op, std::vector<Plane> src, std::vector<Plane> dst,
           std::vector<std::pair<std::string, Run>> impls) {
    for (auto& [impl, run] : impls) {
        // The plane lists and the run are captured by value, since the arguments of addOp are gone
        // once registration ends.
        vbench::add(op, impl, bytesPerPixel(src, dst), [src, dst, run](const Frame& f) -> Body {
            // Each call of the factory makes fresh buffers, so implementations share the shape and
            // the seeds but not the memory.
            auto b = makeBuffers(f, src, dst);
            // The body holds its own copy of run, so any state inside run belongs to this body
            // alone.
            return [b, f, run] {
                run(*b, f);
                benchmark::ClobberMemory();
            };
        });
    }
}

#ifdef VOK_PEER_LIBSWSCALE
// A libswscale run between two pixel formats at the same size (its unscaled
// converters), one context per benchmark.
Run swscale(AVPixelFormat from, AVPixelFormat to) {
    // Starts empty because the formats are known at registration but the frame size is not. The
    // registered copy is never run itself, so every body copied from it starts without a context
    // and builds one for its own frame size.
    std::shared_ptr<SwsContext> ctx;
    // mutable lets the first call store the context in the captured pointer; later calls of the
    // same body reuse it.
    return [from, to, ctx](Buffers& b, const Frame& f) mutable {
        if (!ctx)
            ctx.reset(sws_getContext(f.width, f.height, from, f.width, f.height, to, SWS_POINT, nullptr,
                                     nullptr, nullptr),
                      sws_freeContext);
        // Four zeroed slots per side, the number of planes libswscale can address; slots beyond
        // the planes in use stay null with stride 0.
        int ss[4] = {}, ds[4] = {};
        const uint8_t* sp[4] = {};
        uint8_t* dp[4] = {};
        for (size_t k = 0; k < b.srcStride.size(); ++k) sp[k] = b.s[k], ss[k] = b.srcStride[k];
        for (size_t k = 0; k < b.dstStride.size(); ++k) dp[k] = b.d[k], ds[k] = b.dstStride[k];
        // Converts the whole frame as one slice, from row 0 to the full height.
        sws_scale(ctx.get(), sp, ss, 0, f.height, dp, ds);
    };
}
#endif

#ifdef VOK_PEER_OPENCV4
// Works on the first plane of each side only, so it suits packed formats such as interleaved 4:2:2
// or three-channel pixels.
Run opencv(int srcType, int dstType, int code) {
    return [=](Buffers& b, const Frame& f) {
        cv::setNumThreads(1);
        // The image wraps the existing plane with its stride; no pixels are copied.
        cv::Mat s(f.height, f.width, srcType, const_cast<uint8_t*>(b.s[0]), size_t(b.srcStride[0]));
        // dstType must be the type that code produces. If it differs, cvtColor allocates another
        // image and the plane in b is left unwritten.
        cv::Mat d(f.height, f.width, dstType, b.d[0], size_t(b.dstStride[0]));
        cv::cvtColor(s, d, code);
    };
}
#endif

// Bytes per pixel of one plane. k1 is a full-resolution plane, k2 packed 4:2:2, k3 and k4
// interleaved pixels; kHalf and kQuarter are the chroma planes of 4:2:2 and 4:1:1, narrower but of
// full height.
const Plane k1{1, 1}, k2{2, 1}, k3{3, 1}, k4{4, 1}, kHalf{1, 2}, kQuarter{1, 4};

RegionSize size(const Frame& f) { return {f.width, f.height}; }

// A peer's run where that peer is installed, nothing otherwise.
#ifdef VOK_PEER_LIBYUV
#define LIBYUV_RUN(...) Run([](Buffers& b, const Frame& f) { __VA_ARGS__; })
#else
// An empty Run tests false and is skipped at registration. The arguments vanish in preprocessing,
// so the peer's names need not be declared.
#define LIBYUV_RUN(...) Run()
#endif
#ifdef VOK_PEER_OPENCV4
// from and to are OpenCV type macros passed through as written; code is given without its
// namespace, which is added here.
#define OPENCV_RUN(from, to, code) opencv(from, to, cv::code)
#else
#define OPENCV_RUN(from, to, code) Run()
#endif
#ifdef VOK_PEER_LIBSWSCALE
// Token pasting builds the constant names, so BGRA becomes AV_PIX_FMT_BGRA.
#define SWSCALE_RUN(from, to) swscale(AV_PIX_FMT_##from, AV_PIX_FMT_##to)
#else
#define SWSCALE_RUN(from, to) Run()
#endif

// libyuv arguments of a three-plane source and one destination.
#define YUV3 b.s[0], b.srcStride[0], b.s[1], b.srcStride[1], b.s[2], b.srcStride[2], b.d[0], \
             b.dstStride[0], f.width, f.height
// Like YUV3 but for one packed source plane. Both expand to expressions on b and f, so they work
// only where the parameters have exactly those names, as in LIBYUV_RUN.
#define YUV1 b.s[0], b.srcStride[0], b.d[0], b.dstStride[0], f.width, f.height

struct Op {
    const char* name;
    std::vector<Plane> src, dst;
    // Filled by position and all of one type, so a run put in the wrong slot would still compile
    // and be reported under another library's name. ours has to be set; the other three may be
    // empty.
    Run ours, yuv, cv, sws;
};

const bool registered = [] {
    // The 4:4:4 calls pass a single source stride because the three planes are equally wide. The
    // planar 4:2:2 and 4:1:1 calls pass the whole stride array, for example {1920, 960, 960} for
    // 4:2:2 at width 1920.
    const Op ops[] = {
        {"YCbCrToBGR_8u_P3C4R", {k1, k1, k1}, {k4},
         [](Buffers& b, const Frame& f) { vokiYCbCrToBGR_8u_P3C4R(b.s, b.srcStride[0], b.d[0], b.dstStride[0], size(f), 255); },
         LIBYUV_RUN(libyuv::I444ToARGB(YUV3)), Run(), SWSCALE_RUN(YUV444P, BGRA)},
        {"YCbCrToRGB_8u_P3C4R", {k1, k1, k1}, {k4},
         [](Buffers& b, const Frame& f) { vokiYCbCrToRGB_8u_P3C4R(b.s, b.srcStride[0], b.d[0], b.dstStride[0], size(f), 255); },
         LIBYUV_RUN(libyuv::I444ToABGR(YUV3)), Run(), SWSCALE_RUN(YUV444P, RGBA)},
        {"YCbCrToRGB_8u_P3C3R", {k1, k1, k1}, {k3},
         [](Buffers& b, const Frame& f) { vokiYCbCrToRGB_8u_P3C3R(b.s, b.srcStride[0], b.d[0], b.dstStride[0], size(f)); },
         LIBYUV_RUN(libyuv::I444ToRAW(YUV3)), Run(), SWSCALE_RUN(YUV444P, RGB24)},
        {"YCbCrToRGB_8u_P3R", {k1, k1, k1}, {k1, k1, k1},
         [](Buffers& b, const Frame& f) { vokiYCbCrToRGB_8u_P3R(b.s, b.srcStride[0], b.d, b.dstStride[0], size(f)); },
         Run(), Run(), SWSCALE_RUN(YUV444P, GBRP)},
        {"YCbCrToRGB_8u_C3R", {k3}, {k3},
         [](Buffers& b, const Frame& f) { vokiYCbCrToRGB_8u_C3R(b.s[0], b.srcStride[0], b.d[0], b.dstStride[0], size(f)); },
         Run(), OPENCV_RUN(CV_8UC3, CV_8UC3, COLOR_YCrCb2RGB), Run()},
        {"YCbCrToRGB_8u_AC4R", {k4}, {k4},
         [](Buffers& b, const Frame& f) { vokiYCbCrToRGB_8u_AC4R(b.s[0], b.srcStride[0], b.d[0], b.dstStride[0], size(f)); },
         Run(), Run(), Run()},
        {"YCbCr422ToRGB_8u_P3C3R", {k1, kHalf, kHalf}, {k3},
         [](Buffers& b, const Frame& f) { vokiYCbCr422ToRGB_8u_P3C3R(b.s, b.srcStride.data(), b.d[0], b.dstStride[0], size(f)); },
         LIBYUV_RUN(libyuv::I422ToRAW(YUV3)), Run(), SWSCALE_RUN(YUV422P, RGB24)},
        {"YCbCr422ToBGR_8u_P3C3R", {k1, kHalf, kHalf}, {k3},
         [](Buffers& b, const Frame& f) { vokiYCbCr422ToBGR_8u_P3C3R(b.s, b.srcStride.data(), b.d[0], b.dstStride[0], size(f)); },
         LIBYUV_RUN(libyuv::I422ToRGB24(YUV3)), Run(), SWSCALE_RUN(YUV422P, BGR24)},
        {"YCbCr422ToRGB_8u_C2P3R", {k2}, {k1, k1, k1},
         [](Buffers& b, const Frame& f) { vokiYCbCr422ToRGB_8u_C2P3R(b.s[0], b.srcStride[0], b.d, b.dstStride[0], size(f)); },
         Run(), Run(), SWSCALE_RUN(YUYV422, GBRP)},
        {"YCbCr411ToBGR_8u_P3C3R", {k1, kQuarter, kQuarter}, {k3},
         [](Buffers& b, const Frame& f) { vokiYCbCr411ToBGR_8u_P3C3R(b.s, b.srcStride.data(), b.d[0], b.dstStride[0], size(f)); },
         Run(), Run(), SWSCALE_RUN(YUV411P, BGR24)},
        {"YCbCr411ToBGR_8u_P3C4R", {k1, kQuarter, kQuarter}, {k4},
         [](Buffers& b, const Frame& f) { vokiYCbCr411ToBGR_8u_P3C4R(b.s, b.srcStride.data(), b.d[0], b.dstStride[0], size(f), 255); },
         Run(), Run(), SWSCALE_RUN(YUV411P, BGRA)},
        {"YCbCr422ToBGR_8u_C2C4R", {k2}, {k4},
         [](Buffers& b, const Frame& f) { vokiYCbCr422ToBGR_8u_C2C4R(b.s[0], b.srcStride[0], b.d[0], b.dstStride[0], size(f), 255); },
         LIBYUV_RUN(libyuv::YUY2ToARGB(YUV1)), OPENCV_RUN(CV_8UC2, CV_8UC4, COLOR_YUV2BGRA_YUY2),
         SWSCALE_RUN(YUYV422, BGRA)},
        {"YCbCr422ToRGB_8u_C2C3R", {k2}, {k3},
         [](Buffers& b, const Frame& f) { vokiYCbCr422ToRGB_8u_C2C3R(b.s[0], b.srcStride[0], b.d[0], b.dstStride[0], size(f)); },
         Run(), OPENCV_RUN(CV_8UC2, CV_8UC3, COLOR_YUV2RGB_YUY2), SWSCALE_RUN(YUYV422, RGB24)},
        {"YCrCb422ToRGB_8u_C2C3R", {k2}, {k3},
         [](Buffers& b, const Frame& f) { vokiYCrCb422ToRGB_8u_C2C3R(b.s[0], b.srcStride[0], b.d[0], b.dstStride[0], size(f)); },
         Run(), OPENCV_RUN(CV_8UC2, CV_8UC3, COLOR_YUV2RGB_YVYU), SWSCALE_RUN(YVYU422, RGB24)},
        {"CbYCr422ToBGR_8u_C2C4R", {k2}, {k4},
         [](Buffers& b, const Frame& f) { vokiCbYCr422ToBGR_8u_C2C4R(b.s[0], b.srcStride[0], b.d[0], b.dstStride[0], size(f), 255); },
         LIBYUV_RUN(libyuv::UYVYToARGB(YUV1)), OPENCV_RUN(CV_8UC2, CV_8UC4, COLOR_YUV2BGRA_UYVY),
         SWSCALE_RUN(UYVY422, BGRA)},
        {"CbYCr422ToRGB_8u_C2C3R", {k2}, {k3},
         [](Buffers& b, const Frame& f) { vokiCbYCr422ToRGB_8u_C2C3R(b.s[0], b.srcStride[0], b.d[0], b.dstStride[0], size(f)); },
         Run(), OPENCV_RUN(CV_8UC2, CV_8UC3, COLOR_YUV2RGB_UYVY), SWSCALE_RUN(UYVY422, RGB24)},
    };
    for (const Op& op : ops) {
        // Our own run is added unconditionally and first.
        std::vector<std::pair<std::string, Run>> impls = {{"vokcc", op.ours}};
        // False both when the library is not built in and when the row has no counterpart for this
        // operation.
        if (op.yuv) impls.emplace_back("libyuv", op.yuv);
        if (op.cv) impls.emplace_back("opencv", op.cv);
        if (op.sws) impls.emplace_back("swscale", op.sws);
        // addOp copies what it needs, so the table may be destroyed when this initialiser returns.
        addOp(op.name, op.src, op.dst, impls);
    }
    return true;
}();

}  // namespace
