#pragma once
// Opens a file into one of the player's two slots: reads the file's camera information, makes
// the movie's playback item with its sound and readers, or decodes the still and keeps its BGRA
// copy, and reports the open to the pages (at once, then from the serial queue or the main
// queue once the frames are ready). It holds no state of its own: everything it opens lives in
// the player's slot.
// A movie opens in two steps: the reading and building (the file's information, the item's and
// the readers' opens, which take the time) and the slot taking what was built. openMovie runs
// both on the caller's thread; openMovieAsync runs the first on the player's open queue and the
// second on the main queue, so the window keeps answering while a movie opens.
// Thread rule: the player's; main thread, but for the building step of an asynchronous open,
// which touches nothing of the player. Writes of a slot's file information take the slot lock,
// because the display link's thread reads slot 0's unfold mode for every frame it delivers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/DvFileInfo.h"
#include "platform/PixelBuffer.h"

namespace platform::media {
class MediaAsset;
}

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
    // The same open with its slow part off the main thread: `done` gets the answer openMovie
    // would give, on the main thread. An open of the same slot started meanwhile (either kind,
    // movie or still) overtakes it: it then changes nothing and `done` is not called.
    void openMovieAsync(const std::string& path, int slot, std::function<void(bool)> done);
    bool openStill(const std::string& path, int slot);
    // A BGRA copy of a decoded still, kept by the slot.
    platform::PixelBufferRef keepBgraCopy(const platform::PixelBufferRef& image, int slot);
    // The movie slot's frame and sample readers, its length and frame rate, made anew.
    void openReaders(int slot);

private:
    struct Built;
    struct Readers;

    // The building step: touches nothing of the player but the end report it wires.
    static std::unique_ptr<Built> build(MyAVPlayer& player, const std::string& url, int slot,
                                        float volume);
    static Readers makeReaders(const platform::media::MediaAsset& asset, const dv_file_info& info,
                               const std::string& url);
    // Main thread: an open with no file closes the slot.
    void closeSlot(int slot);
    // Main thread: the slot takes what was built; the open's answer.
    bool install(int slot, Built& built);
    void installReaders(int slot, Readers readers);
    void storeFileInfo(int slot, const dv_file_info& info);
    void clearFileInfo(int slot);

    MyAVPlayer& player_;
    uint64_t requests_[2] = {0, 0};  // main thread: opens asked for, per slot
};

}  // namespace media
