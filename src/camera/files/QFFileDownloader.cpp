/*
 * Turns each download call into a Request that a serial queue runs to its end before the next one
 * starts. enqueue() numbers the request and queues it; run() drives the HTTP transfer on the
 * queue's thread, feeds the response and data handlers there, lets the optional finish step change
 * the result, and posts progress and completion to the callback queue. The ids are shared state
 * under mutex_: a cancel marks one id, a lost camera marks those below a limit, and the transfer
 * polls both. Thumbnails use their own queue and have no id, so neither reaches them.
 */
#include "camera/files/QFFileDownloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "camera/files/QFHTTPClient.h"
#include "camera/files/QFHTTPFileManager.h"
#include "platform/AtomicFileWriter.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

namespace {

constexpr std::chrono::milliseconds kFileTimeout{60000};
constexpr std::chrono::milliseconds kMemoryTimeout{5000};
// The camera link's one factor on its time limits (ProtocolSettings' key).
constexpr const char* kTimeScaleKey = "CameraProtocolTimeScale";

// Multiplies a limit by the user default, e.g. 5000 ms at 2.0 gives 10000 ms. A factor that is not
// finite, not positive or above 100 counts as 1.0, and the result is at least 1 ms: 5000 ms at
// 0.0001 would be 0.5 and becomes 1.
std::chrono::milliseconds scaledByTimeScale(std::chrono::milliseconds documented) {
    double scale = platform::UserDefaults::standard().doubleForKey(kTimeScaleKey, 1.0);
    if (!std::isfinite(scale) || scale <= 0 || scale > 100) {
        scale = 1.0;
    }
    const double ms = static_cast<double>(documented.count()) * scale;
    return std::chrono::milliseconds(ms < 1 ? 1 : static_cast<long>(ms));
}

// Replaces an empty function once, when the request is made, so enqueue() and run() can call
// callbackQueue without testing it.
QFFileDownloader::CallbackQueue orMainQueue(QFFileDownloader::CallbackQueue queue) {
    if (queue) {
        return queue;
    }
    return [](QFFileDownloader::Task task) { platform::MainQueue::async(std::move(task)); };
}

// The temporary file of one file download: created beside the target on a good answer, renamed
// over the target on success (or put there only while it is free), removed otherwise.
class FileSink {
public:
    FileSink(std::string target, platform::AtomicFileWriter::Existing existing)
        : writer_(std::move(target)), existing_(existing) {}
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // The target must name a file: not empty, and its last component not "." or "..".
    static bool validTarget(const std::string& path) {
        // A NUL inside the string would end the path early in the system's file calls and so name
        // another file; a trailing "/" names a folder.
        if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos) {
            return false;
        }
        std::string name = QFURL::lastPathComponent(path);
        return !name.empty() && name != "." && name != "..";
    }

    bool open() {
        opened_ = check(writer_.open());
        return opened_;
    }

    bool write(const uint8_t* data, size_t size) { return check(writer_.write(data, size)); }

    // Success only when the file is complete on disk and in place.
    QFDownloadResult finish(QFDownloadResult result) {
        // The incoming result is kept, so Cancelled stays Cancelled. This path also runs for a
        // request that was cancelled while waiting, when open() was not called.
        if (result != QFDownloadResult::Success) {
            writer_.abandon();
            return result;
        }
        // A success without open() means the response handler did not run, so there is no
        // temporary file to commit.
        if (!opened_) {
            error_ = "no file was written";
            return QFDownloadResult::Failed;
        }
        if (!check(writer_.commit(existing_))) {
            error_ = "cannot put the file in place: " + error_;
            return QFDownloadResult::Failed;
        }
        return QFDownloadResult::Success;
    }

    const std::string& error() const { return error_; }

private:
    // Keeps the message of the latest failed step; a step that succeeds leaves an earlier message
    // in place.
    bool check(const platform::Status& status) {
        if (!status) {
            error_ = status.message();
        }
        return status.ok();
    }

