// Loads the installed library, reports its version and converts a small RGB
// image to YCbCr 4:4:4, checking known pixels (white, black, pure red).
#include <vokcc.h>

#include <cstdio>
#include <vector>

int main() {
    const VersionRecord* v = vokccGetLibVersion();
    std::printf("%s %s, built %s\n", v->libraryName, v->versionText, v->buildDate);
    if (v->major != 2021) return 1;

    // A 20 x 3 image: row 0 white, row 1 black, row 2 pure red.
    const int w = 20, h = 3;
    const uint8_t colours[h][3] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}};
    const uint8_t want[h][3] = {{235, 128, 128}, {16, 128, 128}, {82, 90, 240}};
    std::vector<uint8_t> rgb(size_t(3 * w * h)), ycc(size_t(3 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rgb[size_t(3 * (y * w + x) + c)] = colours[y][c];

    const StatusCode st = vokiRGBToYCbCr_8u_C3R(rgb.data(), 3 * w, ycc.data(), 3 * w, RegionSize{w, h});
    if (st != StatusOk) {
        std::printf("vokiRGBToYCbCr_8u_C3R failed: %d\n", st);
        return 1;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                if (ycc[size_t(3 * (y * w + x) + c)] != want[y][c]) {
                    std::printf("pixel (%d, %d) channel %d: %d, expected %d\n", x, y, c,
                                ycc[size_t(3 * (y * w + x) + c)], want[y][c]);
                    return 1;
                }
    std::printf("white -> %d,%d,%d; red -> %d,%d,%d\n", ycc[0], ycc[1], ycc[2], ycc[size_t(3 * 2 * w)],
                ycc[size_t(3 * 2 * w + 1)], ycc[size_t(3 * 2 * w + 2)]);
    return 0;
}
