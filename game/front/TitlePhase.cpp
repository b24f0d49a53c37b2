// Title screen.
#include "TitlePhase.h"

TitlePhase::TitlePhase() {
    state = 0;
    counter = 0;
}

TitlePhase::~TitlePhase() {}

void TitlePhase::Init() {
    state = 0;
    counter = 0;
}

void TitlePhase::Update() { ++counter; }

void TitlePhase::Draw() {}
