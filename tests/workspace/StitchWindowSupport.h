#pragma once
// Fixtures of the Stitch page's tests: the real page over a shared player, two generated
// dual-lens clips, and an answerer for the page's modal runs (the source-file dialog, the file
// panels, the save question and the warnings), which keeps what each run showed; and the same
// with an export's output file.

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../kit/KitTestSupport.h"
#include "../media/PlayerClips.h"
#include "../platform/media/MediaTestSupport.h"
#include "kit/FileChooser.h"
#include "kit/MaskController.h"
#include "kit/MyButton.h"
#include "kit/MyCustomPanel.h"
#include "kit/ShellNotifications.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "workspace/InputDialog.h"
#include "workspace/StitchWindow.h"

namespace stitchtest {

// What a modal run of the page was answered with and what it showed.
class ModalAnswers {
public:
    using InputScript = std::function<void(workspace::InputDialog&)>;

    explicit ModalAnswers(workspace::StitchWindow*& page) : page_(page) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }

    // The source-file dialog's next runs, in order; with none left the dialog is cancelled.
    std::deque<InputScript> inputDialogs;
    // File panels: a path to choose, or "" to cancel; with none left the panel is cancelled.
    std::deque<QString> filePanels;
    // The save question: true answers "STR_Yes"; with none left "STR_No".
    std::deque<bool> saveQuestions;
    // The output dialogs ("StitchOutputDialog", "SimpleOutputDialog"), given their panel; with
    // none left the dialog is cancelled.
    std::deque<std::function<void(kit::MyCustomPanel*)>> outputDialogs;
    std::vector<QString> outputDialogsSeen;

    std::vector<QString> warnings;     // message, then the file line when there is one
    std::vector<QString> panelStarts;  // each file panel's folder and proposed name
    int inputDialogRuns = 0;
    int saveQuestionsAsked = 0;

    // Every warning shown, for a failure message.
    std::string warningText() const {
        QString all;
        for (const QString& w : warnings) {
            all += w + QStringLiteral(" | ");
        }
        return all.toStdString();
    }

    bool warned(const QString& text) const {
        for (const QString& w : warnings) {
            if (w.contains(text)) {
                return true;
            }
        }
        return false;
    }

private:
    void answer() {
        if (page_ != nullptr) {
            workspace::InputDialog* dialog = page_->inputDialog();
            if (dialog != nullptr && dialog->panel()->isRunningModal() && dialog != lastDialog_) {
                lastDialog_ = dialog;
                ++inputDialogRuns;
                InputScript script;
                if (!inputDialogs.empty()) {
                    script = std::move(inputDialogs.front());
                    inputDialogs.pop_front();
                }
                if (script) {
                    script(*dialog);
                } else {
                    dialog->dialogCancel();
                }
                return;
            }
            if (dialog == nullptr) {
                lastDialog_ = nullptr;
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) {
                if (w == lastOutput_) {
                    lastOutput_ = nullptr;
                }
                continue;
            }
            auto* output = qobject_cast<kit::MyCustomPanel*>(w);
            if (output != nullptr && output != lastOutput_ && output->isRunningModal() &&
                (w->objectName() == "StitchOutputDialog" ||
                 w->objectName() == "SimpleOutputDialog")) {
                lastOutput_ = output;
                outputDialogsSeen.push_back(w->objectName());
                std::function<void(kit::MyCustomPanel*)> script;
                if (!outputDialogs.empty()) {
                    script = std::move(outputDialogs.front());
                    outputDialogs.pop_front();
                }
                if (script) {
                    script(output);
                } else {
                    output->stopModalWithCode(0);
                }
                return;
            }
            if (w->objectName() == "WarningDialog") {
                auto* message = w->findChild<QLabel*>("text_message");
                warnings.push_back(message != nullptr ? message->text() : QString());
                w->findChild<kit::MyButton*>("btn_OK")->click();
                return;
            }
            if (w->objectName() == "SaveQuestion") {
                ++saveQuestionsAsked;
                const bool yes = !saveQuestions.empty() && saveQuestions.front();
                if (!saveQuestions.empty()) {
                    saveQuestions.pop_front();
                }
                w->findChild<kit::MyButton*>(yes ? "STR_Yes" : "STR_No")->click();
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    yes->click();  // the save panel's replace question
                } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                    ok->click();
                }
                return;
            }
            if (auto* panel = qobject_cast<QFileDialog*>(w)) {
                const QStringList proposed = panel->selectedFiles();
                panelStarts.push_back(
                    panel->directory().absolutePath() + "|" +
                    (proposed.isEmpty() ? QString() : QFileInfo(proposed.first()).fileName()));
                QString path;
                if (!filePanels.empty()) {
                    path = filePanels.front();
                    filePanels.pop_front();
                }
                if (path.isEmpty()) {
                    panel->reject();
                } else {
                    panel->selectFile(path);
                    QMetaObject::invokeMethod(panel, "accept");
                }
                return;
            }
        }
    }

    workspace::StitchWindow*& page_;
    workspace::InputDialog* lastDialog_ = nullptr;
    QWidget* lastOutput_ = nullptr;
    QTimer timer_;
};

