#pragma once
// The one media engine of the application: two file slots (camera movies or stills) on one
// common timeline, frame delivery to the 360 view through "MyAVPlayerDisplay", seeking and
// stepping, frame grabs, movie and still export through the delegate, audio alignment of two
// clips and pass-through trimming, plus the settings store and project record it derives from.
// Opening a file into a slot is its PlayerSlotOpener's job and the trim its MovieTrimJob's; the
// player keeps the slots, playback, delivery and the export binding. MyAVPlayer.cpp stays above
// 800 lines for that binding (movie and still export), left in place while the export path is
// being tuned for speed.
//
// Frame ownership: "PIXBUFF" is a platform::Value::fromObject(PixelBufferRef). For a movie the
// Value holds the only reference to a frame copied out of the playback item; the viewer's frame
// hook takes that reference (copies the PixelBufferRef out of the Value) and drops it after
// drawing or when it drops the frame; nothing is released by hand. For a still the slot keeps
// its own reference too, so the buffer lives as long as the slot.
// "TIME" is a Value::fromObject(std::shared_ptr<MediaTime>): the frame's item time (zero at time
// scale 1 for a still).
//
// Thread rule: everything runs on the main thread except: the display-link callback (its own
// thread, posts "MyAVPlayerDisplay" / "MyAVPlayerImage"), the serial queue that posts
// "MyAVPlayerOpen" for movies, the open queue that reads and opens a movie for
// openFileIndexAsync (it touches no field of the player), the export session's thread (calls the
// delegate and posts the export's notifications) and the alignment worker, which only reads files
// and hands its result to the main queue. The player owns those threads and joins them when it
// goes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/AudioAlignmentJob.h"
#include "media/DvFileInfo.h"
#include "media/FrameDelivery.h"
#include "media/MovieExportSession.h"
#include "media/MovieTrimJob.h"
#include "media/MyAVPlayerDelegate.h"
#include "media/MyAVPlayerSettings.h"
#include "media/MyGyroData.h"
#include "media/PlayerSlotOpener.h"
#include "media/PlayerSound.h"
#include "media/StillWriter.h"
#include "platform/DispatchQueue.h"
#include "platform/DisplayLink.h"
#include "platform/PixelBuffer.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/VideoFrameReader.h"

namespace media {

class MyAVPlayer : public MyAVPlayerSettings {
public:
    using MediaTime = platform::media::MediaTime;
    using PixelBufferRef = platform::PixelBufferRef;

    static constexpr int32_t kStitchedPanoramaUnfold = 410;
    static constexpr int kImageSide = 640;
    // Export outcomes carried as "ErrorCode" of "MyAVPlayerRecFail".
    static constexpr int kRecFailSource0Short = MovieExportSession::kFailSource0Short;
    static constexpr int kRecFailReader0 = MovieExportSession::kFailReader0;
    static constexpr int kRecFailSource1Short = MovieExportSession::kFailSource1Short;
    static constexpr int kRecFailReader1 = MovieExportSession::kFailReader1;
    static constexpr int kRecFailWriter = MovieExportSession::kFailWriter;
    // The user cancelled; nothing was written.
    static constexpr int kRecCancelled = MovieExportSession::kCancelled;
    static constexpr int kRecFailStillWrite = StillWriter::kFailWrite;
    static constexpr int kRecFailStillMemory = StillWriter::kFailMemory;
    // getExportProgress answers.
    static constexpr float kTrimNone = MovieTrimJob::kNone;  // no trim, or it failed
    static constexpr float kTrimCancelled = MovieTrimJob::kCancelled;

    MyAVPlayer();
    ~MyAVPlayer() override;
    MyAVPlayer(const MyAVPlayer&) = delete;
    MyAVPlayer& operator=(const MyAVPlayer&) = delete;

    // Files and slots.
    static bool checkFileInfoInfo(const std::string& path, dv_file_info* info);
    static bool checkFileInfoWidthHeightModeDirInvalidScaleDurationEis(
        const std::string& path, int32_t* width, int32_t* height, int32_t* mode, int32_t* dir,
        int32_t* invalid, uint64_t* scale, uint64_t* duration, int32_t* eis);
    static bool canOpenMovie(const dv_file_info& info);
    bool isMovie(int slot) const;
    bool openFileIndex(const std::string& path, int slot);
    // openFileIndex with the file's reading and the playback item's and readers' opens on the
    // player's open queue: `done` gets its answer on the main thread, and the slot changes only
    // then. An open of the same slot started meanwhile overtakes it (no change, no answer).
    void openFileIndexAsync(const std::string& path, int slot, std::function<void(bool)> done);
    bool openImageIndex(const std::string& path, int slot);
    void deallocPlayerModule(int slot);
    // A BGRA copy of a decoded still (BGRA, RGBA or ARGB) kept by the slot; null for an empty
    // image or a slot other than 0 and 1.
    PixelBufferRef pixelBufferFromNSImageNo(const PixelBufferRef& image, int slot);

