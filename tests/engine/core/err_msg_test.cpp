// The fatal path where the folder leaves no room: a full file system, a
// folder made read-only while the engine runs. The message and the end line
// still reach the folder, and the progress file is never left empty.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "engine_process.h"

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::writeFile;
using engineprocess::END_LINE;

namespace {

// 108 argon atoms, a progress record and a snapshot at every step.
const std::string ARGON_RUN = engineprocess::argonJob(3, "print 1\nsave 1\nrun 100000000\nfinish\n");

// A small file system of its own, mounted for the life of the object.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const std::string& size) : path_(path) {
        std::filesystem::create_directory(path);
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

}  // namespace

TEST(FatalPath, AFullFileSystemStillTakesTheMessageAndTheEndLine) {
    for (const char* size : {"16k", "40k"}) {
        TempDir dir;
        const std::string job = dir.file("job");
        SmallFileSystem fs(job, size);
        if (!fs.mounted()) GTEST_SKIP() << "mounting a file system is not permitted here";
        std::filesystem::create_directory(job + "/pdb_v");
        writeFile(job + "/lat.txt", ARGON_RUN);
        const auto r = runCommand(job, {{ZURO_BINARY}}, 60);
        EXPECT_EQ(r.status, 1) << size << "\n" << r.output;
        const std::string message = readFile(job + "/error.txt");
        EXPECT_NE(engineprocess::withoutPlace(message).find("No space left on device\n"), std::string::npos)
            << size << ": " << message;
        EXPECT_NE(r.output.find(message), std::string::npos) << size;
        EXPECT_EQ(readFile(job + "/out_xyz.txt"), END_LINE) << size;
    }
}

namespace {

// Fills the file system of `folder` up to its last byte.
void fillUp(const std::string& folder) {
    FILE* f = std::fopen((folder + "/filler").c_str(), "w");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    // The last part of a block may still fit.
    std::clearerr(f);
    while (std::fputc('x', f) != EOF && std::fflush(f) == 0) {
    }
    std::fclose(f);
}

}  // namespace

// A disk that is full already when the engine starts. The room the last run
// in the folder left in its lock file takes the message and the end line;
// a folder where no engine has run has no room of its own: the message
// goes to the console alone, and no empty "error.txt" is left for the
// workbench to show as the reason.
TEST(FatalPath, ADiskFullBeforeTheStartStillTakesTheMessage) {
    // A run with a snapshot and a progress record at every step: far more
    // than the files of the short run before it leave when rewritten.
    const std::string job = engineprocess::argonJob(2, "print 1\nsave 1\nrun 1000\nfinish\n");
    for (const bool ranBefore : {true, false}) {
        SCOPED_TRACE(ranBefore ? "an engine ran in the folder before" : "a new folder");
        TempDir dir;
        const std::string folder = dir.file("job");
        SmallFileSystem fs(folder, "256k");
        if (!fs.mounted()) GTEST_SKIP() << "mounting a file system is not permitted here";
        std::filesystem::create_directory(folder + "/pdb_v");
        if (ranBefore) {
            writeFile(folder + "/lat.txt", engineprocess::argonJob(2, "finish\n"));
            const auto first = runCommand(folder, {{ZURO_BINARY}}, 60);
            ASSERT_EQ(first.status, 0) << first.output;
        }
        writeFile(folder + "/lat.txt", job);
        fillUp(folder);
        const auto r = runCommand(folder, {{ZURO_BINARY}}, 60);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
        if (ranBefore) {
            const std::string message = readFile(folder + "/error.txt");
            EXPECT_NE(engineprocess::withoutPlace(message).find("No space left on device\n"), std::string::npos)
                << message;
            EXPECT_EQ(readFile(folder + "/out_xyz.txt"), END_LINE);
        } else {
            EXPECT_FALSE(fileExists(folder + "/error.txt")) << "\"" << readFile(folder + "/error.txt") << "\"";
        }
    }
}

TEST(FatalPath, AFolderMadeReadOnlyKeepsAProgressFile) {
    // Run by an ordinary user, for whom the folder's permissions count.
    const std::string setpriv = "/usr/bin/setpriv";
    if (!fileExists(setpriv)) GTEST_SKIP() << "no " << setpriv;
    TempDir dir;
    const std::string job = dir.file("job"), engine = dir.file("zuro");
    std::filesystem::copy_file(ZURO_BINARY, engine);
    std::filesystem::create_directory(job);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    writeFile(job + "/lat.txt", ARGON_RUN);
    ASSERT_EQ(chown(job.c_str(), 65534, 65534), 0);
    testsupport::RunResult r;
    std::thread running([&] {
        r = runCommand(job, {{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", engine}}, 60);
    });
    const bool started = engineprocess::waitForProgress(job + "/out_xyz.txt");
    if (started) chmod(job.c_str(), 0555);
    running.join();
    chmod(job.c_str(), 0755);
    if (!started && r.status != 0 && r.output.find("lat.txt") == std::string::npos)
        GTEST_SKIP() << "the engine could not be run as another user: " << r.output;
    ASSERT_TRUE(started) << r.output;
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(" Can't open file: out_xyz.txt"), std::string::npos) << r.output;
    // No room for a message, but the end line over the last record.
    EXPECT_FALSE(fileExists(job + "/error.txt"));
    EXPECT_EQ(readFile(job + "/out_xyz.txt"), END_LINE);
}

// Under a file-size limit a write fails like one on a full disk, from the
// first the engine makes (the room kept in its lock file): a job that fits
// finishes, one that does not stops through the error path, naming the file
// and the cause.
TEST(FatalPath, AFileSizeLimitIsReportedLikeAFullDisk) {
    const std::string histogram = engineprocess::argonJob(3, "cord_num 1 0.1 100000\n");
    const int line = static_cast<int>(std::count(histogram.begin(), histogram.end(), '\n'));
    struct Case {
        unsigned long long limit;
        std::string script;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {8192, "a=1\n", 0, ""},
        {1 << 20, histogram, 1,
         " Error in WRITE: Can't create file coordnum1.txt: File too large (lat.txt line " + std::to_string(line) +
             ": cord_num 1 0.1 100000)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("lat.txt"), c.script);
        const auto r = runCommand(dir.path(), {{ZURO_BINARY}, {}, {{RLIMIT_FSIZE, c.limit}}}, 60);
        EXPECT_EQ(r.status, c.status) << c.limit << "\n" << r.output;
        EXPECT_EQ(readFile(dir.file("error.txt")), c.error) << c.limit;
        EXPECT_EQ(fileExists(dir.file("zuro.xyz")), c.status == 0) << c.limit;
    }
}
