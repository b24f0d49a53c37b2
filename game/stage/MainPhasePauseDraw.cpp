// Drawing of the stage's pause menu over the frozen scene.
#include "stage/MainPhase.h"

void MainPhase::DrawPauseMenu() {}
