// player-export-bench: the whole export of a dual-fisheye movie through the player (decode ahead,
// the page's render through the renderer, convert and encode with H.264 veryfast, the camera's
// boxes) against ffmpeg's v360 to equirectangular with libx264 veryfast on the same clip, in one
// run. Prints one line: frames, frames per second of each, the ratio, and the peak memory of
// each (ours: this process's high-water mark over the export; ffmpeg's: its child's maximum),
// then where our time goes and the CPU time of each side (user + system, all threads), which
// holds better than the wall time on a machine shared with other work. A last line runs ffmpeg
// again at the mean bit rate of our movie: the export's bit rate is fixed by the output size,
// ffmpeg's default (constant quality) spends fewer bits, and the encoder's work grows with them.
//   player-export-bench [--clip FILE] [--frames N] [--size WxH] [--mode M] [--camera-type T]
//                       [--effect E] [--work DIR] [--bgra] [--turning]
// Frames travel as planes (stitched on the CPU where the renderer can) unless --bgra asks for
// the passes and BGRA frames throughout. --turning gives a copy of the clip (--frames N of them)
// the camera's boxes with motion data of a camera turning steadily, and each frame the
// stabiliser's turn and rolling-shutter rows from it, as the viewer page applies them.
// Without --clip a 3840 x 1920 dual-fisheye clip of N frames (default 90) is made with ffmpeg.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/CameraClips.h"
#include "media/AtomYoutube.h"
#include "media/MyAVPlayer.h"
#include "media/MyGyroData.h"
#include "media/OutputSizeTable.h"
#include "platform/GlContext.h"
#include "platform/HeapPolicy.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "renderer/ocvr.h"
#include "stitching/StitchingExpanders.h"

namespace {

using platform::PixelBufferRef;
using platform::media::MediaTime;

struct Options {
    std::string clip;
    std::string work = "/tmp";
    int frames = 90;
    int width = 3840;
    int height = 1920;
    int mode = 22;
    int cameraType = 3;
    int effect = 3;
    bool planar = true;  // --bgra: every frame through the passes, as BGRA
    bool turning = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bgra") {
            o.planar = false;
            continue;
        }
        if (arg == "--turning") {
            o.turning = true;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) {
            return false;
        }
        ++i;
        if (arg == "--clip") {
            o.clip = value;
        } else if (arg == "--frames") {
            o.frames = std::atoi(value);
        } else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &o.width, &o.height) != 2) {
                return false;
            }
        } else if (arg == "--mode") {
            o.mode = std::atoi(value);
        } else if (arg == "--camera-type") {
            o.cameraType = std::atoi(value);
        } else if (arg == "--effect") {
            o.effect = std::atoi(value);
        } else if (arg == "--work") {
            o.work = value;
        } else {
            return false;
        }
    }
    return o.frames > 1 && o.width > 0 && o.height > 0;
}

double cpuSeconds(const struct rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// This process's CPU time so far, every thread.
double ownCpuSeconds() {
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

// Runs a command line through /bin/sh; answers its exit status, its peak memory in MB and its
// CPU time.
int run(const std::string& command, double* peakMb, double* seconds, double* cpu = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (seconds) {
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (peakMb) {
        *peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    if (cpu) {
        *cpu = cpuSeconds(usage);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double highWaterMb() {
    double mb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) {
                mb = static_cast<double>(kb) / 1024.0;
            }
        }
        std::fclose(f);
    }
    return mb;
}

// A figure of the process's memory now, in MB, from /proc/self/status.
double statusMb(const char* field) {
    double mb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::strncmp(line, field, length) == 0 &&
                std::sscanf(line + length, ": %ld kB", &kb) == 1) {
                mb = static_cast<double>(kb) / 1024.0;
            }
        }
        std::fclose(f);
    }
    return mb;
}

// All resident pages, and the anonymous ones alone (the heap, the driver's buffers; not the
// libraries' code, which the GL driver's compiler pages in when it first builds a program).
double residentMb() {
    return statusMb("VmRSS");
}
double anonymousMb() {
    return statusMb("RssAnon");
}

// Waits (at most ten seconds) until the resident memory stays within a megabyte for half a
// second, running the main queue meanwhile.
void settleResident() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    double last = residentMb();
    int steady = 0;
    while (steady < 5 && std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 20; ++i) {
            platform::MainQueue::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double now = residentMb();
        steady = std::abs(now - last) < 1.0 ? steady + 1 : 0;
        last = now;
    }
}