// The source-file dialog answered with the given files and OK.
inline ModalAnswers::InputScript chooseFiles(const QString& a, const QString& b = QString()) {
    return [a, b](workspace::InputDialog& d) {
        d.setURLDirectFileurl(0, a);
        d.setURLDirectFileurl(1, b.isEmpty() ? std::nullopt : std::optional<QString>(b));
        d.dialogOk();
    };
}

inline std::string readBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the page's "MSG_ProjectFile" posts and keeps the last name ("" for none).
class ProjectNames {
public:
    explicit ProjectNames(const void* page)
        : token_(platform::NotificationCenter::defaultCenter().addObserver(
              kit::MSG_ProjectFile, page, [this](const platform::Notification& n) {
                  ++posts;
                  last =
                      n.userInfo.contains(kit::kKeyProjectFile)
                          ? QString::fromStdString(n.userInfo.get(kit::kKeyProjectFile).toString())
                          : QString();
              })) {}
    int posts = 0;
    QString last;

private:
    platform::NotificationCenter::Token token_;
};

class StitchWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        page = workspace::StitchWindow::create(QRect(0, 0, 1200, 800));
        page->show();
        page->setPlayer(player);
        // After the page's own observers: once a report is counted, the page has queued its
        // handling of it.
        openToken = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerOpen, player.get(),
            [this](const platform::Notification&) { ++opened; });
        clipA = QString::fromStdString(playertest::cameraMovie(dir, "a.mp4", 256, 256, 2.0, true));
        clipB = QString::fromStdString(playertest::cameraMovie(dir, "b.mp4", 256, 256, 2.0, true));
    }
    void TearDown() override {
        delete page;
        page = nullptr;
        kittest::pump();
    }

    QString file(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

    // Open Files with the two clips (or the given files); waits for the open sequence's end.
    void openClips(const QString& a, const QString& b) {
        const int reports = opened.load() + (b.isEmpty() ? 1 : 2);
        answers.inputDialogs.push_back(chooseFiles(a, b));
        page->openFileButton()->click();
        ASSERT_TRUE(kittest::waitUntil(
            [&] { return page->isWorkspaceShown() && !page->isOpening(); }, 10000));
        // Each slot's open report comes from the opener's thread, after the slot is ready: the
        // page's handling of it (the whole timeline as the trim range) must be done before a
        // case sets its own.
        ASSERT_TRUE(kittest::waitUntil([&] { return opened.load() >= reports; }, 10000))
            << opened.load() << " open reports";
        settle();
    }
    void openClips() { openClips(clipA, clipB); }
    // Opens a saved project through the page; waits for the open sequence's end.
    void reopen(const QString& project) {
        page->openProject(project);
        ASSERT_TRUE(kittest::waitUntil(
            [&] { return page->isWorkspaceShown() && !page->isOpening(); }, 10000));
        settle();
    }
    // Lets queued open reports and layouts run.
    void settle() {
        ASSERT_TRUE(kittest::waitUntil(
            [&] {
                // Movies report ready; stills are ready once open.
                return (!player->isMovie(0) || player->getStatus(0) == 1) &&
                       (!player->isMovie(1) || player->getStatus(1) == 1);
            },
            10000));
        // The main queue runs one task a turn: a marker queued now runs after every handling
        // queued before it (the page's answers to the open reports among them).
        auto reached = std::make_shared<std::atomic<bool>>(false);
        platform::MainQueue::async([reached] { reached->store(true); });
        ASSERT_TRUE(kittest::waitUntil([&] { return reached->load(); }, 10000))
            << "the main queue did not reach the marker";
        kittest::pump();
    }
    // Save As through the panel to `path`.
    bool saveAs(const QString& path) {
        answers.filePanels.push_back(path);
        return page->onBtnSaveAs(nullptr);
    }

    playertest::ScratchDir dir;
    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    std::atomic<int> opened{0};  // the player's open reports
    platform::NotificationCenter::Token openToken;
    workspace::StitchWindow* page = nullptr;
    ModalAnswers answers{page};
    QString clipA;
    QString clipB;
};

