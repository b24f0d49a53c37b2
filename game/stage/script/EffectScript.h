// The host functions of the effect scripts.
#pragma once

#include <cstddef>

struct HostFunction;

// The 22 functions in their registration order.
const HostFunction* EffectFunctionTable(size_t& count);
