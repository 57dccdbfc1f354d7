// BT.709 encoders and decoders (computer-graphics and HDTV ranges) and the
// v210 readers, beside libyuv's BT.709 paths where it has them (H420ToRGB24,
// H444ToARGB, the Matrix forms with the BT.709 constants; its encoders and
// packed decoders are BT.601, the closest it offers), libswscale set to
// BT.709 coefficients in the matching range, and OpenCV's BT.601 forms.
#include <memory>
#include <vector>

#include "bench_util.h"
#include "vokcc.h"

#include "peers.h"

namespace {

using vbench::Body;
using vbench::Frame;

// Source and destination planes of one frame, kept alive by the body.
struct Buffers {
    // Plane order is set by whoever fills it: make callers put sources first and destinations
    // after them, while the swscale path uses one Buffers for each side.
    std::vector<std::vector<uint8_t>> planes;
    // Returns a bare pointer without checking i. It stays valid while the plane is not resized, so
    // bodies may fetch it afresh on every call at no real cost.
    uint8_t* at(size_t i) { return planes[i].data(); }
};
// Each plane gets noise from its own seed, 1 for the first, 2 for the next, so luma and chroma
// differ yet repeat from run to run. Implementations sharing a layout therefore read identical
// input. Destinations are filled too, which touches their pages before any call.
std::shared_ptr<Buffers> make(std::initializer_list<size_t> sizes) {
    auto b = std::make_shared<Buffers>();
    uint32_t seed = 1;
    for (size_t n : sizes) b->planes.push_back(vbench::noise(n, seed++));
    return b;
}

#ifdef VOK_PEER_LIBSWSCALE
// A swscale conversion of a whole frame with BT.709 coefficients; fullRange
// selects the HDTV range on the YCbCr side.
vbench::Setup swscale(AVPixelFormat from, int fromBpp, AVPixelFormat to, int toBpp, bool fullRange,
                      bool yuvSource) {
    // Everything is captured by value because the setup outlives this call: it is stored at
    // registration and run later, once per frame size.
    return [=](const Frame& f) -> Body {
        // An empty Body is how a setup declines: the table mode marks the benchmark as unavailable
        // and the paired mode leaves the contender out.
        if (!sws_isSupportedInput(from) || !sws_isSupportedOutput(to)) return nullptr;
        // Source and destination sizes are equal, so the picture is not resized; only the pixel
        // format changes, with chroma resampled where the two formats subsample differently.
        SwsContext* ctx = sws_getContext(f.width, f.height, from, f.width, f.height, to,
                                         SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        if (!ctx) return nullptr;
        const int* k = sws_getCoefficients(SWS_CS_ITU709);
        const int yuvRange = fullRange ? 1 : 0;
        // The RGB side is always full range (1) and only the YCbCr side follows fullRange.
        // Encoding with fullRange false gives source 1, destination 0; decoding with it false
        // gives source 0, destination 1. Brightness 0 and the two values of 1 << 16, which is 1.0
        // in 16.16 fixed point, leave contrast and saturation unchanged.
        sws_setColorspaceDetails(ctx, k, yuvSource ? yuvRange : 1, k, yuvSource ? 1 : yuvRange, 0,
                                 1 << 16, 1 << 16);
        // The body's copies share ownership of the context, so sws_freeContext runs once, when the
        // last copy is destroyed.
        auto shared = std::shared_ptr<SwsContext>(ctx, sws_freeContext);
        // Planar YCbCr sides: luma plane then two chroma planes; packed sides
        // one plane of bpp bytes per pixel (bpp 0: three planes 4:2:0, -1:
        // three planes 4:4:4, -2: luma plus interleaved chroma).
        auto layout = [&f](int bpp, std::vector<size_t>& sizes, std::vector<int>& strides) {
            const size_t w = size_t(f.width), h = size_t(f.height);
            // A positive bpp means one packed plane with no row padding: at 1080p, bpp 3 gives a
            // stride of 5760 and 6,220,800 bytes.
            if (bpp > 0) {
                sizes = {w * size_t(bpp) * h};
                strides = {int(w) * bpp};
            } else if (bpp == 0) {
                // The product runs left to right, so a chroma plane at 1080p is 960 * 1080 / 2 =
                // 518,400 bytes. Width and height must be even for this to be exact, as they are
                // for both frames.
                sizes = {w * h, w / 2 * h / 2, w / 2 * h / 2};
                strides = {int(w), int(w / 2), int(w / 2)};
            } else if (bpp == -1) {
                sizes = {w * h, w * h, w * h};
                strides = {int(w), int(w), int(w)};
            } else {
                // Interleaved chroma has half as many samples per row but two bytes for each, so
                // its stride equals the luma stride and only its row count is halved.
                sizes = {w * h, w * h / 2};
                strides = {int(w), int(w)};
            }
        };
        std::vector<size_t> inSizes, outSizes;
        std::vector<int> inStrides, outStrides;
        layout(fromBpp, inSizes, inStrides);
        layout(toBpp, outSizes, outStrides);
        auto in = std::make_shared<Buffers>(), out = std::make_shared<Buffers>();
        // The default seed is 1, the same as the first plane from make, so a packed source here
        // holds the same pixels as the one the other implementations read.
        for (size_t n : inSizes) in->planes.push_back(vbench::noise(n));
        for (size_t n : outSizes) out->planes.push_back(std::vector<uint8_t>(n));
        // The height is copied because f is a reference to the caller's frame, which the body must
        // not rely on after the setup returns.
        return [shared, in, out, inStrides, outStrides, h = f.height] {
            // Pointers for planes the format does not have stay null.
            const uint8_t* s[4] = {};
            uint8_t* d[4] = {};
            for (size_t i = 0; i < in->planes.size(); ++i) s[i] = in->at(i);
            for (size_t i = 0; i < out->planes.size(); ++i) d[i] = out->at(i);
            // One slice from row 0 covers the whole frame. The context is reused from call to
            // call, so creating it is never part of the measured time.
            sws_scale(shared.get(), s, inStrides.data(), 0, h, d, outStrides.data());
        };
    };
}
#endif

// ---- encoders ----

template <StatusCode (*F)(const uint8_t*, int32_t, uint8_t* const[3], const int32_t[3], RegionSize)>
vbench::Setup vokEncode420P3(int ch) {
    // F is a template argument, so the converter is fixed at compile time and the body needs no
    // stored function pointer. ch is the bytes per source pixel and must match the layout F
    // expects, since it sets both the buffer size and the source step.
    return [ch](const Frame& f) -> Body {
        const size_t w = size_t(f.width), h = size_t(f.height);
        // Plane 0 is the packed source, then Y and two quarter-size chroma planes. With ch 3 that
        // is 3 + 1 + 0.25 + 0.25 = 4.5 bytes per pixel, the figure given when the case is
        // registered.
        auto b = make({w * h * size_t(ch), w * h, w * h / 4, w * h / 4});
        return [b, f, ch] {
            uint8_t* const dst[3] = {b->at(1), b->at(2), b->at(3)};
            const int32_t strides[3] = {f.width, f.width / 2, f.width / 2};
            F(b->at(0), f.width * ch, dst, strides, {f.width, f.height});
        };
    };
}

// The two-plane counterpart: F takes each destination plane as its own pointer and step. Any
// function with this signature fits, which is how the libyuv adapter below shares the buffers and
// call path of the vokcc cases.
template <StatusCode (*F)(const uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t, RegionSize)>
vbench::Setup vokEncode420P2(int ch) {
    return [ch](const Frame& f) -> Body {
        const size_t w = size_t(f.width), h = size_t(f.height);
        auto b = make({w * h * size_t(ch), w * h, w * h / 2});
        return [b, f, ch] {
            // The interleaved chroma plane uses the full width as its step, because width / 2
            // pairs of two bytes fill a row.
            F(b->at(0), f.width * ch, b->at(1), f.width, b->at(2), f.width, {f.width, f.height});
        };
    };
}

// Packed in, packed out (also the v210 readers, in elements). OpenCV is
// kept to one thread like every other case.
template <class Fn>
vbench::Setup packed(double inBpp, double outBpp, Fn fn) {
    // The ratios are doubles because some layouts are not whole bytes per pixel: 1.5 for planar
    // 4:2:0 held in one buffer, 16 / 6 for v210. fn receives bare pointers and must derive its own
    // steps from the frame, in agreement with these ratios.
    return [=](const Frame& f) -> Body {
#ifdef VOK_PEER_OPENCV4
        // The setting is process-wide, and it is made in the untimed setup. The OpenCV cases
        // registered below all pass through here, so none is timed with OpenCV's default thread
        // pool.
        cv::setNumThreads(1);
#endif
        const size_t n = size_t(f.width) * size_t(f.height);
        // The byte counts are truncated to whole numbers, and the 64 extra bytes keep a fractional
        // ratio from leaving a buffer short. A v210 source at 1080p takes 2,073,600 * 16 / 6 =
        // 5,529,600 bytes plus 64.
        auto b = make({size_t(double(n) * inBpp) + 64, size_t(double(n) * outBpp) + 64});
        return [b, f, fn] { fn(b->at(0), b->at(1), f); };
    };
}

#ifdef VOK_PEER_LIBYUV
// Gives libyuv's function the parameter list vokEncode420P2 requires, with the size as one
// RegionSize. libyuv's int result is returned directly, so StatusCode has to be convertible from
// int.
StatusCode argbToNv12(const uint8_t* s, int32_t ss, uint8_t* y, int32_t ys, uint8_t* c, int32_t cs,
                      RegionSize sz) {
    return libyuv::ARGBToNV12(s, ss, y, ys, c, cs, sz.width, sz.height);
}
#endif

// ---- decoders ----

template <class Fn>
vbench::Setup planarDecode(bool sub420, int outCh, Fn fn) {
    // sub420 only sizes the chroma planes; fn must pass matching chroma steps, width / 2 when it
    // is true and width when it is false, or it would read the wrong rows.
    return [=](const Frame& f) -> Body {
        const size_t w = size_t(f.width), h = size_t(f.height);
        const size_t c = sub420 ? w * h / 4 : w * h;
        // Three sources come first and the packed destination is plane 3. At 1080p each chroma
        // plane is 518,400 bytes for 4:2:0 and 2,073,600 for 4:4:4.
        auto b = make({w * h, c, c, w * h * size_t(outCh)});
        return [b, f, fn] { fn(b->at(0), b->at(1), b->at(2), b->at(3), f); };
    };
}

// The operation string joins implementations into one table row, so a peer must repeat it exactly.
// The vokcc cases come first, and the first registration of a name also fixes the size of its
// memcpy reference: 4.5 bytes per pixel at 1080p copies 4,665,600 bytes, half the traffic read and
// written.
void registerEncoders() {
    vbench::add("BGRToYCbCr420_709CSC_8u_C3P3R", "vokcc", 4.5,
                vokEncode420P3<vokiBGRToYCbCr420_709CSC_8u_C3P3R>(3));
    vbench::add("BGRToYCbCr420_709CSC_8u_AC4P3R", "vokcc", 5.5,
                vokEncode420P3<vokiBGRToYCbCr420_709CSC_8u_AC4P3R>(4));
    vbench::add("BGRToYCbCr420_709CSC_8u_C3P2R", "vokcc", 4.5,
                vokEncode420P2<vokiBGRToYCbCr420_709CSC_8u_C3P2R>(3));
    vbench::add("BGRToYCbCr420_709CSC_8u_AC4P2R", "vokcc", 5.5,
                vokEncode420P2<vokiBGRToYCbCr420_709CSC_8u_AC4P2R>(4));
    vbench::add("BGRToYCbCr420_709HDTV_8u_AC4P3R", "vokcc", 5.5,
                vokEncode420P3<vokiBGRToYCbCr420_709HDTV_8u_AC4P3R>(4));
    vbench::add("BGRToCbYCr422_709HDTV_8u_AC4C2R", "vokcc", 6,
                packed(4, 2, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    vokiBGRToCbYCr422_709HDTV_8u_AC4C2R(s, f.width * 4, d, f.width * 2,
                                                        {f.width, f.height});
                }));
    vbench::add("BGRToCbYCr422_709HDTV_8u_C3C2R", "vokcc", 5,
                packed(3, 2, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    vokiBGRToCbYCr422_709HDTV_8u_C3C2R(s, f.width * 3, d, f.width * 2,
                                                       {f.width, f.height});
                }));
#ifdef VOK_PEER_LIBYUV
    // One setup serves both source widths, with the same plane layout and seeds as vokEncode420P3.
    // libyuv names formats by little-endian word, so its ARGB lies in memory as B, G, R, A and its
    // RGB24 as B, G, R, matching the BGR sources here.
    auto yuvEncode = [](bool four) {
        return [four](const Frame& f) -> Body {
            const size_t w = size_t(f.width), h = size_t(f.height);
            auto b = make({w * h * (four ? 4 : 3), w * h, w * h / 4, w * h / 4});
            return [b, f, four] {
                if (four)
                    libyuv::ARGBToI420(b->at(0), f.width * 4, b->at(1), f.width, b->at(2),
                                       f.width / 2, b->at(3), f.width / 2, f.width, f.height);
                else
                    libyuv::RGB24ToI420(b->at(0), f.width * 3, b->at(1), f.width, b->at(2),
                                        f.width / 2, b->at(3), f.width / 2, f.width, f.height);
            };
        };
    };
    vbench::add("BGRToYCbCr420_709CSC_8u_C3P3R", "libyuv", 4.5, yuvEncode(false));
    vbench::add("BGRToYCbCr420_709CSC_8u_AC4P3R", "libyuv", 5.5, yuvEncode(true));
    // The same libyuv function as in the CSC row above, so this row compares speed on an equal
    // layout, not equal output values.
    vbench::add("BGRToYCbCr420_709HDTV_8u_AC4P3R", "libyuv", 5.5, yuvEncode(true));
    vbench::add("BGRToYCbCr420_709CSC_8u_AC4P2R", "libyuv", 5.5,
                vokEncode420P2<argbToNv12>(4));
    vbench::add("BGRToCbYCr422_709HDTV_8u_AC4C2R", "libyuv", 6,
                packed(4, 2, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    // UYVY is the byte order Cb, Y, Cr, Y: four bytes for two pixels, hence a step
                    // of width * 2.
                    libyuv::ARGBToUYVY(s, f.width * 4, d, f.width * 2, f.width, f.height);
                }));
