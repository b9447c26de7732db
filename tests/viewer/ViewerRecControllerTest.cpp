// The overlay's record and export controller over a real player and real exports: the statusRec
// table with the output dialogs answered by their own buttons, cancel, a refused start,
// snapshots and their names.
#include "viewer/ViewerRecController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "../output/OutputDialogTestSupport.h"
#include "ViewerOSDTestSupport.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/ViewerRecordingStandIn.h"
#include "media/MyAVPlayerDelegate.h"
#include "media/OutputSizeTable.h"
#include "output/ExportOutputDialog.h"
#include "platform/MainQueue.h"

namespace {

namespace fs = std::filesystem;
using viewer::ViewerRecController;
using viewer::ViewerWindowOSD;
using viewertest::OSDBench;
using viewertest::pumpUntil;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Renders every export frame as flat grey of the output size; can hold the first frame until
// the test lets it go.
class FlatExport : public media::MyAVPlayerDelegate {
public:
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time,
                                              const platform::PixelBufferRef&,
                                              platform::media::MediaTime,
                                              const platform::PixelBufferRef&,
                                              const media::MyAVPlayerAudioRef& audio) override {
        {
            std::unique_lock lock(mutex_);
            if (hold_) {
                held_ = true;
                changed_.notify_all();
                changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !hold_; });
            }
            lastTime_ = time.seconds();
            ++frames_;
        }
        int32_t w = 0, h = 0;
        media::OutputSizeTable::getImageSizeWidthHeight(player.getOutputSize(), &w, &h);
        pixels_.assign(static_cast<size_t>(w) * h * 4, 128);
        player.setRecBuffFrameTimeAudio(pixels_.data(), time, audio);
    }
    void myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player, const platform::PixelBufferRef&,
                                     const platform::PixelBufferRef&) override {
        int32_t w = 0, h = 0;
        media::OutputSizeTable::getStillImageSizeWidthHeight(player.getStillOutputSize(), &w, &h);
        if (w <= 0 || h <= 0) {
            media::OutputSizeTable::getStillImageSizeWidthHeight(0, &w, &h);
        }
        std::vector<uint8_t> still(static_cast<size_t>(w) * h * 4, 90);
        player.saveJPEG(still.data());
    }
    void hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    bool waitHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    double lastTime() const {
        std::lock_guard lock(mutex_);
        return lastTime_;
    }
    int frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool held_ = false;
    double lastTime_ = -1;
    int frames_ = 0;
    std::vector<uint8_t> pixels_;  // export thread only
};

// Answers each output or share dialog as it shows, in order, and keeps their names.
class DialogScript {
public:
    using Answer = std::function<void(QWidget* panel)>;
    // OK with the last (smallest) output size, so exports stay quick.
    static Answer ok() {
        return [](QWidget* p) {
            if (auto* sizes = p->findChild<QComboBox*>("cmb_OutputSize");
                sizes != nullptr && sizes->count() > 0) {
                sizes->setCurrentIndex(sizes->count() - 1);
            }
            p->findChild<kit::MyButton*>("btn_OK")->click();
        };
    }
    static Answer cancel() {
        return [](QWidget* p) { p->findChild<kit::MyButton*>("btn_cancel")->click(); };
    }
    explicit DialogScript(std::deque<Answer> answers) : answers_(std::move(answers)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                const QString name = w->objectName();
                if (!w->isVisible() || (name != "SimpleOutputDialog" &&
                                        name != "ExportOutputDialog" && name != "ShareDialog")) {
                    continue;
                }
                const bool seen = std::any_of(answered_.begin(), answered_.end(),
                                              [w](const QPointer<QWidget>& a) { return a == w; });
                if (seen) {
                    continue;  // answered; it goes when its modal run ends
                }
                answered_.emplace_back(w);
                if (answers_.empty()) {
                    ADD_FAILURE() << "unexpected dialog " << name.toStdString();
                    cancel()(w);
                    return;
                }
                shown.push_back(name.toStdString());
                Answer next = std::move(answers_.front());
                answers_.pop_front();
                next(w);
                return;
            }
        });
        timer_.start();
    }
    std::vector<std::string> shown;

