/*
 * Collects the motion samples of several clips and serialises them as one block. Each clip's block
 * passes through addGyroDataLength, which checks it and appends its two sample runs to separate
 * arrays; makeGyroData then writes both runs under fresh headers. The first failed check turns the
 * merge off for good: later clips are ignored and makeGyroData returns nothing.
 */
#include "output/CombinePoseMerge.h"

namespace output {

namespace {

// Each byte is widened before its shift, so a top byte of 0x80 or more never reaches a sign bit.
// Bytes 00 00 01 2C give 300.
uint32_t readValue(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void writeValue(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

constexpr uint32_t kGyroscope = 0;
constexpr uint32_t kAccelerometer = 1;

}  // namespace

void CombinePoseMerge::addGyroDataLength(const uint8_t* data, size_t length) {
    if (!enableGyro_) {
        return;
    }
    // Block 0's header must be there before its count can be read.
    if (data == nullptr || length < kHeaderBytes) {
        enableGyro_ = false;
        return;
    }
    // The count sits after the leading word, the type and two unit words: 4 + 4 + 8 = 16. For N =
    // 100, block 1 starts at 20 + 2400 = 2420 and the clip needs 4836 bytes.
    const uint64_t count = readValue(data + 16);
    const uint64_t blockBytes = count * kSampleBytes;
    const uint64_t block1 = kHeaderBytes + blockBytes;
    // Both blocks must lie inside the bytes given: 36 + 48 N, counted in 64 bits.
    if (count == 0 || length < block1 + kBlockHeaderBytes + blockBytes ||
        readValue(data + 4) != kGyroscope || readValue(data + block1) != kAccelerometer ||
        readValue(data + block1 + 12) != count) {
        enableGyro_ = false;
        return;
    }
    const Units units{readValue(data + 8), readValue(data + 12), readValue(data + block1 + 4),
                      readValue(data + block1 + 8)};
    if (units_ && *units_ != units) {
        enableGyro_ = false;
        return;
    }
    const uint64_t total = gyroFrameCount_ + count;
    if (total > UINT32_MAX ||
        kHeaderBytes + kBlockHeaderBytes + 2 * total * kSampleBytes > kMaxMergedBytes) {
        enableGyro_ = false;
        return;
    }
    // Members change only from here on, after every check has passed.
    units_ = units;
    gyroFrameCount_ = total;
    const uint8_t* gyro = data + kHeaderBytes;
    const uint8_t* acce = data + block1 + kBlockHeaderBytes;
    arrayGyroData_.insert(arrayGyroData_.end(), gyro, gyro + blockBytes);
    arrayAcceData_.insert(arrayAcceData_.end(), acce, acce + blockBytes);
}

std::optional<std::vector<uint8_t>> CombinePoseMerge::makeGyroData() const {
    if (!enableGyro_ || !units_ || gyroFrameCount_ == 0) {
        return std::nullopt;
    }
    const auto count = static_cast<uint32_t>(gyroFrameCount_);
    std::vector<uint8_t> out;
    out.reserve(kHeaderBytes + kBlockHeaderBytes + arrayGyroData_.size() + arrayAcceData_.size());
    writeValue(out, 1);
    writeValue(out, kGyroscope);
    writeValue(out, (*units_)[0]);
    writeValue(out, (*units_)[1]);
    writeValue(out, count);
    out.insert(out.end(), arrayGyroData_.begin(), arrayGyroData_.end());
    writeValue(out, kAccelerometer);
    writeValue(out, (*units_)[2]);
    writeValue(out, (*units_)[3]);
    writeValue(out, count);
    out.insert(out.end(), arrayAcceData_.begin(), arrayAcceData_.end());
    return out;
}

}  // namespace output