    platform::AtomicFileWriter writer_;
    const platform::AtomicFileWriter::Existing existing_;
    bool opened_ = false;
    std::string error_;
};

}  // namespace

// Shared between the maker and the queued task. All fields are filled in before enqueue(), which
// adds the id under the lock; after that only run() works with it.
struct QFFileDownloader::Request {
    uint64_t id = 0;
    QFURL url;
    QFHTTPClient::Options options;
    ResponseHandler responseHandler;
    DataHandler dataHandler;
    ProgressBlock progress;
    // Runs on the serial queue after the transfer and may turn the result (a file put in place).
    std::function<QFDownloadResult(QFDownloadResult)> finish;
    Completion completion;
    CallbackQueue callbackQueue;
    // Completes as a failure without sending anything.
    bool refused = false;
};

QFFileDownloader& QFFileDownloader::sharedDownloader() {
    static QFFileDownloader instance;
    return instance;
}

QFFileDownloader::QFFileDownloader() : fileTimeout_(kFileTimeout), memoryTimeout_(kMemoryTimeout) {}

// The flag goes up before the queues stop, so that the transfer in progress sees isCancelled() and
// ends instead of running to its last byte. The lock is released first because a request that ends
// on the serial queue takes the same mutex.
QFFileDownloader::~QFFileDownloader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shuttingDown_ = true;
    }
    serialQueue_.shutdown();
    thumbnailQueue_.shutdown();
}

// Reaches only requests made afterwards: each request copies its time-out into its options when it
// is made. Negative values restore the default as zero does.
void QFFileDownloader::setTimeoutsForTesting(std::chrono::milliseconds file,
                                             std::chrono::milliseconds memory) {
    std::lock_guard<std::mutex> lock(mutex_);
    fileTimeout_ = file.count() > 0 ? file : kFileTimeout;
    memoryTimeout_ = memory.count() > 0 ? memory : kMemoryTimeout;
}

// The scale is read again on each call, so a changed default applies from the next request on.
std::chrono::milliseconds QFFileDownloader::fileTimeout() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scaledByTimeScale(fileTimeout_);
}

std::chrono::milliseconds QFFileDownloader::memoryTimeout() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scaledByTimeScale(memoryTimeout_);
}

void QFFileDownloader::downloadContentWithURLSaveToPathProgressCompletion(
    const QFURL& url, const std::string& path, ProgressBlock progress, Completion completion,
    CallbackQueue callbackQueue, platform::AtomicFileWriter::Existing existing) {
    // One sink is shared by the three handlers below. They run on the serial queue in the order
    // response, data, finish, so the sink needs no lock of its own.
    auto sink = std::make_shared<FileSink>(path, existing);
    auto request = std::make_shared<Request>();
    request->url = url;
    request->options.idleTimeout = fileTimeout();
    if (!FileSink::validTarget(path)) {
        platform::Log::line("QFFileDownloader: refused a download to a path that names no file");
        // The request is still queued, so the failure arrives in its turn through the callback
        // queue and not from inside this call.
        request->refused = true;
    } else {
        // For a bad status no file is opened, yet the answer is true: the transfer reads on and
        // run() reports the HTTP status. For a good one, a failed open ends the request.
        request->responseHandler = [sink](bool ok) { return !ok || sink->open(); };
        request->dataHandler = [sink](const uint8_t* data, size_t size) {
            return sink->write(data, size);
        };
        // Logs only when the transfer succeeded but the file could not be put in place; run() logs
        // the transfers that fail.
        request->finish = [sink, target = path](QFDownloadResult result) {
            QFDownloadResult final = sink->finish(result);
            if (result == QFDownloadResult::Success && final != QFDownloadResult::Success) {
                platform::Log::format("QFFileDownloader: %s", sink->error().c_str());
            }
            return final;
        };
    }
    request->progress = std::move(progress);
    request->completion = std::move(completion);
    request->callbackQueue = orMainQueue(std::move(callbackQueue));
    enqueue(std::move(request));
}

