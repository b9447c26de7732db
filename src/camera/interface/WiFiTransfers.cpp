/*
 * Fetches the camera's files, pictures and lens calibration over HTTP and hands the results to the
 * application's delegates. The operations post tasks to the facade's queue, where a URL is built
 * for the connected product. Lists, thumbnails and calibration are fetched inside the task;
 * screennail and file downloads go to the shared downloader, whose callbacks return to the queue
 * through the gate. Thumbnail, screennail and download tasks stop the heartbeat first, so their
 * later ways out must start it again.
 */
#include "camera/interface/WiFiTransfers.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "camera/files/QFFileDownloader.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFFileManager.h"
#include "camera/files/QFHTTPClient.h"
#include "camera/files/QFJpegDecoder.h"
#include "camera/interface/WiFiCallbacks.h"
#include "camera/interface/WiFiCameraURLs.h"
#include "camera/interface/WiFiInterface.h"
#include "camera/interface/WiFiLinkContext.h"
#include "camera/interface/WiFiLinkSettings.h"
#include "camera/interface/WiFiNotifications.h"
#include "camera/liveview/LVC.h"
#include "platform/Log.h"

using namespace std::chrono_literals;
using platform::Dictionary;
using platform::Value;

namespace {

constexpr auto kStopCommandLead = 2000ms;
constexpr auto kHttpIdleTimeout = 5000ms;
constexpr uint64_t kMaxDocumentBytes = 1'000'000;

// The camera's small documents: playback commands and the lens calibration.
QFHTTPClient::Options documentOptions() {
    QFHTTPClient::Options options;
    options.idleTimeout = WiFiLinkSettings::scaled(kHttpIdleTimeout);
    options.maxBodyBytes = kMaxDocumentBytes;
    return options;
}

// The file manager's device for a product: the single-lens cameras by their own number, every
// other as the dual-lens camera.
int64_t managerDevice(int64_t product) {
    return product == 0 || product == 1 ? product : 2;
}

// The list at url, oldest first; empty when it cannot be read.
std::vector<Dictionary> sortedFileList(const std::optional<QFURL>& url, int64_t device) {
    std::vector<Dictionary> list;
    if (url) {
        // A missing manager or list leaves the vector empty, so callers cannot tell a failed read
        // from a camera without files.
        if (auto manager = QFFileManager::fileManagerWithURLDevice(*url, device)) {
            if (auto files = manager->fileInfoList()) {
                list = std::move(*files);
            }
        }
    }
    QFFileManager::sortByLastUpdate(list);
    return list;
}

// Null for empty or undecodable bytes; callers report that null, so the application still gets its
// answer.
platform::PixelBufferRef imageFromJpeg(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size == 0) {
        return nullptr;
    }
    std::string error;
    auto image = QFJpegDecoder::decode(bytes, size, 0, 0, &error);
    if (!image) {
        platform::Log::format("WiFiInterface: screennail is no picture: %s", error.c_str());
    }
    return image;
}

std::string lowercaseExtension(const std::string& path) {
    return QFURL::lowercased(QFURL::pathExtension(path));
}

}  // namespace

WiFiTransfers::WiFiTransfers(WiFiLinkContext& context)
    : context_(context), gate_(std::make_shared<QueueGate>()) {
    gate_->context = &context_;
}

// Closes the gate under its mutex: a downloader thread that is posting finishes first, and a later
// one finds null and drops its task.
WiFiTransfers::~WiFiTransfers() {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    gate_->context = nullptr;
}

// The returned function holds the gate and not this object, so a downloader thread may call it
// after the transfers are gone. The lock covers the post itself, which keeps the destructor
// waiting until it is done.
std::function<void(std::function<void()>)> WiFiTransfers::toQueue() {
    return [gate = gate_](std::function<void()> task) {
        std::lock_guard<std::mutex> lock(gate->mutex);
        if (gate->context != nullptr) {
            gate->context->async(std::move(task));
        }
    };
}

std::optional<QFURL> WiFiTransfers::MakeFileURLPath(const std::string& accessPath) const {
    return WiFiCameraURLs::fileBody(context_.device().product(), accessPath, context_.key());
}

