/*
 * Drives two slots, each holding a movie or a still, on one common timeline kept in total. Display
 * link ticks take new frames from the slots and hand them on for delivery, while seeks turn common
 * seconds into each slot's own frames by adding its validStart. A movie export takes two steps:
 * prepareRec fixes a plan and sets exporting_, which silences the ticks, and execRec runs it.
 * slotMutex_ guards the slot modules shared with the ticks, and modules are detached before
 * closing so the slow part stays outside that lock. Alignment and trimming run as jobs of their
 * own.
 */
#include "media/MyAVPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <unistd.h>

#include "media/MyAVPlayerNotifications.h"
#include "media/OutputSizeTable.h"
#include "media/TrimFrames.h"
#include "platform/FileURL.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace media {

using platform::Dictionary;
using platform::Log;
using platform::NotificationCenter;
using platform::PixelBuffer;
using platform::Value;
using platform::media::MediaTime;
using platform::media::PlayerItem;

namespace {

constexpr const char* kSpaces32 = "                                ";

}  // namespace

// A slot's movie modules on their way out, closed in the slot's order when the last holder
// lets go: the readers, then the item, then the sound the item calls into.
struct MyAVPlayer::RetiredModule {
    std::unique_ptr<PlayerItem> item;
    std::unique_ptr<PlayerSound> sound;
    std::unique_ptr<platform::media::VideoFrameReader> readerVideo;
    std::unique_ptr<platform::media::AudioSampleReader> readerAudio;

    // Spelled out because members are destroyed in reverse order of declaration, which would take
    // the sound away before the item that calls into it.
    ~RetiredModule() {
        readerVideo.reset();
        readerAudio.reset();
        if (item) {
            item->close();
        }
        item.reset();
        sound.reset();
    }
};

MyAVPlayer::MyAVPlayer() : self_(std::make_shared<MyAVPlayer*>(this)) {
    initProjectFile();
    total.currentTime = 0;
    total.currentPos = 0;
    total.duration = 0;
    total.trimingStart = 0;
    total.trimingEnd = 0;
    setSharpnessEnableMode(false, kModeViewer);
    setSharpness(5);
    setContrastMode(50, kModeViewer);
    setBrightnessMode(50, kModeViewer);
    setSaturationMode(50, kModeViewer);
    queue_ = std::make_unique<platform::DispatchQueue>("");
    openQueue_ = std::make_unique<platform::DispatchQueue>("MyAVPlayer.open");
    onRec_.store(false);
    // The callback captures this, so the destructor has to stop the link before the slots are
    // emptied.
    displayLink_ = std::make_unique<platform::DisplayLink>(
        [this](platform::DisplayLink::Clock::time_point t) { displayLinkCallback(t); });
    displayLink_->stop();
    setWBSetting(0);
    setViewRolling(0);
}

MyAVPlayer::~MyAVPlayer() {
    // Nothing new starts from here on: queued tasks find the player gone (a task already
    // running is waited for), the display link stays silent, and a running export is cancelled
    // and joined, posting nothing and leaving nothing at its target.
    self_.reset();
    // displayLinkCallback returns at once while this is set, so a tick that begins from here on
    // delivers nothing.
    exporting_.store(true);
    endObservedSlot_ = -1;
    openQueue_->shutdown();  // an open being built is finished and then dropped
    queue_->shutdown();
    displayLink_->stop();
    if (session_) {
        session_->abandon();
    }
    // The search's result handler captures this and reads the slots, so the job is waited for
    // before they are emptied.
    search_.wait();
    trim_.cancelAndWait();
    deallocPlayerModule(0);
    deallocPlayerModule(1);
}

// ---- Files and slots ----

bool MyAVPlayer::checkFileInfoInfo(const std::string& path, dv_file_info* info) {
    return PlayerSlotOpener::checkFileInfo(path, info);
}

bool MyAVPlayer::checkFileInfoWidthHeightModeDirInvalidScaleDurationEis(
    const std::string& path, int32_t* width, int32_t* height, int32_t* mode, int32_t* dir,
    int32_t* invalid, uint64_t* scale, uint64_t* duration, int32_t* eis) {
    return PlayerSlotOpener::checkFileInfoWidthHeightModeDirInvalidScaleDurationEis(
        path, width, height, mode, dir, invalid, scale, duration, eis);
}

bool MyAVPlayer::canOpenMovie(const dv_file_info& info) {
    return PlayerSlotOpener::canOpenMovie(info);
}

// Decided from the path alone. A slot can therefore count as a movie without having a playback
// item, which is why getImageTime and trimFile test the item as well.
bool MyAVPlayer::isMovie(int slot) const {
    return validSlot(slot) && PlayerSlotOpener::isMoviePath(slots_[slot].url);
}

void MyAVPlayer::setVolume(float volume) {
    // Kept apart from the slots, so getVolume has an answer even when no slot has sound.
    volume_ = volume;
    std::lock_guard<std::mutex> lock(slotMutex_);
    for (Slot& s : slots_) {
        if (s.sound) {
            s.sound->setVolume(volume);
        }
    }
}

float MyAVPlayer::getVolume() const {
    return volume_;
}

void MyAVPlayer::deallocPlayerModule(int slot) {
    (void)detachPlayerModule(slot);  // closes here as the detached modules go
}

void MyAVPlayer::replacePlayerModule(int slot) {
    std::shared_ptr<RetiredModule> old = detachPlayerModule(slot);
    // Closing joins the movie's decoding threads (tens of milliseconds): on the main thread a
    // movie that makes way for the next goes to the open queue, so the window keeps answering;
    // elsewhere, or once the queue has shut down (which drops the task at once), it closes here.
    if (old && platform::MainQueue::isMainThread()) {
        (void)openQueue_->async([old = std::move(old)] {});
    }
}

