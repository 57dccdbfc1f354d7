// The peer libraries' headers, each present only when the build found it.
#pragma once

#ifdef VOK_PEER_LIBYUV
#include <libyuv.h>
#endif
#ifdef VOK_PEER_OPENCV4
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef VOK_PEER_LIBSWSCALE
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#endif