std::optional<QFURL> WiFiTransfers::MakeSCNURLPathIndex(const std::string& path, long index) const {
    return WiFiCameraURLs::screennail(context_.device().product(), path, index, context_.key());
}

// ---------------------------------------------------------------------------------------------
// File lists and thumbnails

void WiFiTransfers::WiFiGetFiles() {
    context_.async([this] { getFiles(); });
}

void WiFiTransfers::getFiles() {
    const int64_t product = context_.device().product();
    const std::vector<Dictionary> list = sortedFileList(
        WiFiCameraURLs::fileList(product, context_.key(), true), managerDevice(product));
    // The lambda takes the list by reference and passes a pointer to it, so reportPb must call it
    // before returning, and the delegate may use the pointer only during the call. An empty list
    // goes out as null.
    context_.reportPb([&](WiFiPlaybackDelegate& d, WiFiInterface* w) {
        d.myWiFiResultWiFiFiles(w, list.empty() ? nullptr : &list);
    });
}

void WiFiTransfers::WiFiGetLastFile() {
    context_.async([this] { getLastFile(); });
}

void WiFiTransfers::getLastFile() {
    const int64_t product = context_.device().product();
    if (product == 0 || product == 1) {
        return;
    }
    const std::vector<Dictionary> list = sortedFileList(WiFiCameraURLs::lastFile(), 2);
    context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
        d.myWiFiResultWiFiLastFile(w, list.empty() ? nullptr : &list.front());
    });
}

// The flag stays set until a call with false. Thumbnail tasks read it as they start: one still
// waiting is dropped, one past the check runs on to its report.
void WiFiTransfers::WiFiCancelThumbnail(bool cancel) {
    thumbnailCancel_ = cancel;
}

void WiFiTransfers::WiFiGetThumbnailSizeUserInfo(Dictionary info, QFSize size,
                                                 Dictionary userInfo) {
    context_.async([this, info = std::move(info), size, userInfo = std::move(userInfo)] {
        _getFileThumbnailSizeUserInfo(info, size, userInfo);
    });
}

void WiFiTransfers::_getFileThumbnailSizeUserInfo(const Dictionary& info, QFSize size,
                                                  const Dictionary& userInfo) {
    // Tested before the heartbeat is stopped, so leaving here needs no restart. A dropped request
    // gets no callback.
    if (thumbnailCancel_) {
        return;
    }
    context_.heartbeatStop();
    context_.setProcess(17);
    const int64_t product = context_.device().product();
    platform::PixelBufferRef image;
    if (auto url = WiFiCameraURLs::fileList(product, context_.key(), false)) {
        if (auto manager = QFFileManager::fileManagerWithURLDevice(*url, managerDevice(product))) {
            image = manager->thumbnailForFileInfoSize(info, size);
        }
    }
    context_.reportPb([&](WiFiPlaybackDelegate& d, WiFiInterface* w) {
        d.myWiFiResultWiFiThumbnailUserInfo(w, image, userInfo);
    });
    context_.heartbeatStart();
}

// ---------------------------------------------------------------------------------------------
// Screennails

void WiFiTransfers::WiFiGetScreennail(Dictionary info) {
    context_.async([this, info = std::move(info)] { _getFileScreennail(info); });
}

// Sends getinfo and then a seek to frame 0. The replies are ignored, so a failed command does not
// stop the sequence.
void WiFiTransfers::sendSeekCommand(const std::string& accessPath) {
    const QFHTTPClient::Options options = documentOptions();
    for (const char* command : {"getinfo", "seek&frame=0"}) {
        if (auto url = WiFiCameraURLs::playback(accessPath, command)) {
            (void)QFHTTPClient::fetch(*url, options);
        }
    }
}

