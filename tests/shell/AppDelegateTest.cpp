// The application delegate over recording pages: start-up order and readiness, the start-up
// defaults, the window's handling through its adapter, closing, and the routing of the pages'
// notifications. Every delay is read off the main queue the test drives.

#include "shell/AppDelegate.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ShellTestSupport.h"
#include "fixtures/CameraClips.h"
#include "kit/ShellNotifications.h"
#include "kit/ViewerNotifications.h"
#include "media/MyAVPlayer.h"
#include "platform/FileURL.h"
#include "platform/UserDefaults.h"
#include "shell/MyTabView.h"
#include "shell/StartupDefaults.h"

namespace shell::testing {
namespace {

using Ms = std::chrono::milliseconds;
namespace fs = std::filesystem;

// Sends a notification the way the pages do, so a test reaches the delegate only through the names
// and objects it observes. Checks that follow at once rely on the delegate answering inside the
// post; where a test runs the queue first, part of the answer may have been put on it.
void post(std::string_view name, const void* object = nullptr, platform::Dictionary info = {}) {
    platform::NotificationCenter::defaultCenter().post(name, object, std::move(info));
}

TEST(AppDelegateStartup, WindowStaysHiddenUntilTheBitsMakeFourteen) {
    ShellHarness h;
    h.pages.bits[0] = kit::kSubviewLoadedBrowser;
    h.pages.bits[1] = 0;  // the viewer reports later
    h.pages.bits[2] = kit::kSubviewLoadedCamera;
    h.pages.bits[3] = 0;
    h.pages.bits[4] = kit::kSubviewLoadedBrowser;
    h.launch();
    // The browser bit is reported twice, at places 0 and 4, but the bits are joined and not added:
    // 2, 8 and 2 again give 10, where a sum would give 12. Only the viewer's 4 is then lacking to
    // reach 14.
    EXPECT_EQ(h.delegate->loadView(), 10);
    EXPECT_FALSE(h.delegate->window()->isVisible()) << "2 and 8 alone";
    EXPECT_EQ(h.front(), kPageMulti);
    EXPECT_EQ(h.delegate->currentTab(), kit::kTabPlayback);
    EXPECT_TRUE(h.pages.log->has("viewer.setPlayer"));
    EXPECT_TRUE(h.pages.log->has("camfile.setPlayer"));
    EXPECT_TRUE(h.pages.log->has("browser.setWifiInterface"));

    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedViewer);
    EXPECT_EQ(h.delegate->loadView(), kit::kSubviewLoadedAll);
    EXPECT_TRUE(h.delegate->window()->isVisible());
    EXPECT_EQ(h.delegate->window()->size(), QSize(800, 600));

    // Hiding the window by hand makes a second showing visible to the test. The camera bit
    // reported next is already in the set, which is complete, so the window has to stay hidden.
    h.delegate->window()->hide();
    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedCamera);
    EXPECT_FALSE(h.delegate->window()->isVisible()) << "later reports change nothing";
}

TEST(AppDelegateStartup, ShellSeesEveryTabChangeBeforeThePages) {
    ShellHarness h;
    h.launch();
    // A page observes after the shell, as every page does (they are made after its observers).
    std::vector<int> seenByPage;
    // The token is declared after the harness and the vector that its lambda refers to, so it is
    // destroyed before either of them.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kit::MSG_MyChangedTAB, nullptr,
        [&](const platform::Notification&) { seenByPage.push_back(h.delegate->currentTab()); });
    h.postTab(kit::kTabStitch);
    h.postTab(kit::kTabPlayback);
    // If the shell heard of a change after this observer, each entry would hold the tab that was
    // current before the post, and Stitch would come second instead of first.
    EXPECT_EQ(seenByPage, (std::vector<int>{kit::kTabStitch, kit::kTabPlayback}));
}

