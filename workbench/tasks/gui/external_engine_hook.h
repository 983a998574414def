// The configuration dialogs of the outside engines (kinds "Abinit" and
// "Gaussian"), opened by "Set Properties" of the Set potential dialog. They
// fill themselves from the document's external-engine settings, write their
// files on "Create" and store the settings straight into the document (not
// into the dialog's working copy of the pair records).
#pragma once
#include "tasks/pair_potentials.h"

class DocumentWindow;
class SetPotentialDialog;

// Runs the configuration dialog of `kind` (ParameterDialog::Abinit or
// ParameterDialog::Gaussian) modally over `owner`.
void runExternalEngineConfig(SetPotentialDialog& owner, DocumentWindow& document, ParameterDialog kind);
