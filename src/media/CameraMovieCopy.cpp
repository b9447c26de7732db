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
    // The frames the copy shows, in seconds of the source, and its frame rate.
    platform::media::MediaAsset asset;
    Status s = asset.open(source);
    if (!s) {
        return s;
    }
    const platform::media::MediaTrack* video = asset.firstTrack(platform::media::TrackKind::Video);
    const double length = video ? video->duration.seconds() : asset.duration().seconds();
    const double fps = video ? video->nominalFrameRate : 0.0;
    const double from = start.isValid() ? std::max(0.0, start.seconds()) : 0.0;
    const double to = duration.isValid() ? std::min(length, from + duration.seconds()) : length;
    copy_.setUserDataFilter([fps, from, to](UserDataBox& box) {
        if (box.type == kSver) {
            return false;
        }
        if (box.type == kPose) {
            if (!(fps > 0) || !std::isfinite(fps)) {
                return false;
            }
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
