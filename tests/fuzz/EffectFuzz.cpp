// libFuzzer target: an effect file is parsed (nothing compiled) and every pass state it
// declares is applied to a set of render states.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gpu/EffectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gpu::EffectFile effect;
    std::string message;
    effect.Parse(reinterpret_cast<const char*>(data), size, message);
    gpu::RenderStates states;
    for (const gpu::EffectTechniqueDecl& technique : effect.Techniques()) {
        for (const gpu::EffectPassDecl& pass : technique.passes) {
            for (const gpu::EffectStateDecl& state : pass.states) gpu::EffectFile::ApplyState(state, states);
        }
    }
    return 0;
}
