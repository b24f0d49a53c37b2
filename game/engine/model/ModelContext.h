// What the models read from the rest of the engine: the settings (motion blur, HDR, the shadow
// cascades, the shader path) and the graphics their meshes draw with. The application hands
// them over once its subsystems have started; without them models load with motion blur off
// and their meshes draw nothing.
#pragma once

class Config;
class Graphics;

struct ModelContext {
    const Config* config;
    Graphics* graphics;
};

// Set once at start-up, before any loader thread runs; cleared before the two are deleted.
void SetModelContext(const Config* config, Graphics* graphics);
const ModelContext& CurrentModelContext();
// True when the settings ask for motion-blur history buffers.
bool ModelMotionBlurOn();
