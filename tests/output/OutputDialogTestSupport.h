#pragma once
// Helpers of the output and share dialog tests: a player over generated camera clips, upload
// accounts in the store, an answerer that presses OK on every warning box and keeps its text,
// and a scripted save panel.

#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../media/PlayerClips.h"
#include "kit/FileChooser.h"
#include "kit/MyButton.h"
#include "kit/MyCheckBtn.h"
#include "kit/MySystemUtil.h"
#include "kit/WarningDialog.h"
#include "media/MyAVPlayer.h"
#include "output/sns/SNSAccountData.h"
#include "output/sns/SNSCredentialStore.h"
#include "platform/FileURL.h"
#include "platform/UserDefaults.h"
#include "sns/SnsTestSupport.h"

namespace outputtest {

// A check button toggles on the press itself, so it gets a real click; the others are clicked.
inline void click(QWidget* w) {
    if (qobject_cast<kit::MyCheckBtn*>(w) != nullptr) {
        QTest::mouseClick(w, Qt::LeftButton);
    } else {
        qobject_cast<QAbstractButton*>(w)->click();
    }
}

// Presses OK on each warning box as soon as it shows and keeps the messages, in order.
class WarningAnswerer {
public:
    WarningAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "WarningDialog" || !w->isVisible()) {
                    continue;
                }
                auto* message = w->findChild<QLabel*>("text_message");
                messages.push_back(message != nullptr ? message->text().toStdString() : "");
                w->findChild<kit::MyButton*>("btn_OK")->click();
            }
        });
        timer_.start();
    }
    std::vector<std::string> messages;

private:
    QTimer timer_;
};

// Answers the save panel from a list (an empty entry cancels) and keeps every request.
class SavePanelScript {
public:
    explicit SavePanelScript(std::vector<std::string> answers) : answers_(std::move(answers)) {
        kit::FileChooser::setScriptForTesting([this](const kit::FileChooser::Request& r) {
            requests.push_back(r);
            if (next_ >= answers_.size() || answers_[next_].empty()) {
                ++next_;
                return QStringList();
            }
            return QStringList{QString::fromStdString(answers_[next_++])};
        });
    }
    ~SavePanelScript() { kit::FileChooser::setScriptForTesting({}); }
    std::vector<kit::FileChooser::Request> requests;

private:
    std::vector<std::string> answers_;
    size_t next_ = 0;
};

// Restores the system checks the test replaced.
struct SystemSeams {
    ~SystemSeams() {
        kit::MySystemUtil::setVersionSourceForTesting({});
        kit::MySystemUtil::setFreeSpaceSourceForTesting({});
    }
    void version(const std::string& v) {
        kit::MySystemUtil::setVersionSourceForTesting([v] { return v; });
    }
    void freeBytes(double bytes) {
        kit::MySystemUtil::setFreeSpaceSourceForTesting(
            [bytes](const std::string&) { return bytes; });
    }
};

// Accounts of one service ("" leaves a slot free); the default slot, or -1 for none.
inline void storeAccounts(int service, const std::vector<std::string>& nicknames,
                          int defaultSlot = -1) {
    SNSAccountData data;
    data.readSNSAccountSettings();
    for (size_t slot = 0; slot < nicknames.size(); ++slot) {
        data.setNickNameIndexNickname(service, static_cast<int64_t>(slot), nicknames[slot]);
        if (!nicknames[slot].empty()) {
            data.setTokenIndexToken(service, static_cast<int64_t>(slot), "1//" + nicknames[slot]);
        }
        data.setDefaultIndexFlag(service, static_cast<int64_t>(slot),
                                 static_cast<int>(slot) == defaultSlot);
    }
    ASSERT_TRUE(data.saveSNSAccountSettings());
}

inline void clearAccounts() {
    (void)platform::UserDefaults::standard().remove(SNSAccountData::kSettingsKey);
}

// A player with a project record and a camera clip (a few frames) in slot 0.
class PlayerWithClip {
public:
    PlayerWithClip(int width, int height, const std::string& name = "clip.mp4") {
        path = playertest::cameraMovie(dir, name, width, height, 0.1);
        EXPECT_TRUE(player.openFileIndex(path, 0));
        player.setDefaultURL(platform::FileURL::fromPath(dir.path()));
    }
    playertest::ScratchDir dir;
    media::MyAVPlayer player;
    std::string path;
};

}  // namespace outputtest