void QFFileDownloader::downloadContentWithURLProgressCompletion(const QFURL& url,
                                                                ProgressBlock progress,
                                                                DataCompletion completion,
                                                                CallbackQueue callbackQueue) {
    auto buffer = std::make_shared<std::vector<uint8_t>>();
    auto request = std::make_shared<Request>();
    request->url = url;
    request->options.idleTimeout = memoryTimeout();
    request->options.maxBodyBytes = kMaxMemoryBytes;
    // No response handler is needed to keep error pages out of the buffer, because run() withholds
    // the body of a bad answer from the data handler.
    request->dataHandler = [buffer](const uint8_t* data, size_t size) {
        buffer->insert(buffer->end(), data, data + size);
        return true;
    };
    request->progress = std::move(progress);
    // Bytes gathered before a failure or a cancel are dropped: the caller gets null, not a partial
    // body.
    request->completion = [buffer, completion = std::move(completion)](QFDownloadResult result) {
        if (completion) {
            completion(result, result == QFDownloadResult::Success
                                   ? std::shared_ptr<const std::vector<uint8_t>>(buffer)
                                   : nullptr);
        }
    };
    request->callbackQueue = orMainQueue(std::move(callbackQueue));
    enqueue(std::move(request));
}

void QFFileDownloader::downloadThumbnailForURLCompletion(
    const QFURL& fileURL, std::function<void(platform::PixelBufferRef)> completion,
    CallbackQueue callbackQueue) {
    CallbackQueue deliver = orMainQueue(std::move(callbackQueue));
    // Runs beside the serial queue, so a thumbnail does not wait behind a long file download.
    thumbnailQueue_.async([fileURL, completion = std::move(completion), deliver] {
        platform::PixelBufferRef image = QFHTTPFileManager::thumbnailForURL(fileURL);
        deliver([completion, image] {
            if (completion) {
                completion(image);
            }
        });
    });
}

void QFFileDownloader::downloadContentWithURL_ResponseHandlerDataHandlerProgressCompletion(
    const QFURL& url, ResponseHandler responseHandler, DataHandler dataHandler,
    ProgressBlock progress, Completion completion, CallbackQueue callbackQueue) {
    auto request = std::make_shared<Request>();
    request->url = url;
    request->options.idleTimeout = fileTimeout();
    request->responseHandler = std::move(responseHandler);
    request->dataHandler = std::move(dataHandler);
    request->progress = std::move(progress);
    request->completion = std::move(completion);
    request->callbackQueue = orMainQueue(std::move(callbackQueue));
    enqueue(std::move(request));
}

// The id is taken and listed under one lock, so waiting_ stays in ascending order and its front is
// the oldest request. Ids start at 1, which leaves 0 to mean that nothing runs.
void QFFileDownloader::enqueue(std::shared_ptr<Request> request) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        request->id = nextId_++;
        waiting_.push_back(request->id);
    }
    if (!serialQueue_.async([this, request] { run(request); })) {
        // Shutting down: the request still completes, once.
        {
            // run() will not come for this request, so its id has to leave the list here;
            // otherwise cancel() could pick a request that has already completed.
            std::lock_guard<std::mutex> lock(mutex_);
            std::erase(waiting_, request->id);
        }
        if (request->completion) {
            request->callbackQueue(
                [completion = request->completion] { completion(QFDownloadResult::Cancelled); });
        }
    }
}

// Only marks an id; the work stops when run() or the transfer next asks isCancelled(). Two calls
// during one request mark the same id, so the second does not spill over to the next request.
void QFFileDownloader::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (runningId_ != 0) {
        cancelled_.insert(runningId_);
    } else if (!waiting_.empty()) {
        cancelled_.insert(waiting_.front());
    }
}

