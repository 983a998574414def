// The PDB export options dialog: its title, the kind its radio buttons set
// and show, and the help page it opens.
#include "formats/gui/export_pdb_dialog.h"

#include <gtest/gtest.h>

#include "document/session_settings.h"
#include "platform/shell_open.h"
#include "support/fox_harness.h"

using namespace FX;

namespace {

// The one application of the test program, shared with the other window tests.
FXApp& application() { return testsupport::foxApp(); }

TEST(ExportPdbDialog, RadioButtonsSetAndShowTheKind) {
    if (!testsupport::displayAvailable()) GTEST_SKIP() << "no display";
    FXApp& app = application();
    FXMainWindow owner(&app, "owner");
    owner.create();
    ExportPdbDialog dialog(&owner, nullptr);
    dialog.create();
    EXPECT_EQ(std::string(dialog.getTitle().text()), "PDB Export Options");
    EXPECT_EQ(dialog.kind, 0);
    EXPECT_EQ(std::string(dialog.kindButton(3)->getText().text()), "Asymmetric cell");

    dialog.handle(dialog.kindButton(2), FXSEL(SEL_COMMAND, ExportPdbDialog::ID_KIND_2), nullptr);
    EXPECT_EQ(dialog.kind, 2);
    for (int k = 0; k < 4; ++k) {
        dialog.handle(dialog.kindButton(k), FXSEL(SEL_UPDATE, ExportPdbDialog::ID_KIND_0 + k), nullptr);
        EXPECT_EQ(dialog.kindButton(k)->getCheck(), k == 2 ? TRUE : FALSE) << k;
    }
}

TEST(ExportPdbDialog, HelpOpensAPageOfTheProgramFolder) {
    if (!testsupport::displayAvailable()) GTEST_SKIP() << "no display";
    FXApp& app = application();
    FXMainWindow owner(&app, "owner");
    owner.create();
    SessionSettings session;
    session.programFolder = "/opt/tavrel/";
    std::string opened;
    setShellOpenHandler([&](const std::string& path) {
        opened = path;
        return true;
    });
    ExportPdbDialog dialog(&owner, &session);
    dialog.handle(nullptr, FXSEL(SEL_COMMAND, ExportPdbDialog::ID_HELP), nullptr);
    setShellOpenHandler({});
    EXPECT_EQ(opened, "/opt/tavrel/help/PdbExport.htm");
}

}  // namespace