    // Slot queries (slot 0 or 1; others answer the neutral value).
    std::string getFileURL(int slot) const;
    // Counts the files opened in a slot (0 before the first), so a page can tell a file opened
    // anew, even the same file, from the one it knows. Safe from any thread.
    uint64_t getOpenSerial(int slot) const;
    int32_t getWidth(int slot) const;
    int32_t getHeight(int slot) const;
    int32_t getUnfoldMode(int slot) const;
    int32_t getDirection(int slot) const;
    int32_t getCameraType(int slot) const;
    int32_t getVRMode(int slot) const;
    int32_t getImageAdjust(int slot) const;
    const dv_optical_axis* getOpticlAxis(int slot) const;
    std::shared_ptr<MyGyroData> getGyroBuffer(int slot) const;
    void getRotateQuaternionPosQuatShift(int slot, int frame, float* quat, float* shift);
    std::unique_ptr<float[]> getRollingShutterGyroPos(int slot, int frame) const;
    bool isAudio(int slot) const;
    int getStatus(int slot) const;
    platform::media::PlayerItem* getPlayerItemVideoOutput(int slot) const;
    double getFPS(int slot) const;
    uint64_t getTimeScale(int slot) const;
    uint64_t getTimeDuration(int slot) const;
    double getDuration(int slot) const;
    int64_t getTotalFrame(int slot) const;
    void setTimeStampIndex(int64_t stamp, int slot);
    int64_t getTimeStamp(int slot) const;
    void setNeighborFileIndex(int64_t bits, int slot);
    int64_t getNeighborFile(int slot) const;
    // Takes the folder as a file URL or a plain path; keeps and stores it as a file URL.
    void setDefaultURL(const std::string& folder);
    std::string getDefaultURL() const { return defaultURL_; }
    // The default folder as a local path ("" when none).
    std::string getDefaultFolderPath() const;
    std::shared_ptr<MyAVPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MyAVPlayerDelegate>& d) { delegate_ = d; }

    // Playback and frame delivery.
    void getReader(int slot);
    void displayLinkCallback(platform::DisplayLink::Clock::time_point outputTime);
    void postNotificationBufTime(int slot, const PixelBufferRef& buffer, MediaTime time);
    bool isDisplayLinkRunning() const { return displayLink_->isRunning(); }
    void setRateRate(int slot, float rate);
    float rate(int slot) const;
    // Both slots' sound; an empty slot is skipped.
    void setVolume(float volume);
    // The volume last set (1 until then).
    float getVolume() const;
    MediaTime getCurrentTime(int slot) const;
    bool setCurrentTime(int slot, double seconds);
    bool isEnd(int slot) const;
    bool seekToStart(int slot);
    bool stepByCountStep(int slot, int64_t count);
    bool seekToTimeTimeToleranceBeforeToleranceAfter(int slot, double seconds, double before,
                                                     double after);
    double getStart(int slot) const;
    int64_t getStartFrame(int slot) const;
    bool setStartTime(int slot, double seconds);
    bool setStartFrame(int slot, int64_t frames);
    int64_t getFrameNoTime(int slot, double seconds) const;
    // While an export runs (and after it, until the time is set again): the time of the frame
    // it handed to the page last.
    double getTotalCurrentTime() const;
    double getTotalDuration() const { return total.duration; }
    double getTrimingStart() const { return total.trimingStart; }
    double getTrimingEnd() const { return total.trimingEnd; }
    void setTrimingStart(double seconds) { total.trimingStart = seconds; }
    void setTrimingEnd(double seconds) { total.trimingEnd = seconds; }
    void setTotalCurrentTime(double seconds);
    bool seekToTime(double t);
    void seekSearch();
    void recalcurateDuration();
    // Frames of 1/fps from the start of the file that seekToTime moves a slot by.
    int64_t seekFrameCount(int slot, double t) const;
    PixelBufferRef getImageTime(int slot, double seconds);
    // The left part of the image that has the target's shape, scaled to width x height.
    static PixelBufferRef resizeImageSize(const PixelBufferRef& image, int width, int height);
    // The width of that left part.
    static int resizeSourceWidth(int width, int height, int targetWidth, int targetHeight);

    // Movie export. startRec prepares it (refused while one runs); execRec starts it on the
    // export session's own thread and returns at once; waitForRec waits for its end.
    bool startRec();
    bool prepareRec(const std::string& path);
    void execRec();
    void waitForRec();
    void setRecBuffFrameTimeAudio(const uint8_t* bgra, MediaTime frameTime,
                                  const MyAVPlayerAudioRef& audio);
    // From inside the delegate's movie hook: a planar buffer of the output size (BT.709, limited
    // range) from the export's pool to render into; null when no export runs.
    PixelBufferRef recPlanarOutputBuffer();
    // The frame rendered into planes, handed to the writer without a copy (the page must not
    // write to it afterwards). A null or non-planar buffer while the export runs fails the
    // export as a null BGRA frame does. Frames of either kind may follow one another.
    void setRecPlanarBuffFrameTimeAudio(const PixelBufferRef& planar, MediaTime frameTime,
                                        const MyAVPlayerAudioRef& audio);
    void setRec(bool on) { onRec_.store(on); }
    bool getRec() const { return onRec_.load(); }
    // The codec and average bit rate an export of that size uses.
    static void codecForSize(int32_t width, int32_t height, int codecSetting,
                             platform::media::VideoCodec* codec, int64_t* bitRate);

