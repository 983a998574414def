// What Tasks > Run refuses before a job starts, walked as a new user walks
// it: the message names what to change and where, and no engine starts.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tasktest
