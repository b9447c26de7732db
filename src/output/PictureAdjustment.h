#pragma once
// The sharpness switch and level and the contrast, brightness and saturation that the effect
// dialogs show, read from and written to the player's settings of one mode (viewer or project).
// The level is one for both modes and is written whether or not the switch is on.

#include <cstdint>

namespace media {
class MyAVPlayerSettings;
}

namespace output {

struct PictureAdjustment {
    static constexpr int kDefaultSharpness = 5;
    static constexpr int kDefaultPicture = 50;

    bool enable = false;
    int64_t level = kDefaultSharpness;
    int64_t contrast = kDefaultPicture;
    int64_t brightness = kDefaultPicture;
    int64_t saturation = kDefaultPicture;

    // The defaults without a player.
    static PictureAdjustment stored(const media::MyAVPlayerSettings* player, int mode);
    void store(media::MyAVPlayerSettings& player, int mode) const;
};

}  // namespace output
