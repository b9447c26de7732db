// Heap allocations per frame of the player's two frame paths, once warm (after the first frame):
// the export loop (source frame read, delegate call, encode, sound block, progress post) and
// frame delivery (the display notification and its 640 x 640 preview). Counted by a malloc hook
// that lives in this benchmark only; "thread" counts the calling thread (the export thread, or
// the delivering thread), "process" every thread (decoder and encoder threads included), and
// "own" those of the export thread that no media library frame (FFmpeg's demuxer, decoders,
// encoders) is on the stack of, classified from stacks taken over ten frames in the middle.

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/AtomYoutube.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"
#include "platform/media/MovieWriter.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<int64_t> gProcessAllocations{0};
thread_local int64_t tThreadAllocations = 0;

thread_local bool tClassify = false;
thread_local bool tInHook = false;
thread_local int64_t tOwnAllocations = 0;

// Whether a media library's code is on the current stack.
bool insideMediaLibrary() {
    void* frames[48];
    const int n = backtrace(frames, 48);
    for (int i = 0; i < n; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr) {
            const std::string_view file(info.dli_fname);
            for (const char* lib : {"libavcodec", "libavformat", "libavutil", "libswscale",
                                    "libswresample", "libx264", "libx265"}) {
                if (file.find(lib) != std::string_view::npos) {
                    return true;
                }
            }
        }
    }
    return false;
}

inline void counted() {
    gProcessAllocations.fetch_add(1, std::memory_order_relaxed);
    ++tThreadAllocations;
    if (tClassify && !tInHook) {
        tInHook = true;
        if (!insideMediaLibrary()) {
            ++tOwnAllocations;
        }
        tInHook = false;
    }
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
    counted();
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    counted();
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    counted();
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    counted();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    counted();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    counted();
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) {
        return 12;  // ENOMEM
    }
    *out = p;
    return 0;
}
}

namespace {

using platform::PixelBuffer;
using platform::PixelBufferRef;
using platform::media::MediaTime;

std::string clip() {
    static std::string path;
    if (!path.empty()) {
        return path;
    }
    path = "/tmp/zss-player-alloc-" + std::to_string(getpid()) + ".mp4";
    platform::media::MovieWriterSettings settings;
    settings.width = 640;
    settings.height = 640;
    settings.preset = "ultrafast";
    settings.videoTimescale = 30000;
    settings.frameDuration = {1000, 30000};
    settings.audio = true;
    settings.metadata = {{"title", "                                "}};
    platform::media::MovieWriter writer;
    if (!writer.start(path, settings).ok()) {
        return {};
    }
    auto frame = PixelBuffer::create(640, 640);
    for (int i = 0; i < 90; ++i) {
        {
            PixelBuffer::ScopedLock lock(frame);
            for (int y = 0; y < 640; ++y) {
                uint8_t* row = lock.row(y);
                for (int x = 0; x < 640 * 4; ++x) {
                    row[x] = static_cast<uint8_t>(x + y + i);
                }
            }
        }
        (void)writer.appendVideoFrame(frame, MediaTime{1000LL * i, 30000});
    }
    std::vector<int16_t> pcm(3 * 44100 * 2, 100);
    (void)writer.appendAudio(pcm.data(), 3 * 44100, MediaTime::zero());
    if (!writer.finish().ok()) {
        return {};
    }
    (void)media::AtomYoutube().modifyUdtaTagOpeImageAdjustCameraType(path, "ReRec", false, 1);
    return path;
}

// Hands back a fixed frame and the sound, as a page would, and notes the counters per frame.
class CountingDelegate : public media::MyAVPlayerDelegate {
public:
    explicit CountingDelegate(int w, int h) : pixels(static_cast<size_t>(w) * h * 4, 77) {
        threadAt.reserve(1024);
        processAt.reserve(1024);
    }
    static constexpr size_t kClassifyFrom = 40;
    static constexpr size_t kClassifyFrames = 10;
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player, MediaTime,
                                              const PixelBufferRef&, MediaTime,
                                              const PixelBufferRef&,
                                              const media::MyAVPlayerAudioRef& audio) override {
        tClassify = false;
        player.setRecBuffFrameTimeAudio(pixels.data(), MediaTime::zero(), audio);
        threadAt.push_back(tThreadAllocations);
        processAt.push_back(gProcessAllocations.load());
        if (threadAt.size() == kClassifyFrom + kClassifyFrames) {
            own = static_cast<double>(tOwnAllocations) / kClassifyFrames;
        }
        // Classifies from the end of frame kClassifyFrom to that of ten frames later.
        tClassify =
            threadAt.size() >= kClassifyFrom && threadAt.size() < kClassifyFrom + kClassifyFrames;
    }
    double own = -1;
    std::vector<uint8_t> pixels;
    std::vector<int64_t> threadAt;
    std::vector<int64_t> processAt;
};

