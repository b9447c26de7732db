/*
 * Runs the viewer page with its real widgets and checks what a user would see and what the page
 * posts. A test hands over file info and a picture, presses buttons by calling their handlers or
 * clicking them, and reads widget geometry, visibility and the recorded notifications. Downloads
 * go through a scratch folder and the stored CURRENT_DIR setting, which outlives a single test, so
 * tests that depend on it set or remove it first. The last group adds a player and the lens panel.
 */
#include "camerapages/WiFiViewerWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>

#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFURL.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiWindowNotifications.h"
#include "kit/FileChooser.h"
#include "kit/KitStrings.h"
#include "kit/KitTestSupport.h"
#include "kit/MyTextView.h"
#include "kit/ShellNotifications.h"
#include "kit/ViewerNotifications.h"
#include "media/MyAVPlayer.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace camerapages {
namespace {

namespace fs = std::filesystem;

// Runs while static objects are initialised, before the first test, so that whatever reads
// XDG_CONFIG_HOME later gets the scratch folder and not the user's own configuration. An empty
// path means the folder could not be made.
const fs::path kScratch = [] {
    char pattern[] = "/tmp/zss-viewerpage-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        return fs::path();
    }
    setenv("XDG_CONFIG_HOME", made, 1);
    return fs::path(made);
}();

// The content is irrelevant to the tests, which depend on width and height only. Each pixel has
// four bytes, hence width * 4 per row.
platform::PixelBufferRef picture(int width, int height) {
    platform::PixelBufferRef frame = platform::PixelBuffer::create(width, height);
    platform::PixelBuffer::ScopedLock lock(frame);
    for (int y = 0; y < height; ++y) {
        std::fill(lock.row(y), lock.row(y) + width * 4, uint8_t{100});
    }
    return frame;
}

// Builds one page of 800 x 540 per test and records what it posts. posts keeps the names in order
// of arrival, while last keeps only the data of the newest notification.
class WiFiViewerWindowTest : public ::testing::Test {
protected:
    WiFiViewerWindowTest() {
        page.reset(WiFiViewerWindow::create(QRect(0, 0, 800, 540)));
        page->view();
        auto& center = platform::NotificationCenter::defaultCenter();
        for (std::string_view name :
             {kit::MSG_PlayerFull, kit::MSG_MyBackFromSingle, MSG_MyWiFiDownload,
              kit::MSG_MyViewerSelectNext, kit::MSG_MyViewerDeleteCurrent}) {
            tokens.push_back(
                center.addObserver(name, page.get(), [this](const platform::Notification& n) {
                    posts.emplace_back(n.name);
                    last = n.userInfo;
                }));
        }
    }
    // The script is global and may hold references to a test's local variables, so it must not
    // survive the test that installed it.
    ~WiFiViewerWindowTest() override { kit::FileChooser::setScriptForTesting({}); }

    // Opens a file the way the page expects it: the info first, then the picture, since the image
    // type and the shape together choose the controls. The camera is the dual-lens one, and both
    // neighbours are reported as present.
    void show(const QString& name, int width, int height, int64_t imageType = 0,
              int64_t durationMs = 0) {
        platform::Dictionary info;
        info.set(QFFileInfoImgTypeKey, platform::Value(imageType));
        info.set(QFFileInfoDurationKey, platform::Value(durationMs));
        page->setFileInfoFilenameDatePrevNextCamNameOpticalAxis(info, name, 1380677834, true, true,
                                                                kCamera430, nullptr);
        page->setImage(picture(width, height));
    }
    // isHidden asks for the widget's own state. isVisible would also be false for each tool while
    // the window itself has not been shown.
    bool shown(WiFiViewerWindow::Tool t) const { return !page->tool(t)->isHidden(); }

    std::unique_ptr<WiFiViewerWindow> page;
    std::vector<std::string> posts;
    platform::Dictionary last;
    // Declared last and therefore destroyed first, ahead of the members that the observers write
    // to.
    std::vector<platform::NotificationCenter::Token> tokens;
};

