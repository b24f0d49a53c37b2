// In-game settings screen: the four pages, their edits of the live settings and the heroine's
// status, the music, effect and voice tests, and the screen's drawing.
#include "front/ConfigPhase.h"

#include <cstdio>
#include <cstring>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/PackFile.h"
#include "engine/graphics/Graphics.h"
#include "front/TitlePhase.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Texture.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"

// Runs and draws the settings screen, one page per visit. The tens of state select the page and
// the units its stage: 0 fades in, 2 takes input, 1 fades out, after which Leave hands control
// back to returnPhase. Update moves the stages on and sends input to the page's own method, which
// edits gApp->config or gApp->status directly; Draw reads the same values each frame. The row,
// column and prev fields together with cursorAnim are shared by both sides: they pace key repeat
// and let the cursor glide. For the sound page, LoadSoundLists has to run while state is still
// kConfigSound, or the test lists are not filled.
int32_t configFrameCounter = 0;

namespace {

// Fade length in updates; the drawing changes alpha by 16 per update to match, as 16 * 16 covers
// the whole range.
const int32_t kFadeTicks = 16;
// Updates a cursor glide lasts, the same 6 as the held lock, so a repeated move finishes gliding
// just as the next one may start.
const int32_t kAnimTicks = 6;

// Cursor lock: start and end values of cursorAnim.
const int32_t kLockPushed = 0x40;
// The three locks last 12, 6 and 2 updates. They occupy separate ranges of cursorAnim so that
// CursorReady can recognise each end by value alone. The pushed and held ranges start at multiples
// of 64, which AnimatingMove relies on; the repeat range starts at 158, and 158 % 64 = 30 keeps it
// free of any glide.
const int32_t kLockPushedEnd = 0x4c;
const int32_t kLockHeld = 0x80;
const int32_t kLockHeldEnd = 0x86;
const int32_t kLockRepeat = 0x9e;
const int32_t kLockRepeatEnd = 0xa0;

const int32_t kGraphicsRows = 8;
// Row 5 is a gap between the value rows 0 to 4 and the check rows 6 and 7; the cursor jumps over
// it.
const int32_t kGraphicsEmptyRow = 5;
const int32_t kCheckColumns = 3;
const int32_t kCameraRows = 2;
const int32_t kSoundRows = 6;
const int32_t kDebugRows = 5;

const int32_t kMaxVolume = 100;
const int32_t kMinLevel = 1;
const int32_t kLevelCap = 30;
const int32_t kEtherStep = 5;
const int32_t kMinEther = 5;
const int32_t kMaxEther = 300;
// One bit for each of four scenarios; TestsOpen wants all four set.
const uint32_t kAllScenariosCleared = 0xf;
const int32_t kLineBuffer = 256;

// First byte of a two-byte Shift-JIS character. The gap from 0xa0 to 0xdf is left out because
// half-width katakana there take a single byte.
bool IsLeadByte(uint8_t c) {
    return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
}

int32_t Toggle(int32_t v) {
    return v == 0 ? 1 : 0;
}

}  // namespace

// Both reload flags start at 1 so that the first sound test loads its file instead of playing an
// empty slot. The default services object is owned here and can be exchanged with SetServices.
ConfigPhase::ConfigPhase()
    : returnPhase(nullptr),
      graphicsRow(0),
      prevGraphicsRow(0),
      graphicsColumn(0),
      prevGraphicsColumn(0),
      soundRow(0),
      prevSoundRow(0),
      bgmTestIndex(0),
      seTestIndex(0),
      voiceTestIndex(0),
      cameraRow(0),
      prevCameraRow(0),
      debugRow(0),
      prevDebugRow(0),
      cursorAnim(0),
      background(nullptr),
      seTestSound(nullptr),
      voiceTestSound(nullptr),
      seTestReload(1),
      voiceTestReload(1),
      services_(new ConfigServices) {
    state = 0;
    counter = 0;
    helpText[0] = '\0';
}

// The test sounds are released through services_, so services_ has to be deleted after them.
ConfigPhase::~ConfigPhase() {
    delete background;
    services_->ReleaseSE(&seTestSound);
    services_->ReleaseSE(&voiceTestSound);
    bgmFiles.clear();
    bgmTitles.clear();
    seFiles.clear();
    voiceFiles.clear();
    delete services_;
}

// Takes ownership of the replacement. The old object is deleted first, so the replacement must be
// a different one, allocated with new.
void ConfigPhase::SetServices(ConfigServices* replacement) {
    delete services_;
    services_ = replacement;
}

// Puts every cursor back to its first row and leaves the screen idle: Update and Draw do no page
// work until a page's state is set from outside.
void ConfigPhase::Init() {
    if (gApp->graphics) {
        gApp->graphics->LoadTextureFile("System\\BG_Config.png", &background, 0);
    }
    counter = 0;
    state = kConfigIdle;
    cursorAnim = 0;
    graphicsRow = prevGraphicsRow = graphicsColumn = prevGraphicsColumn = 0;
    soundRow = prevSoundRow = cameraRow = prevCameraRow = debugRow = prevDebugRow = 0;
    bgmTestIndex = seTestIndex = voiceTestIndex = 0;
    helpText[0] = '\0';
    gApp->resetClock = 1;
}

// ---- Lists ----

bool ConfigPhase::SplitMusicLine(const char* line, std::string& file, std::string& title) {
    // The line is a file name, a tab and a title; a second tab ends the title.
    // "a01<tab>Morning<tab>x" gives "a01" and "Morning". A line without a tab is accepted with an
    // empty title, while a blank line or one starting with a tab is refused.
    file.clear();
    title.clear();
    const char* p = line;
    while (*p && *p != '\t' && *p != '\n') {
        file += *p++;
    }
    if (file.empty()) {
        return false;
    }
    if (*p == '\t') {
        ++p;
        while (*p && *p != '\t' && *p != '\n') {
            title += *p++;
        }
    }
    return true;
}

