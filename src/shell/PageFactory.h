#pragma once
// How the application delegate gets its five mode pages: one maker per role, called once at
// start-up in the order browser, viewer, live view, camera file, stitching. standard() answers
// the pages this build has; a role whose page is missing gets a placeholder. Tests replace
// makers with their own. Main thread only.

#include <QSize>

#include <functional>
#include <memory>

#include "shell/BrowserPage.h"
#include "shell/CameraFilePage.h"
#include "shell/LivePage.h"
#include "shell/StitchPage.h"
#include "shell/ViewerPage.h"

namespace media {
class MyAVPlayer;
}

namespace shell {

// What a page is made with: the shared player and the pages' rectangle (origin 0, 0).
struct PageContext {
    media::MyAVPlayer* player = nullptr;
    QSize size;
};

struct PageFactory {
    std::function<std::unique_ptr<BrowserPage>(const PageContext&)> browser;
    std::function<std::unique_ptr<ViewerPage>(const PageContext&)> viewer;
    std::function<std::unique_ptr<LivePage>(const PageContext&)> live;
    std::function<std::unique_ptr<CameraFilePage>(const PageContext&)> cameraFile;
    std::function<std::unique_ptr<StitchPage>(const PageContext&)> stitch;

    // Placeholders for every role.
    static PageFactory placeholders();
    // The real pages this build has, placeholders for the rest.
    static PageFactory standard();
};

// The five identifiers.
inline constexpr const char* kPageMulti = "MultiWindow";
inline constexpr const char* kPageViewer = "ViewerWindow";
inline constexpr const char* kPageWiFi = "WiFiWindow";
inline constexpr const char* kPageWiFiViewer = "WiFiViewerWindow";
inline constexpr const char* kPageStitch = "StitchWindow";

}  // namespace shell
