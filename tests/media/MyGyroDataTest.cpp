/*
 * Builds gyroscope and accelerometer blocks in memory, parses them into MyGyroData objects and
 * checks the sample windows, orientations and rolling shutter packs these answer. The readings
 * from movieBlock grow with the sample index, so a sum or mean reveals which samples were used.
 * make parses such a block, with optional offset entries encoded by offsetRecord. Computed
 * orientations need setEnable first, and packs need setEnableRollingShutter as well, while the
 * window tests call gyroReading with neither switch set.
 */
#include "media/MyGyroData.h"

#include <cmath>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "media/Mp4Builder.h"
#include "platform/Log.h"

namespace media {
namespace {

using mp4test::Bytes;
using mp4test::Sample;

// Gyroscope sample i reads (i, 2i, -i) degrees per second; the accelerometer reads "down".
Bytes movieBlock(int32_t unit, int32_t deno, int n, bool withAccl = true) {
    std::vector<Sample> gyro;
    std::vector<Sample> accl;
    for (int i = 0; i < n; ++i) {
        gyro.push_back({{i, 1, 2 * i, 1, -i, 1}});
        // A sample is three numerator and denominator pairs, so -1000 over 1000 reads as -1 on the
        // second axis.
        accl.push_back({{0, 1, -1000, 1000, 0, 1}});
    }
    if (!withAccl) {
        return mp4test::poseBlock(unit, deno, {gyro}, {0});
    }
    // The last list numbers the sensors in the order of the sample lists: 0 is the gyroscope, 1
    // the accelerometer.
    return mp4test::poseBlock(unit, deno, {gyro, accl}, {0, 1});
}

// Callers often pass a temporary block, destroyed at the end of the calling statement, so the
// object has to answer later calls without these bytes. Empty offsets select the defaults for the
// block's samples per frame.
std::shared_ptr<MyGyroData> make(const Bytes& block, int type = 1, float fps = 30,
                                 const Bytes& offsets = {}) {
    return MyGyroData::dataWithBytesLengthTypeFpsOffsetBytesOffsetLength(
        block.data(), block.size(), type, fps, offsets.data(), offsets.size());
}

// Encodes entries of sensor number, sample offset and rolling shutter offset as big-endian 16-bit
// words. The cast keeps the two's complement bits, so -5 becomes the bytes ff fb.
Bytes offsetRecord(std::initializer_list<std::array<int16_t, 3>> entries) {
    Bytes out;
    for (const auto& e : entries) {
        for (int16_t v : e) {
            mp4test::be16(out, static_cast<uint16_t>(v));
        }
    }
    return out;
}

TEST(MyGyroDataTest, TwentySamplesPerFrameGiveOneEntryPerFrame) {
    auto data = make(movieBlock(20, 1, 2000));
    // The count is in samples, not in groups of 20; degData holds the grouped result, 2000 / 20 =
    // 100 entries.
    EXPECT_EQ(data->frameCount(), 2000);
    EXPECT_EQ(data->getNumUnit(), 20);
    EXPECT_EQ(data->degData().size(), 100u);
    data->setEnable(true);
    float last[4];
    float q[4];
    float shift[3] = {9, 9, 9};
    data->getRotateQuaternionQuatShift(99, last, nullptr);
    // Index 100 is one past the last entry, 99, and has to repeat that entry's quaternion exactly.
    data->getRotateQuaternionQuatShift(100, q, shift);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i], last[i]);
        EXPECT_TRUE(std::isfinite(q[i]));
    }
    EXPECT_EQ(shift[0], 0);
    EXPECT_EQ(shift[1], 0);
    EXPECT_EQ(shift[2], 0);
    const float norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    EXPECT_NEAR(norm, 1.0f, 1e-3);
}

