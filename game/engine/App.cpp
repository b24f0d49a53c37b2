// Application object: start-up, the main thread's message loop, the worker-thread table
// and shutdown.
#include "engine/App.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/BasePhase.h"
#include "engine/Clock.h"
#include "engine/Config.h"
#include "engine/FrameSchedule.h"
#include "engine/Log.h"
#include "engine/UpdateCheck.h"
#include "engine/Window.h"
#include "engine/graphics/Graphics.h"
#include "engine/input/Input.h"
#include "engine/model/C3DModel.h"
#include "engine/model/ModelContext.h"
#include "engine/physics/Physics.h"
#include "engine/sound/Sound.h"
#include "front/ConfigPhase.h"
#include "front/TitlePhase.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/gpu/DriverPreload.h"
#include "platform/gpu/Texture.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsWindow.h"
#include "platform/os/Thread.h"
#include "platform/os/VersionResource.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/StatusTables.h"

// Brings the game up on the main thread, hands play over to a second thread and takes everything
// down again. Run calls Init, which builds the devices, assets and phases and starts MainLoop
// through the thread table; the main thread then stays in RunMessageLoop, dispatching window
// messages and reaping ended threads. The two threads meet through gApp and its fields, such as
// running, pauseRequest with pauseAck, and resetClock. Since MainLoop reads gApp rather than an
// argument, the pointer must be set before Run. The destructor waits for the threads before it
// deletes what they use.
App* gApp = nullptr;

// Creates no device or window. The pointers listed start null, so the destructor can also clean up
// after an Init that stopped part way.
App::App()
    : accelerators(nullptr),
      window(nullptr),
      graphics(nullptr),
      input(nullptr),
      sound(nullptr),
      physics(nullptr),
      status(nullptr),
      config(nullptr),
      initialized(0),
      running(0),
      debugView(0),
      pauseRequest(0),
      pauseAck(0),
      resetClock(0),
      freeze(0),
      frameRateMode(0),
      debugMode(0),
      loadLock(nullptr),
      threads{},
      currentPhase(nullptr),
      titlePhase(nullptr),
      mainPhase(nullptr),
      configPhase(nullptr),
      systemFont(nullptr),
      fontPages{},
      texBar(nullptr),
      texStatusArea(nullptr),
      texStatusFace(nullptr),
      texWhite(nullptr),
      texMapInfo(nullptr),
      texTarget(nullptr),
      texItemIcon(nullptr),
      texStageClear(nullptr),
      texBGMenu(nullptr),
      texBaseUI(nullptr),
      texLoading(nullptr),
      texLoading2(nullptr),
      texStageLogo(nullptr),
      texStageLogo2(nullptr),
      systemSE{},
      boxModel(nullptr),
      sphereModel(nullptr),
      cylinderModel(nullptr),
      halfSphereModel(nullptr),
      threadWaitLogged_(false),
      noWindow_(false) {
    // The folder is made first because the log file is opened inside it.
    std::string folder = os::UserDataFolder();
    os::CreateFolders(folder);
    OpenLog(folder + "/log.txt");
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    LogPrintf("-------------------------------------\n");
    // tm counts years from 1900 and months from 0: 100 and 0 print as 2000/01.
    LogPrintf("LOG : %4d/%02d/%02d %02d:%02d:%02d\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
              local.tm_hour, local.tm_min, local.tm_sec);
}

// Emptying the result first means that a failed load of the resource leaves an empty string, not
// the caller's older value.
bool App::GetVersionString(const char* key, std::string& out) {
    out.clear();
    // The program file is read once; its block answers every later query.
    if (versionResource_.Translations().empty() && !versionResource_.LoadFromFile(os::ProgramPath())) {
        return false;
    }
    return versionResource_.GetString(key, out);
}

// Only an unreadable resource counts as failure and ends Init; the results of the three lookups
// are not checked. It has to run before the update check, which is given productVersion.
bool App::ReadVersionResource() {
    if (!versionResource_.LoadFromFile(os::ProgramPath())) {
        LogPrintf("ファイルバージョンの取得に失敗しました．\n");
        return false;
    }
    GetVersionString("InternalName", internalName);
    GetVersionString("ProductName", productName);
    GetVersionString("ProductVersion", productVersion);
    return true;
}

