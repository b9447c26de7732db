#pragma once
// The thumbnail grid: one cell for every file of a local folder or of the camera, placed in rows
// and columns, filtered by type and aspect, with a current cell and a multiple selection (click,
// shift range, control toggle, arrow keys, rubber band). It tells its delegate the shown count,
// whether a photo is selected and when a load's thumbnails are complete. A plain widget: the
// host's scroll area shows it. Coordinates are the grid's own, origin top left.
// Loads: a folder is listed, and its thumbnails decoded, on the grid's worker; each ready file
// becomes a cell in its own main-queue step, in listing order. Every load start raises a 64-bit
// generation, and a step of an older load does nothing.
// Thread rule: main thread only; the worker touches no field but the atomic generation.

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/MyImageGridDelegate.h"
#include "browser/MyImageItem.h"
#include "browser/MyImageItemDelegate.h"
#include "camera/files/MyFileInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"
#include "platform/Value.h"

class MyImageGridPlaybackSink;
class WiFiInterface;
class QScrollArea;

namespace kit {
class MaskController;
}

class MyImageGrid : public QWidget, public MyImageItemDelegate {
    Q_OBJECT
public:
    static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();
    using SelectCellHandler = std::function<void(const std::shared_ptr<MyFileInfo>&)>;
    using Completion = std::function<void()>;

    explicit MyImageGrid(QWidget* parent = nullptr);
    ~MyImageGrid() override;

    // Layout: places every shown cell now and sizes the grid.
    void updateLayout();
    // Without a current cell the view ends at the last row: its top at the view's top, as far
    // as the scroll range reaches.
    void followLastRow();
    // Scrolls the view as little as makes the current cell whole; nothing without one.
    void showCurrentCell();
    // One layout at the end of this main-queue turn, however often it is asked for.
    void setNeedsLayout();
    QRectF frameForCellAtIndex(int64_t index) const;
    int64_t numberOfFiles() const { return static_cast<int64_t>(extractCells_.size()); }
    int64_t selectedFileIndex() const;
    void setSelectedFileIndex(int64_t index);
    std::shared_ptr<MyFileInfo> selectedFileInfo() const;
    std::vector<std::string> getSelectedFiles() const;
    void setViewRect(QRectF rect) { viewRect_ = rect; }
    QRectF viewRect() const { return viewRect_; }

    // Filters: type 0 all, 1 movies, 2 photos; aspect 0 all, 1 2:1, 2 1:1, 3 neither.
    void setExpect(int64_t type, int64_t aspect);
    bool IsExpectCell(const MyImageItem* cell) const;
    static bool passesFilter(const MyFileInfo& info, int64_t type, int64_t aspect);
    int64_t extractFileType() const { return extractFileType_; }
    int64_t extractAspectType() const { return extractAspectType_; }

    void setSelectCellHandler(SelectCellHandler handler) {
        selectCellHandler_ = std::move(handler);
    }
    MyImageGridDelegate* delegate() const;
    void setDelegate(MyImageGridDelegate* delegate);

