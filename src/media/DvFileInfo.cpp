/*
 * Turns a path into a filled record: the extension picks the movie or the still reader, the
 * reader's walk stores what it finds in the shared base fields, and fill() converts those into the
 * public record. The has... flags tell a value that was found from a zero default. Arrays leave
 * the reader as plain new[] memory, which the caller gives back through DeleteGyroBuffer.
 */
#include "media/DvFileInfo.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "media/DvFileFile.h"
#include "media/DvJpegInfo.h"
#include "media/DvMp4Info.h"
#include "platform/Log.h"

namespace media {

namespace {

// Folds only A to Z, so the locale plays no part. The length check comes first because size() - 4
// would wrap for a shorter path.
bool endsWithMp4(std::string_view path) {
    if (path.size() < 4) {
        return false;
    }
    const std::string_view tail = path.substr(path.size() - 4);
    static const char kExt[] = ".mp4";
    for (size_t i = 0; i < 4; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kExt[i]) {
            return false;
        }
    }
    return true;
}

// Truncates toward zero and keeps the result inside 32 bits.
int32_t scaledToInt32(double value) {
    const double scaled = std::trunc(value * 16384.0);
    // Written as a negated comparison so that NaN also takes this branch. Both clamps come before
    // the cast, because converting an out-of-range double to int32_t is undefined.
    if (!(scaled > std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(scaled);
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

uint8_t* copyOut(std::span<const uint8_t> bytes) {
    auto* array = new uint8_t[bytes.size()];
    // An empty span may carry a null pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(array, bytes.data(), bytes.size());
    }
    return array;
}

}  // namespace

// Releases the array to the caller, or makes an empty one when there is none, so the result always
// suits delete[]. The size must be read before the call, which sets it to 0.
uint8_t* DvFileInfo::handOver(OwnedBytes& bytes) {
    uint8_t* array = bytes.data ? bytes.data.release() : new uint8_t[0];
    bytes.size = 0;
    return array;
}

namespace {

}  // namespace

int GetDvFileInfoFromFile(const char* path, dv_file_info* info) {
    if (path == nullptr || info == nullptr) {
        return kDvFileNotRecognised;
    }
    int result;
    std::string error;
    if (endsWithMp4(path)) {
        DvFileFile<DvMp4Info> reader;
        result = reader.GetInfo(path);
        if (result != 0) {
            reader.fill(*info);
        }
        error = reader.error();
    } else {
        DvFileFile<DvJpegInfo> reader;
        result = reader.GetInfo(path);
        if (result != 0) {
            reader.fill(*info);
        }
        error = reader.error();
    }
    if (!error.empty()) {
        platform::Log::format("DvFileInfo: %s: %s", path, error.c_str());
    }
    return result;
}

void DeleteGyroBuffer(uint8_t* gyro, uint8_t* pose) {
    delete[] gyro;
    delete[] pose;
}

bool DvFileInfo::get_qword(uint64_t& out) {
    uint32_t high = 0;
    uint32_t low = 0;
    if (!get_dword(high) || !get_dword(low)) {
        return false;
    }
    out = (uint64_t{high} << 32) | low;
    return true;
}

bool DvFileInfo::get_header(uint64_t& size, char type[5], uint32_t& headerLength) {
    uint32_t size32 = 0;
    if (!get_dword(size32) || !get_code(type)) {
        return false;
    }
    // A 32-bit size of 1 announces a 64-bit size after the type. Other values pass through
    // unchecked, 0 included, so the walker must compare the size with headerLength.
    if (size32 == 1) {
        if (!get_qword(size)) {
            return false;
        }
        headerLength = 16;
    } else {
        size = size32;
        headerLength = 8;
    }
    return true;
}

uint16_t DvFileInfo::get_buf_w(const uint8_t* buffer, size_t position, bool big) {
    const uint8_t a = buffer[position];
    const uint8_t b = buffer[position + 1];
    return big ? static_cast<uint16_t>((a << 8) | b) : static_cast<uint16_t>((b << 8) | a);
}

// The hex bytes 12 34 56 78 give 0x12345678 when big is true and 0x78563412 otherwise. Nothing is
// bounds-checked here: the caller must know that four bytes exist at position.
uint32_t DvFileInfo::get_buf_d(const uint8_t* buffer, size_t position, bool big) {
    const uint32_t first = get_buf_w(buffer, position, big);
    const uint32_t second = get_buf_w(buffer, position + 2, big);
    return big ? (first << 16) | second : (second << 16) | first;
}

// Z beyond 0.5 either way decides first, then X, and what remains falls to the sign of Y. With X =
// 0.9 and Z = 0.1, type 1 gives 8, type 2 gives 3 and the others 7. Without a level vector the
// answer is -1.
int DvFileInfo::GetDirection() const {
    if (!hasLevel_) {
        return -1;
    }
    const int t = cameraType_;
    if (levelZ_ > 0.5) {
        return 5;
    }
    if (levelZ_ < -0.5) {
        return 6;
    }
    if (levelX_ > 0.5) {
        return t == 1 ? 8 : t == 2 ? 3 : 7;
    }
    if (levelX_ < -0.5) {
        return t == 1 ? 7 : t == 2 ? 4 : 8;
    }
    if (levelY_ >= 0) {
        return t == 2 ? 8 : 4;
    }
    return t == 2 ? 7 : 3;
}

int DvFileInfo::GetEIS() const {
    if (cameraType_ == 0) {
        return -1;
    }
    if (cameraType_ == 3) {
        if (!hasFrameSize_) {
            return -1;
        }
        // For type 3 the frame shape picks the flag: a square frame uses EIS2, a 2:1 frame such as
        // 3840x1920 is reported as off whatever the flags say, and other shapes use EIS1. A
        // missing flag gives -1, not 0.
        if (width_ == height_) {
            return hasEis2_ ? (eis2On_ ? 1 : 0) : -1;
        }
        if (int64_t{width_} == 2 * int64_t{height_}) {
            return 0;
        }
        return hasEis1_ ? (eis1On_ ? 1 : 0) : -1;
    }
    return hasEis_ ? (eisOn_ ? 1 : 0) : -1;
}

std::span<const uint8_t> DvFileInfo::GetGyroBuffer() const {
    if (hasPose_) {
        return {pose_.data.get(), pose_.size};
    }
    if (hasStillBlock_) {
        return stillBlock_;
    }
    return {};
}

void DvFileInfo::reset() {
    cameraType_ = 0;
    hasFrameSize_ = hasUnfold_ = hasLevel_ = hasEis_ = hasEis1_ = hasEis2_ = false;
    hasVrMode_ = hasCameraMode_ = hasOpticalAxis_ = hasPose_ = hasPoseOffset_ = false;
    isHevc_ = imageAdjust_ = hasStillBlock_ = false;
    unfoldCode_ = 0;
    levelX_ = levelY_ = levelZ_ = 0;
    level_ = {};
    width_ = height_ = 0;
    eisOn_ = eis1On_ = eis2On_ = false;
    timeScale_ = frameDuration_ = creationTime_ = 0;
    audio_ = false;
    timeLapse_ = 0;
    vrMode_ = cameraMode_ = 0;
    opticalAxis_ = {};
    pose_ = {};
    stillBlock_.clear();
    poseOffset_ = {};
    error_.clear();
}

void DvFileInfo::fill(dv_file_info& info) {
    info.Width = hasFrameSize_ ? width_ : -1;
    info.Height = hasFrameSize_ ? height_ : -1;
    info.UnfoldMode = (cameraType_ != 0 && hasUnfold_) ? unfoldCode_ : -1;
    info.Direction = GetDirection();
    info.IsQX212 = cameraType_;
    info.UseEIS = GetEIS();
    info.IsAudio = audio_ ? 1 : 0;
    info.IsTimeLapse = timeLapse_;
    info.VRmode = hasVrMode_ ? vrMode_ : 0;
    info.CameraMode = hasCameraMode_ ? cameraMode_ : 0;
    info.IsHEVC = isHevc_ ? 1 : 0;
    info.ImageAdjust = imageAdjust_ ? 1 : 0;
    // A square type 2 frame at least 2048 wide gets default timing where the file gave none: 90000
    // / 3003 is about 29.97 frames per second. Each zero is replaced on its own.
    const bool defaultTiming =
        cameraType_ == 2 && hasFrameSize_ && width_ >= 2048 && width_ == height_;
    info.TimeScale = (timeScale_ == 0 && defaultTiming) ? 90000 : timeScale_;
    info.TimeDuration = (frameDuration_ == 0 && defaultTiming) ? 3003 : frameDuration_;
    info.TimeStamp = creationTime_;
    info.OpticalAxis = hasOpticalAxis_ ? opticalAxis_ : dv_optical_axis{};
    info.Lvlm = hasLevel_ ? level_ : dv_level_vector{};
    // A movie's payloads were read into arrays of their own; they are handed over, not copied.
    const std::span<const uint8_t> gyro = GetGyroBuffer();
    // Sizes are taken first because handOver() empties its source. Clearing hasPose_ at the end
    // stops GetGyroBuffer() from offering an array this object has given away.
    info.GyroBufferSize = static_cast<int32_t>(gyro.size());
    info.GyroBuffer = hasPose_ ? handOver(pose_) : copyOut(gyro);
    info.PoseOffsetSize = static_cast<int32_t>(poseOffset_.size);
    info.PoseOffsetBuffer = handOver(poseOffset_);
    hasPose_ = false;
}

void DvFileInfo::noteError(std::string message) {
    if (error_.empty()) {
        error_ = std::move(message);
    }
}

void DvFileInfo::setCameraTypeFromMovieModel(const std::string& text) {
    struct Model {
        const char* prefix;
        int type;
    };
    // Matched by prefix and the first hit wins, so the longer 4K name has to stand before the name
    // it extends; swapped, a type 2 camera would be read as type 1. Text that matches no row
    // leaves cameraType_ as it was.
    static const Model kModels[] = {
        {"ZELMAR QX212", 1},
        {"TAVEN ZELMAR QX212 4K", 2},
        {"TAVEN ZELMAR QX212", 1},
        {"TAVEN ZELMAR VINTU360 4K", 3},
        {"TAVEN ZELMAR QX848RT", 3},
    };
    for (const Model& model : kModels) {
        if (std::string_view(text).starts_with(model.prefix)) {
            cameraType_ = model.type;
            return;
        }
    }
}

void DvFileInfo::setCameraTypeFromStillModel(const std::string& text) {
    const std::string_view t(text);
    if (t == "TAVEN ZELMAR QX212") {
        cameraType_ = 1;
    }
    if (t == "TAVEN ZELMAR QX212 4K") {
        cameraType_ = 2;
    }
    if (t.starts_with("TAVEN ZELMAR QX848RT") || t.starts_with("TAVEN ZELMAR Vintu 4K") ||
        t.starts_with("ZELMAR QX848RT") || t.starts_with("ZELMAR VINTU360 4K")) {
        cameraType_ = 3;
    }
}

void DvFileInfo::setLevelVector(const dv_rational& x, const dv_rational& y, const dv_rational& z) {
    auto ratio = [](const dv_rational& r) {
        return r.deno != 0 ? static_cast<double>(r.nume) / r.deno : 0.0;
    };
    level_ = {x, y, z};
    levelX_ = ratio(x);
    levelY_ = ratio(y);
    levelZ_ = ratio(z);
    hasLevel_ = true;
}

// Needs setLevelVector() first, since it encodes levelX_ to levelZ_. The 15 fixed words take 60
// bytes and the three pairs 24, giving 84. Each pair is a level times 16384 followed by 16384, so
// 0.5 is stored as 8192 / 16384.
void DvFileInfo::buildStillGyroBlock() {
    stillBlock_.clear();
    for (uint32_t word : {1u, 0u, 1u, 1u, 1u, 0u, 1u, 0u, 1u, 0u, 1u, 1u, 1u, 1u, 1u}) {
        putBe32(stillBlock_, word);
    }
    for (double v : {levelX_, levelY_, levelZ_}) {
        putBe32(stillBlock_, static_cast<uint32_t>(scaledToInt32(v)));
        putBe32(stillBlock_, 16384);
    }
    hasStillBlock_ = true;
}

}  // namespace media
