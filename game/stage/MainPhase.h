// The stage phase: one chapter's play, from loading to the hand-back to the title.
#pragma once

#include <cstdint>

#include "BasePhase.h"

class MainPhase : public BasePhase {
public:
    MainPhase();
    virtual ~MainPhase();
    void Init() override;
    void Update() override;
    void Draw() override;

    int32_t eventSkip;      // the player asked to skip a seen stage event
    int32_t continueStart;  // set by the title after a continue; the stage's Init consumes it
};
