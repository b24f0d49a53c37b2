// Material-name tags.
#include "engine/model/MeshTags.h"

#include <cctype>
#include <cstring>

#include "engine/model/M3dFormat.h"

namespace {

const int kAlphaDigitsOffset = 9;
const int kAlphaDigits = 2;

// The count stops at the field size, so a name that fills it without a terminator is not read past
// its end. A null name counts as empty, so no tag is found in it.
size_t NameLength(const char* name) {
    return name ? strnlen(name, kM3dNameSize) : 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast to unsigned char matters because tolower is undefined for the negative values a
    // plain char may hold.
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

int FindMeshTag(const char* name, const char* tag) {
    size_t length = NameLength(name), tagLength = strlen(tag);
    if (tagLength == 0 || tagLength > length)
        return -1;
    for (size_t i = 0; i + tagLength <= length; ++i) {
        if (memcmp(name + i, tag, tagLength) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool HasMeshTag(const char* name, const char* tag) {
    return FindMeshTag(name, tag) >= 0;
}

uint32_t MeshTagAlphaRef(const char* name) {
    int at = FindMeshTag(name, "[alpha]");
    if (at < 0)
        return 0;
    size_t length = NameLength(name);
    uint32_t value = 0;
    int digits = 0;
    // In "[alpha]0x80" the tag starts at 0, so reading starts at 9, past the "0x": '8' gives 8,
    // then '0' gives 8 * 16 + 0 = 128. A name that ends earlier gives 0, and a single digit counts
    // by itself.
    for (size_t i = static_cast<size_t>(at) + kAlphaDigitsOffset; i < length && digits < kAlphaDigits; ++i) {
        int v = HexValue(name[i]);
        if (v < 0)
            break;
        value = value * 16 + static_cast<uint32_t>(v);
        ++digits;
    }
    return value;
}
