#pragma once
// The motion samples of a join: the gyroscope and accelerometer blocks (blocks 0 and 1 of each
// clip's pose sample block) laid end to end in list order, under one header whose unit words are
// those the clips declare. Every block is checked against the bytes it comes in; a clip whose
// block is cut short, mislabelled or empty, or whose units differ from the first clip's, switches
// the merge off, and the joined movie then carries no samples.
// Layout, all words big-endian 32-bit: per block sensor type, unit numerator, unit denominator,
// sample count N, then N samples of three axes of {numerator, denominator}; the whole block
// starts with a leading word 1.
// Thread rule: one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace output {

class CombinePoseMerge {
public:
    static constexpr size_t kSampleBytes = 24;
    static constexpr size_t kBlockHeaderBytes = 16;  // type, two unit words, count
    static constexpr size_t kHeaderBytes = 4 + kBlockHeaderBytes;

    // Adds one clip's pose sample block of `length` bytes.
    void addGyroDataLength(const uint8_t* data, size_t length);
    // A clip without samples: the merge is off.
    void disable() { enableGyro_ = false; }

    bool enableGyro() const { return enableGyro_; }
    uint64_t gyroFrameCount() const { return gyroFrameCount_; }
    // The merged block; none when the merge is off or holds no sample.
    std::optional<std::vector<uint8_t>> makeGyroData() const;

    // Merged blocks larger than this are not made (the movie reader would refuse them).
    static constexpr uint64_t kMaxMergedBytes = 256ull << 20;

private:
    // Unit numerator and denominator of block 0, then of block 1.
    using Units = std::array<uint32_t, 4>;

    bool enableGyro_ = true;
    uint64_t gyroFrameCount_ = 0;
    std::optional<Units> units_;
    std::vector<uint8_t> arrayGyroData_;
    std::vector<uint8_t> arrayAcceData_;
};

}  // namespace output
