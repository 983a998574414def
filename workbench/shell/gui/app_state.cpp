/*
 * Defines the program-wide pointer and getters that give null while it is unset.
 */
#include "shell/gui/app_state.h"

AppState* appState = nullptr;

const ReferenceData* appReferenceData() { return appState != nullptr ? &appState->reference : nullptr; }

SessionSettings* appSessionSettings() { return appState != nullptr ? &appState->session : nullptr; }
