// libFuzzer target: a hand-edited QM.ini read from a file, through the profile reader and
// through the settings that read every key. Writing back is left out: it syncs the disk and
// would slow each run a hundredfold, and the profile's text covers what it writes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzTempFile.h"
#include "engine/Config.h"
#include "platform/os/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzTempFile file("QM.ini");
    if (!file.Write(data, size))
        return 0;
    os::ProfileFile profile;
    if (profile.Load(file.Path())) {
        std::string value;
        profile.GetString("Graphics", "Windowed", value);
        profile.GetInt("Sound", "BGMVol", 100);
        profile.SetInt("Window", "WindowX", -5);
        profile.SetString("Graphics", "New", "1");
        profile.Text();
    }
    Config config(file.Path());
    config.Load();
    return 0;
}
