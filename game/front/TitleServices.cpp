// The title's engine calls: input, sound, music, the window and new stage phases.
#include "front/TitleServices.h"

#include <mutex>
#include <new>

#include "engine/App.h"
#include "engine/Window.h"
#include "engine/input/Input.h"
#include "engine/sound/COggDecoder.h"
#include "engine/sound/Sound.h"
#include "stage/MainPhase.h"

namespace {
const int32_t kTitleVolume = 127;
const int32_t kTitlePan = 64;
}  // namespace

// Without an input object every button reads as not pushed.
bool TitleServices::IsPushed(int32_t button) {
    return gApp->input && gApp->input->IsPushed(button);
}

bool TitleServices::IsDown(int32_t button) {
    return gApp->input && gApp->input->IsDown(button);
}

bool TitleServices::HasController() {
    return gApp->input && gApp->input->joypad;
}

// The sound played depends on the buffer alone; which only names it for a replacement of this
// class.
void TitleServices::PlaySound(TitleSound which, audio::SoundBuffer* buffer) {
    (void)which;
    if (gApp->sound && buffer) {
        gApp->sound->PlaySE(buffer, kTitleVolume, kTitlePan, false, false);
    }
}

void TitleServices::PlayBGM(const char* path) {
    if (gApp->sound) {
        gApp->sound->PlayBGM(path);
    }
}

void TitleServices::StopBGM() {
    if (gApp->sound) {
        gApp->sound->StopBGM();
    }
}

void TitleServices::PlayMusicStream() {
    if (!gApp->sound) {
        return;
    }
    // The lock covers both the null test and Play, so no other holder of musicLock can swap or
    // free the stream between them.
    std::lock_guard<std::mutex> hold(gApp->sound->musicLock);
    if (gApp->sound->music) {
        gApp->sound->music->Play();
    }
}

void TitleServices::CloseWindow() {
    if (gApp->window) {
        gApp->window->Close();
    }
}

// nothrow turns a failed allocation of the stage into null, which BeginStage answers by going back
// to the title; an exception thrown by the constructor itself would still pass through.
MainPhase* TitleServices::NewStage() {
    return new (std::nothrow) MainPhase;
}
