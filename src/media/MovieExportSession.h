#pragma once
// One movie export of the player: frame-exact readers of its own on the exported slots, the
// movie writer, the loop that hands each source frame to the page and encodes what comes back,
// the camera's metadata on the finished file and the outcome notification. Everything the loop
// needs (sources, trim range, sizes, delegate) is fixed when the export is prepared, so the loop
// reads nothing of the player while it runs.
// The movie is written beside the target and moved over it only when it is complete; a cancel
// or a failure leaves the target as it was and no temporary file behind.
// The export runs as a pipeline of three threads with bounded queues between them, so it goes
// at the speed of its slowest stage: the source frames are decoded ahead (up to three frames),
// the delegate renders on the session thread, and the rendered frames (copied out of the
// delegate's bytes, which are valid only during its call, or planar buffers it rendered into and
// handed over) are converted and encoded on a third thread. A delegate that wants planar frames
// gets the sources as the decoder's planes and may render into planar buffers of the session's
// pool, so no frame is converted to or from BGRA on the way; BGRA and planar frames may mix.
// Order, progress, cancel and outcome are those of a serial loop; the published current time is
// that of the frame handed to the delegate. Buffers come from pools: nothing is allocated per
// frame once the pipeline is warm.
// Destroying the session (or abandon()) cancels a running export, makes no call out from then
// on (no notification, no delegate call, no finish handler) and joins the threads.
// Thread rule: prepare, start, abandon and join on the owner's thread; the delegate calls and
// setRecBuff, setRecPlanarBuff and planarOutputBuffer (called by the delegate from inside them)
// on the session thread; the readers on the decoding thread, the writer on the encoding thread
// until the pipeline ends; isActive and currentTime from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/MyAVPlayerDelegate.h"
#include "platform/BoundedQueue.h"
#include "platform/CallGate.h"
#include "platform/PixelBuffer.h"
#include "platform/Status.h"
#include "platform/Value.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaTime.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/VideoFrameReader.h"

namespace media {

class MyAVPlayer;

struct MovieExportSource {
    std::string path;
    platform::media::MediaTime rangeStart;   // file time of the first frame of the trim range
    platform::media::MediaTime rangeLength;  // up to and with the last one
    double startOffset = 0.0;                // the slot's start on the common timeline, seconds
};

struct MovieExportPlan {
    std::string target;
    platform::media::MovieWriterSettings writer;
    MovieExportSource sources[2];
    int sourceCount = 1;
    platform::media::MediaTime frameLength;  // of slot 0: output frame n sits at n lengths
    double trimStart = 0.0;                  // the common timeline's trim range, seconds
    double trimEnd = 0.0;
    int audioSlot = -1;     // the slot whose sound goes with the movie; -1 none
    std::string operation;  // "Stitch" or "ReRec"
    bool imageAdjust = false;
    int cameraType = 0;
    std::weak_ptr<MyAVPlayerDelegate> delegate;
};

class MovieExportSession {
public:
    // Export outcomes carried as "ErrorCode" of "MyAVPlayerRecFail".
    static constexpr int kFailSource0Short = 1;
    static constexpr int kFailReader0 = 2;
    static constexpr int kFailSource1Short = 3;
    static constexpr int kFailReader1 = 4;
    static constexpr int kFailWriter = 10;
    static constexpr int kCancelled = 20;

    // onRec is the player's export flag: set while the loop runs, cleared to cancel.
    MovieExportSession(MyAVPlayer& player, std::atomic<bool>& onRec);
    ~MovieExportSession();
    MovieExportSession(const MovieExportSession&) = delete;
    MovieExportSession& operator=(const MovieExportSession&) = delete;

