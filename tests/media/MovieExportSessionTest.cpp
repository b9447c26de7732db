// The export session on its own: a page that renders planes into the session's buffers.
#include "media/MovieExportSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "PlayerClips.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/media/VideoFrameReader.h"

namespace media {
namespace {

using platform::media::MediaTime;
using platform::media::testing::ScratchDir;
using playertest::Recorder;

// Renders every source frame's index into a buffer of the session's planar pool.
class PlanarPage : public MyAVPlayerDelegate {
public:
    bool myPlayerWantsPlanarRecFrames(MyAVPlayer&) override { return true; }
    void myPlayerExecuteRecBuf1Time2Buf2Audio(MyAVPlayer&, MediaTime,
                                              const platform::PixelBufferRef& b1, MediaTime,
                                              const platform::PixelBufferRef&,
                                              const MyAVPlayerAudioRef& audio) override {
        // A null buffer skips only the drawing: it is still handed over with the audio, and the
        // call still counts.
        platform::PixelBufferRef out = session->planarOutputBuffer();
        if (out) {
            platform::media::testing::fillPlanarIndexPattern(
                out, platform::media::testing::readPlanarIndexPattern(b1));
        }
        session->setRecPlanarBuff(out, audio);
        ++calls;
        // The peak is kept here, during the export, because the session's pool is null once the
        // export has ended.
        allocated = std::max(allocated, session->planarOutputPool()->allocatedCount());
    }
    // Not owned. The plan needs the page before the session exists, so the test sets this
    // afterwards; it must be set before start, as the callback dereferences it unchecked.
    MovieExportSession* session = nullptr;
    int calls = 0;
    size_t allocated = 0;
};

TEST(MovieExportSession, PlanarOutputPoolAllocatesNothingPerFrameOnceWarm) {
    platform::MainQueue::drain();
    ScratchDir dir;
    const int kFrames = 90;
    const std::string src = playertest::cameraMovie(dir, "src.mp4", 256, 256, kFrames / 30.0);
    platform::media::VideoFrameReader probe;
    ASSERT_TRUE(probe.open(src).ok());
    const MediaTime frame = probe.frameDuration();

    MovieExportPlan plan;
    plan.target = dir.file("out.mp4");
    plan.writer.width = 640;
    plan.writer.height = 320;
    plan.writer.preset = "ultrafast";
    plan.writer.videoTimescale = frame.timescale;
    plan.writer.frameDuration = frame;
    plan.sources[0].path = src;
    plan.sources[0].rangeStart = MediaTime::zero();
    // The length stays exact in the clip's own timescale: with a frame of 1/30, 90 frames give
    // 90/30, or 3 seconds. trimEnd below is the same span in seconds.
    plan.sources[0].rangeLength = MediaTime{frame.value * kFrames, frame.timescale};
    plan.frameLength = frame;
    plan.trimEnd = kFrames * frame.seconds();
    plan.operation = "ReRec";
    auto page = std::make_shared<PlanarPage>();
    plan.delegate = page;

    MyAVPlayer player;
    std::atomic<bool> onRec{false};
    MovieExportSession session(player, onRec);
    page->session = &session;
    EXPECT_EQ(session.planarOutputBuffer(), nullptr);  // not prepared
    Recorder rec(&player);
    ASSERT_TRUE(session.prepare(plan).ok());
    EXPECT_TRUE(session.planarSources());
    session.start(nullptr);
    // The page's counters are plain, not atomic, so they are read only after the join.
    session.join();
    EXPECT_EQ(rec.count(MSG_MyAVPlayerRecStop), 1);
    EXPECT_EQ(page->calls, kFrames);
    // One buffer with the page and the others queued or encoding, however long the export.
    EXPECT_LE(page->allocated, 5u);
    // The lower bound shows that the pool was really used; a page that never got a buffer would
    // pass the upper bound with 0.
    EXPECT_GE(page->allocated, 1u);
    // The movie stays open, but what only the export needed is gone with its end.
    EXPECT_EQ(session.planarOutputPool(), nullptr);
    EXPECT_EQ(session.planarOutputBuffer(), nullptr);

    platform::media::VideoFrameReader written;
    ASSERT_TRUE(written.open(plan.target).ok());
    int n = 0;
    while (auto f = written.nextFrame()) {
        // Each frame carries its source index, so a lost or repeated frame shows up as a mismatch:
        // without frame 5, position 5 would read 6.
        EXPECT_EQ(platform::media::testing::readIndexPattern(f->buffer), n) << n;
        ++n;
    }
    // Frames missing from the end cause no mismatch in the loop, so only the total reveals them.
    EXPECT_EQ(n, kFrames);
    platform::MainQueue::drain();
}

}  // namespace
}  // namespace media
