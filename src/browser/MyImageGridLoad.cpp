// The grid's loads: a local folder listed and decoded on the worker, one main-queue step per
// ready file; the adding of one new file; clearing; the cut of camera thumbnails.

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <system_error>

#include "browser/MyImageGrid.h"
#include "camera/files/MyFileManager.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFFileManager.h"
#include "camera/files/QFURL.h"
#include "camera/interface/WiFiInterface.h"
#include "platform/FileURL.h"
#include "platform/MainQueue.h"

namespace {

const QString kLocalFont = "NotoSansCJKtc-Regular";
const QString kAddedFont = "ArialMT";
constexpr double kFontSize = 9;
constexpr int64_t kLocalDevice = 2;
constexpr int kCropWidth = 160;
constexpr int kCropHeight = 80;

QFSize toQFSize(QSizeF size) {
    return QFSize{size.width(), size.height()};
}

// A BGRA buffer seen as a QImage without a copy (little-endian BGRA is ARGB32).
QImage imageOver(const platform::PixelBuffer::ScopedLock& lock, const platform::PixelBuffer& b) {
    return QImage(lock.data(), b.width(), b.height(), static_cast<qsizetype>(b.bytesPerRow()),
                  QImage::Format_ARGB32);
}

}  // namespace

void MyImageGrid::setListingStepHookForTesting(std::function<void(size_t)> hook) {
    listingStepHook_ = std::move(hook);
}

MyImageItem* MyImageGrid::makeCell(std::shared_ptr<MyFileInfo> info, const QString& font) {
    MyImageItem* cell = MyImageItem::imageItemWithContentsOfURLFrameFontSizeThumbsize(
        std::move(info), cellSize_, font, kFontSize, cellMaxSize_, this);
    cell->setDelegate(this);
    cell->installEventFilter(this);
    return cell;
}

void MyImageGrid::appendCell(MyImageItem* cell) {
    cells_.push_back(cell);
    if (IsExpectCell(cell)) {
        extractCells_.push_back(cell);
    } else {
        cell->setVisible(false);
    }
    setNeedsLayout();
}

void MyImageGrid::loadContentsOfURL(const std::string& folderURL, int64_t serial,
                                    Completion fileInfoCompletion, Completion thumbnailCompletion) {
    modeGrid_ = 0;
    currentID_ = serial;
    const uint64_t generation = generation_.fetch_add(1) + 1;
    endDeleting();
    clearCells();
    if (wifi_) {
        wifi_->WiFiCancelThumbnail(true);
    }
    pendingThumbnails_.clear();
    thumbnailsInFlight_ = 0;
    worker_->async([this, guard = QPointer<MyImageGrid>(this), folderURL, generation,
                    hook = listingStepHook_, thumbSize = toQFSize(cellMaxSize_),
                    fileInfoCompletion = std::move(fileInfoCompletion),
                    thumbnailCompletion = std::move(thumbnailCompletion)] {
        std::optional<QFFileManager::FileInfoList> list;
        if (auto manager = QFFileManager::fileManagerWithURLDevice(folderURL, kLocalDevice)) {
            list = manager->fileInfoList();
        }
        if (list) {
            QFFileManager::sortByLastUpdate(*list);
            for (size_t i = 0; i < list->size(); ++i) {
                if (hook) {
                    hook(i);
                }
                if (!isCurrent(generation)) {
                    continue;  // overtaken: walk on without decoding
                }
                const std::string url = (*list)[i][QFFileInfoURLKey].toString();
                std::shared_ptr<MyFileInfo> info = MyFileManager::getFileInfo(url);
                if (!info) {
                    continue;
                }
                info->setImage(MyFileManager::getFileImage(url, thumbSize));
                platform::MainQueue::async([guard, generation, info = std::move(info)]() mutable {
                    if (guard) {
                        guard->applyLocalFile(generation, ReadyFile{std::move(info)});
                    }
                });
            }
        }
        platform::MainQueue::async([guard, generation, fileInfoCompletion, thumbnailCompletion] {
            if (guard) {
                guard->finishLocalLoad(generation, fileInfoCompletion);
            }
            if (thumbnailCompletion) {
                thumbnailCompletion();
            }
            if (guard) {
                guard->notifyThumbnail();  // every local load ends with it, current or not
            }
        });
    });
}

