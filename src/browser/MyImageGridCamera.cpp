// The grid's camera load: the mode and list commands, cells for the list the link sends, and
// each thumbnail as it arrives.

#include <set>

#include "browser/MyImageGrid.h"
#include "browser/MyImageGridPlaybackSink.h"
#include "camera/files/MyFileManager.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/interface/WiFiInterface.h"
#include "camera/interface/WifiSeqCmd.h"
#include "platform/Log.h"

namespace {

// Turns a camera connection into grid cells and fills them with pictures as they arrive. A load
// start raises the generation and gives it to a new sink; the list and thumbnail steps compare
// that number first, so answers for an earlier load are ignored. Each accepted list entry becomes
// a cell plus a numbered request in a queue. Requests leave the queue only while the window has
// room, and each recognised answer frees a place and pulls the next one.
const QString kCameraFont = "ArialMT";
constexpr double kFontSize = 9;
constexpr double kCommandWait = 0.5;
// The value under this key is the request number, not a cell pointer, so an answer for a cell
// deleted meanwhile can be recognised without touching freed memory.
constexpr const char* kImageItemKey = "ImageItem";

// The type filter matters for the 420 alone: filter 2 gives mode 4, filters 0 and 1 give 5, while
// a 410 gets 2 whatever the filter.
int64_t cameraModeFor(int64_t device, int64_t typeFilter) {
    if (device == 420) {
        return typeFilter == 2 ? 4 : 5;
    }
    return 2;
}

}  // namespace

void MyImageGrid::startLoadContentsFromWifi(std::shared_ptr<WiFiInterface> wifi, int64_t device) {
    modeGrid_ = 1;
    cameraEpoch_.fetch_add(1);
    const uint64_t generation = generation_.fetch_add(1) + 1;
    // Must come before the new list can arrive: it clears refreshPending_, which would otherwise
    // send that list to applyCameraRefresh, and it stops delayed delete steps from reaching the
    // new link.
    endDeleting();
    wifi_ = std::move(wifi);
    playbackSink_ = std::make_shared<MyImageGridPlaybackSink>(this, generation);
    if (!wifi_) {
        return;
    }
    // The sink is set before any command is queued, so the list has a receiver when it comes.
    wifi_->setDelegatePb(playbackSink_);
    wifi_->WifiAddSequenceCommandParam1Param2SuffixWait(
        WifiSeqCmdSetCameraMode, cameraModeFor(device, extractFileType_), 0, kCommandWait);
    wifi_->WifiAddSequenceCommandParam1Param2SuffixWait(WifiSeqCmdGetFiles, 0, 0, kCommandWait);
    wifi_->WifiStartSequenceCommand();
}

void MyImageGrid::applyCameraList(uint64_t generation,
                                  const std::vector<platform::Dictionary>* list) {
    if (!isCurrent(generation) || modeGrid_ != 1) {
        return;  // a list that comes after a switch to a folder changes nothing
    }
    if (refreshPending_) {
        applyCameraRefresh(list);
        return;
    }
    loadContentsFromWifi(list);
}