// Moves the slot's modules out under slotMutex_ and returns them in one holder, so the slow close
// happens wherever the caller lets go of it and never under the lock. A display link tick takes
// the same mutex and so finds either the whole movie or an empty slot. A slot out of range gives
// null; an empty one gives a holder with nothing in it.
std::shared_ptr<MyAVPlayer::RetiredModule> MyAVPlayer::detachPlayerModule(int slot) {
    if (!validSlot(slot)) {
        return nullptr;
    }
    Slot& s = slots_[slot];
    auto old = std::make_shared<RetiredModule>();
    {
        std::lock_guard<std::mutex> lock(slotMutex_);
        old->sound = std::move(s.sound);
        old->readerVideo = std::move(s.readerVideo);
        old->readerAudio = std::move(s.readerAudio);
        s.hasVideoTrack = false;
        s.hasAudioTrack = false;
        old->item = std::move(s.item);
        s.image.reset();
        s.pixBuff.reset();
    }
    if (old->item) {
        old->item->setRate(0.0);  // silent, and no end report from a movie that is going
    }
    // Only the path and the timing values are cleared. fileInfo, GyroData, timeStamp and neighbor
    // stay, so getWidth and the other queries on them still answer from the last file after a
    // close.
    s.url.clear();
    s.total = 0;
    s.validStart = 0;
    s.validEnd = 0;
    s.fps = 0;
    s.currentPos = 0;
    return old;
}

bool MyAVPlayer::openFileIndex(const std::string& path, int slot) {
    return opener_.openMovie(path, slot);
}

void MyAVPlayer::openFileIndexAsync(const std::string& path, int slot,
                                    std::function<void(bool)> done) {
    opener_.openMovieAsync(path, slot, std::move(done));
}

bool MyAVPlayer::openImageIndex(const std::string& path, int slot) {
    return opener_.openStill(path, slot);
}

MyAVPlayer::PixelBufferRef MyAVPlayer::pixelBufferFromNSImageNo(const PixelBufferRef& image,
                                                                int slot) {
    return opener_.keepBgraCopy(image, slot);
}

// ---- Slot queries ----

std::string MyAVPlayer::getFileURL(int slot) const {
    return validSlot(slot) ? slots_[slot].url : std::string();
}
// searchHead compares this before and after its work, which reveals a slot opened again even when
// the path is the same.
uint64_t MyAVPlayer::getOpenSerial(int slot) const {
    return validSlot(slot) ? openSerial_[slot].load() : 0;
}
int32_t MyAVPlayer::getWidth(int slot) const {
    return validSlot(slot) ? slots_[slot].fileInfo.Width : 0;
}
int32_t MyAVPlayer::getHeight(int slot) const {
    return validSlot(slot) ? slots_[slot].fileInfo.Height : 0;
}
int32_t MyAVPlayer::getUnfoldMode(int slot) const {
    return validSlot(slot) ? slots_[slot].fileInfo.UnfoldMode : 0;
}
int32_t MyAVPlayer::getDirection(int slot) const {
    return validSlot(slot) ? slots_[slot].fileInfo.Direction : 0;
}
int32_t MyAVPlayer::getCameraType(int slot) const {
    return validSlot(slot) ? slots_[slot].fileInfo.IsQX212 : 0;
}
int32_t MyAVPlayer::getVRMode(int slot) const {
    return validSlot(slot) ? slots_[slot].fileInfo.VRmode : 0;
}
int32_t MyAVPlayer::getImageAdjust(int slot) const {
    return validSlot(slot) ? slots_[slot].fileInfo.ImageAdjust : 0;
}
// The pointer leads into the slot's own fileInfo: it shows whatever that holds later and must not
// outlive the player.
const dv_optical_axis* MyAVPlayer::getOpticlAxis(int slot) const {
    return validSlot(slot) ? &slots_[slot].fileInfo.OpticalAxis : nullptr;
}
std::shared_ptr<MyGyroData> MyAVPlayer::getGyroBuffer(int slot) const {
    return validSlot(slot) ? slots_[slot].GyroData : nullptr;
}
// Writes nothing when the slot is out of range, has no gyro data or either pointer is null; the
// caller's arrays then keep what they held.
void MyAVPlayer::getRotateQuaternionPosQuatShift(int slot, int frame, float* quat, float* shift) {
    if (validSlot(slot) && slots_[slot].GyroData && quat && shift) {
        slots_[slot].GyroData->getRotateQuaternionQuatShift(frame, quat, shift);
    }
}
std::unique_ptr<float[]> MyAVPlayer::getRollingShutterGyroPos(int slot, int frame) const {
    if (!validSlot(slot) || !slots_[slot].GyroData) {
        return nullptr;
    }
    return slots_[slot].GyroData->getGyroPack(frame);
}
// Tells whether an audio reader is open now. That is a different question from hasAudioTrack,
// which prepareRec asks when it picks the sound.
bool MyAVPlayer::isAudio(int slot) const {
    return validSlot(slot) && slots_[slot].readerAudio != nullptr;
}
// Answers 1 for ready to play, 2 for failed and 0 for anything else, including a slot without an
// item. searchHead starts only when both slots answer 1.
int MyAVPlayer::getStatus(int slot) const {
    if (!validSlot(slot) || !slots_[slot].item) {
        return 0;
    }
    switch (slots_[slot].item->status()) {
        case PlayerItem::ItemStatus::ReadyToPlay:
            return 1;
        case PlayerItem::ItemStatus::Failed:
            return 2;
        default:
            return 0;
    }
}
// Borrowed: the slot owns the item, and the pointer is dead once the slot has been closed or
// replaced.
PlayerItem* MyAVPlayer::getPlayerItemVideoOutput(int slot) const {
    return validSlot(slot) ? slots_[slot].item.get() : nullptr;
}
double MyAVPlayer::getFPS(int slot) const {
    return validSlot(slot) ? slots_[slot].fps : 0.0;
}
uint64_t MyAVPlayer::getTimeScale(int slot) const {
    return validSlot(slot) ? slots_[slot].fileInfo.TimeScale : 0;
}
uint64_t MyAVPlayer::getTimeDuration(int slot) const {
    return validSlot(slot) ? slots_[slot].fileInfo.TimeDuration : 0;
}
double MyAVPlayer::getDuration(int slot) const {
    return validSlot(slot) ? slots_[slot].total : -1;
}
int64_t MyAVPlayer::getTotalFrame(int slot) const {
    if (!validSlot(slot) || slots_[slot].fps == 0) {
        return 0;
    }
    // Rounded, because rate times seconds seldom comes out whole: 29.97 fps over 10.01 s is
    // 299.9997, which must count as 300 and not 299.
    return std::llround(slots_[slot].fps * slots_[slot].total);
}
void MyAVPlayer::setTimeStampIndex(int64_t stamp, int slot) {
    if (validSlot(slot))
        slots_[slot].timeStamp = stamp;
}
int64_t MyAVPlayer::getTimeStamp(int slot) const {
    return validSlot(slot) ? slots_[slot].timeStamp : 0;
}
void MyAVPlayer::setNeighborFileIndex(int64_t bits, int slot) {
    if (validSlot(slot))
        slots_[slot].neighbor = bits;
}
int64_t MyAVPlayer::getNeighborFile(int slot) const {
    return validSlot(slot) ? slots_[slot].neighbor : 0;
}

