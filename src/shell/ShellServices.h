#pragma once
// What the application delegate calls outside itself that tests replace: the camera link's
// maker, the modal boxes (the connection-failed dialog, warnings, the three title-bar tools) and
// the splash's hold. Defaults are the real ones. Main thread only.

#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "camera/interface/WiFiInterface.h"
#include "shell/PageFactory.h"

namespace shell {

struct ShellServices {
    std::function<std::shared_ptr<WiFiInterface>(std::weak_ptr<WiFiInterfaceDelegate>)> makeLink;
    // The connection-failed dialog: runs modally over the frame; a camera's connection ends it
    // through closeWarning. Its Playback button posts "MyTABPlayback" while it is up.
    std::function<void(const QRectF& frame)> displayWarning;
    std::function<void()> closeWarning;
    // A modal warning over the frame: the localised message and a file name, if any.
    std::function<void(const QRectF& frame, const QString& message,
                       const std::optional<QString>& file)>
        warn;
    // The about box, the merge tool (answers its result and the output's file URL) and the upload
    // accounts, each modal over the frame.
    std::function<void(const QRectF& frame)> about;
    std::function<std::pair<int, std::optional<std::string>>(const QRectF& frame)> merge;
    std::function<void(const QRectF& frame)> accounts;
    std::chrono::milliseconds splashHold{1500};
    bool showSplash = true;
    PageFactory pages;

    static ShellServices standard();
};

}  // namespace shell