TEST_F(WiFiViewerWindowTest, ScreennailShapeChoosesTheControls) {
    using W = WiFiViewerWindow;
    const struct {
        const char* name;
        int width;
        int height;
        int64_t type;
        bool projection;
        bool lens;
    } kCases[] = {
        {"2:1", 1920, 960, 0, true, false},      {"2:1 dual fisheye", 1920, 960, 3, true, true},
        {"2:1 + 1", 1921, 960, 0, false, false}, {"4:3", 1440, 1080, 0, false, false},
        {"square", 1024, 1024, 0, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        show("R0010001.JPG", c.width, c.height, c.type);
        // These four tools come and go together with the projection controls. The lens button has
        // its own condition, and Back and Download are there for each shape.
        for (W::Tool t : {W::kUnfold, W::kView, W::kControl, W::kReset}) {
            EXPECT_EQ(shown(t), c.projection) << t;
            EXPECT_TRUE(page->twin(t)->isHidden()) << "twins only in the player-only layout";
        }
        EXPECT_EQ(shown(W::kLens), c.lens);
        EXPECT_TRUE(shown(W::kBack));
        EXPECT_TRUE(shown(W::kDownload));
    }
}

TEST_F(WiFiViewerWindowTest, ControlsOnTheViewerArePlacedFromItsLowerLeftCorner) {
    show("M0010001.MP4", 1920, 960, 0, 1000);  // projection 13 fills the view: 790 x 480
    // The window's 800 x 540 leaves a margin of 5 at the left, right and bottom and 55 at the top
    // for the toolbar: 800 - 10 = 790 and 540 - 60 = 480.
    ASSERT_EQ(page->view_viewer->geometry(), QRect(5, 55, 790, 480));
    // Centred in height, (480 - 50) / 2 = 215, and 10 away from the side; the next button mirrors
    // it with its right edge at 780 of 790.
    EXPECT_EQ(page->btn_prev->geometry(), QRect(10, 215, 36, 50));
    EXPECT_EQ(page->btn_next->geometry(), QRect(790 - 46, 215, 36, 50));
    EXPECT_EQ(page->btn_enlarge->geometry(), QRect(765, 5, 20, 20));
    // Centred in width, (790 - 140) / 2 = 325, with its lower edge 15 above the bottom of the
    // viewer.
    EXPECT_EQ(page->txt_time->geometry(), QRect(325, 480 - 15 - 100, 140, 100));
    EXPECT_EQ(page->txt_filename->geometry(), QRect(5, 5, 750, 20));
    // The toolbar's right-aligned group and, 20 lower, its twins on the viewer.
    EXPECT_EQ(page->tool(WiFiViewerWindow::kDownload)->geometry(), QRect(752, 10, 38, 38));
    // Buttons in this group are 50 apart. Download ends at 752 + 38 = 790, which is 10 from the
    // window's edge, and Delete starts 50 to its left.
    EXPECT_EQ(page->tool(WiFiViewerWindow::kDelete)->geometry(), QRect(702, 10, 38, 38));
    EXPECT_EQ(page->img_separator->geometry(), QRect(679, 14, 3, 30));
    // The player-only layout drops the margins and the toolbar, so the viewer takes the whole
    // window and the twins take over from the tools.
    page->changeLayout(true);
    ASSERT_EQ(page->view_viewer->geometry(), QRect(0, 0, 800, 540));
    EXPECT_EQ(page->twin(WiFiViewerWindow::kBack)->geometry(), QRect(40, 10, 38, 38));
    EXPECT_EQ(page->twin(WiFiViewerWindow::kDownload)->geometry(), QRect(752, 30, 38, 38));
    EXPECT_EQ(page->img_osd_separator->geometry(), QRect(679, 34, 3, 30));
    EXPECT_EQ(page->txt_filename->geometry(), QRect(25, 75, 760, 20));
}

TEST_F(WiFiViewerWindowTest, SecondPressOnAMenuButtonOnlyClosesIt) {
    show("R0010001.JPG", 1920, 960);
    page->onBtnUnfold();
    EXPECT_TRUE(page->balloon()->isVisible());
    page->onBtnUnfold();
    EXPECT_FALSE(page->balloon()->isVisible());
    page->onBtnView();
    EXPECT_EQ(page->balloon()->getBalloonMode(), 3);
    // The direction balloon is open, yet tag 14 is a projection and is applied as one: the tag's
    // range decides what changes, not the balloon it came from. Choosing also closes the balloon.
    EXPECT_TRUE(page->clickedButtonInBalloon(14));
    EXPECT_FALSE(page->balloon()->isVisible());
    EXPECT_EQ(page->state().unfoldMode, 14);
}

TEST_F(WiFiViewerWindowTest, BackWhileEnlargedLeavesThePlayerOnlyModeFirst) {
    show("R0010001.JPG", 1920, 960);
    page->onBtnEnlarge();
    ASSERT_TRUE(page->enlarged());
    // Drops whatever entering the player-only mode posted, so that only the messages of the Back
    // press are compared.
    posts.clear();
    page->onBtnBack();
    // The order matters to listeners: the layout is restored first, and only then is the page
    // left.
    ASSERT_EQ(posts, (std::vector<std::string>{"MSG_PlayerFull", "MyBackFromSingle"}));
    EXPECT_FALSE(page->enlarged());
    EXPECT_FALSE(page->view_viewer->has_image());
}

TEST_F(WiFiViewerWindowTest, CalibrationLocksTheFileControls) {
    using W = WiFiViewerWindow;
    // A square picture has the projection controls, among them the button that opens the control
    // panel.
    show("R0010001.JPG", 1024, 1024);
    page->onBtnControl();
    kit::ControlDialog* panel = page->controlDialog();
    ASSERT_NE(panel, nullptr);
    // The same button starts and ends the calibration, so the second click below has to give back
    // everything the first one locked, including the panel's slider.
    panel->button(kit::ControlDialog::kRowCalibration)->click();
    for (W::Tool t : {W::kBack, W::kUnfold, W::kView, W::kDelete, W::kDownload}) {
        EXPECT_FALSE(page->tool(t)->isEnabled()) << t;
    }
    EXPECT_FALSE(panel->slider()->isEnabled());
    panel->button(kit::ControlDialog::kRowCalibration)->click();
    for (W::Tool t : {W::kBack, W::kUnfold, W::kView, W::kDelete, W::kDownload}) {
        EXPECT_TRUE(page->tool(t)->isEnabled()) << t;
    }
    EXPECT_TRUE(panel->slider()->isEnabled());
}

TEST_F(WiFiViewerWindowTest, LostCameraDisablesTheFileMoves) {
    show("R0010001.JPG", 1920, 960);
    // The message carries no sender, and the checks follow with no event loop in between, so the
    // page has to react during the post itself.
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyWiFiDisConnected);
    EXPECT_FALSE(page->btn_prev->isEnabled());
    EXPECT_FALSE(page->btn_next->isEnabled());
    EXPECT_FALSE(page->tool(WiFiViewerWindow::kDelete)->isEnabled());
    EXPECT_FALSE(page->tool(WiFiViewerWindow::kDownload)->isEnabled());
}

