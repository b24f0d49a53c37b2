// The stage camera's view as a cone around its line of sight, widened to the screen's corners.
#include "stage/agent/ClothSight.h"

#include <cmath>

#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "stage/MainPhase.h"

namespace {

// Beyond this the cloth of a body is a few pixels that would hardly be seen move.
const float kSightDistance = 25.0f;
// A body with its cloth and swing fits in a sphere of this size around its position.
const float kBodyRadius = 2.0f;

}  // namespace

bool ClothInSight(const float point[3]) {
    const MainPhase* stage = gApp ? gApp->mainPhase : nullptr;
    const Graphics* graphics = gApp ? gApp->graphics : nullptr;
    if (!stage || !graphics || !(graphics->fov > 0.0f)) {
        return true;
    }
    float d[3], f[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = point[k] - stage->cameraEye[k];
        f[k] = stage->cameraTarget[k] - stage->cameraEye[k];
    }
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float reach = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (distance <= kBodyRadius || !(reach > 0.0f)) {
        return true;
    }
    if (distance > kSightDistance + kBodyRadius) {
        return false;
    }
    const float cosine = (d[0] * f[0] + d[1] * f[1] + d[2] * f[2]) / (distance * reach);
    const float aspect = graphics->aspect > 0.0f ? graphics->aspect : 1.0f;
    const float corner = std::atan(std::tan(0.5f * graphics->fov) * std::sqrt(1.0f + aspect * aspect));
    const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine)));
    return angle <= corner + std::asin(kBodyRadius / distance);
}
