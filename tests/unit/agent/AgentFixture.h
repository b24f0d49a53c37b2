// A stage with agents placed as the stage's event functions place them: a MainPhase reached
// through gApp, agent scripts from packs mounted in memory, the log in a temporary folder.
#pragma once

#include <fstream>
#include <lua.hpp>
#include <sstream>
#include <string>

#include "engine/Log.h"
#include "stage/MainPhase.h"
#include "stage/StageFixture.h"
#include "stage/agent/EnemyAgent.h"
#include "stage/agent/PlayerAgent.h"
#include "stage/script/AgentScript.h"

class AgentFixture : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        OpenLog(temp_.File("log.txt"));
        stage_ = new MainPhase;
        app_->mainPhase = stage_;  // App deletes it
        gCurrentAgentSlot = 0;
    }
    void TearDown() override {
        CloseLog();
        StageFixture::TearDown();
    }
    std::string LogText() {
        std::ifstream in(temp_.File("log.txt"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // An agent of the given kind in slot, loaded, without a model; with a script when given.
    template <typename Kind>
    Kind* Place(int32_t slot, const char* script = nullptr) {
        Kind* agent = new Kind;
        agent->slot = slot;
        agent->loaded = 1;
        stage_->agents[slot] = agent;
        if (script) {
            std::string path = "Agent\\T" + std::to_string(slot) + "\\T.lua";
            PackWriter w;
            w.Add(path, script);
            Mount(w);
            EXPECT_TRUE(CreateAgentScript(path.c_str(), &agent->lua));
        }
        return agent;
    }
    // Runs Lua source in the agent's state as its callback would (current slot set).
    void Run(BaseAgent* agent, const std::string& code) {
        gCurrentAgentSlot = agent->slot < 0 ? 0 : agent->slot;
        ASSERT_EQ(luaL_loadbuffer(agent->lua, code.data(), code.size(), "test"), 0);
        ASSERT_EQ(lua_pcall(agent->lua, 0, 0, 0), 0) << lua_tostring(agent->lua, -1);
        lua_settop(agent->lua, 0);
    }
    double Number(BaseAgent* agent, const char* global) {
        lua_getglobal(agent->lua, global);
        double value = lua_tonumber(agent->lua, -1);
        lua_pop(agent->lua, 1);
        return value;
    }

    MainPhase* stage_ = nullptr;
};
