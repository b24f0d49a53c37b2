/*
 * Keeps the one context that models read; both pointers are replaced together, and motion blur
 * counts as off while the config is null.
 */
#include "engine/model/ModelContext.h"

#include "engine/Config.h"

namespace {

ModelContext gContext = {nullptr, nullptr};

}  // namespace

void SetModelContext(const Config* config, Graphics* graphics) {
    gContext = {config, graphics};
}

const ModelContext& CurrentModelContext() {
    return gContext;
}

bool ModelMotionBlurOn() {
    return gContext.config && gContext.config->MotionBlur != 0;
}
