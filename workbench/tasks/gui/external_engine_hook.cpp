/*
 * Runs the configuration dialog of the chosen outside engine over the Set potential dialog and
 * copies its values into the document once it is accepted. Each dialog is a local object, so its
 * widgets can still be read after the modal run has ended.
 */
#include "tasks/gui/external_engine_hook.h"

#include "document/gui/document_window.h"
#include "platform/gui/modal_dialog.h"
#include "tasks/gui/external_engine_dialogs.h"
#include "tasks/gui/set_potential_dialog.h"

using namespace FX;

namespace {

void runAbinitConfig(SetPotentialDialog& owner, DocumentWindow& document) {
    AbinitConfigDialog dialog(&owner, &document);
    dialog.fill(document.doc);
    // Only "Create" accepts, and it took the values it wrote.
    if (runModalDialog(dialog, PLACEMENT_CURSOR) == 0 || !dialog.table->isAnythingSelected()) return;
    DocumentData& doc = document.doc;
    // The table had one row per atom type, which need not match the length of the document's
    // array, so the shorter one ends the copy.
    for (size_t i = 0; i < dialog.pseudopotentialFiles.size() && i < doc.typePseudoFiles.size(); ++i)
        doc.typePseudoFiles[i] = dialog.pseudopotentialFiles[i];
    doc.externalEngineSettings.abinitProgram = dialog.location->getText().text();
    doc.externalEngineSettings.abinitTemplate = dialog.templateText;
}

void runGaussianConfig(SetPotentialDialog& owner, DocumentWindow& document) {
    GaussianConfigDialog dialog(&owner, &document);
    dialog.fill(document.doc);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) == 0) return;
    ExternalEngineSettings& settings = document.doc.externalEngineSettings;
    // Passing the current settings as the base keeps the Abinit values.
    settings = dialog.shownSettings(settings);
}

}  // namespace

// Any other kind opens nothing.
void runExternalEngineConfig(SetPotentialDialog& owner, DocumentWindow& document, ParameterDialog kind) {
    if (kind == ParameterDialog::Abinit) runAbinitConfig(owner, document);
    if (kind == ParameterDialog::Gaussian) runGaussianConfig(owner, document);
}
