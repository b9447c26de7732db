/*
 * Stands in for the shell's real pages, so that a test can read which calls the shell made and in
 * what order. A PageFactory built by the set at the end makes the pages on demand; they all append
 * to one log, and each leaves a plain pointer to itself in the set. Tests steer the shell through
 * public fields on the pages, which the getters answer from. The set has to stay in place while
 * its factory is in use.
 */
#pragma once
// Pages for the shell's tests: each answers its role, shows a named view, reports its bit when
// that view loads and writes every call it gets into one shared log ("viewer.setPlayer", ...).

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/AppDelegateSeam.h"
#include "shell/PageFactory.h"
#include "shell/PlaceholderView.h"

namespace shell::testing {

struct PageLog {
    std::vector<std::string> calls;
    // Matches a whole entry, page prefix and arguments included: "changeLayout:1" does not find
    // "viewer.changeLayout:1". Order and repeats have to be read from `calls`.
    bool has(const std::string& call) const {
        for (const auto& c : calls) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }
};

template <class Role>
class RecordingPage : public Role {
public:
    RecordingPage(std::shared_ptr<PageLog> log, std::string name, QString id, int bit)
        : log_(std::move(log)), name_(std::move(name)), id_(std::move(id)), bit_(bit) {}
    QString getID() override { return id_; }
    // The view is made on the first call and the same one is answered from then on, so the bit is
    // reported at most once. `view_` is set before the report, so a call to view() from within the
    // report gets the finished view instead of making a second. Bit 0 reports nothing, which lets
    // a test hold a page back as not loaded.
    QWidget* view() override {
        if (view_ == nullptr) {
            view_ = makePlaceholderView(id_);
            if (bit_ != 0) {
                kit::AppDelegateSeam::reportSubviewDidLoad(bit_);
            }
        }
        return view_;
    }
    void changeLayout(bool playerOnly) override {
        note(playerOnly ? "changeLayout:1" : "changeLayout:0");
    }
    void setFullscreen(bool full) override { note(full ? "setFullscreen:1" : "setFullscreen:0"); }
    void mouseDownInOtherRect() override { note("mouseDownInOtherRect"); }

protected:
    // The prefix tells apart pages that take the same call, such as setPlayer. `log_` is not
    // checked, so a page needs a real log.
    void note(const std::string& call) { log_->calls.push_back(name_ + "." + call); }

private:
    std::shared_ptr<PageLog> log_;
    std::string name_;
    QString id_;
    int bit_;
    QWidget* view_ = nullptr;
};

// Entries are short tags, not always the method's name: reroadFileListFromWifi is logged as
// "browser.reroad".
class RecBrowser : public RecordingPage<BrowserPage> {
public:
    using RecordingPage::RecordingPage;
    void setWifiInterface(const std::shared_ptr<WiFiInterface>&) override {
        note("setWifiInterface");
    }
    void reroadFileListFromWifi() override { note("reroad"); }
    void selectNextFile(const platform::Notification&) override { note("next"); }
    void selectPrevFile(const platform::Notification&) override { note("prev"); }
    void deleteCurrentFile(const platform::Notification&) override { note("delete"); }
};

class RecViewer : public RecordingPage<ViewerPage> {
public:
    using RecordingPage::RecordingPage;
    void setPlayer(media::MyAVPlayer*) override { note("setPlayer"); }
    void notifyOpenFile() override { note("notifyOpenFile"); }
};

class RecLive : public RecordingPage<LivePage> {
public:
    using RecordingPage::RecordingPage;
    int64_t getWifiCameraName() override { return camera; }
    // `camera` replaces the camName held in `row`, so this and getWifiCameraName() agree. Like the
    // other getters, it leaves no log entry.
    LiveViewRow getWifiViewData() override {
        LiveViewRow r = row;
        r.camName = camera;
        return r;
    }
    // The code is kept, so later reads answer it: 410 logs "live.camera:410". The optical axis is
    // dropped.
    void setWifiCameraNameOpticalAxis(int64_t code, const _OpticalAxis_t*) override {
        camera = code;
        note("camera:" + std::to_string(code));
    }
    bool getRecodingStatus() override { return recording; }
    // Code 0 without a file logs "live.stillComplete:0:none"; an empty name leaves nothing after
    // the last colon.
    void notifyStillCompleteFile(int32_t code, const std::optional<QString>& file) override {
        note("stillComplete:" + std::to_string(code) + ":" +
             (file ? file->toStdString() : std::string("none")));
    }
    void notifyRecComplete(int32_t code) override { note("recComplete:" + std::to_string(code)); }