// Tells voices from sound effects by path. "VOICE\a.wav", "SE\VOICE\a.wav" and "SE\V_01.wav" count
// as voices. The comparison is case-sensitive.
bool ConfigPhase::IsVoiceName(const char* name) {
    static const char kVoiceFolder[] = "\\VOICE\\";
    const size_t folderLength = sizeof kVoiceFolder - 1;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
    const uint8_t* base = nullptr;
    // Stored names have no leading separator: a top-level VOICE folder counts as well.
    bool underVoice = std::strncmp(name, kVoiceFolder + 1, folderLength - 1) == 0;
    // Byte by byte over whole characters, so a Shift-JIS trail byte is never taken for a backslash.
    while (*p) {
        // Testing p[1] keeps a lead byte at the very end from carrying p past the terminator.
        if (IsLeadByte(*p) && p[1]) {
            p += 2;
            continue;
        }
        if (*p == '\\') {
            if (std::strncmp(reinterpret_cast<const char*>(p), kVoiceFolder, folderLength) == 0) {
                underVoice = true;
            }
            // Ends up behind the last separator, at the bare file name. It stays null for a name
            // without a folder, so the V_ rule applies to files inside folders.
            base = p + 1;
        }
        ++p;
    }
    return underVoice || (base && base[0] == 'V' && base[1] == '_');
}

// Turns letters, digits and spaces into their full-width Shift-JIS forms and drops every other
// byte. Each range is contiguous in both codes, so an offset is enough: 'c' gives 0x8281 + 2 =
// 0x8283.
std::string ConfigPhase::FullWidthTitle(const char* title) {
    std::string out;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(title); *p; ++p) {
        int32_t code = 0;
        if (*p >= 'a' && *p <= 'z') {
            code = 0x8281 + (*p - 'a');
        } else if (*p >= 'A' && *p <= 'Z') {
            code = 0x8260 + (*p - 'A');
        } else if (*p >= '0' && *p <= '9') {
            code = 0x824f + (*p - '0');
        } else if (*p == ' ') {
            code = 0x8140;
        } else {
            continue;
        }
        // Shift-JIS stores the high byte first: 0x8283 is written as 0x82, 0x83.
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xff);
    }
    return out;
}

// Fills bgmFiles and bgmTitles in step, so one index serves both. They are cleared before the file
// is opened, so a missing list leaves them empty rather than stale.
void ConfigPhase::LoadMusicList() {
    bgmFiles.clear();
    bgmTitles.clear();
    PackFile* file = OpenPackFile("BGM\\BGMList.txt");
    if (!file) {
        return;
    }
    char line[kLineBuffer];
    while (PackGets(file, line, sizeof line)) {
        size_t length = std::strlen(line);
        // A missing newline means that the buffer filled up or the file ended. At the end of the
        // file the inner loop stops at once, and a last line without a newline still becomes an
        // entry.
        bool whole = length > 0 && line[length - 1] == '\n';
        // The rest of an over-long line belongs to the same entry: it is read and dropped.
        char rest[kLineBuffer];
        while (!whole && PackGets(file, rest, sizeof rest)) {
            size_t n = std::strlen(rest);
            whole = n > 0 && rest[n - 1] == '\n';
        }
        std::string name, title;
        if (SplitMusicLine(line, name, title)) {
            bgmFiles.push_back(name);
            bgmTitles.push_back(title);
        }
    }
    ClosePackFile(file);
}

// Appends the wave files of one kind, voices when voice is nonzero. The pack search keeps its
// position between calls, so it is rewound first; without that a second listing would start where
// the previous one stopped.
void ConfigPhase::ListWaveFiles(std::vector<std::string>& list, int32_t voice) {
    RewindPackFileSearch();
    while (const char* name = FindNextPackFile("", "wav")) {
        if (IsVoiceName(name) == (voice != 0)) {
            list.push_back(name);
        }
    }
}

// Prepares a page visit. The lists are built for the sound page alone and just while its state is
// at the start of the fade-in; the reload flags are raised for any page.
void ConfigPhase::LoadSoundLists() {
    if (state == kConfigSound) {
        LoadMusicList();
        // Rebuilt, not grown: each visit starts from empty lists.
        seFiles.clear();
        voiceFiles.clear();
        ListWaveFiles(seFiles, 0);
        ListWaveFiles(voiceFiles, 1);
        // A selection from an earlier visit is kept if it still lies in the rebuilt list and
        // otherwise returns to 0, which is also the index used with an empty list.
        auto keepInside = [](int32_t& index, size_t size) {
            if (index < 0 || static_cast<size_t>(index) >= size) {
                index = 0;
            }
        };
        keepInside(bgmTestIndex, bgmFiles.size());
        keepInside(seTestIndex, seFiles.size());
        keepInside(voiceTestIndex, voiceFiles.size());
    }
    // The stored test sounds may no longer match the selected entries, so the next test loads its
    // file again.
    seTestReload = 1;
    voiceTestReload = 1;
    gApp->resetClock = 1;
}

// ---- Update ----

bool ConfigPhase::Pushed(int32_t button) const {
    return services_->IsPushed(button);
}

bool ConfigPhase::Held(int32_t button) const {
    return services_->IsDown(button);
}

void ConfigPhase::Play(TitleSound sound) {
    services_->PlaySound(sound, gApp->systemSE[sound]);
}

// True when input may be taken. While a lock runs, each call advances it by one and returns false,
// including the call that ends it: a lock set to 0x40 swallows 12 calls, and the next one returns
// true.
bool ConfigPhase::CursorReady() {
    if (cursorAnim == 0) {
        return true;
    }
    ++cursorAnim;
    if (cursorAnim == kLockPushedEnd || cursorAnim == kLockHeldEnd || cursorAnim == kLockRepeatEnd) {
        cursorAnim = 0;
        // The prev fields follow the cursor only when a lock ends. Until then they hold the place
        // the cursor left, which the drawing needs for the glide.
        prevGraphicsRow = graphicsRow;
        prevGraphicsColumn = graphicsColumn;
        prevCameraRow = cameraRow;
        prevSoundRow = soundRow;
        prevDebugRow = debugRow;
    }
    return false;
}

// Sets the delay before the next input: a fresh push waits 12 updates, and a button kept down then
// repeats at the pace of heldValue, 6 updates for rows and choices or 2 for long ranges such as
// volumes.
void ConfigPhase::Lock(int32_t button, int32_t heldValue) {
    cursorAnim = Pushed(button) ? kLockPushed : heldValue;
}

void ConfigPhase::Update() {
    // The last valid state is the debug page's stage 2, so anything above it is ignored along with
    // idle.
    if (state == kConfigIdle || state < 0 || state > kConfigDebug + 2) {
        return;
    }
    // Integer division drops the stage: state 21 gives page 20 and stage 1.
    int32_t page = state / 10 * 10;
    switch (state - page) {
        case 0:
            if (++counter >= kFadeTicks) {
                state = page + 2;
                counter = 0;
            }
            break;
        case 1:
            if (++counter >= kFadeTicks) {
                // Leave sets the idle state and changes the current phase, so this returns without
                // counting another frame.
                Leave(page);
                return;
            }
            break;
        case 2:
            if (CursorReady()) {
                if (page == kConfigGraphics)
                    UpdateGraphics();
                else if (page == kConfigCamera)
                    UpdateCamera();
                else if (page == kConfigSound)
                    UpdateSound();
                else
                    UpdateDebug();
            }
            break;
        default:
            return;
    }
    ++configFrameCounter;
}

