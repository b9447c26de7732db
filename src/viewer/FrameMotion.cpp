/*
 * Turns a movie time into a frame index with the time scale and duration of slot 0, then moves
 * that frame's motion samples from player to view.
 */
#include "viewer/FrameMotion.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "media/MyAVPlayer.h"
#include "viewer/MovieFrameIndex.h"
#include "viewer/StitchView.h"

namespace viewer {

void applyFrameMotion(media::MyAVPlayer& player, StitchView& view,
                      platform::media::MediaTime time) {
    const int64_t index = movieFrameIndex(time, player.getTimeScale(0), player.getTimeDuration(0));
    // Capping before the cast keeps a larger 64-bit index from wrapping to a negative frame.
    const int frame = static_cast<int>(std::min<int64_t>(index, std::numeric_limits<int>::max()));
    float quat[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float shift[3] = {0.0f, 0.0f, 0.0f};
    player.getRotateQuaternionPosQuatShift(0, frame, quat, shift);
    view.setStabilizerQuaternionAndShift(quat, shift);
    view.setRollingShutterGyro(player.getRollingShutterGyroPos(0, frame));
}

}  // namespace viewer
