// The words the dialogs show are spelt right: every label, button, group
// and title of the dialogs that carried a misspelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "builders/gui/lattice_builder.h"
#include "builders/gui/unit_cell_dialogs.h"
#include "document/gui/gl_child.h"
#include "editing/gui/add_atoms_dialog.h"
#include "editing/gui/edit_atoms_dialog.h"
#include "editing/gui/measure_dialog.h"
#include "editing/gui/region_dialog.h"
#include "shell/gui/database_window.h"
#include "shell_fixture.h"
#include "support/fox_harness.h"
#include "tasks/gui/boundary_dialogs.h"
#include "tasks/gui/pair_parameter_dialogs.h"
#include "tasks/gui/run_dialog.h"
#include "tasks/gui/wall_potential_dialog.h"

using namespace FX;

namespace {

using Labels = shelltest::ShellTest;

// The texts of the window that hold one of the misspellings users saw.
std::vector<std::string> misspelt(FXWindow* window) {
    const char* wrong[] = {"uints", "betta", "ngstorm", "metod", "parametrs", "werwrite", "Functon", "Mesure"};
    std::vector<std::string> found;
    for (const std::string& text : testsupport::windowTexts(window))
        for (const char* w : wrong)
            if (text.find(w) != std::string::npos) found.push_back(text);
    return found;
}

TEST_F(Labels, DialogsSpellTheirWordsRight) {
    window->openFile((std::string(PROGRAM_DIR) + "/Template/database/NaCl.tvr").c_str());
    testsupport::processEvents();
    GLChild* d = activeDocument();
    ASSERT_NE(d, nullptr);
    FXComboBox* pairs = new FXComboBox(window, 5);
    std::vector<std::unique_ptr<FXWindow>> dialogs;
    dialogs.emplace_back(new RunDialog(d));
    dialogs.emplace_back(new SetBondCondDialog(d));
    dialogs.emplace_back(new WallPotentialDialog(d));
    dialogs.emplace_back(new LJDialog(window, pairs));
    dialogs.emplace_back(new BKSDialog(window, pairs));
    dialogs.emplace_back(new MorseDialog(window, pairs, "Morse", false));
    dialogs.emplace_back(new FXDialogAddAtoms(d));
    dialogs.emplace_back(new FXDialogEditAtoms(d));
    dialogs.emplace_back(new FXDialogSelect(d));
    dialogs.emplace_back(new FXDialogCheckLattice(d));
    dialogs.emplace_back(new LatticeBuilder(d));
    dialogs.emplace_back(new RedefineLattice(d));
    dialogs.emplace_back(new SearchStructure(window));
    for (const std::unique_ptr<FXWindow>& dialog : dialogs) {
        EXPECT_FALSE(testsupport::windowTexts(dialog.get()).empty());
        EXPECT_EQ(misspelt(dialog.get()), std::vector<std::string>{}) << dialog->getClassName();
    }
    const std::vector<std::string> run = testsupport::windowTexts(dialogs[0].get());
    EXPECT_NE(std::find(run.begin(), run.end(), "Time units"), run.end());
    dialogs.clear();
    delete pairs;
}

}  // namespace