// Called when the fade-out is complete, not on the cancel button, so the settings are saved once
// per visit however many values changed.
void ConfigPhase::Leave(int32_t page) {
    state = kConfigIdle;
    counter = 0;
    gApp->currentPhase = returnPhase;
    gApp->resetClock = 1;
    // The debug page's edits are for this run only; its switches never reach the file.
    if (page != kConfigDebug) {
        services_->SaveConfig();
    }
}

// Starts the fade-out on cancel and returns true so that the caller handles no further input. The
// counter restarts at 0 because the fade-out uses the same one as the fade-in.
bool ConfigPhase::Back(int32_t page) {
    if (!Pushed(kButtonCancel)) {
        return false;
    }
    Play(kSoundCursorCancel);
    state = page + 1;
    counter = 0;
    return true;
}

// Moves the cursor one row and returns true if it did. Up wins when both directions are held.
bool ConfigPhase::MoveRow(int32_t& row, int32_t rows) {
    int32_t delta = 0;
    int32_t button = 0;
    if (Held(kButtonUp)) {
        delta = -1;
        button = kButtonUp;
    } else if (Held(kButtonDown)) {
        delta = 1;
        button = kButtonDown;
    } else {
        return false;
    }
    // Adding rows before the second % is needed because -1 % 8 is -1 in C++: up from row 0 gives
    // (-1 + 8) % 8 = 7.
    row = ((row + delta) % rows + rows) % rows;
    Play(kSoundCursorMove);
    Lock(button, kLockHeld);
    return true;
}

void ConfigPhase::UpdateGraphics() {
    bool checkRow = graphicsRow == 6 || graphicsRow == 7;
    if (Pushed(kButtonConfirm)) {
        // Confirm acts on the check rows; on a value row it is swallowed, and nothing else is
        // handled in that update.
        if (!checkRow) {
            return;
        }
        Config* c = gApp->config;
        // Column 0 holds SoftShadow or ViewFPS, column 2 Aspect or AutoFrameSkip. Column 1 is for
        // display: confirm there sounds and locks the cursor but changes no setting.
        if (c && graphicsColumn == 0) {
            int32_t& v = graphicsRow == 6 ? c->SoftShadow : c->ViewFPS;
            v = Toggle(v);
        } else if (c && graphicsColumn == 2) {
            if (graphicsRow == 6) {
                // Aspect is flipped between 0 and 1; any other stored value is left alone.
                if (c->Aspect == 0 || c->Aspect == 1)
                    c->Aspect = Toggle(c->Aspect);
            } else {
                c->AutoFrameSkip = Toggle(c->AutoFrameSkip);
            }
        }
        Play(kSoundCursorOK);
        cursorAnim = kLockPushed;
        return;
    }
    if (Back(kConfigGraphics)) {
        return;
    }
    if (Held(kButtonUp) || Held(kButtonDown)) {
        // Read before the move with the same preference for up as MoveRow, so that the skip over
        // the gap continues in the direction of travel.
        bool up = Held(kButtonUp);
        MoveRow(graphicsRow, kGraphicsRows);
        if (graphicsRow == kGraphicsEmptyRow) {
            // From row 4 down MoveRow lands on 5 and this makes it 6; from row 6 up it becomes 4.
            graphicsRow += up ? -1 : 1;
        }
        // The value rows have no columns. Between rows 6 and 7 the column is kept.
        if (graphicsRow < kGraphicsEmptyRow) {
            graphicsColumn = 0;
        }
        return;
    }
    if (Held(kButtonLeft)) {
        StepGraphicsValue(-1, kButtonLeft);
    } else if (Held(kButtonRight)) {
        StepGraphicsValue(1, kButtonRight);
    }
}

// Changes the selected row's value, or the column on a check row, by one step. Returns false with
// no lock and no sound on rows 0 and 1, which are shown but not edited here, and when a value row
// has no config to write to.
bool ConfigPhase::StepGraphicsValue(int32_t dir, int32_t button) {
    Config* c = gApp->config;
    switch (graphicsRow) {
        case 2:
            if (!c)
                return false;
            // With two values the direction does not matter. Anything other than 480 becomes 480,
            // so an unexpected stored value is repaired by the first press.
            c->Resolution = c->Resolution != 480 ? 480 : 720;
            break;
        case 3:
            if (!c)
                return false;
            // Right runs 1024, 2048, 4096 and back to 1024; left runs the other way. An unknown
            // size enters the cycle at 1024 going right and at 4096 going left.
            if (dir > 0) {
                c->ShadowMapSize = c->ShadowMapSize == 1024 ? 2048 : (c->ShadowMapSize == 2048 ? 4096 : 1024);
            } else {
                c->ShadowMapSize = c->ShadowMapSize == 4096 ? 2048 : (c->ShadowMapSize == 2048 ? 1024 : 4096);
            }
            break;
        case 4:
            if (!c)
                return false;
            if (dir > 0) {
                // Cascade counts 0 to 4 and wraps at both ends: right from 4 gives 0, left from 0
                // gives 4. The range tests also bring a value outside 0 to 4 back to one of the
                // ends.
                c->Cascade = (c->Cascade >= 0 && c->Cascade <= 3) ? c->Cascade + 1 : 0;
            } else {
                c->Cascade = (c->Cascade >= 1 && c->Cascade <= 4) ? c->Cascade - 1 : 4;
            }
            break;
        case 6:
        case 7:
            graphicsColumn = ((graphicsColumn + dir) % kCheckColumns + kCheckColumns) % kCheckColumns;
            break;
        default:
            return false;
    }
    Lock(button, kLockHeld);
    Play(kSoundCursorMove);
    return true;
}

void ConfigPhase::UpdateCamera() {
    if (Back(kConfigCamera)) {
        return;
    }
    if (MoveRow(cameraRow, kCameraRows)) {
        return;
    }
    // Left and right do the same here, since both settings are switches; -1 stands for neither
    // being held.
    int32_t button = Held(kButtonLeft) ? kButtonLeft : (Held(kButtonRight) ? kButtonRight : -1);
    if (button < 0 || !gApp->config) {
        return;
    }
    int32_t& v = cameraRow == 0 ? gApp->config->ReverseX : gApp->config->ReverseY;
    v = Toggle(v);
    Lock(button, kLockHeld);
    Play(kSoundCursorMove);
}

