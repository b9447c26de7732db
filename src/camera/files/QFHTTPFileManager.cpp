/*
 * Lists the camera's files and fetches their thumbnails, one HTTP request per call. fileInfoList
 * downloads the XML list, passes it to QFFileListParser and reports its end through seqTCom_,
 * while interB_ lets another thread stop the parsing. thumbnailForFileInfoSize checks that the
 * file belongs to the list's origin, chooses by product how the thumbnail is addressed, and ends
 * in fetchPicture, which downloads and decodes it. Failures are logged and answered with nullopt
 * or null.
 */
#include "camera/files/QFHTTPFileManager.h"

#include <atomic>
#include <string>
#include <vector>

#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFFileListParser.h"
#include "camera/files/QFHTTPClient.h"
#include "camera/files/QFJpegDecoder.h"
#include "platform/Log.h"

namespace {

constexpr std::chrono::milliseconds kDefaultTimeout{5000};
// Atomic because it is shared by all managers in the process, which may run on different threads;
// it is used for lists and thumbnails alike.
std::atomic<int64_t> gTimeoutMs{kDefaultTimeout.count()};

}  // namespace

std::chrono::milliseconds QFHTTPFileManager::requestTimeout() {
    return std::chrono::milliseconds(gTimeoutMs.load());
}

void QFHTTPFileManager::setRequestTimeoutForTesting(std::chrono::milliseconds timeout) {
    // A zero or negative value restores the default of 5000 ms, so a test can undo its change with
    // 0.
    gTimeoutMs.store(timeout.count() > 0 ? timeout.count() : kDefaultTimeout.count());
}

std::optional<QFFileManager::FileInfoList> QFHTTPFileManager::fileInfoList() {
    // Clears an abort left from an earlier listing, so a request to stop counts only if it arrives
    // after this point.
    interB_.store(false);
    seqTCom_.store(0);

    QFHTTPClient::Options options;
    options.idleTimeout = requestTimeout();
    options.maxBodyBytes = kMaxListBytes;
    std::string error;
    std::optional<std::vector<uint8_t>> body = QFHTTPClient::fetch(url_, options, &error);
    // On this path seqTCom_ stays 0; the end flag is set only once the parser has returned.
    if (!body) {
        platform::Log::format("failed to get XML (%s: %s)", url_.toString().c_str(),
                              error.c_str());
        return std::nullopt;
    }
    // The lambda reads the atomic each time the parser asks, so setInterB(true) from another
    // thread takes effect at the next element.
    QFFileListParser::Result parsed = QFFileListParser::parse(
        std::string_view(reinterpret_cast<const char*>(body->data()), body->size()), url_,
        device_, [this] { return interB_.load(); });
    // A malformed document is only logged, and the records read before the fault are still
    // returned; after an abort the parser's complaint is not worth a line.
    if (!parsed.aborted && !parsed.error.empty()) {
        platform::Log::format("QFHTTPFileManager XML %s", parsed.error.c_str());
    }
    if (parsed.droppedRecords != 0) {
        platform::Log::format("QFHTTPFileManager dropped %zu file records with unsafe paths or "
                              "no end tag",
                              parsed.droppedRecords);
    }
    // Also set after an abort: it says that the listing has ended, not that it is complete.
    seqTCom_.store(1);
    // The move is needed because a member of a local variable would otherwise be copied.
    return std::move(parsed.files);
}

