// The widgets of the main window's animation panel, which the shell makes
// and owns and hands to each document window's results: the list of frame
// files, the delay between frames, the movie and colouring choices.
#pragma once

namespace FX {
class FXList;
class FXTextField;
class FXCheckButton;
}  // namespace FX

struct AnimationWidgets {
    FX::FXList* frameList = nullptr;
    FX::FXTextField* delayField = nullptr;
    FX::FXCheckButton* makeMpegCheck = nullptr;
    FX::FXCheckButton* createAviCheck = nullptr;
    FX::FXCheckButton* showTempCheck = nullptr;
    FX::FXCheckButton* invertColorsCheck = nullptr;
    FX::FXTextField* minTemperatureField = nullptr;
    FX::FXTextField* maxTemperatureField = nullptr;
};
