// The workbench program itself, run as a person runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

// Runs the program in `dir` as a copy lying there, with no display.
testsupport::RunResult runCopyWithoutDisplay(const std::string& dir) {
    const std::string copy = dir + "/tavrel";
    std::filesystem::copy_file(TAVREL_BINARY, copy);
    chmod(copy.c_str(), 0755);
    const char* display = std::getenv("DISPLAY");
    // A copy of the text, since the pointer from getenv may not outlive unsetenv.
    std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    testsupport::RunResult result = testsupport::runIn(dir, "./tavrel", 60);
    // Put back only if it was set, so that later tests in this process find the display as before.
    if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
    return result;
}

}  // namespace

// With DISPLAY unset, the exact output also shows that the files are looked for before a display
// is needed.
TEST(StartupBinary, AloneInAnEmptyFolderItSaysWhatIsMissingAndFails) {
    testsupport::TempDir dir;
    testsupport::RunResult result = runCopyWithoutDisplay(dir.path());
    EXPECT_EQ(result.output, "Can't open pertab.dat or ItTable.dat files\n");
    EXPECT_EQ(result.status, 1);
}

// The text names two files, yet it also stands for a missing spacegrpname.dat.
TEST(StartupBinary, AnyOneMissingReferenceFileGivesTheSameMessage) {
    for (const char* missing : {"pertab.dat", "ItTable.dat", "spacegrpname.dat"}) {
        SCOPED_TRACE(missing);
        // A new folder for each turn, or the file left out now would still lie there from the turn
        // before.
        testsupport::TempDir dir;
        for (const char* name : {"pertab.dat", "ItTable.dat", "spacegrpname.dat"})
            if (std::string(name) != missing)
                std::filesystem::copy_file(std::string(PROGRAM_DIR) + "/" + name, dir.file(name));
        testsupport::RunResult result = runCopyWithoutDisplay(dir.path());
        EXPECT_EQ(result.output, "Can't open pertab.dat or ItTable.dat files\n");
        EXPECT_EQ(result.status, 1);
    }
}
