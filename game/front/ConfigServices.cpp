// The settings screen's engine calls: test sounds, the music volume and QM.ini.
#include "front/ConfigServices.h"

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"

namespace {
const int32_t kTestVolume = 127;
const int32_t kTestPan = 64;
}  // namespace

// Without a sound engine the result is false and slot is left as it was.
bool ConfigServices::LoadSE(const char* path, audio::SoundBuffer** slot) {
    return gApp->sound && gApp->sound->LoadSE(path, slot);
}

// Stopping comes before the release, and the slot is nulled so that a second call does nothing;
// slot itself must not be null.
void ConfigServices::ReleaseSE(audio::SoundBuffer** slot) {
    if (*slot) {
        (*slot)->Stop();
        (*slot)->Release();
        *slot = nullptr;
    }
}

void ConfigServices::PlayTest(audio::SoundBuffer* buffer, bool voice) {
    if (!gApp->sound || !buffer) {
        return;
    }
    gApp->sound->PlaySE(buffer, kTestVolume, kTestPan, false, voice);
    if (voice) {
        gApp->sound->PlayVoice(buffer);
    }
}

void ConfigServices::SetBGMVolume(int32_t volume) {
    // Without a sound engine the value goes straight into the settings object, the one SaveConfig
    // saves.
    if (gApp->sound) {
        gApp->sound->SetBGMVolume(volume);
    } else if (gApp->config) {
        gApp->config->BGMVol = volume;
    }
}

bool ConfigServices::SaveConfig() {
    return gApp->config && gApp->config->Save();
}
