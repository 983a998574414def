// The rows of the table of potential kinds (potential_kinds.h): each kind's
// "poten" word, operand reader, force and energy routines and capabilities.
// They name the routines of every kind, so they stand above all of them and
// are handed to the table once when the program starts; the kinds' own files
// are compiled once per vector level (kernel_levels.cmake) and so cannot
// hold their rows. Adding a kind is one row here plus the kind's own file.
#pragma once

namespace zuro {

// Fills the table of potential kinds with these rows.
void ADD_POTENTIAL_KIND_ROWS();

// An external engine's energy (into e) and forces of volume v (0 the whole
// system). The engines stand on the floor above (qeq/): the program hands
// each kind's routine in when it starts, before any force is evaluated.
using ExternalEngine = void (*)(int v, double& e);
void SET_EXTERNAL_ENGINE(int kind, ExternalEngine routine);

}  // namespace zuro