TEST_F(WiFiViewerWindowTest, OverlayFadesOnlyInThePlayerOnlyLayout) {
    show("M0010001.MP4", 1920, 960, 0, 3725000);
    EXPECT_FALSE(page->txt_time->isHidden());
    EXPECT_EQ(page->txt_time->text(), "01:02:05");
    WiFiViewerOverlay* osd = page->overlay();
    EXPECT_EQ(osd->alpha(), 1.0);
    // In the normal layout neither timer may run, or the controls would fade while the toolbar is
    // in use.
    EXPECT_FALSE(osd->fadeTimer().isActive());
    EXPECT_FALSE(osd->idleTimer().isActive());

    page->changeLayout(true);
    // An update in the player-only layout shows the overlay (it is at full opacity already).
    ASSERT_TRUE(osd->showing());
    ASSERT_TRUE(osd->fadeTimer().isActive());
    // The timers are never left to fire here: the test calls the step methods itself and uses
    // isActive to see what would come next. This makes the fade independent of real time.
    osd->fadeStep();  // already at 1: stops at once and holds
    EXPECT_EQ(osd->alpha(), 1.0);
    EXPECT_FALSE(osd->fadeTimer().isActive());
    ASSERT_TRUE(osd->idleTimer().isActive());
    EXPECT_EQ(osd->idleTimer().interval(), WiFiViewerOverlay::kIdleMs);
    osd->idleStep();  // the hold ran out
    EXPECT_FALSE(osd->showing());
    // One step changes the opacity by 0.1, so five steps lead from 1.0 to 0.5. The comparison has
    // a tolerance because 0.1 has no exact binary form.
    for (int i = 0; i < 5; ++i) {
        osd->fadeStep();
    }
    EXPECT_NEAR(page->overlayOpacity(), 0.5, 1e-6);
    // The twins stay in place while fading and are hidden only once the opacity has reached zero.
    EXPECT_FALSE(page->twin(WiFiViewerWindow::kBack)->isHidden());
    // Counts on from the five steps already made, so the expected total is ten. The limit of 20
    // keeps the loop from running forever if the timer never stops.
    int steps = 5;
    while (osd->fadeTimer().isActive() && steps < 20) {
        osd->fadeStep();
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(osd->alpha(), 0.0);
    EXPECT_TRUE(page->twin(WiFiViewerWindow::kBack)->isHidden());
    EXPECT_TRUE(page->btn_prev->isHidden());

    page->mouseDownInOtherRect();  // an update brings it back over ten steps
    steps = 0;
    while (osd->fadeTimer().isActive() && steps < 20) {
        osd->fadeStep();
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(osd->alpha(), 1.0);
    EXPECT_FALSE(page->twin(WiFiViewerWindow::kBack)->isHidden());
    // The overlay coming back must not bring the toolbar's own buttons with it, since the layout
    // is still player-only.
    EXPECT_TRUE(page->tool(WiFiViewerWindow::kBack)->isHidden());

    // Leaving the layout does not fade: full opacity returns at once and both timers stop, so that
    // a leftover hold cannot hide the controls later.
    page->changeLayout(false);
    EXPECT_EQ(osd->alpha(), 1.0);
    EXPECT_FALSE(osd->fadeTimer().isActive());
    EXPECT_FALSE(osd->idleTimer().isActive());
}

TEST_F(WiFiViewerWindowTest, DownloadIntoTheWorkingFolderTakesTheNextFreeName) {
    // If the scratch folder could not be made, the path below would be relative and the files
    // would land in the current directory.
    ASSERT_FALSE(kScratch.empty());
    const fs::path folder = kScratch / "work";
    fs::create_directories(folder);
    std::ofstream(folder / "R0010001.JPG") << "x";
    std::ofstream(folder / "R0010001(1).JPG") << "x";
    // With a valid folder stored here the page needs no save panel. The plain name and number 1
    // are both taken, so the download is expected under R0010001(2).JPG.
    ASSERT_TRUE(platform::UserDefaults::standard()
                    .set("CURRENT_DIR", QFURL::fileURL(folder.string()).toString())
                    .ok());
    show("R0010001.JPG", 1920, 960);
    page->onBtnDownload();
    ASSERT_EQ(posts, std::vector<std::string>{"MyWiFiDownload"});
    // The notification carries an array of records, here with a single file. Each level is checked
    // for null before it is opened, as a value of another kind would give no pointer.
    const platform::Value::Array* records = last.get(kKeyDownloadData).array();
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->size(), 1u);
    const platform::Dictionary* record = (*records)[0].dictionary();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->get(kKeySaveURL).toString(),
              QFURL::fileURL((folder / "R0010001(2).JPG").string()).toString());
}

