// The main window's frame for looking at the shell: title bar, tab bar and content area in an
// 800x600 frameless window, with four placeholder pages and the real Stitch page (over a player
// of its own) that the tabs switch.
//   pagedemo [--page NAME] [--state empty|workspace|sync] [--grab FILE.png]
// "--page" brings that page forward first (MultiWindow, ViewerWindow, WiFiWindow,
// WiFiViewerWindow, StitchWindow); "--state" brings the Stitch page forward in that state:
// empty as the tab opens it, workspace with two generated lens clips dropped on it, sync with
// the sync pane unlocked and frame 5 of the second clip picked. "--grab" saves the frame as a
// PNG and exits.

#include <QApplication>
#include <QPointF>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "StitchPageDemo.h"

#include "kit/AppDelegateSeam.h"
#include "kit/MainQueueQtExecutor.h"
#include "kit/MyCustomView.h"
#include "kit/MyFont.h"
#include "kit/MyTextView.h"
#include "kit/MyViewController.h"
#include "kit/ShellNotifications.h"
#include "platform/NotificationCenter.h"
#include "shell/MyMainScreen.h"
#include "shell/MyTabBtn.h"
#include "shell/MyTabView.h"
#include "shell/MyTitleBar.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTitleHeight = 32;
constexpr int kTabHeight = 28;
constexpr const char* kStitchPage = "StitchWindow";
constexpr size_t kStitchTabPosition = 2;  // Playback, Wi-Fi, Stitch

// A page that shows its name on a colour of its own; its view is built on first access.
class PlaceholderPage : public kit::MyViewController, public kit::ShellPane {
public:
    PlaceholderPage(QString id, int bit, QColor colour, QSize size)
        : kit::MyViewController(nullptr), id_(std::move(id)), bit_(bit), colour_(colour) {
        setGeometry(0, 0, size.width(), size.height());
    }

    QString getID() override { return id_; }

    QWidget* view() override {
        if (!loaded_) {
            loaded_ = true;
            auto* background = new kit::MyCustomView(this);
            background->setBGColor(colour_);
            background->setFrame(QRectF(QPointF(0, 0), size()));
            auto* label = new kit::MyTextView(this);
            label->setMyTextViewFontFontsizeColor(id_, kit::MyFont::sharedMyFont().getFontBold(),
                                                  20.0, QColor(Qt::white));
            label->setAlim(1);
            label->setFrame(QRectF(0, height() / 2.0 - 20, width(), 40));
            kit::AppDelegateSeam::reportSubviewDidLoad(bit_);
        }
        return this;
    }

private:
    QString id_;
    int bit_;
    QColor colour_;
    bool loaded_ = false;
};

