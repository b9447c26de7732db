// The camera file reader on a 4 GB sparse movie carrying ten minutes of motion data, and the
// metadata edits on a 1 GB movie: time per call and the process's peak resident memory.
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

double peakRssMb() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// ftyp, a sparse mdat of mdatBytes (64-bit size), then moov{video, audio, udta{camera boxes}}.
std::filesystem::path sparseMovie(const mp4test::ScratchDir& dir, const std::string& name,
                                  uint64_t mdatBytes, int frames) {
    using namespace mp4test;
    std::vector<Sample> gyro(static_cast<size_t>(frames) * 20, Sample{{1, 100, -2, 100, 3, 100}});
    std::vector<Sample> accl(gyro.size(), Sample{{0, 1, -1000, 1000, 0, 1}});
    const Bytes pose = poseBlock(20, 1, {gyro, accl}, {0, 1});
    const Bytes moov = box("moov", cat({videoTrak("avc1", 3840, 1920, 30000, 1001), audioTrak(),
                                        box("udta", cat({textBox(kInf, "TAVEN ZELMAR QX848RT"),
                                                         u32Box("ufdm", 2), box("pose", pose)}))}));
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
    FILE* f = std::fopen(path.c_str(), "ab");
    std::fwrite(moov.data(), 1, moov.size(), f);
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

void BM_MetadataEdit_1GB(benchmark::State& state) {
    platform::Log::setSinkForTesting([](std::string_view) {});
    mp4test::ScratchDir dir;
    const auto path = sparseMovie(dir, "edit.mp4", 1ull << 30, 30 * 60);
    media::AtomYoutube atoms;
    bool ok = true;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            ok = ok && atoms.addUuidTag(path).ok();  // grows the video track
        } else {
            ok = ok && atoms.modifySTTSTagDuration(path, 1001 + (state.iterations() & 1)).ok();
        }
    }
    if (!ok) {
        state.SkipWithError("an edit failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(1ull << 30));
    state.counters["peak_rss_MB"] = peakRssMb();
    platform::Log::setSinkForTesting({});
}
BENCHMARK(BM_MetadataEdit_1GB)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
