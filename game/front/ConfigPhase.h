// The in-game settings screen.
#pragma once

#include "engine/BasePhase.h"

class ConfigPhase : public BasePhase {
public:
    ConfigPhase();
    virtual ~ConfigPhase();
    void Init() override;
    void Update() override;
    void Draw() override;
    // The music and sound lists of the sound page, read each time the screen opens.
    void LoadSoundLists();

    BasePhase* returnPhase;
};
