#pragma once
// The motion samples of one opened file: parses the camera's pose sample block and pose offset
// record, runs the orientation filter over the whole file once at creation, and then answers per
// video frame the stabilising quaternion (w, x, y, z) and shift, and 20 raw gyroscope samples for
// rolling-shutter correction.
// Thread rule: the per-frame list is fixed at creation; answers may be asked from any thread. The
// switches and the last frame asked for are atomics, so the display path and the export thread
// may use one object at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace media {

class MyGyroData {
public:
    struct Entry {
        float w, x, y, z;
        float shiftX, shiftY, shiftZ;
    };

    // A block shorter than its first sensor block promises, or with a negative sample count, is
    // refused with a log line and gives an object without samples.
    static std::shared_ptr<MyGyroData> dataWithBytesLengthTypeFpsOffsetBytesOffsetLength(
        const uint8_t* bytes, size_t length, int type, float fps, const uint8_t* offsetBytes,
        size_t offsetLength);

    // The owned copy of the sample block (empty when none).
    const std::vector<uint8_t>& getBulkData() const { return gyroData_; }
    int getNumUnit() const { return FrameUnitNum_; }
    int64_t frameCount() const { return frameCount_; }
    void setFrameCount(int64_t count) { frameCount_ = count; }

    bool enable() const { return enable_.load(); }
    void setEnable(bool on) { enable_.store(on); }
    bool enableRollingShutter() const { return enableRollingShutter_.load(); }
    void setEnableRollingShutter(bool on) { enableRollingShutter_.store(on); }

    // quat: 4 floats w, x, y, z; shift: 3 floats; either may be null. A negative frame reuses
    // the frame asked for last.
    void getRotateQuaternionQuatShift(int frame, float* quat, float* shift);
    // 60 floats (20 samples of x, y, z), or null unless both switches are on and the camera
    // records 20 samples per frame.
    std::unique_ptr<float[]> getGyroPack(int frame) const;

    const std::vector<Entry>& degData() const { return degData_; }
    int frameUnitDeno() const { return FrameUnitDeno_; }
    int16_t offsetGyro() const { return offsetGyro_; }
    int16_t offsetAccl() const { return offsetAccl_; }
    int16_t offsetRcGyro() const { return offsetRcGyro_; }
    bool hasGyroData() const { return hasGyroData_; }
    bool hasAcclData() const { return hasAcclData_; }
    bool hasMagData() const { return hasMagData_; }
    bool hasQuatData() const { return hasQuatData_; }
    bool severalSamplesLayout() const { return FrameUnitNum_ > 1 || FrameUnitDeno_ > 1; }

    // Readings after the window and the axis matrix, as the filter gets them.
    void gyroReading(int64_t k, float out[3]) const;
    void acclReading(int64_t k, float out[3]) const;

private:
    MyGyroData() = default;

    void parseOffsets(const uint8_t* bytes, size_t length);
    void buildEntries();
    // One raw sample of sensor block `block`, axis values; zero outside the data.
    void sample(int block, int64_t index, float out[3]) const;
    void windowReading(int block, int64_t start, int64_t end, bool mean, const float matrix[9],
                       float out[3]) const;

    std::vector<uint8_t> gyroData_;
    int64_t frameCount_ = 0;
    int cameraType_ = 0;
    int FrameUnitNum_ = 0;
    int FrameUnitDeno_ = 0;
    float fps_ = 0;
    const float* convertMatrix_ = nullptr;  // gyroscope matrix, then accelerometer matrix
    std::vector<Entry> degData_;
    std::atomic<int> frameRead_{0};

    bool hasGyroData_ = false;
    bool hasAcclData_ = false;
    bool hasMagData_ = false;
    bool hasQuatData_ = false;
    int offsetGyroData_ = 0;
    int offsetAcclData_ = 0;
    int offsetMagData_ = 0;
    int offsetQuatData_ = 0;
    int16_t offsetGyro_ = 0;
    int16_t offsetAccl_ = 0;
    int16_t offsetCompass_ = 0;
    int16_t offsetRcGyro_ = 0;
    int16_t offsetRcAccl_ = 0;
    int16_t offsetRcCompass_ = 0;

    std::atomic<bool> enable_{false};
    std::atomic<bool> enableRollingShutter_{false};
};

}  // namespace media