private:
    std::deque<Answer> answers_;
    std::vector<QPointer<QWidget>> answered_;
    QTimer timer_;
};

// Everything the page and the shell hear, in one order.
struct Log : viewertest::OSDReports {
    std::vector<std::string> events;
    void ViewerWindowOSDSetRecAspectOverride(ViewerWindowOSD* o, bool a, bool v) override {
        OSDReports::ViewerWindowOSDSetRecAspectOverride(o, a, v);
        events.push_back(std::string("aspect ") + (a ? "1" : "0") + (v ? "1" : "0"));
    }
};

class ViewerRecControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new platform::media::testing::ScratchDir;
        movie_ = viewertest::writeClip(*dir_, "clip.mp4", 60);  // 2 s
        still_ = viewertest::writeStill(*dir_, "still.jpg");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        bench = std::make_unique<OSDBench>();
        bench->osd->setDelegate(&log);
        bench->player->setOutputAspect(21);  // the page's 2:1 view
        exporter = std::make_shared<FlatExport>();
        bench->player->setDelegate(exporter);
        token = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerRecStop, nullptr,
            [this](const platform::Notification&) { ++stops; });
        recording = platform::NotificationCenter::defaultCenter().addObserver(
            kit::MSG_MyViewerOSDRecording, nullptr, [this](const platform::Notification& n) {
                log.events.push_back(std::string("recording ") +
                                     (n.userInfo.get(kit::kKeyRecording).toBool() ? "1" : "0"));
            });
        seams.freeBytes(1e12);
    }
    void TearDown() override {
        bench->player->waitForRec();
        bench.reset();
    }
    ViewerWindowOSD& osd() { return *bench->osd; }
    ViewerRecController& rec() { return bench->osd->recController(); }
    media::MyAVPlayer& player() { return *bench->player; }
    bool waitForStop() {
        return pumpUntil([this] { return stops.load() > 0; });
    }
    // The finished panel's main button: "MyAVPlayerRecFinished" without sharing.
    void pressFinish() {
        ASSERT_NE(rec().maskdlg(), nullptr);
        // The panel turns to its finished form on the main queue.
        ASSERT_TRUE(pumpUntil([this] { return !rec().maskdlg()->isCancellable(); }));
        rec().maskdlg()->onBtnCancel();
        pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    static platform::media::testing::ScratchDir* dir_;
    static std::string movie_;
    static std::string still_;
    Log log;
    std::unique_ptr<OSDBench> bench;
    std::shared_ptr<FlatExport> exporter;
    std::atomic<int> stops{0};
    outputtest::SystemSeams seams;
    outputtest::WarningAnswerer warnings;
    kit::ViewerRecordingStandIn shell;
    platform::NotificationCenter::Token token;
    platform::NotificationCenter::Token recording;
};
platform::media::testing::ScratchDir* ViewerRecControllerTest::dir_ = nullptr;
std::string ViewerRecControllerTest::movie_;
std::string ViewerRecControllerTest::still_;

TEST_F(ViewerRecControllerTest, ReRecordThenRecordExportsToTheSliderValue) {
    ASSERT_TRUE(bench->openMovie(movie_));
    DialogScript dialogs({DialogScript::ok()});
    osd().onBtnRec();
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"SimpleOutputDialog"});
    ASSERT_EQ(rec().statusRec(), 1);
    EXPECT_TRUE(osd().isPlaying());
    EXPECT_EQ(log.proc, std::vector<bool>{true});
    EXPECT_TRUE(shell.isBlocked());
    EXPECT_TRUE(osd().btn_prev->isHidden());
    EXPECT_FALSE(osd().btn_trim->isEnabled());
    EXPECT_TRUE(osd().btn_rec->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return bench->slotTime() > 0.6; }));
    osd().onBtnRec();
    ASSERT_EQ(rec().statusRec(), 2);
    const double cut = osd().slider_player->doubleValue();
    EXPECT_EQ(player().getTrimingEnd(), cut);
    EXPECT_EQ(log.proc, (std::vector<bool>{true, false}));
    ASSERT_TRUE(waitForStop());
    player().waitForRec();
    EXPECT_LE(exporter->lastTime(), cut + 1e-6);
    EXPECT_GT(exporter->lastTime(), cut - 0.2);
    const std::string out = player().getOutputFile();
    EXPECT_TRUE(fs::exists(out));
    pressFinish();
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_EQ(player().getTrimingEnd(), osd().slider_player->trimEnd());
    EXPECT_NEAR(player().getTrimingEnd(), 2.0, 0.05);
    EXPECT_FALSE(osd().isPlaying());
    EXPECT_FALSE(osd().btn_prev->isHidden());
    EXPECT_FALSE(shell.isBlocked());
    EXPECT_EQ(shell.reports(), (std::vector<bool>{true, false}));
}

