// The program tests' text phase.
#include "TextPhase.h"

#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/Device.h"

// Draws two fixed strings on a target cleared to opaque black. The counter counts updates but does
// not reach Draw, so the picture asked for is the same in each frame.
TextPhase::TextPhase() {
    state = 0;
    counter = 0;
}

void TextPhase::Init() {}

void TextPhase::Update() {
    ++counter;
}

void TextPhase::Draw() {
    Graphics* g = gApp->graphics;
    // EndScene must pair with a BeginScene that succeeded, so a refused frame draws nothing.
    if (!g->BeginScene())
        return;
    g->device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xff000000, 1.0f, 0);
    g->DrawAscii(kTextPhaseAsciiX, kTextPhaseAsciiY, kTextPhaseAsciiSize, kTextPhaseAsciiColor, "HWM#");
    g->DrawText("■■注意■■", kTextPhaseKanjiX, kTextPhaseKanjiY, kTextPhaseKanjiColor, kBlendAlpha, 0);
    g->EndScene();
}