void App::LoadSystemFonts() {
    graphics->LoadTextureFile("System\\SystemFont.dds", &systemFont, 0);
    graphics->asciiFont = systemFont;
    static const char kAsciiChars[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ+-*/=:!?#%& .abcdefghijklmnopqrstuvwxyz\\()";
    // sizeof counts the terminating zero, so the copy is a complete C string.
    graphics->asciiChars = new char[sizeof kAsciiChars];
    memcpy(graphics->asciiChars, kAsciiChars, sizeof kAsciiChars);
    for (int k = 0; k < kFontPages; ++k) {
        char name[64];
        // The number is padded to two digits: page 3 is Font03.dds.
        snprintf(name, sizeof name, "System\\Font\\Font%02d.dds", k);
        graphics->LoadTextureFile(name, &fontPages[k], 0);
        // The pointer is copied after the load, which is what fills App's slot. Both copies refer
        // to one texture, so ReleaseAssets has to clear both.
        graphics->fontPages[k] = fontPages[k];
    }
    graphics->LoadFontList();
}

namespace {

struct SystemTexture {
    const char* name;
    // A pointer to member, so the constant table can name a field without an App existing yet;
    // this->*t.slot turns it into the field of one object.
    gpu::Texture* App::*slot;
    uint32_t colorKey;
};

// ReleaseAssets keeps its own list of these fields: a texture added here must be added there too,
// or it is never deleted.
const SystemTexture kSystemTextures[] = {
    {"System\\Bar.png", &App::texBar, 0},
    {"System\\StatusArea.png", &App::texStatusArea, 0},
    {"System\\StatusFace.png", &App::texStatusFace, 0},
    {"System\\White.png", &App::texWhite, 0},
    {"System\\MapInfo.png", &App::texMapInfo, 0xFF000000},
    {"System\\Target.png", &App::texTarget, 0},
    {"System\\ItemIcon.png", &App::texItemIcon, 0},
    {"System\\StageClear.png", &App::texStageClear, 0},
    {"System\\BG_Menu.png", &App::texBGMenu, 0},
    {"System\\BaseUI.png", &App::texBaseUI, 0},
    {"System\\Loading.png", &App::texLoading, 0},
    {"System\\Loading2.png", &App::texLoading2, 0},
    {"System\\StageLogo.png", &App::texStageLogo, 0},
    {"System\\StageLogo2.png", &App::texStageLogo2, 0},
};

}  // namespace

void App::LoadSystemTextures() {
    for (const SystemTexture& t : kSystemTextures) {
        graphics->LoadTextureFile(t.name, &(this->*t.slot), t.colorKey);
    }
    // These are second references to textures App owns, valid until ReleaseAssets clears them.
    graphics->uiAtlas = texBaseUI;
    graphics->whiteTexture = texWhite;
}

// MainLoop calls this once, after the first picture has been presented. The thread is held outside
// the thread table, so ReapThreads and WaitForThreads don't see it and EndTextureFill has to join
// it.
void App::StartTextureFill() {
    textureFill_ = new os::Thread;
    if (!textureFill_->Start(&App::FillTextures, this, "TEXFILL")) {
        // Without the thread each texture is decoded where it is first used.
        delete textureFill_;
        textureFill_ = nullptr;
    }
}

uint32_t App::FillTextures(void* app) {
    // A texture the game thread needs first it decodes itself. At the normal priority: the
    // drawing thread waits for a texture this thread is decoding, and a thread at idle priority
    // on a busy machine would hold it up for seconds.
    gpu::FillDeferredTextures(static_cast<App*>(app)->stopTextureFill_);
    return 0;
}

// Called after WaitForThreads, when MainLoop can no longer start the fill, and before
// ReleaseAssets deletes the textures the thread may be decoding. Does nothing if the fill never
// started.
void App::EndTextureFill() {
    if (!textureFill_)
        return;
    // Raised before the join; otherwise shutdown would wait for the fill to work through the
    // textures still undecoded.
    stopTextureFill_ = true;
    textureFill_->Join();
    delete textureFill_;
    textureFill_ = nullptr;
}

void App::LoadSystemSounds() {
    // The position is the index in systemSE: CursorMove.wav goes to systemSE[0], LevelUp.wav to
    // systemSE[5]. Reordering the names changes which sound an index plays.
    static const char* const kSystemSounds[kSystemSoundsLoaded] = {
        "System\\CursorMove.wav",   "System\\CursorOK.wav",     "System\\CursorCancel.wav",
        "System\\CursorNG.wav",     "System\\MoveTarget.wav",   "System\\LevelUp.wav",
        "System\\ItemGet.wav",      "System\\WeaponChange.wav", "System\\EnergyDrink.wav",
        "System\\pinch.wav",        "System\\etherlow.wav",     "System\\ContinuePoint.wav",
        "System\\ChapterSelect.wav"};
    for (int k = 0; k < kSystemSoundsLoaded; ++k) {
        sound->LoadSE(kSystemSounds[k], &systemSE[k]);
    }
}

void App::LoadPrimitiveModels() {
    // Paired by index with the file names below, so both lists must keep the same order: the half
    // sphere is third in each.
    C3DModel** const primitives[] = {&boxModel, &sphereModel, &halfSphereModel, &cylinderModel};
    const char* const kPrimitiveModels[] = {"System\\box.m3d", "System\\sphere.m3d",
                                            "System\\half_sphere.m3d", "System\\cylinder.m3d"};
    for (int k = 0; k < 4; ++k) {
        *primitives[k] = new C3DModel;
        (*primitives[k])->Load(kPrimitiveModels[k]);
    }
}

// Returns false as soon as a step fails and undoes little itself; what was already built is left
// to the destructor.
bool App::Init() {
    // The GL driver loads while the version checks run and the window system starts.
    driverPreload_ = new gpu::DriverPreload;
    driverPreload_->Start();
    if (!ReadVersionResource()) {
        return false;
    }
    iniPath = os::UserDataFolder() + "/QM.ini";
    programFolder = os::FolderOf(os::ProgramPath());
    os::SetWorkingFolder(programFolder);
    loadLock = new std::mutex;
    if (!UpdateCheck(programFolder, productVersion).Run()) {
        return false;
    }

    // The settings come before the window, graphics, input and sound, the last three of which are
    // handed this object.
    config = new Config(iniPath);
    config->Load();
    // The sound device opens on its own thread while the window and graphics are set up;
    // TakeSoundDevice below collects it.
    StartSoundDevice();
    window = new Window;
    window->Create();
    graphics = new Graphics;
    // Taken before Init, which may use it, while the preload object itself is kept until Init has
    // returned.
    graphics->preloadedConnection = driverPreload_->TakeConnection();
    graphics->Init(config, window->hwnd);
    EndDriverPreload();
    // Without a window or a device the game would run unseen: it ends instead.
    if (!window->hwnd || graphics->ready == 0) {
        // Lets Run tell this failure from the others and return kRunNoWindow instead of -1.
        noWindow_ = true;
        return false;
    }

    // Set before the first model is loaded and withdrawn in the destructor after the last one is
    // deleted.
    SetModelContext(config, graphics);
    // Only the system font is drawn in the first picture: the rest is checked now and
    // decoded after it.
    graphics->deferTextureDecode = true;
    physics = new Physics;
    physics->Init();
    input = new Input;
    input->Init(config, window->hwnd ? window->hwnd->NativeHandle() : nullptr);
    sound = new Sound;
    int soundFailure = Sound::kDeviceReady;
    audio::AudioDevice* soundDevice = TakeSoundDevice(soundFailure);
    sound->InitPrepared(soundDevice, static_cast<Sound::DeviceFailure>(soundFailure), config);
    status = new PlayerStatus;
    LoadStatusFiles(status);

    accelerators = os::FindAcceleratorTable(101);

    LoadSystemFonts();
    graphics->LoadTextureFile("System\\Fog.png", &graphics->fogTexture, 0);
    LoadSystemTextures();
    LoadSystemSounds();
    LoadPrimitiveModels();

    configPhase = new ConfigPhase;
    titlePhase = new TitlePhase;
    configPhase->Init();
    currentPhase = titlePhase;
    titlePhase->Init();
    InitCharacter(0, status);
    // Making the window queued its size and focus messages; handled before the game thread
    // runs, they ask for no device reset.
    os::Message created;
    while (window->hwnd->PeekWindowMessage(created)) {
        DispatchMessage(created);
    }

    graphics->deferTextureDecode = false;
    // Must be set before the thread starts: MainLoop tests it first and would end at once on 0.
    running = 1;
    if (StartThread(nullptr, &App::MainLoop, nullptr, "MAIN") != 0) {
        // Without the game thread nothing would answer the pause handshake.
        LogPrintf("スレッドの作成に失敗しました．\n");
        running = 0;
        return false;
    }
    initialized = 1;
    return true;
}

// Called by Init and again by the destructor, for an Init that ended early. The second call
// deletes a null pointer, which does nothing.
void App::EndDriverPreload() {
    // The device holds the driver now; the preload's own connection can go.
    delete driverPreload_;
    driverPreload_ = nullptr;
}

void App::StartSoundDevice() {
    soundStart_ = new os::Thread;
    if (!soundStart_->Start(&App::OpenSoundDevice, this, "SOUND")) {
        // Without a thread the device is opened in place when the sound starts.
        delete soundStart_;
        soundStart_ = nullptr;
    }
}

// Both results are written without a lock. TakeSoundDevice reads them only after joining this
// thread, which makes the writes visible to it.
uint32_t App::OpenSoundDevice(void* app) {
    App* self = static_cast<App*>(app);
    Sound::DeviceFailure failure = Sound::kDeviceReady;
    self->startedSound_ = Sound::PrepareDevice(failure);
    self->soundFailure_ = failure;
    return 0;
}

// Passes ownership of the device to the caller. With no start pending it opens a device on the
// spot, so a caller that only wants to clean up must test soundStart_ first, as the destructor
// does.
audio::AudioDevice* App::TakeSoundDevice(int& failure) {
    if (!soundStart_) {
        Sound::DeviceFailure inPlace = Sound::kDeviceReady;
        audio::AudioDevice* device = Sound::PrepareDevice(inPlace);
        failure = inPlace;
        return device;
    }
    soundStart_->Join();
    delete soundStart_;
    soundStart_ = nullptr;
    audio::AudioDevice* device = startedSound_;
    startedSound_ = nullptr;
    failure = soundFailure_;
    return device;
}

// A key press found in the accelerator table reaches the window as a command in place of the
// original message, not in addition to it.
void App::DispatchMessage(const os::Message& msg) {
    if (!window) {
        return;
    }
    uint16_t command = os::TranslateAccelerator(accelerators, msg);
    if (command != 0) {
        window->WndProc(os::Message{os::kMsgCommand, command, 0});
        return;
    }
    window->WndProc(msg);
}

// Returns kRunNoWindow without a window or device, -1 after another failed start or a quit
// message, and 0 when running was cleared elsewhere.
int32_t App::Run() {
    if (!Init()) {
        return noWindow_ ? kRunNoWindow : -1;
    }
    if (running == 0) {
        return 0;
    }
    return RunMessageLoop();
}

int32_t App::RunMessageLoop() {
    int pass = 0;
    for (;;) {
        os::Message msg;
        bool got = os::WaitMessage(window ? window->hwnd : nullptr, msg, messageWaitMs);
        if (got && msg.type == os::kMsgQuit) {
            // The game thread ends on running = 0; the destructor then waits for it.
            running = 0;
            return -1;
        }
        // A wake-up is a worker thread that has ended; a time-out makes good a lost one.
        bool threadEnded = !got || msg.type == os::kMsgWake;
        if (got && msg.type != os::kMsgWake) {
            DispatchMessage(msg);
        }
        // While ordinary messages keep arriving there may be no time-out, so every
        // kReaperPeriod-th pass reaps as well. With a period of 10, pass runs from 0 to 9 and the
        // tenth message triggers it.
        if (threadEnded || pass == kReaperPeriod - 1) {
            ReapThreads();
            pass = 0;
        } else {
            ++pass;
        }
        // Tested after the dispatch, so a handler that clears running ends the loop in the same
        // pass.
        if (running == 0) {
            return 0;
        }
    }
}

// Returns 0 on success and 1 when no slot is free or the thread can't start. The lock is held
// throughout, so two callers can't claim the same slot.
int32_t App::StartThread(std::atomic<int32_t>* counter, ThreadProcedure procedure, void* argument,
                         const char* name) {
    std::lock_guard<std::mutex> hold(threadLock_);
    for (ThreadSlot& slot : threads) {
        if (slot.handle) {
            continue;
        }
        // The counter is raised before the thread exists, so the reaper can never lower it
        // first; a refused start takes it back and leaves the slot free.
        if (counter) {
            ++*counter;
        }
        os::Thread* thread = new os::Thread;
        // Its end wakes the message loop, which reaps it then.
        if (!thread->Start(procedure, argument, name, &os::WakeMessageLoop)) {
            delete thread;
            if (counter) {
                --*counter;
            }
            return 1;
        }
        // The thread may already have ended by now. The lock keeps ReapThreads out until the slot
        // is filled in, so it is still found and joined.
        slot.handle = thread;
        slot.id = thread->Id();
        slot.counter = counter;
        if (name) {
            strncpy(slot.name, name, sizeof slot.name - 1);
            // strncpy writes no terminator when the name fills the buffer, so the last byte is set
            // by hand.
            slot.name[sizeof slot.name - 1] = 0;
        }
        return 0;
    }
    return 1;
}

// Counters passed to StartThread are lowered here, not by the threads themselves. Code waiting for
// one to reach zero therefore needs this to run on some other thread meanwhile, or the wait never
// ends.
void App::ReapThreads() {
    std::lock_guard<std::mutex> hold(threadLock_);
    for (ThreadSlot& slot : threads) {
        if (!slot.handle || slot.handle->IsActive()) {
            continue;
        }
        slot.handle->Join();
        delete slot.handle;
        slot.handle = nullptr;
        slot.id = 0;
        if (slot.counter) {
            // Lowered only after the join, so zero means that the counted threads have really
            // finished.
            --*slot.counter;
            slot.counter = nullptr;
        }
    }
}

// Fills the front of the array and returns how many entries are valid. The pointers lead into the
// table itself, so a name changes when its slot is reused.
int App::ThreadNames(const char* names[kThreadSlots]) {
    std::lock_guard<std::mutex> hold(threadLock_);
    int n = 0;
    for (const ThreadSlot& slot : threads) {
        if (slot.handle) {
            names[n++] = slot.name;
        }
    }
    return n;
}

void App::WaitForThreads() {
    // Waits for every thread and does the reaper's whole job for it, counters included:
    // phases deleted afterwards wait on those counters, and no reaper runs any more.
    bool logged = false;
    for (;;) {
        bool anyActive = false;
        {
            // Held only for this scan: ReapThreads takes the same mutex, which can't be locked
            // twice by one thread.
            std::lock_guard<std::mutex> hold(threadLock_);
            for (const ThreadSlot& slot : threads) {
                anyActive = anyActive || (slot.handle && slot.handle->IsActive());
            }
        }
        // Reaping comes after the scan on purpose. If the scan found nothing active, this call
        // clears every remaining slot; a thread that ends between the two was seen active and
        // causes another pass.
        ReapThreads();
        if (!anyActive) {
            break;
        }
        if (!logged) {
            LogPrintf("スレッド終了を待っています．．．\n");
            logged = true;
        }
        os::YieldThread();
    }
    if (logged) {
        LogPrintf("スレッドが正常に終了されました．\n");
    }
}

void App::ReleaseAssets() {
    // Holds the addresses of the fields, not their values, so the loop can also null each one.
    gpu::Texture** textures[] = {&systemFont, &texBar,     &texStatusArea, &texStatusFace, &texWhite,
                                 &texMapInfo, &texTarget,  &texItemIcon,   &texStageClear, &texBGMenu,
                                 &texBaseUI,  &texLoading, &texLoading2,   &texStageLogo,  &texStageLogo2};
    for (gpu::Texture** t : textures) {
        delete *t;
        *t = nullptr;
    }
    for (gpu::Texture*& page : fontPages) {
        delete page;
        page = nullptr;
    }
    // Null when Init stopped before creating it.
    if (graphics) {
        // The font textures are App's; Graphics only refers to them.
        graphics->asciiFont = nullptr;
        for (gpu::Texture*& page : graphics->fontPages) page = nullptr;
        graphics->uiAtlas = graphics->whiteTexture = nullptr;
    }
    for (audio::SoundBuffer*& buffer : systemSE) {
        if (buffer) {
            buffer->Release();
            buffer = nullptr;
        }
    }
    for (C3DModel** model : {&boxModel, &sphereModel, &cylinderModel, &halfSphereModel}) {
        delete *model;
        *model = nullptr;
    }
}

// Takes things down in order of use: threads, phases, assets, then the devices, with the log last
// so that every step can still write to it. MainLoop is one of the threads waited for, so running
// must already be 0.
App::~App() {
    if (config) {
        config->Save();
    }
    WaitForThreads();
    EndTextureFill();
    EndDriverPreload();
    if (soundStart_) {
        // A start that ended before the sound did leaves the device unclaimed.
        int unused = 0;
        delete TakeSoundDevice(unused);
    }
    // The phases go while sound, graphics and the shared textures still exist.
    delete titlePhase;
    delete mainPhase;
    delete configPhase;
    titlePhase = nullptr;
    mainPhase = nullptr;
    configPhase = nullptr;
    currentPhase = nullptr;
    ReleaseAssets();
    delete sound;
    sound = nullptr;
    delete input;
    input = nullptr;
    delete physics;
    physics = nullptr;
    // The models are gone: nothing reads the settings or the graphics through them any more.
    SetModelContext(nullptr, nullptr);
    delete graphics;
    graphics = nullptr;
    delete window;
    delete config;
    window = nullptr;
    config = nullptr;
    if (status) {
        status->ReleaseSavedMap();
    }
    delete status;
    status = nullptr;
    delete loadLock;
    loadLock = nullptr;
    LogPrintf("アプリケーションが正常に終了しました．\n");
    CloseLog();
}

// Each pass either yields for a pause, waits for the next tick, or runs one tick: input, updates,
// perhaps a picture, then EndTick.
uint32_t App::MainLoop(void*) {
    App* app = gApp;
    FrameSchedule schedule;
    schedule.Start(GetTimeMs());
    app->BeginGameThread();
    while (app->running) {
        if (app->pauseRequest) {
            // Tells the other side that this thread is neither updating nor drawing. It keeps
            // yielding here until the request is withdrawn.
            app->pauseAck = 1;
            os::YieldThread();
            continue;
        }
        app->pauseAck = 0;
        bool vsyncFullscreen = app->config->VSync != 0 && app->config->Windowed == 0;
        // Read once into a copy, so BeginPass and the clearing act on the same value even if
        // another thread changes the field in between.
        int32_t seen = app->resetClock;
        bool reset = seen != 0;
        bool runs = schedule.BeginPass(GetTimeMs(), app->freeze != 0, reset, vsyncFullscreen);
        app->ClearSeenClockReset(seen, reset);
        if (!runs) {
            // The clock is read again because time has passed since BeginPass: with next at 1016
            // and the clock now at 1010, 6 ms remain.
            os::WaitTowards(schedule.next - GetTimeMs());
            continue;
        }
        if (app->currentPhase) {
            app->UpdateInput();
            int updates = app->UpdatesThisTick();
            // currentPhase is tested before each update because an update may replace or clear it;
            // a second update in the same tick then goes to the new phase.
            for (int i = 0; i < updates && app->currentPhase; ++i) {
                app->currentPhase->Update();
            }
        }
        // Read afresh, since a reset may have been requested during the updates.
        seen = app->resetClock;
        reset = seen != 0;
        bool drawn = schedule.AfterUpdate(GetTimeMs(), reset);
        app->ClearSeenClockReset(seen, reset);
        if (drawn && app->DeviceReady()) {
            if (app->currentPhase) {
                app->currentPhase->Draw();
            }
            app->DrawOverlayAndPresent(schedule);
            if (!app->textureFillStarted_) {
                app->textureFillStarted_ = true;
                app->StartTextureFill();
            }
        }
        // Runs for undrawn ticks too, with drawn telling the schedule which kind it was.
        schedule.EndTick(GetTimeMs(), drawn, app->frameRateMode, app->config->AutoFrameSkip != 0,
                         app->config->VSync != 0);
    }
    app->EndGameThread();
    return 0;
}

void App::OpenConfigPage(int32_t pageState) {
    if (!configPhase)
        return;
    configPhase->state = pageState;
    configPhase->counter = 0;
    // Must be stored before currentPhase is overwritten below, or the phase to return to is lost.
    configPhase->returnPhase = currentPhase;
    configPhase->LoadSoundLists();
    // Switched last, so the page's state and sound lists are ready before it becomes the current
    // phase.
    currentPhase = configPhase;
}
