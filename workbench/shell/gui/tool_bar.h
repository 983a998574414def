// The main window's tool bar: New and Open go to the main window, every other
// button to the MDI client and so to the active document or its viewer.
#pragma once
#include <fx.h>

#include <vector>

struct ToolBarPictures {
    FX::FXIcon* newIcon = nullptr;
    FX::FXIcon* openIcon = nullptr;
    FX::FXIcon* saveIcon = nullptr;
    FX::FXIcon* saveAsIcon = nullptr;
};

// Fills the bar; returns the pictures it made, which the caller deletes.
std::vector<FX::FXIcon*> buildToolBar(FX::FXToolBar* bar, FX::FXObject* mainWindow, FX::FXObject* documents,
                                      const ToolBarPictures& shared);