void MyAVPlayer::setDefaultURL(const std::string& folder) {
    // Text that names no local folder is kept as given: nothing here can mend it.
    const std::string url = platform::FileURL::normalized(folder).value_or(folder);
    if (!platform::UserDefaults::standard().set("CURRENT_DIR", Value(url)).ok()) {
        Log::line("cannot store the default folder");
    }
    // Set even when storing failed, so the chosen folder still holds for this player.
    defaultURL_ = url;
}

std::string MyAVPlayer::getDefaultFolderPath() const {
    return platform::FileURL::toPath(defaultURL_).value_or(std::string());
}

void MyAVPlayer::postNo(const char* name, int slot) {
    NotificationCenter::defaultCenter().post(name, this, Dictionary{{key::kNo, slot}});
}

// ---- Project hooks ----

void MyAVPlayer::closeSlotsForProjectRelease() {
    timeFromExport_ = false;  // the project's reset sets the time
    // The release notification goes out once per slot, after that slot is closed, whether or not
    // it held anything.
    for (int slot = 0; slot < 2; ++slot) {
        deallocPlayerModule(slot);
        NotificationCenter::defaultCenter().post(MSG_MyAVPlayerRelease, this);
    }
}
// Differs from getStart only for a slot out of range, where it gives 0 instead of -1.
double MyAVPlayer::projectSlotStart(int slot) const {
    return validSlot(slot) ? slots_[slot].validStart : 0.0;
}
double MyAVPlayer::projectSlotDuration(int slot) const {
    return validSlot(slot) ? slots_[slot].total : 0.0;
}
bool MyAVPlayer::slotZeroIsStitchedPanorama() const {
    return slots_[0].fileInfo.UnfoldMode == kStitchedPanoramaUnfold;
}

// ---- Readers and delivery ----

void MyAVPlayer::getReader(int slot) {
    opener_.openReaders(slot);
}

// Collects the frames under slotMutex_ and delivers them after letting it go. The order matters:
// deliver locks the same mutex, which is not recursive, so calling it from inside the block would
// hang. Once either slot has a playback item, only slots with an item and a video track deliver; a
// still beside a movie is not sent from here.
void MyAVPlayer::displayLinkCallback(platform::DisplayLink::Clock::time_point outputTime) {
    // exporting_ is set as soon as prepareRec succeeds, so ticks are already ignored between
    // preparing and the first exported frame.
    if (getRec() || exporting_.load()) {
        return;
    }
    PixelBufferRef buffers[2];
    MediaTime times[2];
    {
        std::lock_guard<std::mutex> lock(slotMutex_);
        // A slot with a playback item holds a movie; the paths are the main thread's.
        if (slots_[0].item || slots_[1].item) {
            for (int slot = 0; slot < 2; ++slot) {
                PlayerItem* item = slots_[slot].item.get();
                if (item == nullptr || !slots_[slot].hasVideoTrack) {
                    continue;
                }
                const MediaTime itemTime = item->itemTimeForHostTime(outputTime);
                // Without a new frame the slot's buffer stays null and the delivery loop below
                // passes over it.
                if (item->hasNewPixelBufferForItemTime(itemTime)) {
                    buffers[slot] = item->copyPixelBufferForItemTime(itemTime, &times[slot]);
                    // The time asked for stands in when the item reports none for the frame.
                    if (!times[slot].isValid()) {
                        times[slot] = itemTime;
                    }
                }
            }
        } else {
            // A still has no new frame to wait for: its kept buffer goes out again on each tick,
            // at time zero.
            for (int slot = 0; slot < 2; ++slot) {
                buffers[slot] = slots_[slot].pixBuff;
                times[slot] = MediaTime::zero();
            }
        }
    }
    for (int slot = 0; slot < 2; ++slot) {
        if (buffers[slot]) {
            deliver(linkDelivery_, slot, buffers[slot], times[slot]);
            buffers[slot].reset();
        }
    }
}