TEST(AppDelegateStartup, DefaultsTable) {
    scratchHome();
    auto& defaults = platform::UserDefaults::standard();
    media::MyAVPlayer player;
    const fs::path documentsFolder = fs::path(scratchHome()) / "Documents" / "ZELMAR Sphere Studio";

    // No working folder stored: the documents folder's one is made and stored.
    ASSERT_TRUE(defaults.remove(StartupDefaults::kCurrentDirKey).ok());
    // The folder may be left from an earlier run. Removing it makes the directory check below
    // prove that checkCurrentURL created it.
    fs::remove_all(documentsFolder);
    StartupDefaults::checkCurrentURL(player);
    EXPECT_TRUE(fs::is_directory(documentsFolder));
    // Stored as a percent-encoded file URL (the folder's name has spaces).
    const std::string documentsURL = platform::FileURL::fromPath(documentsFolder.string());
    EXPECT_NE(documentsURL.find("ZELMAR%20Sphere%20Studio"), std::string::npos);
    EXPECT_EQ(defaults.stringForKey(StartupDefaults::kCurrentDirKey), documentsURL);
    EXPECT_EQ(player.getDefaultURL(), documentsURL);
    EXPECT_EQ(player.getDefaultFolderPath(), documentsFolder.string());

    // A stored folder that is gone is used as it stands, a file URL or an older plain path.
    const std::string gone = scratchHome() + "/gone/a folder";
    // Both spellings must end as the same stored URL. The plain path is converted and written
    // back, while the URL must not be encoded a second time, which would turn the space's %20 into
    // %2520.
    for (const std::string& stored : {gone, platform::FileURL::fromPath(gone)}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(defaults.set(StartupDefaults::kCurrentDirKey, stored).ok());
        StartupDefaults::checkCurrentURL(player);
        EXPECT_EQ(player.getDefaultURL(), platform::FileURL::fromPath(gone));
        EXPECT_EQ(defaults.stringForKey(StartupDefaults::kCurrentDirKey),
                  platform::FileURL::fromPath(gone));
        EXPECT_EQ(player.getDefaultFolderPath(), gone);
        // Unlike the case with nothing stored, a missing folder that was stored is not created.
        EXPECT_FALSE(fs::exists(gone));
    }

    // A stored dictionary is kept and handed to the player, even one with a single key. A missing
    // value, or one of another type such as the string here, is replaced by the player's own
    // calibration, and keepsStored tells the two outcomes apart.
    const struct {
        const char* name;
        std::optional<platform::Value> stored;
        bool keepsStored;
    } kLensCases[] = {
        {"missing", std::nullopt, false},
        {"not a dictionary", platform::Value("LensType=1"), false},
        {"a preset", platform::Value(platform::Dictionary{{"LensType", 1}}), true},
    };
    for (const auto& c : kLensCases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            ASSERT_TRUE(defaults.set(StartupDefaults::kLensTypeKey, *c.stored).ok());
        } else {
            ASSERT_TRUE(defaults.remove(StartupDefaults::kLensTypeKey).ok());
        }
        // A new player for each case, so a calibration applied in one case cannot make the next
        // one pass.
        media::MyAVPlayer fresh;
        StartupDefaults::checkLensTypeDefault(fresh);
        const platform::Value after = defaults.get(StartupDefaults::kLensTypeKey);
        // This stops the test when the value is no dictionary, because the following lines
        // dereference the pointer.
        ASSERT_NE(after.dictionary(), nullptr);
        EXPECT_EQ(*after.dictionary(), fresh.getLensCalibration());
        if (c.keepsStored) {
            EXPECT_EQ(after, *c.stored);
        } else {
            EXPECT_TRUE(after.dictionary()->contains("LensType"));
            // A one-key dictionary like the preset in the last case would pass the LensType check
            // too, so the size shows that the full default was written.
            EXPECT_GT(after.dictionary()->size(), 1u) << "the player's whole default preset";
        }
    }
}

TEST(AppDelegateWindow, ResizeTable) {
    // Each side is raised to its own minimum, 800 wide and 600 high, without touching the other:
    // 1024x500 becomes 1024x600 and 700x900 becomes 800x900. A size that meets both minimums
    // passes unchanged.
    const struct {
        QSize asked;
        QSize given;
    } kCases[] = {
        {{640, 480}, {800, 600}},
        {{1024, 500}, {1024, 600}},
        {{700, 900}, {800, 900}},
        {{1280, 720}, {1280, 720}},
    };
    ShellHarness h;
    h.launch();
    for (const auto& c : kCases) {
        // The rule is checked first as a plain function and then through a real resize, so a
        // window that ignores the rule fails even when the arithmetic is right.
        EXPECT_EQ(WindowAdapter::windowWillResizeToSize(c.asked), c.given);
        h.delegate->windowAdapter()->resizeTo(c.asked);
        h.queue->runReady();
        EXPECT_EQ(h.delegate->window()->size(), c.given);
        // The main area is 60 lower than the window, so asking for 640x480 leaves it 800x540. Main
        // area and title bar have to follow every resize, including the last one, which lowers the
        // height from 900 to 720.
        EXPECT_EQ(h.delegate->wnd_main()->size(), QSize(c.given.width(), c.given.height() - 60));
        EXPECT_EQ(h.delegate->wnd_title()->width(), c.given.width());
    }
}