// The music, effect and voice tests open once the low four bits of clearFlags are all set: 0x7
// keeps them closed, while 0x1f opens them. False without a status.
bool ConfigPhase::TestsOpen() const {
    return gApp->status && (gApp->status->clearFlags & kAllScenariosCleared) == kAllScenariosCleared;
}

// Steps a test selection without wrapping. A step past either end is refused with no lock. When
// reload is given it is raised, so the next test drops the old sound; music passes null because
// RunTest starts it by path each time.
void ConfigPhase::StepTestIndex(int32_t& index, int32_t size, int32_t dir, int32_t button, int32_t* reload) {
    int32_t next = index + dir;
    // An empty list has nothing to select: the index stays 0.
    if (next < 0 || next >= size) {
        return;
    }
    index = next;
    if (reload) {
        *reload = 1;
    }
    Lock(button, kLockRepeat);
}

// Plays the selected entry of a test row: 1 music, 3 effect, 5 voice. An index outside its list,
// as with an empty list, does nothing.
void ConfigPhase::RunTest(int32_t row) {
    if (row == 1) {
        if (bgmTestIndex < 0 || static_cast<size_t>(bgmTestIndex) >= bgmFiles.size()) {
            return;
        }
        // Room for the longest entry: a name of up to 255 characters, 4 each for the folder and
        // the extension, and the terminator make 264 of the 272 bytes.
        char path[kLineBuffer + 16];
        snprintf(path, sizeof path, "BGM\\%s.ogg", bgmFiles[bgmTestIndex].c_str());
        services_->PlayBGM(path);
        services_->PlayMusicStream();
        return;
    }
    bool voice = row == 5;
    std::vector<std::string>& list = voice ? voiceFiles : seFiles;
    int32_t index = voice ? voiceTestIndex : seTestIndex;
    // References, so that loading and clearing the flag act on the members of the chosen kind.
    audio::SoundBuffer*& sound = voice ? voiceTestSound : seTestSound;
    int32_t& reload = voice ? voiceTestReload : seTestReload;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return;
    }
    // Confirming the same entry again skips this and replays the buffer already held. The old
    // sound is released before loading because LoadSE writes into the same slot.
    if (reload) {
        // A voice still playing is stopped before its buffer goes, so the music comes back up.
        services_->ReleaseSE(&sound);
        services_->LoadSE(list[index].c_str(), &sound);
        reload = 0;
    }
    services_->PlayTest(sound, voice);
}

void ConfigPhase::UpdateSound() {
    bool testRow = soundRow == 1 || soundRow == 3 || soundRow == 5;
    // Confirm is used up on every row, so cancel and the directions are not looked at in that
    // update.
    if (Pushed(kButtonConfirm)) {
        if (testRow && TestsOpen()) {
            RunTest(soundRow);
        }
        return;
    }
    if (Back(kConfigSound)) {
        return;
    }
    if (MoveRow(soundRow, kSoundRows)) {
        return;
    }
    // Left wins when both are held.
    int32_t button = Held(kButtonLeft) ? kButtonLeft : (Held(kButtonRight) ? kButtonRight : -1);
    if (button < 0) {
        return;
    }
    int32_t dir = button == kButtonLeft ? -1 : 1;
    if (testRow) {
        if (!TestsOpen()) {
            return;
        }
        if (soundRow == 1)
            StepTestIndex(bgmTestIndex, static_cast<int32_t>(bgmFiles.size()), dir, button, nullptr);
        else if (soundRow == 3)
            StepTestIndex(seTestIndex, static_cast<int32_t>(seFiles.size()), dir, button, &seTestReload);
        else
            StepTestIndex(voiceTestIndex, static_cast<int32_t>(voiceFiles.size()), dir, button,
                          &voiceTestReload);
        return;
    }
    Config* c = gApp->config;
    if (!c) {
        return;
    }
    int32_t& v = soundRow == 0 ? c->BGMVol : (soundRow == 2 ? c->SEVol : c->VoiceVol);
    int32_t next = v + dir;
    // At 0 or 100 a further step ends here, without lock or sound.
    if (next < 0 || next > kMaxVolume) {
        return;
    }
    v = next;
    // The music volume is passed on at once, so a playing track follows the bar; the other two are
    // just stored in the config here.
    if (soundRow == 0) {
        services_->SetBGMVolume(next);
    }
    Lock(button, kLockRepeat);
    Play(kSoundCursorMove);
}

// Sets the level by starting over at level 1 and climbing, so a step down takes the same path as a
// step up: going from 10 to 9 resets to 1 and then gains levels until 9. The caller must have
// checked that gApp->status is set.
void ConfigPhase::SetLevel(int32_t level) {
    PlayerStatus* s = gApp->status;
    // Bounded so the rebuild below always ends.
    if (level < kMinLevel)
        level = kMinLevel;
    if (level > kLevelCap)
        level = kLevelCap;
    // The starting life at level 1, 70 for heroine 1 and 100 for the others. It has to be reset
    // before the climb, or the life of the previous level would be the base.
    s->maxLife = s->heroine == 1 ? 70 : 100;
    s->exp = 0;
    s->prevExp = 0;
    s->level = 1;
    s->nextExp = NextExp(s);
    while (s->level < level) {
        // Raising exp exactly to the next threshold lets AddLevels grant the level. If it grants
        // none the loop stops, as it would otherwise never end.
        s->exp = s->nextExp;
        if (!AddLevels(s)) {
            break;
        }
    }
    HeroineGauge h;
    // The running stage holds its own gauge, so the new maximum is written there too and life is
    // filled up. Reading it first keeps the fields not changed here. Without a stage or a readable
    // gauge, only the status changes.
    if (gApp->mainPhase && gApp->mainPhase->ReadHeroine(h)) {
        h.life = s->maxLife;
        h.maxLife = s->maxLife;
        gApp->mainPhase->WriteHeroine(h);
    }
}

// Stores the new maximum and, if a stage is running, fills its ether gauge to it. Needs a non-null
// gApp->status, which UpdateDebug checks.
void ConfigPhase::SetMaxEther(int32_t value) {
    gApp->status->maxEther = value;
    HeroineGauge h;
    if (gApp->mainPhase && gApp->mainPhase->ReadHeroine(h)) {
        h.ether = value;
        h.maxEther = value;
        gApp->mainPhase->WriteHeroine(h);
    }
}