    int64_t camera = 0;
    bool recording = false;
    LiveViewRow row{0, 200, 302, 1, 5};
};

class RecCameraFile : public RecordingPage<CameraFilePage> {
public:
    using RecordingPage::RecordingPage;
    void setPlayer(media::MyAVPlayer*) override { note("setPlayer"); }
    void setImage(const platform::PixelBufferRef& image) override {
        note(image ? "image" : "image:none");
    }
    // The flags are written as 1 or 0, for example "camfile.fileInfo:R0010001.MP4:1:0:410" with a
    // previous file but no next one.
    void setFileInfoFilenameDatePrevNextCamNameOpticalAxis(const platform::Dictionary&,
                                                           const QString& name,
                                                           const platform::Value&, bool prev,
                                                           bool next, int64_t camera,
                                                           const _OpticalAxis_t*) override {
        note("fileInfo:" + name.toStdString() + ":" + std::to_string(prev) + ":" +
             std::to_string(next) + ":" + std::to_string(camera));
    }
};

class RecStitch : public RecordingPage<StitchPage> {
public:
    using RecordingPage::RecordingPage;
    void setPlayer(media::MyAVPlayer*) override { note("setPlayer"); }
    bool onBtnExit() override {
        note("onBtnExit");
        return exitSaves;
    }
    // The answer onBtnExit() gives; a test sets it false to have the page refuse.
    bool exitSaves = true;
};

// The five recording pages, with the bits each reports (0 for none) and pointers to them.
struct RecordingPageSet {
    std::shared_ptr<PageLog> log = std::make_shared<PageLog>();
    // In the order browser, viewer, live, camera file, stitch. Two bits are shared by two pages
    // each.
    int bits[5] = {kit::kSubviewLoadedBrowser, kit::kSubviewLoadedViewer, kit::kSubviewLoadedCamera,
                   kit::kSubviewLoadedCamera, kit::kSubviewLoadedBrowser};
    // Null until the factory makes the page. The page belongs to whoever called the factory, so
    // the pointer is good only while that owner keeps it.
    RecBrowser* browser = nullptr;
    RecViewer* viewer = nullptr;
    RecLive* live = nullptr;
    RecCameraFile* cameraFile = nullptr;
    RecStitch* stitch = nullptr;

    // The makers capture `this` and read `bits` when a page is made, so a bit changed after
    // factory() but before that still counts.
    PageFactory factory() {
        PageFactory f;
        f.browser = [this](const PageContext&) {
            auto p = std::make_unique<RecBrowser>(log, "browser", kPageMulti, bits[0]);
            browser = p.get();
            return p;
        };
        f.viewer = [this](const PageContext&) {
            auto p = std::make_unique<RecViewer>(log, "viewer", kPageViewer, bits[1]);
            viewer = p.get();
            return p;
        };
        f.live = [this](const PageContext&) {
            auto p = std::make_unique<RecLive>(log, "live", kPageWiFi, bits[2]);
            live = p.get();
            return p;
        };
        f.cameraFile = [this](const PageContext&) {
            auto p = std::make_unique<RecCameraFile>(log, "camfile", kPageWiFiViewer, bits[3]);
            cameraFile = p.get();
            return p;
        };
        f.stitch = [this](const PageContext&) {
            auto p = std::make_unique<RecStitch>(log, "stitch", kPageStitch, bits[4]);
            stitch = p.get();
            return p;
        };
        return f;
    }
};

}  // namespace shell::testing
