// Parts of the run machinery that are not part of this build yet: the other
// integrators. Each stops the engine with a clear message when a script asks
// for it, so a run never silently skips what it was told.
#pragma once

namespace zuro {

void PARRINELLO();
void NOSEPARR();
void HARD_SPHERE();
void SHOCK_COMP();

}  // namespace zuro
