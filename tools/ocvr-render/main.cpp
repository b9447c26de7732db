// ocvr-render: renders one image through the renderer's flat interface in a given expand mode,
// camera type and view, and writes what was read back (and, with --screen, what the drawable
// shows) as image files, so that a person can look at each projection. With --repeat N it
// hands over and renders the same frame N times and prints the mean time per frame, for timing;
// with --planar the frame is handed over as BT.601 full-range YUV 4:2:0 planes, as a decoder's.
// With --window each frame is drawn as the viewer's window draws it: no read-back of the output,
// the drawable shown and read back on each present; the last drawable is the output image.
// With --cpu-stitch (implies --planar) each frame is stitched on the CPU into YUV planes, as an
// export takes it where the renderer can; the output image is those planes in colour.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"
#include "platform/YuvConversion.h"
#include "renderer/ocvr.h"
#include "stitching/StitchingExpanders.h"

namespace {

struct Options {
    std::string input;
    std::string output;
    std::string screen;
    int mode = 11;
    int cameraType = 1;
    int width = 1280;
    int height = 720;
    int repeat = 1;
    bool havePan = false;
    bool haveTilt = false;
    bool haveZoom = false;
    bool haveRoll = false;
    float pan = 0;
    float tilt = 0;
    float zoom = 1;
    float roll = 0;
    int effect = -1;
    bool opticalFlow = false;
    bool planar = false;
    bool show = true;
    bool window = false;
    bool cpuStitch = false;
};

// The picture as full-range BT.601 planes, each chroma sample the mean of its 2 x 2 pixels.
platform::PixelBufferRef planarFrame(const cv::Mat& bgr) {
    auto frame = platform::PixelBuffer::create(bgr.cols, bgr.rows, platform::PixelFormat::YUV420P);
    if (frame == nullptr) {
        return nullptr;
    }
    frame->setYuvColor(platform::YuvMatrix::BT601, platform::YuvRange::Full);
    platform::PixelBuffer::ScopedLock lock(frame);
    uint8_t* planes[3] = {frame->planeBaseAddress(0), frame->planeBaseAddress(1),
                          frame->planeBaseAddress(2)};
    const auto clamp8 = [](double v) {
        return static_cast<uint8_t>(std::min(255.0, std::max(0.0, v + 0.5)));
    };
    for (int cy = 0; cy < frame->heightOfPlane(1); ++cy) {
        for (int cx = 0; cx < frame->widthOfPlane(1); ++cx) {
            double cb = 0;
            double cr = 0;
            int n = 0;
            for (int y = 2 * cy; y < std::min(bgr.rows, 2 * cy + 2); ++y) {
                for (int x = 2 * cx; x < std::min(bgr.cols, 2 * cx + 2); ++x) {
                    const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
                    const double luma = 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
                    planes[0][static_cast<size_t>(y) * frame->bytesPerRowOfPlane(0) + x] =
                        clamp8(luma);
                    cb += (p[0] - luma) * 0.564;
                    cr += (p[2] - luma) * 0.713;
                    ++n;
                }
            }
            const size_t at = static_cast<size_t>(cy) * frame->bytesPerRowOfPlane(1) + cx;
            planes[1][at] = clamp8(128.0 + cb / n);
            planes[2][at] = clamp8(128.0 + cr / n);
        }
    }
    return frame;
}

void usage() {
    std::fprintf(stderr,
                 "usage: ocvr-render --input IMAGE --output OUT.png [--screen SCREEN.png]\n"
                 "                   [--mode 0..29] [--camera-type 1..6] [--size WxH]\n"
                 "                   [--pan DEG] [--tilt DEG] [--zoom Z] [--roll DEG]\n"
                 "                   [--repeat N] [--effect 0..3] [--optical-flow]\n"
                 "                   [--planar] [--no-show] [--window] [--cpu-stitch]\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--optical-flow") {
            o.opticalFlow = true;
            continue;
        }
        if (arg == "--planar") {
            o.planar = true;
            continue;
        }
        if (arg == "--no-show") {
            o.show = false;
            continue;
        }
        if (arg == "--window") {
            o.window = true;
            continue;
        }
        if (arg == "--cpu-stitch") {
            o.cpuStitch = true;
            o.planar = true;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        if (arg == "--input") {
            o.input = value;
        } else if (arg == "--output") {
            o.output = value;
        } else if (arg == "--screen") {
            o.screen = value;
        } else if (arg == "--mode") {
            o.mode = std::atoi(value);
        } else if (arg == "--camera-type") {
            o.cameraType = std::atoi(value);
        } else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &o.width, &o.height) != 2) {
                return false;
            }
        } else if (arg == "--repeat") {
            o.repeat = std::atoi(value);
        } else if (arg == "--pan") {
            o.pan = std::strtof(value, nullptr);
            o.havePan = true;
        } else if (arg == "--tilt") {
            o.tilt = std::strtof(value, nullptr);
            o.haveTilt = true;
        } else if (arg == "--zoom") {
            o.zoom = std::strtof(value, nullptr);
            o.haveZoom = true;
        } else if (arg == "--effect") {
            o.effect = std::atoi(value);
        } else if (arg == "--roll") {
            o.roll = std::strtof(value, nullptr);
            o.haveRoll = true;
        } else {
            return false;
        }
    }
    return !o.input.empty() && !o.output.empty() && o.width > 0 && o.height > 0 &&
           o.width <= 8192 && o.height <= 8192 && o.repeat >= 1 && (o.show || !o.window);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    cv::Mat image = cv::imread(o.input, cv::IMREAD_COLOR);
    if (image.empty()) {
        std::fprintf(stderr, "ocvr-render: cannot read %s\n", o.input.c_str());
        return 1;
    }
    cv::Mat bgra;
    cv::cvtColor(image, bgra, cv::COLOR_BGR2BGRA);
    auto frame =
        o.planar ? planarFrame(image) : platform::PixelBuffer::create(bgra.cols, bgra.rows);
    if (frame == nullptr) {
        std::fprintf(stderr, "ocvr-render: image too large\n");
        return 1;
    }
    if (!o.planar) {
        platform::PixelBuffer::ScopedLock lock(frame);
        for (int y = 0; y < bgra.rows; ++y) {
            std::memcpy(lock.row(y), bgra.ptr(y), static_cast<size_t>(bgra.cols) * 4);
        }
    }

    std::string error;
    auto context = platform::GlContext::create(&error);
    if (context == nullptr) {
        std::fprintf(stderr, "ocvr-render: %s\n", error.c_str());
        return 1;
    }
    // The two-lens modes exist only once the stitching library has registered them.
    stitching::registerStitchingExpanders();
    // The window reads the drawable back on each present, into a buffer it keeps.
    std::vector<uint8_t> shown;
    bool shownOk = true;
    if (o.window) {
        context->setPresentCallback([&shown, &shownOk](platform::GlContext& c) {
            shownOk = c.readDrawable(shown).ok() && shownOk;
        });
    }
    ocvr_handle_t* handle = ocvr_open(context.get(), 3);
    if (handle == nullptr) {
        std::fprintf(stderr, "ocvr-render: the renderer did not open\n");
        return 1;
    }
    ocvr_set_camera_type(handle, o.cameraType);
    if (ocvr_set_mode(handle, o.mode, 1) != 1) {
        std::fprintf(stderr, "ocvr-render: expand mode %d could not be set\n", o.mode);
        ocvr_close(handle);
        return 1;
    }
    ocvr_reset_crop(handle);
    ocvr_set_display(handle, o.width, o.height);
    ocvr_set_input(handle, 1, bgra.cols, bgra.rows);
    ocvr_set_output(handle, o.cpuStitch ? 1 : 0, o.width, o.height);
    ocvr_parameter_all_t record{};
    ocvr_get_param_all(handle, &record);
    record.pan = o.havePan ? o.pan : record.pan;
    record.tilt = o.haveTilt ? o.tilt : record.tilt;
    record.zoom = o.haveZoom ? o.zoom : record.zoom;
    record.roll = o.haveRoll ? o.roll : record.roll;
    ocvr_set_param_all(handle, &record);
    if (o.effect >= 0) {
        ocvr_set_effectmode(handle, o.effect);
    }
    if (o.opticalFlow) {
        ocvr_set_optical_flow_stitch(handle, 1);
    }
    const auto setFrame = o.planar ? ocvr_set_frame_planar : ocvr_set_frame;
    setFrame(handle, 0, frame.get());

    cv::Mat readback(o.height, o.width, CV_8UC4);
    void* output = o.window ? nullptr : readback.data;
    platform::PixelBufferRef planes;
    if (o.cpuStitch) {
        planes = platform::PixelBuffer::create(o.width, o.height, platform::PixelFormat::YUV420P);
        if (planes == nullptr) {
            std::fprintf(stderr, "ocvr-render: output too large\n");
            ocvr_close(handle);
            return 1;
        }
        planes->lockBaseAddress();
    }
    const auto draw = [&] {
        return o.cpuStitch ? ocvr_render_planar(handle, planes.get())
                           : ocvr_render(handle, 0, output, nullptr, nullptr, o.show ? 1 : 0);
    };
    int rendered = draw();
    if (rendered == 1 && o.repeat > 1) {
        // The first render above builds the meshes and targets; the timed ones are the steady
        // state of a stream: each hands the frame over again and reads the result back.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < o.repeat && rendered == 1; ++i) {
            setFrame(handle, 0, frame.get());
            rendered = draw();
        }
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        if (rendered == 1) {
            std::printf("frames %d ms/frame %.3f\n", o.repeat, elapsed.count() / o.repeat);
        }
    }
    int status = 0;
    if (o.cpuStitch) {
        if (rendered == 1) {
            platform::YuvConversion::toBgra(*planes, readback.data, readback.step);
        }
        planes->unlockBaseAddress();
    }
    if (rendered == 1 && o.window) {
        // The drawable's rows run bottom up, RGBA.
        if (!shownOk || shown.size() != readback.total() * 4) {
            rendered = 0;
        } else {
            cv::Mat screen(o.height, o.width, CV_8UC4, shown.data());
            cv::flip(screen, readback, 0);
            cv::cvtColor(readback, readback, cv::COLOR_RGBA2BGRA);
        }
    }
    if (rendered != 1) {
        std::fprintf(stderr, "ocvr-render: the render failed\n");
        status = 1;
    } else if (!cv::imwrite(o.output, readback)) {
        std::fprintf(stderr, "ocvr-render: cannot write %s\n", o.output.c_str());
        status = 1;
    }
    if (status == 0 && !o.screen.empty()) {
        std::vector<uint8_t> rgba;
        {
            platform::GlContext::Scope scope(*context);
            if (!context->readDrawable(rgba).ok()) {
                status = 1;
            }
        }
        if (status == 0) {
            // The drawable's rows run bottom up.
            cv::Mat screen(o.height, o.width, CV_8UC4, rgba.data());
            cv::Mat upright;
            cv::flip(screen, upright, 0);
            cv::cvtColor(upright, upright, cv::COLOR_RGBA2BGRA);
            if (!cv::imwrite(o.screen, upright)) {
                std::fprintf(stderr, "ocvr-render: cannot write %s\n", o.screen.c_str());
                status = 1;
            }
        }
    }
    ocvr_close(handle);
    return status;
}
