// The stage drawing's state between frames.
#include "stage/StageDrawState.h"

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

void StageDrawState::Reset() {
    *this = StageDrawState();
}
