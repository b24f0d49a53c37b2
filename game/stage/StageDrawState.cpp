// The stage drawing's state between frames.
#include "stage/StageDrawState.h"

#include <algorithm>

#include "engine/Config.h"

// Holds the drawing values that outlast a frame in one shared object, and derives image sizes from
// the settings. Reset assigns a fresh object, so these initial values are also the reset state.
StageDrawState::StageDrawState()
    : afterimageLevel(0),
      afterimageSwitch(0),
      blurFrame(0),
      fogScroll(0),
      promptBlink(0),
      sceneWidth(0),
      sceneHeight(0),
      times{} {}

StageDrawState::~StageDrawState() {}

StageDrawState& StageDrawState::Shared() {
    static StageDrawState state;
    return state;
}

void StageDrawState::SceneSizeFor(const Config* c, int32_t& w, int32_t& h) {
    h = c->Resolution > 0 ? c->Resolution : c->RenderHeight;
    // With a 1280 x 720 target, a Resolution of 1080 is cut to 720, which gives 1280 wide.
    h = std::min(h, c->RenderHeight);
    w = std::min(static_cast<int32_t>(static_cast<float>(h) * 16.0f / 9.0f), c->RenderWidth);
}

void StageDrawState::RenderSizeFor(const Config* c, int32_t& w, int32_t& h) {
    w = c && c->RenderWidth > 0 ? c->RenderWidth : 1280;
    h = c && c->RenderHeight > 0 ? c->RenderHeight : 720;
}

void StageDrawState::Reset() {
    *this = StageDrawState();
}
