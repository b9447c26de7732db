#pragma once
// The one downloader of camera files and screennails. Requests run one after another, in the
// order they were made, on the serial queue "QFFileDownloader"; each reports progress and then
// exactly one completion through the callback queue its caller names (the main queue when it
// names none). A file download writes to a temporary file beside the target and renames it over
// the target only when the whole body arrived, so a failed or cancelled download never leaves a
// partial file in place of a good one; asked to keep an existing file, it fails instead of
// replacing one that stands at the target when the body is complete. Memory downloads stop at
// 10,000,000 bytes. Thread rule: thread-safe; cancel may be called from any thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "camera/files/QFDownloadResult.h"
#include "camera/files/QFURL.h"
#include "platform/AtomicFileWriter.h"
#include "platform/DispatchQueue.h"
#include "platform/PixelBuffer.h"

class QFFileDownloader {
public:
    using Task = std::function<void()>;
    // Posts a task to the caller's queue, e.g. [q](auto t) { q->async(std::move(t)); }.
    using CallbackQueue = std::function<void(Task)>;
    // Bytes received so far and the expected total (-1 when the server does not say).
    using ProgressBlock = std::function<void(uint64_t received, int64_t total)>;
    using Completion = std::function<void(QFDownloadResult result)>;
    // The body on success; null otherwise.
    using DataCompletion =
        std::function<void(QFDownloadResult result, std::shared_ptr<const std::vector<uint8_t>>)>;
    // Called on the downloader's queue when the head arrived, with "the request is still good"
    // (false for an HTTP status of 400 or more); answer false to fail the request.
    using ResponseHandler = std::function<bool(bool ok)>;
    // Called on the downloader's queue for each body chunk of a good answer; false fails it.
    using DataHandler = std::function<bool(const uint8_t* data, size_t size)>;

    static constexpr uint64_t kMaxMemoryBytes = 10'000'000;

    static QFFileDownloader& sharedDownloader();

    QFFileDownloader(const QFFileDownloader&) = delete;
    QFFileDownloader& operator=(const QFFileDownloader&) = delete;

    // Downloads the body into the file at path (replacing it only on success; with Keep, a file
    // at path is never replaced and the download fails).
    void downloadContentWithURLSaveToPathProgressCompletion(
        const QFURL& url, const std::string& path, ProgressBlock progress, Completion completion,
        CallbackQueue callbackQueue = {},
        platform::AtomicFileWriter::Existing existing =
            platform::AtomicFileWriter::Existing::Replace);
    // Downloads the body into memory (screennails), with the 5 s idle time-out.
    void downloadContentWithURLProgressCompletion(const QFURL& url, ProgressBlock progress,
                                                  DataCompletion completion,
                                                  CallbackQueue callbackQueue = {});
    // The single-lens camera's thumbnail of a file URL, fetched off the caller's thread.
    void downloadThumbnailForURLCompletion(const QFURL& fileURL,
                                           std::function<void(platform::PixelBufferRef)> completion,
                                           CallbackQueue callbackQueue = {});
    // The general request the others are built on.
    void downloadContentWithURL_ResponseHandlerDataHandlerProgressCompletion(
        const QFURL& url, ResponseHandler responseHandler, DataHandler dataHandler,
        ProgressBlock progress, Completion completion, CallbackQueue callbackQueue = {});

    // Cancels the request that is running or, when none has started, the next one waiting.
    // With nothing running or waiting it does nothing.
    void cancel();
    // The camera went away: the request that runs and every one made before now fail at once
    // (a file download leaves no file), without waiting for the idle time-out. Requests made
    // later run as usual.
    void failForLostCamera();

    // Idle time-outs (no byte for that long fails the request): files 60 s, memory 5 s, each
    // times "CameraProtocolTimeScale" like every limit of the camera link. Tests shorten them;
    // zero restores the default.
    void setTimeoutsForTesting(std::chrono::milliseconds file, std::chrono::milliseconds memory);

private:
    struct Request;

    QFFileDownloader();
    ~QFFileDownloader();

    void enqueue(std::shared_ptr<Request> request);
    void run(const std::shared_ptr<Request>& request);
    // A request that is to end now: cancelled, failed for a lost camera, or shutting down.
    bool isCancelled(uint64_t id);
    bool isLost(uint64_t id);

    std::chrono::milliseconds fileTimeout() const;
    std::chrono::milliseconds memoryTimeout() const;

    mutable std::mutex mutex_;  // guards everything below it
    uint64_t nextId_ = 1;
    uint64_t runningId_ = 0;
    std::deque<uint64_t> waiting_;
    std::set<uint64_t> cancelled_;
    uint64_t lostBelow_ = 0;  // requests with a smaller id fail: made before the camera went
    bool shuttingDown_ = false;
    std::chrono::milliseconds fileTimeout_;
    std::chrono::milliseconds memoryTimeout_;

    // Last: their threads stop first when the downloader goes.
    platform::DispatchQueue thumbnailQueue_{"QFFileDownloader.thumbnail"};
    platform::DispatchQueue serialQueue_{"QFFileDownloader"};
};
