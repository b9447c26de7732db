#pragma once
// A scratch home for the shell's tests (documents and settings live there), and a running
// application delegate over recording pages on a main queue the test drives.

#include <QRectF>
#include <QString>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ManualMainQueue.h"
#include "RecordingPages.h"
#include "kit/MainQueueQtExecutor.h"
#include "kit/ShellNotifications.h"
#include "shell/AppDelegate.h"
#include "shell/ShellServices.h"

namespace shell::testing {

// Made once per process, before anything reads the settings or the documents folder.
inline const std::string& scratchHome() {
    static const std::string home = [] {
        char pattern[] = "/tmp/zss-shell-test.XXXXXX";
        const char* dir = mkdtemp(pattern);
        std::string path = dir != nullptr ? dir : "/tmp";
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        return path;
    }();
    return home;
}

struct Warning {
    QString message;
    std::optional<QString> file;
};

// The delegate with recording pages and boxes; the camera link as the test makes it (none by
// default).
class ShellHarness {
public:
    explicit ShellHarness(
        std::function<std::shared_ptr<WiFiInterface>(std::weak_ptr<WiFiInterfaceDelegate>)>
            makeLink = {}) {
        scratchHome();
        queue = ManualMainQueue::install();
        ShellServices s;
        s.makeLink = std::move(makeLink);
        s.showSplash = false;
        s.displayWarning = [this](const QRectF&) {
            ++warningsShown;
            if (onWarning) {
                onWarning();
            }
        };
        s.closeWarning = [this] { ++warningsClosed; };
        s.warn = [this](const QRectF&, const QString& message, const std::optional<QString>& file) {
            warnings.push_back({message, file});
        };
        s.merge = [this](const QRectF&) { return mergeAnswer; };
        s.pages = pages.factory();
        delegate = std::make_unique<AppDelegate>(std::move(s));
    }
    ~ShellHarness() {
        delegate.reset();
        queue->runReady();
        kit::MainQueueQtExecutor::bind();
    }
    void launch() {
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
        queue->runReady();
    }
    QString front() const {
        QWidget* view = delegate->wnd_main()->currentView();
        return view != nullptr ? view->objectName() : QString();
    }
    void postTab(int tab) {
        platform::NotificationCenter::defaultCenter().post(
            kit::MSG_MyChangedTAB, nullptr, platform::Dictionary{{std::string(kit::kKeyTAB), tab}});
        queue->runReady();
    }

    std::shared_ptr<ManualMainQueue> queue;
    RecordingPageSet pages;
    std::unique_ptr<AppDelegate> delegate;
    int warningsShown = 0;
    int warningsClosed = 0;
    std::function<void()> onWarning;
    std::vector<Warning> warnings;
    std::pair<int, std::optional<std::string>> mergeAnswer{0, std::nullopt};
};

}  // namespace shell::testing