void MyAVPlayer::postNotificationBufTime(int slot, const PixelBufferRef& buffer, MediaTime time) {
    // A delivery object separate from the display link's, so a caller's frame and a tick do not
    // work on the same one.
    deliver(callerDelivery_, slot, buffer, time);
}

// Slot 0 decides the preview flag for both slots: it is false only when that slot holds a stitched
// panorama. The lock covers just this read, so it is free again while the frame is being
// delivered.
void MyAVPlayer::deliver(FrameDelivery& delivery, int slot, const PixelBufferRef& buffer,
                         MediaTime time) {
    bool preview = false;
    {
        std::lock_guard<std::mutex> lock(slotMutex_);
        preview = slots_[0].fileInfo.UnfoldMode != kStitchedPanoramaUnfold;
    }
    delivery.deliver(this, slot, buffer, time, preview);
}

int MyAVPlayer::resizeSourceWidth(int width, int height, int targetWidth, int targetHeight) {
    return FrameDelivery::resizeSourceWidth(width, height, targetWidth, targetHeight);
}

// Planar images come out as BGRA32, others keep their pixel format. The result is a new buffer and
// the source is left alone; a null image, a size of zero or less, or a failed allocation gives
// null.
MyAVPlayer::PixelBufferRef MyAVPlayer::resizeImageSize(const PixelBufferRef& image, int width,
                                                       int height) {
    if (!image || width <= 0 || height <= 0) {
        return nullptr;
    }
    PixelBufferRef out = PixelBuffer::create(
        width, height, image->isPlanar() ? platform::PixelFormat::BGRA32 : image->pixelFormat());
    if (!out) {
        return nullptr;
    }
    std::vector<int> columns;
    FrameDelivery::resizeInto(image, out, columns);
    return out;
}

// The slot's position and the update notification come before the end notification, so a listener
// for the end already finds the position in place. kCurrent carries the exact seconds, while the
// slot keeps whole ones.
void MyAVPlayer::playerItemDidPlayToEndTime(int slot, MediaTime endTime) {
    const double seconds = endTime.seconds();
    setCurrentTime(slot, seconds);
    postNo(MSG_MyAVPlayerUpdate, slot);
    NotificationCenter::defaultCenter().post(
        MSG_MyAVPlayerEnd, this, Dictionary{{key::kNo, slot}, {key::kCurrent, seconds}});
}

// ---- Playback ----

void MyAVPlayer::setRateRate(int slot, float rate) {
    if (validSlot(slot) && slots_[slot].item) {
        slots_[slot].item->setRate(rate);
    }
}
float MyAVPlayer::rate(int slot) const {
    return validSlot(slot) && slots_[slot].item ? static_cast<float>(slots_[slot].item->rate())
                                                : 0.0f;
}
MediaTime MyAVPlayer::getCurrentTime(int slot) const {
    if (!validSlot(slot) || !slots_[slot].item) {
        return MediaTime::invalid();
    }
    return slots_[slot].item->currentTime();
}
bool MyAVPlayer::setCurrentTime(int slot, double seconds) {
    if (!validSlot(slot)) {
        return false;
    }
    // Only noted here, playback does not move. The value is whole seconds, cut and not rounded, so
    // 12.8 is kept as 12; total.currentPos, by contrast, counts frames.
    slots_[slot].currentPos = static_cast<int64_t>(seconds);
    return true;
}
bool MyAVPlayer::isEnd(int slot) const {
    if (!validSlot(slot) || !slots_[slot].item) {
        return false;
    }
    return slots_[slot].item->currentTime().seconds() == slots_[slot].item->duration().seconds();
}
// True says only that the slot number is valid. A slot without a playback item has nothing to move
// and still answers true; the stepping and seeking calls below follow the same rule.
bool MyAVPlayer::seekToStart(int slot) {
    if (!validSlot(slot)) {
        return false;
    }
    if (slots_[slot].item) {
        slots_[slot].item->seekToStart();
    }
    return true;
}
bool MyAVPlayer::stepByCountStep(int slot, int64_t count) {
    if (!validSlot(slot)) {
        return false;
    }
    if (slots_[slot].item) {
        slots_[slot].item->stepByCount(count);
    }
    return true;
}
bool MyAVPlayer::seekToTimeTimeToleranceBeforeToleranceAfter(int slot, double seconds,
                                                             double before, double after) {
    if (!validSlot(slot)) {
        return false;
    }
    if (slots_[slot].item) {
        // 64-bit microseconds: no overflow at any movie length.
        slots_[slot].item->seekToTime(MediaTime::fromSeconds(seconds, 1000000),
                                      MediaTime::fromSeconds(before, 1000000),
                                      MediaTime::fromSeconds(after, 1000000));
    }
    return true;
}

