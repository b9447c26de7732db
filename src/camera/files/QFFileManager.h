#pragma once
// The base and factory of the file managers that turn a local folder or the camera's file list
// into file-information dictionaries (keys in QFFileInfoKeys.h) and make their thumbnails. A
// manager is made for one listing or one thumbnail and dropped afterwards.
// Thread rule: one thread at a time, except setInterB, which any thread may call while a camera
// listing runs on another.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/files/QFSize.h"
#include "camera/files/QFURL.h"
#include "platform/PixelBuffer.h"
#include "platform/Value.h"

class QFFileManager {
public:
    using FileInfoList = std::vector<platform::Dictionary>;

    virtual ~QFFileManager() = default;

    // A local manager for a file URL, a camera manager for http or https (scheme in any case),
    // none for anything else.
    static std::unique_ptr<QFFileManager> fileManagerWithURLDevice(std::string_view url,
                                                                   int64_t device);
    static std::unique_ptr<QFFileManager> fileManagerWithURLDevice(const QFURL& url,
                                                                   int64_t device);

    const QFURL& url() const { return url_; }
    void setUrl(QFURL url) { url_ = std::move(url); }
    // Camera product: 0 single-lens, 1 single-lens 4K, 2 dual-lens.
    int64_t device() const { return device_; }
    void setDevice(int64_t device) { device_ = device; }

    // In folder or document order; the base answers none.
    virtual std::optional<FileInfoList> fileInfoList();
    // Null when there is no picture; the base answers none.
    virtual platform::PixelBufferRef thumbnailForFileInfoSize(const platform::Dictionary& info,
                                                              QFSize size);

    // 1 image (an extension the JPEG reader reads), 2 movie ("mp4"), 0 other, from the lower-cased
    // extension of QFFileInfoPathKey.
    static int fileTypeForFileInfo(const platform::Dictionary& info);
    static bool isReadableImageExtension(std::string_view lowercaseExtension);

    // The picture fitted into the size: none for none; a target without a positive width and
    // height answers the picture itself; else a new picture scaled to fit, at least 1 x 1.
    static platform::PixelBufferRef thumbnailForImageSize(const platform::PixelBufferRef& image,
                                                          QFSize size);
    // The pixel size that thumbnailForImageSize gives a picture of that size (0 x 0 for none).
    static void fittedSize(int width, int height, QFSize size, int* outWidth, int* outHeight);

    // A JPEG's thumbnail: decoded at the smallest scale that covers the fitted size, then fitted.
    static platform::PixelBufferRef thumbnailForJpegBytes(const uint8_t* data, size_t size,
                                                          QFSize fit, std::string* error = nullptr);

    // Sorts by QFFileInfoLastUpdateKey, oldest first; ties keep their order.
    static void sortByLastUpdate(FileInfoList& list);

    void setInterB(bool abort) { interB_.store(abort); }
    int getSeq() const { return seqTCom_.load(); }

protected:
    QFFileManager(QFURL url, int64_t device) : url_(std::move(url)), device_(device) {}

    QFURL url_;
    int64_t device_ = 0;
    // Shared with other threads: the abort request and the end flag of a camera listing.
    std::atomic<bool> interB_{false};
    std::atomic<int> seqTCom_{0};
};
