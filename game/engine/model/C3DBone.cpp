// Bone.
#include "engine/model/C3DBone.h"

#include <cstring>

// Manages a bone's owned child arrays and the copying of its file data. AllocateChildren creates
// both arrays, CopyBind uses it to give the copy its own names, and the destructor frees them.
// Parent and child bones are links only and are never deleted here.
C3DBone::C3DBone()
    : index(0),
      name{},
      parentName{},
      parent(nullptr),
      childCount(0),
      childNames(nullptr),
      children(nullptr),
      tag{},
      bindPosition{0, 0, 0},
      bindExtra1{0, 0, 0},
      bindExtra2{0, 0, 0},
      bindFlags(0),
      bindMatrix(PoseZeroMatrix()),
      skinMatrix(gpu::Matrix::Identity()),
      rotation(gpu::Quaternion::Identity()),
      position{0, 0, 0},
      posed(0) {}

C3DBone::~C3DBone() {
    for (int32_t i = 0; i < childCount && childNames; ++i) {
        delete[] childNames[i];
    }
    delete[] childNames;
    delete[] children;
    childNames = nullptr;
    children = nullptr;
    childCount = 0;
}

// Call it on a bone without arrays, as existing ones are not freed. A negative count becomes zero,
// and new names are zero-filled.
void C3DBone::AllocateChildren(int32_t count) {
    childCount = count > 0 ? count : 0;
    childNames = new char*[childCount];
    children = new C3DBone*[childCount];
    for (int32_t i = 0; i < childCount; ++i) {
        childNames[i] = new char[kM3dNameSize]();
        children[i] = nullptr;
    }
}

void C3DBone::CopyBind(const C3DBone& source) {
    index = source.index;
    memcpy(name, source.name, sizeof name);
    memcpy(parentName, source.parentName, sizeof parentName);
    // Must come before the name copy, which needs the new buffers. Child links stay null and
    // parent is untouched, so linking is a separate step.
    AllocateChildren(source.childCount);
    for (int32_t i = 0; i < childCount; ++i) {
        memcpy(childNames[i], source.childNames[i], kM3dNameSize);
    }
    memcpy(tag, source.tag, sizeof tag);
    memcpy(bindPosition, source.bindPosition, sizeof bindPosition);
    memcpy(bindExtra1, source.bindExtra1, sizeof bindExtra1);
    memcpy(bindExtra2, source.bindExtra2, sizeof bindExtra2);
    bindFlags = source.bindFlags;
    bindMatrix = source.bindMatrix;
}
