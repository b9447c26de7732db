#include "kit/MySound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Log.h"
#include "platform/audio/AudioOutput.h"

namespace kit {
namespace {

// The audio layer's output device, opened on the first shutter and kept for the run.
bool playThroughAudioLayer(const std::vector<int16_t>& samples, int sampleRate, int channels) {
    static platform::AudioOutput device;
    static bool reported = false;  // a machine without sound says so once, not per shutter
    if (!device.isOpen() || device.sampleRateHz() != sampleRate || device.channels() != channels) {
        device.close();
        if (auto status = device.open(sampleRate, channels); !status) {
            if (!reported) {
                reported = true;
                platform::Log::format("MySound: no audio output: %s", status.message().c_str());
            }
            return false;
        }
    }
    device.clear();  // a new shutter replaces one still sounding
    const auto status = device.queue(samples.data(), samples.size() * sizeof(int16_t));
    device.setPaused(false);
    return status.ok();
}

MySound::Output& output() {
    static MySound::Output out = MySound::audioLayerOutput();
    return out;
}

}  // namespace

MySound& MySound::sharedMySound() {
    static MySound sound;
    return sound;
}

MySound::Output MySound::audioLayerOutput() {
    return playThroughAudioLayer;
}

void MySound::setOutput(Output out) {
    output() = std::move(out);
}

MySound::MySound() : samples_(synthesiseShutter()) {
    decideSoundId = samples_.empty() ? 0 : 1;
}

std::vector<int16_t> MySound::synthesiseShutter() {
    // Two clicks (curtain open and close), each a burst of filtered noise over a short thump.
    constexpr double kLengthS = 0.14;
    const size_t count = static_cast<size_t>(kLengthS * kSampleRate);
    std::vector<int16_t> samples(count);
    uint32_t seed = 0x2545F491u;  // fixed, so the sound is the same on every run
    double lowPass = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const double noise = static_cast<double>(seed) / UINT32_MAX * 2.0 - 1.0;
        lowPass += 0.35 * (noise - lowPass);
        double value = 0.0;
        for (double start : {0.0, 0.075}) {
            if (t < start) {
                continue;
            }
            const double local = t - start;
            const double click = std::exp(-local * 90.0);
            const double thump =
                std::sin(2.0 * std::numbers::pi * 140.0 * local) * std::exp(-local * 60.0);
            value += 0.55 * click * lowPass + 0.35 * thump;
        }
        const double fade = std::min(1.0, (kLengthS - t) / 0.01);
        samples[i] = static_cast<int16_t>(std::clamp(value * fade, -1.0, 1.0) * 30000.0);
    }
    return samples;
}

void MySound::playSoundShutter() {
    if (decideSoundId == 0 || !output()) {
        return;
    }
    output()(samples_, kSampleRate, 1);
}

}  // namespace kit