TEST_F(WiFiViewerWindowTest, RefusedCameraNameIsReportedAndNothingPosted) {
    const struct { const char* name; } kCases[] = {{"../x.JPG"}, {"a/b.MP4"}, {".JPG"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        posts.clear();
        show(c.name, 1920, 960);
        QString fileLine;
        QString message;
        // The warning is modal and keeps onBtnDownload from returning, so the answer is queued
        // beforehand. The zero timer fires inside the dialog's own event loop, reads the texts and
        // presses OK to let the call go on.
        QTimer::singleShot(0, qApp, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == "WarningDialog" && w->isVisible()) {
                    if (auto* box = w->findChild<QLabel*>()) {
                        message = box->text();
                    }
                    for (auto* line : w->findChildren<kit::MyTextView*>()) {
                        // The name can be spread over several text views, so their contents are
                        // joined before searching.
                        fileLine += line->text();
                    }
                    w->findChild<kit::MyButton*>("btn_OK")->click();
                }
            }
        });
        page->onBtnDownload();
        EXPECT_TRUE(posts.empty());
        // This fails as well when no warning appeared, because the text then stays empty.
        EXPECT_TRUE(fileLine.contains(c.name)) << fileLine.toStdString();
        EXPECT_EQ(message, kit::KitStrings::localized("STR_Save_Failed"));
    }
}

