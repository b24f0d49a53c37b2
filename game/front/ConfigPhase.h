// The in-game settings screen.
#pragma once

#include "BasePhase.h"

class ConfigPhase : public BasePhase {
public:
    ConfigPhase();
    virtual ~ConfigPhase();
    void Init() override;
    void Update() override;
    void Draw() override;

    BasePhase* returnPhase;
};
