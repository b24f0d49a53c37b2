// What the title screen asks of the engine: logical buttons, the controller test, sounds, the
// music stream, closing the window and new stage phases. Tests put a scripted one in its place.
#pragma once

#include <cstdint>

namespace audio {
class SoundBuffer;
}
class MainPhase;

// The sounds of the title; the system sounds carry their App::systemSE slot.
enum TitleSound : int32_t {
    kSoundCursorMove = 0,
    kSoundCursorOK = 1,
    kSoundCursorCancel = 2,
    kSoundCursorNG = 3,
    kSoundChapterSelect = 12,
    kSoundTitleCall = 100,
};

class TitleServices {
public:
    TitleServices() {}
    virtual ~TitleServices() {}

    virtual bool IsPushed(int32_t button);
    virtual bool IsDown(int32_t button);
    virtual bool HasController();
    // Plays once at volume 127, pan 64; an empty buffer plays nothing.
    virtual void PlaySound(TitleSound which, audio::SoundBuffer* buffer);
    virtual void PlayBGM(const char* path);
    virtual void StopBGM();
    // Starts the music stream already set up by PlayBGM (nothing without one).
    virtual void PlayMusicStream();
    virtual void CloseWindow();
    // A new stage phase, or null when it cannot be made.
    virtual MainPhase* NewStage();
};
