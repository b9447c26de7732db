#pragma once
// Fetches the camera's XML file list over HTTP and turns it into file-information dictionaries
// by the camera product (the device), and fetches camera thumbnails. Every request has a 5 s
// idle time-out; thumbnails go only to the list's own host and port, with the list URL's
// credentials added when the request is sent, never stored in a dictionary.
// Thread rule: one thread at a time; setInterB may come from any thread while fileInfoList runs.

#include <chrono>

#include "camera/files/QFFileManager.h"

class QFHTTPFileManager : public QFFileManager {
public:
    QFHTTPFileManager(QFURL url, int64_t device) : QFFileManager(std::move(url), device) {}

    // None when the list could not be fetched; an empty list for a document that is not a list.
    std::optional<FileInfoList> fileInfoList() override;
    platform::PixelBufferRef thumbnailForFileInfoSize(const platform::Dictionary& info,
                                                      QFSize size) override;

    // The single-lens camera's thumbnail of a file URL: its extension replaced by "THM".
    static platform::PixelBufferRef thumbnailForURL(const QFURL& fileURL);
    // The picture at thmPath (which must start with "/") on the file URL's host.
    static platform::PixelBufferRef thumbnailForURLThmPath(const QFURL& fileURL,
                                                           std::string_view thmPath);
    // The dual-lens camera's thumbnail of a file, at its own size.
    static platform::PixelBufferRef thumbnailForURLKT430AcsPathIndex(const QFURL& fileURL,
                                                                     std::string_view acsPath,
                                                                     int64_t index);

    // Largest list and thumbnail answers taken.
    static constexpr uint64_t kMaxListBytes = 64ull * 1024 * 1024;
    static constexpr uint64_t kMaxThumbnailBytes = 10'000'000;

    static std::chrono::milliseconds requestTimeout();
    // Tests shorten the 5 s idle time-out; zero restores it.
    static void setRequestTimeoutForTesting(std::chrono::milliseconds timeout);

private:
    static platform::PixelBufferRef fetchPicture(const QFURL& url);
};