TEST_F(WiFiViewerWindowTest, WithoutAWorkingFolderTheSavePanelChooses) {
    // A working folder that is a file counts as none, as a missing one does.
    const fs::path notAFolder = kScratch / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    ASSERT_TRUE(platform::UserDefaults::standard().set("CURRENT_DIR", notAFolder.string()).ok());
    std::vector<kit::FileChooser::Request> requests;
    QStringList answer;
    // Replaces the panel by a function that records the request and returns the prepared answer.
    // The answer is captured by reference, so each case can change it after the script is
    // installed.
    kit::FileChooser::setScriptForTesting([&](const kit::FileChooser::Request& r) {
        requests.push_back(r);
        return answer;
    });
    const fs::path chosen = kScratch / "chosen" / "R0010009.MP4";
    // An extension with no save types stops before the panel is asked, giving 0 panels. Cancelling
    // gives one panel and no post, and a chosen path gives one of each.
    const struct {
        const char* name;
        QStringList answer;
        size_t panels;
        size_t posted;
    } kCases[] = {
        {"M0010009.MOV", {}, 0, 0},                                         // other extension
        {"R0010009.MP4", {}, 1, 0},                                         // cancelled
        {"R0010009.MP4", {QString::fromStdString(chosen.string())}, 1, 1},  // chosen
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        posts.clear();
        answer = c.answer;
        show(c.name, 1920, 960);
        page->onBtnDownload();
        EXPECT_EQ(requests.size(), c.panels);
        EXPECT_EQ(posts.size(), c.posted);
        if (!requests.empty()) {
            EXPECT_EQ(requests[0].filter, "Movies (*.MP4 *.mp4)");
            EXPECT_TRUE(requests[0].start.contains("ZELMAR Sphere Studio"));
        }
    }
    // A choice is remembered: the parent of the chosen path becomes the working folder, stored as
    // a file URL in place of the plain path set above. The test itself never creates that folder.
    EXPECT_EQ(platform::UserDefaults::standard().get("CURRENT_DIR").toString(),
              QFURL::fileURL(chosen.parent_path().string()).toString());
}

