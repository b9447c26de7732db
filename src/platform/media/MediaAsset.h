#pragma once
// What a movie file holds, read once when it is opened: its video and audio tracks with their
// codec, size, frame timing and time range, the movie's duration and its metadata items.
// Times are measured from the asset's origin, the first presentation time of its first video
// track (of its first audio track when it has no video); the readers use the same origin, so
// frame n of a constant-rate track starts at n * minFrameDuration.
// Thread rule: a value once opened; share it between threads only for reading.

#include <string>
#include <vector>

#include "platform/Status.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

enum class TrackKind { Video, Audio };
enum class VideoCodec { None, H264, HEVC, Other };

struct MetadataItem {
    std::string key;  // as the container names it: "title", "comment", "location", ...
    std::string value;
};

struct MediaTrack {
    TrackKind kind = TrackKind::Video;
    int streamIndex = -1;   // index among the file's streams
    std::string codecName;  // "h264", "hevc", "aac", ...
    VideoCodec videoCodec = VideoCodec::None;
    int32_t timescale = 0;   // ticks per second of the track's own clock
    MediaTime start;         // first presentation time, from the asset's origin
    MediaTime duration;      // length of the track's time range
    int64_t frameCount = 0;  // samples in the track, 0 when the file does not say
    int64_t bitRate = 0;     // bits per second, 0 when unknown
    // Video only.
    int naturalWidth = 0;
    int naturalHeight = 0;
    double nominalFrameRate = 0;  // average frames per second
    MediaTime minFrameDuration;   // shortest distance between two frames (the frame length
                                  // of a constant-rate track)
    // Audio only.
    int sampleRate = 0;
    int channels = 0;
    std::vector<MetadataItem> metadata;
};

class MediaAsset {
public:
    // Reads the file's tracks and metadata; an unreadable or malformed file is an error.
    Status open(const std::string& path);

    const std::string& path() const { return path_; }
    bool isOpen() const { return !path_.empty(); }
    // The length of the longest track (the container's own duration when it states one).
    MediaTime duration() const { return duration_; }
    // The origin of all times, in the container's presentation timeline (seconds).
    double originSeconds() const { return originSeconds_; }
    const std::vector<MediaTrack>& tracks() const { return tracks_; }
    // The first track of a kind, or null.
    const MediaTrack* firstTrack(TrackKind kind) const;
    bool hasVideo() const { return firstTrack(TrackKind::Video) != nullptr; }
    bool hasAudio() const { return firstTrack(TrackKind::Audio) != nullptr; }
    // Container-level items in file order.
    const std::vector<MetadataItem>& metadata() const { return metadata_; }
    // The value of a container item, or an empty string.
    std::string metadataValue(const std::string& key) const;

private:
    std::string path_;
    MediaTime duration_;
    double originSeconds_ = 0;
    std::vector<MediaTrack> tracks_;
    std::vector<MetadataItem> metadata_;
};

}  // namespace platform::media