TEST_F(ViewerRecControllerTest, ReRecordEndsAtTheTrimEndOrTheEndOfTheMovie) {
    const struct {
        const char* name;
        double trimEnd;  // 0: the whole movie
    } kCases[] = {{"a frame beyond the trim end", 0.8}, {"the end of the movie", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        bench = std::make_unique<OSDBench>();
        bench->osd->setDelegate(&log);
        bench->player->setDelegate(exporter);
        bench->player->setOutputAspect(21);
        stops = 0;
        ASSERT_TRUE(bench->openMovie(movie_));
        const double end = c.trimEnd > 0 ? c.trimEnd : player().getTotalDuration();
        osd().slider_player->setTrimEnd(end);
        player().setTrimingEnd(end);
        DialogScript dialogs({DialogScript::ok()});
        osd().onBtnRec();
        ASSERT_EQ(rec().statusRec(), 1);
        ASSERT_TRUE(pumpUntil([&] { return rec().statusRec() == 2; }));
        EXPECT_EQ(player().getTrimingEnd(), end);  // unchanged
        ASSERT_TRUE(waitForStop());
        player().waitForRec();
        EXPECT_LE(exporter->lastTime(), end + 1e-6);
        pressFinish();
        EXPECT_EQ(rec().statusRec(), 0);
    }
}

TEST_F(ViewerRecControllerTest, AnotherSendersFinish) {
    ASSERT_TRUE(bench->openMovie(movie_));
    const int other = 0;
    // While idle it only enables the buttons again and clears the aspect.
    osd().btn_trim->setEnabled(false);
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerRecFinished, &other);
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_TRUE(osd().btn_trim->isEnabled());
    EXPECT_EQ(log.aspect.back(), std::make_pair(false, false));
    EXPECT_EQ(exporter->frames(), 0);
    // During a re-record it starts the export.
    DialogScript dialogs({DialogScript::ok()});
    osd().onBtnRec();
    ASSERT_EQ(rec().statusRec(), 1);
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerRecFinished, &other);
    EXPECT_EQ(rec().statusRec(), 2);
    ASSERT_TRUE(waitForStop());
    pressFinish();
    EXPECT_EQ(rec().statusRec(), 0);
}

TEST_F(ViewerRecControllerTest, TheOverrideComesBeforeRecordingAndIsClearedAtTheEnd) {
    ASSERT_TRUE(bench->openMovie(movie_));
    DialogScript dialogs({[](QWidget* p) {
        p->findChild<kit::MyCheckBtn*>("btn_RadioVR360") != nullptr
            ? outputtest::click(p->findChild<kit::MyCheckBtn*>("btn_RadioVR360"))
            : void();
        DialogScript::ok()(p);
    }});
    osd().startExportSample(14, true);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"ExportOutputDialog"});
    ASSERT_EQ(rec().statusRec(), 2);
    EXPECT_EQ(log.resets, 1);
    ASSERT_TRUE(waitForStop());
    pressFinish();
    EXPECT_EQ(log.events, (std::vector<std::string>{"aspect 10", "aspect 11", "recording 1",
                                                    "aspect 00", "recording 0", "aspect 00"}));
}