// The save panel itself, with no script: the test finds the modal dialog the page runs and
// answers through its widgets, as a person would.
TEST_F(WiFiViewerWindowTest, SavePanelIsDrivenThroughItsOwnWidgets) {
    // The setting is shared by the tests in this process, and a valid folder left by another one
    // would keep the panel from opening.
    ASSERT_TRUE(platform::UserDefaults::standard().remove("CURRENT_DIR").ok());
    // Documents under a home of the test's own.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(kScratch.string()));
    const fs::path work = kScratch / "Documents" / "ZELMAR Sphere Studio";
    fs::create_directories(work);
    const fs::path chosenDir = kScratch / "driven";
    fs::create_directories(chosenDir);

    // The order is needed: saving stores the existing folder "driven" as the working folder, after
    // which a further download would find it and open no panel. Cancelling stores nothing, so it
    // can go first.
    const struct {
        const char* name;
        bool accept;
        size_t posted;
    } kCases[] = {{"cancel", false, 0}, {"save", true, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        posts.clear();
        QString startDir;
        QString proposed;
        QStringList filters;
        bool answered = false;
        // Queued before the download starts, because the panel blocks the call until it is
        // answered.
        QTimer::singleShot(0, page.get(), [&] {
            // Any other modal widget leaves answered false, which the assertion after the download
            // reports.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            startDir = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            // These are the object names inside Qt's own file dialog; a native dialog has no such
            // children. If they are missing, the dialog is rejected so that the test fails instead
            // of waiting forever.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
            if (name == nullptr || buttons == nullptr) {
                dialog->reject();
                return;
            }
            // Read before the text is replaced below, since this is the name the page proposed.
            proposed = name->text();
            answered = true;
            if (c.accept) {
                // An absolute path is entered, so the result lies in another folder than the one
                // the dialog started in.
                name->setText(QString::fromStdString((chosenDir / "R0010009.MP4").string()));
                buttons->button(QDialogButtonBox::Save)->click();
            } else {
                buttons->button(QDialogButtonBox::Cancel)->click();
            }
        });
        show("R0010009.MP4", 1920, 960);
        page->onBtnDownload();
        ASSERT_TRUE(answered);
        EXPECT_EQ(startDir, QString::fromStdString(work.string()));
        EXPECT_EQ(proposed, "R0010009.MP4");
        EXPECT_EQ(filters, QStringList{"Movies (*.MP4 *.mp4)"});
        EXPECT_EQ(posts.size(), c.posted);
    }
    EXPECT_EQ(platform::UserDefaults::standard().get("CURRENT_DIR").toString(),
              QFURL::fileURL(chosenDir.string()).toString());
    // The environment belongs to the whole process, so later tests need the former value back.
    qputenv("HOME", oldHome);
}

// The lens panel over the page with a real player: the toolbar's lens button opens it, its own
// buttons close it, and its changes reach the view record only for the dual-lens camera.
class WiFiViewerLensTest : public WiFiViewerWindowTest {
protected:
    WiFiViewerLensTest() {
        (void)platform::UserDefaults::standard().remove(viewer::LensCalibDialog::kDefaultsLensType);
        page->setPlayer(player);
        // The window is really shown here, because the lens panel is placed beside it and openLens
        // waits for exposure on the screen.
        page->show();
    }
    // Like show, but with a free choice of camera. A 2:1 picture of image type 3 is what makes the
    // lens button appear.
    void showDualFisheye(int64_t camera) {
        platform::Dictionary info;
        info.set(QFFileInfoImgTypeKey, platform::Value(int64_t{3}));
        page->setFileInfoFilenameDatePrevNextCamNameOpticalAxis(info, "R0010001.JPG", 1380677834,
                                                                true, true, camera, nullptr);
        page->setImage(picture(1920, 960));
    }
    // The page's lens button, then the panel as soon as the window system shows it.
    viewer::LensCalibDialog* openLens() {
        page->tool(WiFiViewerWindow::kLens)->click();
        viewer::LensCalibDialog* dialog = page->lensCalibDialog();
        if (dialog != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog->panel()));
        }
        return dialog;
    }
    static void click(QWidget* button) { kittest::click(button, button->rect().center()); }
    // The released panel is gone once the main queue has run.
    bool lensPanelGone(const QPointer<QWidget>& panel) {
        // No event loop runs between the test's steps, so pending deferred deletions are delivered
        // by hand. Only then does the guarded pointer become null, which proves that the widget is
        // destroyed and not just hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page->lensCalibDialog() == nullptr && panel.isNull();
    }

    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
};

