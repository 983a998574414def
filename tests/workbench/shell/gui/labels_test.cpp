// What the dialogs show and take: every label, button, group and title of
// the dialogs that carried a misspelling is spelt right, and every field of
// the dialogs takes whatever is typed (the numbers are checked on OK).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "builders/gui/lattice_builder.h"
#include "builders/gui/unit_cell_dialogs.h"
#include "shell/gui/gl_child.h"
#include "editing/gui/add_atoms_dialog.h"
#include "editing/gui/edit_atoms_dialog.h"
#include "editing/gui/editing_target.h"
#include "editing/gui/measure_dialog.h"
#include "editing/gui/region_dialog.h"
#include "shell/gui/database_window.h"
#include "shell_fixture.h"
#include "support/fox_harness.h"
#include "builders/gui/bicrystal_dialog.h"
#include "builders/gui/csl_dialog.h"
#include "builders/gui/surface_dialogs.h"
#include "editing/gui/atom_properties_dialog.h"
#include "editing/gui/editing_dialogs.h"
#include "editing/gui/tag_dialogs.h"
#include "results/gui/graph_dialogs.h"
#include "results/gui/rdf_dialog.h"
#include "results/gui/result_target.h"
#include "document/gui/display_dialog.h"
#include "tasks/gui/atom_force_dialog.h"
#include "tasks/gui/boundary_dialogs.h"
#include "tasks/gui/charge_dialogs.h"
#include "tasks/gui/conductivity_dialog.h"
#include "tasks/gui/hard_sphere_dialog.h"
#include "tasks/gui/pair_parameter_dialogs.h"
#include "tasks/gui/reduced_units_dialog.h"
#include "tasks/gui/run_dialog.h"
#include "tasks/gui/scan_surface_dialog.h"
#include "tasks/gui/shock_wave_dialogs.h"
#include "tasks/gui/volume_dialog.h"
#include "tasks/gui/wall_potential_dialog.h"

using namespace FX;