#endif
#ifdef VOK_PEER_OPENCV4
    vbench::add("BGRToYCbCr420_709CSC_8u_C3P3R", "opencv", 4.5,
                packed(3, 1.5, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    // OpenCV keeps I420 as one single-channel image with half as many rows again:
                    // 1080 becomes 1620 rows of 1920. Both Mats only wrap the buffers. The
                    // output's size and type must be exactly what cvtColor produces, or it would
                    // allocate a new image inside the timed call.
                    cv::Mat in(f.height, f.width, CV_8UC3, s), out(f.height * 3 / 2, f.width, CV_8UC1, d);
                    cv::cvtColor(in, out, cv::COLOR_BGR2YUV_I420);
                }));
#endif
#ifdef VOK_PEER_LIBSWSCALE
    // The number after each pixel format is the layout code and has to describe that format: 3 for
    // packed BGR24, 0 for three 4:2:0 planes. The last two flags select limited range and an RGB
    // source.
    vbench::add("BGRToYCbCr420_709CSC_8u_C3P3R", "swscale", 4.5,
                swscale(AV_PIX_FMT_BGR24, 3, AV_PIX_FMT_YUV420P, 0, false, false));
    vbench::add("BGRToYCbCr420_709CSC_8u_AC4P3R", "swscale", 5.5,
                swscale(AV_PIX_FMT_BGRA, 4, AV_PIX_FMT_YUV420P, 0, false, false));
    vbench::add("BGRToYCbCr420_709CSC_8u_C3P2R", "swscale", 4.5,
                swscale(AV_PIX_FMT_BGR24, 3, AV_PIX_FMT_NV12, -2, false, false));
    vbench::add("BGRToYCbCr420_709CSC_8u_AC4P2R", "swscale", 5.5,
                swscale(AV_PIX_FMT_BGRA, 4, AV_PIX_FMT_NV12, -2, false, false));
    // Same formats as the CSC case, but fullRange is true, so the YCbCr output spans the full
    // range.
    vbench::add("BGRToYCbCr420_709HDTV_8u_AC4P3R", "swscale", 5.5,
                swscale(AV_PIX_FMT_BGRA, 4, AV_PIX_FMT_YUV420P, 0, true, false));
    vbench::add("BGRToCbYCr422_709HDTV_8u_AC4C2R", "swscale", 6,
                swscale(AV_PIX_FMT_BGRA, 4, AV_PIX_FMT_UYVY422, 2, true, false));
    vbench::add("BGRToCbYCr422_709HDTV_8u_C3C2R", "swscale", 5,
                swscale(AV_PIX_FMT_BGR24, 3, AV_PIX_FMT_UYVY422, 2, true, false));
