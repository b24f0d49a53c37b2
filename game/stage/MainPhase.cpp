// Stage phase.
#include "MainPhase.h"

MainPhase::MainPhase() : eventSkip(0), continueStart(0) {
    state = 0;
    counter = 0;
}

MainPhase::~MainPhase() {}

void MainPhase::Init() {
    state = 0xFF;
    counter = 0;
}

void MainPhase::Update() { ++counter; }

void MainPhase::Draw() {}
