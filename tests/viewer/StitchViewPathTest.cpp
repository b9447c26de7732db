#include "viewer/StitchView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "ViewerTestSupport.h"

namespace viewer {
namespace {

using platform::media::MediaTime;
using viewertest::quadrantFrame;
using viewertest::record;
using viewertest::RecordingRenderer;

// Frame times of a 30 fps movie.
MediaTime frameTime(int index) {
    return MediaTime{1000 * index, 30000};
}

class StitchViewPathTest : public ::testing::Test {
protected:
    void SetUp() override { view.SetPixelFrameTimeNo(frame, frameTime(0), 0); }
    // Records one frame at each index with the record given.
    void recordFrames(const UnfoldData& r, std::initializer_list<int> indexes) {
        view.setMode(r);
        for (int i : indexes) {
            view.SetPixelFrameTimeNo(frame, frameTime(i), 0);
        }
    }
    std::vector<std::string> replay(int index) {
        recorder.clear();
        (void)view.execRecParam(frameTime(index));
        return recorder.callsOf({"set_mode", "set_effectmode", "set_viewmode", "set_crop",
                                 "reset_crop", "set_param_all", "render"});
    }

    RecordingRenderer& recorder = RecordingRenderer::shared();
    StitchView view{nullptr, QRect(0, 0, 160, 90), recorder.api()};
    platform::PixelBufferRef frame = quadrantFrame(64, 64);
};

TEST_F(StitchViewPathTest, ReplayUsesUpEntriesUpToTheFramesTime) {
    view.setProc(true);
    EXPECT_TRUE(view.getProc());
    recordFrames(record(0, 3, 106), {0, 1, 2});
    view.setProc(false);
    ASSERT_EQ(view.recordedPathLength(), 3u);

    // The first replayed frame renders once into the scratch buffer and applies the first entry.
    EXPECT_EQ(replay(0),
              (std::vector<std::string>{"render 0 p 0 0 1", "set_mode 2 0", "set_effectmode 0",
                                        "set_viewmode 0", "reset_crop", "set_param_all p"}));
    EXPECT_EQ(view.recordedPathLength(), 3u);
    // Between frames 1 and 2: frames 0 and 1 are used up, frame 2's entry applies and stays.
    recorder.clear();
    (void)view.execRecParam(MediaTime{1500, 30000});
    EXPECT_EQ(recorder.callsOf({"set_param_all", "set_mode"}),
              std::vector<std::string>{"set_param_all p"});
    EXPECT_EQ(view.recordedPathLength(), 1u);
    // After it: the last entry is applied once more and the path is empty.
    EXPECT_EQ(replay(3), std::vector<std::string>{"set_param_all p"});
    EXPECT_EQ(view.recordedPathLength(), 0u);
    EXPECT_TRUE(replay(4).empty());
}

TEST_F(StitchViewPathTest, ACropChangeWaitsOneFrame) {
    view.setProc(true);
    recordFrames(record(0, 1, 106), {0, 1});
    recordFrames(record(0, 2, 106), {2, 3});
    view.setProc(false);
    const struct {
        int frame;
        std::vector<std::string> calls;
    } kSteps[] = {
        {0,
         {"render 0 p 0 0 1", "set_mode 0 0", "set_effectmode 0", "set_viewmode 0",
          "set_crop 0.8 0.6 0 0", "set_param_all p"}},
        {1, {"set_param_all p"}},
        {2, {}},  // the new crop kind keeps the old view for one frame
        {3,
         {"set_mode 0 0", "set_effectmode 0", "set_viewmode 0", "set_crop 0.8716 0.4903 0 0",
          "set_param_all p"}},
        {4, {"set_param_all p"}},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.frame);
        EXPECT_EQ(replay(s.frame), s.calls);
    }
}

TEST_F(StitchViewPathTest, EmptyPathAnswersTheViewsStabiliser) {
    EXPECT_FALSE(view.execRecParam(frameTime(0)));
    view.setStabilizerForProc(true);
    EXPECT_TRUE(view.execRecParam(frameTime(0)));
    // A recorded flag is answered for its frame.
    view.setProc(true);
    view.SetPixelFrameTimeNo(frame, frameTime(5), 0);
    view.setStabilizerForProc(false);
    EXPECT_TRUE(view.execRecParam(frameTime(5)));
    view.resetProc();
    EXPECT_EQ(view.recordedPathLength(), 0u);
    EXPECT_TRUE(view.getProc());
}

}  // namespace
}  // namespace viewer
