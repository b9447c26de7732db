#pragma once
// The scroll view of the Playback page: it holds the thumbnail grid, gives it its sizes, passes
// the page's requests on, turns the grid's notices and open requests into calls of the page,
// answers whether the opened file has neighbours, maps the size slider to a cell size, and after
// each scroll gesture snaps the view so that a whole row starts at the top, in three main-queue
// steps 100/3 ms apart. Its vertical scroller is a MyImageScroller.
// Thread rule: main thread only.

#include <QPointer>
#include <QScrollArea>
#include <QSizeF>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/MyImageBrowserDelegate.h"
#include "browser/MyImageGrid.h"
#include "browser/MyImageGridDelegate.h"
#include "browser/MyImageScrollerDelegate.h"

class MyImageScroller;
class WiFiInterface;

class MyImageBrowser : public QScrollArea,
                       public MyImageGridDelegate,
                       public MyImageScrollerDelegate {
    Q_OBJECT

public:
    static constexpr std::array<QSizeF, 5> kCellSize = {
        QSizeF(70, 52), QSizeF(105, 70), QSizeF(140, 87), QSizeF(210, 122), QSizeF(280, 157)};
    static constexpr int kSnapSteps = 3;
    static constexpr std::chrono::milliseconds kSnapStepDelay{100 / 3};
    static constexpr std::chrono::milliseconds kScrollEndWait{100};

    explicit MyImageBrowser(QWidget* parent = nullptr);

    // A folder (none: ask for one) with the page's serial.
    void createItemSerial(const std::optional<std::string>& folderURL, int64_t serial);
    void createWifiItemDevice(std::shared_ptr<WiFiInterface> wifi, int64_t device);
    void setExpect(int64_t type, int64_t aspect);
    void setMag(double value);
    void updateLayout() { setDisplayType(); }
    void selectNextFile();
    void selectPreviousFile();
    bool hasPreviousFile() const;
    bool hasNextFile() const;
    void updateScrollViewRect();
    std::vector<std::string> getSelectedFiles() const { return grid_->getSelectedFiles(); }
    void downloadSelectedFiles() { grid_->downloadSelectedFiles(); }
    void deleteSelectedFiles(QWidget* view, int64_t device) {
        grid_->deleteSelectedFiles(view, device);
    }
    void deleteCurrentFile(QWidget* view) { grid_->deleteCurrentFile(view); }
    void cancelDelete() { grid_->cancelDelete(); }
    void addThumbnail(const std::string& fileURL) { grid_->addThumbnail(fileURL); }
    int64_t numberOfFiles() const { return grid_->numberOfFiles(); }
    int64_t selectedFileIndex() const { return grid_->selectedFileIndex(); }
    std::shared_ptr<MyFileInfo> selectedFileInfo() const { return grid_->selectedFileInfo(); }
    const std::optional<std::string>& getCurrentURL() const { return currentURL_; }

    MyImageBrowserDelegate* delegate() const;
    void setDelegate(MyImageBrowserDelegate* delegate);
    MyImageGrid* view_grid() const { return grid_; }
    MyImageScroller* scroller() const { return scroller_; }

    // Snapping: the target row's top for an offset, and the revision itself.
    static double snapTarget(double y, double cellHeight, double borderWidth);
    void reviseScrollOffset_();

    // MyImageGridDelegate
    void gridViewNotifyFileCount(MyImageGrid*, uint64_t count) override;
    void gridViewCompleteThumbnail(MyImageGrid*, bool complete) override;
    void gridViewNotifyStillSelected(MyImageGrid*, bool still) override;
    // MyImageScrollerDelegate
    void scrollerDidEndTracking(MyImageScroller*) override { reviseScrollOffset_(); }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDisplayType();
    void scrollCurrentCellToVisible();
    void snapStep(int step, double y, double delta, double target);
    void updateRowRange();

    bool isScrollEnded_ = false;
    bool inMomentum_ = false;
    uint64_t wheelSerial_ = 0;
    std::optional<std::string> currentURL_;
    MyImageBrowserDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateGuarded_ = false;
    MyImageGrid* grid_ = nullptr;
    MyImageScroller* scroller_ = nullptr;
};