// Pauses, sends stop the given number of times, and pauses again. Both waits run in the calling
// queue task, so the heartbeat restarts only after them.
void WiFiTransfers::sendStopCommand(const std::string& accessPath, int times) {
    const QFHTTPClient::Options options = documentOptions();
    WiFiLinkContext::sleepScaled(kStopCommandLead);
    for (int i = 0; i < times; ++i) {
        if (auto url = WiFiCameraURLs::playback(accessPath, "stop")) {
            (void)QFHTTPClient::fetch(*url, options);
        }
    }
    WiFiLinkContext::sleepScaled(WiFiLinkContext::kRetryDelay);
}

// The size is tested first: at size 0, size - 2 would wrap round, and at size 1, bytes[1] lies
// past the end. The shortest input accepted is FF D8 FF D9. Only the two ends are looked at, so
// the decoder can still refuse the picture.
bool WiFiTransfers::isCompleteJpeg(const uint8_t* bytes, size_t size) {
    return bytes != nullptr && size >= 4 && size <= 10'000'000 && bytes[0] == 0xFF &&
           bytes[1] == 0xD8 && bytes[size - 2] == 0xFF && bytes[size - 1] == 0xD9;
}

void WiFiTransfers::reportScreennail(const platform::PixelBufferRef& image) {
    context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
        d.myWiFiResultWiFiScreennail(w, image);
    });
}

// Takes one of two ways. For product 1 and a file that is not a jpg, the camera seeks to the first
// frame and LVC_OneShot receives it, with notificationPlayBack reporting the picture. Otherwise
// the screennail is downloaded and reported from the completion.
void WiFiTransfers::_getFileScreennail(const Dictionary& info) {
    context_.heartbeatStop();
    // Must come before the one-shot: notificationPlayBack drops frames unless the process is 17.
    context_.setProcess(17);
    const int64_t product = context_.device().product();
    const std::string path = info.get(QFFileInfoPathKey).toString();
    const std::string access = info.get(QFFileInfoAcsPathKey).toString();
    if (lowercaseExtension(path) != "jpg" && product == 1) {
        sendSeekCommand(access);
        const int gaveUp = LVC_OneShot(KT420, &playback_callback, &context_.owner(), 30);
        // A non-zero result from the one-shot makes stop go out twice.
        sendStopCommand(access, gaveUp != 0 ? 2 : 1);
        context_.heartbeatStart();
        return;
    }
    std::optional<QFURL> url;
    if (product == 0) {
        url = MakeSCNURLPathIndex(info.get(QFFileInfoScnPathKey).toString(), 0);
    } else {
        url = MakeSCNURLPathIndex(access, static_cast<long>(info.get(QFFileInfoIndexKey).toInt(0)));
    }
    if (!url) {
        reportScreennail(nullptr);
        context_.heartbeatStart();
        return;
    }
    // The result comes later on the queue, so the heartbeat is restarted in the completion and not
    // after this call.
    QFFileDownloader::sharedDownloader().downloadContentWithURLProgressCompletion(
        *url, {},
        [this](QFDownloadResult, std::shared_ptr<const std::vector<uint8_t>> data) {
            platform::PixelBufferRef image;
            if (data) {
                image = imageFromJpeg(data->data(), data->size());
            }
            reportScreennail(image);
            context_.heartbeatStart();
        },
        toQueue());
}

void WiFiTransfers::notificationPlayBack(const Dictionary& d) {
    if (context_.device().process() != 17) {
        return;
    }
    // A missing or cut-off frame leaves the image null and is still reported.
    const Value::Bytes* buff = d.get(kWiFiKeyBuff).bytes();
    platform::PixelBufferRef image;
    if (buff != nullptr && isCompleteJpeg(buff->data(), buff->size())) {
        image = imageFromJpeg(buff->data(), buff->size());
    }
    reportScreennail(image);
}

// ---------------------------------------------------------------------------------------------
// File downloads

uint64_t WiFiTransfers::WiFiGetFileSourceInfo(std::string localPath, Dictionary info) {
    // Taken before posting, so the caller can match the progress and result callbacks to this
    // download. Numbers start at 1, which leaves 0 to mean no download in fileTransfer_.
    const uint64_t transfer = nextFileTransfer_++;
    context_.async([this, transfer, localPath = std::move(localPath), info = std::move(info)] {
        _getFileBodyFileInfo(transfer, localPath, info);
    });
    return transfer;
}

