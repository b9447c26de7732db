#pragma once
// What a download run needs around it: the camera link's file transfer and the shell's one
// progress panel. Main thread only.

#include <QString>

#include <cstdint>
#include <string>

#include "platform/Value.h"

namespace shell {

class DownloadRunHost {
public:
    virtual ~DownloadRunHost() = default;
    // Starts the transfer of the camera file to the local path; answers its id.
    virtual uint64_t fetchFile(const std::string& path, const platform::Dictionary& info) = 0;
    virtual void cancelFile() = 0;
    virtual bool hasPanel() const = 0;
    virtual void makePanel() = 0;
    // Shows the panel as the download panel over the window: progress 0, cancellable, the
    // file's name on its file line.
    virtual void showDownloadPanel(const QString& fileName) = 0;
    virtual void setPanelProgress(double progress) = 0;
    virtual void setPanelComplete() = 0;
    virtual void closePanel() = 0;
    // The modal "STR_Save_Failed" warning over the main window.
    virtual void warnSaveFailed() = 0;
};

}  // namespace shell