TEST(AppDelegateWindow, OnlyTitleBarDragsMoveAndEveryPressClosesPopups) {
    ShellHarness h;
    h.launch();
    QWidget* window = h.delegate->window();
    window->move(100, 100);
    const QPoint start = window->pos();
    const auto at = [](double x, double y) {
        platform::Dictionary info;
        info.set(kit::kKeyPOS, kit::posValue(QPointF(x, y)));
        return info;
    };
    MyTitleBar* title = h.delegate->wnd_title();
    post(kit::MSG_MouseDownTitleBar, title, at(300, 10));
    post(kit::MSG_MouseDragged, title, at(330, 25));
    post(kit::MSG_MouseDragged, title, at(340, 45));
    // The move is measured from the press: 340 - 300 = 40 and 45 - 10 = 35. Two drags are sent to
    // catch a wrong sum, since adding each drag's whole distance from the press would give 70 and
    // 50.
    EXPECT_EQ(window->pos(), start + QPoint(40, 35));
    EXPECT_EQ(std::count(h.pages.log->calls.begin(), h.pages.log->calls.end(),
                         "live.mouseDownInOtherRect"),
              1);

    // The tab bar's press (object: the delegate) closes pop-ups but starts no drag.
    const QPoint moved = window->pos();
    post(kit::MSG_MouseDownTitleBar, h.delegate.get(), at(500, 40));
    post(kit::MSG_MouseDragged, h.delegate.get(), at(560, 90));
    // A drag without an object must not move the window either, so neither drag here may be taken
    // as a continuation of the earlier title bar drag.
    post(kit::MSG_MouseDragged, nullptr, at(600, 90));
    EXPECT_EQ(window->pos(), moved);
    // Two calls for each page are one for the title bar press and one for the tab bar press. The
    // four drags add none.
    for (const char* page : {"viewer", "camfile", "live"}) {
        EXPECT_EQ(std::count(h.pages.log->calls.begin(), h.pages.log->calls.end(),
                             std::string(page) + ".mouseDownInOtherRect"),
                  2)
            << page;
    }
}

TEST(AppDelegateWindow, FullScreenPlayerOnlyAndMinimise) {
    ShellHarness h;
    h.launch();
    // One report carrying all the bits completes the set whatever the pages reported at launch, so
    // the window is shown before its state is tested.
    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedAll);
    QWidget* window = h.delegate->window();
    auto* title = h.delegate->wnd_title();
    auto* tabs = h.delegate->wnd_tab();

    post(kit::MSG_WindowFull);
    h.queue->runReady();
    ASSERT_TRUE(h.delegate->isFullWindow());
    EXPECT_TRUE(h.pages.log->has("stitch.setFullscreen:1"));

    // Player-only while already in full screen only hides the bars; its end shows them again
    // and leaves the window in full screen.
    post(kit::MSG_PlayerFull, nullptr,
         platform::Dictionary{{std::string(kit::kKeyModePlayerFull), true}});
    EXPECT_TRUE(title->isHidden());
    EXPECT_TRUE(tabs->isHidden());
    // With both bars hidden the main area starts at the window's top edge, so the picture takes
    // over their space.
    EXPECT_EQ(h.delegate->wnd_main()->geometry().top(), 0);
    EXPECT_TRUE(h.pages.log->has("viewer.changeLayout:1"));
    post(kit::MSG_PlayerFull, nullptr,
         platform::Dictionary{{std::string(kit::kKeyModePlayerFull), false}});
    EXPECT_FALSE(title->isHidden());
    EXPECT_FALSE(tabs->isHidden());
    EXPECT_TRUE(h.delegate->isFullWindow());

    // Hide in full screen: full screen is left first, then the window is minimised.
    post(kit::MSG_WindowHide);
    h.queue->runReady();
    EXPECT_FALSE(h.delegate->isFullWindow());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(h.pages.log->has("stitch.setFullscreen:0"));

    // Player-only from a normal window enters full screen and returns from it.
    window->showNormal();
    // The same two posts as above now start from a normal window, so the end of player-only must
    // also undo the full screen that it entered itself. The checks follow without running the
    // queue: the state has changed by the time each post returns.
    post(kit::MSG_PlayerFull, nullptr,
         platform::Dictionary{{std::string(kit::kKeyModePlayerFull), true}});
    EXPECT_TRUE(h.delegate->isFullWindow());
    EXPECT_TRUE(title->isHidden());
    post(kit::MSG_PlayerFull, nullptr,
         platform::Dictionary{{std::string(kit::kKeyModePlayerFull), false}});
    EXPECT_FALSE(h.delegate->isFullWindow());
    EXPECT_FALSE(title->isHidden());
}

