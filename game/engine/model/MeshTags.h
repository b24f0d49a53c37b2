// The drawing tags in material names ("[glow]", "[effect]add", "[alpha]0x80", ...). Names
// are 48-byte fields that may lack a terminator; every test stays inside them.
#pragma once

#include <cstdint>

// The offset of tag in name, or -1.
int FindMeshTag(const char* name, const char* tag);
bool HasMeshTag(const char* name, const char* tag);
// The alpha reference of "[alpha]": two hexadecimal digits 9 characters after the tag's
// start; 0 without the tag or without digits there.
uint32_t MeshTagAlphaRef(const char* name);