#endif
}

// Follows the encoders' scheme with source and destination exchanged. A row where a peer has no
// matching function simply lacks that registration, and the table prints a dash there.
void registerDecoders() {
    vbench::add("YCbCrToBGR_709CSC_8u_P3C3R", "vokcc", 6,
                planarDecode(false, 3, [](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d,
                                          const Frame& f) {
                    const uint8_t* const s[3] = {y, u, v};
                    // The 4:4:4 form takes a single source step for all three planes, which is why
                    // they must share one width.
                    vokiYCbCrToBGR_709CSC_8u_P3C3R(s, f.width, d, f.width * 3, {f.width, f.height});
                }));
    vbench::add("YCbCrToBGR_709CSC_8u_P3C4R", "vokcc", 7,
                planarDecode(false, 4, [](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d,
                                          const Frame& f) {
                    const uint8_t* const s[3] = {y, u, v};
                    vokiYCbCrToBGR_709CSC_8u_P3C4R(s, f.width, d, f.width * 4, {f.width, f.height},
                                                   255);
                }));
    vbench::add("YCbCr420ToBGR_709CSC_8u_P3C3R", "vokcc", 4.5,
                planarDecode(true, 3, [](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d,
                                         const Frame& f) {
                    const uint8_t* const s[3] = {y, u, v};
                    // Chroma rows are half as long, so the 4:2:0 form needs a step for each plane.
                    const int32_t st[3] = {f.width, f.width / 2, f.width / 2};
                    vokiYCbCr420ToBGR_709CSC_8u_P3C3R(s, st, d, f.width * 3, {f.width, f.height});
                }));
    vbench::add("YCbCr420ToBGR_709HDTV_8u_P3C4R", "vokcc", 5.5,
                planarDecode(true, 4, [](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d,
                                         const Frame& f) {
                    const uint8_t* const s[3] = {y, u, v};
                    const int32_t st[3] = {f.width, f.width / 2, f.width / 2};
                    vokiYCbCr420ToBGR_709HDTV_8u_P3C4R(s, st, d, f.width * 4, {f.width, f.height},
                                                       255);
                }));
    vbench::add("CbYCr422ToBGR_709HDTV_8u_C2C3R", "vokcc", 5,
                packed(2, 3, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    vokiCbYCr422ToBGR_709HDTV_8u_C2C3R(s, f.width * 2, d, f.width * 3,
                                                       {f.width, f.height});
                }));
    vbench::add("CbYCr422ToBGR_709HDTV_8u_C2C4R", "vokcc", 6,
                packed(2, 4, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    vokiCbYCr422ToBGR_709HDTV_8u_C2C4R(s, f.width * 2, d, f.width * 4,
                                                       {f.width, f.height}, 255);
                }));
    // v210: 16 bytes per 6 pixels in, one 16-bit word per pixel out.
    vbench::add("YUV422v210ToRGB_709HDTV_32u16u_C3", "vokcc", 16.0 / 6 + 2,
                packed(16.0 / 6, 2, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    // Steps count elements, not bytes: 1920 / 6 * 4 = 1280 32-bit words in, 1920
                    // 16-bit words out. Dividing first is exact because both frame widths are
                    // multiples of 6. The resulting 5120-byte row is also a multiple of v210's
                    // 128-byte row alignment, so no padding is needed.
                    vokiYUV422v210ToRGB_709HDTV_32u16u_C3(reinterpret_cast<const uint32_t*>(s),
                                                          f.width / 6 * 4,
                                                          reinterpret_cast<uint16_t*>(d), f.width,
                                                          {f.width, f.height});
                }));
    vbench::add("YUV422v210ToGray_709HDTV_32u16u_C3C1", "vokcc", 16.0 / 6 + 2,
                packed(16.0 / 6, 2, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    vokiYUV422v210ToGray_709HDTV_32u16u_C3C1(reinterpret_cast<const uint32_t*>(s),
                                                             f.width / 6 * 4,
                                                             reinterpret_cast<uint16_t*>(d), f.width,
                                                             {f.width, f.height});
                }));
