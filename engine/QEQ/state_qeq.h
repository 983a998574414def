// The engine's shared state owned by this subsystem. Every field starts at
// the value the engine has before a script is read.
#pragma once

namespace zuro {

struct QeqState {
};

}  // namespace zuro
