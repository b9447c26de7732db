#pragma once
// The camera information of one MP4 movie or JPEG still, read by GetDvFileInfoFromFile into the
// fixed record dv_file_info; DvFileInfo is the base of the two readers (one object per call).
// Thread rule: the entry points share no state and may run on any thread, in parallel.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace media {

struct dv_rational {
    int32_t nume = 0;
    int32_t deno = 0;
};

struct dv_optical_axis {
    dv_rational Yaw;
    dv_rational Roll;
    dv_rational Pitch;
    dv_rational X;
    dv_rational Y;
    dv_rational Radius;
};

struct dv_level_vector {
    dv_rational X;
    dv_rational Y;
    dv_rational Z;
};

// A default-constructed record is the cleared record every caller starts from.
struct dv_file_info {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t UnfoldMode = 0;
    int32_t Direction = 0;
    int32_t IsQX212 = 0;  // file camera type: 0 other, 1 QX212, 2 QX212 4K, 3 dual-lens
    int32_t UseEIS = 0;
    int32_t IsAudio = 0;
    int32_t IsTimeLapse = 0;
    int32_t VRmode = 0;
    int32_t CameraMode = 0;
    int32_t IsHEVC = 0;
    int32_t ImageAdjust = 0;
    uint64_t TimeScale = 0;     // ticks per second; 0 when unknown (never divide by it unchecked)
    uint64_t TimeDuration = 0;  // ticks per frame; 0 when unknown
    uint64_t TimeStamp = 0;
    dv_optical_axis OpticalAxis;
    dv_level_vector Lvlm;
    int32_t GyroBufferSize = 0;
    uint8_t* GyroBuffer = nullptr;  // new[] array owned by the caller; see DeleteGyroBuffer
    int32_t PoseOffsetSize = 0;     // 32 bits wide so every accepted record fits
    uint8_t* PoseOffsetBuffer = nullptr;
};

// Results of GetDvFileInfoFromFile.
inline constexpr int kDvFileNotRecognised = 0;
inline constexpr int kDvFileMovie = 1;
inline constexpr int kDvFileOtherStill = 2;
inline constexpr int kDvFileCameraStill = 3;

// Largest "pose" and "pofs" payloads the reader accepts; larger ones are ignored with a log line.
inline constexpr uint64_t kDvMaxPoseBytes = 256ull << 20;
inline constexpr uint64_t kDvMaxPoseOffsetBytes = 1ull << 20;

// 0 not recognised (info untouched), 1 movie, 2 still of another maker, 3 still of the camera.
// A path ending in ".mp4" (any case) is read as a movie, anything else as a JPEG still. After a
// non-zero result every field is written and both arrays exist (possibly empty).
int GetDvFileInfoFromFile(const char* path, dv_file_info* info);

// Frees the two arrays of a record filled by GetDvFileInfoFromFile.
void DeleteGyroBuffer(uint8_t* gyro, uint8_t* pose);

// Working state and shared logic of one read; DvMp4Info and DvJpegInfo walk the two formats and
// DvFileFile supplies their bytes from a file. All numbers are big-endian unless said otherwise.
class DvFileInfo {
public:
    DvFileInfo() = default;
    DvFileInfo(const DvFileInfo&) = delete;
    DvFileInfo& operator=(const DvFileInfo&) = delete;
    virtual ~DvFileInfo() = default;

    // Walks the bytes; answers the walk's result (the entry point's result codes).
    virtual int process() = 0;

    // Byte source: each answers false when the bytes are not there.
    virtual bool file_seek(uint64_t position) = 0;
    virtual bool get_byte(uint8_t& out) = 0;
    virtual bool get_word(uint16_t& out) = 0;
    virtual bool get_dword(uint32_t& out) = 0;
    // Exactly n bytes or nothing.
    virtual bool read_buf(uint64_t n, std::vector<uint8_t>& out) = 0;
    // Exactly n bytes into destination, or false.
    virtual bool read_raw(uint8_t* destination, uint64_t n) = 0;
    virtual bool get_code(char out[5]) = 0;
    virtual uint64_t file_length() const = 0;
    virtual uint64_t file_position() const = 0;

    bool get_qword(uint64_t& out);
    // A box header at the current position: size (header included), type, header length 8 or 16.
    bool get_header(uint64_t& size, char type[5], uint32_t& headerLength);

    static uint16_t get_buf_w(const uint8_t* buffer, size_t position, bool big);
    static uint32_t get_buf_d(const uint8_t* buffer, size_t position, bool big);

    int GetDirection() const;
    int GetEIS() const;
    // The motion bytes handed out: the "pose" payload of a movie or the block built for a still.
    std::span<const uint8_t> GetGyroBuffer() const;

    // Clears the working state before a walk.
    void reset();
    // Writes every field of info from the working state and hands over the two arrays.
    void fill(dv_file_info& info);

    // The first reason a walk stopped early or dropped a payload; empty when none.
    const std::string& error() const { return error_; }

protected:
    // A payload read straight into the array that the caller will own.
    struct OwnedBytes {
        std::unique_ptr<uint8_t[]> data;
        size_t size = 0;
    };

    static uint8_t* handOver(OwnedBytes& bytes);
    void noteError(std::string message);
    void setCameraTypeFromMovieModel(const std::string& text);
    void setCameraTypeFromStillModel(const std::string& text);
    void setLevelVector(const dv_rational& x, const dv_rational& y, const dv_rational& z);
    void buildStillGyroBlock();

    int cameraType_ = 0;

    bool hasFrameSize_ = false;
    bool hasUnfold_ = false;
    bool hasLevel_ = false;
    bool hasEis_ = false;
    bool hasEis1_ = false;
    bool hasEis2_ = false;
    bool hasVrMode_ = false;
    bool hasCameraMode_ = false;
    bool hasOpticalAxis_ = false;
    bool hasPose_ = false;
    bool hasPoseOffset_ = false;
    bool isHevc_ = false;
    bool imageAdjust_ = false;
    bool hasStillBlock_ = false;

    int32_t unfoldCode_ = 0;
    double levelX_ = 0;
    double levelY_ = 0;
    double levelZ_ = 0;
    dv_level_vector level_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool eisOn_ = false;
    bool eis1On_ = false;
    bool eis2On_ = false;
    uint64_t timeScale_ = 0;
    uint64_t frameDuration_ = 0;
    uint64_t creationTime_ = 0;
    bool audio_ = false;
    uint8_t timeLapse_ = 0;
    int32_t vrMode_ = 0;
    int32_t cameraMode_ = 0;
    dv_optical_axis opticalAxis_;
    OwnedBytes pose_;
    std::vector<uint8_t> stillBlock_;  // the 84-byte block of a still
    OwnedBytes poseOffset_;

    std::string error_;
};

}  // namespace media
