#pragma once
// The motion samples a 360 view takes for one movie frame of the player's slot 0: the
// stabilising quaternion and shift and the rolling-shutter samples of the frame's exact index.
// Shared by the per-frame hook (shown frames) and the viewer page's export (exported frames).
// Thread rule: any thread the view's setters allow (the main thread or the export thread).

#include "platform/media/MediaTime.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

class StitchView;

void applyFrameMotion(media::MyAVPlayer& player, StitchView& view, platform::media::MediaTime time);

}  // namespace viewer
