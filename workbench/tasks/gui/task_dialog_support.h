// Small pieces the task dialogs share: integer fields, rows of buttons of
// one size, and numbers shown in the layouts the dialogs use.
#pragma once
#include <fx.h>

#include <cstdint>
#include <string>

struct DocumentData;

// The run's one stress switch, as the run dialog and "Set volumes" show it:
// the engine writes the stress of the whole box and of every volume, or of
// none.
constexpr const char* STRESS_SWITCH_LABEL = "Calc stress (every volume)";

// Right-justified text field of the given columns for a whole number; any
// text can be typed (numberFieldsAcceptable checks it).
FX::FXTextField* integerField(FX::FXComposite* parent, int columns, FX::FXObject* target = nullptr,
                              FX::FXSelector selector = 0, FX::FXuint extraOptions = 0);
// A centred row whose buttons all take the same width.
FX::FXHorizontalFrame* uniformButtonRow(FX::FXComposite* parent, int spacing = 4);
// A button of the given fixed width in such a row.
FX::FXButton* fixedButton(FX::FXComposite* row, const char* text, FX::FXObject* target, FX::FXSelector selector,
                          int width, FX::FXuint extraOptions = 0);
// printf "%.6G" and "%.8G" of a value, and a decimal integer, for a field.
FX::FXString textG6(double value);
FX::FXString textG8(double value);
FX::FXString textInt(long long value);
// Sets a field's text without notifying its target.
void setFieldText(FX::FXTextField* field, const std::string& text);
// Enables or disables a window.
void setEnabled(FX::FXWindow* window, bool enabled);
// An update handler's answer: enables or disables the sender; returns 1.
long enableIf(FX::FXObject* sender, bool enabled);

// The program's one-job flag: set while an engine of some document runs.
uint8_t& jobRunningFlag();
// An engine of some document, or of this one, runs: no further job may start
// (one job at a time, and never two in one folder).
bool jobRunning(const DocumentData& doc);
