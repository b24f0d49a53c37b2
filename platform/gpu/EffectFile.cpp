// Reading effect files.
#include "platform/gpu/EffectFile.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace gpu {

namespace {

// Turns effect text into parameter declarations, two shader source strings, and techniques with
// their passes. Parse cuts the text into lines and hands each to ParseLine, which either appends
// it to the open shader block or matches it by first word and word count. The open block is
// remembered from line to line, and pass and state lines attach to the last technique and pass
// read, so the order of lines matters. ApplyState checks state lines during parsing and can also
// write a stored state into a RenderStates. The first bad line ends the parse.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// An array suffix is split off first: "float4x4[3]" gives Matrix with count 3, plain "float" gives
// count 1. A count outside 1 to 64 fails, and so does "float[]", because atoi returns 0 when it
// finds no digits.
bool ParseType(const std::string& word, EffectParamType& type, int& count) {
    std::string base = word;
    count = 1;
    size_t bracket = word.find('[');
    if (bracket != std::string::npos) {
        base = word.substr(0, bracket);
        count = atoi(word.c_str() + bracket + 1);
        if (count < 1 || count > 64 || word.back() != ']')
            return false;
    }
    if (base == "float4x4")
        type = EffectParamType::Matrix;
    else if (base == "float4")
        type = EffectParamType::Vector;
    else if (base == "float")
        type = EffectParamType::Float;
    else if (base == "int")
        type = EffectParamType::Int;
    else
        return false;
    return true;
}

bool ParseBool(const std::string& v, bool& out) {
    if (v == "true" || v == "1") {
        out = true;
        return true;
    }
    if (v == "false" || v == "0") {
        out = false;
        return true;
    }
    return false;
}

bool ParseCompare(const std::string& v, CompareFunc& out) {
    // The position in this table is cast to CompareFunc, so the order must match the enum.
    // "LessEqual" sits at 3, the number AlphaCompare in the shaders tests for the same comparison.
    // Matching is case-sensitive.
    static const char* names[] = {"Never",   "Less",     "Equal",        "LessEqual",
                                  "Greater", "NotEqual", "GreaterEqual", "Always"};
    for (int i = 0; i < 8; ++i) {
        if (v == names[i]) {
            out = static_cast<CompareFunc>(i);
            return true;
        }
    }
    return false;
}

bool ParseFactor(const std::string& v, BlendFactor& out) {
    // As with the comparison names, the index becomes the enum value: moving an entry here without
    // moving it in BlendFactor changes what effect files mean.
    static const char* names[] = {"Zero",        "One",       "SrcColor",     "InvSrcColor", "SrcAlpha",
                                  "InvSrcAlpha", "DestAlpha", "InvDestAlpha", "DestColor",   "InvDestColor"};
    for (int i = 0; i < 10; ++i) {
        if (v == names[i]) {
            out = static_cast<BlendFactor>(i);
            return true;
        }
    }
    return false;
}

bool ParseBlendOp(const std::string& v, BlendOp& out) {
    static const char* names[] = {"Add", "Subtract", "RevSubtract", "Min", "Max"};
    for (int i = 0; i < 5; ++i) {
        if (v == names[i]) {
            out = static_cast<BlendOp>(i);
            return true;
        }
    }
    return false;
}

bool ParseCull(const std::string& v, CullMode& out) {
    if (v == "None")
        out = CullMode::None;
    else if (v == "CW")
        out = CullMode::CW;
    else if (v == "CCW")
        out = CullMode::CCW;
    else
        return false;
    return true;
}

std::string LineMessage(int number, const std::string& text) {
    return "effect(" + std::to_string(number) + "): " + text;
}

}  // namespace

EffectFile::EffectFile() : vertexLine_(0), fragmentLine_(0), block_(nullptr) {}

