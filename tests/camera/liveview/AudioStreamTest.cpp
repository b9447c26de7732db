/*
 * Tests the audio path from mu-law bytes to played samples: a write copies bytes into a ring of
 * three buffers, and a read decodes one buffer of them into 16-bit samples. The write and read
 * positions move separately, and the output calls for reads while playback runs. init() has to
 * come first, since it sizes the ring and startAudio() fails without it.
 */
#include "camera/liveview/AudioStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace camera {
namespace {

using namespace std::chrono_literals;

class AudioStreamTest : public ::testing::Test {
protected:
    // Runs once, before the first test can open an output. The last argument 0 keeps a driver
    // already chosen in the environment; otherwise SDL's dummy driver lets the tests run without a
    // sound device.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }
};

// G.711 mu-law from its definition: sign, 3-bit segment, 4-bit step, in units of 4 (14 bits).
int referenceMulaw(uint8_t byte) {
    // Mu-law bytes are stored inverted. For 0x00 this gives 0xFF: segment 7, step 15, (63 << 7) -
    // 33 = 8031, times 4 is 32124, and the set sign bit makes it -32124.
    const uint8_t u = static_cast<uint8_t>(~byte);
    const int segment = (u >> 4) & 7;
    const int step = u & 15;
    const int magnitude = (((2 * step + 33) << segment) - 33) * 4;
    return (u & 0x80) != 0 ? -magnitude : magnitude;
}

TEST_F(AudioStreamTest, MulawTableMatchesTheDefinition) {
    // Mu-law has two zeros, a positive one at 0xFF and a negative one at 0x7F; both decode to 0.
    EXPECT_EQ(AudioStream::SnackMulaw2Lin(0xFF), 0);
    EXPECT_EQ(AudioStream::SnackMulaw2Lin(0x7F), 0);
    EXPECT_EQ(AudioStream::SnackMulaw2Lin(0x00), -32124);
    EXPECT_EQ(AudioStream::SnackMulaw2Lin(0x80), 32124);
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    std::vector<int16_t> linear(256);
    // The bulk conversion and the single-byte lookup are both compared over all 256 codes, so they
    // cannot drift apart.
    AudioStream::ConvertMulawToLinSizeLinBuff(all.data(), all.size(), linear.data());
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(linear[i], referenceMulaw(static_cast<uint8_t>(i)));
        EXPECT_EQ(AudioStream::SnackMulaw2Lin(static_cast<uint8_t>(i)), linear[i]);
    }
}

TEST_F(AudioStreamTest, BufferSizeFollowsTheCamera) {
    const struct {
        int code;
        int frames;
    } kCases[] = {{430, 640}, {420, 800}, {410, 800}, {0, 800}};
    // Only 430 gets the smaller buffer; the other codes, 0 included, get 800. The ring is then
    // 1,920 or 2,400 bytes.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        AudioStream stream;
        EXPECT_TRUE(stream.init(c.code).ok());
        EXPECT_EQ(stream.framesPerBuffer(), c.frames);
        EXPECT_EQ(stream.ringSize(), static_cast<size_t>(3 * c.frames));
    }
}