#ifdef VOK_PEER_LIBYUV
    vbench::add("YCbCrToBGR_709CSC_8u_P3C3R", "libyuv", 6,
                planarDecode(false, 3, [](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d,
                                          const Frame& f) {
                    // I444 names only the plane layout here; the colours come from the constants,
                    // where H709 is limited-range BT.709.
                    libyuv::I444ToRGB24Matrix(y, f.width, u, f.width, v, f.width, d, f.width * 3,
                                              &libyuv::kYuvH709Constants, f.width, f.height);
                }));
    vbench::add("YCbCrToBGR_709CSC_8u_P3C4R", "libyuv", 7,
                planarDecode(false, 4, [](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d,
                                          const Frame& f) {
                    libyuv::H444ToARGB(y, f.width, u, f.width, v, f.width, d, f.width * 4, f.width,
                                       f.height);
                }));
    vbench::add("YCbCr420ToBGR_709CSC_8u_P3C3R", "libyuv", 4.5,
                planarDecode(true, 3, [](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d,
                                         const Frame& f) {
                    libyuv::H420ToRGB24(y, f.width, u, f.width / 2, v, f.width / 2, d, f.width * 3,
                                        f.width, f.height);
                }));
    vbench::add("YCbCr420ToBGR_709HDTV_8u_P3C4R", "libyuv", 5.5,
                planarDecode(true, 4, [](uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* d,
                                         const Frame& f) {
                    // F709 is the full-range BT.709 set, matching the range the swscale case of
                    // this operation asks for.
                    libyuv::I420ToARGBMatrix(y, f.width, u, f.width / 2, v, f.width / 2, d,
                                             f.width * 4, &libyuv::kYuvF709Constants, f.width,
                                             f.height);
                }));
    vbench::add("CbYCr422ToBGR_709HDTV_8u_C2C4R", "libyuv", 6,
                packed(2, 4, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    libyuv::UYVYToARGB(s, f.width * 2, d, f.width * 4, f.width, f.height);
                }));
