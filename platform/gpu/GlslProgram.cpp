// GLSL compiling and linking over libepoxy.
#include "platform/gpu/GlslProgram.h"

#include <epoxy/gl.h>

namespace gpu {

// Builds GL programs from vertex and fragment source, and supplies the alpha test as GLSL text to
// be inserted into fragment shaders. BuildGlslProgram compiles both stages and links them; a
// failure at any step returns 0 with the GL log appended to errors. A GL context must be current.
// The alpha test rounds to whole steps of 255 before comparing: 0.5 becomes 128, so it passes func
// 6 with ref 128.
const char kGlslAlphaCompare[] = R"(
bool AlphaCompare(float alpha, int func, float ref) {
    float v = floor(alpha * 255.0 + 0.5);
    if (func == 0) return false;
    if (func == 1) return v < ref;
    if (func == 2) return v == ref;
    if (func == 3) return v <= ref;
    if (func == 4) return v > ref;
    if (func == 5) return v != ref;
    if (func == 6) return v >= ref;
    return true;
}
)";

unsigned CompileGlslStage(unsigned kind, const std::string& source, std::string& errors) {
    unsigned shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one character is allocated so that &log[0] is a valid buffer when GL reports no
        // log. Appending through c_str() leaves out the terminating null.
        std::string log(length > 0 ? length : 1, '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
        errors += log.c_str();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Takes over both shaders: they are deleted whether or not the link succeeds, so the caller must
// not use them afterwards.
unsigned LinkGlslProgram(unsigned vertexShader, unsigned fragmentShader, std::string& errors) {
    unsigned program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it when the program goes.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(length > 0 ? length : 1, '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
        errors += log.c_str();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

unsigned BuildGlslProgram(const std::string& vertexSource, const std::string& fragmentSource,
                          std::string& errors) {
    unsigned vs = CompileGlslStage(GL_VERTEX_SHADER, vertexSource, errors);
    if (!vs) {
        return 0;
    }
    unsigned fs = CompileGlslStage(GL_FRAGMENT_SHADER, fragmentSource, errors);
    if (!fs) {
        // Linking would have released the vertex shader, but it is not reached here.
        glDeleteShader(vs);
        return 0;
    }
    return LinkGlslProgram(vs, fs, errors);
}

}  // namespace gpu
