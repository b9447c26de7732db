/*
 * Turns a camera's block of motion samples into one orientation per video frame. The factory
 * checks the block's size, copies it, notes which sensor each block inside it holds, reads the
 * sample offsets and then has buildEntries run the OrientationFilter over the file; that order
 * matters, because later steps read fields the earlier ones set. gyroReading and acclReading feed
 * the filter through windowReading and sample, which decode the big-endian fractions on demand.
 * Frame queries then look up the finished list, while getGyroPack goes back to the copied block.
 */
#include "media/MyGyroData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/OrientationFilter.h"
#include "platform/Log.h"

namespace media {

namespace {

// Each table holds the gyroscope matrix, then the accelerometer matrix (rows first).
const float convMatrix_Normal[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
// Both halves turn (x, y, z) into (y, -x, -z), so (1, 2, 3) becomes (2, -1, -3).
const float convMatrix_Vintu360[18] = {0, 1, 0, -1, 0, 0, 0, 0, -1,
                                       0, 1, 0, -1, 0, 0, 0, 0, -1};

constexpr int kSensorGyro = 0;
constexpr int kSensorAccl = 1;
constexpr int kSensorMag = 2;
constexpr int kSensorQuat = 3;
constexpr int kRollingShutterSamples = 20;

// Big-endian. The bytes are joined unsigned so that a set top bit is not shifted into a signed
// value; FF FF FF FE gives -2.
int32_t readS32(const uint8_t* p) {
    return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                (uint32_t{p[2]} << 8) | p[3]);
}

int16_t readS16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// Works in place, so the three inputs are copied first; otherwise the new v[0] would spoil the
// sums for v[1] and v[2].
void applyMatrix(const float m[9], float v[3]) {
    const float a = v[0], b = v[1], c = v[2];
    v[0] = m[0] * a + m[1] * b + m[2] * c;
    v[1] = m[3] * a + m[4] * b + m[5] * c;
    v[2] = m[6] * a + m[7] * b + m[8] * c;
}

// Stands in for a sensor the offset record does not mention. With 32 samples per frame, the
// gyroscope window for sample 64 then starts at 64 - 27 = 37.
int16_t defaultSampleOffset(int frameUnitNum) {
    switch (frameUnitNum) {
        case 32: return -27;
        case 20: return -15;
        case 16: return -11;
        default: return 0;
    }
}

}  // namespace

std::shared_ptr<MyGyroData> MyGyroData::dataWithBytesLengthTypeFpsOffsetBytesOffsetLength(
    const uint8_t* bytes, size_t length, int type, float fps, const uint8_t* offsetBytes,
    size_t offsetLength) {
    std::shared_ptr<MyGyroData> data(new MyGyroData());
    if (bytes == nullptr || length == 0) {
        return data;
    }
    // The first block's sample count occupies bytes 16 to 19, so a shorter input cannot even be
    // measured.
    if (length < 20) {
        platform::Log::format("MyGyroData: a sample block of %zu bytes has no sensor header",
                              length);
        return data;
    }
    const int64_t n = readS32(bytes + 16);
    if (n < 0) {
        platform::Log::format("MyGyroData: negative sample count %lld refused",
                              static_cast<long long>(n));
        return data;
    }
    // Four leading bytes, a 16-byte block header and 24 bytes per sample: 10 samples need 260
    // bytes. The sum is 64-bit, so the largest 32-bit count cannot wrap it.
    const uint64_t needed = 20 + 24 * static_cast<uint64_t>(n);
    if (needed > length) {
        platform::Log::format(
            "MyGyroData: the sample block holds %zu bytes but its header promises %llu; refused",
            length, static_cast<unsigned long long>(needed));
        return data;
    }
    // The object keeps its own copy, so the caller may free its buffer as soon as this returns.
    data->gyroData_.assign(bytes, bytes + length);
    data->frameCount_ = n;
    data->FrameUnitNum_ = readS32(bytes + 8);
    data->FrameUnitDeno_ = readS32(bytes + 12);
    data->cameraType_ = type;
    data->fps_ = fps;
    // Must follow the assignment of FrameUnitNum_, which selects the fallback offsets.
    data->parseOffsets(offsetBytes, offsetBytes != nullptr ? offsetLength : 0);
    // A type 3 block with a single sample keeps the identity matrices.
    data->convertMatrix_ = (type == 3 && n > 1) ? convMatrix_Vintu360 : convMatrix_Normal;
    // Sensor blocks follow one another at this distance, sized by the first block's count. With 10
    // samples it is 256, so the sensor bytes sit at 7, 263, 519 and 775. If two blocks name the
    // same sensor, the later one wins.
    const uint64_t blockStride = 16 + 24 * static_cast<uint64_t>(n);
    for (int k = 0; k < 4; ++k) {
        const uint64_t typeByte = 7 + k * blockStride;
        if (typeByte >= length) {
            break;
        }
        switch (bytes[typeByte]) {
            case kSensorGyro:
                data->hasGyroData_ = true;
                data->offsetGyroData_ = k;
                break;
            case kSensorAccl:
                data->hasAcclData_ = true;
                data->offsetAcclData_ = k;
                break;
            case kSensorMag:
                data->hasMagData_ = true;
                data->offsetMagData_ = k;
                break;
            case kSensorQuat:
                data->hasQuatData_ = true;
                data->offsetQuatData_ = k;
                break;
            default:
                break;
        }
    }
    // Comes last: it reads the copied bytes, the block numbers, the offsets and the matrix set
    // above.
    data->buildEntries();
    data->frameRead_.store(0);
    return data;
}

// Reads six-byte records of three signed big-endian 16-bit values: sensor, window offset,
// rolling-shutter offset. A trailing piece under six bytes is ignored, a repeated sensor
// overwrites its earlier values, and an unknown sensor number is skipped.
void MyGyroData::parseOffsets(const uint8_t* bytes, size_t length) {
    const int16_t fallback = defaultSampleOffset(FrameUnitNum_);
    offsetGyro_ = offsetAccl_ = offsetCompass_ = fallback;
    offsetRcGyro_ = offsetRcAccl_ = offsetRcCompass_ = 0;
    for (size_t at = 0; at + 6 <= length; at += 6) {
        const int16_t sensor = readS16(bytes + at);
        const int16_t offset = readS16(bytes + at + 2);
        const int16_t rc = readS16(bytes + at + 4);
        if (sensor == 0) {
            offsetGyro_ = offset;
            offsetRcGyro_ = rc;
        } else if (sensor == 1) {
            offsetAccl_ = offset;
            offsetRcAccl_ = rc;
        } else if (sensor == 2) {
            offsetCompass_ = offset;
            offsetRcCompass_ = rc;
        }
    }
}

void MyGyroData::sample(int block, int64_t index, float out[3]) const {
    out[0] = out[1] = out[2] = 0;
    if (index < 0 || index >= frameCount_) {
        return;
    }
    const uint64_t stride = 16 + 24 * static_cast<uint64_t>(frameCount_);
    // Skips the four leading bytes, the preceding blocks and this block's 16-byte header. For
    // block 1, index 2 of a 10-sample file: 4 + 256 + 16 + 48 = 324.
    const uint64_t at = 4 + block * stride + 16 + 24 * static_cast<uint64_t>(index);
    if (at + 24 > gyroData_.size()) {
        return;  // a later block cut short reads as zero
    }
    const uint8_t* p = gyroData_.data() + at;
    for (int axis = 0; axis < 3; ++axis) {
        const int32_t nume = readS32(p + 8 * axis);
        const int32_t deno = readS32(p + 8 * axis + 4);
        // Each axis is stored as numerator and denominator, so 981 over 100 reads 9.81; a zero
        // denominator gives 0 instead of infinity.
        out[axis] = deno != 0 ? static_cast<float>(nume) / static_cast<float>(deno) : 0.0f;
    }
}

// Adds up the samples from start to end, both included, after clipping to the block, then divides
// if a mean is wanted and applies the axis matrix. A window wholly past the last sample also gives
// zero.
void MyGyroData::windowReading(int block, int64_t start, int64_t end, bool mean,
                               const float matrix[9], float out[3]) const {
    out[0] = out[1] = out[2] = 0;
    start = std::max<int64_t>(start, 0);
    if (end >= frameCount_) {
        end = frameCount_ - 1;
    }
    // A window wholly before the first sample holds nothing (it is not widened to the block).
    if (end < start) {
        return;
    }
    double sum[3] = {0, 0, 0};
    float s[3];
    for (int64_t i = start; i <= end; ++i) {
        sample(block, i, s);
        sum[0] += s[0];
        sum[1] += s[1];
        sum[2] += s[2];
    }
    // Counts the clipped window: asking for samples -3 to 3 averages 0 to 3 and divides by 4, so
    // the file's edges are not pulled towards zero.
    const double count = mean ? static_cast<double>(end - start + 1) : 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        out[axis] = static_cast<float>(sum[axis] / count);
    }
    applyMatrix(matrix, out);
}

