#pragma once
// The shared shutter-sound player. The click is synthesised by the program itself when the
// instance is made (a short decaying noise burst with a low thump, 48 kHz mono) and played
// through the platform's audio output; tests may install another output with setOutput, and
// without any output nothing is played.
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

namespace kit {

class MySound {
public:
    static constexpr int kSampleRate = 48000;

    // Plays interleaved 16-bit samples asynchronously; answers false when it could not.
    using Output =
        std::function<bool(const std::vector<int16_t>& samples, int sampleRate, int channels)>;

    static MySound& sharedMySound();
    // Replaces the output; an empty function plays nothing.
    static void setOutput(Output output);
    // The platform's audio output, the one in use until another is set.
    static Output audioLayerOutput();

    void playSoundShutter();

    // Nonzero once the sound exists.
    uint32_t decideSoundId = 0;

    const std::vector<int16_t>& shutterSamples() const { return samples_; }
    static std::vector<int16_t> synthesiseShutter();

private:
    MySound();
    std::vector<int16_t> samples_;
};

}  // namespace kit
