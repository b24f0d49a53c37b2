// One play frame's overlays (status panel, boss gauge, pop-ups, logo, minimap, skip hint):
// laid out into the recorder alone, and rendered with the built pack's system art.
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/PackFile.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Sprite.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsWindow.h"
#include "stage/MainPhase.h"
#include "stage/Map.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/PlayerAgent.h"

namespace {

// Times the same DrawOverlays call twice over: once recording draw calls with no device, once
// rendering and reading pixels back. Shared builds the application, a populated stage and the
// graphics on first use, and both benchmarks then work on that one set. The stage is filled before
// the graphics start, so the layout benchmark can run without a display. Because the Graphics
// object is shared, the layout benchmark must put back what it detaches.
struct Hud {
    os::OsWindow window;
    MainPhase* stage = nullptr;
    // Set only once StartGraphics has succeeded and the art has been requested; the rendered
    // benchmark skips itself otherwise.
    bool rendered = false;
};

// A 16 x 8 map, every cell visited, doors along one row, the heroine loaded with gauges.
void Populate(MainPhase* stage) {
    Map* m = new Map;
    m->width = 16, m->depth = 8, m->height = 1;
    // The dimensions must be set before the count, which sizes both arrays.
    int n = m->CellCount();
    m->explored = new uint8_t[n];
    m->doors = new uint8_t[n];
    // The remainder is at most 99, so it never reaches the 0x80 bit: cell 5 gets 0x85, and cell
    // 100 gets 0x80 again.
    for (int i = 0; i < n; ++i) m->explored[i] = static_cast<uint8_t>(0x80 | (i % 100));
    memset(m->doors, '*', n);
    // Overwrites the first 16 cells, one row at this width, so it has to follow the fill of the
    // whole array.
    memset(m->doors, 'A', 16);
    stage->map = m;
    PlayerAgent* h = new PlayerAgent;
    h->loaded = 1;
    h->maxLife = 300, h->maxEther = 200;
    stage->agents[0] = h;
    // Shown values lie below their maxima (life 200 of 300, ether 100 of 200, boss 600 of 1000),
    // leaving the gauges partly filled.
    stage->shownLife = 200, stage->shownEther = 100;
    stage->bossActive = 1, stage->bossMaxLife = 1000, stage->shownBossLife = 600;
    strcpy(stage->bossName, "GOLEM");
    stage->logo = 1024 + 100;
    stage->skipShown = 1;
    for (int i = 0; i < 16; ++i) stage->popNumbers[i] = PopNumber{100 + i, i % 2, 20, {0, 0, 5}, {0, 0, 0}};
    // Bits 1 to 7 are set and bit 0 is clear.
    gApp->status->weaponsOwned = 0xFE;
    gApp->status->weaponIndex = 1;
}

// The pointer is set before anything can fail, so a failed graphics start is not tried again:
// later calls return the same Hud with rendered still false. It lives until the process ends.
Hud& Shared() {
    static Hud* hud = nullptr;
    if (hud)
        return *hud;
    hud = new Hud;
    std::string build = bench::BuildFolder();
    gApp = new App;
    gApp->status = new PlayerStatus;
    gApp->status->chapter = 1;
    gApp->loadLock = new std::mutex;
    gApp->config = new Config(build + "/bench-QM.ini");
    Graphics* g = new Graphics;
    gApp->graphics = g;
    g->config = gApp->config;
    hud->stage = new MainPhase;
    gApp->mainPhase = hud->stage;
    // Writes to gApp->status, which must exist by now.
    Populate(hud->stage);
    // StartGraphics keeps the Graphics made above, and false leaves out the shaders and the white
    // texture. Any text returned means something is missing.
    if (!bench::StartGraphics(hud->window, 1280, 720, false).empty())
        return *hud;
    struct {
        const char* name;
        gpu::Texture** slot;
    } art[] = {{"System\\Bar.png", &gApp->texBar},
               {"System\\StatusArea.png", &gApp->texStatusArea},
               {"System\\StatusFace.png", &gApp->texStatusFace},
               {"System\\MapInfo.png", &gApp->texMapInfo},
               {"System\\ItemIcon.png", &gApp->texItemIcon},
               {"System\\StageLogo.png", &gApp->texStageLogo},
               {"System\\BaseUI.png", &gApp->texBaseUI}};
    // Each entry passes the address of its gApp pointer as the place for the texture; the packs
    // were opened by StartGraphics.
    for (auto& a : art) g->LoadTextureFile(a.name, a.slot, 0);
    // Shares the texture loaded just above, so it must come after the loop.
    g->uiAtlas = gApp->texBaseUI;
    hud->rendered = true;
    return *hud;
}

// ready and device are saved and restored around the loop, since BM_HudRendered needs them on the
// same object.
void BM_HudLayout(benchmark::State& state) {
    Hud& hud = Shared();
    std::vector<DrawRecord> calls;
    Graphics* g = gApp->graphics;
    int32_t ready = g->ready;
    gpu::Device* device = g->device;
    g->ready = 0, g->device = nullptr;  // layout only: nothing reaches the renderer
    g->recorder = &calls;
    for (auto _ : state) {
        // Emptied each pass, so the count reported at the end is that of one frame, not a running
        // total.
        calls.clear();
        hud.stage->DrawOverlays();
        benchmark::DoNotOptimize(calls.data());
    }
    // calls is local, so the recorder must not keep pointing at it after the return.
    g->recorder = nullptr;
    g->ready = ready, g->device = device;
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_HudLayout);

void BM_HudRendered(benchmark::State& state) {
    Hud& hud = Shared();
    if (!hud.rendered) {
        state.SkipWithError("no window or device");
        return;
    }
    Graphics* g = gApp->graphics;
    for (auto _ : state) {
        // Every pass starts from opaque black, so earlier overlays do not build up.
        g->device->SetRenderTarget(0, g->mainSurface);
        g->device->Clear(gpu::kClearTarget, 0xff000000u, 1, 0);
        hud.stage->DrawOverlays();
        // Reading the result back waits for the renderer.
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        g->device->ReadPixels(g->reductionSurfaces[0], pixels, w, h);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_HudRendered)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