    // Still export.
    bool startRecImage();
    void executeRecImage();
    bool saveJPEG(const uint8_t* bgra);
    bool getImageAdjustmentFlag() const { return isPictureAdjusted(); }
    PixelBufferRef getImagePixelBuffer(int slot) const;
    // The 84-byte maker note of a still.
    static std::vector<uint8_t> makerNote(int width, int height, bool imageAdjust, int cameraType) {
        return StillWriter::makerNote(width, height, imageAdjust, cameraType);
    }
    static std::string stillModelName(int cameraType) { return StillWriter::modelName(cameraType); }

    // Alignment and trimming.
    bool searchHead();
    // Waits for a running alignment to finish (its result is then on the main queue).
    void waitForSearch();
    bool trimFile(const std::string& path);
    float getExportProgress() const;
    void cancelTrim();
    void waitForTrim();

protected:
    void closeSlotsForProjectRelease() override;
    double projectSlotStart(int slot) const override;
    double projectSlotDuration(int slot) const override;
    bool slotZeroIsStitchedPanorama() const override;

private:
    friend class PlayerSlotOpener;

    struct Slot {
        std::string url;
        double total = 0.0;
        double validStart = 0.0;
        double validEnd = 0.0;
        double currentTime = 0.0;
        int64_t currentPos = 0;
        double fps = 0.0;
        dv_file_info fileInfo;
        int64_t timeStamp = 0;
        int64_t neighbor = 0;
        std::shared_ptr<MyGyroData> GyroData;
        // Movie.
        std::unique_ptr<platform::media::PlayerItem> item;
        std::unique_ptr<PlayerSound> sound;  // outlives item: the item calls into it
        std::unique_ptr<platform::media::VideoFrameReader> readerVideo;
        std::unique_ptr<platform::media::AudioSampleReader> readerAudio;
        bool hasVideoTrack = false;
        bool hasAudioTrack = false;
        // Still.
        PixelBufferRef image;
        PixelBufferRef pixBuff;
    };

    static bool validSlot(int slot) { return slot == 0 || slot == 1; }
    // The display link's thread has its own delivery records; other callers use the others.
    void deliver(FrameDelivery& delivery, int slot, const PixelBufferRef& buffer, MediaTime time);
    void playerItemDidPlayToEndTime(int slot, MediaTime endTime);
    void postNo(const char* name, int slot);
    double frameLength(int slot) const;
    MediaTime slotFrameTime(int slot, int64_t frames) const;
    void startDisplayLinkAfterExport();
    // The common current time as the main thread sets it (the export's stops showing).
    void setCommonCurrentTime(double seconds);

    struct RetiredModule;
    // The slot's movie modules taken out of the slot and its fields cleared; they close when the
    // answer goes.
    std::shared_ptr<RetiredModule> detachPlayerModule(int slot);
    // deallocPlayerModule for a movie that makes way for another: closed off the main thread.
    void replacePlayerModule(int slot);
    Slot slots_[2];
    std::atomic<uint64_t> openSerial_[2] = {0, 0};
    // Guards the slots' playback items, still buffers and file information against the
    // display-link thread.
    mutable std::mutex slotMutex_;
    bool stillFailed_ = false;
    std::string defaultURL_;
    std::weak_ptr<MyAVPlayerDelegate> delegate_;
    float volume_ = 1.0f;
    std::atomic<int> endObservedSlot_{-1};  // read on the items' threads
    FrameDelivery linkDelivery_;            // display-link thread only
    FrameDelivery callerDelivery_;          // the callers' thread only

    // Export: the session owns its thread; onRec_ is its flag (atomic, polled across threads).
    std::atomic<bool> onRec_{false};
    std::unique_ptr<MovieExportSession> session_;  // main thread
    // From a prepared export to its end (and during destruction): the display link and the
    // open report leave the display link alone.
    std::atomic<bool> exporting_{false};
    bool timeFromExport_ = false;  // main thread

    MovieTrimJob trim_;
    PlayerSlotOpener opener_{*this};

    AudioAlignmentJob search_;
    std::shared_ptr<MyAVPlayer*> self_;  // the main-queue tasks hold it weakly

    // Last members: the queues and the link call into the fields above.
    std::unique_ptr<platform::DispatchQueue> openQueue_;
    std::unique_ptr<platform::DispatchQueue> queue_;
    std::unique_ptr<platform::DisplayLink> displayLink_;
};

}  // namespace media
