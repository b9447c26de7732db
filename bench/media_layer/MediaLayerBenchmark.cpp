// Throughput of the media layer: frame-exact decoding to BGRA, H.264 encoding from BGRA,
// and JPEG stills. The decode clip is ZSS_BENCH_CLIP when set (scripts/bench hands in the clip
// it also times the ffmpeg tool on), else one written here with our own writer.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/media/JpegDecoder.h"
#include "platform/media/JpegEncoder.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/StreamDecoder.h"
#include "platform/media/VideoFrameReader.h"

namespace {

using namespace platform;
using namespace platform::media;

PixelBufferRef gradient(int width, int height, int seed) {
    auto frame = PixelBuffer::create(width, height);
    PixelBuffer::ScopedLock lock(frame);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x + 0] = static_cast<uint8_t>(x + seed);
            row[4 * x + 1] = static_cast<uint8_t>(y * 2 + seed);
            row[4 * x + 2] = static_cast<uint8_t>((x ^ y) + seed);
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

std::string benchClip(int width, int height) {
    if (const char* clip = std::getenv("ZSS_BENCH_CLIP"); clip && *clip) {
        return clip;
    }
    static std::map<int, std::string> made;
    auto& path = made[width];
    if (path.empty()) {
        path = "/tmp/zss-bench-" + std::to_string(getpid()) + "-" + std::to_string(width) + ".mp4";
        MovieWriterSettings settings;
        settings.width = width;
        settings.height = height;
        settings.preset = "ultrafast";
        MovieWriter writer;
        if (!writer.start(path, settings).ok()) {
            return {};
        }
        std::vector<PixelBufferRef> frames = {gradient(width, height, 0),
                                              gradient(width, height, 40)};
        for (int i = 0; i < 60; ++i) {
            (void)writer.appendVideoFrame(frames[i % 2], MediaTime{1001LL * i, 30000});
        }
        (void)writer.finish();
        std::atexit([] {
            for (auto& [w, p] : made) {
                unlink(p.c_str());
            }
        });
    }
    return path;
}

// Whole clip through the decoder alone (what the reader costs before conversion).
void BM_DecodeOnly(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const std::string clip = benchClip(width, width / 2);
    FrameHandle frame = makeFrame();
    int64_t frames = 0;
    for (auto _ : state) {
        StreamDecoder decoder;
        if (!decoder.open(clip, AVMEDIA_TYPE_VIDEO).ok()) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        while (decoder.next(frame.get()) == StreamDecoder::Result::Frame) {
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeOnly)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole clip, frames in order, each converted to BGRA.
void BM_DecodeToBgra(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const std::string clip = benchClip(width, width / 2);
    int64_t frames = 0;
    for (auto _ : state) {
        VideoFrameReader reader;
        if (!reader.open(clip).ok()) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        while (auto frame = reader.nextFrame()) {
            benchmark::DoNotOptimize(frame->buffer.get());
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeToBgra)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond)->UseRealTime();

// Exact seeks to frames spread over the clip (the frame strip's pattern of use).
void BM_SeekExactFrame(benchmark::State& state) {
    const std::string clip = benchClip(1920, 960);
    VideoFrameReader reader;
    if (!reader.open(clip).ok()) {
        state.SkipWithError("cannot open the clip");
        return;
    }
    int target = 0;
    for (auto _ : state) {
        target = (target + 23) % 50;
        (void)reader.seekToFrame(target);
        auto frame = reader.nextFrame();
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeekExactFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pictures to encode: ZSS_BENCH_ENCODE_FRAMES, when set, is a file of raw BGRA frames of
// the benchmark's size (scripts/bench has the ffmpeg tool write its own test pattern there and
// encodes the same file with it), read in order as the ffmpeg tool reads it; else two gradients
// taken in turn. x264's cost depends on the picture, so only the first is a comparison.
// The frames to encode: BGRA frames from ZSS_BENCH_ENCODE_FRAMES, or with planar YUV 4:2:0
// frames from ZSS_BENCH_ENCODE_PLANES (handed over as planar buffers, as the export's CPU stitch
// hands them); without the file two gradients.
class EncodeSource {
public:
    EncodeSource(int width, int height, bool planar = false)
        : planar_(planar),
          frameBytes_(planar ? static_cast<size_t>(width) * height * 3 / 2
                             : static_cast<size_t>(width) * height * 4) {
        const char* path =
            std::getenv(planar ? "ZSS_BENCH_ENCODE_PLANES" : "ZSS_BENCH_ENCODE_FRAMES");
        if (planar) {
            planes_ = PixelBuffer::create(width, height, PixelFormat::YUV420P);
            if (planes_) {
                planes_->setYuvColor(platform::YuvMatrix::BT709, platform::YuvRange::Limited);
            }
        }
        if (!path || !*path) {
            gradients_ = {gradient(width, height, 0), gradient(width, height, 9)};
            return;
        }
        file_ = std::fopen(path, "rb");
        if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) {
            return;
        }
        frames_ = static_cast<int>(static_cast<size_t>(std::ftell(file_)) / frameBytes_);
        bytes_.resize(frameBytes_);
    }
    ~EncodeSource() {
        if (file_) {
            std::fclose(file_);
        }
    }
    EncodeSource(const EncodeSource&) = delete;
    EncodeSource& operator=(const EncodeSource&) = delete;

    bool ok() const { return !gradients_.empty() || frames_ > 0; }
    // As many frames as scripts/bench has the ffmpeg tool encode.
    int frames() const { return gradients_.empty() ? frames_ : 120; }
    void rewind() {
        if (file_) {
            std::rewind(file_);
        }
    }
    Status append(MovieWriter& writer, int index, int width, int height) {
        const MediaTime time{1001LL * index, 30000};
        if (!gradients_.empty()) {
            return writer.appendVideoFrame(gradients_[static_cast<size_t>(index) % 2], time);
        }
        if (std::fread(bytes_.data(), 1, frameBytes_, file_) != frameBytes_) {
            return Status::Error("short read of the frames file");
        }
        if (planar_) {
            if (!planes_) {
                return Status::Error("no planar buffer");
            }
            {
                PixelBuffer::ScopedLock lock(planes_);
                const uint8_t* from = bytes_.data();
                for (int plane = 0; plane < 3; ++plane) {
                    const int w = planes_->widthOfPlane(plane);
                    for (int y = 0; y < planes_->heightOfPlane(plane); ++y, from += w) {
                        std::memcpy(planes_->planeBaseAddress(plane) +
                                        static_cast<size_t>(y) * planes_->bytesPerRowOfPlane(plane),
                                    from, static_cast<size_t>(w));
                    }
                }
            }
            return writer.appendVideoFrame(planes_, time);
        }
        return writer.appendVideoBytes(bytes_.data(), width, height, static_cast<size_t>(width) * 4,
                                       time);
    }

private:
    const bool planar_;
    const size_t frameBytes_;
    PixelBufferRef planes_;
    std::vector<PixelBufferRef> gradients_;
    std::FILE* file_ = nullptr;
    int frames_ = 0;
    std::vector<uint8_t> bytes_;
};

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// BGRA frames to H.264 (veryfast) to an MP4, conversion to YUV and start-up included. Reports
// frames per second and the CPU time per frame of all the process's threads (x264's included).
// ZSS_BENCH_ENCODE_OUTPUT keeps the movie there (scripts/bench reads its encoder settings back).
void BM_EncodeH264(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = width / 2;
    EncodeSource source(width, height, state.range(1) != 0);
    if (!source.ok()) {
        state.SkipWithError("cannot read ZSS_BENCH_ENCODE_FRAMES at this size");
        return;
    }
    const char* keep = std::getenv("ZSS_BENCH_ENCODE_OUTPUT");
    const std::string path = keep && *keep
                                 ? std::string(keep)
                                 : "/tmp/zss-bench-encode-" + std::to_string(getpid()) + ".mp4";
    int64_t count = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        source.rewind();
        const double cpuStart = processCpuMs();
        MovieWriterSettings settings;
        settings.width = width;
        settings.height = height;
        settings.preset = "veryfast";
        MovieWriter writer;
        if (!writer.start(path, settings).ok()) {
            state.SkipWithError("cannot start the writer");
            return;
        }
        for (int i = 0; i < source.frames(); ++i) {
            if (!source.append(writer, i, width, height).ok()) {
                state.SkipWithError("cannot encode a frame");
                return;
            }
        }
        (void)writer.finish();
        cpuMs += processCpuMs() - cpuStart;
        count += source.frames();
    }
    if (!keep || !*keep) {
        unlink(path.c_str());
    }
    state.SetItemsProcessed(count);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_frame"] = count > 0 ? cpuMs / static_cast<double>(count) : 0;
}
// Width, and 1 for frames handed over as planes.
BENCHMARK(BM_EncodeH264)
    ->Args({1920, 0})
    ->Args({3840, 0})
    ->Args({1920, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_JpegDecode(benchmark::State& state) {
    const int minWidth = static_cast<int>(state.range(0));
    std::vector<uint8_t> jpeg;
    JpegEncoder encoder;
    (void)encoder.encode(gradient(3840, 1920, 3), 95, JpegEncoder::Chroma::Half, jpeg);
    JpegDecoder decoder;
    for (auto _ : state) {
        PixelBufferRef picture;
        (void)decoder.decode(jpeg.data(), jpeg.size(), picture, minWidth, 0);
        benchmark::DoNotOptimize(picture.get());
    }
    state.SetItemsProcessed(state.iterations());
}
// Full size, and the scaled decode a thumbnail uses.
BENCHMARK(BM_JpegDecode)->Arg(0)->Arg(480)->Unit(benchmark::kMillisecond);

void BM_JpegEncode(benchmark::State& state) {
    auto frame = gradient(3840, 1920, 5);
    JpegEncoder encoder;
    std::vector<uint8_t> jpeg;
    for (auto _ : state) {
        (void)encoder.encode(frame, 100, JpegEncoder::Chroma::Full, jpeg);
        benchmark::DoNotOptimize(jpeg.data());
    }
    state.SetBytesProcessed(state.iterations() * 3840LL * 1920 * 4);
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);

}  // namespace
