// What the settings screen asks of the engine beyond the title's needs: the test sounds, the
// music volume and the settings file. Tests put a scripted one in its place.
#pragma once

#include <cstdint>

#include "front/TitleServices.h"

class ConfigServices : public TitleServices {
public:
    ConfigServices() {}
    virtual ~ConfigServices() {}

    // Loads a .wav of the packs into slot (left empty when it cannot be loaded).
    virtual bool LoadSE(const char* path, audio::SoundBuffer** slot);
    // Stops the sound and releases it; a voice released this way lets the music come back up.
    virtual void ReleaseSE(audio::SoundBuffer** slot);
    // Plays a test sound once at volume 127, pan 64; a voice also goes through the voice path.
    virtual void PlayTest(audio::SoundBuffer* buffer, bool voice);
    virtual void SetBGMVolume(int32_t volume);
    // Writes QM.ini; false (logged by the settings) when it cannot be written.
    virtual bool SaveConfig();
};