    QSizeF cellSize() const { return cellSize_; }
    void setCellSize(QSizeF size) { cellSize_ = size; }
    QSizeF cellMaxSize() const { return cellMaxSize_; }
    void setCellMaxSize(QSizeF size) { cellMaxSize_ = size; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    double cellMag() const { return cellMag_; }
    void setCellMag(double mag) { cellMag_ = mag; }
    QRectF ownerRect() const { return ownerRect_; }
    void setOwnerRect(QRectF rect) { ownerRect_ = rect; }
    uint64_t numberOfColumns() const { return numberOfColumns_; }
    uint64_t numberOfRows() const { return numberOfRows_; }
    int32_t modeGrid() const { return modeGrid_; }
    int64_t currentID() const { return currentID_; }
    uint64_t generation() const { return generation_.load(); }

    const std::vector<MyImageItem*>& cells() const { return cells_; }
    const std::vector<MyImageItem*>& extractCells() const { return extractCells_; }
    const std::vector<MyImageItem*>& selectedCells() const { return selectedCells_; }
    MyImageItem* selectedCell() const { return selectedCell_; }

    // Selection.
    void selectedItem(MyImageItem* cell);
    void addSelectedItem(MyImageItem* cell);
    void rangeSelectedItem(MyImageItem* cell);
    void selectCell_(MyImageItem* cell);
    bool checkHasStill();
    void thumbnailCellDidRecognizeClick(MyImageItem* cell);

    // The cells' delegate.
    void myItemSelectedItem(MyImageItem* sender, MyImageItem* item) override;
    void myItemDoubleClickedItem(MyImageItem* sender, MyImageItem* item) override;
    void myItemKeyEventKey(MyImageItem* sender, MyImageItem* item, uint64_t key) override;

    // Loads. The serial is the host's; currency is the grid's own generation.
    void loadContentsOfURL(const std::string& folderURL, int64_t serial,
                           Completion fileInfoCompletion = {}, Completion thumbnailCompletion = {});
    void clearCells();
    // A new file, given as a file URL or an absolute local path.
    void addThumbnail(const std::string& urlOrPath);
    void removeCell(const std::string& fileURL);
    void addMovieIcon(MyImageItem* cell, platform::PixelBufferRef thumbnail);
    // Camera load: sets the camera mode (420: 4 for photos, else 5; other cameras 2), then asks
    // for the list. The link answers through the grid's playback sink.
    void startLoadContentsFromWifi(std::shared_ptr<WiFiInterface> wifi, int64_t device);
    // Cells for a camera list (on the main thread). Entries without a usable, unique index are
    // dropped, and at most kMaxCameraFiles are kept.
    void loadContentsFromWifi(const std::vector<platform::Dictionary>* list);
    static constexpr size_t kMaxCameraFiles = 10000;
    // Camera thumbnails asked for and not yet answered, at most.
    static constexpr size_t kThumbnailWindow = 16;
    size_t thumbnailsInFlight() const { return thumbnailsInFlight_; }
    static constexpr int kMaxThumbnailSide = 1024;
    // What the camera link of the running camera load reports to.
    std::shared_ptr<MyImageGridPlaybackSink> playbackSink() const { return playbackSink_; }
    // The sink's main-queue steps.
    void applyCameraList(uint64_t generation, const std::vector<platform::Dictionary>* list);
    void applyCameraThumbnail(uint64_t generation, const platform::PixelBufferRef& image,
                              const platform::Dictionary& userInfo);
    // The middle 160 x 80 of a camera thumbnail; parts outside the source stay clear.
    static platform::PixelBufferRef cropImage(const platform::PixelBufferRef& image);

    // Deleting (after the user confirms over the view's area): local files go to the trash, and
    // only the cells of files really moved leave the grid; camera files are deleted by index,
    // highest first (one per request on the 410, batches of at most kMaxDeleteBatch otherwise),
    // renumbered provisionally, and then the camera's list is read again and every remaining
    // cell takes its entry by camera path. Deletes are refused until that list has come.
    void deleteCurrentFile(QWidget* view);
    void deleteSelectedFiles(QWidget* view, int64_t device);
    void cancelDelete() { bCancelDel_ = true; }
    void renumberDcfIdx(int32_t deleted);
    void showProgressDlgRect(const std::string& fileURL, const QRectF& rect);
    bool isDeleteBusy() const { return deleteBusy_; }
    kit::MaskController* maskdlg() const { return maskdlg_.get(); }
    // Told when deleting becomes possible again or stops being so.
    void setDeleteStateHandler(std::function<void(bool busy)> handler) {
        deleteStateHandler_ = std::move(handler);
    }
    static constexpr size_t kMaxDeleteBatch = 50;
    // One camera delete request as sent, with the progress handed to the panel after it.
    struct DeleteStep {
        std::vector<int32_t> indexes;
        double progress = 0;
    };
    void setDeleteStepHookForTesting(std::function<void(const DeleteStep&)> hook) {
        deleteStepHook_ = std::move(hook);
    }
    // The pause between camera delete requests (1 s; 0.5 s after a delete from the viewer).
    void setDeletePauseForTesting(std::chrono::milliseconds selection,
                                  std::chrono::milliseconds current) {
        selectionPause_ = selection;
        currentPause_ = current;
    }
    // Download records {"FilePathInfo", "SaveURL", "KeepExisting"} for the selected camera
    // files, posted as "MyWiFiDownload". Targets lie in the working folder under free names,
    // reserved within the batch and never replacing a file that appears there later; a name
    // that is unsafe or cannot be made free is left out.
    void downloadSelectedFiles();

    // The band the last drag selects with, in the grid's coordinates.
    QRectF bandRect() const { return band_; }
    // Called on the worker before each listed file of a local load (tests hold it there).
    void setListingStepHookForTesting(std::function<void(size_t)> hook);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One file of a local load, made ready on the worker.
    struct ReadyFile {
        std::shared_ptr<MyFileInfo> info;
    };

    int64_t indexOfShown(const MyImageItem* cell) const;
    // The shown cells from all cells by the filter, in order; hidden ones are hidden.
    void rebuildExtractCells();
    void clearSelection();
    void selectByModifiers(MyImageItem* cell, Qt::KeyboardModifiers modifiers);
    void notifyCellsCount();
    void notifyThumbnail();
    void notifyStillSelected(bool still);
    MyImageItem* makeCell(std::shared_ptr<MyFileInfo> info, const QString& font);
    void appendCell(MyImageItem* cell);
    QScrollArea* scrollArea() const;  // the browser's, while the grid is its widget
    void scrollToTopOf(double y);
    // Worker side of a local load.
    void applyLocalFile(uint64_t generation, ReadyFile file);
    void finishLocalLoad(uint64_t generation, const Completion& fileInfoCompletion);
    bool isCurrent(uint64_t generation) const { return generation_.load() == generation; }
    // Mouse handling shared by the grid's own events and those its cells pass on.
    void pressAt(QPointF windowPoint);
    void dragTo(QPointF windowPoint);
    void releaseAt();
    // Deleting.
    // The camera delete requests still to send, each with its cells, highest indexes first.
    struct CameraDeleteJob {
        struct Request {
            std::vector<int32_t> indexes;
            std::vector<QPointer<MyImageItem>> cells;
        };
        std::vector<Request> requests;
        size_t next = 0;
        size_t total = 0;
        size_t done = 0;
        uint64_t serial = 0;
    };
    void removeCellItem(MyImageItem* cell);
    void setDeleteBusy(bool busy);
    // A new load ends a camera delete where it is: nothing more is sent for the old list.
    void endDeleting();
    QRectF placementRect(QWidget* view) const;
    bool confirmDelete(const QRectF& rect, const std::optional<QString>& name);
    // True, with a warning, when the camera changed since epoch was read: nothing is deleted.
    bool cameraChangedSince(uint64_t epoch, const QRectF& rect);
    void runCameraDeleteStep(uint64_t job);
    void finishCameraDelete();
    // A selection delete ends with no current cell, an empty selection and the panel complete.
    void endSelectionDelete();
    void finishCurrentDelete(MyImageItem* cell);
    void refreshCameraList();
    void applyCameraRefresh(const std::vector<platform::Dictionary>* list);
    // A cell for one camera entry, its thumbnail asked for; not yet in the lists.
    MyImageItem* makeCameraCell(const platform::Dictionary& entry);
    // Hands queued thumbnail requests to the link while fewer than the window are out.
    void requestThumbnails();
    // Removes the cells whose files went to the trash; warns about the others.
    void trashCells(const std::vector<MyImageItem*>& cells);

    std::vector<MyImageItem*> cells_;
    std::vector<MyImageItem*> extractCells_;
    MyImageItem* selectedCell_ = nullptr;
    std::vector<MyImageItem*> selectedCells_;
    int64_t extractFileType_ = 0;
    int64_t extractAspectType_ = 0;
    QPointF mouseDownPoint_;
    QRectF viewRect_;
    QRectF band_;
    QTimer timer_;
    QPointer<MyImageItem> lastCell_;
    int32_t modeGrid_ = 0;
    int64_t currentID_ = 0;
    uint64_t numberOfColumns_ = 1;
    uint64_t numberOfRows_ = 1;
    double cellMag_ = 1.0;
    double borderWidth_ = 10;
    SelectCellHandler selectCellHandler_;
    MyImageGridDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateGuarded_ = false;
    QSizeF cellSize_{140, 87};
    QSizeF cellMaxSize_{280, 140};
    QRectF ownerRect_;
    // The load chose the current cell; the next layout places it and shows it.
    bool showCurrentAfterLayout_ = false;
    bool layoutPending_ = false;
    // Raised by every load start and by destruction; read by the worker.
    std::atomic<uint64_t> generation_{0};
    std::function<void(size_t)> listingStepHook_;
    std::shared_ptr<WiFiInterface> wifi_;
    std::shared_ptr<MyImageGridPlaybackSink> playbackSink_;
    // Camera cells by the number their thumbnail request carries.
    std::map<int64_t, QPointer<MyImageItem>> requestedCells_;
    int64_t nextRequest_ = 0;
    // Thumbnail requests not yet handed to the link, oldest first, and those handed on.
    std::deque<std::pair<int64_t, platform::Dictionary>> pendingThumbnails_;
    size_t thumbnailsInFlight_ = 0;
    // Deleting.
    std::unique_ptr<kit::MaskController> maskdlg_;
    bool bCancelDel_ = false;
    bool deleteBusy_ = false;
    bool refreshPending_ = false;
    std::unique_ptr<CameraDeleteJob> deleteJob_;
    uint64_t deleteJobSerial_ = 0;
    std::chrono::milliseconds selectionPause_{1000};
    std::chrono::milliseconds currentPause_{500};
    std::function<void(const DeleteStep&)> deleteStepHook_;
    std::function<void(bool)> deleteStateHandler_;
    // Raised by every camera load and every camera connection or loss (on any thread): a
    // delete confirmed under another camera than the one asked about deletes nothing.
    std::atomic<uint64_t> cameraEpoch_{0};
    // Its thread stops before the fields above go.
    std::unique_ptr<platform::DispatchQueue> worker_;
    // Last: they only raise cameraEpoch_.
    std::vector<platform::NotificationCenter::Token> cameraTokens_;
};
