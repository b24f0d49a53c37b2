// A phase for the program tests only: draws ASCII and Shift-JIS text in known colours on
// black, so a screenshot can be probed where the glyphs are.
#pragma once

#include <cstdint>

#include "engine/BasePhase.h"

const uint32_t kTextPhaseAsciiColor = 0xFFFF8000;
const uint32_t kTextPhaseKanjiColor = 0xFF00C0FF;
const int kTextPhaseAsciiX = 100;
const int kTextPhaseAsciiY = 100;
const int kTextPhaseAsciiSize = 64;
const int kTextPhaseKanjiX = 100;
const int kTextPhaseKanjiY = 300;

class TextPhase : public BasePhase {
public:
    TextPhase();
    virtual ~TextPhase() {}
    void Init() override;
    void Update() override;
    void Draw() override;
};