TEST(MyGyroDataTest, SampleOffsetsFromTheRecordOrTheDefaults) {
    const struct {
        const char* what;
        int32_t unit;
        Bytes offsets;
        int16_t gyro, accl, rc;
    } kCases[] = {
        {"20 per frame default", 20, {}, -15, -15, 0},
        {"32 per frame default", 32, {}, -27, -27, 0},
        {"16 per frame default", 16, {}, -11, -11, 0},
        {"other default", 10, {}, 0, 0, 0},
        {"record replaces, later entry wins, unknown sensor and partial entry skipped", 20,
         [] {
             // Sensor 0 appears twice, so -6 and 3 replace -5 and 2. The expected rolling shutter
             // offset is the gyroscope's 3, not the 4 in the accelerometer entry. The two bytes
             // added below are too few for another six-byte entry.
             Bytes b = offsetRecord({{0, -5, 2}, {7, 1, 1}, {1, -9, 4}, {0, -6, 3}});
             b.push_back(0);
             b.push_back(1);
             return b;
         }(),
         -6, -9, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto data = make(movieBlock(c.unit, 1, 64), 1, 30, c.offsets);
        EXPECT_EQ(data->offsetGyro(), c.gyro);
        EXPECT_EQ(data->offsetAccl(), c.accl);
        EXPECT_EQ(data->offsetRcGyro(), c.rc);
    }
}

TEST(MyGyroDataTest, GyroscopeWindows) {
    // Several-samples layout, offset -15: frame 0 sums samples 0..4 (the window [-15, 4]).
    auto several = make(movieBlock(20, 1, 100));
    float g[3];
    several->gyroReading(0, g);
    EXPECT_FLOAT_EQ(g[0], 0 + 1 + 2 + 3 + 4);
    EXPECT_FLOAT_EQ(g[1], 2 * 10);
    EXPECT_FLOAT_EQ(g[2], -10);
    // The end is cut to the last sample.
    several->gyroReading(99, g);
    EXPECT_FLOAT_EQ(g[0], 84 + 85 + 86 + 87 + 88 + 89 + 90 + 91 + 92 + 93 + 94 + 95 + 96 + 97 + 98 + 99);
    // A window wholly before the first sample reads nothing.
    auto early = make(movieBlock(20, 1, 100), 1, 30, offsetRecord({{0, -40, 0}}));
    early->gyroReading(0, g);
    EXPECT_EQ(g[0], 0);

    // One-sample layout: the mean of [k - 3, k + 3], cut to the block.
    auto one = make(movieBlock(1, 1, 10));
    EXPECT_FALSE(one->severalSamplesLayout());
    EXPECT_EQ(one->degData().size(), 10u);
    // At the edge the divisor is the number of samples present: 0 to 3 give 6 / 4 = 1.5, not 6 /
    // 7. In the middle, samples 2 to 8 average to 5.
    one->gyroReading(0, g);
    EXPECT_FLOAT_EQ(g[0], (0 + 1 + 2 + 3) / 4.0f);
    one->gyroReading(5, g);
    EXPECT_FLOAT_EQ(g[0], 5.0f);
    // Indexes just outside the block, -1 and 10, read zero even though their windows would overlap
    // it.
    one->gyroReading(-1, g);
    EXPECT_EQ(g[0], 0);
    one->gyroReading(10, g);
    EXPECT_EQ(g[0], 0);
}

TEST(MyGyroDataTest, DualLensAxesAreSwappedOnlyWithMoreThanOneSample) {
    float g[3];
    // Type 3 selects the swap. Around index 5 the window averages to the input (5, 10, -5), which
    // comes out as (10, -5, 5).
    auto dual = make(movieBlock(1, 1, 10), 3);
    dual->gyroReading(5, g);
    EXPECT_FLOAT_EQ(g[0], 10.0f);  // in1
    EXPECT_FLOAT_EQ(g[1], -5.0f);  // -in0
    EXPECT_FLOAT_EQ(g[2], 5.0f);   // -in2
    auto single = make(mp4test::poseBlock(1, 1, {{{{4, 1, 5, 1, 6, 1}}}}, {0}), 3);
    single->gyroReading(0, g);
    EXPECT_FLOAT_EQ(g[0], 4.0f);
    EXPECT_FLOAT_EQ(g[1], 5.0f);
}

TEST(MyGyroDataTest, StillBlockAnswersTheIdentityWhenLevel) {
    std::vector<Sample> gyro = {{{0, 1, 0, 1, 0, 1}}};
    // Dividing by 16384 gives (0, -1, 0), a level camera. The identity is expected with its 1 in
    // element 0, whereas OrientationFilter keeps that component last.
    std::vector<Sample> accl = {{{0, 16384, -16384, 16384, 0, 16384}}};
    auto data = make(mp4test::poseBlock(1, 1, {gyro, accl}, {0, 1}, 1), 1, 0);
    ASSERT_EQ(data->degData().size(), 1u);
    data->setEnable(true);
    float q[4];
    float shift[3];
    data->getRotateQuaternionQuatShift(0, q, shift);
    EXPECT_FLOAT_EQ(q[0], 1);
    EXPECT_FLOAT_EQ(q[1], 0);
    EXPECT_FLOAT_EQ(q[2], 0);
    EXPECT_FLOAT_EQ(q[3], 0);
    EXPECT_EQ(shift[1], 0);
}

TEST(MyGyroDataTest, DisabledOrEmptyObjects) {
    auto data = make(movieBlock(1, 1, 50));
    // While disabled, the object writes the identity for frames inside and outside the block
    // alike, replacing the nines.
    for (int frame : {-5, 0, 7, 1000}) {
        SCOPED_TRACE(frame);
        float q[4] = {9, 9, 9, 9};
        float shift[3] = {9, 9, 9};
        data->getRotateQuaternionQuatShift(frame, q, shift);
        EXPECT_EQ(q[0], 1);
        EXPECT_EQ(q[1], 0);
        EXPECT_EQ(q[3], 0);
        EXPECT_EQ(shift[1], 0);
    }
    auto empty = make({});
    EXPECT_EQ(empty->frameCount(), 0);
    // Enabled without data is a different case from disabled: the output is not written at all, so
    // a caller has to initialise it.
    empty->setEnable(true);
    float q[4] = {9, 9, 9, 9};
    empty->getRotateQuaternionQuatShift(3, q, nullptr);
    EXPECT_EQ(q[0], 9);  // left as it was
}

TEST(MyGyroDataTest, NegativeFrameKeepsThePreviousFrame) {
    auto data = make(movieBlock(1, 1, 50));
    data->setEnable(true);
    float a[4];
    float b[4];
    data->getRotateQuaternionQuatShift(20, a, nullptr);
    // A negative frame repeats the answer of the preceding call, so the object carries state
    // between calls and their order matters.
    data->getRotateQuaternionQuatShift(-1, b, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i], b[i]);
    }
}

