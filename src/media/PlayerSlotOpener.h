#pragma once
// Opens a file into one of the player's two slots: reads the file's camera information, makes
// the movie's playback item with its sound and readers, or decodes the still and keeps its BGRA
// copy, and reports the open to the pages (at once, then from the serial queue or the main
// queue once the frames are ready). It holds no state of its own: everything it opens lives in
// the player's slot.
// Thread rule: the player's; main thread. Writes of a slot's file information take the slot
// lock, because the display link's thread reads slot 0's unfold mode for every frame it delivers.

#include <cstdint>
#include <string>

#include "media/DvFileInfo.h"
#include "platform/PixelBuffer.h"

namespace media {

class MyAVPlayer;

class PlayerSlotOpener {
public:
    explicit PlayerSlotOpener(MyAVPlayer& player) : player_(player) {}
    PlayerSlotOpener(const PlayerSlotOpener&) = delete;
    PlayerSlotOpener& operator=(const PlayerSlotOpener&) = delete;

    // The file's camera information; true also for a path that is neither a movie nor a still
    // (then all zero), false for a missing file.
    static bool checkFileInfo(const std::string& path, dv_file_info* info);
    static bool checkFileInfoWidthHeightModeDirInvalidScaleDurationEis(
        const std::string& path, int32_t* width, int32_t* height, int32_t* mode, int32_t* dir,
        int32_t* invalid, uint64_t* scale, uint64_t* duration, int32_t* eis);
    static bool canOpenMovie(const dv_file_info& info);
    static bool isMoviePath(const std::string& path);

    bool openMovie(const std::string& path, int slot);
    bool openStill(const std::string& path, int slot);
    // A BGRA copy of a decoded still, kept by the slot.
    platform::PixelBufferRef keepBgraCopy(const platform::PixelBufferRef& image, int slot);
    // The movie slot's frame and sample readers, its length and frame rate, made anew.
    void openReaders(int slot);

private:
    void storeFileInfo(int slot, const dv_file_info& info);
    void clearFileInfo(int slot);

    MyAVPlayer& player_;
};

}  // namespace media
