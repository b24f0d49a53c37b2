// Cloth of a model's tagged meshes. Models have no cloth yet: nothing is made, and the group
// switch and the wind report that there was no cloth to act on.
#include "engine/model/C3DModel.h"

void C3DModel::CreateCloth() {}

bool C3DModel::SetClothFlag(int32_t) {
    return false;
}

bool C3DModel::SetSkirtWind(float, float, float) {
    return false;
}
