/*
 * Wraps the pass-through export and decides, through a filter on user data boxes, what the copy
 * keeps of the source's. Each call installs its own filter on copy_ before the copying starts.
 * Both filters drop kSver; join drops kPose as well, while trim replaces its payload with the
 * slice that matches the frames copy_ reports as presented.
 */
#include "media/CameraMovieCopy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "media/AtomYoutube.h"
#include "platform/media/MediaAsset.h"

namespace media {

using platform::Status;
using platform::media::MediaTime;
using platform::media::UserDataBox;

namespace {

constexpr uint32_t kPose = UserDataBox::fourCC("pose");
constexpr uint32_t kSver = UserDataBox::fourCC("sver");

}  // namespace

Status CameraMovieCopy::trim(const std::string& source, const std::string& destination,
                             MediaTime start, MediaTime duration) {
    // The motion samples follow the frames the copy shows, which it knows once it has copied.
    platform::media::MediaAsset asset;
    Status s = asset.open(source);
    if (!s) {
        return s;
    }
    const platform::media::MediaTrack* video = asset.firstTrack(platform::media::TrackKind::Video);
    // Without a video track the rate is 0, and the filter then drops the kPose box, as frames
    // cannot be turned into times.
    const double fps = video ? video->nominalFrameRate : 0.0;
    copy_.setUserDataFilter([this, fps](UserDataBox& box) {
        if (box.type == kSver) {
            return false;
        }
        if (box.type == kPose) {
            // Written as a negation so that NaN is caught too.
            if (!(fps > 0) || !std::isfinite(fps)) {
                return false;
            }
            // Whole frame numbers turned into times that the slicer rounds back to them.
            const auto& shown = copy_.presented();
            // At 30 fps a first frame at 1.99 s gives 59.7, rounded to 60; with 90 frames shown
            // the slice runs from 2.0 s to 150 / 30 = 5.0 s. A negative start counts as 0.
            const double first = std::round(std::max(0.0, shown.firstFrame.seconds()) * fps);
            const double from = first / fps;
            const double to = (first + static_cast<double>(shown.frameCount)) / fps;
            const uint64_t samples = AtomYoutube::readValueOffset(box.payload, 16);
            std::optional<std::vector<uint8_t>> sliced =
                AtomYoutube::makeGyroDataFrameCountFpsStartEnd(box.payload, samples, fps, from, to);
            if (!sliced) {
                return false;  // a block we cannot slice is worse than none
            }
            box.payload = std::move(*sliced);
        }
        return true;
    });
    return copy_.trim(source, destination, start, duration);
}

Status CameraMovieCopy::join(const std::vector<std::string>& sources,
                             const std::string& destination) {
    copy_.setUserDataFilter(
        [](UserDataBox& box) { return box.type != kSver && box.type != kPose; });
    return copy_.join(sources, destination);
}

}  // namespace media