#endif
#ifdef VOK_PEER_OPENCV4
    vbench::add("YCbCr420ToBGR_709CSC_8u_P3C3R", "opencv", 4.5,
                packed(1.5, 3, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    // The input wraps Y and both chroma planes as one block of height * 3 / 2
                    // rows, so packed allocates it at 1.5 bytes per pixel.
                    cv::Mat in(f.height * 3 / 2, f.width, CV_8UC1, s), out(f.height, f.width, CV_8UC3, d);
                    cv::cvtColor(in, out, cv::COLOR_YUV2BGR_I420);
                }));
    vbench::add("CbYCr422ToBGR_709HDTV_8u_C2C3R", "opencv", 5,
                packed(2, 3, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    cv::Mat in(f.height, f.width, CV_8UC2, s), out(f.height, f.width, CV_8UC3, d);
                    cv::cvtColor(in, out, cv::COLOR_YUV2BGR_UYVY);
                }));
    vbench::add("CbYCr422ToBGR_709HDTV_8u_C2C4R", "opencv", 6,
                packed(2, 4, [](uint8_t* s, uint8_t* d, const Frame& f) {
                    cv::Mat in(f.height, f.width, CV_8UC2, s), out(f.height, f.width, CV_8UC4, d);
                    cv::cvtColor(in, out, cv::COLOR_YUV2BGRA_UYVY);
                }));