TEST_F(WiFiViewerLensTest, LensButtonOpensThePanelAndItsButtonsCloseAndReleaseIt) {
    showDualFisheye(kCamera430);
    ASSERT_TRUE(shown(WiFiViewerWindow::kLens));
    viewer::LensCalibDialog* dialog = openLens();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->panel()->isVisible());
    // Left of the page's window (raised to the screen's edge), showing the player's preset.
    const int screenX = page->screen()->geometry().x();
    // The panel starts 342 to the left of the window's frame but not beyond the screen: with the
    // window at 100 and a screen starting at 0, 100 - 342 = -242 is raised to 0.
    EXPECT_EQ(dialog->panel()->frameGeometry().x(),
              std::max(page->window()->frameGeometry().x() - 342, screenX));
    // The position in the combo box is the player's lens type itself, with no offset.
    EXPECT_EQ(dialog->cmb_Preset->currentIndex(), player->getLensType());
    // Another press shows the same panel.
    page->onBtnLens();
    EXPECT_EQ(page->lensCalibDialog(), dialog);

    // Back leaves it open; its close button closes and releases it.
    page->onBtnBack();
    ASSERT_EQ(page->lensCalibDialog(), dialog);
    // A guarded pointer is taken before the click, as a plain one would be left dangling once the
    // panel is destroyed.
    QPointer<QWidget> panel = dialog->panel();
    click(dialog->btn_cancel);
    EXPECT_TRUE(lensPanelGone(panel));

    // OK stores the calibration and closes it too.
    dialog = openLens();
    ASSERT_NE(dialog, nullptr);
    panel = dialog->panel();
    click(dialog->btn_OK);
    EXPECT_TRUE(lensPanelGone(panel));
    // The fixture removed this entry at the start, so a dictionary found here was written during
    // the test.
    EXPECT_NE(platform::UserDefaults::standard()
                  .get(viewer::LensCalibDialog::kDefaultsLensType)
                  .dictionary(),
              nullptr);
}

TEST_F(WiFiViewerLensTest, ChangesRebuildTheViewRecordOnlyForTheDualLensCamera) {
    const struct {
        int64_t camera;
        bool rebuilt;
    } kCases[] = {{kCamera430, true}, {kCamera410, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.camera);
        // Both cases use the same player, so the radius and preset changed in the first one would
        // otherwise carry over into the second.
        player->resetLensCalibration();
        showDualFisheye(c.camera);
        ASSERT_DOUBLE_EQ(page->view_viewer->currentMode().lensRadiusA, 1.0);
        viewer::LensCalibDialog* dialog = openLens();
        ASSERT_NE(dialog, nullptr);
        dialog->sld_LensA->setUnitValue(1.03);
        // The slider's value reaches the player for both cameras. The difference lies in the view
        // record, which takes over 1.03 for the dual-lens camera and keeps 1.0 for the other.
        ASSERT_DOUBLE_EQ(player->getLensCalibRadiusA(), 1.03);
        const viewer::UnfoldData& record = page->view_viewer->currentMode();
        EXPECT_DOUBLE_EQ(record.lensRadiusA, c.rebuilt ? 1.03 : 1.0);
        if (c.rebuilt) {
            // The preset comes from the player: 3 + the preset chosen.
            QTest::keyClick(dialog->cmb_Preset, Qt::Key_Down);
            // One key press moves the preset from 0 to 1, and 3 + 1 = 4.
            EXPECT_EQ(page->view_viewer->currentMode().lensType, 4);
        }
        QPointer<QWidget> panel = dialog->panel();
        // Closed before the next round, so that the other camera gets a new panel and not the one
        // still open.
        click(dialog->btn_cancel);
        EXPECT_TRUE(lensPanelGone(panel));
    }
}

TEST_F(WiFiViewerLensTest, EnteringFullScreenClosesThePanel) {
    showDualFisheye(kCamera430);
    ASSERT_NE(openLens(), nullptr);
    QPointer<QWidget> panel = page->lensCalibDialog()->panel();
    // Only entering full screen closes the panel; the same call with false must leave it visible.
    page->setFullscreen(false);
    EXPECT_TRUE(panel->isVisible());
    page->setFullscreen(true);
    EXPECT_TRUE(lensPanelGone(panel));
}

}  // namespace
}  // namespace camerapages