double perFrame(const std::vector<int64_t>& at) {
    // From the end of the first frame (the second entry) to the last.
    if (at.size() < 3) {
        return -1;
    }
    return static_cast<double>(at.back() - at[1]) / static_cast<double>(at.size() - 2);
}

void BM_ExportAllocationsPerFrame(benchmark::State& state) {
    const std::string source = clip();
    if (source.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    double thread = 0, process = 0, own = 0;
    int64_t frames = 0;
    {
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before anything is counted
    }
    for (auto _ : state) {
        media::MyAVPlayer player;
        if (!player.openFileIndex(source, 0)) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        player.setOutputFile("/tmp/zss-player-alloc-out-" + std::to_string(getpid()) + ".mp4");
        player.setOutputSize(10);  // 640 x 360
        player.setOutputAudio(1);
        player.setTrimingStart(0);
        player.setTrimingEnd(2.9);
        auto delegate = std::make_shared<CountingDelegate>(640, 360);
        player.setDelegate(delegate);
        if (!player.startRec()) {
            state.SkipWithError("cannot prepare the export");
            return;
        }
        player.execRec();
        player.waitForRec();
        thread = perFrame(delegate->threadAt);
        process = perFrame(delegate->processAt);
        own = delegate->own;
        frames = static_cast<int64_t>(delegate->threadAt.size());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["allocs_per_frame_thread"] = thread;
    state.counters["allocs_per_frame_process"] = process;
    state.counters["allocs_per_frame_own"] = own;
}
BENCHMARK(BM_ExportAllocationsPerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DeliveryAllocationsPerFrame(benchmark::State& state) {
    media::MyAVPlayer player;
    PixelBufferRef frame = PixelBuffer::create(3840, 1920);
    int64_t seen = 0;
    // A frame hook that takes the frame and its time and lets them go, as the view's does.
    auto hook = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerDisplay, &player, [&](const platform::Notification& n) {
            auto buffer = n.userInfo.get(media::key::kPixBuff).object<PixelBuffer>();
            auto time = n.userInfo.get(media::key::kTime).object<MediaTime>();
            seen += buffer && time ? 1 : 0;
        });
    auto preview = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerImage, &player, [&](const platform::Notification& n) {
            benchmark::DoNotOptimize(n.userInfo.get(media::key::kImage).object<PixelBuffer>());
        });
    int64_t frameNo = 0;
    player.postNotificationBufTime(0, frame, MediaTime{0, 30000});  // the first frame warms up
    const int64_t before = tThreadAllocations;
    for (auto _ : state) {
        player.postNotificationBufTime(0, frame, MediaTime{1000 * ++frameNo, 30000});
    }
    state.counters["allocs_per_frame_thread"] =
        static_cast<double>(tThreadAllocations - before) / static_cast<double>(state.iterations());
    state.counters["frames_seen"] = static_cast<double>(seen);
}
BENCHMARK(BM_DeliveryAllocationsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
