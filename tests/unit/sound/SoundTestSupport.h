// Shared pieces of the sound tests: a loopback device, signal measures, tone images and
// packs mounted from memory.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MountedPacks.h"
#include "TempFolder.h"
#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "engine/sound/Sound.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/WaveFormat.h"
#include "platform/audio/WaveWriter.h"
#include "platform/os/FileSystem.h"

namespace soundtest {

const uint32_t kRate = 44100;

// A loopback device before its mixing format is set (Sound sets it).
inline audio::AudioDevice* OpenLoopbackUnformatted() {
    audio::AudioDevice* device = new audio::AudioDevice;
    if (!device->OpenLoopback()) {
        delete device;
        return nullptr;
    }
    return device;
}

// The game's sound on an unformatted loopback device (no mixing thread: the test renders), or
// null when it does not start.
inline Sound* NewLoopbackSound(Config* settings) {
    audio::AudioDevice* device = OpenLoopbackUnformatted();
    if (!device) {
        return nullptr;
    }
    Sound* sound = new Sound;
    sound->InitOn(device, settings, false);
    if (!sound->device) {
        delete sound;
        return nullptr;
    }
    return sound;
}

inline audio::AudioDevice* OpenLoopback() {
    audio::AudioDevice* device = new audio::AudioDevice;
    if (!device->OpenLoopback() || !device->SetPrimaryFormat(audio::PcmFormat(2, kRate, 16))) {
        delete device;
        return nullptr;
    }
    return device;
}

inline std::vector<float> Render(audio::AudioDevice* device, uint32_t frames) {
    std::vector<float> out(size_t(frames) * 2);
    device->Render(out.data(), frames);
    return out;
}

// RMS of one channel (0 left, 1 right) over frames [from, to).
inline double Rms(const std::vector<float>& stereo, int channel, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, stereo.size() / 2);
    for (size_t i = from; i < to; ++i) {
        double v = stereo[2 * i + size_t(channel)];
        sum += v * v;
    }
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// 16-bit samples of a sine (amplitude 0..1), for channels 1 or 2.
inline std::string SinePcm(uint32_t frames, double freq, double amplitude, int channels = 1) {
    std::string pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t v =
            int16_t(std::lrint(amplitude * 32767.0 * std::sin(2 * 3.14159265358979 * freq * i / kRate)));
        for (int c = 0; c < channels; ++c) {
            pcm.push_back(char(v & 0xff));
            pcm.push_back(char((v >> 8) & 0xff));
        }
    }
    return pcm;
}

inline std::string SineWave(uint32_t frames, double freq, double amplitude, int channels = 1) {
    std::string pcm = SinePcm(frames, freq, amplitude, channels);
    return audio::WriteWaveImage(audio::PcmFormat(uint16_t(channels), kRate, 16), pcm.data(),
                                 uint32_t(pcm.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The build's content stage, where the generator leaves the sounds before packing.
inline std::string StageFile(const std::string& relative) {
    return std::string(QM_GAME_DIR) + "/../content/" + relative;
}

using ::MountedPacks;

}  // namespace soundtest
