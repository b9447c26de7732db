/*
 * Picks the manager that suits a URL's scheme and holds the static helpers for file types, sorting
 * and thumbnail sizes. The thumbnail helpers form a chain: thumbnailForJpegBytes reads the
 * picture's size, asks fittedSize for the target, decodes with that target and hands the result to
 * thumbnailForImageSize, which calls fittedSize again for the decoded picture before scaling.
 * Apart from the two virtual defaults, everything here is static and keeps no state between calls.
 */
#include "camera/files/QFFileManager.h"

#include <algorithm>
#include <cmath>

#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFHTTPFileManager.h"
#include "camera/files/QFImageScaler.h"
#include "camera/files/QFJpegDecoder.h"
#include "camera/files/QFLocalFileManager.h"

std::unique_ptr<QFFileManager> QFFileManager::fileManagerWithURLDevice(std::string_view url,
                                                                       int64_t device) {
    std::optional<QFURL> parsed = QFURL::parse(url);
    // A text that is no URL gives the same null as an unsupported scheme, so callers need only one
    // test.
    if (!parsed) {
        return nullptr;
    }
    return fileManagerWithURLDevice(*parsed, device);
}

std::unique_ptr<QFFileManager> QFFileManager::fileManagerWithURLDevice(const QFURL& url,
                                                                       int64_t device) {
    if (url.scheme() == "file") {
        return std::make_unique<QFLocalFileManager>(url, device);
    }
    if (url.scheme() == "http" || url.scheme() == "https") {
        return std::make_unique<QFHTTPFileManager>(url, device);
    }
    return nullptr;
}

std::optional<QFFileManager::FileInfoList> QFFileManager::fileInfoList() { return std::nullopt; }

platform::PixelBufferRef QFFileManager::thumbnailForFileInfoSize(const platform::Dictionary&,
                                                                 QFSize) {
    return nullptr;
}

bool QFFileManager::isReadableImageExtension(std::string_view ext) {
    return ext == "jpg" || ext == "jpeg" || ext == "jpe";
}

int QFFileManager::fileTypeForFileInfo(const platform::Dictionary& info) {
    // Lower-casing comes first because isReadableImageExtension and the "mp4" test compare
    // exactly: "A.JPG" gives 1 and "A.MP4" gives 2.
    const std::string ext =
        QFURL::lowercased(QFURL::pathExtension(info.get(QFFileInfoPathKey).toString()));
    if (isReadableImageExtension(ext)) {
        return 1;
    }
    return ext == "mp4" ? 2 : 0;
}

void QFFileManager::fittedSize(int width, int height, QFSize size, int* outWidth,
                               int* outHeight) {
    *outWidth = 0;
    *outHeight = 0;
    if (width <= 0 || height <= 0) {
        return;
    }
    // The negated comparisons also catch NaN, which fails every ordering test; such a target, like
    // an infinite one, leaves the picture's own size.
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) ||
        !std::isfinite(size.height)) {
        *outWidth = width;
        *outHeight = height;
        return;
    }
    const double imageAspect = static_cast<double>(width) / height;
    const double targetAspect = size.width / size.height;
    // The tighter side sets the scale: 1920 x 1080 into 160 x 160 has aspect 1.78 against 1, so
    // the scale is 160 / 1920 and the result 160 x 90.
    const double scale = imageAspect > targetAspect ? size.width / width : size.height / height;
    // Without the lower bound a very long, thin picture would round to a zero side; the upper
    // bound also keeps the casts to int in range.
    const double w = std::clamp(std::round(width * scale), 1.0, 32768.0);
    const double h = std::clamp(std::round(height * scale), 1.0, 32768.0);
    *outWidth = static_cast<int>(w);
    *outHeight = static_cast<int>(h);
}

platform::PixelBufferRef QFFileManager::thumbnailForImageSize(
    const platform::PixelBufferRef& image, QFSize size) {
    if (!image) {
        return nullptr;
    }
    // The caller gets the same buffer back here, not a copy.
    if (!(size.width > 0) || !(size.height > 0)) {
        return image;
    }
    int w = 0;
    int h = 0;
    fittedSize(image->width(), image->height(), size, &w, &h);
    return QFImageScaler::scaled(image, w, h);
}

void QFFileManager::sortByLastUpdate(FileInfoList& list) {
    // The comparison must stay a strict "less than", as std::stable_sort requires.
    std::stable_sort(list.begin(), list.end(),
                     [](const platform::Dictionary& a, const platform::Dictionary& b) {
                         return a.get(QFFileInfoLastUpdateKey).toDouble() <
                                b.get(QFFileInfoLastUpdateKey).toDouble();
                     });
}

platform::PixelBufferRef QFFileManager::thumbnailForJpegBytes(const uint8_t* data, size_t size,
                                                              QFSize fit, std::string* error) {
    int width = 0;
    int height = 0;
    if (!QFJpegDecoder::readSize(data, size, &width, &height)) {
        if (error != nullptr) {
            *error = "not a JPEG image";
        }
        return nullptr;
    }
    int fitWidth = 0;
    int fitHeight = 0;
    fittedSize(width, height, fit, &fitWidth, &fitHeight);
    platform::PixelBufferRef image =
        QFJpegDecoder::decode(data, size, fitWidth, fitHeight, error);
    // A failed decode needs no test here, since thumbnailForImageSize answers null for null and
    // decode was given the error string.
    return thumbnailForImageSize(image, fit);
}
