#include "camera/files/MyFileManager.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFFileManager.h"
#include "camera/files/QFIconImages.h"
#include "camera/files/QFLocalFileManager.h"
#include "camera/files/QFURL.h"
#include "media/DvFileInfo.h"

namespace {

platform::PixelBufferRef fittedIcon(std::string_view name, QFSize size) {
    return QFFileManager::thumbnailForImageSize(QFIconImages::named(name), size);
}

}  // namespace

bool MyFileManager::isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // The unsigned type matters: the bytes of a UTF-8 letter such as 0xC3 0xA9 would be negative
    // in a signed char, fall below 0x20 and be refused. Both slash kinds are refused, so an
    // accepted name is a single path component.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

// The extension is tested before the disk, so a file that does not exist still gets its type from
// a jpg or mp4 ending, in any letter case. stat is used just for other names, to tell a folder
// from the rest.
uint64_t MyFileManager::fileTypeForFileInfo(std::string_view fileURL) {
    std::optional<std::string> path = QFLocalFileManager::pathOfFileURL(fileURL);
    const std::string ext = path ? QFURL::lowercased(QFURL::pathExtension(*path)) : std::string();
    if (ext == "jpg") {
        return MyFileInfo::kPhoto;
    }
    if (ext == "mp4") {
        return MyFileInfo::kMovie;
    }
    struct stat st {};
    if (path && ::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return MyFileInfo::kFolder;
    }
    return MyFileInfo::kOther;
}

// Returns null only for an empty URL or one without a file path. A path that stat cannot read
// still gets a record, with size 0, no date and no media data.
std::shared_ptr<MyFileInfo> MyFileManager::getFileInfo(std::string_view fileURL) {
    std::optional<std::string> path = QFLocalFileManager::pathOfFileURL(fileURL);
    if (fileURL.empty() || !path) {
        return nullptr;
    }
    auto record = std::make_shared<MyFileInfo>();
    struct stat st {};
    const bool known = ::stat(path->c_str(), &st) == 0;
    const bool directory = known && S_ISDIR(st.st_mode);
    record->setFileURL(QFURL::fileURL(*path).toString());
    record->setFileName(QFURL::lastPathComponent(*path));
    record->setFileType(fileTypeForFileInfo(fileURL));
    // Taken from stat and not from the type, so a directory named "a.jpg" is a folder here
    // although its type is photo.
    record->setFolder(directory);
    record->setFileSize(known && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0);
    if (known) {
        // Joins seconds and nanoseconds: 100 s and 500000000 ns become 100.5.
        record->setModifyDate(static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9);
    }

    media::dv_file_info info;
    // Directories and unreadable paths are not handed to the parser; they count as not recognised,
    // and the media fields keep their zero defaults.
    const int kind = known && !directory ? media::GetDvFileInfoFromFile(path->c_str(), &info)
                                         : media::kDvFileNotRecognised;
    if (kind != media::kDvFileNotRecognised) {
        record->setWidth(info.Width);
        record->setHeight(info.Height);
        record->setUnfold(static_cast<uint64_t>(static_cast<int64_t>(info.UnfoldMode)));
        record->setDirection(static_cast<uint64_t>(static_cast<int64_t>(info.Direction)));
        record->setProduct(static_cast<uint64_t>(static_cast<int64_t>(info.IsQX212)));
        record->setEis(info.UseEIS != 0);
        record->setTimeScale(static_cast<uint32_t>(info.TimeScale));
        // Only the low 32 bits are kept, as the record's field is 32 bits wide.
        record->setTimeDuration(static_cast<uint32_t>(info.TimeDuration & 0xffffffffu));
        record->setImage(nullptr);
    }
    // The motion samples are not kept; both buffers go back whatever their sizes.
    media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
    return record;
}

