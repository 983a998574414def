// Output files on a full disk or beyond a file-size limit: a failed write or
// close stops the engine through the fatal path naming the file, rows
// written before stay as they were, a file written whole is never left cut
// short, and the limit's signal never ends the engine without a word.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "command/script.h"
#include "core/checked_writes.h"
#include "engine_fixture.h"

using namespace zuro;

namespace {

const std::string ZERO_LINE = "         0         0   0.000E+00   0.000E+00   0.000E+00\n";

// Argon, an fcc crystal of 4 n^3 atoms with a Lennard-Jones pair.
std::string argon(int n) {
    const std::string g = std::to_string(n);
    return "rx 1\namx 1\nux 1\na=5.26\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
           "gen " + g + " " + g + " " + g + "\na 0 0\n0 a 0\n0 0 a\nbox " + g + "*a " + g + "*a " + g + "*a\n"
           "mass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\n"
           "rc 2.5*3.405 1 1\ntemp 30\ndtime 0.5\n";
}

class CheckedWritesTest : public EngineTest {
protected:
    // Runs `script` in-process with every file limited to `limit` bytes.
    int runLimited(const std::string& script, rlim_t limit) {
        testsupport::writeFile(dir_.file("lat.txt"), script);
        rlimit old{};
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = limit;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int status = RUN_ENGINE();
        setrlimit(RLIMIT_FSIZE, &old);
        return status;
    }
};

}  // namespace

TEST_F(CheckedWritesTest, AFailedWriteStopsTheEngineNamingTheFile) {
    std::filesystem::create_directory(dir_.file("pdb_v"));
    struct Case {
        std::string script;
        rlim_t limit;
        const char* file;
    };
    const Case cases[] = {
        {argon(5) + "finish\n", 50000, "zuro.xyz"},                          // 500 atoms, no run
        {argon(5) + "print 10\nsave 10\nrun 10\n", 10000, "LENT.BIN"},         // the first frame
        {argon(5) + "print 10\nsave 10\nrun 10\n", 50000, "snapshot_xv.txt"},  // the first snapshot
        {argon(1) + "print 1\nsave 1000\nrun 100\n", 10000, "PARAM.RES"},      // a row every step
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runLimited(c.script, c.limit), 1) << c.file;
        EXPECT_EQ(errorText(), std::string(" Error: can't write file ") + c.file + ": File too large\n");
        EXPECT_EQ(file("out_xyz.txt"), ZERO_LINE) << c.file;
    }
    // The final file is not left cut short.
    EXPECT_FALSE(testsupport::fileExists(dir_.file("zuro.xyz")));
    // The rows written before the failed one are whole.
    std::istringstream rows(file("PARAM.RES"));
    std::string row;
    std::getline(rows, row);  // the header
    int whole = 0;
    while (std::getline(rows, row) && !rows.eof()) {
        std::istringstream fields(row);
        double v = 0.0;
        int n = 0;
        while (fields >> v) ++n;
        EXPECT_EQ(n, 13) << row;
        ++whole;
    }
    EXPECT_GT(whole, 20);
}

TEST_F(CheckedWritesTest, TheSizeLimitsSignalDoesNotEndTheEngineWithoutAWord) {
    // The engine program in a child process that keeps the signal's default.
    testsupport::writeFile(dir_.file("lat.txt"), argon(5) + "finish\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit small{50000, RLIM_INFINITY};
        const int null = open("/dev/null", O_RDWR);
        if (setrlimit(RLIMIT_FSIZE, &small) != 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0) _exit(99);
        signal(SIGXFSZ, SIG_DFL);
        execl(ZURO_BINARY, "zuro", static_cast<char*>(nullptr));
        _exit(98);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(errorText(), " Error: can't write file zuro.xyz: File too large\n");
}

TEST_F(CheckedWritesTest, RowsOnAFullDisk) {
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    PUT_LINE(full, "a row the buffer takes");
    EXPECT_EQ(fatalMessage([full] { FLUSH_OUTPUT(full); }), " Error: can't write file full: No space left on device");
    std::fclose(full);
}
