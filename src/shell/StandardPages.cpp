// The pages of this build. A page that exists replaces its placeholder here, through an
// adapter in src/shell/pages/ that answers its role for the shell.

#include "shell/PageFactory.h"
#include "shell/pages/MultiWindowPage.h"
#include "shell/pages/StitchWindowPage.h"
#include "shell/pages/ViewerWindowPage.h"
#include "shell/pages/WiFiViewerWindowPage.h"
#include "shell/pages/WiFiWindowPage.h"

namespace shell {

PageFactory PageFactory::standard() {
    PageFactory f = placeholders();
    f.browser = [](const PageContext& c) { return std::make_unique<MultiWindowPage>(c); };
    f.viewer = [](const PageContext& c) { return std::make_unique<ViewerWindowPage>(c); };
    f.live = [](const PageContext& c) { return std::make_unique<WiFiWindowPage>(c); };
    f.cameraFile = [](const PageContext& c) { return std::make_unique<WiFiViewerWindowPage>(c); };
    f.stitch = [](const PageContext& c) { return std::make_unique<StitchWindowPage>(c); };
    return f;
}

}  // namespace shell