void resetHighWater() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Renders each source frame at the output size, as the viewer page's export does: with planar
// frames, on the CPU into the player's planes where the renderer can, else through the passes
// with a read-back, which it hands to the player.
class RenderingDelegate : public media::MyAVPlayerDelegate {
public:
    RenderingDelegate(ocvr_handle_t* handle, int width, int height, bool planar, bool turning)
        : handle_(handle),
          pixels_(static_cast<size_t>(width) * height * 4),
          planar_(planar),
          turning_(turning) {}
    bool myPlayerWantsPlanarRecFrames(media::MyAVPlayer&) override { return planar_; }
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player, MediaTime,
                                              const PixelBufferRef& buf1, MediaTime,
                                              const PixelBufferRef&,
                                              const media::MyAVPlayerAudioRef& audio) override {
        const auto begin = std::chrono::steady_clock::now();
        if (frames == 0) {
            firstFrameSeconds = std::chrono::duration<double>(begin - started).count();
        }
        if (turning_) {
            applyMotion(player, frames);
        }
        PixelBufferRef planes;
        if (buf1 && buf1->isPlanar()) {
            ocvr_set_frame_planar(handle_, 0, buf1.get());
            planes = player.recPlanarOutputBuffer();
            bool drawn = false;
            if (planes) {
                platform::PixelBuffer::ScopedLock lock(planes);
                drawn = ocvr_render_planar(handle_, planes.get()) == 1;
            }
            if (!drawn) {
                planes = nullptr;
            }
        } else {
            ocvr_set_frame(handle_, 0, buf1.get());
        }
        if (planes) {
            ++cpuFrames;
        } else if (ocvr_render(handle_, 0, pixels_.data(), nullptr, nullptr, 0) != 1) {
            ++failures;
        }
        const auto rendered = std::chrono::steady_clock::now();
        if (planes) {
            player.setRecPlanarBuffFrameTimeAudio(planes, MediaTime::zero(), audio);
        } else {
            player.setRecBuffFrameTimeAudio(pixels_.data(), MediaTime::zero(), audio);
        }
        // The first frame builds the programs; the steady render time leaves it out.
        if (frames > 0) {
            renderSeconds += std::chrono::duration<double>(rendered - begin).count();
        } else {
            firstRenderSeconds = std::chrono::duration<double>(rendered - begin).count();
        }
        ++frames;
    }
    int frames = 0;
    int failures = 0;
    int cpuFrames = 0;
    std::chrono::steady_clock::time_point started;
    double firstFrameSeconds = 0;
    double firstRenderSeconds = 0;
    double renderSeconds = 0;

private:
    // The frame's turn and rolling-shutter rows from the movie's motion data.
    void applyMotion(media::MyAVPlayer& player, int frame) {
        float quat[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        float shift[3] = {0.0f, 0.0f, 0.0f};
        player.getRotateQuaternionPosQuatShift(0, frame, quat, shift);
        const ocvr_stabilize_data_t data{quat[0],  quat[1],  quat[2], quat[3],
                                         shift[0], shift[1], shift[2]};
        ocvr_set_stabilize_data(handle_, &data);
        const std::unique_ptr<float[]> rows = player.getRollingShutterGyroPos(0, frame);
        for (int i = 0; i < kRows; ++i) {
            rows_[i] = rows ? ocvr_vector3{rows[3 * i], rows[3 * i + 1], rows[3 * i + 2]}
                            : ocvr_vector3{0, 0, 0};
        }
        ocvr_set_rolling_shutter_data(handle_, rows_);
    }

    static constexpr int kRows = 20;
    ocvr_handle_t* handle_;
    std::vector<uint8_t> pixels_;
    bool planar_;
    bool turning_;
    ocvr_vector3 rows_[kRows] = {};
};

