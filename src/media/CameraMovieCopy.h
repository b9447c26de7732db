#pragma once
// Trims and joins camera movies without re-encoding, so that the copy is still the camera's
// movie: the first source's movie-level user data (model, unfold code, VR and camera mode, lens
// values, pose offsets, ...) goes with it. The motion samples are time-ranged: a trim carries
// them sliced to the copied frames, a join carries none (its caller writes the merged block).
// The version box is the caller's to write, so the source's is left out.
// Thread rule: as the pass-through export it wraps: run on one worker thread; progress() and
// cancel() from any thread.

#include <string>
#include <vector>

#include "platform/Status.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PassthroughExport.h"

namespace media {

class CameraMovieCopy {
public:
    platform::Status trim(const std::string& source, const std::string& destination,
                          platform::media::MediaTime start, platform::media::MediaTime duration);
    platform::Status join(const std::vector<std::string>& sources, const std::string& destination);

    float progress() const { return copy_.progress(); }
    void cancel() { copy_.cancel(); }
    bool isCancelled() const { return copy_.isCancelled(); }

private:
    platform::media::PassthroughExport copy_;
};

}  // namespace media
