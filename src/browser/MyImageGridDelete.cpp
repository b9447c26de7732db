// The grid's deletes: the current file (asked for by the viewer) and the selection, local files
// to the trash, camera files by index, with the progress panel and a way to cancel. Every step
// runs on the main thread; the pauses between camera requests are main-queue delays.

#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/DeleteDialog.h"
#include "browser/MyImageGrid.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFURL.h"
#include "camera/interface/WiFiInterface.h"
#include "kit/KitStrings.h"
#include "kit/MaskController.h"
#include "kit/Trash.h"
#include "kit/WarningDialog.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"

namespace {

// Deletes files in the same stages for both entry points: note each file's identity, ask the user,
// find the cells again, then act. Local files are moved at once. Camera files go out as requests
// with a pause after each, during which deleteBusy_ refuses further deletes. The camera's list is
// then read again, and applyCameraRefresh rebuilds the cells from it and lifts the busy state.
// Delayed steps carry deleteJobSerial_, so a step whose serial has been passed by does nothing.
constexpr int kDeletePanelType = 7;
// Lies below every usable index, so a test for index >= 0 rejects it and renumbering never touches
// it.
constexpr int32_t kNoIndex = -1;

int32_t cameraIndex(const MyImageItem* cell) {
    // The conditional yields an optional by value, and binding it to a const reference keeps it
    // alive, so the pointer found in it stays valid until the return.
    const auto& info = cell->info() ? cell->info()->filePathInfo() : std::nullopt;
    const platform::Value* index = info ? info->find(QFFileInfoIndexKey) : nullptr;
    return index != nullptr ? static_cast<int32_t>(index->toInt(kNoIndex)) : kNoIndex;
}

bool isCameraCell(const MyImageItem* cell) {
    return cell->info() && cell->info()->filePathInfo().has_value();
}

// What names a cell's file across a reload of the grid: its path on the camera, or its file
// URL. The modal confirmation runs the event loop, in which a load may free every cell.
struct FileIdentity {
    // Part of the comparison, so a camera path never equals a local file URL that happens to have
    // the same text.
    bool camera = false;
    std::string name;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const MyImageItem* cell) {
    if (isCameraCell(cell)) {
        const platform::Value* path = cell->info()->filePathInfo()->find(QFFileInfoPathKey);
        return {true, path != nullptr ? path->toString() : std::string()};
    }
    return {false, cell->getURL()};
}

// The cell of that file among the grid's cells now; none when the file has left the grid.
MyImageItem* cellOf(const std::vector<MyImageItem*>& cells, const FileIdentity& file) {
    // Camera entries without a path all have an empty name, so a match on it could pick the wrong
    // file; such a file counts as gone.
    if (file.name.empty()) {
        return nullptr;
    }
    const auto it = std::find_if(cells.begin(), cells.end(), [&file](const MyImageItem* cell) {
        return identityOf(cell) == file;
    });
    return it != cells.end() ? *it : nullptr;
}

// Empty when the URL does not parse or is not a file URL; the callers then have no path to hand to
// the trash.
std::optional<QString> localPath(const MyImageItem* cell) {
    const std::optional<QFURL> url = QFURL::parse(cell->getURL());
    if (!url || !url->isFile()) {
        return std::nullopt;
    }
    return QString::fromStdString(url->path());
}

}  // namespace

// The result is in screen coordinates, as the dialogs and the panel are placed on the screen and
// not inside the view. Without a view the grid's window is used.
QRectF MyImageGrid::placementRect(QWidget* view) const {
    const QWidget* area = view != nullptr ? view : window();
    return QRectF(area->mapToGlobal(QPoint(0, 0)), QSizeF(area->size()));
}

bool MyImageGrid::confirmDelete(const QRectF& rect, const std::optional<QString>& name) {
    return DeleteDialog::displayDeleteWideMessageFile(
               rect, true, kit::KitStrings::localized("STR_dialog_delete"), name, window()) != 0;
}