void ConfigPhase::UpdateDebug() {
    if (Back(kConfigDebug)) {
        return;
    }
    if (MoveRow(debugRow, kDebugRows)) {
        return;
    }
    int32_t button = Held(kButtonLeft) ? kButtonLeft : (Held(kButtonRight) ? kButtonRight : -1);
    PlayerStatus* s = gApp->status;
    Config* c = gApp->config;
    // Tested after cancel and row movement, so the page can still be left when there is no status
    // or config.
    if (button < 0 || !s || !c) {
        return;
    }
    int32_t dir = button == kButtonLeft ? -1 : 1;
    int32_t held = kLockHeld;
    switch (debugRow) {
        case 0:
            if ((dir < 0 && s->level <= kMinLevel) || (dir > 0 && s->level >= kLevelCap))
                return;
            SetLevel(s->level + dir);
            held = kLockRepeat;
            break;
        case 1:
            // The limits are tested before the step of 5: 295 goes up to 300, and from there a
            // further step is refused. Returning here also skips the lock and the sound.
            if ((dir < 0 && s->maxEther <= kMinEther) || (dir > 0 && s->maxEther >= kMaxEther))
                return;
            SetMaxEther(s->maxEther + dir * kEtherStep);
            held = kLockRepeat;
            break;
        case 2:
            c->debugInvincible = Toggle(c->debugInvincible);
            break;
        case 3:
            c->debugInfiniteEther = Toggle(c->debugInfiniteEther);
            break;
        default:
            // Wraps in both directions, in the same way as MoveRow.
            s->difficulty = ((s->difficulty + dir) % kDifficulties + kDifficulties) % kDifficulties;
            break;
    }
    Lock(button, held);
    Play(kSoundCursorMove);
}

// ---- Drawing ----

