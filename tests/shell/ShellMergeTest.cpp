// The shell's Merge command as the program runs it: the standard service opens the real merge
// dialog centred on the main window's frame, runs it modally and answers its code and output,
// and the dialog is gone when it returns.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <string>

#include "ShellTestSupport.h"
#include "fixtures/CameraClips.h"
#include "kit/DialogPlacement.h"
#include "kit/FileChooser.h"
#include "kit/KitStrings.h"
#include "kit/MyButton.h"
#include "media/DvFileInfo.h"
#include "platform/FileURL.h"
#include "platform/UserDefaults.h"
#include "shell/ShellServices.h"

namespace {

namespace fs = std::filesystem;
using shell::testing::scratchHome;

QWidget* shownMergeDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "DialogCombine" && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// The dialog's button whose title is the text of key.
kit::MyButton* button(QWidget* dialog, const char* key) {
    const QString title = kit::KitStrings::localized(key);
    for (kit::MyButton* b : dialog->findChildren<kit::MyButton*>()) {
        if (b->_btnstr == title && b->isVisible()) {
            return b;
        }
    }
    return nullptr;
}

TEST(ShellMerge, TheStandardServiceRunsTheMergeDialogOverTheMainWindow) {
    const fs::path folder = fs::path(scratchHome()) / "merge";
    fs::create_directories(folder);
    ASSERT_TRUE(platform::UserDefaults::standard()
                    .set("CURRENT_DIR", platform::FileURL::fromPath(folder.string()))
                    .ok());
    QStringList clips;
    for (const char* name : {"a.mp4", "b.mp4"}) {
        fixtures::ClipRecipe recipe;
        recipe.width = 64;
        recipe.height = 32;
        recipe.frames = 10;
        recipe.cameraType = 3;
        recipe.pose = true;
        const std::string path = (folder / name).string();
        ASSERT_TRUE(fixtures::writeCameraMovie(path, recipe).ok());
        clips << QString::fromStdString(path);
    }
    kit::FileChooser::setScriptForTesting(
        [clips](const kit::FileChooser::Request&) { return clips; });

    // The person at the dialog: Add, OK, and Finish once the join is through.
    const QRectF mainFrame(100, 80, 800, 600);
    QPointF centre;
    int step = 0;
    QTimer person;
    person.setInterval(20);
    QObject::connect(&person, &QTimer::timeout, [&] {
        QWidget* dialog = shownMergeDialog();
        if (dialog == nullptr) {
            return;
        }
        if (step == 0) {
            centre = QRectF(dialog->geometry()).center();
            button(dialog, "STR_Add")->click();
            step = 1;
        } else if (step == 1) {
            ASSERT_NE(button(dialog, "STR_OK"), nullptr);
            button(dialog, "STR_OK")->click();
            step = 2;
        } else if (kit::MyButton* finish = button(dialog, "STR_Finish")) {
            finish->click();
            person.stop();
        }
    });
    person.start();

    const shell::ShellServices services = shell::ShellServices::standard();
    ASSERT_TRUE(services.merge);
    const auto [code, output] = services.merge(mainFrame);
    kit::FileChooser::setScriptForTesting({});

    EXPECT_EQ(shownMergeDialog(), nullptr);
    EXPECT_NEAR(centre.x(), mainFrame.center().x(), 1.0);
    EXPECT_NEAR(centre.y(), mainFrame.center().y(), 1.0);
    EXPECT_EQ(code, 1);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, platform::FileURL::fromPath((folder / "JoinVideo.mp4").string()));
    media::dv_file_info info;
    ASSERT_EQ(media::GetDvFileInfoFromFile((folder / "JoinVideo.mp4").c_str(), &info),
              media::kDvFileMovie);
    EXPECT_EQ(info.IsQX212, 3);
    media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
}

// The window system reports focus in its own time: the splash's activation can arrive after it
// was hidden, as the main window shows, and leave the hidden splash the active window until it is
// deleted. A merge asked for then must not be owned by it, or it goes with the splash while
// still running.
TEST(ShellMerge, TheDialogOutlivesAnActiveWindowOnItsWayOut) {
    auto* splash = new QWidget(nullptr, Qt::Window);
    splash->show();
    splash->hide();
    QApplication::setActiveWindow(splash);  // the late report
    splash->deleteLater();
    ASSERT_EQ(QApplication::activeWindow(), splash) << "the case's premise";
    EXPECT_EQ(kit::dialogOwner(), nullptr);

    // The person closes the dialog as soon as it shows; one who never sees it ends the runs.
    QTimer person;
    person.setInterval(20);
    int looks = 0;
    bool seen = false;
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (QWidget* dialog = shownMergeDialog()) {
            seen = true;
            dialog->findChild<kit::MyButton*>("btn_close")->click();
            return;
        }
        if (++looks == 500) {
            QCoreApplication::exit(2);
        }
    });
    person.start();
    const shell::ShellServices services = shell::ShellServices::standard();
    (void)services.merge(QRectF(100, 80, 800, 600));
    person.stop();
    EXPECT_TRUE(seen) << "the dialog was never shown";
    EXPECT_EQ(shownMergeDialog(), nullptr);
}

}  // namespace