void MyGyroData::gyroReading(int64_t k, float out[3]) const {
    out[0] = out[1] = out[2] = 0;
    if (!hasGyroData_ || k < 0 || k >= frameCount_) {
        return;
    }
    if (severalSamplesLayout()) {
        // The rates are summed, not averaged, because buildEntries sets the filter's time step to
        // one sample. With 32 samples per frame at 30 fps, a steady 30 degrees per second sums to
        // 960, and 960 times 1/960 s is the frame's 1 degree.
        const int64_t start = k + offsetGyro_;
        windowReading(offsetGyroData_, start, start + FrameUnitNum_ - 1, false, convertMatrix_,
                      out);
    } else {
        // With one sample per frame, the mean of up to seven neighbours smooths the rate.
        windowReading(offsetGyroData_, k - 3, k + 3, true, convertMatrix_, out);
    }
}

void MyGyroData::acclReading(int64_t k, float out[3]) const {
    out[0] = out[1] = out[2] = 0;
    if (!hasAcclData_ || k < 0 || k >= frameCount_) {
        return;
    }
    const float* matrix = convertMatrix_ + 9;
    if (severalSamplesLayout()) {
        // Covers seven frames' worth of samples: the frame's own group plus three on either side.
        // With 32 per frame, offset -27 and k = 320, that is samples 197 to 420, which is 224 in
        // all.
        const int64_t u = FrameUnitNum_;
        windowReading(offsetAcclData_, k + offsetAccl_ - 3 * u, k + offsetAccl_ + 4 * u - 1, true,
                      matrix, out);
    } else {
        windowReading(offsetAcclData_, k - 3, k + 3, true, matrix, out);
    }
}

