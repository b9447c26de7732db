// The grid's download requests: one record per selected camera file, with a free target in the
// working folder (asked for with a save panel when there is none), posted for the shell.

#include <QDir>
#include <QStandardPaths>

#include <filesystem>
#include <set>
#include <system_error>

#include "browser/FreeFileName.h"
#include "browser/MyImageGrid.h"
#include "browser/MyImageGridNotifications.h"
#include "camera/files/QFURL.h"
#include "kit/FileChooser.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kCurrentDirKey = "CURRENT_DIR";
constexpr const char* kWorkFolderName = "ZELMAR Sphere Studio";

// The working folder from its setting (a file URL, or a plain path); none when it is no folder.
std::optional<std::filesystem::path> workingFolder() {
    const std::string value = platform::UserDefaults::standard().get(kCurrentDirKey).toString();
    std::string path = value;
    if (const std::optional<QFURL> url = QFURL::parse(value); url && url->isFile()) {
        path = url->path();
    }
    std::error_code error;
    if (path.empty() || !std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    return std::filesystem::path(path);
}

// The save panel for the first file: only movies and stills of the camera's two extensions.
std::optional<std::filesystem::path> showSavePanel(QWidget* parent, const std::string& name) {
    const std::string extension = QFURL::pathExtension(name);
    QString filter;
    if (extension == "mp4" || extension == "MP4") {
        filter = "Movies (*.MP4 *.mp4)";
    } else if (extension == "jpg" || extension == "JPG") {
        filter = "Pictures (*.JPG *.jpg)";
    } else {
        return std::nullopt;
    }
    const std::filesystem::path start =
        std::filesystem::path(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()) /
        kWorkFolderName;
    const std::optional<std::filesystem::path> proposal = FreeFileName::inFolder(start, name, {});
    if (!proposal) {
        return std::nullopt;
    }
    const std::optional<QString> chosen = kit::FileChooser::chooseSave(
        parent, QString(), QString::fromStdString(proposal->string()), filter);
    if (!chosen) {
        return std::nullopt;
    }
    const std::filesystem::path path(chosen->toStdString());
    const std::string folder = QFURL::fileURL(path.parent_path().string()).toString();
    if (!platform::UserDefaults::standard().set(kCurrentDirKey, folder).ok()) {
        platform::Log::line("MyImageGrid: the working folder could not be stored");
    }
    return path;
}

}  // namespace

void MyImageGrid::downloadSelectedFiles() {
    if (selectedCells_.empty()) {
        return;
    }
    platform::Value::Array records;
    std::set<std::string> reserved;
    std::optional<std::filesystem::path> folder = workingFolder();
    for (const MyImageItem* cell : selectedCells_) {
        const auto& info = cell->info()->filePathInfo();
        if (!info) {
            continue;  // only camera files are downloaded
        }
        const std::string& name = cell->info()->fileName();
        std::optional<std::filesystem::path> target;
        const bool chosenFree = folder.has_value();
        if (!folder) {
            target = showSavePanel(this, name);
            if (!target) {
                return;  // no folder chosen: nothing is downloaded
            }
            folder = target->parent_path();
        } else {
            target = FreeFileName::inFolder(*folder, name, reserved);
        }
        if (!target) {
            platform::Log::line("MyImageGrid: no safe download target for a camera file");
            continue;
        }
        reserved.insert(target->string());
        platform::Dictionary record{{FilePathInfoKey, *info},
                                    {SaveURLKey, QFURL::fileURL(target->string()).toString()}};
        if (chosenFree) {
            record.set(KeepExistingKey, true);
        }
        records.emplace_back(std::move(record));
    }
    if (records.empty()) {
        return;
    }
    platform::NotificationCenter::defaultCenter().post(
        MSG_MyWiFiDownload, this, platform::Dictionary{{DownloadDataKey, std::move(records)}});
}
