// The merge dialog's two jobs without the dialog: a time-lapse of camera-sized stills (5760 x 2880
// encoded at 3840 x 1920) and a join of three camera clips with their motion samples merged and
// written. Time per job, stills or megabytes per second, and the process's peak resident memory
// (which only grows across the run, so read it against the first job of each kind).
// Files go to $TMPDIR (a tmpfs such as /dev/shm keeps the disk out of the figures).

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fixtures/CameraClips.h"
#include "media/AtomYoutube.h"
#include "media/CameraMovieCopy.h"
#include "media/DvFileInfo.h"
#include "output/CombinePoseMerge.h"
#include "output/TimeLapseJob.h"
#include "platform/MainQueue.h"
#include "platform/media/JpegEncoder.h"

namespace {

namespace fs = std::filesystem;

double maxRssMb() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A folder of this run's files, removed when the run ends.
class Scratch {
public:
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        dir_ = fs::path(tmp ? tmp : "/tmp") / ("zss-combine-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(dir_, error);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

fs::path scratch() {
    static const Scratch folder;
    return folder.dir();
}

// One camera-sized still, listed as many times as the job needs (each is decoded afresh).
std::string bigStill() {
    static const std::string path = [] {
        const std::string p = (scratch() / "still.jpg").string();
        fixtures::ClipRecipe recipe;
        recipe.width = 5760;
        recipe.height = 2880;
        recipe.cameraType = 3;
        if (!fixtures::writeCameraStill(p, recipe).ok()) {
            return std::string();
        }
        return p;
    }();
    return path;
}

void BM_TimeLapse(benchmark::State& state) {
    const std::string still = bigStill();
    if (still.empty()) {
        state.SkipWithError("cannot write the still");
        return;
    }
    const std::vector<std::string> stills(static_cast<size_t>(state.range(0)), still);
    const std::string movie = (scratch() / "CreateVideo.mp4").string();
    output::TimeLapseJob job;
    for (auto _ : state) {
        int code = 0;
        job.imagesToMovieOutput(stills, movie, {nullptr, [&code](int c) { code = c; }});
        while (code == 0) {
            platform::MainQueue::runFor(std::chrono::milliseconds(5));
        }
        if (code != output::TimeLapseJob::kWritten) {
            state.SkipWithError("the time-lapse failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["stills/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
    state.counters["maxRSS_MB"] = maxRssMb();
    fs::remove(movie);
}
BENCHMARK(BM_TimeLapse)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// Three clips of `frames` frames at 1920 x 960 with one motion sample a frame.
std::vector<std::string> clips(int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < 3; ++i) {
        const std::string p =
            (scratch() / ("clip" + std::to_string(frames) + "-" + std::to_string(i) + ".mp4"))
                .string();
        if (!fs::exists(p)) {
            fixtures::ClipRecipe recipe;
            recipe.width = 1920;
            recipe.height = 960;
            recipe.frames = frames;
            recipe.cameraType = 3;
            recipe.pose = true;
            recipe.audio = true;
            if (!fixtures::writeCameraMovie(p, recipe).ok()) {
                return {};
            }
        }
        out.push_back(p);
    }
    return out;
}

void BM_Join(benchmark::State& state) {
    const auto sources = clips(static_cast<int>(state.range(0)));
    if (sources.empty()) {
        state.SkipWithError("cannot write the clips");
        return;
    }
    uint64_t bytes = 0;
    for (const auto& s : sources) {
        bytes += fs::file_size(s);
    }
    const std::string movie = (scratch() / "JoinVideo.mp4").string();
    for (auto _ : state) {
        output::CombinePoseMerge merge;
        for (const auto& s : sources) {
            media::dv_file_info info;
            if (media::GetDvFileInfoFromFile(s.c_str(), &info) != media::kDvFileMovie) {
                merge.disable();
                continue;
            }
            merge.addGyroDataLength(info.GyroBuffer, static_cast<size_t>(info.GyroBufferSize));
            media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
        }
        media::CameraMovieCopy copy;
        media::AtomYoutube atoms;
        const auto pose = merge.makeGyroData();
        if (!copy.join(sources, movie).ok() || !pose ||
            !atoms.addSverPoseTagTverOpePose(movie, "1.8.0.0", "JoinVideo", *pose).ok()) {
            state.SkipWithError("the join failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["input_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["maxRSS_MB"] = maxRssMb();
    fs::remove(movie);
}
BENCHMARK(BM_Join)->Arg(150)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
