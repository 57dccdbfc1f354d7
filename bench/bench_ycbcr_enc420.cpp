// BT.601 encoders to 4:2:0 (three-plane and two-plane) and 4:1:1 beside
// libyuv, OpenCV and libswscale doing the same conversion (or, where a peer
// lacks it, the closest one it has: noted at each registration).
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "vokcc.h"

#include "peers.h"

namespace {

using vbench::Body;
using vbench::Frame;

// Selects how the chroma buffers are sized and which stride goes with them.
enum class Out { Planar420, TwoPlane420, Planar411 };

// A frame's source pixels and destination planes, tightly packed.
struct Buffers {
    // bpp counts bytes, not bits. These three are declared ahead of the vectors because the sizes
    // of src and y are computed from them.
    int w, h, bpp;
    Out out;
    // c1 is the first chroma plane, or the interleaved one in the two-plane layout, where c2 stays
    // empty.
    std::vector<uint8_t> src, y, c1, c2;
    Buffers(const Frame& f, int bytesPerPixel, Out o)
        : w(f.width),
          h(f.height),
          bpp(bytesPerPixel),
          out(o),
          src(vbench::noise(size_t(w) * h * bpp)),
          y(size_t(w) * h) {
        switch (o) {
            case Out::Planar420:
                // Halved in both directions: 1920x1080 gives 960 * 540 = 518400 bytes per plane.
                c1.resize(size_t(w / 2) * (h / 2));
                c2.resize(c1.size());
                break;
            case Out::TwoPlane420:
                // Both chroma samples share this plane, so a row is w bytes: 1920 * 540 = 1036800,
                // as much as the two separate planes together.
                c1.resize(size_t(w) * (h / 2));
                break;
            case Out::Planar411:
                // A quarter of the width at full height: 480 * 1080 = 518400, the same size as a
                // 4:2:0 plane but with another row length.
                c1.resize(size_t(w / 4) * h);
                c2.resize(c1.size());
                break;
        }
    }
    // Row length in bytes of a chroma plane; it has to stay in step with the sizes chosen in the
    // constructor.
    int chromaStride() const {
        return out == Out::Planar420 ? w / 2 : out == Out::TwoPlane420 ? w : w / 4;
    }
};

using ThreePlaneFn = StatusCode (*)(const uint8_t*, int32_t, uint8_t* const[3], const int32_t[3],
                                    RegionSize);
using TwoPlaneFn = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t,
                                  RegionSize);

// Takes one function per layout, and the caller passes null for the other. two wins when it is
// set, otherwise three is called without a check, so one of them must be given and must fit out.
void addOurs(const char* op, int bpp, Out out, ThreePlaneFn three, TwoPlaneFn two) {
    // The 1.5 is one luma byte plus half a byte of chroma, which holds for 4:1:1 as well as 4:2:0.
    // A 3-byte source gives 4.5.
    const double bytes = bpp + 1.5;  // read + written per pixel
    vbench::add(op, "vokcc", bytes, [=](const Frame& f) -> Body {
        // Buffers are made once per body, outside the closure, so filling the source is not part
        // of a repeated call.
        auto b = std::make_shared<Buffers>(f, bpp, out);
        return [b, three, two] {
            const RegionSize size{b->w, b->h};
            // Used by the three-plane call only; in the two-plane layout the last entry comes from
            // an empty vector.
            uint8_t* const planes[3] = {b->y.data(), b->c1.data(), b->c2.data()};
            const int32_t strides[3] = {b->w, b->chromaStride(), b->chromaStride()};
            if (two)
                two(b->src.data(), b->w * b->bpp, b->y.data(), b->w, b->c1.data(), b->w, size);
            else
                three(b->src.data(), b->w * b->bpp, planes, strides, size);
            benchmark::ClobberMemory();
        };
    });
}

#ifdef VOK_PEER_LIBYUV
using YuvPlanar = int (*)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, uint8_t*, int, int,
                          int);
using YuvTwoPlane = int (*)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, int, int);

// The function that is set also decides the layout, so a two-plane operation can be registered
// with a planar function and still get buffers that fit it.
void addLibyuv(const char* op, int bpp, YuvPlanar planar, YuvTwoPlane twoPlane) {
    vbench::add(op, "libyuv", bpp + 1.5, [=](const Frame& f) -> Body {
        // Has to follow the same test as the call below, since the planar function needs c2
        // allocated.
        auto b = std::make_shared<Buffers>(f, bpp, twoPlane ? Out::TwoPlane420 : Out::Planar420);
        return [b, planar, twoPlane] {
            if (twoPlane)
                twoPlane(b->src.data(), b->w * b->bpp, b->y.data(), b->w, b->c1.data(), b->w, b->w,
                         b->h);
            else
                planar(b->src.data(), b->w * b->bpp, b->y.data(), b->w, b->c1.data(), b->w / 2,
                       b->c2.data(), b->w / 2, b->w, b->h);
            benchmark::ClobberMemory();
        };
    });
}
#endif

