// Writes a RIFF/WAVE image (format block and data chunk): the counterpart of RiffReader,
// used by the sound generator and the tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/WaveFormat.h"

namespace audio {

std::string WriteWaveImage(const WaveFormat& format, const void* data, uint32_t bytes);

}  // namespace audio
