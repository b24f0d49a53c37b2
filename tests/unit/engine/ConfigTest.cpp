// QM.ini: every key and default, the byte-wide bindings, and the profile-file rules that
// the settings program shares.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

#include "TempFolder.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "platform/os/FileSystem.h"
#include "platform/os/ProfileFile.h"

namespace {

// Checks how settings travel between an ini file, Config and os::ProfileFile. Most tests write a
// small file in a temporary folder with this helper, load it, compare the fields and often save it
// and read the text back. Load supplies a default for each missing key and narrows some values,
// FitGraphics later corrects sizes the device cannot take, and Save writes the result. The
// ProfileFile tests cover the text rules below that: matching of names, placing of new lines and
// parsing of numbers.
void Write(const std::string& path, const std::string& text) {
    os::WriteFileAtomic(path, text.data(), text.size());
}

std::string Read(const std::string& path) {
    std::string s;
    os::ReadWholeFile(path, s);
    return s;
}

// Each key line adds one equals sign, so the count is right as long as no value contains one.
int CountKeys(const std::string& text) {
    int n = 0;
    for (size_t p = text.find('='); p != std::string::npos; p = text.find('=', p + 1)) ++n;
    return n;
}

}  // namespace

TEST(Config, EmptyFileGivesEveryDefaultAndTheFirstSaveWritesAll75Keys) {
    TempFolder temp;
    std::string ini = temp.File("QM.ini");
    Write(ini, "");
    Config c(ini);
    // Junk in every field first: only Load's own defaults can give the values checked below.
    for (int32_t* field : {&c.Adapter,        &c.Antialias,    &c.Windowed,     &c.Aspect,
                           &c.VSync,          &c.Shader,       &c.FullWidth,    &c.FullHeight,
                           &c.RenderWidth,    &c.RenderHeight, &c.Cascade,      &c.ShadowMapSize,
                           &c.ShadowLowModel, &c.SoftShadow,   &c.HDR,          &c.AutoFrameSkip,
                           &c.Resolution,     &c.ViewFPS,      &c.MotionBlur,   &c.WindowX,
                           &c.WindowY,        &c.WindowWidth,  &c.WindowHeight, &c.ReverseX,
                           &c.ReverseY,       &c.BGM,          &c.SE,           &c.BufferSize,
                           &c.BGMVol,         &c.SEVol,        &c.VoiceVol})
        *field = 77;
    for (int n = 0; n < kLogicalButtons; ++n) {
        c.Key[n] = 77;
        c.Button[n] = 77;
    }
    for (int n = 0; n < kAnalogInputs; ++n) c.Axis[n] = 77;
    c.Load();
    const int32_t graphics[] = {c.Adapter,        c.Antialias,    c.Windowed,  c.Aspect,
                                c.VSync,          c.Shader,       c.FullWidth, c.FullHeight,
                                c.RenderWidth,    c.RenderHeight, c.Cascade,   c.ShadowMapSize,
                                c.ShadowLowModel, c.SoftShadow,   c.HDR,       c.AutoFrameSkip,
                                c.Resolution,     c.ViewFPS,      c.MotionBlur};
    const int32_t graphicsDefaults[] = {0, 0,    1, 1, 0, 1, 1024, 768, 1280, 720,
                                        2, 2048, 1, 1, 1, 1, 720,  1,   0};
    for (size_t i = 0; i < sizeof graphics / sizeof graphics[0]; ++i)
        EXPECT_EQ(graphics[i], graphicsDefaults[i]) << i;
    EXPECT_EQ(c.WindowX, INT32_MIN);
    EXPECT_EQ(c.WindowY, INT32_MIN);
    EXPECT_EQ(c.WindowWidth, 1024);
    EXPECT_EQ(c.WindowHeight, 576);
    EXPECT_EQ(c.ReverseX, 0);
    EXPECT_EQ(c.ReverseY, 0);
    const uint8_t keys[] = {0x0E, 0x1C, 0x1B, 0x1A, 0x2A, 0x1D, 0x36, 0x9D, 0x30, 0x39,
                            0x2C, 0x2B, 0xC8, 0xCD, 0xD0, 0xCB, 0x11, 0x20, 0x1F, 0x1E};
    for (int n = 0; n < 20; ++n) {
        EXPECT_EQ(c.Key[n], keys[n]) << n;
        EXPECT_EQ(c.Button[n], n) << n;
    }
    const uint8_t axes[] = {0, 1, 2, 5};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(c.Axis[n], axes[n]);
    EXPECT_EQ(c.BGM, 1);
    EXPECT_EQ(c.SE, 1);
    EXPECT_EQ(c.BufferSize, 65536);
    EXPECT_EQ(c.BGMVol, 70);
    EXPECT_EQ(c.SEVol, 100);
    EXPECT_EQ(c.VoiceVol, 85);
    EXPECT_EQ(c.debugInvincible, 0);
    EXPECT_EQ(c.debugInfiniteEther, 0);

    // Set to 1 so that the searches at the end could find them if Save wrote them; the debug
    // switches live in memory only.
    c.debugInvincible = 1;
    c.debugInfiniteEther = 1;
    ASSERT_TRUE(c.Save());
    std::string text = Read(ini);
    // The 75 keys are the 31 integer fields filled with junk above, 20 Key, 20 Button and 4 Axis
    // entries.
    EXPECT_EQ(CountKeys(text), 75);
    EXPECT_NE(text.find("[Graphics]\r\nAdapter=0\r\nAntialias=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Window]\r\nX=-2147483648\r\nY=-2147483648\r\nWidth=1024\r\nHeight=576\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("Key0=14\r\n"), std::string::npos);
    EXPECT_NE(text.find("Axis3=5\r\n"), std::string::npos);
    EXPECT_NE(
        text.find(
            "[Sound]\r\nBGM=1\r\nSE=1\r\nBufferSize=65536\r\nBGMVol=70\r\nSEVol=100\r\nVoiceVol=85\r\n"),
        std::string::npos);
    EXPECT_EQ(text.find("debug"), std::string::npos);
    EXPECT_EQ(text.find("Invincible"), std::string::npos);
}

TEST(Config, BindingsKeepTheirLowByte) {
    TempFolder temp;
    std::string ini = temp.File("QM.ini");
    // Key and Axis keep eight bits: 300 - 256 = 44, and -1 becomes 255. Button keeps its sign, so
    // -1 stays -1. In "0x1C" parsing stops at the x, which leaves 0, and "abc" has no digits at
    // all, so it gives 0 and not the default that a missing key gets.
    Write(ini,
          "[Input]\nAxis2=-1\nKey0=300\nButton3=-1\nkey5 = 0x1C\n[graphics]\nfullwidth = "
          "800\nRenderWidth=abc\n");
    Config c(ini);
    c.Load();
    EXPECT_EQ(c.Axis[2], 255);
    EXPECT_EQ(c.Key[0], 44);
    EXPECT_EQ(c.Button[3], -1);
    EXPECT_EQ(c.Key[5], 0);          // "0x1C": leading digits only
    EXPECT_EQ(c.FullWidth, 800);     // names in any case, blanks trimmed
    EXPECT_EQ(c.RenderWidth, 0);     // not a number
    EXPECT_EQ(c.RenderHeight, 720);  // missing key
    ASSERT_TRUE(c.Save());
    std::string text = Read(ini);
    EXPECT_NE(text.find("Axis2=255\r\n"), std::string::npos);
    EXPECT_NE(text.find("Key0=44\r\n"), std::string::npos);
    EXPECT_NE(text.find("Button3=-1\r\n"), std::string::npos);
    // A second load shows that the narrowed values are stable: 44 and 255 fit in a byte and come
    // back unchanged.
    Config again(ini);
    again.Load();
    EXPECT_EQ(again.Axis[2], 255);
    EXPECT_EQ(again.Key[0], 44);
}

TEST(Config, SaveToAnUnwritableFolderReportsFailure) {
    // Loading from a missing path is no error and gives defaults; the failure appears only when
    // Save has nowhere to write.
    Config c("/nonexistent-folder/QM.ini");
    c.Load();
    EXPECT_FALSE(c.Save());
}

// Values that would leave the window black for good are brought into range when the targets
// are made; values in range stay as they are.
TEST(Config, GraphicsValuesOutOfRangeAreBroughtIntoRange) {
    TempFolder temp;
    OpenLog(temp.File("log.txt"));
    // Each bad value is replaced by its own default while its neighbours stay:
    // "Aspect=0\nRenderWidth=0" keeps aspect 0 and gets width 1280. The limits are inclusive, so
    // 8192 and 1 pass unchanged.
    struct Case {
        const char* ini;
        int32_t aspect, width, height;
        bool changed;
    } cases[] = {
        {"Aspect=2", 1, 1280, 720, true},
        {"Aspect=-1", 1, 1280, 720, true},
        {"Aspect=0\nRenderWidth=0", 0, 1280, 720, true},
        {"RenderWidth=99999", 1, 1280, 720, true},
        {"RenderWidth=-5\nRenderHeight=99999", 1, 1280, 720, true},
        {"RenderHeight=0", 1, 1280, 720, true},
        {"Aspect=0\nRenderWidth=8192\nRenderHeight=1", 0, 8192, 1, false},
        {"RenderWidth=640\nRenderHeight=360", 1, 640, 360, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        Write(temp.File("QM.ini"), std::string("[Graphics]\n") + c.ini + "\n");
        Config config(temp.File("QM.ini"));
        config.Load();
        EXPECT_EQ(config.FitGraphics(8192), c.changed);
        EXPECT_EQ(config.Aspect, c.aspect);
        EXPECT_EQ(config.RenderWidth, c.width);
        EXPECT_EQ(config.RenderHeight, c.height);
        // A second call finds nothing left to correct, so the first must have brought every value
        // into range.
        EXPECT_FALSE(config.FitGraphics(8192));
    }
    // A device smaller than the default takes its own largest size.
    Config small(temp.File("none.ini"));
    small.Load();
    // The default width of 1280 would itself be too large for a limit of 1024, so the limit is
    // used instead.
    small.RenderWidth = 0;
    EXPECT_TRUE(small.FitGraphics(1024));
    EXPECT_EQ(small.RenderWidth, 1024);
    // The log is closed before it is read, so that its lines are in the file.
    CloseLog();
    std::string log = Read(temp.File("log.txt"));
    EXPECT_NE(log.find("QM.ini: Aspect=2 is neither 0 nor 1; 1 is used."), std::string::npos) << log;
    EXPECT_NE(log.find("QM.ini: RenderWidth=99999 is out of range (1 to 8192); 1280 is used."),
              std::string::npos)
        << log;
}

// A settings file that is a device or a huge file is refused unread: the defaults are used and
// the next save writes a real settings file in its place.
TEST(Config, DevicesAndHugeFilesAreRefusedForTheDefaults) {
    TempFolder temp;
    OpenLog(temp.File("log.txt"));
    std::string ini = temp.File("QM.ini");
    for (bool device : {true, false}) {
        SCOPED_TRACE(device ? "link to /dev/zero" : "1 GiB sparse file");
        // Removes what the pass before left behind, since its save put a regular file at this
        // path.
        unlink(ini.c_str());
        if (device) {
            // Reading this device has no end, so a loader that tried to take in the whole file
            // would not return.
            ASSERT_EQ(symlink("/dev/zero", ini.c_str()), 0);
        } else {
            FILE* f = fopen(ini.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            // Extending the empty file gives it a length of 1 GiB without writing that much data.
            ASSERT_EQ(ftruncate(fileno(f), off_t(1) << 30), 0);
            fclose(f);
        }
        Config c(ini);
        // A value other than the default, so that the 2 below can only come from Load.
        c.Cascade = 4;
        c.Load();
        EXPECT_EQ(c.Cascade, 2);
        ASSERT_TRUE(c.Save());
        EXPECT_EQ(CountKeys(Read(ini)), 75);
    }
    CloseLog();
    EXPECT_NE(
        Read(temp.File("log.txt")).find("QM.ini: refused (not a settings file); the defaults are used."),
        std::string::npos);
}

TEST(ProfileFile, WritingKeepsForeignLinesAndOrder) {
    TempFolder temp;
    std::string ini = temp.File("p.ini");
    Write(ini, "; settings\r\n[Sound]\r\nBGMVol=10\r\nExtra=keep\r\n\r\n[Other]\r\nA=1\r\n");
    os::ProfileFile p;
    ASSERT_TRUE(p.Load(ini));
    // Section and key match in any case, but the rewritten line takes the caller's spelling, so
    // BGMVol=10 becomes bgmvol=55. SEVol is new and goes after the last key of its section, ahead
    // of the blank line, and the unknown section New is added at the end of the file.
    p.SetInt("sound", "bgmvol", 55);
    p.SetInt("Sound", "SEVol", 3);
    p.SetInt("New", "K", -7);
    ASSERT_TRUE(p.Save(ini));
    EXPECT_EQ(Read(ini),
              "; "
              "settings\r\n[Sound]\r\nbgmvol=55\r\nExtra=keep\r\nSEVol=3\r\n\r\n[Other]\r\nA=1\r\n[New]\r\nK="
              "-7\r\n");
    os::ProfileFile q;
    // A missing file loads successfully as an empty profile, so GetInt falls back to the default
    // passed in, 70.
    ASSERT_TRUE(q.Load(temp.File("missing.ini")));
    EXPECT_EQ(q.GetInt("Sound", "BGMVol", 70), 70);
}

TEST(ProfileFile, NumberRule) {
    // An optional sign and the leading digits count, and text without them gives 0. Large values
    // wrap to 32 bits: 4294967295 is 2^32 - 1 and becomes -1.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12", 12},        {"-1", -1}, {"+5", 5}, {"", 0}, {"x1", 0}, {"7abc", 7}, {"-2147483648", INT32_MIN},
        {"4294967295", -1}};
    for (const Case& c : cases) EXPECT_EQ(os::ProfileFile::ParseInt(c.text), c.value) << c.text;
}
