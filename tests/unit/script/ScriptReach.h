// What the stage's scripts can reach, read at one moment: the run's status, the map's fields, the
// stage's fields, the fields of the agents in its slots, the fog and the music's calm switch.
// Each field is kept as named bytes, so two readings compare field by field and a test names
// the fields a call changed.
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "engine/sound/Sound.h"
#include "stage/MainPhase.h"
#include "stage/Map.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/PlayerAgent.h"

// QM_REACH_ALL(prefix, owner, field...) adds each field of owner under prefix + its name.
#define QM_REACH(prefix, owner, field) Add(std::string(prefix) + #field, (owner).field);
#define QM_REACH_PARENS ()
#define QM_REACH_EXPAND(...) \
    QM_REACH_EXPAND3(QM_REACH_EXPAND3(QM_REACH_EXPAND3(QM_REACH_EXPAND3(__VA_ARGS__))))
#define QM_REACH_EXPAND3(...) \
    QM_REACH_EXPAND2(QM_REACH_EXPAND2(QM_REACH_EXPAND2(QM_REACH_EXPAND2(__VA_ARGS__))))
#define QM_REACH_EXPAND2(...) \
    QM_REACH_EXPAND1(QM_REACH_EXPAND1(QM_REACH_EXPAND1(QM_REACH_EXPAND1(__VA_ARGS__))))
#define QM_REACH_EXPAND1(...) __VA_ARGS__
#define QM_REACH_ALL(prefix, owner, ...) QM_REACH_EXPAND(QM_REACH_EACH(prefix, owner, __VA_ARGS__))
#define QM_REACH_EACH(prefix, owner, field, ...) \
    QM_REACH(prefix, owner, field) __VA_OPT__(QM_REACH_AGAIN QM_REACH_PARENS(prefix, owner, __VA_ARGS__))
#define QM_REACH_AGAIN() QM_REACH_EACH

class ScriptReach {
public:
    explicit ScriptReach(const App& app) {
        if (const PlayerStatus* s = app.status)
            ReadStatus(*s);
        if (const MainPhase* stage = app.mainPhase) {
            ReadStage(*stage);
            if (const Map* map = stage->map)
                ReadMap(*map);
            for (int slot = 0; slot < kAgentSlots; ++slot)
                if (const BaseAgent* agent = stage->agents[slot])
                    ReadAgent(slot, *agent);
        }
        if (const Graphics* g = app.graphics)
            QM_REACH_ALL("graphics.", *g, fogParam);
        if (const Sound* sound = app.sound) {
            Add("sound.calm", sound->calm.load());
            Add("sound.duckCounter", sound->duckCounter.load());
        }
    }
    virtual ~ScriptReach() {}

    // The names of the fields whose bytes differ from other's (or that only one reading has).
    std::set<std::string> Changed(const ScriptReach& other) const {
        std::set<std::string> names;
        for (const Field& f : fields_) {
            const Field* o = other.Find(f.name);
            if (!o || o->bytes != f.bytes)
                names.insert(f.name);
        }
        for (const Field& o : other.fields_)
            if (!Find(o.name))
                names.insert(o.name);
        return names;
    }

private:
    struct Field {
        std::string name;
        std::string bytes;
    };

    template <typename T>
    void Add(const std::string& name, const T& value) {
        fields_.push_back(Field{name, std::string(reinterpret_cast<const char*>(&value), sizeof value)});
    }
    const Field* Find(const std::string& name) const {
        for (const Field& f : fields_)
            if (f.name == name)
                return &f;
        return nullptr;
    }
    void ReadStatus(const PlayerStatus& s) {
        // The whole record, then its fields the host functions write, by name.
        Add("status.bytes", s);
        QM_REACH_ALL("status.", s, life, ether, maxEther, savedGauge, flags, weaponsOwned, bootsOwned, drinks,
                     drinksKnown, drinksEx, drinksExKnown, etherRefills, etherRefillsKnown, etherMaxItems,
                     continuePoint, itemsFound, itemsTotal, seenEvents, savedMapWidth, savedMapDepth,
                     savedMapHeight, savedMap, killed);
    }
    void ReadStage(const MainPhase& m) {
        QM_REACH_ALL("stage.", m, state, counter, cameraDist, cameraYaw, cameraPitch, cameraRoll,
                     cameraCoefficient, cameraTargetDest, bgmMuted, agents, bossSet, bossActive,
                     shownBossLife, bossMaxLife, endBossEvent, bossName, textSource, textShown, textCursor,
                     textWait, textState, textConfirmed, eventSounds, resultState, resultCounter,
                     continueStart, logo, eventSkip, skipShown, darkness, brightness, blur, currentBullet,
                     bullets, effectInstances);
    }
    void ReadMap(const Map& map) {
        QM_REACH_ALL("map.", map, width, depth, height, explored, maxLuminance, minLuminance, saturation,
                     lambertShadow, toonShadow, windRand);
    }
    void ReadAgent(int slot, const BaseAgent& a) {
        std::string p = "agent" + std::to_string(slot) + ".";
        QM_REACH_ALL(p, a, slot, state, counter, loaded, removeRequest, pos, destPos, ypr, destYpr, life,
                     maxLife, ether, maxEther, etherGauge, continuePoint, deadFlag, deadEvent, lipText,
                     lipPos, voiceBuffer);
        if (const PlayerAgent* h = dynamic_cast<const PlayerAgent*>(&a)) {
            QM_REACH_ALL(p, *h, mainState, mainCounter);
        }
    }

    std::vector<Field> fields_;
};

#undef QM_REACH_AGAIN
#undef QM_REACH_EACH
#undef QM_REACH_ALL
#undef QM_REACH_EXPAND1
#undef QM_REACH_EXPAND2
#undef QM_REACH_EXPAND3
#undef QM_REACH_EXPAND
#undef QM_REACH_PARENS
#undef QM_REACH