#ifdef VOK_PEER_OPENCV4
// Uses its own images instead of Buffers, because OpenCV writes all three planes into one
// single-channel image.
void addOpenCv(const char* op, int bpp, int code) {
    vbench::add(op, "opencv", bpp + 1.5, [=](const Frame& f) -> Body {
        cv::setNumThreads(1);
        auto src = std::make_shared<cv::Mat>(f.height, f.width, CV_8UC(bpp));
        const std::vector<uint8_t> n = vbench::noise(size_t(f.width) * f.height * bpp);
        // A freshly allocated image has no gaps between its rows, so one flat copy fills it.
        std::copy(n.begin(), n.end(), src->data);
        // Luma rows followed by the chroma rows: 1080 becomes 1620. Having the size and type
        // cvtColor produces, it is reused on each call and not reallocated.
        auto dst = std::make_shared<cv::Mat>(f.height * 3 / 2, f.width, CV_8UC1);
        return [src, dst, code] {
            cv::cvtColor(*src, *dst, code);
            benchmark::ClobberMemory();
        };
    });
}
#endif

#ifdef VOK_PEER_LIBSWSCALE
// bpp has to match from, and out has to match to. They are passed separately and nothing here
// compares them.
void addSwscale(const char* op, int bpp, AVPixelFormat from, AVPixelFormat to, Out out) {
    vbench::add(op, "swscale", bpp + 1.5, [=](const Frame& f) -> Body {
        // Source and destination sizes are equal; what changes is the pixel format, including the
        // reduction of chroma.
        SwsContext* ctx = sws_getContext(f.width, f.height, from, f.width, f.height, to,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
        // Returns an empty Body before any buffer is allocated when libswscale offers no context
        // for the pair.
        if (!ctx) return nullptr;
        auto b = std::make_shared<Buffers>(f, bpp, out);
        // The closure shares ownership, and the last copy frees the context through
        // sws_freeContext.
        std::shared_ptr<SwsContext> c(ctx, sws_freeContext);
        return [b, c] {
            const uint8_t* const in[1] = {b->src.data()};
            const int inStride[1] = {b->w * b->bpp};
            uint8_t* const planes[3] = {b->y.data(), b->c1.data(),
                                        b->c2.empty() ? nullptr : b->c2.data()};
            const int strides[3] = {b->w, b->chromaStride(), b->chromaStride()};
            sws_scale(c.get(), in, inStride, 0, b->h, planes, strides);
            benchmark::ClobberMemory();
        };
    });
}
#endif

// Registration happens while this constant is initialised. Entries with the same operation string
// belong together and differ in the implementation name.
const bool registered = [] {
    // Three-plane 4:2:0.
    addOurs("RGBToYCbCr420_8u_C3P3R", 3, Out::Planar420, vokiRGBToYCbCr420_8u_C3P3R, nullptr);
    addOurs("BGRToYCbCr420_8u_C3P3R", 3, Out::Planar420, vokiBGRToYCbCr420_8u_C3P3R, nullptr);
    addOurs("BGRToYCbCr420_8u_AC4P3R", 4, Out::Planar420, vokiBGRToYCbCr420_8u_AC4P3R, nullptr);
    addOurs("RGBToYCrCb420_8u_AC4P3R", 4, Out::Planar420, vokiRGBToYCrCb420_8u_AC4P3R, nullptr);
    // 4:1:1.
    addOurs("BGRToYCbCr411_8u_C3P3R", 3, Out::Planar411, vokiBGRToYCbCr411_8u_C3P3R, nullptr);
    addOurs("BGRToYCbCr411_8u_AC4P3R", 4, Out::Planar411, vokiBGRToYCbCr411_8u_AC4P3R, nullptr);
    // Two-plane 4:2:0.
    addOurs("RGBToYCbCr420_8u_C3P2R", 3, Out::TwoPlane420, nullptr, vokiRGBToYCbCr420_8u_C3P2R);
    addOurs("BGRToYCbCr420_8u_C3P2R", 3, Out::TwoPlane420, nullptr, vokiBGRToYCbCr420_8u_C3P2R);
    addOurs("RGBToYCbCr420_8u_C4P2R", 4, Out::TwoPlane420, nullptr, vokiRGBToYCbCr420_8u_C4P2R);
    addOurs("BGRToYCbCr420_8u_AC4P2R", 4, Out::TwoPlane420, nullptr, vokiBGRToYCbCr420_8u_AC4P2R);
#ifdef VOK_PEER_LIBYUV
    // libyuv names by word order: RAW is R, G, B in memory, RGB24 is B, G, R;
    // ABGR is R, G, B, A and ARGB is B, G, R, A.
    addLibyuv("RGBToYCbCr420_8u_C3P3R", 3, libyuv::RAWToI420, nullptr);
    addLibyuv("BGRToYCbCr420_8u_C3P3R", 3, libyuv::RGB24ToI420, nullptr);
    addLibyuv("BGRToYCbCr420_8u_AC4P3R", 4, libyuv::ARGBToI420, nullptr);
    // libyuv writes U to the first chroma plane and V to the second here, while the OpenCV entry
    // of this name uses YV12, which puts V first. The planes are equally large, so the order does
    // not change the amount of output.
    addLibyuv("RGBToYCrCb420_8u_AC4P3R", 4, libyuv::ABGRToI420, nullptr);
    // No 3-byte to two-plane conversion: the closest is the three-plane one.
    addLibyuv("RGBToYCbCr420_8u_C3P2R", 3, libyuv::RAWToI420, nullptr);
    addLibyuv("BGRToYCbCr420_8u_C3P2R", 3, libyuv::RGB24ToI420, nullptr);
    // Passing null for the planar function is what selects the two-plane buffers.
    addLibyuv("RGBToYCbCr420_8u_C4P2R", 4, nullptr, libyuv::ABGRToNV12);
    addLibyuv("BGRToYCbCr420_8u_AC4P2R", 4, nullptr, libyuv::ARGBToNV12);
#endif
#ifdef VOK_PEER_OPENCV4
    // OpenCV is registered for the three-plane 4:2:0 operations only.
    addOpenCv("RGBToYCbCr420_8u_C3P3R", 3, cv::COLOR_RGB2YUV_I420);
    addOpenCv("BGRToYCbCr420_8u_C3P3R", 3, cv::COLOR_BGR2YUV_I420);
    addOpenCv("BGRToYCbCr420_8u_AC4P3R", 4, cv::COLOR_BGRA2YUV_I420);
    addOpenCv("RGBToYCrCb420_8u_AC4P3R", 4, cv::COLOR_RGBA2YUV_YV12);
#endif
#ifdef VOK_PEER_LIBSWSCALE
    // RGB24 has 3 bytes per pixel, so the source stride becomes w * 3; the 4-byte formats below
    // pass 4.
    addSwscale("RGBToYCbCr420_8u_C3P3R", 3, AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV420P, Out::Planar420);
    addSwscale("BGRToYCbCr420_8u_C3P3R", 3, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P, Out::Planar420);
    addSwscale("BGRToYCbCr420_8u_AC4P3R", 4, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P, Out::Planar420);
    addSwscale("RGBToYCrCb420_8u_AC4P3R", 4, AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P, Out::Planar420);
    // YUV411P keeps full chroma height at a quarter of the width, which is what Planar411
    // allocates.
    addSwscale("BGRToYCbCr411_8u_C3P3R", 3, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV411P, Out::Planar411);
    addSwscale("BGRToYCbCr411_8u_AC4P3R", 4, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV411P, Out::Planar411);
    // NV12 interleaves the chroma, so it goes with TwoPlane420 and its chroma stride of w.
    addSwscale("RGBToYCbCr420_8u_C3P2R", 3, AV_PIX_FMT_RGB24, AV_PIX_FMT_NV12, Out::TwoPlane420);
    addSwscale("BGRToYCbCr420_8u_C3P2R", 3, AV_PIX_FMT_BGR24, AV_PIX_FMT_NV12, Out::TwoPlane420);
    addSwscale("RGBToYCbCr420_8u_C4P2R", 4, AV_PIX_FMT_RGBA, AV_PIX_FMT_NV12, Out::TwoPlane420);
    addSwscale("BGRToYCbCr420_8u_AC4P2R", 4, AV_PIX_FMT_BGRA, AV_PIX_FMT_NV12, Out::TwoPlane420);
#endif
    return true;
}();

}  // namespace
