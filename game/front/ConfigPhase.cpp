// In-game settings screen.
#include "front/ConfigPhase.h"

ConfigPhase::ConfigPhase() : returnPhase(nullptr) {
    state = 0;
    counter = 0;
}

ConfigPhase::~ConfigPhase() {}

void ConfigPhase::Init() {
    counter = 0;
}

void ConfigPhase::Update() {
    ++counter;
}

void ConfigPhase::Draw() {}

void ConfigPhase::LoadSoundLists() {}
