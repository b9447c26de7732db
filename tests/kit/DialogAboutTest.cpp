/*
 * Drives the about box and the welcome splash as a user would and checks what they open, show and
 * return. The about box runs modally while a queued timer presses one of its buttons, and a
 * replaced URL opener records the addresses instead of starting a browser. The licence tests go
 * from there to the file behind the recorded address, and to the window that shows its text when
 * the opener reports failure. The splash is checked for its version line, its size and its holding
 * time.
 */
#include "kit/DialogAbout.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/LicenseTextWindow.h"
#include "kit/welcomController.h"

namespace kit {
namespace {

// The opener is set through a static function and captures this, so the destructor has to take it
// out again; otherwise it would outlive the fixture it writes to. Returning true tells the box
// that the address was opened.
class DialogAboutTest : public ::testing::Test {
protected:
    DialogAboutTest() {
        DialogAbout::setUrlOpenerForTesting([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    ~DialogAboutTest() override { DialogAbout::setUrlOpenerForTesting(nullptr); }

    // Runs the box and presses one of its buttons from inside the modal run.
    int runPressing(DialogAbout& about, const char* buttonName) {
        // Queued before runModal, which blocks, and carried out by the modal loop. The button is
        // found by its object name, so these names are part of what the tests rely on.
        QTimer::singleShot(0, about.panel(), [&about, buttonName] {
            about.panel()->findChild<QAbstractButton*>(buttonName)->click();
        });
        return about.runModal();
    }

    std::vector<QUrl> opened;
};

TEST_F(DialogAboutTest, WebSiteLinkOpensTheAddressWithATrailingSlashAndCloses) {
    DialogAbout about(nullptr);
    EXPECT_EQ(runPressing(about, "btn_link"), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), DialogAbout::webSiteAddress() + "/");
    EXPECT_FALSE(about.panel()->isVisible());
}

TEST_F(DialogAboutTest, CloseOnlyCloses) {
    DialogAbout about(nullptr);
    EXPECT_EQ(runPressing(about, "btnClose"), 1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(DialogAboutTest, LicenseOpensTheLicenceFileWhenThereIsOneAndAlwaysCloses) {
    // Points the resource folder at an empty temporary one, so the first press finds no licence
    // file.
    kittest::TempResources resources;
    DialogAbout about(nullptr);
    EXPECT_EQ(runPressing(about, "btn_license"), 1);
    EXPECT_TRUE(opened.empty()) << "no licence resource: nothing is opened";

    QFile licence(resources.path() + "/LICENSE.txt");
    ASSERT_TRUE(licence.open(QIODevice::WriteOnly));
    licence.write("licence text\n");
    licence.close();
    // The same box is run a second time and now finds the file, so the lookup has to happen at the
    // press and not once at construction.
    EXPECT_EQ(runPressing(about, "btn_license"), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("/LICENSE.txt"));
}

// The program's own resources carry the notice file: every library the program links, each with
// the version the build found.
TEST_F(DialogAboutTest, LicenseOpensTheShippedNoticesOfTheLinkedLibraries) {
    DialogAbout about(nullptr);
    EXPECT_EQ(runPressing(about, "btn_license"), 1);
    ASSERT_EQ(opened.size(), 1u) << "the program ships no licence file";
    QFile licence(opened[0].toLocalFile());
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly)) << opened[0].toString().toStdString();
    const QString text = QString::fromUtf8(licence.readAll());
    // This phrase in the notices marks a library whose version the build could not fill in.
    EXPECT_FALSE(text.contains("version not found")) << text.toStdString();
    for (const char* library : {"Qt", "libavformat", "libavcodec", "libavutil", "libswscale",
                                "libswresample", "libjpeg-turbo", "Exiv2", "OpenCV", "libcurl",
                                "OpenSSL", "pugixml", "nlohmann-json", "SDL2", "libsecret",
                                "libglvnd"}) {
        SCOPED_TRACE(library);
        // The library's line: its name, a version number, then its licence on the next line.
        const QRegularExpression line(QRegularExpression::escape(library) +
                                      "[^\\n]* [0-9]+\\.[0-9]+[^\\n]*\\n"
                                      " +[^ \\n][^\\n]*[Ll]icen[cs]e");
        EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
    }
}

// A desktop without a program for text files: the notices are shown in the program, over the
// owner's frame, and the box still closes.
TEST_F(DialogAboutTest, LicenseShowsTheNoticesInTheProgramWhenNothingOpensThem) {
    // Takes the place of the fixture's opener. It still records the address, but false reports
    // that nothing could open it, which is what leads to the built-in window.
    DialogAbout::setUrlOpenerForTesting([this](const QUrl& url) {
        opened.push_back(url);
        return false;
    });
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    DialogAbout about(&owner);
    about.moveDlg(QRectF(owner.frameGeometry()));
    EXPECT_EQ(runPressing(about, "btn_license"), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(about.panel()->isVisible());
    auto* notices = qobject_cast<LicenseTextWindow*>(about.notices());
    ASSERT_NE(notices, nullptr) << "nothing shows the notices";
    EXPECT_TRUE(notices->isVisible());
    QFile licence(opened[0].toLocalFile());
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_EQ(notices->text_notices->toPlainText(), QString::fromUtf8(licence.readAll()));
    EXPECT_TRUE(notices->text_notices->isReadOnly());
    EXPECT_TRUE(owner.frameGeometry().contains(notices->frameGeometry().center()));
    // The window belongs to the owner and not to the about box, which is already hidden by now.
    EXPECT_EQ(notices->parentWidget(), &owner);
    notices->btn_close->click();
    EXPECT_TRUE(kittest::waitUntil(
        [&] {
            // The event loop run by waitUntil does not by itself carry out a deleteLater made
            // outside a running loop, so deferred deletions are sent by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return about.notices() == nullptr;
        },
        5000))
        << "closing the notices lets them go";
}

TEST_F(DialogAboutTest, MoveBeforeShowingCentresTheBox) {
    DialogAbout about(nullptr);
    about.moveDlg(QRectF(100, 100, 1000, 600));
    // Centred in the given rectangle for a box of 420 by 232: x = 100 + (1000 - 420) / 2 = 390 and
    // y = 100 + (600 - 232) / 2 = 284.
    EXPECT_EQ(about.panel()->geometry(), QRect(390, 284, 420, 232));
    EXPECT_EQ(about.btnClose->getBgState(), 0);
    EXPECT_EQ(about.btn_license->_btnstr, "License");
}

TEST(welcomController, ShowsTheVersionLineAndHoldsForTheGivenTime) {
    welcomController splash(nullptr);
    splash.showWindow();
    EXPECT_EQ(splash.text_version->text(), "Version 1.8.0.0");
    EXPECT_EQ(splash.panel()->size(), QSize(602, 322));
    QElapsedTimer timer;
    timer.start();
    splash.setupDlg(std::chrono::milliseconds(50));
    // setupDlg returns after the holding time; the 5 ms below the requested 50 leave room for
    // timer inaccuracy.
    EXPECT_GE(timer.elapsed(), 45);
    splash.close();
    EXPECT_FALSE(splash.panel()->isVisible());
}

}  // namespace
}  // namespace kit