// The epoch must be read before the confirmation opens, since the dialog's event loop is where a
// camera load or a reconnection can raise it. Reading it afterwards would compare the new value
// with itself.
bool MyImageGrid::cameraChangedSince(uint64_t epoch, const QRectF& rect) {
    if (cameraEpoch_.load() == epoch) {
        return false;
    }
    // Camera files are found again by their path alone, which another camera may also have.
    platform::Log::line("MyImageGrid: the camera changed while the delete was asked; nothing deleted");
    kit::WarningDialog::displayWaringWideMessageFile(
        rect, true, kit::KitStrings::localized("STR_Delete_Camera_Changed"), std::nullopt, window());
    return true;
}

// The field is set before the handler runs, so a handler that calls isDeleteBusy() sees the new
// state.
void MyImageGrid::setDeleteBusy(bool busy) {
    deleteBusy_ = busy;
    if (deleteStateHandler_) {
        deleteStateHandler_(busy);
    }
}

void MyImageGrid::endDeleting() {
    // Read before the job is dropped. When nothing was running, the host's handler and the panel
    // are not bothered.
    const bool wasBusy = deleteBusy_ || deleteJob_ != nullptr;
    deleteJob_.reset();
    // A pause already scheduled cannot be taken back, but it holds the old serial and does nothing
    // when it fires.
    ++deleteJobSerial_;
    refreshPending_ = false;
    if (wasBusy) {
        setDeleteBusy(false);
        if (maskdlg_) {
            maskdlg_->setComplete();
        }
    }
}

void MyImageGrid::showProgressDlgRect(const std::string& fileURL, const QRectF& rect) {
    // The panel is made once and reused. After this call maskdlg_ is not null, which
    // deleteSelectedFiles and runCameraDeleteStep rely on when they set the progress without a
    // test.
    if (!maskdlg_) {
        maskdlg_ = std::make_unique<kit::MaskController>(window());
    }
    maskdlg_->showWindow();
    maskdlg_->setupDlgFrame(kDeletePanelType, rect);
    maskdlg_->setOutputFile(fileURL.empty() ? QUrl() : QUrl(QString::fromStdString(fileURL)));
}

void MyImageGrid::removeCellItem(MyImageItem* cell) {
    const auto it = std::find(cells_.begin(), cells_.end(), cell);
    // A cell that is not in cells_ is left untouched, so a second removal of the same cell has no
    // effect. Callers must therefore remove a cell before they replace cells_.
    if (it == cells_.end()) {
        return;
    }
    cells_.erase(it);
    extractCells_.erase(std::remove(extractCells_.begin(), extractCells_.end(), cell),
                        extractCells_.end());
    // A removed cell leaves the selection; the current one passes to the first selected left.
    selectedCells_.erase(std::remove(selectedCells_.begin(), selectedCells_.end(), cell),
                         selectedCells_.end());
    if (selectedCell_ == cell) {
        selectedCell_ = selectedCells_.empty() ? nullptr : selectedCells_.front();
    }
    if (lastCell_ == cell) {
        lastCell_ = nullptr;
    }
    cell->hide();
    // The object lives on until the event loop gets to it, so a handler of this cell still on the
    // stack can return. The lists above have already let go of it.
    cell->deleteLater();
    setNeedsLayout();
}

// Closes the gap that one deleted file leaves: after deleting 4, cells 5 and 6 become 4 and 5, and
// lower ones stay. Only one deletion is handled per call, so for several files the order of calls
// matters.
void MyImageGrid::renumberDcfIdx(int32_t deleted) {
    for (MyImageItem* cell : cells_) {
        const int32_t index = cameraIndex(cell);
        if (index > deleted) {
            platform::Dictionary info = *cell->info()->filePathInfo();
            info.set(QFFileInfoIndexKey, static_cast<int64_t>(index) - 1);
            cell->info()->setFilePathInfo(std::move(info));
        }
    }
    rebuildExtractCells();
}