double MyAVPlayer::getStart(int slot) const {
    return validSlot(slot) ? slots_[slot].validStart : -1.0;
}
int64_t MyAVPlayer::getStartFrame(int slot) const {
    return validSlot(slot) ? getFrameNoTime(slot, slots_[slot].validStart) : -1;
}
bool MyAVPlayer::setStartTime(int slot, double seconds) {
    if (!validSlot(slot)) {
        return false;
    }
    slots_[slot].validStart = seconds;
    // With two movies the common duration depends on both start offsets, so each change of one has
    // to pass through here.
    recalcurateDuration();
    return true;
}
bool MyAVPlayer::setStartFrame(int slot, int64_t frames) {
    if (!validSlot(slot)) {
        return false;
    }
    // The start is stored in seconds, whichever way it is set. At 30 fps, 45 frames become 1.5 s,
    // and getStartFrame rounds that back to 45.
    slots_[slot].validStart = frameLength(slot) * static_cast<double>(frames);
    recalcurateDuration();
    return true;
}
// Gives the nearest frame for a time that is not negative. The file's own ratio of TimeScale to
// TimeDuration is preferred to fps: with 30000 and 1001, 1.0 s gives 29.97, plus one half 30.47,
// so frame 30. fps serves only when either value is zero.
int64_t MyAVPlayer::getFrameNoTime(int slot, double seconds) const {
    if (!validSlot(slot)) {
        return 0;
    }
    const dv_file_info& info = slots_[slot].fileInfo;
    if (info.TimeDuration != 0 && info.TimeScale != 0) {
        return static_cast<int64_t>(static_cast<double>(info.TimeScale) *
                                        (seconds / static_cast<double>(info.TimeDuration)) +
                                    0.5);
    }
    return static_cast<int64_t>(seconds * slots_[slot].fps + 0.5);
}

double MyAVPlayer::frameLength(int slot) const {
    const double fps = validSlot(slot) ? slots_[slot].fps : 0.0;
    // An unknown rate counts as one second per frame rather than zero, because callers divide by
    // this.
    return fps > 0.0 ? 1.0 / fps : 1.0;
}

// Places frame n at exactly n times TimeDuration ticks, so long movies gather no rounding error:
// with 1001 and 30000, frame 100 sits at 100100/30000 s. The scale must fit the 32-bit field of
// MediaTime, and a TimeDuration below 2^31 keeps the 64-bit product in range up to 2^32 frames.
// Otherwise the time is rounded to microseconds. The slot is not checked here, so callers must
// pass a valid one.
MediaTime MyAVPlayer::slotFrameTime(int slot, int64_t frames) const {
    const dv_file_info& info = slots_[slot].fileInfo;
    if (info.TimeScale > 0 && info.TimeScale <= static_cast<uint64_t>(INT32_MAX) &&
        info.TimeDuration > 0 && info.TimeDuration < (1ull << 31)) {
        return MediaTime{frames * static_cast<int64_t>(info.TimeDuration),
                         static_cast<int32_t>(info.TimeScale)};
    }
    return MediaTime::fromSeconds(static_cast<double>(frames) * frameLength(slot), 1000000);
}

void MyAVPlayer::setTotalCurrentTime(double seconds) {
    setCommonCurrentTime(seconds);
    postNo(MSG_MyAVPlayerUpdate, 0);
}

// Changes the time without a notification; setTotalCurrentTime is the variant that posts one.
// Clearing timeFromExport_ matters, since getTotalCurrentTime would otherwise go on answering from
// the export session and hide the new value.
void MyAVPlayer::setCommonCurrentTime(double seconds) {
    timeFromExport_ = false;
    total.currentTime = seconds;
}

// From a successful prepareRec on, the session's time is the answer, and it stays so after the
// export ends until the time is set anew. Before the first frame that time is NaN, and the stored
// value is used instead.
double MyAVPlayer::getTotalCurrentTime() const {
    if (timeFromExport_ && session_) {
        const double t = session_->currentTime();
        if (!std::isnan(t)) {
            return t;
        }
    }
    return total.currentTime;
}

int64_t MyAVPlayer::seekFrameCount(int slot, double t) const {
    if (!validSlot(slot)) {
        return 0;
    }
    return static_cast<int64_t>((slots_[slot].validStart + t) / frameLength(slot));
}

bool MyAVPlayer::seekToTime(double t) {
    for (int slot = 0; slot < 2; ++slot) {
        if (slots_[slot].item) {
            // Straight to the frame rather than from the start frame by frame.
            slots_[slot].item->seekToTime(slotFrameTime(slot, seekFrameCount(slot, t)));
        }
    }
    const double L = frameLength(0);
    // The common time snaps to the nearest frame of slot 0. At 30 fps, t = 0.99 gives 30.2, so
    // frame 30 and a stored time of 1.0 s. currentPos takes the same frame, which keeps the two in
    // step for seekSearch.
    const int64_t e = static_cast<int64_t>((0.5 * L + t) / L);
    setCommonCurrentTime(static_cast<double>(e) * L);
    total.currentPos = e;
    return true;
}

// Brings the movies back to total.currentPos under their present start offsets, leaving the common
// time as it is. The offset is turned into frames before the position is added: a start of 2.0 s
// at 30 fps and a position of 15 lead to frame 75.
void MyAVPlayer::seekSearch() {
    for (int slot = 0; slot < 2; ++slot) {
        if (slots_[slot].item) {
            const int64_t frames =
                static_cast<int64_t>(slots_[slot].validStart / frameLength(slot) +
                                     static_cast<double>(total.currentPos));
            slots_[slot].item->seekToTime(slotFrameTime(slot, frames));
        }
    }
}