TEST_F(ViewerRecControllerTest, CancelLeavesAnExistingFileAsItWas) {
    ASSERT_TRUE(bench->openMovie(movie_));
    const std::string existing = dir_->file("existing.mp4");
    { std::ofstream(existing, std::ios::binary) << "the user's own file"; }
    outputtest::SavePanelScript panel({existing});
    DialogScript dialogs({[](QWidget* p) {
        p->findChild<kit::MyButton*>("btn_Path")->click();
        DialogScript::ok()(p);
    }});
    exporter->hold();
    osd().startExportSample(12, false);
    ASSERT_EQ(rec().statusRec(), 2);
    ASSERT_EQ(player().getOutputFile(), existing);
    ASSERT_TRUE(exporter->waitHeld());
    ASSERT_NE(rec().maskdlg(), nullptr);
    ASSERT_TRUE(rec().maskdlg()->isCancellable());
    rec().maskdlg()->onBtnCancel();  // Stop: "MyAVPlayerRecCancel"
    EXPECT_FALSE(player().getRec());
    EXPECT_FALSE(rec().maskdlg()->isCancellable());  // the finished form
    exporter->release();
    player().waitForRec();
    EXPECT_EQ(readAll(existing), "the user's own file");
    EXPECT_EQ(rec().statusRec(), 2);  // until Finish
    pressFinish();
    EXPECT_EQ(rec().statusRec(), 0);
}

TEST_F(ViewerRecControllerTest, ARefusedStartWarnsAndGoesBackToIdle) {
    ASSERT_TRUE(bench->openMovie(movie_));
    // Another page's export of the shared player is running: the player refuses a second one.
    player().setOutputFile(dir_->file("other.mp4"));
    player().setOutputSize(10);
    exporter->hold();
    ASSERT_TRUE(player().startRec());
    player().execRec();
    ASSERT_TRUE(exporter->waitHeld());
    const int framesBefore = exporter->frames();
    DialogScript dialogs({DialogScript::ok()});
    osd().startExportSample(12, false);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_NE(
        warnings.messages[0].find(kit::KitStrings::localized("STR_Save_Failed").toStdString()),
        std::string::npos);
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_FALSE(shell.isBlocked());
    EXPECT_EQ(shell.reports(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(osd().btn_prev->isHidden());
    exporter->release();
    player().waitForRec();
    EXPECT_EQ(exporter->frames() - framesBefore, 60);  // only the other export's frames
}

TEST_F(ViewerRecControllerTest, CancelledDialogChangesNothing) {
    ASSERT_TRUE(bench->openMovie(movie_));
    DialogScript dialogs({DialogScript::cancel()});
    osd().onBtnRec();
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"aspect 10", "aspect 00"}));
    EXPECT_TRUE(shell.reports().empty());
}

TEST_F(ViewerRecControllerTest, SnapshotsTakeTheNextFreeName) {
    const std::string movie = viewertest::writeClip(*dir_, "snap.mp4", 30);
    ASSERT_TRUE(bench->openMovie(movie));
    const std::string base = dir_->file("snap");
    for (const std::string& expect : {base + ".jpg", base + "(1).jpg", base + "(2).jpg"}) {
        SCOPED_TRACE(expect);
        EXPECT_EQ(rec().makeSnapName(), expect);
        stops = 0;
        osd().onBtnSnap();
        EXPECT_FALSE(osd().btn_snap->isEnabled());
        ASSERT_TRUE(waitForStop());
        EXPECT_TRUE(fs::exists(expect));
        pressFinish();
        EXPECT_TRUE(osd().btn_snap->isEnabled());
    }
    EXPECT_EQ(ViewerRecController::makeSnapName("/a/b/x.MP4"), "/a/b/x.jpg");
}

TEST_F(ViewerRecControllerTest, ASnapshotOnAFullDiskStartsNothing) {
    ASSERT_TRUE(bench->openMovie(movie_));
    seams.freeBytes(1000);
    osd().onBtnSnap();
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_NE(warnings.messages[0].find(kit::KitStrings::localized("STR_Disk_Full").toStdString()),
              std::string::npos);
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_TRUE(osd().btn_snap->isEnabled());
    EXPECT_FALSE(fs::exists(dir_->file("clip.jpg")));
    EXPECT_EQ(log.resets, 0);
}

}  // namespace
