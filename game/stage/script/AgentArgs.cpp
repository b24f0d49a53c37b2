// Shared agent argument helpers.
#include "stage/script/AgentArgs.h"

#include "platform/audio/SoundBuffer.h"

// Moves vectors between Lua and agents and silences sound buffers; the push functions return the
// number of values pushed, as a Lua function must.
void AgentArgs::ReadVector(const ScriptArgs& args, int first, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = args.Float(first + k);
}

int AgentArgs::PushVector(lua_State* L, const float v[3]) {
    for (int k = 0; k < 3; ++k) lua_pushnumber(L, static_cast<double>(v[k]));
    return 3;
}

int AgentArgs::PushVector(lua_State* L, const BaseAgent* agent, const float (BaseAgent::*field)[3]) {
    return agent ? PushVector(L, agent->*field) : ScriptArgs(L).ReturnZeros(3);
}

void AgentArgs::StopAndRewind(audio::SoundBuffer* buffer) {
    if (!buffer)
        return;
    buffer->Stop();
    buffer->SetCurrentPosition(0);
}

void AgentArgs::StopVoices(BaseAgent& agent) {
    // Empty slots are null and are passed over by StopAndRewind.
    for (audio::SoundBuffer* v : agent.voiceBuffer) StopAndRewind(v);
}