// Works out the common duration again after a start offset or a slot has changed, and pulls the
// current time back inside it. The trim range is adjusted only when both slots have a playback
// item. With no item at all the duration keeps its last value.
void MyAVPlayer::recalcurateDuration() {
    const bool p0 = slots_[0].item != nullptr;
    const bool p1 = slots_[1].item != nullptr;
    if (p0 && p1) {
        // The shorter remainder wins, less one frame so that the end still falls on a picture. At
        // 30 fps, a movie ending at 10 s with start 0 leaves 9.967 s and one ending at 12 s with
        // start 3 leaves 8.967 s, so the duration is 8.967 s.
        double d = std::numeric_limits<double>::max();
        for (int slot = 0; slot < 2; ++slot) {
            const Slot& s = slots_[slot];
            const double oneFrame = s.fps > 0 ? 1.0 / s.fps : 0.0;
            d = std::min(d, s.validEnd - oneFrame - s.validStart);
        }
        total.duration = d;
        // An end of 0 counts as not set and becomes the full duration. The start is checked after
        // the end, since it is held against the corrected value.
        if (total.trimingEnd == 0 || total.trimingEnd > d) {
            total.trimingEnd = d;
        }
        if (total.trimingStart > total.trimingEnd) {
            total.trimingStart = total.trimingEnd;
        }
    } else if (p0) {
        total.duration = slots_[0].validEnd;
    } else if (p1) {
        total.duration = slots_[1].validEnd;
    }
    // Goes through getTotalCurrentTime, so a time still coming from an export is held to the limit
    // too, and setting it ends that link. Position and time are changed together.
    if (getTotalCurrentTime() > total.duration) {
        setCommonCurrentTime(total.duration);
        total.currentPos = static_cast<int64_t>(total.duration / frameLength(0));
    }
}

MyAVPlayer::PixelBufferRef MyAVPlayer::getImageTime(int slot, double seconds) {
    if (!validSlot(slot)) {
        return nullptr;
    }
    // A still is the same picture at any time, so seconds plays no part.
    if (!isMovie(slot)) {
        return slots_[slot].image;
    }
    if (!slots_[slot].item) {
        return nullptr;
    }
    // This works on the slot's own reader and moves its range, so code that reads from it
    // afterwards has to set the range it needs.
    getReader(slot);
    auto& reader = slots_[slot].readerVideo;
    if (!reader) {
        return nullptr;
    }
    if (!reader
             ->setTimeRange(MediaTime::fromSeconds(seconds, 1000000),
                            MediaTime::fromSeconds(seconds + 0.033333, 1000000))
             .ok()) {
        return nullptr;
    }
    std::optional<platform::media::VideoFrame> frame = reader->nextFrame();
    return frame ? frame->buffer : nullptr;
}

// ---- Movie export ----

void MyAVPlayer::codecForSize(int32_t width, int32_t height, int codecSetting,
                              platform::media::VideoCodec* codec, int64_t* bitRate) {
    // H.264 at 8 bits per pixel and second is the starting point; only a picture above the pixel
    // limit with a setting from 0 to 2 moves to HEVC. 3840 x 2160 is 8294400 pixels and stays
    // H.264 at 66355200 bit/s. 5760 x 2880 is 16588800 pixels and with setting 1 becomes HEVC at a
    // factor of 4, the same bit rate. An unknown setting keeps H.264 at any size.
    platform::media::VideoCodec c = platform::media::VideoCodec::H264;
    float factor = 8;
    // Widened before multiplying, so a large size cannot overflow 32 bits.
    if (static_cast<int64_t>(width) * height > 9437184) {
        if (codecSetting >= 0 && codecSetting <= 2) {
            c = platform::media::VideoCodec::HEVC;
            factor = codecSetting == 0 ? 8.0f : codecSetting == 1 ? 4.0f : 2.0f;
        }
    }
    if (codec)
        *codec = c;
    if (bitRate) {
        *bitRate =
            static_cast<int64_t>(static_cast<float>(height) * static_cast<float>(width) * factor);
    }
}

// The first half of an export: it checks the target, prepares a session when slot 0 holds a movie
// and announces that all is ready. No frame is rendered until execRec is called. With a still in
// slot 0 the notification goes out without a session.
bool MyAVPlayer::startRec() {
    displayLink_->stop();
    if (session_ && session_->isRunning()) {
        Log::line("an export is already running");
        return false;
    }
    const std::string output = getOutputFile();
    if (output.empty()) {
        return false;
    }
    if (isOutputFileFromProject()) {
        // A path from a project file is only a suggestion until the user confirms it.
        Log::line("the output path from the project has not been confirmed");
        return false;
    }
    if (isMovie(0)) {
        if (!prepareRec(output)) {
            return false;
        }
    }
    NotificationCenter::defaultCenter().post(MSG_MyAVPlayerRecReady, this);
    return true;
}

