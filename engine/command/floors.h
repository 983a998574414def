// The engine's floors call down only; what a lower floor must call of a
// higher one is handed down here, once, when the program starts.
#pragma once

namespace zuro {

// Fills the table of potential kinds with its rows, which name routines of
// every kind and so stand above the code that looks kinds up, and hands the
// fatal path (core) the end line of the progress file (output), the force
// entry (interactions) the charge equilibration and the table of potential
// kinds the external engines (qeq). The program calls it first, before
// anything may fail or evaluate a force.
void CONNECT_FLOORS();

}  // namespace zuro