void MyImageGrid::applyLocalFile(uint64_t generation, ReadyFile file) {
    if (!isCurrent(generation) || modeGrid_ != 0) {
        return;
    }
    appendCell(makeCell(std::move(file.info), kLocalFont));
}

void MyImageGrid::finishLocalLoad(uint64_t generation, const Completion& fileInfoCompletion) {
    if (!isCurrent(generation) || modeGrid_ != 0) {
        return;
    }
    if (fileInfoCompletion) {
        fileInfoCompletion();
    }
    update();
    setNeedsLayout();  // also an empty folder gets its one row
    notifyCellsCount();
    if (selectedCell_ == nullptr && !cells_.empty()) {
        selectedItem(cells_.front());  // the oldest file, even when the filter hides it
        // An earlier layout of the load, without a current cell, may have left the view at the
        // last row: the layout to come shows the chosen cell.
        showCurrentAfterLayout_ = true;
    }
}

void MyImageGrid::clearCells() {
    for (MyImageItem* cell : cells_) {
        cell->hide();
        cell->deleteLater();  // a cell may be the sender of the event that led here
    }
    cells_.clear();
    extractCells_.clear();
    selectedCell_ = nullptr;
    selectedCells_.clear();
}

void MyImageGrid::removeCell(const std::string& fileURL) {
    const auto it = std::find_if(cells_.begin(), cells_.end(),
                                 [&](const MyImageItem* c) { return c->getURL() == fileURL; });
    if (it != cells_.end()) {
        removeCellItem(*it);
    }
}

void MyImageGrid::addThumbnail(const std::string& urlOrPath) {
    // Senders announce a file URL or a plain path; cells hold the file URL the listing makes.
    const std::optional<std::string> url = platform::FileURL::normalized(urlOrPath);
    const std::string fileURL = url.value_or(urlOrPath);
    removeCell(fileURL);
    if (!url) {
        return;
    }
    const std::string local = platform::FileURL::toPath(fileURL).value_or(std::string());
    const std::filesystem::path path(local);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || std::filesystem::is_directory(status)) {
        return;
    }
    const std::string extension = QFURL::lowercased(QFURL::pathExtension(local));
    if (extension != "jpeg" && extension != "jpg" && extension != "mp4" && extension != "png") {
        return;
    }
    // Both the date and the size must be readable.
    (void)std::filesystem::last_write_time(path, error);
    if (error) {
        return;
    }
    (void)std::filesystem::file_size(path, error);
    if (error) {
        return;
    }
    const uint64_t generation = generation_.load();
    platform::MainQueue::async([guard = QPointer<MyImageGrid>(this), fileURL, generation] {
        // A file of the folder that was shown when it was announced, not of a later source.
        if (!guard || !guard->isCurrent(generation)) {
            return;
        }
        std::shared_ptr<MyFileInfo> info = MyFileManager::getFileInfo(fileURL);
        if (!info) {
            return;
        }
        const QSizeF backing = guard->cellSize_ * guard->devicePixelRatioF();
        info->setImage(MyFileManager::getFileImage(fileURL, toQFSize(backing)));
        guard->appendCell(guard->makeCell(std::move(info), kAddedFont));
    });
}

void MyImageGrid::addMovieIcon(MyImageItem* cell, platform::PixelBufferRef thumbnail) {
    if (cell != nullptr && cell->info()) {
        cell->info()->setImage(std::move(thumbnail));
        cell->update();
    }
}

platform::PixelBufferRef MyImageGrid::cropImage(const platform::PixelBufferRef& image) {
    platform::PixelBufferRef out = platform::PixelBuffer::create(kCropWidth, kCropHeight);
    platform::PixelBuffer::ScopedLock target(out);
    QImage canvas = imageOver(target, *out);
    canvas.fill(Qt::transparent);
    if (!image) {
        return out;
    }
    platform::PixelBuffer::ScopedLock source(image);
    if (source.data() == nullptr) {
        return out;
    }
    const QImage picture = imageOver(source, *image);
    QPainter p(&canvas);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(
        QPointF(-(image->width() - kCropWidth) / 2.0, -(image->height() - kCropHeight) / 2.0),
        picture);
    return out;
}
