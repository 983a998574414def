#include "editing/gui/dialog_support.h"

#include <string>

#include "document/app_globals.h"
#include "document/number_text.h"

using namespace FX;

void openHelpPage(const std::string& page) {
    if (appGlobals != nullptr) appGlobals->shellOpen(appGlobals->programFolder + "help/" + page);
}

double fieldDouble(const FXTextField* field) {
    double value = 0;
    if (field == nullptr || !scanDouble(field->getText().text(), value)) return 0;
    return value;
}

int fieldInt(const FXTextField* field) {
    int value = 0;
    if (field == nullptr || !scanInt(field->getText().text(), value)) return 0;
    return value;
}

FXString numberText(double value) { return FXString(formatG(value, 6).c_str()); }

FXString numberTextUpper(double value) { return FXString(formatUpperG(value, 6).c_str()); }

FXTextField* realField(FXComposite* parent, int columns, FXObject* target, FXSelector selector) {
    return new FXTextField(parent, columns, target, selector,
                           FXuint(TEXTFIELD_REAL) | FXuint(JUSTIFY_RIGHT) | FXuint(FRAME_SUNKEN) |
                               FXuint(FRAME_THICK));
}
