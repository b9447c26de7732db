#pragma once
// The browser's record of one file in its thumbnail grid, a local file or a file on the camera
// (then filePathInfo holds the camera's file-information dictionary). Made by MyFileManager.
// Thread rule: one thread at a time.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/PixelBuffer.h"
#include "platform/Value.h"

class MyFileInfo {
public:
    // 1 photo, 2 movie, 3 folder, 4 other.
    static constexpr uint64_t kPhoto = 1;
    static constexpr uint64_t kMovie = 2;
    static constexpr uint64_t kFolder = 3;
    static constexpr uint64_t kOther = 4;

    MyFileInfo() = default;

    const std::string& fileURL() const { return fileURL_; }
    void setFileURL(std::string url) { fileURL_ = std::move(url); }
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string name) { fileName_ = std::move(name); }
    uint64_t fileType() const { return fileType_; }
    void setFileType(uint64_t type) { fileType_ = type; }
    bool folder() const { return folder_; }
    void setFolder(bool folder) { folder_ = folder; }
    uint64_t fileSize() const { return fileSize_; }
    void setFileSize(uint64_t size) { fileSize_ = size; }
    // Seconds since 1970; none when the date is not known.
    const std::optional<double>& modifyDate() const { return modifyDate_; }
    void setModifyDate(std::optional<double> date) { modifyDate_ = date; }
    int32_t width() const { return width_; }
    void setWidth(int32_t width) { width_ = width; }
    int32_t height() const { return height_; }
    void setHeight(int32_t height) { height_ = height; }
    uint64_t unfold() const { return unfold_; }
    void setUnfold(uint64_t unfold) { unfold_ = unfold; }
    uint64_t direction() const { return direction_; }
    void setDirection(uint64_t direction) { direction_ = direction; }
    // File camera type: 0 not a camera file, 1 single-lens, 2 single-lens 4K, 3 dual-lens.
    uint64_t product() const { return product_; }
    void setProduct(uint64_t product) { product_ = product; }
    bool eis() const { return eis_; }
    void setEis(bool eis) { eis_ = eis; }
    uint32_t TimeScale() const { return timeScale_; }
    void setTimeScale(uint32_t scale) { timeScale_ = scale; }
    uint32_t TimeDuration() const { return timeDuration_; }
    void setTimeDuration(uint32_t duration) { timeDuration_ = duration; }
    const platform::PixelBufferRef& image() const { return image_; }
    void setImage(platform::PixelBufferRef image) { image_ = std::move(image); }
    const std::optional<platform::Dictionary>& filePathInfo() const { return filePathInfo_; }
    void setFilePathInfo(std::optional<platform::Dictionary> info) {
        filePathInfo_ = std::move(info);
    }

private:
    std::string fileURL_;
    std::string fileName_;
    uint64_t fileType_ = 0;
    bool folder_ = false;
    uint64_t fileSize_ = 0;
    std::optional<double> modifyDate_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint64_t unfold_ = 0;
    uint64_t direction_ = 0;
    uint64_t product_ = 0;
    bool eis_ = false;
    uint32_t timeScale_ = 0;
    uint32_t timeDuration_ = 0;
    platform::PixelBufferRef image_;
    std::optional<platform::Dictionary> filePathInfo_;
};
