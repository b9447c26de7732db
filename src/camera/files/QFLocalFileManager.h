#pragma once
// Lists a local folder into file-information dictionaries (one level; inside a folder named
// "DCIM" also one level of its sub-folders) and makes thumbnails of local photos and movies.
// File names are bytes: a name that is not UTF-8 is listed and opened like any other.
// Thread rule: one thread at a time; it blocks on the disk.

#include "camera/files/QFFileManager.h"

class QFLocalFileManager : public QFFileManager {
public:
    QFLocalFileManager(QFURL url, int64_t device) : QFFileManager(std::move(url), device) {}

    // Files with the extension jpg, jpeg, png or mp4 (any case), with a known date and size;
    // an unreadable folder gives an empty list.
    std::optional<FileInfoList> fileInfoList() override;
    platform::PixelBufferRef thumbnailForFileInfoSize(const platform::Dictionary& info,
                                                      QFSize size) override;

    // The decoded photo of a file URL, fitted; none when it cannot be decoded.
    static platform::PixelBufferRef imageThumbnailWithFileInfo_Size(std::string_view fileURL,
                                                                    QFSize size);
    // The movie's first frame, fitted; none when it cannot be decoded.
    static platform::PixelBufferRef movieThumbnailWithFileInfo_Size(std::string_view fileURL,
                                                                    QFSize size);
    // The local path of a file URL; nothing for any other URL.
    static std::optional<std::string> pathOfFileURL(std::string_view fileURL);
};
