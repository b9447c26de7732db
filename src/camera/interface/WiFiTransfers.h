#pragma once
// The facade's HTTP work with the camera: the file list and the last file, thumbnails (which
// the user can cancel), screennails (the single-lens 4K camera's movies through its playback
// commands and one live-view frame), file downloads with progress and one result each, and
// the dual-lens camera's lens calibration. The heartbeat is held off while a transfer runs.
// Thread rule: the public W… operations may be called from any thread; WiFiCancelThumbnail
// takes effect at once, the rest post to the facade's queue, where downloads also report.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "camera/files/QFSize.h"
#include "camera/files/QFURL.h"
#include "camera/interface/WiFiLensCalibration.h"
#include "platform/PixelBuffer.h"
#include "platform/Value.h"

class WiFiLinkContext;

class WiFiTransfers {
public:
    explicit WiFiTransfers(WiFiLinkContext& context);
    ~WiFiTransfers();
    WiFiTransfers(const WiFiTransfers&) = delete;
    WiFiTransfers& operator=(const WiFiTransfers&) = delete;

    void WiFiGetFiles();
    void WiFiGetLastFile();
    void WiFiGetThumbnailSizeUserInfo(platform::Dictionary info, QFSize size,
                                      platform::Dictionary userInfo);
    void WiFiCancelThumbnail(bool cancel);
    void WiFiGetScreennail(platform::Dictionary info);
    uint64_t WiFiGetFileSourceInfo(std::string localPath, platform::Dictionary info);
    void WiFiGetFileCancel();
    void WifiGetLensCalib();

    // On the queue, inside LVC_OneShot.
    void notificationPlayBack(const platform::Dictionary& d);

    // A complete JPEG (FF D8 ... FF D9) of 4 to 10,000,000 bytes.
    static bool isCompleteJpeg(const uint8_t* bytes, size_t size);

private:
    void getFiles();
    void getLastFile();
    void _getFileThumbnailSizeUserInfo(const platform::Dictionary& info, QFSize size,
                                       const platform::Dictionary& userInfo);
    void _getFileScreennail(const platform::Dictionary& info);
    void _getFileBodyFileInfo(uint64_t transfer, const std::string& localPath,
                              const platform::Dictionary& info);
    void _getLensCalibration();
    // The file-body and screennail URLs of the connected camera.
    std::optional<QFURL> MakeFileURLPath(const std::string& accessPath) const;
    std::optional<QFURL> MakeSCNURLPathIndex(const std::string& path, long index) const;
    void sendSeekCommand(const std::string& accessPath);
    void sendStopCommand(const std::string& accessPath, int times);
    void reportScreennail(const platform::PixelBufferRef& image);
    // The downloader's results come back on the facade's queue while the facade lives.
    std::function<void(std::function<void()>)> toQueue();

    // What the downloader's threads post through: open while these transfers exist. It holds
    // no reference to the facade, so a result arriving as the owner lets go never makes a
    // downloader thread the one that destroys the facade (and ends the next facade's session).
    struct QueueGate {
        std::mutex mutex;
        WiFiLinkContext* context;  // guarded by mutex; null once closed
    };

    WiFiLinkContext& context_;
    const std::shared_ptr<QueueGate> gate_;

    // ---- queue only ----
    _OpticalAxis_t calib_{};
    uint64_t fileTransfer_ = 0;  // the file download that runs, 0 for none

    // ---- shared ----
    std::atomic<bool> thumbnailCancel_{false};
    std::atomic<uint64_t> nextFileTransfer_{1};
};