// One limit stands for all requests made so far: with ids 1 to 4 given out, nextId_ is 5, so 1 to
// 4 fail and request 5 runs as usual.
void QFFileDownloader::failForLostCamera() {
    std::lock_guard<std::mutex> lock(mutex_);
    lostBelow_ = nextId_;
}

// Covers a lost camera too, so that one poll ends the transfer for each of the reasons; run() asks
// isLost() to tell them apart.
bool QFFileDownloader::isCancelled(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return shuttingDown_ || cancelled_.count(id) != 0 || id < lostBelow_;
}

bool QFFileDownloader::isLost(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return id < lostBelow_;
}

void QFFileDownloader::run(const std::shared_ptr<Request>& request) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Leaving the list and becoming the running request happen under one lock, so cancel()
        // cannot find the request in neither place and hit the next one.
        std::erase(waiting_, request->id);
        runningId_ = request->id;
    }
    QFDownloadResult result = QFDownloadResult::Cancelled;
    // Loss is tested before cancelling because isCancelled() is true for a lost request as well;
    // the other order would report Cancelled instead of Failed. A request cancelled before its
    // start matches neither branch and keeps the initial value.
    if (request->refused || isLost(request->id)) {
        result = QFDownloadResult::Failed;
    } else if (!isCancelled(request->id)) {
        // An answer of 400 or more is read to its end for the progress count, but none of its
        // body reaches the data handler.
        bool good = true;
        int64_t expected = -1;
        uint64_t received = 0;
        // The handlers hold the locals above by reference, so they may be called only while
        // perform() runs.
        QFHTTPClient::Handlers handlers;
        handlers.response = [&](long status, int64_t length) {
            expected = length;
            good = status <= 399;
            if (request->responseHandler && !request->responseHandler(good)) {
                // A refusal by the handler clears good even for a status such as 200, so the
                // result below cannot become Success.
                good = false;
                return false;
            }
            return true;
        };
        handlers.data = [&](const uint8_t* data, size_t size) {
            if (good && request->dataHandler && !request->dataHandler(data, size)) {
                return false;
            }
            received += size;
            if (request->progress) {
                // The counts are copied into the task, since it may run after this function has
                // returned.
                request->callbackQueue([progress = request->progress, now = received,
                                        total = expected] { progress(now, total); });
            }
            return true;
        };
        handlers.cancelled = [this, id = request->id] { return isCancelled(id); };

        QFHTTPClient::Result transfer =
            QFHTTPClient::perform(request->url, request->options, handlers);
        // A cancelled transfer is asked once more for its reason; a request both cancelled and
        // lost ends as Failed.
        if (transfer.outcome == QFHTTPClient::Outcome::Cancelled && isLost(request->id)) {
            result = QFDownloadResult::Failed;
            platform::Log::format("QFFileDownloader: %s ended: the camera went away",
                                  request->url.toString().c_str());
        } else if (transfer.outcome == QFHTTPClient::Outcome::Cancelled) {
            result = QFDownloadResult::Cancelled;
        } else if (transfer.outcome == QFHTTPClient::Outcome::Completed && good &&
                   transfer.status < 400) {
            result = QFDownloadResult::Success;
        } else {
            result = QFDownloadResult::Failed;
            platform::Log::format(
                "QFFileDownloader: %s failed: %s", request->url.toString().c_str(),
                transfer.error.empty() ? ("HTTP status " + std::to_string(transfer.status)).c_str()
                                       : transfer.error.c_str());
        }
    }
    // Runs while the request still counts as running, so a cancel() during the file's commit marks
    // this id and not the next request. The file is in place or given up before the completion
    // hears of it.
    if (request->finish) {
        result = request->finish(result);
    }
    {
        // Cleared before the completion is posted, so a cancel() made from the completion cannot
        // hit this finished request. A mark that came too late to matter is erased along with it.
        std::lock_guard<std::mutex> lock(mutex_);
        runningId_ = 0;
        cancelled_.erase(request->id);
    }
    if (request->completion) {
        request->callbackQueue([completion = request->completion, result] { completion(result); });
    }
}