void MyImageGrid::deleteCurrentFile(QWidget* view) {
    // This pointer is good only until the confirmation opens; afterwards the cell is looked up
    // again by its identity.
    MyImageItem* cell = selectedCell_;
    if (cell == nullptr || deleteBusy_) {
        return;
    }
    const QRectF rect = placementRect(view);
    const FileIdentity file = identityOf(cell);
    const uint64_t epoch = cameraEpoch_.load();
    if (!confirmDelete(rect, QString::fromStdString(cell->info()->fileName()))) {
        return;
    }
    if (file.camera && cameraChangedSince(epoch, rect)) {
        return;
    }
    cell = cellOf(cells_, file);
    // The busy state is tested a second time because another delete may have started from within
    // the dialog's event loop.
    if (cell == nullptr || deleteBusy_) {
        platform::Log::line("MyImageGrid: the file to delete left the grid while it was asked");
        return;
    }
    showProgressDlgRect(cell->getURL(), rect);
    if (isCameraCell(cell)) {
        const int32_t index = cameraIndex(cell);
        if (wifi_ && index >= 0) {
            wifi_->WiFiDeleteFilesNum(&index, 1);
        }
        if (index >= 0) {
            // The deleted cell is still in the grid here and keeps its own index, as only higher
            // ones move down. It leaves in finishCurrentDelete after the pause.
            renumberDcfIdx(index);
        }
        setDeleteBusy(true);
        // endDeleting raises the serial, so a load started during the pause cancels both the
        // removal and the list request below.
        const uint64_t serial = ++deleteJobSerial_;
        // The camera's time to delete before the next file is opened from it.
        platform::MainQueue::after(currentPause_, [guard = QPointer<MyImageGrid>(this),
                                                   cell = QPointer<MyImageItem>(cell), serial] {
            if (guard && guard->deleteJobSerial_ == serial) {
                guard->finishCurrentDelete(cell);
                guard->refreshCameraList();
            }
        });
        return;
    }
    const std::optional<QString> path = localPath(cell);
    // One path was given, so an empty result means that the file did not move. The cell then stays
    // in the grid.
    if (!path || kit::Trash::move({*path}).isEmpty()) {
        kit::WarningDialog::displayWaringWideMessageFile(
            rect, true, kit::KitStrings::localized("STR_Trash_Failed"),
            QString::fromStdString(cell->info()->fileName()), window());
        if (maskdlg_) {
            maskdlg_->setComplete();
        }
        return;
    }
    finishCurrentDelete(cell);
}

void MyImageGrid::finishCurrentDelete(MyImageItem* cell) {
    // The cell may have left the grid during the pause, so it is checked against cells_ before
    // use.
    if (cell != nullptr && std::find(cells_.begin(), cells_.end(), cell) != cells_.end()) {
        // The count and the position are taken before the removal, since both change with it.
        const int64_t shown = numberOfFiles();
        const int64_t i = indexOfShown(cell);
        removeCellItem(cell);
        if (i != kNotFound && numberOfFiles() > 0) {
            // The file after the deleted one becomes current, or the one before it at the end.
            // With 5 shown, deleting position 2 selects 2 again, now the next file, while deleting
            // position 4 selects 3.
            setSelectedFileIndex(i + 1 >= shown ? i - 1 : i);
        } else if (numberOfFiles() == 0) {
            clearSelection();
            selectedCell_ = nullptr;
        }
        updateLayout();
        notifyCellsCount();
    }
    if (maskdlg_) {
        maskdlg_->setComplete();
    }
}