TEST(MyGyroDataTest, RollingShutterPack) {
    auto data = make(movieBlock(20, 1, 100), 1, 30, offsetRecord({{0, -15, 3}}));
    EXPECT_EQ(data->getGyroPack(0), nullptr);  // switched off
    data->setEnable(true);
    EXPECT_EQ(data->getGyroPack(0), nullptr);
    data->setEnableRollingShutter(true);
    auto pack = data->getGyroPack(2);
    ASSERT_NE(pack, nullptr);
    for (int i = 0; i < 20; ++i) {
        // Frame 2 starts at sample 2 * 20 = 40 and the record's third word adds 3, so the pack
        // covers samples 43 to 62. The -15 window offset plays no part here.
        const int k = 40 + 3 + i;
        EXPECT_FLOAT_EQ(pack[3 * i], static_cast<float>(k));
        EXPECT_FLOAT_EQ(pack[3 * i + 1], static_cast<float>(2 * k));
    }
    auto tail = data->getGyroPack(4);  // samples 83..102: the last three are past the block
    ASSERT_NE(tail, nullptr);
    // The pack starts at 4 * 20 + 3 = 83, so slot 16 holds sample 99, the last one, and slot 17 is
    // filled with zero.
    EXPECT_FLOAT_EQ(tail[3 * 16], 99.0f);
    EXPECT_EQ(tail[3 * 17], 0.0f);

    // With 16 samples per frame there is no pack, even with both switches on.
    auto sixteen = make(movieBlock(16, 1, 64));
    sixteen->setEnable(true);
    sixteen->setEnableRollingShutter(true);
    EXPECT_EQ(sixteen->getGyroPack(0), nullptr);
}