int outputSizeIndex(int width, int height) {
    for (int i = 0; i < 16; ++i) {
        int32_t w = 0, h = 0;
        media::OutputSizeTable::getImageSizeWidthHeight(i, &w, &h);
        if (w == width && h == height) {
            return i;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // As the application starts.
    platform::HeapPolicy::applyForFrames();
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: player-export-bench [--clip FILE] [--frames N] [--size WxH] "
                     "[--mode M] [--camera-type T] [--effect E] [--work DIR] [--bgra]\n");
        return 2;
    }
    const int sizeIndex = outputSizeIndex(o.width, o.height);
    if (sizeIndex < 0) {
        std::fprintf(stderr, "player-export-bench: %dx%d is not an output size\n", o.width,
                     o.height);
        return 2;
    }
    platform::Log::setSinkForTesting([](std::string_view) {});
    const std::string tag = std::to_string(::getpid());
    const std::string clip = o.clip.empty() ? o.work + "/zss-export-bench-" + tag + ".mp4" : o.clip;
    if (o.clip.empty()) {
        const std::string make =
            "ffmpeg -v error -y -f lavfi -i testsrc2=s=3840x1920:r=30 -frames:v " +
            std::to_string(o.frames) +
            " -vf v360=input=e:output=dfisheye:w=3840:h=1920 -c:v libx264 -preset veryfast -g 30 "
            "-pix_fmt yuv420p " +
            clip;
        if (run(make, nullptr, nullptr) != 0) {
            std::fprintf(stderr, "player-export-bench: ffmpeg could not make the clip\n");
            return 1;
        }
    }
    // The player opens camera movies only; a turning camera's motion data goes on a copy.
    const std::string turningClip = o.work + "/zss-export-bench-turning-" + tag + ".mp4";
    const std::string& movie = o.turning ? turningClip : clip;
    if (o.turning) {
        std::error_code copied;
        std::filesystem::copy_file(clip, turningClip,
                                   std::filesystem::copy_options::overwrite_existing, copied);
        fixtures::ClipRecipe recipe;
        recipe.cameraType = 3;
        recipe.vrMode = 2;
        recipe.frames = o.frames;
        recipe.pose = true;
        recipe.poseTurnDegPerSecond = {6.0, 9.0, 4.0};
        if (copied || !fixtures::writeCameraBoxes(turningClip, recipe).ok()) {
            std::fprintf(stderr, "player-export-bench: cannot give the clip motion data\n");
            return 1;
        }
    } else if (!media::AtomYoutube()
                    .modifyUdtaTagOpeImageAdjustCameraType(clip, "ReRec", false, 3)
                    .ok()) {
        std::fprintf(stderr, "player-export-bench: cannot mark the clip as a camera movie\n");
        return 1;
    }

    std::string error;
    auto context = platform::GlContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "player-export-bench: %s\n", error.c_str());
        return 1;
    }
    stitching::registerStitchingExpanders();
    ocvr_handle_t* handle = ocvr_open(context.get(), 3);
    if (!handle) {
        std::fprintf(stderr, "player-export-bench: the renderer did not open\n");
        return 1;
    }
    ocvr_set_camera_type(handle, o.cameraType);
    ocvr_set_mode(handle, o.mode, 1);
    ocvr_reset_crop(handle);
    ocvr_set_display(handle, o.width, o.height);
    ocvr_set_output(handle, 1, o.width, o.height);
    if (o.effect >= 0) {
        ocvr_set_effectmode(handle, o.effect);
    }

    const std::string ours = o.work + "/zss-export-bench-ours-" + tag + ".mp4";
    const std::string theirs = o.work + "/zss-export-bench-ffmpeg-" + tag + ".mp4";
    double oursSeconds = 0, oursPeak = 0, oursCpu = 0;
    int rendered = 0, failures = 0, cpuFrames = 0;
    double prepareSeconds = 0, firstFrame = 0, firstRender = 0, steadyRender = 0;
    double durationSeconds = 0;
    double residentBefore = 0, residentAfter = 0, residentTrimmed = 0;
    double anonymousBefore = 0, anonymousTrimmed = 0;
    {
        media::MyAVPlayer player;
        if (!player.openFileIndex(movie, 0)) {
            std::fprintf(stderr, "player-export-bench: the player cannot open the clip\n");
            return 1;
        }
        // As a user would: the movie is open and ready before the export starts.
        const auto readyBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player.getStatus(0) != 1 && std::chrono::steady_clock::now() < readyBy) {
            platform::MainQueue::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The player's display decodes ahead of the shown frame once it is open; the memory
        // before the export is taken once that has settled (as after the export, when the display
        // starts again), or the display's own queue would count as the export's.
        settleResident();
        ocvr_set_input(handle, 1, player.getWidth(0), player.getHeight(0));
        player.setOutputFile(ours);
        player.setOutputSize(sizeIndex);
        player.setOutputAudio(0);
        player.setTrimingStart(0);
        durationSeconds = player.getDuration(0);
        player.setTrimingEnd(durationSeconds);
        if (o.turning) {
            if (const auto gyro = player.getGyroBuffer(0)) {
                gyro->setEnable(true);
                gyro->setEnableRollingShutter(true);
            } else {
                std::fprintf(stderr, "player-export-bench: the clip's motion data was not read\n");
                return 1;
            }
        }
        auto delegate =
            std::make_shared<RenderingDelegate>(handle, o.width, o.height, o.planar, o.turning);
        player.setDelegate(delegate);
        platform::MainQueue::drain();
        residentBefore = residentMb();
        anonymousBefore = anonymousMb();
        resetHighWater();
        const double cpuBefore = ownCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        delegate->started = start;
        if (!player.startRec()) {
            std::fprintf(stderr, "player-export-bench: the export could not be prepared\n");
            return 1;
        }
        prepareSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        player.execRec();
        player.waitForRec();
        oursSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        oursCpu = ownCpuSeconds() - cpuBefore;
        oursPeak = highWaterMb();
        rendered = delegate->frames;
        failures = delegate->failures;
        cpuFrames = delegate->cpuFrames;
        firstFrame = delegate->firstFrameSeconds;
        firstRender = delegate->firstRenderSeconds;
        steadyRender = delegate->renderSeconds;
        platform::MainQueue::drain();
        // The export is over as the page ends it (record mode off); the movie stays open.
        ocvr_enable_output(handle, 0);
        settleResident();
        residentAfter = residentMb();
        // What of it the heap holds free (returned to the system by a trim), and what is live.
        ::malloc_trim(0);
        residentTrimmed = residentMb();
        anonymousTrimmed = anonymousMb();
    }
    // With the movie closed too (the player's pools and threads gone).
    ::malloc_trim(0);
    const double residentClosed = residentMb();
    ocvr_close(handle);

    double theirsSeconds = 0, theirsPeak = 0, theirsCpu = 0;
    const std::string v360 = "ffmpeg -v error -y -i " + clip +
                             " -vf v360=input=dfisheye:output=e:w=" + std::to_string(o.width) +
                             ":h=" + std::to_string(o.height) +
                             " -c:v libx264 -preset veryfast -an " + theirs;
    const int ffmpegStatus = run(v360, &theirsPeak, &theirsSeconds, &theirsCpu);
    std::error_code ec;
    const auto oursBytes = std::filesystem::file_size(ours, ec);
    const double oursBitRate =
        !ec && durationSeconds > 0 ? 8.0 * static_cast<double>(oursBytes) / durationSeconds : 0.0;
    double sameRateSeconds = 0, sameRateCpu = 0;
    int sameRateStatus = -1;
    if (oursBitRate > 0) {
        sameRateStatus = run(v360 + " -b:v " + std::to_string(std::llround(oursBitRate)), nullptr,
                             &sameRateSeconds, &sameRateCpu);
    }
    std::filesystem::remove(ours, ec);
    std::filesystem::remove(theirs, ec);
    if (o.clip.empty()) {
        std::filesystem::remove(clip, ec);
    }
    if (o.turning) {
        std::filesystem::remove(turningClip, ec);
    }
    if (ffmpegStatus != 0 || rendered == 0) {
        std::fprintf(stderr, "player-export-bench: an export failed (ffmpeg %d, frames %d)\n",
                     ffmpegStatus, rendered);
        return 1;
    }
    const double oursFps = rendered / oursSeconds;
    const double theirsFps = rendered / theirsSeconds;
    std::printf(
        "export %dx%d frames %d%s: player %.2f fps peak %.0f MB | ffmpeg v360+libx264 %.2f fps "
        "peak %.0f MB | ratio %.2f%s\n",
        o.width, o.height, rendered, o.turning ? " (motion data turns every frame)" : "", oursFps,
        oursPeak, theirsFps, theirsPeak, oursFps / theirsFps, failures ? " (renders failed)" : "");
    // Where our time goes: the export's preparation, the wait for the first frame (decoding), the
    // first render (targets and programs made, their memory touched the first time) and the
    // steady render (upload, passes, read-back) of the later frames.
    std::printf(
        "    prepared in %.2f s, first frame after %.2f s, first render %.2f s, render %.1f ms per "
        "frame; %d of %d frames stitched on the CPU into planes\n",
        prepareSeconds, firstFrame, firstRender,
        rendered > 1 ? 1000.0 * steadyRender / (rendered - 1) : 0.0, cpuFrames, rendered);
    std::printf(
        "    CPU: player %.1f s (%.0f ms per frame), ffmpeg %.1f s (%.0f ms per frame), ratio "
        "%.2f\n",
        oursCpu, 1000.0 * oursCpu / rendered, theirsCpu, 1000.0 * theirsCpu / rendered,
        oursCpu > 0 ? theirsCpu / oursCpu : 0.0);
    std::printf(
        "    memory: %.0f MB resident before the export, %.0f MB once it ended (%+.0f MB), %.0f MB "
        "with the heap's free memory returned (%+.0f MB), the movie still open; %.0f MB once "
        "the movie closed (%+.0f MB); anonymous %.0f MB before, %.0f MB after (%+.0f MB)\n",
        residentBefore, residentAfter, residentAfter - residentBefore, residentTrimmed,
        residentTrimmed - residentBefore, residentClosed, residentClosed - residentBefore,
        anonymousBefore, anonymousTrimmed, anonymousTrimmed - anonymousBefore);
    if (sameRateStatus == 0 && sameRateSeconds > 0) {
        std::printf(
            "    ffmpeg at our mean bit rate (%.1f Mbit/s): %.2f fps, CPU %.1f s; ratio %.2f, CPU "
            "ratio %.2f\n",
            oursBitRate / 1e6, rendered / sameRateSeconds, sameRateCpu,
            oursFps / (rendered / sameRateSeconds), oursCpu > 0 ? sameRateCpu / oursCpu : 0.0);
    }
    return 0;
}