void MyImageGrid::deleteSelectedFiles(QWidget* view, int64_t device) {
    // Clears a cancel left from an earlier delete, which would otherwise end this one before its
    // first request.
    bCancelDel_ = false;
    if (selectedCells_.empty() || deleteBusy_) {
        return;
    }
    const QRectF rect = placementRect(view);
    MyImageItem* current = selectedCell_ != nullptr ? selectedCell_ : selectedCells_.front();
    const bool single = selectedCells_.size() == 1;
    const FileIdentity currentFile = identityOf(current);
    std::vector<FileIdentity> files;
    bool cameraFiles = false;
    for (const MyImageItem* cell : selectedCells_) {
        // Identities are stored instead of pointers, because the selection and its cells may be
        // gone when the dialog returns.
        files.push_back(identityOf(cell));
        cameraFiles = cameraFiles || files.back().camera;
    }
    const uint64_t epoch = cameraEpoch_.load();
    if (!confirmDelete(rect, single ? std::optional<QString>(
                                          QString::fromStdString(current->info()->fileName()))
                                    : std::nullopt)) {
        return;
    }
    if (cameraFiles && cameraChangedSince(epoch, rect)) {
        return;
    }
    // Only the confirmed files that the grid still shows; the rest went while it was asked.
    std::vector<MyImageItem*> confirmed;
    for (const FileIdentity& file : files) {
        if (MyImageItem* cell = cellOf(cells_, file)) {
            confirmed.push_back(cell);
        }
    }
    if (confirmed.size() < files.size()) {
        platform::Log::format("MyImageGrid: %zu of the files to delete left the grid meanwhile",
                              files.size() - confirmed.size());
    }
    if (confirmed.empty() || deleteBusy_) {
        return;
    }
    // Searched among the confirmed cells only, so a current cell outside the selection is not
    // taken; the first confirmed one stands in for it.
    current = cellOf(confirmed, currentFile);
    if (current == nullptr) {
        current = confirmed.front();
    }
    showProgressDlgRect(single ? current->getURL() : std::string(), rect);
    if (!isCameraCell(current)) {
        trashCells(confirmed);
        // The selection is emptied even when some files could not be moved; their cells stay in
        // the grid, unselected.
        endSelectionDelete();
        return;
    }
    // Highest index first: a delete then never moves an index still to be sent.
    std::vector<std::pair<int32_t, MyImageItem*>> targets;
    for (MyImageItem* cell : confirmed) {
        const int32_t index = cameraIndex(cell);
        if (isCameraCell(cell) && index >= 0) {
            targets.emplace_back(index, cell);
        }
    }
    std::sort(targets.begin(), targets.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    auto job = std::make_unique<CameraDeleteJob>();
    // With 120 files the 410 gets 120 requests of one index, while other cameras get three, of 50,
    // 50 and 20.
    const size_t batch = device == 410 ? 1 : kMaxDeleteBatch;
    for (size_t i = 0; i < targets.size(); i += batch) {
        CameraDeleteJob::Request request;
        for (size_t j = i; j < std::min(targets.size(), i + batch); ++j) {
            request.indexes.push_back(targets[j].first);
            request.cells.emplace_back(targets[j].second);
        }
        job->requests.push_back(std::move(request));
    }
    job->total = targets.size();
    job->serial = ++deleteJobSerial_;
    deleteJob_ = std::move(job);
    setDeleteBusy(true);
    maskdlg_->setProgress(0);
    // The first request goes out at once. With no usable index the job has no requests, and this
    // call ends it without dividing by a total of zero.
    runCameraDeleteStep(deleteJobSerial_);
}

void MyImageGrid::endSelectionDelete() {
    clearSelection();
    selectedCell_ = nullptr;
    updateLayout();
    notifyCellsCount();
    if (maskdlg_) {
        maskdlg_->setComplete();
    }
}

// Sends one request, then schedules itself for the next. The end is noticed on the call after the
// last request, so the camera also has its pause before the list is read again.
void MyImageGrid::runCameraDeleteStep(uint64_t serial) {
    if (!deleteJob_ || deleteJob_->serial != serial) {
        return;
    }
    CameraDeleteJob& job = *deleteJob_;
    // A cancel takes effect between requests: what has been sent stays deleted, and the cells of
    // unsent requests remain in the grid.
    if (job.next == job.requests.size() || bCancelDel_) {
        // This frees the job that the reference above points to, so nothing may use it afterwards.
        finishCameraDelete();
        return;
    }
    const CameraDeleteJob::Request& request = job.requests[job.next++];
    for (const QPointer<MyImageItem>& cell : request.cells) {
        // A cell may have been destroyed during an earlier pause; its index is still sent with the
        // request.
        if (cell) {
            removeCellItem(cell);
        }
    }
    if (wifi_) {
        wifi_->WiFiDeleteFilesNum(request.indexes.data(),
                                  static_cast<int32_t>(request.indexes.size()));
    }
    for (int32_t index : request.indexes) {
        // Correct only because the indexes fall. After deleting 9 and then 5, a cell at 10 goes to
        // 9 and then 8. The other way round it would go to 9 and stay there, as 9 is not above 9.
        renumberDcfIdx(index);  // provisional: the camera's list is read again at the end
    }
    job.done += request.indexes.size();
    // For 120 files in batches of 50 the panel gets about 0.42, then 0.83, then 1.
    const double progress = static_cast<double>(job.done) / static_cast<double>(job.total);
    maskdlg_->setProgress(progress);
    if (deleteStepHook_) {
        deleteStepHook_(DeleteStep{request.indexes, progress});
    }
    platform::MainQueue::after(selectionPause_, [guard = QPointer<MyImageGrid>(this), serial] {
        if (guard) {
            guard->runCameraDeleteStep(serial);
        }
    });
}

// Reached both at the normal end and after a cancel. The busy state stays on until the new list is
// applied, because the indexes are provisional until then.
void MyImageGrid::finishCameraDelete() {
    deleteJob_.reset();
    endSelectionDelete();
    refreshCameraList();
}

void MyImageGrid::refreshCameraList() {
    if (!wifi_ || modeGrid_ != 1) {
        // No camera list can be expected here, so the busy state has to end now.
        setDeleteBusy(false);
        return;
    }
    // Set before the request, so that applyCameraList treats the next list as a refresh and not as
    // a new load, which would clear every cell.
    refreshPending_ = true;
    wifi_->WiFiGetFiles();
}

// Merges the list into the existing cells by path. With cells a, b, c and a list of a, c, d, the
// cells of a and c take their new entries, d gets a new cell and b is removed.
void MyImageGrid::applyCameraRefresh(const std::vector<platform::Dictionary>* list) {
    refreshPending_ = false;
    std::map<std::string, MyImageItem*> byPath;
    for (MyImageItem* cell : cells_) {
        const platform::Value* path = cell->info()->filePathInfo()
                                          ? cell->info()->filePathInfo()->find(QFFileInfoPathKey)
                                          : nullptr;
        if (path != nullptr) {
            byPath.emplace(path->toString(), cell);
        }
    }
    // The camera's list decides: its files in its order and numbering; a file whose delete the
    // camera did not carry out comes back, one that is gone leaves.
    std::vector<MyImageItem*> kept;
    std::set<int64_t> indexes;
    for (size_t i = 0; list != nullptr && i < list->size() && kept.size() < kMaxCameraFiles; ++i) {
        const platform::Dictionary& entry = (*list)[i];
        const platform::Value* index = entry.find(QFFileInfoIndexKey);
        const platform::Value* path = entry.find(QFFileInfoPathKey);
        // The insert stands last, so an entry rejected for lacking a path does not use up its
        // index.
        if (index == nullptr || !index->isNumber() || index->toInt(-1) < 0 || path == nullptr ||
            !indexes.insert(index->toInt()).second) {
            continue;
        }
        const auto it = byPath.find(path->toString());
        if (it != byPath.end()) {
            // The cell object is reused, so it needs no new thumbnail request; only its entry,
            // with the new index, is replaced.
            it->second->info()->setFilePathInfo(entry);
            kept.push_back(it->second);
            // What is left in the map after the loop is exactly what the list did not name.
            byPath.erase(it);
        } else if (MyImageItem* cell = makeCameraCell(entry)) {
            kept.push_back(cell);
        }
    }
    if (!byPath.empty()) {
        platform::Log::format("MyImageGrid: %zu cells no longer on the camera", byPath.size());
    }
    // Has to run before cells_ is replaced: removeCellItem ignores cells not in cells_, so
    // afterwards these would stay in the selection and never be freed.
    for (const auto& [path, cell] : byPath) {
        removeCellItem(cell);
    }
    cells_ = std::move(kept);
    requestThumbnails();  // for files that came back
    rebuildExtractCells();
    updateLayout();
    notifyCellsCount();
    setDeleteBusy(false);
}

void MyImageGrid::trashCells(const std::vector<MyImageItem*>& cells) {
    QStringList paths;
    std::vector<std::pair<MyImageItem*, QString>> local;
    for (MyImageItem* cell : cells) {
        if (const std::optional<QString> path = localPath(cell)) {
            paths << *path;
            local.emplace_back(cell, *path);
        }
    }
    // All paths go in one call, and the result names those that moved, so success is judged file
    // by file and not for the whole batch.
    const QStringList moved = kit::Trash::move(paths);
    QStringList kept;
    for (const auto& [cell, path] : local) {
        if (moved.contains(path)) {
            removeCellItem(cell);
        } else {
            kept << QString::fromStdString(cell->info()->fileName());
        }
    }
    if (!kept.isEmpty()) {
        kit::WarningDialog::displayWaringWideMessageFile(
            placementRect(nullptr), true, kit::KitStrings::localized("STR_Trash_Failed"),
            kept.join(", "), window());
    }
}
