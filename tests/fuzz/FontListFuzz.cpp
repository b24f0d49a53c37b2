// libFuzzer target: the glyph list of the text font from a replaced pack; the list read must
// be whole two-byte codes ending in a zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzPack.h"
#include "engine/graphics/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPack pack;
    if (!pack.MountFile("System\\Font\\Fontlist.txt", data, size))
        return 0;
    Graphics* graphics = new Graphics;
    graphics->LoadFontList();
    if (graphics->glyphList && std::strlen(graphics->glyphList) != size_t(graphics->glyphCount) * 2)
        std::abort();
    delete graphics;
    return 0;
}