namespace {

const uint32_t kWhite = 0xffffffffu;
const uint32_t kBlack = 0xff000000u;
const uint32_t kCurrentValue = 0xffffff00u;
const uint32_t kShownOnly = 0x80808080u;
const uint32_t kBoxColour = 0xff808080u;
// Row r starts at y = 136 + 56 * r; labels, values, cursor and panel stripes are all laid out on
// this grid.
const int32_t kRowTop = 136;
const int32_t kRowPitch = 56;
const int32_t kAsciiSize = 40;

struct Rect {
    int32_t x, y, w, h;
};

// Sources in BaseUI.
const Rect kHeadingPlate = {528, 512, 496, 64};
const Rect kHelpBand = {64, 0, 640, 32};
const Rect kHelpCap = {0, 64, 192, 48};
const Rect kBottomBar = {0, 576, 1280, 64};
const Rect kCheckMark = {136, 774, 48, 48};
const Rect kLegendGlyphOK = {0, 640, 32, 32};
const Rect kLegendCaptionOK = {0, 672, 192, 32};
const Rect kLegendGlyphMove = {192, 640, 32, 32};
const Rect kLegendCaptionMove = {192, 672, 64, 32};
const Rect kLegendGlyphBack = {224, 640, 32, 32};
const Rect kLegendCaptionBack = {256, 672, 192, 32};
// Sources in Bar.
const Rect kBarLeftEnd = {0, 224, 32, 24};
const Rect kBarMiddle = {0, 192, 512, 24};
const Rect kBarRightEnd = {32, 224, 32, 24};
const Rect kBarTrack = {0, 328, 512, 8};
const Rect kBarFill = {0, 264, 512, 8};

const char* const kPageNames[4] = {"グラフィックの設定", "カメラ操作の設定", "サウンドの設定",
                                   "デバッグ設定"};
// Indexed by page like the names above, and chosen so that DrawPanel's stripes end inside the
// panel.
const int32_t kPanelHeights[4] = {456, 288, 344, 456};

const char* const kGraphicsLabels[5] = {"表示モード", "画面サイズ", "レンダリング解像度",
                                        "シャドウマップサイズ", "シャドウマップ数"};
const char* const kCheckLabels[2] = {"　ソフトシャドウ　　　　　　　　　　アスペクト比固定",
                                     "　ＦＰＳ表示　　　　　　　　　　　　自動フレームスキップ"};
const char* const kCheckMiddleLabels[2] = {"　　　　　　　　　　　残像表示",
                                           "　　　　　　　　　　　垂直同期"};
const char* const kCheckBoxes = "□　　　　　　　　　□　　　　　　□";
const float kCheckMarkX[3] = {112, 492, 758};
const float kCursorColumnX[3] = {0, 380, 646};
const char* const kCameraLabels[2] = {"カメラ　横回転", "　　　　縦回転"};
const char* const kCameraNote =
    "※キー配置の設定は、恐れいりますがこの画面ではなくて\n　環境設定プログラムにて行ってください";
const char* const kSoundLabels[6] = {"ＢＧＭ　音量",   "　　　　テスト",   "ＳＥ　　音量",
                                     "　　　　テスト", "ＶＯＩＣＥ　音量", "　　　　テスト"};
const char* const kDebugLabels[5] = {"Ｌｖ", "Ｅｔｈｅｒ", "無敵モード", "無限Ｅｔｈｅｒ", "難易度"};

const char* const kGraphicsHelp[5] = {"表示モードを設定します", "フルスクリーン時の画面サイズを設定します",
                                      "３Ｄレンダリングの解像度を指定します",
                                      "シャドウマップの大きさを設定。大きいほど綺麗になります",
                                      "シャドウマップの数を設定します。多いほど綺麗になります"};
const char* const kCheckHelp[2][3] = {
    {"影をなめらかにします", "残像を表示します", "１６：９の画面比率を維持します"},
    {"フレームレートを表示します", "フルスクリーン時に垂直同期をとります",
     "処理落ち時に自動でコマ飛ばしを行います"}};
const char* const kCameraHelp[2] = {"カメラの回転（横方向）を逆回転にします",
                                    "カメラの回転（縦方向）を逆回転にします"};
const char* const kSoundHelp[6] = {"ＢＧＭの音量を設定します",
                                   "ＢＧＭの再生テストを行います",
                                   "ＳＥの音量を設定します",
                                   "ＳＥの再生テストを行います",
                                   "キャラクターボイスの音量を設定します",
                                   "キャラクターボイスの再生テストを行います"};

// Keeps a computed alpha inside one byte; without it a negative or large value would spill into
// other bits when shifted by 24.
int32_t ClampAlpha(int32_t a) {
    return a < 0 ? 0 : (a > 255 ? 255 : a);
}
// Replaces the colour's alpha, whereas Faded scales it: for 0x80808080 and 128, WithAlpha gives
// alpha 128 and Faded gives 128 * 128 / 255 = 64.
uint32_t WithAlpha(uint32_t colour, int32_t a) {
    return (colour & 0xffffffu) | (static_cast<uint32_t>(ClampAlpha(a)) << 24);
}
// The colour with its alpha scaled by a / 255.
uint32_t Faded(uint32_t colour, int32_t a) {
    return WithAlpha(colour,
                     static_cast<int32_t>((colour >> 24) * static_cast<uint32_t>(ClampAlpha(a)) / 255));
}

// Draws a piece of a texture at its own size unless w and h are given; a negative size means the
// source size. A null texture draws nothing, so a picture that failed to load leaves the rest of
// the screen intact.
void Sprite(gpu::Texture* texture, float x, float y, const Rect& source, uint32_t colour, float w = -1,
            float h = -1) {
    if (!texture) {
        return;
    }
    gApp->graphics->DrawSprite(texture, w < 0 ? source.w : w, h < 0 ? source.h : h, x, y, colour, source.x,
                               source.y, source.w, source.h, kBlendAlpha);
}

void Text(const char* text, float x, float y, uint32_t colour) {
    gApp->graphics->DrawText(text, static_cast<int32_t>(x), static_cast<int32_t>(y), colour, kBlendAlpha, 0);
}

void Ascii(const char* text, float x, float y, uint32_t colour) {
    gApp->graphics->DrawAscii(static_cast<int32_t>(x), static_cast<int32_t>(y), kAsciiSize, colour, text);
}

// Text over a black outline: the eight neighbouring positions 2 pixels away.
void Outlined(const char* text, float x, float y, uint32_t colour, uint32_t outline) {
    static const int kOutline[8][2] = {{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}};
    // The outline copies go first so that the text itself lies on top of them.
    for (const auto& o : kOutline) {
        Text(text, x + o[0], y + o[1], outline);
    }
    Text(text, x, y, colour);
}

// Top of row r in pixels: row 0 is at 136 and row 6 at 136 + 56 * 6 = 472.
float RowY(int32_t r) {
    return static_cast<float>(kRowTop + kRowPitch * r);
}

// A row of choices: the current one in yellow, the others white (or the colour given).
void Choices(const char* const* labels, int32_t n, int32_t current, float y, float spacing, int32_t alpha,
             const uint32_t* colours = nullptr) {
    for (int32_t k = 0; k < n; ++k) {
        // A current of -1 matches no label, so a stored value outside the list shows no choice as
        // selected. The yellow wins over colours[k].
        uint32_t c = k == current ? kCurrentValue : (colours ? colours[k] : kWhite);
        Ascii(labels[k], 512 + spacing * k, y + 4, Faded(c, alpha));
    }
}

// The value as a number and a bar whose fill is w pixels of 300.
void ValueBar(int32_t value, int32_t w, float y, uint32_t numberColour) {
    char number[16];
    snprintf(number, sizeof number, "%3d", value);
    Ascii(number, 444, y + 4, numberColour);
    // The three frame pieces join without gaps: 524 + 32 = 556 and 556 + 268 = 824. The track
    // inside runs from 540 to 840.
    gpu::Texture* bar = gApp->texBar;
    Sprite(bar, 524, y + 16, kBarLeftEnd, 0xf000000fu);
    Sprite(bar, 556, y + 16, kBarMiddle, kBlack, 268, 24);
    Sprite(bar, 824, y + 16, kBarRightEnd, kBlack);
    Sprite(bar, 540, y + 22, kBarTrack, kShownOnly, 300, 8);
    if (w > 300)
        w = 300;
    if (w > 0) {
        Rect fill = kBarFill;
        // The source is cut in proportion to the drawn width, so the texture is revealed rather
        // than squeezed: w = 150 takes 256 of its 512 pixels.
        fill.w = kBarFill.w * w / 300;
        Sprite(bar, 540, y + 22, fill, kWhite, static_cast<float>(w), 8);
    }
}

// True during the first 6 updates of a pushed or held lock, cursorAnim 64 to 69 and 128 to 133. A
// repeat lock starts at 30 modulo 64 and gives false.
bool AnimatingMove(int32_t cursorAnim) {
    int32_t t = cursorAnim % 64;
    return cursorAnim != 0 && t < kAnimTicks;
}

}  // namespace

// Picks the help line for the cursor's position. The debug page, and any row or column outside the
// tables, gets an empty text.
void ConfigPhase::BuildHelpText() {
    const char* help = "";
    switch (state / 10 * 10) {
        case kConfigGraphics:
            // The literals 5, 6 and 3 follow the table sizes and the gap at row 5, so a change to
            // the rows has to be made here as well.
            if (graphicsRow >= 0 && graphicsRow < 5)
                help = kGraphicsHelp[graphicsRow];
            else if ((graphicsRow == 6 || graphicsRow == 7) && graphicsColumn >= 0 && graphicsColumn < 3)
                help = kCheckHelp[graphicsRow - 6][graphicsColumn];
            break;
        case kConfigCamera:
            if (cameraRow >= 0 && cameraRow < kCameraRows)
                help = kCameraHelp[cameraRow];
            break;
        case kConfigSound:
            if (soundRow >= 0 && soundRow < kSoundRows)
                help = kSoundHelp[soundRow];
            break;
        default:
            break;
    }
    // Copies through "%s" so that the text is not taken as a format, and cuts it to the size of
    // helpText.
    snprintf(helpText, sizeof helpText, "%s", help);
}

void ConfigPhase::Draw() {
    Graphics* g = gApp->graphics;
    if (!g) {
        return;
    }
    // The clear comes before the state test, so an idle screen shows black instead of an old
    // frame.
    if (g->ready && g->device) {
        g->device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, kBlack, 1.0f, 0);
    }
    // BeginScene stands last in the condition: it is not called for a state that draws nothing,
    // and EndScene below runs just for a scene that began.
    if (state == kConfigIdle || state < 0 || state > kConfigDebug + 2 || !g->BeginScene()) {
        return;
    }
    // Later drawing covers earlier drawing, so DrawFrame works from the background up to the
    // fades, which have to cover everything.
    DrawFrame();
    g->EndScene();
}

