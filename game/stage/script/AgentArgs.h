// What the agent scripts' and the event scripts' functions both do with an agent: its vectors
// read from arguments or returned (zeros without an agent) and its voices silenced.
#pragma once

#include <lua.hpp>

#include "stage/agent/BaseAgent.h"
#include "stage/script/ScriptArgs.h"

namespace audio {
class SoundBuffer;
}

class AgentArgs {
public:
    virtual ~AgentArgs() {}

    // Arguments first to first + 2 as floats into out.
    static void ReadVector(const ScriptArgs& args, int first, float out[3]);
    // Pushes the three numbers; returns 3.
    static int PushVector(lua_State* L, const float v[3]);
    // The agent's vector field, or three zeros without an agent; returns 3.
    static int PushVector(lua_State* L, const BaseAgent* agent, const float (BaseAgent::*field)[3]);
    // Stops a buffer and rewinds it to its start (null is ignored).
    static void StopAndRewind(audio::SoundBuffer* buffer);
    // Stops and rewinds every voice slot of the agent.
    static void StopVoices(BaseAgent& agent);
};
