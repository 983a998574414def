// What Tasks > Run refuses before a job starts, walked as a new user walks
// it: the message names what to change and where, and no engine starts.
#include <gtest/gtest.h>

#include "tasks/gui/charge_dialogs.h"
#include "tasks/gui/run_dialog.h"
#include "workbench/tasks/gui/task_fixture.h"

using namespace FX;
namespace doc = DocumentCommand;

namespace tasktest {
namespace {

using JobChecks = TaskWindowTest;

// File > Database... "Cu" > Open, then Tasks > Run... > OK: its one pair was
// never set, and the job would run the atoms without forces.
TEST_F(JobChecks, ADatabaseCrystalWithoutAPotentialDoesNotRun) {
    ASSERT_TRUE(state_.reference.loadReferenceData(std::string(PROGRAM_DIR) + "/"));
    ASSERT_TRUE(child->commands.openAsUntitled(std::string(PROGRAM_DIR) + "/Template/database/Cu.tvr"));
    child->show();
    harness->client()->setActiveChild(child);
    testsupport::processEvents();
    steps.push_back([&](FXDialogBox& box) {
        press(&as<RunDialog>(box), RunDialog::ID_OK);
        return box.shown() ? 0u : 1u;
    });
    fileChoices.push_back({true, job.file("cu.tvr"), job.path(), 0, {}});
    answers.push_back(true);
    command(doc::ID_RUN);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].text,
              "The potential of Cu and Cu was never set: the job would run these atoms without forces between "
              "them.\nChoose it in Tasks > Set potential.");
    EXPECT_TRUE(fileRequests.empty());  // not even saved
    EXPECT_EQ(child->doc.engineProcess.pid, 0);
    EXPECT_FALSE(testsupport::fileExists(job.file("lat.txt")));
}

// Tasks > Ewald sum... takes no cut-off the engine would stop the run on (0)
// and keeps what was typed; the Ewald sum takes the images past half the box
// (2 x 2 x 2 argon cells, 10.52 A), so 6 A is taken.
TEST_F(JobChecks, TheEwaldDialogRefusesACutOffTheEngineWouldStopOn) {
    argonDocument(2);
    steps.push_back([&](FXDialogBox& box) {
        SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
        click(dialog.useEwald, true);
        dialog.cutoff->setText("0");
        EXPECT_EQ(accept(box), 0u);
        EXPECT_EQ(text(dialog.cutoff), "0");
        dialog.cutoff->setText("6");
        return accept(box);
    });
    command(doc::ID_EWALD_SUM);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Cutoff must be > 0.");
    EXPECT_EQ(child->doc.useEwald, 1);
    EXPECT_EQ(child->doc.ewaldParams[0], 6);
}

}  // namespace
}  // namespace tasktest