bool MyAVPlayer::prepareRec(const std::string& path) {
    if (session_) {
        if (session_->isRunning()) {
            Log::line("an export is already running");
            return false;
        }
        session_->abandon();  // one prepared and never started, or one that has ended
        session_.reset();
        // An abandoned session does not run its finished handler, which would normally clear this
        // flag.
        exporting_.store(false);
    }
    MovieExportPlan plan;
    int32_t w = 0, h = 0;
    OutputSizeTable::getImageSizeWidthHeight(getOutputSize(), &w, &h);
    if (w <= 0 || h <= 0) {
        Log::line("no output size");
        return false;
    }
    // The trim range is taken here, once: the export reads nothing of the timeline later.
    plan.trimStart = total.trimingStart;
    plan.trimEnd = total.trimingEnd;
    // A still in slot 1 has no playback item and does not count as a source.
    plan.sourceCount = slots_[1].item ? 2 : 1;
    for (int slot = 0; slot < plan.sourceCount; ++slot) {
        // s is the slot's start offset and a and b are the ends of the trim range, all in this
        // slot's frames. The last frame belongs to the range, hence the plus one. At 30 fps, a
        // start of 1 s and a trim from 2 s to 4 s give 30, 60 and 120: reading begins at frame 90
        // and covers 61 frames.
        const int64_t s = getStartFrame(slot);
        const int64_t a = getFrameNoTime(slot, plan.trimStart);
        const int64_t b = getFrameNoTime(slot, plan.trimEnd);
        MovieExportSource& source = plan.sources[slot];
        source.path = slots_[slot].url;
        source.rangeStart = slotFrameTime(slot, s + a);
        source.rangeLength = slotFrameTime(slot, b - a + 1);
        source.startOffset = getStart(slot);
    }
    // Audio: choice 1 is slot 0, 2 slot 1, 0 none; a single slot plays its own sound.
    const int choice = static_cast<int>(getOutputAudio());
    int audioSlot = slots_[1].item ? choice - 1 : 0;
    // Choice 0 silences a single movie too, and a chosen slot without a sound track ends up as no
    // sound rather than as a failure.
    if (choice < 1 || !validSlot(audioSlot) || !slots_[audioSlot].hasAudioTrack) {
        audioSlot = -1;
    }
    plan.audioSlot = audioSlot;
    platform::media::MovieWriterSettings& settings = plan.writer;
    settings.width = w;
    settings.height = h;
    codecForSize(w, h, getOutputCodec(), &settings.codec, &settings.videoBitRate);
    // Slot 0 sets the beat of the output. Using its frame length for both the writer's time scale
    // and the frame duration lets output frames fall on whole ticks, for example 1001 ticks at a
    // scale of 30000.
    plan.frameLength = slotFrameTime(0, 1);
    settings.videoTimescale = plan.frameLength.timescale;
    settings.frameDuration = plan.frameLength;
    settings.audioSampleRate = 44100;
    settings.audioChannels = 2;
    settings.audioBitRate = 64000;
    // Room in the user data that the camera boxes fill after the export.
    settings.metadata = {{"title", kSpaces32},
                         {"comment", kSpaces32},
                         {"location", kSpaces32},
                         {"description", kSpaces32}};
    plan.target = path;
    plan.operation = slots_[1].item ? "Stitch" : "ReRec";
    plan.imageAdjust = getImageAdjustmentFlag();
    plan.cameraType = getCameraType(0);
    plan.delegate = delegate_;
    auto session = std::make_unique<MovieExportSession>(*this, onRec_);
    // The session becomes the player's own only after it has been prepared. A failure therefore
    // drops it here and leaves session_ empty and the display link's frames unblocked.
    if (!session->prepare(std::move(plan)).ok()) {
        return false;
    }
    session_ = std::move(session);
    timeFromExport_ = true;
    exporting_.store(true);
    return true;
}

void MyAVPlayer::execRec() {
    if (!session_ || !session_->isActive()) {
        Log::line("export started without a prepared writer");
        return;
    }
    // The handler runs at the end of the session's thread. It clears exporting_ before the link
    // starts again, because ticks are thrown away as long as the flag is set.
    session_->start([this] {
        exporting_.store(false);
        startDisplayLinkAfterExport();
    });
}

void MyAVPlayer::waitForRec() {
    if (session_) {
        // The finished handler runs on the joined thread, so exporting_ has been cleared by the
        // time this returns from a completed export.
        session_->join();
    }
}

// The frame time is not used: the session places output frame n at n frame lengths by its own
// count.
void MyAVPlayer::setRecBuffFrameTimeAudio(const uint8_t* bgra, MediaTime /*frameTime*/,
                                          const MyAVPlayerAudioRef& audio) {
    if (!session_) {
        return;
    }
    // No frame while the export runs: the movie would lack it, so the export fails. After a
    // cancel the frame is simply not wanted.
    if (bgra == nullptr && onRec_.load()) {
        session_->refuseFrame();
        return;
    }
    session_->setRecBuff(bgra, audio);
}

MyAVPlayer::PixelBufferRef MyAVPlayer::recPlanarOutputBuffer() {
    if (!session_ || !session_->isActive()) {
        return nullptr;
    }
    return session_->planarOutputBuffer();
}

void MyAVPlayer::setRecPlanarBuffFrameTimeAudio(const PixelBufferRef& planar,
                                                MediaTime /*frameTime*/,
                                                const MyAVPlayerAudioRef& audio) {
    if (!session_) {
        return;
    }
    // A buffer that is not planar is treated like no frame at all and makes a running export fail.
    // Once the export flag is clear, null goes on in its place and the session takes only the
    // sound.
    const bool usable = planar && planar->isPlanar();
    if (!usable && onRec_.load()) {
        session_->refuseFrame();
        return;
    }
    session_->setRecPlanarBuff(usable ? planar : nullptr, audio);
}

void MyAVPlayer::startDisplayLinkAfterExport() {
    displayLink_->start();
    // Both movies are set to rate 0, so the preview comes back paused; a slot without an item
    // ignores this.
    setRateRate(0, 0);
    setRateRate(1, 0);
}

// ---- Still export ----

bool MyAVPlayer::startRecImage() {
    displayLink_->stop();
    NotificationCenter::defaultCenter().post(MSG_MyAVPlayerRecReady, this);
    return true;
}