#endif
#ifdef VOK_PEER_LIBSWSCALE
    // With yuvSource true the range flag applies to the input and the BGR output stays full range.
    // Layout code -1 gives the source three full-size planes.
    vbench::add("YCbCrToBGR_709CSC_8u_P3C3R", "swscale", 6,
                swscale(AV_PIX_FMT_YUV444P, -1, AV_PIX_FMT_BGR24, 3, false, true));
    vbench::add("YCbCrToBGR_709CSC_8u_P3C4R", "swscale", 7,
                swscale(AV_PIX_FMT_YUV444P, -1, AV_PIX_FMT_BGRA, 4, false, true));
    vbench::add("YCbCr420ToBGR_709CSC_8u_P3C3R", "swscale", 4.5,
                swscale(AV_PIX_FMT_YUV420P, 0, AV_PIX_FMT_BGR24, 3, false, true));
    vbench::add("YCbCr420ToBGR_709HDTV_8u_P3C4R", "swscale", 5.5,
                swscale(AV_PIX_FMT_YUV420P, 0, AV_PIX_FMT_BGRA, 4, true, true));
    vbench::add("CbYCr422ToBGR_709HDTV_8u_C2C3R", "swscale", 5,
                swscale(AV_PIX_FMT_UYVY422, 2, AV_PIX_FMT_BGR24, 3, true, true));
    vbench::add("CbYCr422ToBGR_709HDTV_8u_C2C4R", "swscale", 6,
                swscale(AV_PIX_FMT_UYVY422, 2, AV_PIX_FMT_BGRA, 4, true, true));
#endif
}

// The initializer exists for its side effect: the comma operator runs the encoders, then the
// decoders, before main starts the benchmarks, and that sets the order of the table rows. The
// lists that add fills are function-local statics, so they are built on first use whichever source
// file initializes first.
const bool registered = (registerEncoders(), registerDecoders(), true);

}  // namespace
