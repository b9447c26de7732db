#pragma once
// Copies movies without re-encoding: a time range of one movie (trim), or several movies of the
// same format end to end (join). The first video and first audio track are copied; the first
// source's container metadata items go with them, and so do the boxes of its movie-level user
// data that the user-data filter keeps (none without a filter).
// Cut accuracy: compressed video can only start decoding at a key frame, and a B-frame is
// predicted from frames shown after it. A trim copies every packet the range's frames need, from
// the key frame at or before the start until decoding passes the end, and its edit list shows
// exactly the frames from start to end: those before and after are decoded but hidden. Audio is
// cut to whole AAC packets; joined movies after the first start on a whole packet (their priming
// is dropped).
// The result is written beside the target and replaces it only on success; a failure or a
// cancel leaves the previous file untouched.
// One object serves one export, like a job: once cancelled it stays cancelled.
// Thread rule: run trim/join on one worker thread; progress() and cancel() may be called from
// any thread meanwhile.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/Status.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Mp4UserData.h"

namespace platform::media {

class PassthroughExport {
public:
    // Keeps (true) or drops a box of the first source's movie-level user data; may change its
    // payload. The muxer's own "meta" is never carried twice.
    using UserDataFilter = std::function<bool(UserDataBox& box)>;
    void setUserDataFilter(UserDataFilter filter) { userDataFilter_ = std::move(filter); }

    // Frames from start to start + duration (times from the asset's origin); an invalid
    // duration copies to the end.
    Status trim(const std::string& source, const std::string& destination, MediaTime start,
                MediaTime duration);
    // Each movie in turn, each starting where the previous one's video ends. The movies must
    // share codec, picture size and codec configuration (and audio format, when they have it).
    Status join(const std::vector<std::string>& sources, const std::string& destination);

    // 0 to 1 while running, 1 after success.
    float progress() const { return progress_.load(); }
    // Asks the running copy to stop; it answers an error and writes nothing.
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

    // The frames the last copy shows: the first one's time in the (first) source, from its
    // origin, and how many there are. Known once the packets are copied, before the user-data
    // filter runs.
    struct PresentedFrames {
        MediaTime firstFrame;
        int64_t frameCount = 0;
    };
    const PresentedFrames& presented() const { return presented_; }

    struct Segment {
        std::string path;
        MediaTime start;     // invalid: from the beginning
        MediaTime duration;  // invalid: to the end
    };

private:
    Status copySegments(const std::vector<Segment>& segments, const std::string& destination);

    UserDataFilter userDataFilter_;
    PresentedFrames presented_;
    std::atomic<float> progress_{0.0f};
    std::atomic<bool> cancelled_{false};
};

}  // namespace platform::media
