#pragma once
// Helpers of the player binding, hook, tracking and dialog tests: a temporary folder, a real
// player owned the way the shell owns it, and a hook over its own tracking controller.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ViewerTestSupport.h"
#include "fixtures/CameraClips.h"
#include "kit/MyButton.h"
#include "media/MyAVPlayer.h"

namespace cinematest {

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/zss-cinema-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            dir_ = pattern;
        }
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// Presses OK on every warning box that shows and keeps the message of each.
class WarningCloser {
public:
    WarningCloser() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == "WarningDialog" && w->isVisible()) {
                    if (auto* text = w->findChild<QLabel*>("text_message")) {
                        messages.push_back(text->text());
                    }
                    w->findChild<kit::MyButton*>("btn_OK")->click();
                }
            }
        });
        timer_.start();
    }
    std::vector<QString> messages;

private:
    QTimer timer_;
};

// A small camera movie of index pictures.
inline std::string movie(const TempFolder& folder, const std::string& name, int frames = 30,
                         int width = 256, int height = 128) {
    fixtures::ClipRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frames = frames;
    const std::string path = folder.file(name);
    return fixtures::writeCameraMovie(path, recipe).ok() ? path : std::string();
}

}  // namespace cinematest