void ConfigPhase::DrawFrame() {
    int32_t page = state / 10 * 10;
    int32_t pageIndex = page / 10;
    // 1. The background.
    Sprite(background, 0, 0, {0, 0, 1280, 720}, kWhite);
    // 2. The heading.
    DrawHeading(pageIndex);
    // 3. The help strip, the bottom bar and its legend.
    DrawHelpAndBar(page);
    // 4. The panel and its stripes.
    DrawPanel(pageIndex);
    // 5 to 9. The rows of the page.
    if (page == kConfigGraphics)
        DrawGraphicsRows();
    else if (page == kConfigCamera)
        DrawCameraRows();
    else if (page == kConfigSound)
        DrawSoundRows();
    else
        DrawDebugRows();
    // 10. The cursor icon.
    DrawCursor(page);
    // 11. The fades.
    int32_t sub = state - page;
    if (sub == 0)
        gApp->graphics->FillRect(0, 0, 1280, 720, WithAlpha(kBlack, 255 - 16 * counter));
    else if (sub == 1)
        gApp->graphics->FillRect(0, 0, 1280, 720, WithAlpha(kBlack, 16 * counter));
}

void ConfigPhase::DrawHeading(int32_t pageIndex) {
    Sprite(gApp->texBaseUI, 0, 56, kHeadingPlate, kWhite);
    // A half transparent white copy, 2 pixels right and down, goes under the black heading.
    Text(kPageNames[pageIndex], 42, 66, WithAlpha(kWhite, 128));
    Text(kPageNames[pageIndex], 40, 64, kBlack);
}

void ConfigPhase::DrawHelpAndBar(int32_t page) {
    BuildHelpText();
    Sprite(gApp->texBaseUI, 0, 44, kHelpBand, kWhite);
    Sprite(gApp->texBaseUI, -32, 16, kHelpCap, kWhite);
    Outlined(helpText, 160, 14, kWhite, kBlack);
    Sprite(gApp->texBaseUI, 0, 640, kBottomBar, kWhite);
    DrawLegends(page);
}

void ConfigPhase::DrawLegends(int32_t page) {
    gpu::Texture* ui = gApp->texBaseUI;
    // With confirm: its legend, then select and back; without it the other two stand alone.
    auto legend = [&](bool withConfirm, int32_t alpha) {
        uint32_t col = WithAlpha(kWhite, alpha);
        float x = withConfirm ? 448 : 656;
        if (withConfirm) {
            Sprite(ui, x, 656, kLegendGlyphOK, col);
            Sprite(ui, x + 28, 656, kLegendCaptionOK, col);
        }
        Sprite(ui, 656, 656, kLegendGlyphMove, col);
        Sprite(ui, 684, 656, kLegendCaptionMove, col);
        Sprite(ui, 768, 656, kLegendGlyphBack, col);
        Sprite(ui, 796, 656, kLegendCaptionBack, col);
    };
    if (page != kConfigGraphics) {
        legend(page == kConfigSound, 255);
        return;
    }
    // Confirm has a use on the check rows, so its legend is shown from row 6 on.
    bool checkNow = graphicsRow >= 6;
    bool checkBefore = prevGraphicsRow >= 6;
    // While the cursor glides between value and check rows, the two legends cross-fade: at t = 0
    // the old one has alpha 255 and the new one 0, at t = 3 both have 127. prevGraphicsRow still
    // names the row left behind, because CursorReady updates it when the lock ends.
    if (AnimatingMove(cursorAnim) && checkNow != checkBefore) {
        int32_t t = cursorAnim % 64;
        legend(checkBefore, 255 * (kAnimTicks - t) / kAnimTicks);
        legend(checkNow, 255 * t / kAnimTicks);
    } else {
        legend(checkNow, 255);
    }
}

void ConfigPhase::DrawPanel(int32_t pageIndex) {
    int32_t h = kPanelHeights[pageIndex];
    gApp->graphics->FillRect(64, 128, 1152, h, 0xa0101020u);
    // Stripes lie behind every second row: 190 is just above row 1 at 192, and 112 is two row
    // pitches. The test drops a stripe that would cross the lower edge: a height of 288 ends at
    // 416, so those at 190 and 302 are drawn and 414 is not.
    for (int32_t y = 190; y + 48 <= 128 + h; y += 112) {
        gApp->graphics->FillRect(64, y, 1152, 48, 0x80202040u);
    }
}

void ConfigPhase::DrawGraphicsRows() {
    Config* c = gApp->config;
    Graphics* g = gApp->graphics;
    if (!c) {
        return;
    }
    for (int32_t r = 0; r < 5; ++r) {
        // The display mode and screen size rows are half transparent because StepGraphicsValue
        // does not change them.
        int32_t alpha = r < 2 ? 128 : 255;
        Outlined(kGraphicsLabels[r], 112, RowY(r), WithAlpha(kWhite, alpha), WithAlpha(kBlack, alpha));
    }
    static const char* const kModes[2] = {"Window", "FullScreen"};
    Choices(kModes, 2, c->Windowed ? 0 : 1, RowY(0), 224, 128);
    static const char* const kSizes[3] = {"800x600", "1024x768", "1280x720"};
    // A FullHeight that matches none of the three gives -1, and no size is marked.
    int32_t size = c->FullHeight == 600 ? 0 : (c->FullHeight == 768 ? 1 : (c->FullHeight == 720 ? 2 : -1));
    // Sizes whose mode flag is not set in Graphics are grey; the current one is still yellow.
    uint32_t sizeColours[3] = {g->mode800x600 ? kWhite : kShownOnly, g->mode1024x768 ? kWhite : kShownOnly,
                               g->mode1280x720 ? kWhite : kShownOnly};
    Choices(kSizes, 3, size, RowY(1), 224, 128, sizeColours);
    static const char* const kResolutions[2] = {"480p", "720p"};
    Choices(kResolutions, 2, c->Resolution == 480 ? 0 : (c->Resolution == 720 ? 1 : -1), RowY(2), 224, 255);
    static const char* const kShadowSizes[3] = {"512x512", "1024x1024", "2048x2048"};
    int32_t s = c->ShadowMapSize;
    Choices(kShadowSizes, 3, s == 1024 ? 0 : (s == 2048 ? 1 : (s == 4096 ? 2 : -1)), RowY(3), 224, 255);
    static const char* const kCascades[5] = {"OFF", "1", "2", "3", "4"};
    Choices(kCascades, 5, c->Cascade, RowY(4), 112, 255);
    // The check rows: the editable switches, and the shown-only one in the middle.
    const int32_t switches[2][3] = {{c->SoftShadow, c->MotionBlur, c->Aspect},
                                    {c->ViewFPS, c->VSync, c->AutoFrameSkip}};
    for (int32_t k = 0; k < 2; ++k) {
        float y = RowY(6 + k);
        // The boxes and all three captions of a row are strings padded with full-width spaces and
        // drawn at the same x, so the check mark and cursor columns have to be moved along with
        // any change to the padding.
        Text(kCheckBoxes, 112, y, kBoxColour);
        Outlined(kCheckLabels[k], 112, y, kWhite, kBlack);
        Outlined(kCheckMiddleLabels[k], 112, y, WithAlpha(kWhite, 128), WithAlpha(kBlack, 128));
        for (int32_t col = 0; col < 3; ++col) {
            if (switches[k][col]) {
                Sprite(gApp->texBaseUI, kCheckMarkX[col], y, kCheckMark, kCurrentValue);
            }
        }
    }
}