void MyImageGrid::loadContentsFromWifi(const std::vector<platform::Dictionary>* list) {
    clearCells();
    requestedCells_.clear();
    pendingThumbnails_.clear();
    thumbnailsInFlight_ = 0;
    if (wifi_) {
        wifi_->WiFiCancelThumbnail(false);
    }
    std::set<int64_t> indexes;
    size_t dropped = 0;
    const size_t entries = list != nullptr ? list->size() : 0;
    for (size_t i = 0; i < entries; ++i) {
        const platform::Dictionary& entry = (*list)[i];
        // Camera files are named by their index in deletes: only usable, unique ones are kept.
        const platform::Value* index = entry.find(QFFileInfoIndexKey);
        // The insert stands last so that only a usable index is recorded. With indexes 3, 5, 3 the
        // first two entries stay and the third is dropped.
        if (index == nullptr || !index->isNumber() || index->toInt(-1) < 0 ||
            !indexes.insert(index->toInt()).second) {
            ++dropped;
            continue;
        }
        if (cells_.size() == kMaxCameraFiles) {
            platform::Log::format("MyImageGrid: camera list cut at %zu of %zu files",
                                  kMaxCameraFiles, entries);
            break;
        }
        MyImageItem* cell = makeCameraCell(entry);
        if (cell == nullptr) {
            ++dropped;
            continue;
        }
        appendCell(cell);
    }
    requestThumbnails();
    if (dropped > 0) {
        platform::Log::format("MyImageGrid: %zu camera list entries without a usable index dropped",
                              dropped);
    }
    update();
    setNeedsLayout();
    notifyCellsCount();
    // A current cell that is already set is left alone; otherwise the first cell becomes current.
    if (selectedCell_ == nullptr && !cells_.empty()) {
        selectedItem(cells_.front());
    }
    // Without cells no thumbnail answer will ever come to report completion, so it is reported
    // here.
    if (cells_.empty()) {
        notifyThumbnail();
    }
}

MyImageItem* MyImageGrid::makeCameraCell(const platform::Dictionary& entry) {
    std::shared_ptr<MyFileInfo> info = MyFileManager::makeFileInfo(entry);
    if (!info) {
        return nullptr;
    }
    MyImageItem* cell = makeCell(std::move(info), kCameraFont);
    // Numbers run on across loads and are not reset, so a number names one request for the grid's
    // lifetime.
    const int64_t request = nextRequest_++;
    requestedCells_[request] = cell;
    pendingThumbnails_.emplace_back(request, entry);
    lastCell_ = cell;
    return cell;
}

void MyImageGrid::requestThumbnails() {
    while (wifi_ && thumbnailsInFlight_ < kThumbnailWindow && !pendingThumbnails_.empty()) {
        auto [request, entry] = std::move(pendingThumbnails_.front());
        pendingThumbnails_.pop_front();
        ++thumbnailsInFlight_;
        wifi_->WiFiGetThumbnailSizeUserInfo(std::move(entry),
                                            QFSize{cellMaxSize_.width(), cellMaxSize_.height()},
                                            platform::Dictionary{{kImageItemKey, request}});
    }
}

void MyImageGrid::applyCameraThumbnail(uint64_t generation, const platform::PixelBufferRef& image,
                                       const platform::Dictionary& userInfo) {
    if (!isCurrent(generation) || modeGrid_ != 1) {
        return;
    }
    const platform::Value* request = userInfo.find(kImageItemKey);
    // A missing or non-matching number finds nothing, because numbers start at 0 and the fallback
    // is -1. An answer given twice also ends here, since the first one erased its entry, and so
    // the in-flight count drops once per request.
    const auto it =
        request != nullptr ? requestedCells_.find(request->toInt(-1)) : requestedCells_.end();
    if (it == requestedCells_.end()) {
        return;
    }
    // One answer fewer out: the next queued request may go.
    thumbnailsInFlight_ -= thumbnailsInFlight_ > 0 ? 1 : 0;
    requestThumbnails();
    // The cell was deleted while its request was out. Its place in the window has already been
    // passed on above, so the queue cannot stall on removed cells.
    if (!it->second) {
        requestedCells_.erase(it);
        return;
    }
    MyImageItem* cell = it->second;
    requestedCells_.erase(it);
    // An oversized picture from the camera counts as a failed fetch.
    const bool usable =
        image && image->width() <= kMaxThumbnailSide && image->height() <= kMaxThumbnailSide;
    const platform::Value* imageType =
        cell->info()->filePathInfo() ? cell->info()->filePathInfo()->find(QFFileInfoImgTypeKey)
                                     : nullptr;
    // Image type 1 keeps the whole picture; the others, and entries without a type, are cropped.
    const bool uncut = imageType != nullptr && imageType->toInt() == 1;
    addMovieIcon(cell, uncut ? (usable ? image : nullptr) : cropImage(usable ? image : nullptr));
    if (cell == lastCell_) {
        notifyThumbnail();
    }
}