platform::PixelBufferRef QFHTTPFileManager::thumbnailForFileInfoSize(
    const platform::Dictionary& info, QFSize size) {
    std::optional<QFURL> fileURL = QFURL::parse(info.get(QFFileInfoURLKey).toString());
    // Must come before the secret query is added below, so that the list's credentials are never
    // attached to a URL of another origin.
    if (!fileURL || !fileURL->sameOrigin(url_)) {
        platform::Log::line("QFHTTPFileManager: thumbnail refused: the file is not on the camera");
        return nullptr;
    }
    // The dictionary's URL carries no credentials; the list's own are added for the request.
    fileURL->setSecretQuery(url_.secretQuery());
    if (device_ == 0) {
        // A failed fetch gives null, which thumbnailForImageSize passes through.
        return thumbnailForImageSize(thumbnailForURL(*fileURL), size);
    }
    if (device_ == 1) {
        const std::string thmPath = info.get(QFFileInfoThmPathKey).toString();
        // A record without a thumbnail path has no picture, so no request is sent and nothing is
        // logged.
        if (thmPath.empty()) {
            return nullptr;
        }
        QFURL origin = *fileURL;
        origin.setSecretQuery({});
        return thumbnailForImageSize(thumbnailForURLThmPath(origin, thmPath), size);
    }
    // Product 2 and any other value end here; the picture is asked for by index and returned in
    // the size the camera sent.
    QFURL origin = *fileURL;
    origin.setSecretQuery({});
    return thumbnailForURLKT430AcsPathIndex(origin, info.get(QFFileInfoAcsPathKey).toString(),
                                            info.get(QFFileInfoIndexKey).toInt());
}

platform::PixelBufferRef QFHTTPFileManager::thumbnailForURL(const QFURL& fileURL) {
    QFURL thumbnail = fileURL;
    // The thumbnail lies beside the file under the same name: "/DCIM/A.MOV" leads to
    // "/DCIM/A.THM".
    thumbnail.setPath(QFURL::replacingPathExtension(fileURL.path(), "THM"));
    return fetchPicture(thumbnail);
}

platform::PixelBufferRef QFHTTPFileManager::thumbnailForURLThmPath(const QFURL& fileURL,
                                                                   std::string_view thmPath) {
    // Checked again here because the path comes from a dictionary the caller supplied, not
    // straight from the parser. The leading slash is required, as the path is used as it stands.
    if (!QFFileListParser::isSafeCameraPath(thmPath, true)) {
        platform::Log::line("QFHTTPFileManager: thumbnail refused: unsafe thumbnail path");
        return nullptr;
    }
    return fetchPicture(QFURL::withOrigin(fileURL, std::string(thmPath)));
}

platform::PixelBufferRef QFHTTPFileManager::thumbnailForURLKT430AcsPathIndex(
    const QFURL& fileURL, std::string_view acsPath, int64_t index) {
    if (!QFFileListParser::isSafeCameraPath(acsPath, false)) {
        platform::Log::line("QFHTTPFileManager: thumbnail refused: unsafe access path");
        return nullptr;
    }
    std::string path(acsPath);
    // The leading slash is optional for this path, so it is added when absent: "acs" with index 12
    // asks for "/acs" with the query "cmd=get&type=THM&dcfIdx=12".
    return fetchPicture(QFURL::withOrigin(fileURL, path.starts_with("/") ? path : "/" + path,
                                          "cmd=get&type=THM&dcfIdx=" + std::to_string(index)));
}

platform::PixelBufferRef QFHTTPFileManager::fetchPicture(const QFURL& url) {
    QFHTTPClient::Options options;
    options.idleTimeout = requestTimeout();
    // Caps what is held in memory, since fetch collects the whole body before decoding starts.
    options.maxBodyBytes = kMaxThumbnailBytes;
    std::string error;
    std::optional<std::vector<uint8_t>> body = QFHTTPClient::fetch(url, options, &error);
    if (!body) {
        platform::Log::format("QFHTTPFileManager: no thumbnail from %s: %s",
                              url.toString().c_str(), error.c_str());
        return nullptr;
    }
    // No target size is given here; fitting is left to the callers.
    platform::PixelBufferRef image = QFJpegDecoder::decode(body->data(), body->size(), 0, 0,
                                                           &error);
    // An answer that arrived but cannot be decoded gets its own log line, which tells it apart
    // from a failed request; null is then returned as well.
    if (!image) {
        platform::Log::format("QFHTTPFileManager: thumbnail from %s is no picture: %s",
                              url.toString().c_str(), error.c_str());
    }
    return image;
}
