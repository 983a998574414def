// The first ionic job, walked as a new user walks it with the defaults of a
// new document: rock salt from the structure database, a 4 x 4 x 4 super
// cell, BKS pairs, the Ewald sum with the proposed parameters, then Run. The
// neighbour list that a new document asks for stays out of the job, and the
// engine runs it to its end.
#include <gtest/gtest.h>

#include <cmath>

#include "builders/gui/builder_target.h"
#include "builders/gui/lattice_builder.h"
#include "platform/number_text.h"
#include "tasks/gui/charge_dialogs.h"
#include "tasks/gui/lat_file_dialog.h"
#include "tasks/gui/pair_parameter_dialogs.h"
#include "tasks/gui/run_dialog.h"
#include "tasks/gui/set_potential_dialog.h"
#include "workbench/tasks/gui/task_fixture.h"

using namespace FX;
namespace doc = DocumentCommand;

namespace tasktest {
namespace {

using IonicJob = TaskWindowTest;

// The Born-Mayer-Huggins pairs of Fumi and Tosi in the BKS form
// A exp(-B r) - C / r^6 (as in examples/rocksalt): A in eV, B in 1/A, C in
// eV A^6, for the type names of a pair.
struct BksPair {
    double a, b, c;
};
BksPair tosiFumi(const std::string& first, const std::string& second) {
    const double b = 0.338 / 1.602176634, rho = 0.317;
    auto radius = [](const std::string& name) { return name == "Na" ? 1.170 : 1.585; };
    const int chlorides = (first == "Cl") + (second == "Cl");
    const double pauling[3] = {1.25, 1.00, 0.75}, c[3] = {1.68, 11.2, 116};
    return {pauling[chlorides] * b * std::exp((radius(first) + radius(second)) / rho), 1 / rho,
            c[chlorides] / 1.602176634};
}

TEST_F(IonicJob, RockSaltWithTheEwaldSumRunsWithTheDefaults) {
    // The program's own periodic table: the builder takes the masses from it.
    ASSERT_TRUE(state_.reference.loadReferenceData(std::string(PROGRAM_DIR) + "/"));
    // File > Database... "Na Cl" > Open: the database entry as an untitled
    // document.
    ASSERT_TRUE(child->commands.openAsUntitled(std::string(PROGRAM_DIR) + "/Template/database/NaCl.tvr"));
    child->show();
    harness->client()->setActiveChild(child);
    testsupport::processEvents();
    DocumentData& d = child->doc;
    ASSERT_EQ(d.typeCount(), 2);
    EXPECT_EQ(d.useNeighbourList, 1);  // as every new document

    // Lattice > Build/Rebuild... > Super Cell 4/4/4, OK (the builder reads
    // the symmetry operators of the program folder).
    fs::copy_file(std::string(PROGRAM_DIR) + "/symop1.dat", program->file("symop1.dat"));
    command(doc::ID_BUILD_CRYSTAL);
    LatticeBuilder* builder = nullptr;
    for (FXTopWindow* w : child->builders().builderDialogs.windows)
        if (w->isMemberOf(FXMETACLASS(LatticeBuilder))) builder = static_cast<LatticeBuilder*>(w);
    ASSERT_NE(builder, nullptr);
    for (FXSpinner* count : builder->counts) {
        count->setValue(4);
        builder->handle(count, FXSEL(SEL_COMMAND, count->getSelector()), reinterpret_cast<void*>(FXival(4)));
    }
    press(builder, LatticeBuilder::ID_OK);
    testsupport::processEvents();
    ASSERT_EQ(d.atomCount, 512) << (messages.empty() ? "" : messages.back().text);

    // Tasks > Set potential...: BKS for the three pairs, with their numbers.
    const int pairs = 3;
    steps.push_back([&](FXDialogBox& box) {
        SetPotentialDialog& dialog = as<SetPotentialDialog>(box);
        click(dialog.forAllTypes, true);
        choose(dialog.kindBox, indexOf(dialog.kindBox, "BKS"));
        for (int k = 0; k < pairs; ++k) {
            choose(dialog.pairBox, k);
            press(&dialog, SetPotentialDialog::ID_SET_PROPERTIES);
        }
        return accept(box);
    });
    for (int k = 0; k < pairs; ++k) {
        steps.push_back([&, k](FXDialogBox& box) {
            PairParameterDialog& bks = as<PairParameterDialog>(box);
            const int i = k < 2 ? 0 : 1, j = k == 0 ? 0 : 1;
            const BksPair p = tosiFumi(d.typeNames[size_t(i)], d.typeNames[size_t(j)]);
            const double values[4] = {p.a, p.b, p.c, 8.4};
            for (size_t f = 0; f < 4; ++f) bks.fields[f]->setText(formatG(values[f], 8).c_str());
            return accept(box);
        });
    }
    command(doc::ID_SET_POTENTIAL);
    ASSERT_TRUE(steps.empty());
    for (int k = 0; k < pairs; ++k) EXPECT_EQ(d.pairPotentials[size_t(k)].kind, "BKS");

    // Tasks > Ewald sum...: tick, charges, Cutoff 8.4, Calculate, OK.
    steps.push_back([&](FXDialogBox& box) {
        SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
        click(dialog.useEwald, true);
        for (int t = 0; t < 2; ++t) {
            dialog.types->setCurrentItem(t);
            dialog.handle(dialog.types, FXSEL(SEL_COMMAND, SetEwaldSumDialog::ID_TYPE_LIST),
                          reinterpret_cast<void*>(FXival(t)));
            dialog.charge->setText(FXString::null);
            type(dialog.charge, d.typeNames[size_t(t)] == "Na" ? "1" : "-1");
        }
        dialog.cutoff->setText("8.4");
        press(&dialog, SetEwaldSumDialog::ID_CALCULATE);
        return accept(box);
    });
    command(doc::ID_EWALD_SUM);
    ASSERT_EQ(d.useEwald, 1);

    // Tasks > Run... OK, review, confirm: a job of 10 steps.
    std::string reviewed;
    steps.push_back([&](FXDialogBox& box) {
        RunDialog& dialog = as<RunDialog>(box);
        // The list is off and says why; the rest as a new document has it.
        EXPECT_EQ(dialog.useNeighbourList->getCheck(), FALSE);
        EXPECT_FALSE(dialog.useNeighbourList->isEnabled());
        EXPECT_TRUE(dialog.neighbourListNote->shown());
        dialog.stepCount->setText("10");
        press(&dialog, RunDialog::ID_OK);
        return box.shown() ? 0u : 1u;
    });
    steps.push_back([&](FXDialogBox& box) {
        reviewed = as<LatFileDialog>(box).text->getText().text();
        return accept(box);
    });
    fileChoices.push_back({true, job.file("nacl.tvr"), job.path(), 0, {}});
    answers.push_back(true);
    command(doc::ID_RUN);
    EXPECT_NE(reviewed.find("poten 1 2 BKS\n"), std::string::npos) << reviewed;
    EXPECT_NE(reviewed.find("ewald 8.4 0.4 "), std::string::npos) << reviewed;
    EXPECT_EQ(reviewed.find("rlist"), std::string::npos) << reviewed;
    ASSERT_NE(d.engineProcess.pid, 0) << (messages.empty() ? "" : messages.back().text);
    ASSERT_TRUE(waitFor([&] { return endOfJob() != nullptr; }));
    EXPECT_EQ(endOfJob()->title, "Info") << endOfJob()->text;
    EXPECT_EQ(endOfJob()->text, "Solution is done");
    EXPECT_EQ(d.useNeighbourList, 1);  // kept for a job without the Ewald sum
}

}  // namespace
}  // namespace tasktest
