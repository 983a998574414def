// The outside engines' configuration dialogs are built with the other task
// dialogs of their settings; this entry opens them and does nothing until
// they are linked in here.
#include "tasks/gui/external_engine_hook.h"

void runExternalEngineConfig(SetPotentialDialog&, GLChild&, ParameterDialog) {}
