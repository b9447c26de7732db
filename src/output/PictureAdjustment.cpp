/*
 * Copies the picture values between a player's settings and a plain struct. store writes each
 * field, so a caller changing one value should begin with stored to keep the others.
 */
#include "output/PictureAdjustment.h"

#include "media/MyAVPlayerSettings.h"

namespace output {

PictureAdjustment PictureAdjustment::stored(const media::MyAVPlayerSettings* player, int mode) {
    PictureAdjustment values;
    if (player != nullptr) {
        values.enable = player->getSharpnessEnable(mode);
        values.level = player->getSharpness();
        values.contrast = player->getContrast(mode);
        values.brightness = player->getBrightness(mode);
        values.saturation = player->getSaturation(mode);
    }
    return values;
}

void PictureAdjustment::store(media::MyAVPlayerSettings& player, int mode) const {
    player.setSharpnessEnableMode(enable, mode);
    // The casts narrow signed 64-bit values to unsigned 32 bits; -1 would become 4294967295, so
    // values must be in range beforehand.
    player.setSharpness(static_cast<uint32_t>(level));
    player.setContrastMode(static_cast<uint32_t>(contrast), mode);
    player.setBrightnessMode(static_cast<uint32_t>(brightness), mode);
    player.setSaturationMode(static_cast<uint32_t>(saturation), mode);
}

}  // namespace output
