/*
 * Fills each role with a maker that builds a fresh placeholder under that role's identifier and
 * ignores the context. Nothing is created until a maker is called, and a page's readiness bit is
 * reported only when its view is first asked for.
 */
#include "shell/PageFactory.h"

#include "shell/PlaceholderPage.h"

namespace shell {

PageFactory PageFactory::placeholders() {
    PageFactory f;
    f.browser = [](const PageContext&) {
        return std::make_unique<PlaceholderPage<BrowserPage>>(kPageMulti,
                                                              kit::kSubviewLoadedBrowser);
    };
    f.viewer = [](const PageContext&) {
        return std::make_unique<PlaceholderPage<ViewerPage>>(kPageViewer,
                                                             kit::kSubviewLoadedViewer);
    };
    f.live = [](const PageContext&) {
        return std::make_unique<PlaceholderPage<LivePage>>(kPageWiFi, kit::kSubviewLoadedCamera);
    };
    // Shares the camera bit with the live view, so that bit alone does not tell which of the two
    // has loaded.
    f.cameraFile = [](const PageContext&) {
        return std::make_unique<PlaceholderPage<CameraFilePage>>(kPageWiFiViewer,
                                                                 kit::kSubviewLoadedCamera);
    };
    // Reports the browser's bit, as it has none of its own here.
    f.stitch = [](const PageContext&) {
        return std::make_unique<PlaceholderPage<StitchPage>>(kPageStitch,
                                                             kit::kSubviewLoadedBrowser);
    };
    return f;
}

}  // namespace shell