TEST(MyGyroDataTest, CreationsOnSeveralThreadsMatchASerialOne) {
    // Each object runs its own filter pass, so passes on other threads cannot disturb it.
    const Bytes block = movieBlock(20, 1, 4000);
    const auto reference = make(block, 3);
    // Sized before the threads start, so the vector never reallocates and each thread writes its
    // own element.
    std::vector<std::shared_ptr<MyGyroData>> made(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < made.size(); ++t) {
        // Odd threads parse the reference block while even ones parse a shorter block in the other
        // layout, so any filter state shared between passes would show up as a difference. The
        // index is captured by value because the loop goes on changing it.
        threads.emplace_back([&, t] { made[t] = make(t % 2 ? block : movieBlock(1, 1, 900), 3); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (size_t t = 1; t < made.size(); t += 2) {
        ASSERT_EQ(made[t]->degData().size(), reference->degData().size());
        for (size_t i = 0; i < reference->degData().size(); ++i) {
            const auto& a = made[t]->degData()[i];
            const auto& b = reference->degData()[i];
            // Bytes are compared rather than values with a tolerance, so even a last-bit
            // difference fails.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "entry " << i;
        }
    }
}

// Bad blocks: refused or read as zero, never a read outside the data.
TEST(MyGyroDataTest, RejectsMalformedBlocks) {
    // Drops log messages while the bad blocks are parsed; the sink is global, so the empty
    // function at the end takes this one out again.
    platform::Log::setSinkForTesting([](std::string_view) {});
    Bytes negative = movieBlock(20, 1, 40);
    // N is a big-endian 32-bit count at bytes 16 to 19, so ff in its first byte sets the sign bit.
    negative[16] = 0xff;  // N becomes negative
    Bytes promisesMore = movieBlock(20, 1, 40, false);
    // The count says 41 where 40 samples exist. Leaving out the accelerometer block means no later
    // bytes can pass for the missing sample.
    promisesMore[19] = 41;
    Bytes huge = movieBlock(20, 1, 4);
    // The count becomes 0x7f000004, still positive, so a check for negative values alone would not
    // stop it.
    huge[16] = 0x7f;
    Bytes laterCut = movieBlock(20, 1, 40);
    // The accelerometer block loses its last samples.
    laterCut.erase(laterCut.end() - 30, laterCut.end());
    const struct {
        const char* what;
        Bytes bytes;
        int64_t frames;
        size_t entries;
    } kCases[] = {
        {"shorter than a header", Bytes(12, 1), 0, 0},
        {"negative count", negative, 0, 0},
        {"count past the data", promisesMore, 0, 0},
        {"huge count", huge, 0, 0},
        {"later block cut short", laterCut, 40, 2},
        {"zero samples", movieBlock(20, 1, 0), 0, 0},
        {"zero unit in several-samples layout", movieBlock(0, 5, 30), 30, 30},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto data = make(c.bytes, 3, 0);
        EXPECT_EQ(data->frameCount(), c.frames);
        EXPECT_EQ(data->degData().size(), c.entries);
        data->setEnable(true);
        data->setEnableRollingShutter(true);
        // Starts from finite values because an object without data leaves q untouched, and the
        // check below would otherwise read uninitialised floats.
        float q[4] = {1, 0, 0, 0};
        data->getRotateQuaternionQuatShift(5, q, nullptr);
        for (float v : q) {
            EXPECT_TRUE(std::isfinite(v));
        }
        (void)data->getGyroPack(1);
    }
    platform::Log::setSinkForTesting({});
}

}  // namespace
}  // namespace media
