// The in-game settings screen: graphics, camera, sound (with the music, effect and voice tests)
// and debug pages, opened by the title's settings menu and the stage's pause menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/BasePhase.h"
#include "front/ConfigServices.h"

namespace gpu {
class Texture;
}
namespace audio {
class SoundBuffer;
}

// Entry states of the pages; P + 1 is the page's fade-out, P + 2 the page itself.
enum ConfigPage : int32_t {
    kConfigGraphics = 0,
    kConfigCamera = 10,
    kConfigSound = 20,
    kConfigDebug = 30,
};
const int32_t kConfigIdle = 0x100;
const int32_t kConfigHelpSize = 256;

// Animates the settings screen's cursor icon; counts every tick the screen stays open.
extern int32_t configFrameCounter;

class ConfigPhase : public BasePhase {
public:
    ConfigPhase();
    virtual ~ConfigPhase();
    void Init() override;
    void Update() override;
    void Draw() override;

    // Called by whoever opens the screen, after setting the entry state: the sound page's
    // lists are rebuilt, and both test sounds are marked for reloading.
    void LoadSoundLists();
    // Appends every .wav name of the packs that is a voice (voice set) or is not (voice clear).
    void ListWaveFiles(std::vector<std::string>& list, int32_t voice);

    // Takes ownership; the default speaks to the engine.
    void SetServices(ConfigServices* replacement);

    // One line of the music list split into file name and title; false for an empty line.
    static bool SplitMusicLine(const char* line, std::string& file, std::string& title);
    // Whether a stored .wav name is a voice: under a "\VOICE\" folder or named "V_...".
    static bool IsVoiceName(const char* name);
    // Letters, digits and blanks in full-width form; every other byte left out.
    static std::string FullWidthTitle(const char* title);

    BasePhase* returnPhase;
    int32_t graphicsRow, prevGraphicsRow;
    int32_t graphicsColumn, prevGraphicsColumn;
    int32_t soundRow, prevSoundRow;
    int32_t bgmTestIndex, seTestIndex, voiceTestIndex;
    int32_t cameraRow, prevCameraRow;
    int32_t debugRow, prevDebugRow;
    int32_t cursorAnim;
    char helpText[kConfigHelpSize];
    std::vector<std::string> bgmFiles, bgmTitles;
    std::vector<std::string> seFiles, voiceFiles;
    gpu::Texture* background;
    audio::SoundBuffer* seTestSound;
    audio::SoundBuffer* voiceTestSound;
    int32_t seTestReload, voiceTestReload;

private:
    bool Pushed(int32_t button) const;
    bool Held(int32_t button) const;
    // The cursor lock; true when the page takes input this tick.
    bool CursorReady();
    // The lock after a change made with this button: fresh press or the held value given.
    void Lock(int32_t button, int32_t heldValue);
    void Play(TitleSound sound);
    void Leave(int32_t page);
    // Back pushed: the page's fade-out begins.
    bool Back(int32_t page);
    void LoadMusicList();

    void UpdateGraphics();
    void UpdateCamera();
    void UpdateSound();
    void UpdateDebug();
    // Up and down with wrapping over rows; false when neither is held.
    bool MoveRow(int32_t& row, int32_t rows);
    bool StepGraphicsValue(int32_t dir, int32_t button);
    bool TestsOpen() const;
    void StepTestIndex(int32_t& index, int32_t size, int32_t dir, int32_t button, int32_t* reload);
    void RunTest(int32_t row);
    void SetLevel(int32_t level);
    void SetMaxEther(int32_t value);

    void BuildHelpText();
    void DrawFrame();
    void DrawHeading(int32_t page);
    void DrawHelpAndBar(int32_t page);
    void DrawLegends(int32_t page);
    void DrawPanel(int32_t page);
    void DrawGraphicsRows();
    void DrawCameraRows();
    void DrawSoundRows();
    void DrawDebugRows();
    void DrawCursor(int32_t page);

    ConfigServices* services_;
};
