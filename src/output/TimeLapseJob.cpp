/*
 * Turns a list of stills into a movie by decoding and appending them one at a time on a serial
 * queue. Each call takes the next job number, and a stop raises a limit that a waiting or running
 * job compares its number with. A run checks its input before the writer starts; from then on,
 * each early way out of the loop cancels the writer. The run's code decides the report: 1 or -1 is
 * posted to the main queue, while 0, a stopped job, is dropped.
 */
#include "output/TimeLapseJob.h"

#include <filesystem>
#include <system_error>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/media/JpegDecoder.h"
#include "platform/media/MovieWriter.h"

namespace output {

namespace {

using platform::media::MediaTime;

// True when the output names one of the stills (the same file, however it is spelled).
bool outputIsAnInput(const std::vector<std::string>& stills, const std::string& output) {
    // An output that does not exist yet cannot be a still. A still that cannot be compared, say
    // because it is missing, counts as different here, and its decoding fails later.
    std::error_code error;
    if (!std::filesystem::exists(output, error)) {
        return false;
    }
    for (const std::string& still : stills) {
        if (std::filesystem::equivalent(still, output, error)) {
            return true;
        }
    }
    return false;
}

}  // namespace

TimeLapseJob::TimeLapseJob() = default;

TimeLapseJob::~TimeLapseJob() {
    stop();
    // The queue member then finishes the job in hand before the rest goes.
}

TimeLapseJob::Size TimeLapseJob::clipMaxSize(int width, int height) {
    Size size{width, height};
    // The shape tests use 64 bits because 16 * h could overflow an int. Comparing products also
    // avoids rounding: 5760 x 2880 meets w == 2 * h and becomes 3840 x 1920, while 4000 x 3000
    // reaches the last case and becomes 2880 x 2160.
    const int64_t w = width;
    const int64_t h = height;
    if (w == h) {
        if (w > 2880) {
            size = {2880, 2880};
        }
    } else if (w == 2 * h) {
        if (w > 3840 || h > 1920) {
            size = {3840, 1920};
        }
    } else if (9 * w == 16 * h) {
        if (w > 3840 || h > 2160) {
            size = {3840, 2160};
        }
    } else if (w > 2880 || h > 2160) {
        size = {2880, 2160};
    }
    // Clearing the lowest bit rounds down: 1001 becomes 1000, and 1 becomes 0, which run() then
    // refuses.
    size.width &= ~1;
    size.height &= ~1;
    return size;
}

std::vector<platform::media::MetadataItem> TimeLapseJob::reservedUserData() {
    const std::string room(32, ' ');
    return {{"title", room},     {"description", room}, {"location", room},
            {"copyright", room}, {"author", room},      {"comment", room}};
}

void TimeLapseJob::imagesToMovieOutput(std::vector<std::string> stills, std::string output,
                                       Reports reports) {
    // The number is taken here, not on the queue, so a stop made while the job still waits covers
    // it.
    const uint64_t job = queued_++;
    queue_.async([this, job, stills = std::move(stills), output = std::move(output),
                  reports = std::move(reports)] {
        const int code = run(job, stills, output, reports);
        if (code != 0 && reports.finished) {
            platform::MainQueue::async([finished = reports.finished, code] { finished(code); });
        }
    });
}

int TimeLapseJob::run(uint64_t job, const std::vector<std::string>& stills,
                      const std::string& output, const Reports& reports) {
    if (stills.empty()) {
        return kFailed;
    }
    if (outputIsAnInput(stills, output)) {
        platform::Log::format("TimeLapseJob: the output %s is one of the stills", output.c_str());
        return kFailed;
    }
    platform::media::JpegDecoder decoder;
    platform::PixelBufferRef frame;
    if (const auto status = decoder.decodeFile(stills[0], frame); !status.ok()) {
        platform::Log::format("TimeLapseJob: %s: %s", stills[0].c_str(), status.message().c_str());
        return kFailed;
    }
    const Size size = clipMaxSize(frame->width(), frame->height());
    if (size.width < 2 || size.height < 2) {
        platform::Log::format("TimeLapseJob: %s is too small for a movie", stills[0].c_str());
        return kFailed;
    }

    platform::media::MovieWriterSettings settings;
    settings.width = size.width;
    settings.height = size.height;
    settings.codec = platform::media::VideoCodec::H264;
    settings.videoTimescale = kFramesPerSecond;
    settings.frameDuration = MediaTime{1, kFramesPerSecond};
    settings.metadata = reservedUserData();
    platform::media::MovieWriter writer;
    if (!writer.start(output, settings).ok()) {
        return kFailed;
    }

    const int64_t count = static_cast<int64_t>(stills.size());
    for (int64_t i = 0; i < count; ++i) {
        if (isStopped(job)) {
            writer.cancel();
            return 0;
        }
        // Still 0 is already in frame from the size check.
        if (i > 0) {
            if (const auto status = decoder.decodeFile(stills[i], frame); !status.ok()) {
                // A gap in the movie would go unnoticed: the job fails instead.
                platform::Log::format("TimeLapseJob: %s: %s", stills[i].c_str(),
                                      status.message().c_str());
                writer.cancel();
                return kFailed;
            }
        }
        // Still i starts at i/30 s, so i = 45 is shown at 1.5 s.
        if (!writer.appendVideoFrame(frame, MediaTime{i, kFramesPerSecond}).ok()) {
            platform::Log::format("error:%d frame", static_cast<int>(i + 1));
            writer.cancel();
            return kFailed;
        }
        if (reports.progress) {
            // With 4 stills, i = 2 gives 0.75. The value 1.0 is sent before finish(), so it does
            // not mean the movie is written.
            const double fraction = static_cast<double>(i + 1) / static_cast<double>(count);
            platform::MainQueue::async(
                [progress = reports.progress, fraction] { progress(fraction); });
        }
    }
    // Catches a stop made during the last still; after this check the movie is finished
    // regardless.
    if (isStopped(job)) {
        writer.cancel();
        return 0;
    }
    // The last still lasts its 1/30 s like every other.
    if (!writer.finish(MediaTime{count, kFramesPerSecond}).ok()) {
        return kFailed;
    }
    platform::Log::line("write end");
    return kWritten;
}

}  // namespace output
