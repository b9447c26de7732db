/*
 * Lists the media files of a folder and makes their thumbnails from the disk. fileInfoList turns
 * each directory entry into a dictionary that holds a file URL; thumbnailForFileInfoSize later
 * reads that URL back, lets fileTypeForFileInfo choose between photo and movie, and passes it to
 * the matching method. Entries that cannot be examined are left out of the list, and pictures that
 * cannot be made come back null.
 */
#include "camera/files/QFLocalFileManager.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFJpegDecoder.h"
#include "platform/Log.h"
#include "platform/media/VideoFrameReader.h"

namespace {

namespace fs = std::filesystem;

// Expects lowercase text, so the caller lowers the extension first; "JPG" itself would not match.
bool isListedExtension(const std::string& lowercaseExtension) {
    return lowercaseExtension == "jpg" || lowercaseExtension == "jpeg" ||
           lowercaseExtension == "png" || lowercaseExtension == "mp4";
}

// When known is false the other fields are only defaults and say nothing about the file.
struct EntryFacts {
    bool known = false;
    bool directory = false;
    int64_t size = 0;
    double modified = 0;
};

// stat follows symbolic links, so a link gives its target's size and date, and a dangling link
// stays unknown.
EntryFacts factsOf(const std::string& path) {
    EntryFacts facts;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return facts;
    }
    facts.known = true;
    facts.directory = S_ISDIR(st.st_mode);
    facts.size = static_cast<int64_t>(st.st_size);
    // Seconds since the epoch with a fraction: 10 s and 500,000,000 ns give 10.5.
    facts.modified = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
    return facts;
}

// Appends the entry when it is a listed file; answers whether it is a directory.
bool appendIfListed(const std::string& path, QFFileManager::FileInfoList& list) {
    EntryFacts facts = factsOf(path);
    if (!facts.known) {
        return false;
    }
    // Tested before the extension, so a folder named "a.jpg" is reported as a folder and not
    // listed as a photo.
    if (facts.directory) {
        return true;
    }
    if (!isListedExtension(QFURL::lowercased(QFURL::pathExtension(path)))) {
        return false;
    }
    platform::Dictionary info;
    info.set(QFFileInfoURLKey, QFURL::fileURL(path).toString());
    // The four path keys all hold the same local path, as plain bytes; only the URL key is
    // percent-encoded.
    info.set(QFFileInfoPathKey, path);
    info.set(QFFileInfoAcsPathKey, path);
    info.set(QFFileInfoThmPathKey, path);
    info.set(QFFileInfoScnPathKey, path);
    info.set(QFFileInfoSizeKey, facts.size);
    info.set(QFFileInfoLastUpdateKey, facts.modified);
    list.push_back(std::move(info));
    return false;
}

// The error code keeps directory errors from throwing: a folder that cannot be opened gives no
// entries, and an error on the way keeps those already read. The order is the file system's own,
// not sorted.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> entries;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        entries.push_back(it->path().string());
    }
    return entries;
}

}  // namespace

std::optional<std::string> QFLocalFileManager::pathOfFileURL(std::string_view fileURL) {
    std::optional<QFURL> url = QFURL::parse(fileURL);
    if (!url || !url->isFile()) {
        return std::nullopt;
    }
    return url->path();
}

std::optional<QFFileManager::FileInfoList> QFLocalFileManager::fileInfoList() {
    FileInfoList list;
    const std::string folder = url_.path();
    // Trailing slashes do not matter ("/x/DCIM/" matches), but the case of the letters does.
    const bool insideDCIM = QFURL::lastPathComponent(folder) == "DCIM";
    for (const std::string& entry : entriesOf(folder)) {
        const bool directory = appendIfListed(entry, list);
        if (directory && insideDCIM) {
            for (const std::string& inner : entriesOf(entry)) {
                // The answer is ignored on purpose to stop the descent here: DCIM/100/a.jpg is
                // listed, DCIM/100/x/b.jpg is not.
                appendIfListed(inner, list);
            }
        }
    }
    return list;
}

platform::PixelBufferRef QFLocalFileManager::thumbnailForFileInfoSize(
    const platform::Dictionary& info, QFSize size) {
    const std::string url = info.get(QFFileInfoURLKey).toString();
    switch (fileTypeForFileInfo(info)) {
        case 1:
            return imageThumbnailWithFileInfo_Size(url, size);
        case 2:
            return movieThumbnailWithFileInfo_Size(url, size);
        default:
            return nullptr;
    }
}

platform::PixelBufferRef QFLocalFileManager::imageThumbnailWithFileInfo_Size(
    std::string_view fileURL, QFSize size) {
    std::optional<std::string> path = pathOfFileURL(fileURL);
    if (!path) {
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    platform::PixelBufferRef image;
    // Reading and decoding share one error string, so the log line below tells the reason from
    // whichever step failed.
    if (QFJpegDecoder::readFile(*path, &bytes, &error)) {
        image = thumbnailForJpegBytes(bytes.data(), bytes.size(), size, &error);
    }
    if (!image) {
        platform::Log::format("QFLocalFileManager: no picture: %s", error.c_str());
    }
    return image;
}

platform::PixelBufferRef QFLocalFileManager::movieThumbnailWithFileInfo_Size(
    std::string_view fileURL, QFSize size) {
    std::optional<std::string> path = pathOfFileURL(fileURL);
    if (!path) {
        return nullptr;
    }
    platform::media::VideoFrameReader reader;
    platform::Status opened = reader.open(*path);
    if (!opened.ok()) {
        platform::Log::format("QFLocalFileManager: no movie frame: %s", opened.message().c_str());
        return nullptr;
    }
    std::optional<platform::media::VideoFrame> frame = reader.nextFrame();
    if (!frame || !frame->buffer) {
        platform::Log::line("QFLocalFileManager: the movie gave no first frame");
        return nullptr;
    }
    return thumbnailForImageSize(frame->buffer, size);
}
