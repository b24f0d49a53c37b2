// The user's sink for the layer's messages: errors and warnings with a code (PhysicsTypes.h),
// assertion reports and plain text. Called on the thread that made the call being reported.
#pragma once

#include <cstdint>

namespace phys {

enum class AssertResponse { kContinue = 0, kIgnore = 1, kBreakpoint = 2 };

class OutputStream {
public:
    virtual void reportError(int32_t code, const char* message, const char* file, int line) = 0;
    virtual AssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
    virtual ~OutputStream() = default;
};

}  // namespace phys
