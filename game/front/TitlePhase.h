// The title screen.
#pragma once

#include "BasePhase.h"

class TitlePhase : public BasePhase {
public:
    TitlePhase();
    virtual ~TitlePhase();
    void Init() override;
    void Update() override;
    void Draw() override;
};