// The page's exports: the output file's panel answers `out`.
class StitchExportFixture : public StitchWindowFixture {
protected:
    void SetUp() override {
        StitchWindowFixture::SetUp();
        kit::FileChooser::setScriptForTesting(
            [this](const kit::FileChooser::Request&) { return QStringList{out}; });
    }
    void TearDown() override {
        kit::FileChooser::setScriptForTesting({});
        StitchWindowFixture::TearDown();
    }
    // The movie dialog answered with 1920 x 960 into `out`; `after` runs once OK was pressed.
    void answerMovieDialog(std::function<void()> after = {}) {
        answers.outputDialogs.push_back([this, after](kit::MyCustomPanel* p) {
            auto* sizes = p->findChild<QComboBox*>("cmb_OutputSize");
            ASSERT_NE(sizes, nullptr);
            const int row = sizes->findText("1920 x  960");
            ASSERT_GE(row, 0);
            sizes->setCurrentIndex(row);
            emit sizes->activated(row);
            p->findChild<kit::MyButton*>("btn_Path")->click();
            p->findChild<kit::MyButton*>("btn_OK")->click();
            if (after) {
                after();
            }
        });
    }
    // Presses the progress panel's main button.
    void pressPanel() {
        ASSERT_NE(page->progressPanel(), nullptr);
        page->progressPanel()->btn_cancel->click();
    }
    // Waits for the export's end and confirms the finished panel.
    void finishExport() {
        ASSERT_TRUE(kittest::waitUntil(
            [&] {
                return page->exportOutcome().state() ==
                       workspace::StitchExportOutcome::State::Stopped;
            },
            240000));
        player->waitForRec();
        kittest::pump();
        pressPanel();
        ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
    }
    // A 3 s 960 x 960 lens clip showing the centred index picture; its sound has a loud burst
    // at `burstAt`.
    QString indexLensClip(const std::string& name, double burstAt) {
        fixtures::ClipRecipe recipe;
        recipe.width = 960;
        recipe.height = 960;
        recipe.frames = 90;
        recipe.audio = true;
        recipe.burstAt = burstAt;
        recipe.picture = fixtures::Picture::CentredIndex;
        EXPECT_TRUE(fixtures::writeCameraMovie(dir.file(name), recipe).ok());
        return file(name);
    }
    // ffprobe's "codec,width,height,frames" of the output's video; "" without the tool.
    std::string probeVideo() const {
        using platform::media::testing::haveTool;
        using platform::media::testing::toolOutput;
        if (!haveTool("ffprobe")) {
            return {};
        }
        return toolOutput(
            "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
            "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
            out.toStdString() + "'");
    }

    QString out = file("out.mp4");
};

}  // namespace stitchtest