void WiFiTransfers::_getFileBodyFileInfo(uint64_t transfer, const std::string& localPath,
                                         const Dictionary& info) {
    context_.heartbeatStop();
    context_.setProcess(17);
    const int64_t product = context_.device().product();
    // A negative size becomes 0; cast directly, -1 would turn into the largest 64-bit number.
    const uint64_t listed =
        static_cast<uint64_t>(std::max<int64_t>(0, info.get(QFFileInfoSizeKey).toInt(0)));
    auto url = MakeFileURLPath(info.get(QFFileInfoAcsPathKey).toString());
    if (!url) {
        context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
            d.myWiFiResultWiFiFile(w, transfer, WiFiFileOutcome::Failed);
        });
        context_.heartbeatStart();
        return;
    }
    // Set before the download starts, so a cancel task queued behind this one finds it.
    fileTransfer_ = transfer;
    const auto existing = info.get(WiFiKeepExistingFileKey).toBool()
                              ? platform::AtomicFileWriter::Existing::Keep
                              : platform::AtomicFileWriter::Existing::Replace;
    QFFileDownloader::sharedDownloader().downloadContentWithURLSaveToPathProgressCompletion(
        *url, localPath,
        [this, transfer, product, listed](uint64_t received, int64_t total) {
            // Products 0 and 2 use the downloader's total, with a negative one turned into 0;
            // others use the listed size. With 5000 listed and a total of -1, product 1 reports
            // 5000 and product 2 reports 0.
            const uint64_t expected = product == 0 || product == 2
                                          ? static_cast<uint64_t>(std::max<int64_t>(0, total))
                                          : listed;
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiFileNotifyTotal(w, transfer, received, expected);
            });
        },
        [this, transfer](QFDownloadResult result) {
            // Clears only its own number. If download 5 has started before the result of 4 is
            // handled, fileTransfer_ holds 5 and must keep it, or WiFiGetFileCancel would do
            // nothing for 5.
            if (fileTransfer_ == transfer) {
                fileTransfer_ = 0;
            }
            const WiFiFileOutcome outcome =
                result == QFDownloadResult::Success     ? WiFiFileOutcome::Completed
                : result == QFDownloadResult::Cancelled ? WiFiFileOutcome::Cancelled
                                                        : WiFiFileOutcome::Failed;
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiFile(w, transfer, outcome);
            });
            context_.heartbeatStart();
        },
        toQueue(), existing);
}

void WiFiTransfers::WiFiGetFileCancel() {
    context_.async([this] {
        // Only a file download is cancelled; the downloader's result then reports it.
        if (fileTransfer_ != 0) {
            QFFileDownloader::sharedDownloader().cancel();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Lens calibration

void WiFiTransfers::WifiGetLensCalib() {
    context_.async([this] { _getLensCalibration(); });
}

// Only a calibration that was fetched and parsed is reported; the earlier returns end without a
// callback.
void WiFiTransfers::_getLensCalibration() {
    if (context_.device().product() != 2) {
        return;
    }
    // Cleared before the fetch, so a failed one leaves 0 here and not the value of an earlier
    // reading.
    calib_.Yaw.deno = 0;
    auto url = WiFiCameraURLs::lensCalibration();
    if (!url) {
        return;
    }
    std::string error;
    auto body = QFHTTPClient::fetch(*url, documentOptions(), &error);
    if (!body) {
        platform::Log::format("WiFiInterface: lens calibration not read: %s", error.c_str());
        return;
    }
    std::string missing;
    if (!WiFiLensCalibration::parse(body->data(), body->size(), calib_, &error, &missing)) {
        platform::Log::format("WiFiInterface: lens calibration rejected: %s", error.c_str());
        return;
    }
    if (!missing.empty()) {
        platform::Log::format("WiFiInterface: lens calibration without %s: neutral values used",
                              missing.c_str());
    }
    context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
        d.myWiFiResultWiFiLensCalib(w, calib_);
    });
}