    // Opens the readers at the trim range and starts the writer; nothing is at the target yet.
    platform::Status prepare(MovieExportPlan plan);
    // Runs the loop on the session's thread; finished runs there at the end (not when
    // abandoned), after the outcome was posted.
    void start(std::function<void()> finished);
    // The rendered frame (w x h BGRA of the output size, packed rows) and its sound.
    void setRecBuff(const uint8_t* bgra, const MyAVPlayerAudioRef& audio);
    // A planar buffer of the output size (BT.709, limited range) for the page to render into;
    // null once the export has ended, or for an odd size.
    platform::PixelBufferRef planarOutputBuffer();
    // The frame rendered into planes and its sound. The buffer goes to the writer as it is, so
    // the page must not write to it afterwards; null hands over only the sound.
    void setRecPlanarBuff(const platform::PixelBufferRef& planar, const MyAVPlayerAudioRef& audio);
    // The page could not render the frame: the export ends with kFailWriter and no file.
    void refuseFrame();
    // Cancels, refuses every later call out and joins.
    void abandon();
    void join();

    // Prepared, or started and not yet at its end.
    bool isActive() const { return active_.load(); }
    // Started and not yet at its end.
    bool isRunning() const { return active_.load() && thread_.joinable(); }
    // The common time of the latest source frame handed to the delegate; NaN before the first.
    double currentTime() const { return currentTime_.load(); }
    // Whether the delegate asked for planar source frames (fixed by prepare).
    bool planarSources() const { return planarSources_; }
    // The pool of planarOutputBuffer (null before prepare and once the export has ended); its
    // counts are thread-safe.
    const platform::PixelBufferPool* planarOutputPool() const { return planarOut_.get(); }

private:
    // One pass of the source readers: the frames of both slots and the failure code so far.
    struct SourceFrames {
        std::optional<platform::media::VideoFrame> f0;
        std::optional<platform::media::VideoFrame> f1;
        int code = 0;
        bool end = false;  // slot 0 ran out: no more frames
    };
    // A rendered frame (a BGRA copy in a pooled buffer, or the page's planar buffer) and its
    // sound, on their way to the writer.
    struct EncodeItem {
        platform::PixelBufferRef frame;
        platform::media::MediaTime time;
        MyAVPlayerAudioRef audio;
    };

    void run();
    void decodeLoop();
    void encodeLoop();
    std::optional<platform::media::VideoFrame> nextFrame(int slot, double endTime, double& last,
                                                         int shortCode, int readerCode, int& code);
    MyAVPlayerAudioRef takeAudio(double untilSeconds);
    bool appendAudioUpTo(double outputSeconds, MyAVPlayerAudio& out);
    void finish(int code, bool cancelled);
    void releaseStages();
    platform::media::MediaTime outputTime(int64_t frames) const;
    void post(const char* name, const platform::Dictionary& info);
    void queueRendered(EncodeItem item, const MyAVPlayerAudioRef& audio);

    MyAVPlayer& player_;
    std::atomic<bool>& onRec_;
    MovieExportPlan plan_;
    std::string temp_;
    bool planarSources_ = false;  // set by prepare

    // Decoding thread only, once started.
    std::unique_ptr<platform::media::VideoFrameReader> video_[2];
    // Session thread only, once started.
    std::unique_ptr<platform::media::AudioSampleReader> audio_;
    std::unique_ptr<platform::PixelBufferPool> rendered_;
    std::unique_ptr<platform::PixelBufferPool> planarOut_;
    int64_t framevalue_ = 0;
    // Encoding thread only while the pipeline runs, then the session thread.
    std::unique_ptr<platform::media::MovieWriter> writer_;
    int64_t refusedFrames_ = 0;
    bool audioPending_ = false;
    platform::media::AudioBlock pendingBlock_;
    std::vector<int16_t> pendingSamples_;
    // The frames' sound blocks, reused once the delegate has let them go.
    std::vector<std::shared_ptr<MyAVPlayerAudio>> audioBlocks_;
    platform::Dictionary progressInfo_;
    std::atomic<bool> VendMark_{false};
    std::atomic<bool> frameRefused_{false};  // set on the session thread, read by its loop
    std::atomic<bool> AendMark_{false};

    std::atomic<bool> active_{false};
    std::atomic<double> currentTime_;
    std::function<void()> finished_;
    platform::CallGate gate_;
    platform::BoundedQueue<SourceFrames> decoded_;
    platform::BoundedQueue<EncodeItem> toEncode_;
    std::atomic<bool> stopDecoding_{false};
    std::thread decoder_;  // started and joined by the session thread
    std::thread encoder_;
    std::thread thread_;  // last: joined before the fields above go
};

}  // namespace media
