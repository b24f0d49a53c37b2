// libFuzzer target: the version text the update server sends (decoded from UTF-8 as the check
// decodes it), and the version text of the program itself it is compared with.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/UpdateCheck.h"
#include "platform/os/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    VersionNumbers remote = UpdateCheck::ParseVersionFile(os::Utf8ToCp932(text));
    VersionNumbers own = UpdateCheck::ParseVersion(text);
    UpdateCheck::VersionName(remote);
    UpdateCheck::VersionName(own);
    return 0;
}