TEST(AppDelegateWindow, CloseOnTheStitchTabRunsItsExitFirst) {
    // On the Stitch tab the page's exit answers whether closing may go on, and a failed save keeps
    // the program running. The Playback row has saves false and still quits, which shows that the
    // page's answer is not used there.
    const struct {
        const char* name;
        int tab;
        bool saves;
        bool quits;
        bool asksStitch;
    } kCases[] = {
        {"Playback", kit::kTabPlayback, false, true, false},
        {"Stitch, saved", kit::kTabStitch, true, true, true},
        {"Stitch, save failed", kit::kTabStitch, false, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own harness, so a quit requested in one case cannot be counted in the
        // next.
        ShellHarness h;
        h.launch();
        h.pages.stitch->exitSaves = c.saves;
        h.postTab(c.tab);
        post(kit::MSG_WindowClose);
        EXPECT_EQ(h.delegate->quitRequested(), c.quits);
        EXPECT_EQ(h.pages.log->has("stitch.onBtnExit"), c.asksStitch);
    }
}

// ---- routing ------------------------------------------------------------------------------

TEST(AppDelegateRouting, TabTable) {
    // Stitch and Playback each bind the player to their page. The fourth tab and no tab show the
    // same page as Playback but bind nothing, and only Playback makes the browser load again.
    const struct {
        int tab;
        QString front;
        const char* bound;  // the page the player is bound to, or none
    } kCases[] = {
        {kit::kTabStitch, kPageStitch, "stitch.setPlayer"},
        {kit::kTabPlayback, kPageMulti, "viewer.setPlayer"},
        {kit::kTabFourth, kPageMulti, nullptr},
        {kit::kTabNone, kPageMulti, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tab);
        ShellHarness h;
        h.launch();
        // Launching already binds the player to the viewer, so without clearing the log the
        // viewer's entry would be found in every case and the rows without a binding would fail.
        h.pages.log->calls.clear();
        // The mask is put up beforehand so that finding none after the change means it was taken
        // away, not that it was never there.
        h.delegate->showMaskLoading();
        h.postTab(c.tab);
        EXPECT_EQ(h.delegate->currentTab(), c.tab);
        EXPECT_EQ(h.front(), c.front);
        EXPECT_EQ(h.delegate->mask(), nullptr) << "the loading mask goes on every change";
        if (c.bound != nullptr) {
            EXPECT_TRUE(h.pages.log->has(c.bound));
        } else {
            EXPECT_FALSE(h.pages.log->has("stitch.setPlayer"));
            EXPECT_FALSE(h.pages.log->has("viewer.setPlayer"));
        }
        EXPECT_EQ(h.pages.log->has("browser.reroad"), c.tab == kit::kTabPlayback);
    }
}

TEST(AppDelegateRouting, WiFiWithoutACameraAsksAndThenWaitsOrGoesBack) {
    const struct {
        const char* name;
        bool pressPlayback;
        bool connectsMeanwhile;
        bool mask;
        QString front;
    } kCases[] = {
        {"Retry", false, false, true, kPageWiFi},
        {"Playback", true, false, false, kPageMulti},
        {"Retry after a camera came", false, true, false, kPageWiFi},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ShellHarness h;
        h.launch();
        // The callback runs while the warning is up and plays the user or the camera. It has to be
        // set before the Wi-Fi tab is posted, because the dialog comes and is answered inside that
        // post. Doing nothing in it stands for Retry.
        h.onWarning = [&] {
            if (c.pressPlayback) {
                post(kit::MSG_MyTABPlayback);  // what the dialog's Playback button posts
            }
            if (c.connectsMeanwhile) {
                // The camera appears while the dialog is still open. The delegate has to look
                // again after the answer: Wi-Fi stays in front and no mask is shown, as there is
                // nothing left to wait for.
                h.pages.live->camera = 410;
            }
        };
        h.postTab(kit::kTabWiFi);
        EXPECT_EQ(h.warningsShown, 1);
        EXPECT_EQ(h.front(), c.front);
        EXPECT_EQ(h.delegate->mask() != nullptr, c.mask);
        if (c.mask) {
            // 15 s without a camera: the mask goes, the dialog comes again, then the mask.
            h.onWarning = {};
            h.queue->advance(Ms(14999));
            EXPECT_EQ(h.warningsShown, 1);
            h.queue->advance(Ms(1));
            EXPECT_EQ(h.warningsShown, 2);
            // The mask is back after the second dialog, so a wait without a camera repeats and
            // does not give up after one round.
            EXPECT_NE(h.delegate->mask(), nullptr);
        }
    }
}

TEST(AppDelegateRouting, RepeatedLossWhileTheDialogIsUpShowsOneDialog) {
    ShellHarness h;
    h.launch();
    int nested = 0;
    // Every dialog shown runs this callback, which reports two more losses. If a loss could open a
    // second dialog while one is up, each would open the next without end; the counts of 1 below
    // show that the callback ran once.
    h.onWarning = [&] {
        // The dialog's modal loop serves the link's reports: the camera is lost again twice.
        ++nested;
        h.delegate->linkConnect(false, 0);
        h.delegate->linkDisconnect();
    };
    h.postTab(kit::kTabWiFi);
    EXPECT_EQ(h.warningsShown, 1);
    EXPECT_EQ(nested, 1);
    EXPECT_NE(h.delegate->mask(), nullptr) << "the wait for a camera follows the one dialog";
    h.onWarning = {};
    // The block on further dialogs must be lifted once the dialog has closed, otherwise this loss
    // would pass without a word.
    h.delegate->linkDisconnect();
    EXPECT_EQ(h.warningsShown, 2) << "a later loss shows it again";
}

// A Playback switch that waits for the recording camera ends when the camera is lost; the tab
// bar then shows Playback over the browser, also when Wi-Fi was pressed again meanwhile.
TEST(AppDelegateRouting, ALossEndsAWaitingSwitchWithTheBarOnPlayback) {
    for (bool pressWiFiAgain : {false, true}) {
        SCOPED_TRACE(pressWiFiAgain ? "Wi-Fi pressed again" : "Playback pressed");
        ShellHarness h;
        h.launch();
        MyTabController* bar = h.delegate->wnd_tab()->tabController();
        ASSERT_NE(bar, nullptr);
        // With a camera connected the Wi-Fi tab opens without the warning, so the final count of 0
        // speaks for the loss alone.
        h.delegate->linkConnect(true, 430);
        // The bar's own buttons are pressed instead of posting the tab, because the test also
        // checks which button the bar shows as selected.
        bar->onBtnTAB(bar->btn_Tab2);
        h.pages.live->recording = true;
        bar->onBtnTAB(bar->btn_Tab1);
        h.queue->runReady();
        ASSERT_TRUE(h.delegate->waitsForCamera());
        EXPECT_EQ(h.front(), kPageWiFi);
        if (pressWiFiAgain) {
            bar->onBtnTAB(bar->btn_Tab2);
            h.queue->runReady();
        }
        h.delegate->linkDisconnect();
        h.queue->runReady();
        EXPECT_FALSE(h.delegate->waitsForCamera());
        EXPECT_EQ(h.front(), kPageMulti);
        EXPECT_EQ(h.delegate->currentTab(), kit::kTabPlayback);
        EXPECT_EQ(bar->btn_Tab1->getBgState(), MyTabBtn::kStateSelected);
        EXPECT_NE(bar->btn_Tab2->getBgState(), MyTabBtn::kStateSelected);
        EXPECT_EQ(h.warningsShown, 0);
    }
}

// A Playback switch pressed while the dual-lens camera stores a photo: the page and the bar stay
// on Wi-Fi until the camera's report (and its 5 s), its failure answer or, with neither, the
// wait's own time-out; then both show Playback. A photo whose report is lost ends too.
TEST(AppDelegateRouting, APlaybackSwitchAfterAPhotoEndsByTheReportTheFailureOrATimeOut) {
    using Ms = std::chrono::milliseconds;
    // The last column is the time from the camera's answer to the browser: 5 s after a report,
    // none after a failure, and the full wait when nothing is heard.
    const struct {
        const char* name;
        std::function<void(AppDelegate&)> camera;  // what the camera says after the press
        Ms until;                                  // from then until the browser comes
    } kCases[] = {
        {"reported", [](AppDelegate& d) { d.linkState(0, 42); }, Ms(5000)},
        {"failed", [](AppDelegate& d) { d.linkStillCapture(false, 1); }, Ms(0)},
        {"silent", [](AppDelegate&) {}, AppDelegate::kCameraReportWait},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ShellHarness h;
        h.launch();
        MyTabController* bar = h.delegate->wnd_tab()->tabController();
        h.delegate->linkConnect(true, 430);
        bar->onBtnTAB(bar->btn_Tab2);
        h.pages.live->recording = true;  // the shutter is off: a photo waits for its report
        bar->onBtnTAB(bar->btn_Tab1);
        h.queue->runReady();
        ASSERT_TRUE(h.delegate->waitsForCamera());
        EXPECT_EQ(h.front(), kPageWiFi);
        EXPECT_EQ(bar->btn_Tab2->getBgState(), MyTabBtn::kStateSelected) << "the bar follows";
        EXPECT_NE(bar->btn_Tab1->getBgState(), MyTabBtn::kStateSelected);
        // The live page no longer counts as recording from here on, so the time that still passes
        // in the table comes from the delegate's wait and not from this flag.
        h.pages.live->recording = false;
        c.camera(*h.delegate);
        h.queue->runReady();
        // The switch is checked 1 ms before its time and again exactly on it. The failure row has
        // no time to wait and skips this, as its first step would be -1 ms.
        if (c.until > Ms(0)) {
            h.queue->advance(c.until - Ms(1));
            EXPECT_EQ(h.front(), kPageWiFi);
            EXPECT_EQ(bar->btn_Tab2->getBgState(), MyTabBtn::kStateSelected);
            h.queue->advance(Ms(1));
        }
        EXPECT_EQ(h.front(), kPageMulti);
        EXPECT_FALSE(h.delegate->waitsForCamera());
        EXPECT_EQ(bar->btn_Tab1->getBgState(), MyTabBtn::kStateSelected);
        EXPECT_NE(bar->btn_Tab2->getBgState(), MyTabBtn::kStateSelected);
    }

    // A photo whose report never comes ends on the page after the same time.
    ShellHarness h;
    h.launch();
    h.delegate->linkConnect(true, 430);
    h.delegate->linkStillCapture(true, 0);
    h.queue->advance(AppDelegate::kCameraReportWait - Ms(1));
    EXPECT_FALSE(h.pages.log->has("live.stillComplete:9:none"));
    h.queue->advance(Ms(1));
    EXPECT_TRUE(h.pages.log->has("live.stillComplete:9:none"));
}

TEST(AppDelegateRouting, LocalFilesOpenByTheirExactExtension) {
    ShellHarness h;
    h.launch();
    const fs::path folder = fs::path(scratchHome()) / "routing";
    fs::create_directories(folder);
    const fs::path still = folder / "picture.jpg";
    fixtures::ClipRecipe recipe;
    recipe.width = 256;
    recipe.height = 256;
    ASSERT_TRUE(fixtures::writeCameraStill(still.string(), recipe).ok());
    const fs::path broken = folder / "broken.mp4";
    // The stream is a temporary, so it is closed and the text written out at the end of this
    // statement, before anything opens the file.
    std::ofstream(broken) << "not a movie";

    // Builds the notification of a double click on a local file. Without a url the key is left out
    // altogether, which is not the same as an empty one; the neighbour value 17 is read back from
    // the player further down.
    const auto open = [&](std::optional<std::string> url) {
        platform::Dictionary info;
        if (url) {
            info.set("URL", *url);
        }
        info.set("Date", 1380677834);
        info.set("hasNeighborFile", 17);
        post("MyMultiDoubleClick", nullptr, info);
    };
    open(std::nullopt);
    EXPECT_EQ(h.front(), kPageMulti);
    EXPECT_TRUE(h.warnings.empty());

    // A movie opens off the main thread: its answer comes through the queue.
    open(QUrl::fromLocalFile(QString::fromStdString(broken.string())).toString().toStdString());
    // An assertion, because the first warning is read below. The queue has to be driven until the
    // answer arrives, since the open finishes on another thread at no fixed moment.
    ASSERT_TRUE(h.queue->runUntil([&] { return !h.warnings.empty(); }));
    EXPECT_EQ(h.front(), kPageMulti);
    ASSERT_EQ(h.warnings.size(), 1u);
    EXPECT_EQ(h.warnings[0].file.value_or(""), "broken.mp4");

    open("http://127.0.0.1/picture.jpg");
    EXPECT_EQ(h.front(), kPageMulti) << "only local files open";
    // The refusal comes within the post, without running the queue, and raises the count from 1 to
    // 2.
    EXPECT_EQ(h.warnings.size(), 2u);

    open(QUrl::fromLocalFile(QString::fromStdString(still.string())).toString().toStdString());
    // A still opens within the post, so the viewer is in front without running the queue; a movie
    // below needs the queue to be driven.
    EXPECT_EQ(h.front(), kPageViewer);
    EXPECT_TRUE(h.pages.log->has("viewer.notifyOpenFile"));
    EXPECT_FALSE(h.delegate->player()->isMovie(0));

    post(kit::MSG_MyBackFromSingle);
    EXPECT_EQ(h.front(), kPageMulti);

    // A camera movie: the viewer comes to the front once the open has answered.
    const fs::path movie = folder / "movie.mp4";
    recipe.frames = 10;
    ASSERT_TRUE(fixtures::writeCameraMovie(movie.string(), recipe).ok());
    // The still left its own viewer.notifyOpenFile in the log. Clearing it makes the later check
    // count for the movie.
    h.pages.log->calls.clear();
    open(QUrl::fromLocalFile(QString::fromStdString(movie.string())).toString().toStdString());
    ASSERT_TRUE(h.queue->runUntil([&] { return h.front() == kPageViewer; }));
    EXPECT_TRUE(h.pages.log->has("viewer.notifyOpenFile"));
    EXPECT_TRUE(h.delegate->player()->isMovie(0));
    EXPECT_EQ(h.delegate->player()->getNeighborFile(0), 17);
    EXPECT_EQ(h.warnings.size(), 2u);
    post(kit::MSG_MyBackFromSingle);
    EXPECT_EQ(h.front(), kPageMulti);
    // The movie test is exact: any other spelling of mp4 goes the still road.
    EXPECT_TRUE(AppDelegate::isMovie("a/b.mp4"));
    EXPECT_TRUE(AppDelegate::isMovie("a/b.MP4"));
    // Only all lower case and all upper case count, so a comparison that ignores case would break
    // the mixed spellings here. The last check has no dot: a file merely named mp4 has no
    // extension.
    EXPECT_FALSE(AppDelegate::isMovie("a/b.mP4"));
    EXPECT_FALSE(AppDelegate::isMovie("a/b.Mp4"));
    EXPECT_FALSE(AppDelegate::isMovie("a/mp4"));
}

TEST(AppDelegateRouting, CameraFilesAndNeighbourBits) {
    // The neighbour value is a set of bits: 1 sets the first flag after the name and 16 the
    // second. So 17 = 16 + 1 gives 1:1, 16 gives 0:1 and 1 gives 1:0. The last flag stays 0 in all
    // three.
    const struct {
        int64_t bits;
        const char* expected;
    } kCases[] = {
        {17, "camfile.fileInfo:A.JPG:1:1:0"},
        {16, "camfile.fileInfo:A.JPG:0:1:0"},
        {1, "camfile.fileInfo:A.JPG:1:0:0"},
    };
    ShellHarness h;
    h.launch();
    for (const auto& c : kCases) {
        platform::Dictionary info;
        info.set("FilePathInfo", platform::Dictionary{{"QFFileInfoAcsPathKey", "/DCIM/A.JPG"}});
        info.set("FileName", "A.JPG");
        info.set("hasNeighborFile", c.bits);
        post("MyMultiDVDoubleClick", nullptr, info);
        EXPECT_EQ(h.front(), kPageWiFiViewer);
        EXPECT_TRUE(h.pages.log->has(c.expected)) << c.bits;
    }
    // The checks after this compare the whole log, so the entries of the three cases have to go
    // first.
    h.pages.log->calls.clear();
    post("MyMultiDVDoubleClick", nullptr, platform::Dictionary{{"FileName", "B.JPG"}});
    EXPECT_TRUE(h.pages.log->calls.empty()) << "no file information, nothing happens";

    post(kit::MSG_MyViewerSelectNext);
    post(kit::MSG_MyViewerSelectPrev);
    post(kit::MSG_MyViewerDeleteCurrent);
    // The exact list also fixes the order and shows that each notification causes one browser call
    // and nothing else.
    EXPECT_EQ(h.pages.log->calls,
              (std::vector<std::string>{"browser.next", "browser.prev", "browser.delete"}));
}

TEST(AppDelegateRouting, MergeAddsItsFileThreeSecondsLaterWhileEventsFlow) {
    ShellHarness h;
    h.launch();
    std::vector<std::string> added;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "MyMultiAddThumbnail", nullptr, [&](const platform::Notification& note) {
            added.push_back(note.userInfo.get("OutputURL").toString());
        });
    // The merge dialog answers a file URL, posted as it stands.
    const std::string joined = platform::FileURL::fromPath(scratchHome() + "/joined 1.MP4");
    // The number decides what follows: 1 adds the file after the delay, -1 warns with the file's
    // name, and 0 does nothing.
    h.mergeAnswer = {1, joined};
    // Delays asked for during launch are dropped, so the list below can be compared with the
    // merge's single 3000 ms.
    h.queue->clearDelays();
    post(kit::MSG_OpenMarge);
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(h.queue->delays(), (std::vector<Ms>{Ms(3000)}));
    h.postTab(kit::kTabStitch);  // the program goes on meanwhile
    EXPECT_EQ(h.front(), kPageStitch);
    h.queue->advance(Ms(2999));
    EXPECT_TRUE(added.empty());
    h.queue->advance(Ms(1));
    EXPECT_EQ(added, (std::vector<std::string>{joined}));

    h.mergeAnswer = {-1, platform::FileURL::fromPath(scratchHome() + "/failed 1.MP4")};
    post(kit::MSG_OpenMarge);
    ASSERT_EQ(h.warnings.size(), 1u);
    // The warning shows the decoded last part of the URL, with a plain space where the URL holds
    // %20.
    EXPECT_EQ(h.warnings[0].file.value_or(""), "failed 1.MP4");
    h.mergeAnswer = {0, std::nullopt};
    post(kit::MSG_OpenMarge);
    // 5 s is more than the 3 s delay, so a file wrongly queued by the failed merge or by the one
    // answered with 0 would have been added by now.
    h.queue->advance(Ms(5000));
    EXPECT_EQ(added.size(), 1u);
}

TEST(AppDelegateRouting, RecordingViewerLocksTheTabs) {
    ShellHarness h;
    h.launch();
    post(kit::MSG_MyViewerOSDRecording, nullptr,
         platform::Dictionary{{std::string(kit::kKeyRecording), true}});
    // The viewer's recording flag goes straight to the tab bar. The second post has to lift the
    // lock again, or the tabs would stay disabled after a recording ends.
    EXPECT_TRUE(h.delegate->wnd_tab()->tabController()->disableTab);
    post(kit::MSG_MyViewerOSDRecording, nullptr,
         platform::Dictionary{{std::string(kit::kKeyRecording), false}});
    EXPECT_FALSE(h.delegate->wnd_tab()->tabController()->disableTab);
}

}  // namespace
}  // namespace shell::testing