namespace {

using Labels = shelltest::ShellTest;

// The texts of the window that hold one of the misspellings users saw, a
// cut-off word or empty units.
std::vector<std::string> misspelt(FXWindow* window) {
    // The search is case-sensitive and matches any part of a text, so "Time uints" is caught by
    // "uints". "Angstr)" catches the word cut off before its bracket while "Angstrom)" passes,
    // "()" catches a caption whose units are empty, and "potential parameters" is flagged only
    // with a small p. An entry must not be part of a correct caption, or that caption fails.
    const char* wrong[] = {"uints",   "betta",   "ngstorm", "metod",     "parametrs",
                           "werwrite", "Functon", "Mesure",  "Cristal",   "Angstr)",
                           "Angstr.", "Angstroem", "()",     "potential parameters", "mean square",
                           "this elements", "Neibour", "allredy", "stucture", "shapshot", "Bulk module("};
    // Whole texts are collected rather than a yes or no, so a failed comparison prints the
    // captions at fault. A text that holds two of the entries is listed twice.
    std::vector<std::string> found;
    for (const std::string& text : testsupport::windowTexts(window))
        for (const char* w : wrong)
            if (text.find(w) != std::string::npos) found.push_back(text);
    return found;
}

// A document is opened first because most of these dialogs are built on one. Each dialog is only
// constructed, neither created nor shown, since its texts can be read from the widget tree.
TEST_F(Labels, DialogsSpellTheirWordsRight) {
    window->openFile((std::string(PROGRAM_DIR) + "/Template/database/NaCl.tvr").c_str());
    testsupport::processEvents();
    GLChild* d = activeDocument();
    // Fatal on purpose: the constructors below take this pointer, so the test cannot go on without
    // a document.
    ASSERT_NE(d, nullptr);
    // The pair dialogs are handed this list, so it is made before them and deleted after them.
    FXComboBox* pairs = new FXComboBox(window, 5);
    std::vector<std::unique_ptr<FXWindow>> dialogs;
    // The run dialog has to stay first, because its texts are read again below as dialogs[0].
    dialogs.emplace_back(new RunDialog(d));
    dialogs.emplace_back(new SetBondCondDialog(d));
    dialogs.emplace_back(new WallPotentialDialog(d));
    dialogs.emplace_back(new PairParameterDialog(window, pairs, *pairKindRow("LJ")));
    dialogs.emplace_back(new PairParameterDialog(window, pairs, *pairKindRow("BKS")));
    dialogs.emplace_back(new PairParameterDialog(window, pairs, *pairKindRow("Morse")));
    dialogs.emplace_back(new AddAtomsDialog(d));
    dialogs.emplace_back(new EditAtomsDialog(d));
    dialogs.emplace_back(new SelectRegionDialog(d));
    dialogs.emplace_back(new MeasureDialog(d, d->editing().measure));
    dialogs.emplace_back(new LatticeBuilder(d));
    dialogs.emplace_back(new RedefineLattice(d));
    dialogs.emplace_back(new SearchStructure(window, window, GLViewWindow::ID_OPEN_DATABASE_ENTRY));
    dialogs.emplace_back(new EnumerateCSLDialog(d));
    dialogs.emplace_back(new BiStructureDialog(d));
    dialogs.emplace_back(new MeanDialog(window, nullptr));
    dialogs.emplace_back(new SetEAMBrowseDialog(window));
    for (const std::unique_ptr<FXWindow>& dialog : dialogs) {
        // Without this check a dialog that yields no texts would pass the spelling check with
        // nothing examined.
        EXPECT_FALSE(testsupport::windowTexts(dialog.get()).empty());
        EXPECT_EQ(misspelt(dialog.get()), std::vector<std::string>{}) << dialog->getClassName();
    }
    const std::vector<std::string> run = testsupport::windowTexts(dialogs[0].get());
    // The spelling check only proves that wrong words are absent. This one proves the right
    // caption is there, and it compares the whole text, so "Time units:" would not do.
    EXPECT_NE(std::find(run.begin(), run.end(), "Time units"), run.end());
    // Clearing by hand, instead of leaving it to the end of the scope, destroys the dialogs while
    // the list they were given still exists.
    dialogs.clear();
    delete pairs;
}

// The text fields of a window that a person can type into (the fields
// inside spinners and list boxes are theirs).
void typableFields(FXWindow* window, std::vector<FXTextField*>& fields) {
    // Walks the tree depth first and appends to the caller's vector, so the vector must start
    // empty. The window passed in is not tested itself, only what lies below it.
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        // Skipping happens before the recursion, so the text field inside such a widget is never
        // reached. isMemberOf also accepts derived classes.
        if (child->isMemberOf(FXMETACLASS(FXSpinner)) || child->isMemberOf(FXMETACLASS(FXRealSpinner)) ||
            child->isMemberOf(FXMETACLASS(FXComboBox)))
            continue;
        if (child->isMemberOf(FXMETACLASS(FXTextField))) {
            FXTextField* field = static_cast<FXTextField*>(child);
            // Both states are read at the moment of the call: a field that is disabled until some
            // option is chosen is left out.
            if (field->isEditable() && field->isEnabled()) fields.push_back(field);
        }
        typableFields(child, fields);
    }
}

