#pragma once
// Reads a movie's first audio track as blocks of interleaved signed 16-bit PCM at a chosen rate
// and channel count (44,100 Hz stereo unless told otherwise), each with its presentation time
// from the asset's origin (see MediaAsset). A time range is cut to the exact sample.
// A block's samples stay valid until the next call; the buffer is reused, not reallocated.
// Thread rule: one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Status.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

struct AudioBlock {
    const int16_t* samples = nullptr;  // frameCount * channels values, interleaved
    int frameCount = 0;                // sample frames (one sample per channel)
    int channels = 0;
    int sampleRate = 0;
    MediaTime time;  // of the first sample frame, at timescale sampleRate
    size_t byteCount() const { return static_cast<size_t>(frameCount) * channels * 2; }
};

struct AudioReaderOptions {
    int sampleRate = 44100;
    int channels = 2;
};

class AudioSampleReader {
public:
    AudioSampleReader();
    ~AudioSampleReader();
    AudioSampleReader(const AudioSampleReader&) = delete;
    AudioSampleReader& operator=(const AudioSampleReader&) = delete;

    Status open(const std::string& path, const AudioReaderOptions& options = {});
    // Samples from start to start + duration (exclusive); an invalid duration reads to the end.
    Status setTimeRange(MediaTime start, MediaTime duration = MediaTime::invalid());

    // The next block, or nothing at the end of the range or on a failure (see status()).
    std::optional<AudioBlock> nextBlock();
    // Appends every remaining sample of the range to out; answers the sample frames added.
    int64_t readAll(std::vector<int16_t>& out);

    enum class State { Reading, Completed, Failed };
    State state() const;
    const Status& status() const;
    int sampleRate() const;
    int channels() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::media
