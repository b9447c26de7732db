// The camera's XML file list: parse time against the list's size for a list whose records never
// close (the camera's answer cut off), one cut in its last record, and the same records closed.
// Time per byte should stay flat as the list grows.

#include <benchmark/benchmark.h>

#include <string>

#include "camera/files/QFFileListParser.h"
#include "camera/files/QFURL.h"
#include "platform/Log.h"

namespace {

enum class Shape { Unclosed, CutInTheLast, Closed };

std::string makeList(int records, Shape shape) {
    std::string body = "<?xml version=\"1.0\"?>\n<LIST><ALLFile>";
    for (int i = 0; i < records; ++i) {
        body += "<File><NAME>DCIM\\100\\F" + std::to_string(i) + ".JPG</NAME><FPATH>/DCIM/100/F" +
                std::to_string(i) + ".JPG</FPATH><SIZE>123456</SIZE><TIMECODE>1380677834" +
                "</TIMECODE>";
        if (shape != Shape::Unclosed) {
            body += "</File>";
        }
    }
    if (shape == Shape::CutInTheLast) {
        body += "<File><NAME>DCIM\\100\\CUT.JPG</NAME><FPA";
    } else if (shape == Shape::Closed) {
        body += "</ALLFile></LIST>";
    }
    return body;
}

void parseList(benchmark::State& state, Shape shape) {
    platform::Log::setSinkForTesting([](std::string_view) {});
    const std::string body = makeList(static_cast<int>(state.range(0)), shape);
    const auto url = QFURL::parse("http://127.0.0.1/?cmd=filelist");
    size_t records = 0;
    for (auto _ : state) {
        auto result = QFFileListParser::parse(body, *url, 2);
        records = result.files.size();
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["KB"] = static_cast<double>(body.size()) / 1024.0;
    state.counters["records"] = static_cast<double>(records);
    platform::Log::setSinkForTesting({});
}

void BM_FileListUnclosedRecords(benchmark::State& state) {
    parseList(state, Shape::Unclosed);
}
void BM_FileListCutInTheLastRecord(benchmark::State& state) {
    parseList(state, Shape::CutInTheLast);
}
void BM_FileListClosed(benchmark::State& state) {
    parseList(state, Shape::Closed);
}
BENCHMARK(BM_FileListUnclosedRecords)->RangeMultiplier(4)->Range(1 << 10, 1 << 16);
BENCHMARK(BM_FileListCutInTheLastRecord)->RangeMultiplier(4)->Range(1 << 10, 1 << 16);
BENCHMARK(BM_FileListClosed)->RangeMultiplier(4)->Range(1 << 10, 1 << 16);

}  // namespace
