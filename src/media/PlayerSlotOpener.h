#pragma once
// Opens a file into one of the player's two slots: reads the file's camera information, makes
// the movie's playback item with its sound and readers, or decodes the still and keeps its BGRA
// copy, and reports the open to the pages (at once, then from the serial queue or the main
// queue once the frames are ready). What it opens goes into the slots through their interface;
// what the player does about an open it asks of its host, in the order of the open.
// A movie opens in two steps: the reading and building (the file's information, the item's and
// the readers' opens, which take the time) and the slot taking what was built. openMovie runs
// both on the caller's thread; openMovieAsync runs the first on the open queue and the second on
// the main queue, so the window keeps answering while a movie opens.
// Thread rule: main thread, but for the building step of an asynchronous open, which touches
// neither the slots nor the host, and the host calls marked otherwise. The opener owns the open
// queue and the serial queue; shutdown stops both.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/DvFileInfo.h"
#include "media/PlayerSlots.h"
#include "platform/DispatchQueue.h"
#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"

namespace platform::media {
class MediaAsset;
}

namespace media {

class PlayerSlotOpener {
public:
    // What an open asks of the player that owns the slots. Main thread unless noted.
    class Host {
    public:
        virtual ~Host() = default;
        // The frames stop.
        virtual void stopFrames() = 0;
        // "MyAVPlayerRelease".
        virtual void announceRelease() = 0;
        // A file goes into the slot.
        virtual void slotOpening(int slot) = 0;
        // A camera file with two lenses (blended) or one stitched panorama.
        virtual void fileLayout(bool twoLenses) = 0;
        // The movie slot's start as the project record says.
        virtual void applyProjectStart(int slot) = 0;
        // The slot holds its file now.
        virtual void announceOpened(int slot, const std::string& url) = 0;
        // Its frames are ready: "MyAVPlayerOpen". For a movie on the serial queue.
        virtual void announceReady(int slot, bool movie) = 0;
        // A still's picture and its BGRA frame.
        virtual void announceStill(int slot, const platform::PixelBufferRef& image,
                                   const platform::PixelBufferRef& bgra) = 0;
        // On the item's thread: the observed slot's movie played to its end.
        virtual void playerItemDidPlayToEndTime(int slot, platform::media::MediaTime end) = 0;
    };

    PlayerSlotOpener(PlayerSlots& slots, Host& host);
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
    // Queued work finds the opener gone from here on (work already running is waited for), an
    // open being built is finished and dropped, and a report not yet due is dropped.
    void shutdown();

private:
    struct Built;

    // The building step: touches neither the slots nor the host; the item's end report it
    // wires asks both.
    std::unique_ptr<Built> build(const std::string& url, int slot, float volume) const;
    static PlayerSlots::Readers makeReaders(const platform::media::MediaAsset& asset,
                                            const dv_file_info& info, const std::string& url);
    // Main thread: an open with no file closes the slot.
    void closeSlot(int slot);
    // Main thread: the slot takes what was built; the open's answer.
    bool install(int slot, Built& built);

    PlayerSlots& slots_;
    Host& host_;
    uint64_t requests_[2] = {0, 0};            // main thread: opens asked for, per slot
    std::shared_ptr<PlayerSlotOpener*> self_;  // queued work holds it weakly
    // Last members: their work calls into the fields above.
    std::unique_ptr<platform::DispatchQueue> openQueue_;
    std::unique_ptr<platform::DispatchQueue> queue_;
};

}  // namespace media
