/*
 * Opens movies and stills into player slots and tells the host about each stage. A movie opens in
 * two halves: build does the slow reading and decoding setup without changing a slot, and install
 * then moves the result into the slot. openMovie runs both on the calling thread, whereas
 * openMovieAsync builds on the open queue and installs on the main queue. A request number per
 * slot lets a newer open overrule one still being built. Delayed tasks hold a weak reference to
 * self_, so they do nothing after shutdown.
 */
#include "media/PlayerSlotOpener.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "media/PlayerEnvironment.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/media/JpegDecoder.h"

namespace media {

using platform::Log;
using platform::PixelBuffer;
using platform::PixelBufferRef;
using platform::media::MediaTime;
using platform::media::PlayerItem;

namespace {

// The comparison is exact, dot and case included: with the lists used here, .mp4 and .MP4 match
// but .Mp4 does not.
bool hasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
    const std::string ext = std::filesystem::path(path).extension().string();
    for (const char* e : extensions) {
        if (ext == e) {
            return true;
        }
    }
    return false;
}

// The file need not exist, as the path is tidied by its text alone; if the current folder cannot
// be determined, the path comes back unchanged.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

PlayerSlotOpener::PlayerSlotOpener(PlayerSlots& slots, Host& host)
    : slots_(slots),
      host_(host),
      self_(std::make_shared<PlayerSlotOpener*>(this)),
      openQueue_(std::make_unique<platform::DispatchQueue>("MyAVPlayer.open")),
      queue_(std::make_unique<platform::DispatchQueue>("")) {}

void PlayerSlotOpener::shutdown() {
    // Goes first, so that tasks reaching their weak check while the queues wind down find the
    // opener gone.
    self_.reset();
    openQueue_->shutdown();
    queue_->shutdown();
}

bool PlayerSlotOpener::isMoviePath(const std::string& path) {
    return hasExtension(path, {".mp4", ".MP4"});
}

// True does not mean that a usable file was found: an empty path or another extension also gives
// true, with zeroed info. Callers test the width and height instead. On return info may hold
// motion buffers, which the caller must release with DeleteGyroBuffer.
bool PlayerSlotOpener::checkFileInfo(const std::string& path, dv_file_info* info) {
    if (info == nullptr) {
        return false;
    }
    *info = dv_file_info{};
    if (path.empty() || !hasExtension(path, {".mp4", ".MP4", ".jpg", ".JPG"})) {
        return true;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    GetDvFileInfoFromFile(path.c_str(), info);
    return true;
}

// Each output may be null. When the check fails the values written are zeros, because
// checkFileInfo clears the record first.
bool PlayerSlotOpener::checkFileInfoWidthHeightModeDirInvalidScaleDurationEis(
    const std::string& path, int32_t* width, int32_t* height, int32_t* mode, int32_t* dir,
    int32_t* invalid, uint64_t* scale, uint64_t* duration, int32_t* eis) {
    dv_file_info info;
    const bool answer = checkFileInfo(path, &info);
    if (width)
        *width = info.Width;
    if (height)
        *height = info.Height;
    if (mode)
        *mode = info.UnfoldMode;
    if (dir)
        *dir = info.Direction;
    if (invalid)
        *invalid = info.IsQX212;
    if (scale)
        *scale = info.TimeScale;
    if (duration)
        *duration = info.TimeDuration;
    if (eis)
        *eis = info.UseEIS;
    // The motion buffers are not among the outputs, so they are released here.
    DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
    return answer;
}

bool PlayerSlotOpener::canOpenMovie(const dv_file_info& info) {
    if (PlayerEnvironment::current()->canDecodeEveryMovie()) {
        return true;
    }
    if (info.IsHEVC != 0) {
        return false;
    }
    // Widened before multiplying, so large sizes cannot overflow. 3840 by 2160 is 8,294,400 pixels
    // and passes; 5760 by 2880 is 16,588,800 and does not.
    const int64_t pixels = static_cast<int64_t>(info.Width) * info.Height;
    return pixels < 9437185;
}

// What the building step of a movie's open made, for the slot to take.
struct PlayerSlotOpener::Built {
    std::string url;
    bool sized = false;   // the file has a picture size
    bool camera = false;  // a camera movie this system plays
    bool panorama = false;
    dv_file_info stored{};  // the slot's copy: no motion buffers, 410 for a panorama
    std::shared_ptr<MyGyroData> gyro;
    bool opened = false;                 // the item opened
    std::unique_ptr<PlayerSound> sound;  // outlives item: the item calls into it
    std::unique_ptr<PlayerItem> item;
    PlayerSlots::Readers readers;

    // Closes an item that no slot took, for example when a later open overtook this one. It runs
    // before the members are destroyed, so the sound still exists while the item stops; after
    // install has moved the item out, there is nothing to close.
    ~Built() {
        if (item) {
            item->close();
        }
    }
};

// Leaves the slots untouched, which is why it can run on the open queue; the outcome is told
// through the flags in Built. The result is not null even on failure, since install still has to
// register the attempt.
std::unique_ptr<PlayerSlotOpener::Built> PlayerSlotOpener::build(const std::string& url, int slot,
                                                                 float volume) const {
    auto built = std::make_unique<Built>();
    built->url = url;
    dv_file_info info;
    checkFileInfo(url, &info);
    built->sized = info.Width != 0 && info.Height != 0;
    built->camera = built->sized && info.IsQX212 != 0 && canOpenMovie(info);
    // Not a movie to play here: the motion buffers are released, and the unset flag makes install
    // stop early.
    if (!built->camera) {
        DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
        if (built->sized && PlayerEnvironment::current()->needsPauseWhileOpening()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return built;
    }
    // Exactly two to one, so 5760 by 2880 counts and 3840 by 2160 does not.
    built->panorama = info.Width == 2 * info.Height;
    built->stored = info;
    // The buffers are freed below, once MyGyroData has its own copy, so the slot's record must not
    // keep pointing at them.
    built->stored.GyroBuffer = nullptr;
    built->stored.PoseOffsetBuffer = nullptr;
    if (built->panorama) {
        built->stored.UnfoldMode = PlayerSlots::kStitchedPanoramaUnfold;
    }
    // Time units per second over units per frame: 30000 / 1001 is about 29.97. A zero duration
    // gives 0, for which the orientation filter keeps its own rate.
    const float fps = info.TimeDuration != 0
                          ? static_cast<float>(static_cast<double>(info.TimeScale) /
                                               static_cast<double>(info.TimeDuration))
                          : 0.0f;
    // A time-lapse panorama passes a length of zero and so gets a motion object without samples.
    const size_t gyroLength =
        built->panorama && info.IsTimeLapse != 0 ? 0 : static_cast<size_t>(info.GyroBufferSize);
    built->gyro = MyGyroData::dataWithBytesLengthTypeFpsOffsetBytesOffsetLength(
        info.GyroBuffer, gyroLength, info.IsQX212, fps, info.PoseOffsetBuffer,
        static_cast<size_t>(info.PoseOffsetSize));
    DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
    if (PlayerEnvironment::current()->needsPauseWhileOpening()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    auto item = std::make_unique<PlayerItem>();
    // Whether the slot reports its end is asked when the movie ends, not now, because install
    // decides it after this handler is set.
    item->setEndHandler([slots = &slots_, host = &host_, slot](MediaTime end) {
        if (slots->observesEnd(slot)) {
            host->playerItemDidPlayToEndTime(slot, end);
        }
    });
    auto sound = std::make_unique<PlayerSound>();
    sound->setVolume(volume);
    // Attached before the item opens, and stored ahead of the item in Built so that it is
    // destroyed after it.
    sound->attach(*item);
    const platform::Status opened = item->open(url, platform::media::PlayerItemOptions());
    built->sound = std::move(sound);
    built->item = std::move(item);
    // A failed open still returns the item and the file's details; install then keeps the file in
    // the slot but goes no further.
    if (!opened.ok()) {
        Log::format("cannot play %s: %s", url.c_str(), opened.message().c_str());
        return built;
    }
    built->opened = true;
    built->readers = makeReaders(built->item->asset(), built->stored, url);
    return built;
}

void PlayerSlotOpener::closeSlot(int slot) {
    slots_.close(slot);
    host_.announceRelease();
    host_.stopFrames();
}

// Returns true once the item is open and a video reader exists. An early return does not undo the
// steps before it, so a refused file still replaces the slot's previous movie. The host hears
// slotOpening in each case, but announceOpened just on success.
bool PlayerSlotOpener::install(int slot, Built& built) {
    // Closing joins the movie's decoding threads (tens of milliseconds): on the main thread a
    // movie that makes way for the next goes to the open queue, so the window keeps answering;
    // elsewhere, or once the queue has shut down (which drops the task at once), it closes here.
    if (std::shared_ptr<PlayerSlots::Retired> old = slots_.detach(slot);
        old && platform::MainQueue::isMainThread()) {
        (void)openQueue_->async([old = std::move(old)] {});
    }
    slots_.beginOpen(slot, built.url);
    host_.slotOpening(slot);
    if (!built.sized) {
        return false;
    }
    if (!built.camera) {
        slots_.clearFileInfo(slot);
        return false;
    }
    host_.fileLayout(!built.panorama);
    slots_.keepFile(slot, built.url, built.stored, built.gyro);
    // Slot 0 reports its own end; another slot does so when slot 0 holds no item.
    if (slot == 0 || !slots_[0].item) {
        slots_.observeEnd(slot);
    }
    if (!built.opened) {
        return false;
    }
    // Moving the item out leaves Built with a null pointer, so its destructor does not close the
    // movie now playing.
    slots_.keepItem(slot, std::move(built.item), std::move(built.sound));
    slots_.keepReaders(slot, std::move(built.readers));
    // The item and the audio reader stay in the slot even though the open counts as failed.
    if (!slots_[slot].readerVideo) {
        return false;
    }
    host_.applyProjectStart(slot);
    host_.announceOpened(slot, built.url);
    // The frames are ready once the item has opened; tell the pages from the serial queue.
    std::weak_ptr<PlayerSlotOpener*> weak = self_;
    queue_->after(std::chrono::milliseconds(100), [weak, slot] {
        if (auto self = weak.lock()) {
            (*self)->host_.announceReady(slot, true);
        }
    });
    return true;
}

// Blocks the caller for the whole open. An empty path closes the slot.
bool PlayerSlotOpener::openMovie(const std::string& path, int slot) {
    if (!PlayerSlots::valid(slot)) {
        return false;
    }
    // Raised before the path is looked at, so closing a slot also overrules an asynchronous open
    // still under way.
    ++requests_[slot];
    if (path.empty()) {
        closeSlot(slot);
        return false;
    }
    const std::unique_ptr<Built> built = build(absolutePath(path), slot, slots_.volume());
    return install(slot, *built);
}

// An invalid slot or an empty path is handled at once, with done called before the return. A
// request that is overtaken, or that finishes after shutdown, ends without calling done.
void PlayerSlotOpener::openMovieAsync(const std::string& path, int slot,
                                      std::function<void(bool)> done) {
    if (!PlayerSlots::valid(slot) || path.empty()) {
        const bool opened = openMovie(path, slot);
        if (done) {
            done(opened);
        }
        return;
    }
    // If request 5 is still building when another open raises the count to 6, the main-queue task
    // for 5 sees the mismatch and drops its result.
    const uint64_t request = ++requests_[slot];
    std::weak_ptr<PlayerSlotOpener*> weak = self_;
    // The path and volume are taken on the calling thread, so the open queue does not have to read
    // the slots for them.
    const bool queued =
        openQueue_->async([weak, opener = this, url = absolutePath(path), slot,
                           volume = slots_.volume(), request, done = std::move(done)]() mutable {
            // Held by a shared pointer so that the main-queue task capturing it stays copyable.
            std::shared_ptr<Built> built = opener->build(url, slot, volume);
            platform::MainQueue::async([weak, slot, request, built, done = std::move(done)] {
                auto self = weak.lock();
                if (!self) {
                    return;  // the built item closes with the last reference
                }
                PlayerSlotOpener& owner = **self;
                if (owner.requests_[slot] != request) {
                    return;  // overtaken by a later open of the slot
                }
                const bool opened = owner.install(slot, *built);
                if (done) {
                    done(opened);
                }
            });
        });
    if (!queued && done) {
        done(false);
    }
}

// Does all its work, decoding included, on the calling thread. The previous content is closed
// before the new file is examined, so a failure leaves the slot without the old picture.
bool PlayerSlotOpener::openStill(const std::string& path, int slot) {
    if (!PlayerSlots::valid(slot)) {
        return false;
    }
    // Overrules a movie still being built for this slot, which would otherwise replace the still
    // when it finished.
    ++requests_[slot];
    host_.stopFrames();
    slots_.close(slot);
    if (path.empty()) {
        host_.announceRelease();
        return false;
    }
    const std::string url = absolutePath(path);
    slots_.beginOpen(slot, url);
    host_.slotOpening(slot);

    dv_file_info info;
    checkFileInfo(url, &info);
    // The refusals here release the motion buffers themselves, because checkFileInfo hands them to
    // its caller.
    if (info.Width == 0 || info.Height == 0) {
        DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
        return false;
    }
    if (info.IsQX212 == 0) {
        slots_.clearFileInfo(slot);
        DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
        return false;
    }
    // A still sets this flag when it is square, whereas install sets it for a movie that is not
    // two to one.
    host_.fileLayout(info.Width == info.Height);
    // A still has no frame rate, so 1 fps is passed, and no offset record, so the default sample
    // offsets apply.
    slots_.keepFile(slot, url, info,
                    MyGyroData::dataWithBytesLengthTypeFpsOffsetBytesOffsetLength(
                        info.GyroBuffer, static_cast<size_t>(info.GyroBufferSize), info.IsQX212,
                        1.0f, nullptr, 0));
    DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);

    platform::media::JpegDecoder decoder;
    PixelBufferRef image;
    const platform::Status decoded = decoder.decodeFile(url, image);
    // The file's details stay in the slot although there is no picture to show.
    if (!decoded.ok() || !image) {
        Log::format("cannot decode %s: %s", url.c_str(), decoded.message().c_str());
        return false;
    }
    // Made before the still is kept, so a failed conversion leaves neither the picture nor its
    // copy in the slot.
    PixelBufferRef buffer = keepBgraCopy(image, slot);
    if (!buffer) {
        return false;
    }
    slots_.keepStill(slot, image);
    host_.announceOpened(slot, url);
    std::weak_ptr<PlayerSlotOpener*> weak = self_;
    platform::MainQueue::after(std::chrono::milliseconds(100), [weak, slot] {
        if (auto self = weak.lock()) {
            (*self)->host_.announceReady(slot, false);
        }
    });
    host_.announceStill(slot, image, buffer);
    return true;
}

// Gives the picture in B, G, R, A byte order, stores it in the slot and returns it. Null means a
// bad slot, an empty picture or a failed allocation, and nothing is stored then.
PixelBufferRef PlayerSlotOpener::keepBgraCopy(const PixelBufferRef& image, int slot) {
    if (!PlayerSlots::valid(slot) || !image || image->width() <= 0 || image->height() <= 0) {
        return nullptr;
    }
    PixelBufferRef out;
    if (image->pixelFormat() == platform::PixelFormat::BGRA32) {
        out = image;  // already the delivery layout; shared, not copied
    } else {
        out = PixelBuffer::create(image->width(), image->height());
        if (!out) {
            return nullptr;
        }
        // Byte positions of B, G, R, A in the source pixel.
        int b = 0, g = 1, r = 2, a = 3;
        // The indices say where each output byte comes from. For ARGB32, blue is the source's byte
        // 3, so o[0] = in[3].
        if (image->pixelFormat() == platform::PixelFormat::RGBA32) {
            r = 0, g = 1, b = 2, a = 3;
        } else if (image->pixelFormat() == platform::PixelFormat::ARGB32) {
            a = 0, r = 1, g = 2, b = 3;
        }
        PixelBuffer::ScopedLock src(image);
        PixelBuffer::ScopedLock dst(out);
        for (int y = 0; y < image->height(); ++y) {
            // Row addresses are fetched line by line, as the two buffers may pad their rows
            // differently.
            const uint8_t* in = src.row(y);
            uint8_t* o = dst.row(y);
            for (int x = 0; x < image->width(); ++x, in += 4, o += 4) {
                o[0] = in[b];
                o[1] = in[g];
                o[2] = in[r];
                o[3] = in[a];
            }
        }
    }
    slots_.keepStillBuffer(slot, out);
    return out;
}

// Makes new readers for a movie already in a slot, from the details and path kept there; without
// an item it does nothing.
void PlayerSlotOpener::openReaders(int slot) {
    if (!PlayerSlots::valid(slot) || !slots_[slot].item) {
        return;
    }
    const PlayerSlots::Slot& s = slots_[slot];
    slots_.keepReaders(slot, makeReaders(s.item->asset(), s.fileInfo, s.url));
}

// Opens separate video and audio readers on the file and works out its length and frame rate. The
// rate is tried from the file's own timing, then the track's nominal rate, then the shortest frame
// duration, and ends at 0 if none is usable.
PlayerSlots::Readers PlayerSlotOpener::makeReaders(const platform::media::MediaAsset& asset,
                                                   const dv_file_info& info,
                                                   const std::string& url) {
    PlayerSlots::Readers r;
    double d = 0.0;
    double rate = 0.0;
    if (const platform::media::MediaTrack* track =
            asset.firstTrack(platform::media::TrackKind::Video)) {
        d = track->duration.seconds();
        if (info.TimeDuration != 0) {
            // Rounded to float as in build, so the reader's rate and the one given to the motion
            // data agree.
            rate = static_cast<float>(static_cast<double>(info.TimeScale) /
                                      static_cast<double>(info.TimeDuration));
        }
        // 0/0 would divide to NaN: the track's own rate stands in.
        if (rate == 0.0 || !std::isfinite(rate)) {
            rate = track->nominalFrameRate;
        }
        if ((rate == 0.0 || !std::isfinite(rate)) && track->minFrameDuration.isValid() &&
            track->minFrameDuration.value > 0) {
            // A shortest frame of 1001/30000 s gives about 29.97.
            rate = 1.0 / track->minFrameDuration.seconds();
        }
        if (!std::isfinite(rate)) {
            rate = 0.0;
        }
        r.video = std::make_unique<platform::media::VideoFrameReader>();
        const platform::Status st = r.video->open(url);
        if (!st.ok()) {
            Log::format("video reader of %s: %s", url.c_str(), st.message().c_str());
            // A reader that failed to open is dropped, so a non-null pointer means it can be read;
            // install tests exactly that.
            r.video.reset();
        }
    }
    if (asset.hasAudio()) {
        r.audio = std::make_unique<platform::media::AudioSampleReader>();
        if (!r.audio->open(url).ok()) {
            r.audio.reset();
        }
    }
    // The video track's length comes first; the whole asset's is used when there is no video track
    // or it reports zero.
    if (d == 0.0) {
        d = asset.duration().seconds();
    }
    // These two describe the file, not the readers: hasVideo can be true while the video reader is
    // null.
    r.hasVideo = asset.hasVideo();
    r.hasAudio = asset.hasAudio();
    r.total = d;
    r.fps = rate;
    return r;
}

}  // namespace media