// The reference returned keeps the buffer alive even if the slot is emptied right after the lock
// is released.
MyAVPlayer::PixelBufferRef MyAVPlayer::getImagePixelBuffer(int slot) const {
    if (!validSlot(slot)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(slotMutex_);
    return slots_[slot].pixBuff;
}

void MyAVPlayer::executeRecImage() {
    // saveJPEG raises this flag when it is called from inside the delegate call below. sync waits
    // for that call to finish, so the flag is settled when it is tested, and a failed still posts
    // its failure without a stop notification after it.
    stillFailed_ = false;
    platform::MainQueue::sync([this] {
        PixelBufferRef b0 = getImagePixelBuffer(0);
        PixelBufferRef b1 = getImagePixelBuffer(1);
        // Both locks last until the end of the lambda, so the buffers stay locked for the whole
        // delegate call.
        PixelBuffer::ScopedLock l0(b0);
        PixelBuffer::ScopedLock l1(b1);
        if (std::shared_ptr<MyAVPlayerDelegate> d = delegate()) {
            d->myPlayerExecuteImageRecBuf2(*this, b0, b1);
        }
    });
    if (!stillFailed_) {
        NotificationCenter& nc = NotificationCenter::defaultCenter();
        nc.post(MSG_MyAVPlayerRecProgress, this, Dictionary{{key::kPercent, 1.0}});
        nc.post(MSG_MyAVPlayerRecStop, this);
    }
    // The link starts again whether or not the still was written, but only for a movie in slot 0.
    if (isMovie(0)) {
        displayLink_->start();
    }
}

// No size comes with the pixels: they must have the dimensions the still size table gives for the
// current setting. The target and the camera data are also read at this moment.
bool MyAVPlayer::saveJPEG(const uint8_t* bgra) {
    StillWriter::Still still;
    still.bgra = bgra;
    OutputSizeTable::getStillImageSizeWidthHeight(getStillOutputSize(), &still.width,
                                                  &still.height);
    still.cameraType = getCameraType(0);
    still.imageAdjust = getImageAdjustmentFlag();
    const int code = StillWriter::write(getOutputFile(), still);
    if (code != StillWriter::kOk) {
        stillFailed_ = true;
        NotificationCenter::defaultCenter().post(MSG_MyAVPlayerRecFail, this,
                                                 Dictionary{{key::kErrorCode, code}});
        return false;
    }
    return true;
}

// ---- Alignment ----

bool MyAVPlayer::searchHead() {
    if (getStatus(0) != 1 || getStatus(1) != 1) {
        return false;
    }
    // The result belongs to the files it read: a slot opened anew meanwhile keeps its offset.
    const uint64_t serial0 = getOpenSerial(0);
    const uint64_t serial1 = getOpenSerial(1);
    const std::string url0 = slots_[0].url;
    const std::string url1 = slots_[1].url;
    search_.start(url0, url1,
                  [this, serial0, serial1, url0, url1](const AudioAlignmentJob::Result& result) {
                      NotificationCenter& nc = NotificationCenter::defaultCenter();
                      if (getOpenSerial(0) != serial0 || getOpenSerial(1) != serial1 ||
                          slots_[0].url != url0 || slots_[1].url != url1) {
                          Log::line("audio alignment: a slot holds another file now; offsets kept");
                          nc.post(MSG_MyAVPlayerSearch, this);
                          return;
                      }
                      if (!result.usable) {
                          Log::line("audio alignment: a clip has no usable sound; offsets kept");
                          nc.post(MSG_MyAVPlayerSearch, this);
                          return;
                      }
                      // Blocks are 1/30 s: applied as seconds, whatever each clip's frame rate.
                      const double s0 = static_cast<double>(result.blocks0) / 30.0;
                      const double s1 = static_cast<double>(result.blocks1) / 30.0;
                      setStartTime(0, s0);
                      setStartTime(1, s1);
                      postNo(MSG_MyAVPlayerUpdate, 0);
                      // Each result is in frames of that clip's own rate: 45 blocks are 1.5 s,
                      // which is 45 at 30 fps and 90 at 60 fps.
                      nc.post(MSG_MyAVPlayerSearch, this,
                              Dictionary{{key::kResult1, std::llround(s0 * getFPS(0))},
                                         {key::kResult2, std::llround(s1 * getFPS(1))}});
                  });
    return true;
}

void MyAVPlayer::waitForSearch() {
    search_.wait();
}

// ---- Trimming ----

bool MyAVPlayer::trimFile(const std::string& path) {
    if (!isMovie(0) || !slots_[0].item || path.empty()) {
        return false;
    }
    // Whole frames by the rule the motion samples of the copy follow, at the movie's own time
    // scale: a range in 1/600 s would round a frame's time of a 29.97 Hz movie past the frame.
    const TrimFrames frames = TrimFrames::ofRange(total.trimingStart, total.trimingEnd, getFPS(0));
    const uint64_t scale = getTimeScale(0);
    const uint64_t step = getTimeDuration(0);
    constexpr auto kMaxTicks = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    // Scale and step must fit 32 bits. Dividing the limit by step, instead of multiplying the
    // frames by it, tests whether the last tick fits 64 bits without overflowing in the test
    // itself.
    if (scale > 0 && scale <= kMaxTicks && step > 0 && step <= kMaxTicks &&
        frames.first + frames.count <=
            std::numeric_limits<int64_t>::max() / static_cast<int64_t>(step)) {
        const auto tick = static_cast<int64_t>(step);
        const auto timescale = static_cast<int32_t>(scale);
        // At a scale of 30000 and a step of 1001, 10 frames from frame 30 on become a start of
        // 30030 and a length of 10010 ticks.
        trim_.start(slots_[0].url, path, MediaTime{frames.first * tick, timescale},
                    MediaTime{frames.count * tick, timescale});
    } else {
        // Without a usable time scale the range is taken straight from the seconds instead of from
        // counted frames.
        trim_.start(slots_[0].url, path, MediaTime::fromSeconds(total.trimingStart, 600),
                    MediaTime::fromSeconds(total.trimingEnd - total.trimingStart, 600));
    }
    return true;
}

// Speaks for the trim alone, not for a movie export: below 1 while it runs, 1 when written, -1 for
// none or failed and -2 for cancelled.
float MyAVPlayer::getExportProgress() const {
    return trim_.progress();
}

// Only asks the copy to stop and returns at once; waitForTrim is what joins the thread, and it
// does not cancel.
void MyAVPlayer::cancelTrim() {
    trim_.cancel();
}

void MyAVPlayer::waitForTrim() {
    trim_.wait();
}

}  // namespace media