// The type comes from the extension alone, and a name that isSafeFileName refuses is stored as
// empty while the record is still made. Callers must therefore expect an empty fileName().
std::shared_ptr<MyFileInfo> MyFileManager::makeFileInfo(const platform::Dictionary& info) {
    auto record = std::make_shared<MyFileInfo>();
    const std::string name = QFURL::lastPathComponent(info.get(QFFileInfoPathKey).toString());
    const std::string ext = QFURL::lowercased(QFURL::pathExtension(name));
    record->setFileURL(info.get(QFFileInfoURLKey).toString());
    record->setFileName(isSafeFileName(name) ? name : std::string());
    record->setFileType(ext == "jpg"   ? MyFileInfo::kPhoto
                        : ext == "mp4" ? MyFileInfo::kMovie
                                       : MyFileInfo::kOther);
    record->setFolder(false);
    const int64_t size = info.get(QFFileInfoSizeKey).toInt();
    // A negative size would turn into a huge unsigned number, so it is stored as 0.
    record->setFileSize(size > 0 ? static_cast<uint64_t>(size) : 0);
    if (const platform::Value* date = info.find(QFFileInfoLastUpdateKey);
        date != nullptr && date->isNumber()) {
        record->setModifyDate(date->toDouble());
    }
    const platform::Value* width = info.find(QFFileInfoWidthKey);
    const platform::Value* height = info.find(QFFileInfoHeightKey);
    // Width and height are taken as a pair; if one is absent, both stay 0.
    if (width != nullptr && height != nullptr) {
        record->setWidth(static_cast<int32_t>(width->toInt()));
        record->setHeight(static_cast<int32_t>(height->toInt()));
    }
    record->setFilePathInfo(info);
    return record;
}

// A photo or movie whose thumbnail cannot be made gets the problem icon, so it can be told from a
// file of another type, which gets the document icon.
platform::PixelBufferRef MyFileManager::getFileImage(std::string_view fileURL, QFSize size) {
    switch (fileTypeForFileInfo(fileURL)) {
        case MyFileInfo::kPhoto:
            if (auto image = imageThumbnailWithFileInfo_Size(fileURL, size)) {
                return image;
            }
            return fittedIcon("ProblemReport.icns", size);
        case MyFileInfo::kMovie:
            if (auto image = movieThumbnailWithFileInfo_Size(fileURL, size)) {
                return image;
            }
            return fittedIcon("ProblemReport.icns", size);
        case MyFileInfo::kFolder:
            return fittedIcon("GenericFolderIcon.icns", size);
        default:
            return fittedIcon("GenericDocumentIcon.icns", size);
    }
}

platform::PixelBufferRef MyFileManager::imageThumbnailWithFileInfo_Size(std::string_view fileURL,
                                                                        QFSize size) {
    return QFLocalFileManager::imageThumbnailWithFileInfo_Size(fileURL, size);
}

platform::PixelBufferRef MyFileManager::movieThumbnailWithFileInfo_Size(std::string_view fileURL,
                                                                        QFSize size) {
    return QFLocalFileManager::movieThumbnailWithFileInfo_Size(fileURL, size);
}

platform::PixelBufferRef MyFileManager::thumbnailForImageSize(
    const platform::PixelBufferRef& image, QFSize size) {
    return QFFileManager::thumbnailForImageSize(image, size);
}

// No list means the URL gave no path; an empty list means the folder has no entries or could not
// be opened. Entries hold only their URL and come in the order of the directory iterator, which is
// unspecified, so sorting is left to the caller.
std::optional<std::vector<platform::Dictionary>> MyFileManager::getFileList(
    std::string_view folderURL) {
    std::optional<std::string> folder = QFLocalFileManager::pathOfFileURL(folderURL);
    if (folderURL.empty() || !folder) {
        return std::nullopt;
    }
    std::vector<platform::Dictionary> list;
    std::error_code ec;
    std::filesystem::directory_iterator it(*folder, ec);
    // The error_code forms report failures without throwing. An error part way ends the loop, and
    // the entries read so far are returned.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        platform::Dictionary entry;
        entry.set(QFFileInfoURLKey, QFURL::fileURL(it->path().string()).toString());
        list.push_back(std::move(entry));
    }
    return list;
}
