// The program's compiled-in resources (accelerator tables, TEXT resources, icons), generated
// at build time from the resource description in resources/. The program that links the
// generated source provides these lookups.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

enum AcceleratorModifier { kModNone = 0, kModAlt = 1, kModCtrl = 2, kModShift = 4 };

struct Accelerator {
    int virtualKey;  // VirtualKey.h
    int modifiers;   // AcceleratorModifier bits that must be held, exactly
    uint16_t command;
};

struct AcceleratorTable {
    const Accelerator* entries;
    int count;
};

struct IconImage {
    int width;
    int height;
    const uint32_t* argb;  // width * height pixels, rows top to bottom
};

const AcceleratorTable* FindAcceleratorTable(int id);
// Bytes of a TEXT resource and their count; null when absent.
const char* FindTextResource(int id, size_t* size);
const IconImage* FindIcon(int id);

}  // namespace os
