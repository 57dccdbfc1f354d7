// YCoCg conversions on whole frames, beside memcpy of the same byte volume
// and, for the 8-bit forms, this library's BT.601 YCbCr conversion of the same
// layout (column "ycbcr").
#include <memory>
#include <vector>

#include "bench_util.h"
#include "vokcc.h"

namespace {

// Storage is plain bytes whatever the sample type; forward and inverse cast it at the call. The
// packed buffer is the source in forward and the destination in inverse, and the planes swap roles
// likewise.
struct Buffers {
    std::vector<uint8_t> packed, p0, p1, p2;
};

// Packed side of `pixelBytes` per pixel, planes of `planeBytes` per sample.
std::shared_ptr<Buffers> makeBuffers(const vbench::Frame& f, int pixelBytes, int planeBytes) {
    auto b = std::make_shared<Buffers>();
    const size_t n = size_t(f.width) * size_t(f.height);
    // Both sides are filled, because this function isn't told which one will be read. The
    // differing second arguments keep the three planes from being filled alike.
    b->packed = vbench::noise(n * size_t(pixelBytes));
    b->p0 = vbench::noise(n * size_t(planeBytes), 2);
    b->p1 = vbench::noise(n * size_t(planeBytes), 3);
    b->p2 = vbench::noise(n * size_t(planeBytes), 4);
    return b;
}

// S and P are deduced from the function pointer, so sizes follow its signature. Three 8-bit
// channels into 16-bit planes count 3 * 1 + 3 * 2 = 9 bytes per pixel.
template <typename S, typename P>
void forward(const char* op, StatusCode (*f)(const S*, int32_t, P* const[3], int32_t, RegionSize), int ch,
             const char* impl = "vokcc") {
    vbench::add(op, impl, double(ch * sizeof(S) + 3 * sizeof(P)), [=](const vbench::Frame& fr) -> vbench::Body {
        auto b = makeBuffers(fr, ch * int(sizeof(S)), int(sizeof(P)));
        return [=] {
            // The default allocator aligns the storage enough for 16-bit and 32-bit samples, which
            // these casts rely on.
            P* const d[3] = {reinterpret_cast<P*>(b->p0.data()), reinterpret_cast<P*>(b->p1.data()),
                             reinterpret_cast<P*>(b->p2.data())};
            // Strides are in bytes, not samples: four 16-bit channels at width 1920 make 1920 * 4
            // * 2 = 15360.
            f(reinterpret_cast<const S*>(b->packed.data()), fr.width * ch * int(sizeof(S)), d,
              fr.width * int(sizeof(P)), {fr.width, fr.height});
        };
    });
}

// The mirror of forward. A collects whatever parameters the function has after the region size, so
// signatures with and without extra arguments share this template.
template <typename P, typename D, typename... A>
void inverse(const char* op, StatusCode (*f)(const P* const[3], int32_t, D*, int32_t, RegionSize, A...), int ch,
             const char* impl = "vokcc") {
    vbench::add(op, impl, double(ch * sizeof(D) + 3 * sizeof(P)), [=](const vbench::Frame& fr) -> vbench::Body {
        auto b = makeBuffers(fr, ch * int(sizeof(D)), int(sizeof(P)));
        return [=] {
            const P* const s[3] = {reinterpret_cast<const P*>(b->p0.data()), reinterpret_cast<const P*>(b->p1.data()),
                                   reinterpret_cast<const P*>(b->p2.data())};
            // A(0)... passes a zero for each extra parameter and expands to nothing when there are
            // none.
            f(s, fr.width * int(sizeof(P)), reinterpret_cast<D*>(b->packed.data()), fr.width * ch * int(sizeof(D)),
              {fr.width, fr.height}, A(0)...);
        };
    });
}

// Runs at static initialisation, before main. The template arguments come from each function's
// type; just the channel count of the packed side has to be given by hand, and it must match the
// function or the buffer size and stride will be wrong.
const bool registered = [] {
    forward("BGRToYCoCg_8u16s_C3P3R", vokiBGRToYCoCg_8u16s_C3P3R, 3);
    forward("BGRToYCoCg_8u16s_C4P3R", vokiBGRToYCoCg_8u16s_C4P3R, 4);
    forward("SBGRToYCoCg_16s_C3P3R", vokiSBGRToYCoCg_16s_C3P3R, 3);
    forward("SBGRToYCoCg_16s_C4P3R", vokiSBGRToYCoCg_16s_C4P3R, 4);
    forward("SBGRToYCoCg_16s32s_C3P3R", vokiSBGRToYCoCg_16s32s_C3P3R, 3);
    forward("SBGRToYCoCg_16s32s_C4P3R", vokiSBGRToYCoCg_16s32s_C4P3R, 4);
    forward("RGBToYCoCg_8u_C3P3R", vokiRGBToYCoCg_8u_C3P3R, 3);
    forward("BGRToYCoCg_Rev_8u16s_C3P3R", vokiBGRToYCoCg_Rev_8u16s_C3P3R, 3);
    forward("BGRToYCoCg_Rev_8u16s_C4P3R", vokiBGRToYCoCg_Rev_8u16s_C4P3R, 4);
    forward("SBGRToYCoCg_Rev_16s_C3P3R", vokiSBGRToYCoCg_Rev_16s_C3P3R, 3);
    forward("SBGRToYCoCg_Rev_16s_C4P3R", vokiSBGRToYCoCg_Rev_16s_C4P3R, 4);
    forward("SBGRToYCoCg_Rev_16s32s_C3P3R", vokiSBGRToYCoCg_Rev_16s32s_C3P3R, 3);
    forward("SBGRToYCoCg_Rev_16s32s_C4P3R", vokiSBGRToYCoCg_Rev_16s32s_C4P3R, 4);
    inverse("YCoCgToBGR_16s8u_P3C3R", vokiYCoCgToBGR_16s8u_P3C3R, 3);
    inverse("YCoCgToBGR_16s8u_P3C4R", vokiYCoCgToBGR_16s8u_P3C4R, 4);
    inverse("YCoCgToSBGR_16s_P3C3R", vokiYCoCgToSBGR_16s_P3C3R, 3);
    inverse("YCoCgToSBGR_16s_P3C4R", vokiYCoCgToSBGR_16s_P3C4R, 4);
    inverse("YCoCgToSBGR_32s16s_P3C3R", vokiYCoCgToSBGR_32s16s_P3C3R, 3);
    inverse("YCoCgToSBGR_32s16s_P3C4R", vokiYCoCgToSBGR_32s16s_P3C4R, 4);
    inverse("YCoCgToRGB_8u_P3C3R", vokiYCoCgToRGB_8u_P3C3R, 3);
    inverse("YCoCgToBGR_Rev_16s8u_P3C3R", vokiYCoCgToBGR_Rev_16s8u_P3C3R, 3);
    inverse("YCoCgToBGR_Rev_16s8u_P3C4R", vokiYCoCgToBGR_Rev_16s8u_P3C4R, 4);
    inverse("YCoCgToSBGR_Rev_16s_P3C3R", vokiYCoCgToSBGR_Rev_16s_P3C3R, 3);
    inverse("YCoCgToSBGR_Rev_16s_P3C4R", vokiYCoCgToSBGR_Rev_16s_P3C4R, 4);
    inverse("YCoCgToSBGR_Rev_32s16s_P3C3R", vokiYCoCgToSBGR_Rev_32s16s_P3C3R, 3);
    inverse("YCoCgToSBGR_Rev_32s16s_P3C4R", vokiYCoCgToSBGR_Rev_32s16s_P3C4R, 4);
    // These reuse the YCoCg operation names under another column. The byte count is that of the
    // YCbCr function, 3 + 3 = 6 per pixel, even where the YCoCg form writes wider planes.
    for (const char* op : {"BGRToYCoCg_8u16s_C3P3R", "RGBToYCoCg_8u_C3P3R", "BGRToYCoCg_Rev_8u16s_C3P3R"})
        forward(op, vokiRGBToYCbCr_8u_C3P3R, 3, "ycbcr");
    for (const char* op : {"BGRToYCoCg_8u16s_C4P3R", "BGRToYCoCg_Rev_8u16s_C4P3R"})
        forward(op, vokiRGBToYCbCr_8u_AC4P3R, 4, "ycbcr");
    for (const char* op : {"YCoCgToBGR_16s8u_P3C3R", "YCoCgToRGB_8u_P3C3R", "YCoCgToBGR_Rev_16s8u_P3C3R"})
        inverse(op, vokiYCbCrToRGB_8u_P3C3R, 3, "ycbcr");
    // Four-channel counterpart: 3 plane bytes read and 4 packed bytes written per pixel.
    for (const char* op : {"YCoCgToBGR_16s8u_P3C4R", "YCoCgToBGR_Rev_16s8u_P3C4R"})
        inverse(op, vokiYCbCrToRGB_8u_P3C4R, 4, "ycbcr");
    return true;
}();

}  // namespace
