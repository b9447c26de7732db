#pragma once
// Makes the browser's MyFileInfo records: from a local file URL (size, date and the camera
// metadata of the file) or from a camera file-information dictionary, and the thumbnails of
// local files (the decoded photo or the movie's first frame, else a stand-in icon).
// Thread rule: class operations only, no shared state; any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/files/MyFileInfo.h"
#include "camera/files/QFSize.h"
#include "platform/PixelBuffer.h"
#include "platform/Value.h"

class MyFileManager {
public:
    MyFileManager() = delete;

    // None for an empty or non-file URL.
    static std::shared_ptr<MyFileInfo> getFileInfo(std::string_view fileURL);
    // A camera file's record. A display name that could not stand as a local file name ("", ".",
    // "..", control bytes, "\") becomes "" so that no caller builds a path from it.
    static std::shared_ptr<MyFileInfo> makeFileInfo(const platform::Dictionary& info);
    // The thumbnail of a local file fitted into the size; a stand-in icon for folders, other
    // files and pictures that cannot be decoded.
    static platform::PixelBufferRef getFileImage(std::string_view fileURL, QFSize size);
    // 1 "jpg", 2 "mp4" (lower-cased extension), else 3 for a directory and 4 otherwise.
    static uint64_t fileTypeForFileInfo(std::string_view fileURL);

    static platform::PixelBufferRef imageThumbnailWithFileInfo_Size(std::string_view fileURL,
                                                                    QFSize size);
    static platform::PixelBufferRef movieThumbnailWithFileInfo_Size(std::string_view fileURL,
                                                                    QFSize size);
    static platform::PixelBufferRef thumbnailForImageSize(const platform::PixelBufferRef& image,
                                                          QFSize size);
    // Every entry of the folder, one level, as {QFFileInfoURLKey: its URL}; none for no URL.
    static std::optional<std::vector<platform::Dictionary>> getFileList(std::string_view folderURL);

    // True when the name can be joined to a folder without leaving it.
    static bool isSafeFileName(std::string_view name);
};