// Typing is imitated by sending each key to the field as its own insert command, so a filter on
// single keys would show up as a missing character.
TEST_F(Labels, EveryFieldOfTheDialogsTakesWhatIsTyped) {
    window->openFile((std::string(PROGRAM_DIR) + "/Template/database/NaCl.tvr").c_str());
    testsupport::processEvents();
    GLChild* d = activeDocument();
    ASSERT_NE(d, nullptr);
    std::vector<std::unique_ptr<FXWindow>> dialogs;
    dialogs.emplace_back(new RunDialog(d));
    dialogs.emplace_back(new SetBondCondDialog(d));
    dialogs.emplace_back(new MovingWallDialog(window, 0));
    dialogs.emplace_back(new WallPotentialDialog(d));
    dialogs.emplace_back(new PairParameterDialog(window, nullptr, *pairKindRow("BKS")));
    dialogs.emplace_back(new HardSphereDialog(d));
    dialogs.emplace_back(new ReducedUnitsDialog(d));
    dialogs.emplace_back(new SetEwaldSumDialog(d));
    dialogs.emplace_back(new SetQEQDialog(d));
    dialogs.emplace_back(new AtomFreqDialog(d));
    dialogs.emplace_back(new AddShockWaveDialog(window));
    dialogs.emplace_back(new ScanSurfaceDialog(d, nullptr, 0));
    dialogs.emplace_back(new AddAtomsDialog(d));
    dialogs.emplace_back(new EditPropDialog(window));
    dialogs.emplace_back(new SelectPlaneDialog(d));
    dialogs.emplace_back(new CopyAtomsDialog(d));
    dialogs.emplace_back(new ScaleAtomsDialog(d));
    dialogs.emplace_back(new SelectRegionDialog(d));
    dialogs.emplace_back(new TagsDialog(window));
    dialogs.emplace_back(new LatticeBuilder(d));
    dialogs.emplace_back(new EnumerateCSLDialog(d));
    dialogs.emplace_back(new AxisDialog(window, "X Axis Scale"));
    dialogs.emplace_back(new LocalRdfDialog(&d->results()));
    dialogs.emplace_back(new DisplayParametersDialog(d));
    size_t checked = 0;
    for (const std::unique_ptr<FXWindow>& dialog : dialogs) {
        dialog->create();
        std::vector<FXTextField*> fields;
        typableFields(dialog.get(), fields);
        for (FXTextField* field : fields) {
            // Removes the value the dialog put there, which would otherwise mix with the typed
            // keys.
            field->setText(FXString::null);
            for (const char* key : {"0", ".", "5", "e", "x", "-"})
                field->handle(field, FXSEL(SEL_COMMAND, FXTextField::ID_INSERT_STRING), const_cast<char*>(key));
            // The keys 0 . 5 e x - must arrive complete and in order. A field that took only
            // characters of a number would drop the x and end as "0.5e-".
            EXPECT_EQ(std::string(field->getText().text()), "0.5ex-") << dialog->getClassName();
            ++checked;
        }
    }
    // The loops pass when they find nothing, so this floor of 61 fields notices dialogs whose
    // fields are no longer found, for instance because they became disabled.
    EXPECT_GT(checked, 60u);
    dialogs.clear();
}

// The text fields of a window that take no typing: they show what the
// program found or derived.
void shownOnlyFields(FXWindow* window, std::vector<FXTextField*>& fields) {
    // The same walk as in typableFields, with the same widgets skipped, but sorted by editability
    // alone. An editable field that is disabled therefore lands in neither list.
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        if (child->isMemberOf(FXMETACLASS(FXSpinner)) || child->isMemberOf(FXMETACLASS(FXRealSpinner)) ||
            child->isMemberOf(FXMETACLASS(FXComboBox)))
            continue;
        if (child->isMemberOf(FXMETACLASS(FXTextField)) && !static_cast<FXTextField*>(child)->isEditable())
            fields.push_back(static_cast<FXTextField*>(child));
        shownOnlyFields(child, fields);
    }
}

// A field that takes no typing does not look like one that does: it is drawn
// on the dialog's colour, not on the white of a field to type in.
TEST_F(Labels, FieldsThatTakeNoTypingLookSo) {
    window->openFile((std::string(PROGRAM_DIR) + "/Template/database/NaCl.tvr").c_str());
    testsupport::processEvents();
    GLChild* d = activeDocument();
    ASSERT_NE(d, nullptr);
    std::vector<std::unique_ptr<FXWindow>> dialogs;
    dialogs.emplace_back(new SetEAMBrowseDialog(window));
    dialogs.emplace_back(new ReducedUnitsDialog(d));
    dialogs.emplace_back(new LatticeBuilder(d));
    size_t checked = 0;
    for (const std::unique_ptr<FXWindow>& dialog : dialogs) {
        dialog->create();
        std::vector<FXTextField*> fields;
        shownOnlyFields(dialog.get(), fields);
        for (FXTextField* field : fields) {
            // The colour is asked from the application instead of written down, so the check
            // follows the desktop's colour settings.
            EXPECT_EQ(field->getBackColor(), dialog->getApp()->getBaseColor()) << dialog->getClassName();
            ++checked;
        }
    }
    // Counted over the three dialogs together. It keeps the test from passing on an empty list,
    // for instance if the fields became editable.
    EXPECT_GE(checked, 4u);
    dialogs.clear();
}

}  // namespace
