// GLSL building blocks shared by the device's own program, the fixed-function emulation and
// the effects: compiling and linking with the compiler's messages, and the alpha test.
#pragma once

#include <string>

namespace gpu {

// "bool AlphaCompare(float alpha, int func, float ref)": the alpha test's compare functions
// (0 never ... 7 always) on the alpha as a byte, as the fixed pipeline compares it.
extern const char kGlslAlphaCompare[];

// A compiled stage, or 0 with the compiler's messages appended to errors.
unsigned CompileGlslStage(unsigned kind, const std::string& source, std::string& errors);
// A linked program of the two compiled stages (which it deletes), or 0 with the messages.
unsigned LinkGlslProgram(unsigned vertexShader, unsigned fragmentShader, std::string& errors);
// Both steps for two stage sources.
unsigned BuildGlslProgram(const std::string& vertexSource, const std::string& fragmentSource,
                          std::string& errors);

}  // namespace gpu
