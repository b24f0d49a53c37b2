// Calls into the subsystems built on the engine core.
#include "EngineServices.h"

#include "App.h"
#include "Window.h"

void EngineServices::ResetDevice(bool switchMode) {}

bool EngineServices::RetryLostDevice() { return true; }

void EngineServices::RequestScreenshot(const std::string& path, bool jpeg) {}

void EngineServices::UpdateInput() {}

int EngineServices::UpdatesThisTick() { return 1; }

bool EngineServices::DeviceReady() { return false; }

void EngineServices::DrawOverlayAndPresent(const FrameSchedule& schedule) {}
