// Small helpers the editing dialogs share: help pages, numbers in fields.
#pragma once
#include <fx.h>

#include <string>

// Opens a page of the folder "help" of the program folder.
void openHelpPage(const std::string& page);
// The longest leading number of the text (0 when there is none).
double fieldDouble(const FX::FXTextField* field);
// The leading decimal integer of the text, optional sign (0 when none).
int fieldInt(const FX::FXTextField* field);
// "%g" in the C locale.
FX::FXString numberText(double value);
// "%.6G" in the C locale.
FX::FXString numberTextUpper(double value);
// Right-justified text field of the given columns accepting a real number.
FX::FXTextField* realField(FX::FXComposite* parent, int columns, FX::FXObject* target = nullptr,
                           FX::FXSelector selector = 0);
