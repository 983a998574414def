/*
 * Holds the program-wide pointer and helpers that test it first, so before start-up sets it a call
 * yields null or does nothing.
 */
#include "document/gui/app_state.h"

#include "platform/shell_open.h"

AppState* appState = nullptr;

const ReferenceData* appReferenceData() { return appState != nullptr ? &appState->reference : nullptr; }

SessionSettings* appSessionSettings() { return appState != nullptr ? &appState->session : nullptr; }

void openHelpPage(const std::string& page) {
    if (appState != nullptr) shellOpenOrReport(appState->session.programFolder + "help/" + page);
}
