#pragma once
// Grid test fixtures: a scratch folder of camera stills and movies with chosen dates, a grid in
// a scroll area, a delegate that records its notices, and a wait on a condition with a deadline.

#include <QApplication>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/MyImageGrid.h"
#include "camera/files/QFURL.h"
#include "fixtures/CameraClips.h"
#include "platform/WaitScale.h"

namespace gridtest {

// Runs the event loop (and so the main queue) until the condition holds or 20 s have gone.
inline bool waitFor(const std::function<bool()>& condition) {
    const auto deadline =
        std::chrono::steady_clock::now() + platform::scaledWait(std::chrono::seconds(20));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/zss-grid-test.XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string url() const { return QFURL::fileURL(path_).toString(); }
    std::string fileURL(const std::string& name) const {
        return QFURL::fileURL(path_ + "/" + name).toString();
    }

    // A camera still or movie named name (may hold a subfolder) dated `age` minutes back.
    void add(const std::string& name, int width, int height, bool movie, int age) {
        const std::string path = path_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        fixtures::ClipRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.frames = 2;
        const platform::Status status = movie ? fixtures::writeCameraMovie(path, recipe)
                                              : fixtures::writeCameraStill(path, recipe);
        ASSERT_TRUE(status.ok()) << status.message();
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(age));
    }

private:
    std::string path_;
};

class Recorder : public QObject, public MyImageGridDelegate {
public:
    void gridViewNotifyFileCount(MyImageGrid*, uint64_t count) override { counts.push_back(count); }
    void gridViewCompleteThumbnail(MyImageGrid*, bool) override { ++completions; }
    void gridViewNotifyStillSelected(MyImageGrid*, bool still) override { stills.push_back(still); }
    std::vector<uint64_t> counts;
    int completions = 0;
    std::vector<bool> stills;
};

// A grid of width 600 in a 790 x 459 scroll area, as the host sets it up.
struct Host {
    Host() {
        area.resize(790, 459);
        grid = new MyImageGrid;
        grid->resize(600, 0);
        area.setWidget(grid);
        grid->setDelegate(&recorder);
        area.show();
    }
    // Loads the folder and waits for its completion notice and its layout.
    bool load(const ScratchFolder& folder, int64_t serial = 0) {
        return load(folder.url(), serial);
    }
    bool load(const std::string& folderURL, int64_t serial = 0) {
        const int before = recorder.completions;
        grid->loadContentsOfURL(folderURL, serial);
        return waitFor([&] { return recorder.completions > before; }) && settle();
    }
    bool settle() {
        QApplication::processEvents();
        return true;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const MyImageItem* cell : grid->cells()) {
            out.push_back(cell->info()->fileName());
        }
        return out;
    }
    QScrollArea area;
    MyImageGrid* grid = nullptr;
    Recorder recorder;
};

}  // namespace gridtest