// A write is not split at the end of the ring: if it does not fit behind the position, it starts
// again at 0. From 1800, 600 bytes end at 2400, while 900 would end at 2700 and so go to 0..899.
// The position may rest at 2400, the ring size, until the next write. Of 5,000 bytes the first
// 2,400 are kept.
TEST_F(AudioStreamTest, WritePositionStaysInsideTheRing) {
    // Ring of 2,400 bytes (camera 420).
    const struct {
        const char* name;
        size_t startAt;  // written first to place the position
        size_t size;
        size_t position;   // after the write
        size_t firstByte;  // where the new bytes begin
    } kCases[] = {
        {"nothing", 1800, 0, 1800, 1800},
        {"one byte", 1800, 1, 1801, 1800},
        {"fits exactly to the end", 1800, 600, 2400, 1800},
        {"does not fit: restarts at 0", 1800, 900, 900, 0},
        {"the whole ring", 0, 2400, 2400, 0},
        {"the whole ring from the middle", 1000, 2400, 2400, 0},
        {"more than the ring", 1000, 5000, 2400, 0},
        {"one byte at the end", 2400, 1, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        AudioStream stream;
        ASSERT_TRUE(stream.init(420).ok());
        std::vector<uint8_t> filler(c.startAt, 0x55);
        stream.audioWritePacketsSize(filler.data(), filler.size());
        ASSERT_EQ(stream.writePosition(), c.startAt);
        std::vector<uint8_t> bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The pattern repeats every 251 bytes, which does not divide the buffer or ring size,
            // so data shifted by a whole buffer would not match.
            bytes[i] = static_cast<uint8_t>(i % 251);
        }
        stream.audioWritePacketsSize(bytes.data(), bytes.size());
        EXPECT_EQ(stream.writePosition(), c.position);
        EXPECT_LE(stream.writePosition(), stream.ringSize());
        // Read the ring back from the start: the new bytes sit where expected.
        std::vector<int16_t> ring;
        std::vector<int16_t> buffer(stream.framesPerBuffer());
        // The stream has not been read yet, so three reads return the ring from byte 0, one sample
        // for each byte.
        for (int i = 0; i < 3; ++i) {
            size_t n = stream.audioReadPackets(buffer.data());
            ring.insert(ring.end(), buffer.begin(), buffer.begin() + n);
        }
        ASSERT_EQ(ring.size(), stream.ringSize());
        const size_t copied = std::min(c.size, stream.ringSize());
        for (size_t i = 0; i < copied; i += 97) {
            ASSERT_EQ(ring[c.firstByte + i], AudioStream::SnackMulaw2Lin(bytes[i])) << i;
        }
    }
}

TEST_F(AudioStreamTest, ReadingGoesRoundTheRing) {
    AudioStream stream;
    ASSERT_TRUE(stream.init(430).ok());  // ring of 1,920 bytes, 640 per buffer
    std::vector<int16_t> buffer(640);
    const size_t expected[] = {640, 640, 640, 640};
    // The read position goes back to 0 as soon as it reaches the end, 640 + 640 + 640 = 1920,
    // unlike the write position, which may stay there.
    const size_t positions[] = {640, 1280, 0, 640};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stream.audioReadPackets(buffer.data()), expected[i]);
        EXPECT_EQ(stream.readPosition(), positions[i]);
    }
    // A fresh ring plays silence, never noise.
    for (int16_t sample : buffer) {
        // A ring filled with zero bytes would fail here, because 0x00 decodes to -32124; the fill
        // has to be a mu-law zero.
        ASSERT_EQ(sample, 0);
    }
}

TEST_F(AudioStreamTest, PlaybackPullsBuffersThroughTheOutput) {
    AudioStream stream;
    ASSERT_TRUE(stream.init(430).ok());
    std::vector<uint8_t> tone(640);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<uint8_t>(i * 7);
    }
    stream.audioWritePacketsSize(tone.data(), tone.size());
    ASSERT_TRUE(stream.startAudio().ok());
    EXPECT_TRUE(stream.isPlaying());
    // 640 frames are 80 ms; the output keeps coming back for more, round the ring.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    bool wrapped = false;
    size_t last = stream.readPosition();
    while (std::chrono::steady_clock::now() < deadline && !wrapped) {
        std::this_thread::sleep_for(10ms);
        size_t now = stream.readPosition();
        // The position only grows within one round, so a smaller value than the last one means it
        // passed the end. A full round is 240 ms, well within the deadline.
        wrapped = now < last;
        last = now;
    }
    EXPECT_TRUE(wrapped) << "the read position went round the ring";
    stream.stopAudio();
    EXPECT_FALSE(stream.isPlaying());
    size_t stoppedAt = stream.readPosition();
    // This is two and a half buffers long, enough for an output that was still running to read
    // again.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(stream.readPosition(), stoppedAt) << "nothing is read after stopAudio";
    EXPECT_TRUE(stream.startAudio().ok()) << "playback can start again";
    stream.stopAudio();
}

TEST_F(AudioStreamTest, StartBeforeInitFails) {
    AudioStream stream;
    EXPECT_FALSE(stream.startAudio().ok());
    // Without a ring the write has to return before it touches the null pointer, and stopAudio()
    // must accept playback that never started.
    stream.audioWritePacketsSize(nullptr, 10);
    stream.stopAudio();
}

}  // namespace
}  // namespace camera
