/*
 * Checks the joining of the motion samples of several clips into one block. poseBlock builds a
 * clip's block with recognisable bytes, addGyroDataLength takes the clips in list order, and
 * makeGyroData delivers the merged block or nothing. One clip that does not fit switches the whole
 * merge off, whatever comes before or after it.
 */
#include "output/CombinePoseMerge.h"

#include <functional>

#include <gtest/gtest.h>

namespace output {
namespace {

// Writes the high byte first; word below reads the same order back.
void put(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value >> 24);
    out[at + 1] = static_cast<uint8_t>(value >> 16);
    out[at + 2] = static_cast<uint8_t>(value >> 8);
    out[at + 3] = static_cast<uint8_t>(value);
}

// A clip's pose sample block of n samples whose bytes count up from `seed`, with the given
// units (numerator, denominator of both blocks).
std::vector<uint8_t> poseBlock(uint32_t n, uint8_t seed, uint32_t unitNum = 1,
                               uint32_t unitDen = 20) {
    // The gyroscope block has a 20-byte header and the accelerometer block one of 16, and each has
    // 24 bytes per sample. For n = 10 that makes 36 + 480 = 516 bytes, with the second block
    // starting at 20 + 240 = 260.
    std::vector<uint8_t> out(36 + 48 * static_cast<size_t>(n));
    put(out, 0, 1);
    put(out, 4, 0);
    put(out, 8, unitNum);
    put(out, 12, unitDen);
    put(out, 16, n);
    const size_t block1 = 20 + 24 * static_cast<size_t>(n);
    for (size_t i = 20; i < block1; ++i) {
        out[i] = static_cast<uint8_t>(seed + i);
    }
    put(out, block1, 1);
    put(out, block1 + 4, unitNum);
    put(out, block1 + 8, unitDen);
    put(out, block1 + 12, n);
    for (size_t i = block1 + 16; i < out.size(); ++i) {
        // The added 128 sets these bytes apart from the gyroscope pattern, so that samples copied
        // from the wrong block are noticed. The values wrap at 256.
        out[i] = static_cast<uint8_t>(seed + 128 + i);
    }
    return out;
}

uint32_t word(const std::vector<uint8_t>& bytes, size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
}

TEST(CombinePoseMerge, ThreeClipsMergeInListOrderUnderTheirOwnUnits) {
    const auto a = poseBlock(100, 1);
    const auto b = poseBlock(200, 2);
    const auto c = poseBlock(50, 3);
    CombinePoseMerge merge;
    for (const auto* block : {&a, &b, &c}) {
        merge.addGyroDataLength(block->data(), block->size());
    }
    ASSERT_TRUE(merge.enableGyro());
    EXPECT_EQ(merge.gyroFrameCount(), 350u);
    const auto merged = merge.makeGyroData();
    ASSERT_TRUE(merged);
    // 100 + 200 + 50 = 350 samples give 36 + 48 x 350 = 16836 bytes: one pair of headers for all
    // clips, not one per clip. The comparisons at the end rely on this size, because std::equal
    // does not check the length of its second range.
    ASSERT_EQ(merged->size(), 16836u);
    const size_t block1 = 20 + 24 * 350;
    EXPECT_EQ(word(*merged, 0), 1u);
    EXPECT_EQ(word(*merged, 4), 0u);
    EXPECT_EQ(word(*merged, 8), 1u);
    EXPECT_EQ(word(*merged, 12), 20u);
    EXPECT_EQ(word(*merged, 16), 350u);
    EXPECT_EQ(word(*merged, block1), 1u);
    EXPECT_EQ(word(*merged, block1 + 8), 20u);
    EXPECT_EQ(word(*merged, block1 + 12), 350u);
    // The gyroscope samples of a, b, c, then the accelerometer samples of a, b, c.
    std::vector<uint8_t> gyro;
    std::vector<uint8_t> acce;
    for (const auto* block : {&a, &b, &c}) {
        const size_t n = word(*block, 16);
        gyro.insert(gyro.end(), block->begin() + 20, block->begin() + 20 + 24 * n);
        // The accelerometer samples are the last 24 x n bytes of a block, so they can be taken
        // from the end without working out where the second header lies.
        acce.insert(acce.end(), block->end() - 24 * n, block->end());
    }
    EXPECT_TRUE(std::equal(gyro.begin(), gyro.end(), merged->begin() + 20));
    EXPECT_TRUE(std::equal(acce.begin(), acce.end(), merged->begin() + block1 + 16));
}

TEST(CombinePoseMerge, AClipWithABadOrForeignBlockSwitchesTheMergeOff) {
    const struct {
        const char* name;
        std::function<std::vector<uint8_t>()> second;
    } kCases[] = {
        {"cut one byte short",
         [] {
             auto b = poseBlock(10, 2);
             b.pop_back();
             return b;
         }},
        {"only the first block",
         [] {
             auto b = poseBlock(10, 2);
             // Cuts at byte 260, exactly where the accelerometer header would begin.
             b.resize(20 + 24 * 10);
             return b;
         }},
        {"shorter than a header", [] { return std::vector<uint8_t>(19, 0); }},
        {"a count far beyond the bytes",
         [] {
             auto b = poseBlock(10, 2);
             put(b, 16, 0xFFFFFFFFu);
             return b;
         }},
        {"no samples", [] { return poseBlock(0, 2); }},
        {"block 0 is not the gyroscope",
         [] {
             auto b = poseBlock(10, 2);
             put(b, 4, 2);
             return b;
         }},
        {"block 1 is not the accelerometer",
         [] {
             auto b = poseBlock(10, 2);
             put(b, 20 + 240, 0);
             return b;
         }},
        {"block 1 counts differently",
         [] {
             auto b = poseBlock(10, 2);
             // Offset 260 + 12 holds the second count; 9 against 10 in the first header makes the
             // block inconsistent although its length is right.
             put(b, 20 + 240 + 12, 9);
             return b;
         }},
        {"other units", [] { return poseBlock(10, 2, 1, 1); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto first = poseBlock(5, 1);
        const auto second = c.second();
        // A good clip after the bad one must not switch the merge on again.
        const auto third = poseBlock(5, 3);
        CombinePoseMerge merge;
        merge.addGyroDataLength(first.data(), first.size());
        merge.addGyroDataLength(second.data(), second.size());
        merge.addGyroDataLength(third.data(), third.size());
        EXPECT_FALSE(merge.enableGyro());
        EXPECT_EQ(merge.makeGyroData(), std::nullopt);
    }
    CombinePoseMerge none;
    // A null pointer is refused even when the length given with it is not zero.
    none.addGyroDataLength(nullptr, 100);
    EXPECT_FALSE(none.enableGyro());
    CombinePoseMerge disabled;
    const auto block = poseBlock(5, 1);
    // Disabling comes first here, to show that adding a valid block afterwards does not undo it.
    disabled.disable();
    disabled.addGyroDataLength(block.data(), block.size());
    EXPECT_EQ(disabled.makeGyroData(), std::nullopt);
}

}  // namespace
}  // namespace output