// Clicks the tab at that place among the shown tabs, counted from the left.
void clickTab(const shell::MyTabView& tabView, size_t position) {
    std::vector<shell::MyTabBtn*> shown;
    for (shell::MyTabBtn* tab : tabView.findChildren<shell::MyTabBtn*>()) {
        if (tab->isVisible()) {
            shown.push_back(tab);
        }
    }
    std::sort(shown.begin(), shown.end(),
              [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    if (position < shown.size()) {
        shown[position]->click();
    }
}

// Collects the pages' readiness reports, as the application delegate does.
class DemoDelegate : public QObject, public kit::AppDelegateSeam {
public:
    void subviewDidLoad(int bit) override { loaded |= bit; }
    int loaded = 0;
};

struct Options {
    QString page;
    QString state;
    QString grab;
};

std::optional<Options> parseOptions(const QStringList& args) {
    Options options;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--page" && i + 1 < args.size()) {
            options.page = args[++i];
        } else if (args[i] == "--state" && i + 1 < args.size()) {
            options.state = args[++i];
        } else if (args[i] == "--grab" && i + 1 < args.size()) {
            options.grab = args[++i];
        } else {
            return std::nullopt;
        }
    }
    if (!options.state.isEmpty()) {
        // A state is the Stitch page's.
        if (!StitchPageDemo::isState(options.state) ||
            (!options.page.isEmpty() && options.page != kStitchPage)) {
            return std::nullopt;
        }
        options.page = kStitchPage;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZELMAR Sphere Studio");
    const auto options = parseOptions(QApplication::arguments());
    if (!options) {
        std::fprintf(stderr,
                     "usage: pagedemo [--page NAME] [--state empty|workspace|sync] "
                     "[--grab FILE.png]\n");
        return 2;
    }
    kit::MainQueueQtExecutor::bind();

    DemoDelegate delegate;
    const kit::AppDelegateSeam::Installation installed(&delegate);

    // Declared before the window, so it goes after it: the window owns the page it shows.
    std::unique_ptr<StitchPageDemo> stitch;
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setObjectName("MainWindow");
    window.resize(kWidth, kHeight);
    auto* titleBar = new shell::MyTitleBar(QRectF(0, 0, kWidth, kTitleHeight), &window);
    auto* tabView = new shell::MyTabView(QRectF(0, kTitleHeight, kWidth, kTabHeight), &window);
    tabView->setDelegate(&delegate);
    auto* mainScreen = new shell::MyMainScreen(&window);
    const int contentTop = kTitleHeight + kTabHeight;
    mainScreen->setGeometry(0, contentTop, kWidth, kHeight - contentTop);

    const struct {
        const char* id;
        int bit;
        QColor colour;
    } kPages[] = {
        {"MultiWindow", kit::kSubviewLoadedBrowser, QColor(38, 52, 74)},
        {"ViewerWindow", kit::kSubviewLoadedViewer, QColor(60, 42, 70)},
        {"WiFiWindow", kit::kSubviewLoadedCamera, QColor(30, 66, 52)},
        {"WiFiViewerWindow", kit::kSubviewLoadedCamera, QColor(70, 60, 30)},
    };
    for (const auto& page : kPages) {
        // Registration puts the page's view (the page itself) into the content area's care.
        mainScreen->setViewItemViewOwner(
            page.id, new PlaceholderPage(page.id, page.bit, page.colour, mainScreen->size()),
            &delegate);
    }
    stitch = std::make_unique<StitchPageDemo>(mainScreen->size());
    mainScreen->setViewItemViewOwner(kStitchPage, stitch.get(), &delegate);
    mainScreen->setViewFocus("MultiWindow");
    if (!options->page.isEmpty() && !mainScreen->setViewFocus(options->page)) {
        std::fprintf(stderr, "pagedemo: no page named %s\n", qPrintable(options->page));
        return 2;
    }

    // The tabs switch the placeholders; the title bar moves, minimises and closes the window.
    const std::map<int, QString> kTabPages = {{kit::kTabPlayback, "MultiWindow"},
                                              {kit::kTabWiFi, "WiFiWindow"},
                                              {kit::kTabStitch, "StitchWindow"}};
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<platform::NotificationCenter::Token> tokens;
    tokens.push_back(
        center.addObserver(kit::MSG_MyChangedTAB, nullptr, [&](const platform::Notification& note) {
            const auto found =
                kTabPages.find(static_cast<int>(note.userInfo.get(kit::kKeyTAB).toInt(-1)));
            if (found != kTabPages.end()) {
                mainScreen->setViewFocus(found->second);
            }
        }));
    std::optional<QPointF> lastPos;
    auto moveBy = [&](const platform::Notification& note, bool start) {
        if (note.object != titleBar) {
            return;
        }
        const auto pos = kit::posFromValue(note.userInfo.get(kit::kKeyPOS));
        if (pos && lastPos && !start) {
            window.move(window.pos() + (*pos - *lastPos).toPoint());
        }
        lastPos = pos;
    };
    tokens.push_back(
        center.addObserver(kit::MSG_MouseDownTitleBar, nullptr,
                           [&](const platform::Notification& note) { moveBy(note, true); }));
    tokens.push_back(
        center.addObserver(kit::MSG_MouseDragged, nullptr,
                           [&](const platform::Notification& note) { moveBy(note, false); }));
    tokens.push_back(center.addObserver(kit::MSG_WindowClose, titleBar,
                                        [&](const platform::Notification&) { window.close(); }));
    tokens.push_back(
        center.addObserver(kit::MSG_WindowHide, titleBar,
                           [&](const platform::Notification&) { window.showMinimized(); }));

    window.show();
    int code = 0;
    if (!options->state.isEmpty()) {
        // The Stitch tab pressed, as a person opens the page; then the page's own steps.
        clickTab(*tabView, kStitchTabPosition);
    }
    if (!options->state.isEmpty() && !stitch->enter(options->state)) {
        code = 1;
    } else if (!options->grab.isEmpty()) {
        QApplication::processEvents();
        if (!window.grab().save(options->grab, "PNG")) {
            std::fprintf(stderr, "pagedemo: cannot write %s\n", qPrintable(options->grab));
            code = 1;
        }
    } else {
        code = QApplication::exec();
    }
    tokens.clear();
    kit::MainQueueQtExecutor::unbind();
    return code;
}
