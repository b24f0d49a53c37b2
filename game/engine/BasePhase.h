// A screen of the game: the game thread calls Update once per tick and Draw when the frame
// is drawn; Draw opens and closes its own scene.
#pragma once

#include <cstdint>

// The states a stage hands the title back in.
const int32_t kHandBackQuit = 0x7FD;
const int32_t kHandBackRetry = 0x7FE;
const int32_t kHandBackCleared = 0x7FF;

class BasePhase {
public:
    virtual ~BasePhase() {}
    virtual void Init() = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;

    int32_t state;
    int32_t counter;
};
