// Reader of one RIFF/WAVE image held in memory: the format block and the "data" chunk.
#pragma once

#include <cstdint>

#include "platform/audio/RiffReader.h"
#include "platform/audio/WaveFormat.h"

class WaveFile {
public:
    WaveFile();
    virtual ~WaveFile();

    // False (and nothing open) when the image is not a readable wave file.
    bool Open(const uint8_t* data, uint32_t size);
    bool OpenMemory(const uint8_t* data, uint32_t size);
    bool ReadMMIO();
    // Reads up to n bytes of wave data; *read gets the count.
    bool Read(uint8_t* out, uint32_t n, uint32_t* read);
    // Back to the start of the wave data.
    bool ResetFile();
    void Close();
    // Bytes of wave data not read yet.
    uint32_t DataSize() const { return dataChunk.size; }
    // Why the last Open failed, "" after a success.
    const char* Error() const { return error_; }

    audio::WaveFormat* format;
    audio::RiffReader mmio;
    audio::RiffChunk dataChunk;
    audio::RiffChunk riffChunk;

private:
    bool Fail(const char* reason);

    const char* error_;
};
