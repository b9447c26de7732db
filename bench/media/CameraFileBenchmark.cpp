// The camera file reader on a 4 GB sparse movie carrying ten minutes of motion data, and the
// metadata edits on 1 GB and 4 GB movies: time per call and the peak resident memory (the
// process's high-water mark, reset before each benchmark where the kernel allows it).
// Files go to $TMPDIR (a tmpfs such as /dev/shm keeps the disk out of the figures).

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "media/AtomYoutube.h"
#include "media/DvFileInfo.h"
#include "media/Mp4Builder.h"
#include "platform/Log.h"

namespace {

using mp4test::Bytes;

// VmHWM, which resetPeak() sets back to the current size; ru_maxrss where there is no /proc.
double peakRssMb() {
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) {
                std::fclose(f);
                return static_cast<double>(kb) / 1024.0;
            }
        }
        std::fclose(f);
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void resetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// ftyp, a sparse mdat of mdatBytes (64-bit size), then moov{video, audio, udta{camera boxes}}
// with 20 gyroscope and 20 accelerometer samples per frame, written straight into the box.
std::filesystem::path sparseMovie(const mp4test::ScratchDir& dir, const std::string& name,
                                  uint64_t mdatBytes, int frames) {
    using namespace mp4test;
    const uint32_t n = static_cast<uint32_t>(frames) * 20;
    Bytes pose;
    pose.reserve(4 + 2 * (16 + 24 * size_t{n}));
    be32(pose, 1);
    for (uint32_t type : {0u, 1u}) {
        for (uint32_t v : {type, 20u, 1u, n}) {
            be32(pose, v);
        }
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t v : {i % 7, 100u, 1000u - i % 5, 1000u, i % 3, 100u}) {
                be32(pose, v);
            }
        }
    }
    Bytes head = ftyp();
    be32(head, 1);
    type4(head, "mdat");
    be64(head, 16 + mdatBytes);
    const auto path = dir / name;
    writeFile(path, head);
    // The media data is a hole; only the boxes around it hold bytes.
    if (::truncate(path.c_str(), static_cast<off_t>(head.size() + mdatBytes)) != 0) {
        return {};
    }
    const Bytes tracks = cat({videoTrak("avc1", 3840, 1920, 30000, 1001), audioTrak()});
    const Bytes camera = cat({textBox(kInf, "TAVEN ZELMAR QX848RT"), u32Box("ufdm", 2)});
    Bytes headers;
    be32(headers, static_cast<uint32_t>(8 + tracks.size() + 8 + camera.size() + 8 + pose.size()));
    type4(headers, "moov");
    append(headers, tracks);
    be32(headers, static_cast<uint32_t>(8 + camera.size() + 8 + pose.size()));
    type4(headers, "udta");
    append(headers, camera);
    be32(headers, static_cast<uint32_t>(8 + pose.size()));
    type4(headers, "pose");
    FILE* f = std::fopen(path.c_str(), "ab");
    std::fwrite(headers.data(), 1, headers.size(), f);
    std::fwrite(pose.data(), 1, pose.size(), f);
    std::fclose(f);
    return path;
}

void BM_GetDvFileInfoFromFile_4GB(benchmark::State& state) {
    platform::Log::setSinkForTesting([](std::string_view) {});
    mp4test::ScratchDir dir;
    const int frames = 30 * 60 * 10;
    const auto path = sparseMovie(dir, "big.mp4", 4ull << 30, frames);
    int32_t gyroBytes = 0;
    for (auto _ : state) {
        media::dv_file_info info;
        const int result = media::GetDvFileInfoFromFile(path.c_str(), &info);
        benchmark::DoNotOptimize(result);
        gyroBytes = info.GyroBufferSize;
        media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
    }
    state.SetBytesProcessed(state.iterations() * gyroBytes);
    state.counters["pose_MB"] = gyroBytes / 1048576.0;
    state.counters["peak_rss_MB"] = peakRssMb();
    platform::Log::setSinkForTesting({});
}
BENCHMARK(BM_GetDvFileInfoFromFile_4GB)->Unit(benchmark::kMillisecond);

// range(0): the movie's size in GB; range(1): 0 the spherical box (grows the video track, so
// the tail of the movie box moves), 1 the frame-duration patch (in place).
void BM_MetadataEdit(benchmark::State& state) {
    platform::Log::setSinkForTesting([](std::string_view) {});
    mp4test::ScratchDir dir;
    const uint64_t bytes = static_cast<uint64_t>(state.range(0)) << 30;
    const auto path = sparseMovie(dir, "edit.mp4", bytes, 30 * 60);
    media::AtomYoutube atoms;
    bool ok = true;
    uint64_t duration = 1001;
    resetPeak();
    const double before = peakRssMb();
    for (auto _ : state) {
        if (state.range(1) == 0) {
            ok = ok && atoms.addUuidTag(path).ok();
        } else {
            duration = duration == 1001 ? 1000 : 1001;  // a real change each time
            ok = ok && atoms.modifySTTSTagDuration(path, duration).ok();
        }
    }
    if (!ok) {
        state.SkipWithError("an edit failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_growth_MB"] = peakRssMb() - before;
    platform::Log::setSinkForTesting({});
}
BENCHMARK(BM_MetadataEdit)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"GB", "inPlace"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