// The helpers write their output only on a match, so a refused value leaves the field in r as it
// was.
bool EffectFile::ApplyState(const EffectStateDecl& s, RenderStates& r) {
    const std::string& k = s.key;
    const std::string& v = s.value;
    if (k == "ZEnable")
        return ParseBool(v, r.zEnable);
    if (k == "ZWriteEnable")
        return ParseBool(v, r.zWrite);
    if (k == "ZFunc")
        return ParseCompare(v, r.zFunc);
    if (k == "AlphaBlendEnable")
        return ParseBool(v, r.alphaBlend);
    if (k == "SrcBlend")
        return ParseFactor(v, r.srcBlend);
    if (k == "DestBlend")
        return ParseFactor(v, r.destBlend);
    if (k == "BlendOp")
        return ParseBlendOp(v, r.blendOp);
    if (k == "AlphaTestEnable")
        return ParseBool(v, r.alphaTest);
    if (k == "AlphaFunc")
        return ParseCompare(v, r.alphaFunc);
    if (k == "AlphaRef") {
        char* end = nullptr;
        // Base 0 accepts hexadecimal as well as decimal: "0x80" gives 128. The check on end
        // refuses trailing characters such as "12x".
        unsigned long value = strtoul(v.c_str(), &end, 0);
        if (!end || *end || value > 255)
            return false;
        r.alphaRef = static_cast<uint32_t>(value);
        return true;
    }
    if (k == "CullMode")
        return ParseCull(v, r.cull);
    return false;
}

bool EffectFile::Parse(const char* text, size_t size, std::string& message) {
    // Clearing first lets one object parse several texts in turn. After a failure, whatever was
    // read before the bad line stays in these members.
    parameters_.clear();
    techniques_.clear();
    vertex_.clear();
    fragment_.clear();
    block_ = nullptr;
    size_t pos = 0;
    int number = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n') ++end;
        std::string line(text + pos, end - pos);
        // Files with CRLF line ends lose the carriage return here, so it does not reach the GLSL
        // blocks.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Steps over the newline. A last line without one leaves pos at size + 1, which also ends
        // the loop.
        pos = end + 1;
        ++number;
        if (!ParseLine(line, number, message))
            return false;
    }
    if (block_) {
        message = LineMessage(number, "block without \"end\"");
        return false;
    }
    // Only the fragment source is required, and a fragment block without lines counts as missing.
    // The vertex source may stay empty.
    if (fragment_.empty()) {
        message = LineMessage(number, "no fragment block");
        return false;
    }
    return true;
}

bool EffectFile::ParseLine(const std::string& line, int number, std::string& message) {
    std::vector<std::string> w = Words(line);
    // This comes before the check for '#', so GLSL directives inside a block are kept as source.
    // Only a line whose single word is "end" closes the block; indentation around it does not
    // matter.
    if (block_) {
        if (w.size() == 1 && w[0] == "end") {
            block_ = nullptr;
        } else {
            *block_ += line;
            *block_ += '\n';
        }
        return true;
    }
    if (w.empty() || w[0][0] == '#')
        return true;
    const std::string& key = w[0];
    if (key == "parameter" && w.size() == 3) {
        EffectParamDecl p;
        if (!ParseType(w[1], p.type, p.count)) {
            message = LineMessage(number, "unknown parameter type: " + line);
            return false;
        }
        p.name = w[2];
        parameters_.push_back(p);
        return true;
    }
    if ((key == "vertex" || key == "fragment") && w.size() == 1) {
        block_ = key == "vertex" ? &vertex_ : &fragment_;
        (key == "vertex" ? vertexLine_ : fragmentLine_) = number + 1;
        return true;
    }
    if (key == "technique" && w.size() == 2) {
        techniques_.push_back({w[1], {}});
        return true;
    }
    if (key == "pass" && w.size() >= 2 && !techniques_.empty()) {
        EffectTechniqueDecl& t = techniques_.back();
        int index = atoi(w[1].c_str());
        // The index must equal the number of passes the technique already has, so numbering starts
        // again at 0 under each technique and an index always matches its position in passes.
        if (index != static_cast<int>(t.passes.size())) {
            message = LineMessage(number, "passes must be numbered from 0 in order: " + line);
            return false;
        }
        EffectPassDecl pass;
        pass.index = index;
        pass.defines.assign(w.begin() + 2, w.end());
        t.passes.push_back(pass);
        return true;
    }
    if (key == "state" && w.size() == 3 && !techniques_.empty() && !techniques_.back().passes.empty()) {
        EffectStateDecl s = {w[1], w[2]};
        // The probe is thrown away; only the result counts. Trying the state here reports a bad
        // key or value with its line number, before the state is stored.
        RenderStates probe;
        if (!ApplyState(s, probe)) {
            message = LineMessage(number, "unknown state: " + line);
            return false;
        }
        techniques_.back().passes.back().states.push_back(s);
        return true;
    }
    // Known words also end up here when their word count is wrong or they are out of place, such
    // as "state" before any pass.
    message = LineMessage(number, "unknown line: " + line);
    return false;
}

}  // namespace gpu