// Runs the filter forward once, since every step builds on the state the previous one left;
// entries cannot be recomputed singly.
void MyGyroData::buildEntries() {
    OrientationFilter filter;
    const bool several = severalSamplesLayout();
    const float rate = static_cast<float>(FrameUnitNum_) * fps_;
    // An unknown frame rate keeps the filter's own rate instead of a division by zero.
    if (std::isfinite(rate) && rate > 0) {
        filter.setFrequency(rate);
    }
    filter.setAlgoVersion(several ? 1 : 0);
    filter.resetDegreeData();
    degData_.clear();
    const int64_t n = frameCount_;
    if (n < 1) {
        return;
    }
    // One entry per frame, with a last partial frame counted too: 100 samples at 32 per frame give
    // entries for samples 0, 32, 64 and 96. The floor of 1 keeps the loop moving when the stored
    // unit is zero or negative.
    const int64_t step = several ? std::max(FrameUnitNum_, 1) : 1;
    degData_.reserve(static_cast<size_t>((n + step - 1) / step));
    float g[3];
    float a[3];
    float q[4];
    float shift[3];
    for (int64_t d = 0; d < n; d += step) {
        // In the one-sample layout the gyroscope is read four samples behind the accelerometer; in
        // the other layout gyroReading applies its own offset.
        gyroReading(several ? d : std::max<int64_t>(0, d - 4), g);
        acclReading(d, a);
        if (n == 1) {
            filter.calcAngleFromACC(a[0], a[1], a[2]);
        } else {
            // Seeds the orientation from the accelerometer, so the filter starts at the camera's
            // real tilt and does not have to drift there from level.
            if (d == 0) {
                filter.calcAngleFromACC(a[0], a[1], a[2]);
            }
            filter.calcAngle(g[0], g[1], g[2], a[0], a[1], a[2]);
        }
        filter.getRotateQuaternionAndShift(q, shift);
        // The filter puts the scalar last, Entry puts it first.
        degData_.push_back({q[3], q[0], q[1], q[2], shift[0], shift[1], shift[2]});
    }
}

void MyGyroData::getRotateQuaternionQuatShift(int frame, float* quat, float* shift) {
    // Stored before the enable check, so a frame asked for while switched off is still the one a
    // later negative frame refers to. Negative numbers are not stored, which keeps the index below
    // from going under zero.
    if (frame >= 0) {
        frameRead_.store(frame);
    }
    if (!enable_.load()) {
        if (quat != nullptr) {
            quat[0] = 1;
            quat[1] = quat[2] = quat[3] = 0;
        }
        if (shift != nullptr) {
            shift[0] = shift[1] = shift[2] = 0;
        }
        return;
    }
    // Without entries the outputs stay as the caller left them, unlike the disabled case above,
    // which writes the identity.
    if (degData_.empty()) {
        return;
    }
    int index = frameRead_.load();
    const int last = static_cast<int>(degData_.size() - 1);
    // Frames past the end hold the last orientation, and the remembered frame is pulled back with
    // them.
    if (index >= last) {
        index = last;
        frameRead_.store(index);
    }
    const Entry& e = degData_[static_cast<size_t>(index)];
    if (quat != nullptr) {
        quat[0] = e.w;
        quat[1] = e.x;
        quat[2] = e.y;
        quat[3] = e.z;
    }
    if (shift != nullptr) {
        if (severalSamplesLayout()) {
            shift[0] = shift[1] = shift[2] = 0;
        } else {
            shift[0] = e.shiftX;
            shift[1] = e.shiftY;
            shift[2] = e.shiftZ;
        }
    }
}

std::unique_ptr<float[]> MyGyroData::getGyroPack(int frame) const {
    if (!enableRollingShutter_.load() || !enable_.load() ||
        FrameUnitNum_ != kRollingShutterSamples) {
        return nullptr;
    }
    auto pack = std::make_unique<float[]>(3 * kRollingShutterSamples);
    // Frame 3 with an offset of -5 takes samples 55 to 74. They are neither averaged nor summed,
    // and those outside the file read as zero.
    const int64_t first = int64_t{kRollingShutterSamples} * frame + offsetRcGyro_;
    for (int i = 0; i < kRollingShutterSamples; ++i) {
        float* v = &pack[3 * i];
        if (hasGyroData_) {
            sample(offsetGyroData_, first + i, v);
            applyMatrix(convertMatrix_, v);
        } else {
            v[0] = v[1] = v[2] = 0;
        }
    }
    return pack;
}

}  // namespace media