void ConfigPhase::DrawCameraRows() {
    Config* c = gApp->config;
    if (!c) {
        return;
    }
    static const char* const kValues[2] = {"Normal", "Reverse"};
    const int32_t values[2] = {c->ReverseX, c->ReverseY};
    for (int32_t r = 0; r < kCameraRows; ++r) {
        Outlined(kCameraLabels[r], 112, RowY(r), kWhite, kBlack);
        Choices(kValues, 2, values[r] ? 1 : 0, RowY(r), 224, 255);
    }
    Outlined(kCameraNote, 112, 304, kWhite, kBlack);
}

void ConfigPhase::DrawSoundRows() {
    Config* c = gApp->config;
    if (!c) {
        return;
    }
    bool open = TestsOpen();
    const int32_t volumes[3] = {c->BGMVol, c->SEVol, c->VoiceVol};
    for (int32_t r = 0; r < kSoundRows; ++r) {
        float y = RowY(r);
        // Even rows hold volumes, and r / 2 maps rows 0, 2 and 4 to entries 0, 1 and 2. Three
        // pixels per unit make volume 100 fill the 300-pixel bar.
        if (r % 2 == 0) {
            Outlined(kSoundLabels[r], 112, y, kWhite, kBlack);
            ValueBar(volumes[r / 2], 3 * volumes[r / 2], y, kWhite);
            continue;
        }
        uint32_t colour = open ? kWhite : kShownOnly;
        uint32_t outline = open ? kBlack : WithAlpha(kBlack, 128);
        Outlined(kSoundLabels[r], 112, y, colour, outline);
        char number[24];
        if (r == 1) {
            snprintf(number, sizeof number, "No.%3d", bgmTestIndex);
            Ascii(number, 384, y + 4, colour);
            // The number is drawn even for an empty music list; the title needs a valid entry. For
            // effects and voices, number and name both depend on one.
            if (bgmTestIndex >= 0 && static_cast<size_t>(bgmTestIndex) < bgmTitles.size()) {
                Outlined(FullWidthTitle(bgmTitles[bgmTestIndex].c_str()).c_str(), 564, y, colour, outline);
            }
            continue;
        }
        const std::vector<std::string>& list = r == 3 ? seFiles : voiceFiles;
        int32_t index = r == 3 ? seTestIndex : voiceTestIndex;
        if (index >= 0 && static_cast<size_t>(index) < list.size()) {
            snprintf(number, sizeof number, "No.%3d :", index);
            Ascii(number, 384, y + 4, colour);
            Ascii(list[index].c_str(), 564, y + 4, colour);
        }
    }
}

void ConfigPhase::DrawDebugRows() {
    PlayerStatus* s = gApp->status;
    Config* c = gApp->config;
    if (!s || !c) {
        return;
    }
    for (int32_t r = 0; r < kDebugRows; ++r) {
        Outlined(kDebugLabels[r], 112, RowY(r), kWhite, kBlack);
    }
    // Each bar is scaled so that its limit fills 300 pixels: ten pixels per level for level 30,
    // and one per unit for 300 ether.
    ValueBar(s->level, 10 * s->level, RowY(0), kWhite);
    ValueBar(s->maxEther, s->maxEther, RowY(1), kWhite);
    static const char* const kSwitch[2] = {"OFF", "ON"};
    Choices(kSwitch, 2, c->debugInvincible ? 1 : 0, RowY(2), 224, 255);
    Choices(kSwitch, 2, c->debugInfiniteEther ? 1 : 0, RowY(3), 224, 255);
    static const char* const kDifficulty[3] = {"EASY", "NORMAL", "HARD"};
    Choices(kDifficulty, 3, s->difficulty, RowY(4), 224, 255);
}

// Takes the row and the previous row of the current page and, during a glide, draws the icon
// between them.
void ConfigPhase::DrawCursor(int32_t page) {
    int32_t row = 0, prev = 0;
    float x = 0, prevX = 0;
    if (page == kConfigGraphics) {
        row = graphicsRow;
        prev = prevGraphicsRow;
        auto columnX = [](int32_t r, int32_t col) {
            // Other rows have no columns, so their offset is 0; a move from the last check column
            // to a value row therefore also glides sideways.
            return (r == 6 || r == 7) && col >= 0 && col < 3 ? kCursorColumnX[col] : 0.0f;
        };
        x = columnX(graphicsRow, graphicsColumn);
        prevX = columnX(prevGraphicsRow, prevGraphicsColumn);
    } else if (page == kConfigCamera) {
        row = cameraRow;
        prev = prevCameraRow;
    } else if (page == kConfigSound) {
        row = soundRow;
        prev = prevSoundRow;
    } else {
        row = debugRow;
        prev = prevDebugRow;
    }
    float p = static_cast<float>(row);
    if (AnimatingMove(cursorAnim)) {
        int32_t t = cursorAnim % 64;
        // Linear blend from the old row to the new: prev 1, row 2 and t = 3 give (1 * 3 + 2 * 3) /
        // 6 = 1.5, so the icon is drawn at y = 124 + 56 * 1.5 = 208. The division is in float; in
        // integers the icon would jump from row to row.
        p = (prev * (kAnimTicks - t) + row * t) / static_cast<float>(kAnimTicks);
        x = (prevX * (kAnimTicks - t) + x * t) / kAnimTicks;
    }
    DrawAnimatedIcon(x, static_cast<float>(kRowTop - 12) + kRowPitch * p, kWhite, configFrameCounter);
}
