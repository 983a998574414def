// Files a script names: what it writes, rewrites or deletes stays in the job
// folder and is never one of the engine's own files; what it reads must be a
// regular file.
#include <sys/stat.h>

#include <cctype>
#include <filesystem>

#include "core/file_names.h"
#include "engine_fixture.h"
#include "interactions/metal_fixture.h"

using namespace zuro;

namespace {
class FileNamesTest : public EngineTest {};

const std::string RULE = " can't be written: use 1 to 29 letters, digits, _ - . and no file name of the engine\n";
}  // namespace

TEST_F(FileNamesTest, WrittenAndDeletedFilesStayInTheJobFolder) {
    // A sibling folder stands for anything outside the job folder (named
    // in lower case, as script lines are).
    std::string outside = dir_.path() + "_outside";
    for (char& c : outside) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::create_directory(outside);
    testsupport::writeFile(outside + "/x", "keep\n");
    testsupport::writeFile(dir_.file("old.txt"), "0\n");
    const std::string escape = "../" + std::filesystem::path(outside).filename().string() + "/x";
    const std::string longName(30, 'n');
    const std::pair<std::string, std::string> refused[] = {
        {"write coord " + escape, " Error in WRITE: the file " + escape + RULE},
        {"write coord " + outside + "/y", " Error in WRITE: the file " + outside + "/y" + RULE},
        {"write coordvel lat.txt", " Error in WRITE: the file lat.txt" + RULE},
        {"write coord error.txt", " Error in WRITE: the file error.txt" + RULE},
        {"write coord OUT_XYZ.TXT", " Error in WRITE: the file out_xyz.txt" + RULE},
        {"write coord r_abinit.bat", " Error in WRITE: the file r_abinit.bat" + RULE},  // run by the engine
        {"write state " + escape, " Error in WRITE: the file " + escape + RULE},
        {"write state coord.lat", " Error in WRITE: the file coord.lat" + RULE},
        {"write coord " + longName, " Error in WRITE: the file " + longName + RULE},
        {"write coord ..", " Error in WRITE: the file .." + RULE},
        {"append coord " + escape, " Error in APPEND: the file " + escape + RULE},
        {"append coord param.res", " Error in APPEND: the file param.res" + RULE},
        {"erase " + escape,
         " Error in ERASE: the file " + escape +
             " can't be deleted: use 1 to 29 letters, digits, _ - . and no file name of the engine\n"},
        {"erase lat.txt",
         " Error in ERASE: the file lat.txt can't be deleted: use 1 to 29 letters, digits, _ - . and no file name "
         "of the engine\n"},
    };
    for (const auto& [line, message] : refused) {
        EXPECT_EQ(runScript("group 1\n1 0 0 0\nselect all\n" + line + "\n"), 1) << line;
        EXPECT_EQ(errorText(), message) << line;
    }
    // The result files of a volume are the engine's once the volume exists:
    // its stress file (the name itself), temperature, distribution, ...
    const std::pair<std::string, std::string> volumeFiles[] = {
        {"write coord vol12", " Error in WRITE: the file vol12 can't be written: it is a result file of the volume vol1"},
        {"write coordvel vol1", " Error in WRITE: the file vol1 can't be written: it is a result file of the volume vol1"},
        {"write state core3.x", " Error in WRITE: the file core3.x can't be written: it is a result file of the volume core.x"},
        {"append coord vol14", " Error in APPEND: the file vol14 can't be written: it is a result file of the volume vol1"},
        {"erase core5.x", " Error in ERASE: the file core5.x can't be deleted: it is a result file of the volume core.x"},
    };
    for (const auto& [line, message] : volumeFiles) {
        testsupport::writeFile(dir_.file("vol14"), "0\n");
        EXPECT_EQ(runScript("group 1\n1 0 0 0\nselect all\nget_particles vol1\nget_particles core.x\n" + line + "\n"),
                  1)
            << line;
        EXPECT_EQ(errorText(), message + "\n") << line;
    }
    EXPECT_EQ(testsupport::readFile(outside + "/x"), "keep\n");
    EXPECT_FALSE(testsupport::fileExists(outside + "/y"));
    EXPECT_EQ(testsupport::readFile(dir_.file("lat.txt")).substr(0, 8), "group 1\n");
    std::filesystem::remove_all(outside);

    // Plain names, and the file a command writes when it is given no name.
    ASSERT_EQ(runScript("group 1\n1 0 0 0\nselect all\nget_particles vol1\nwrite coord vol11\nwrite coord vol6\n"
                        "write coord My-File_1.txt\nwrite coord coord.txt\n"
                        "write coordvel v.1\nwrite state resume.bin\nappend coord old.txt\nerase v.1\n"),
              0);
    EXPECT_TRUE(testsupport::fileExists(dir_.file("my-file_1.txt")));
    EXPECT_TRUE(testsupport::fileExists(dir_.file("coord.txt")));
    EXPECT_TRUE(testsupport::fileExists(dir_.file("resume.bin")));
    EXPECT_FALSE(testsupport::fileExists(dir_.file("v.1")));
    EXPECT_EQ(file("old.txt").substr(0, 18), std::string(16, ' ') + "1\n");
}

// A coordinate or state file written over a table, a selection or a shock
// group's file the script reads (before or after the line) would leave the
// next run of the job without it: refused, the file whole. Coordinates and
// states the script reads back are its own to write.
TEST_F(FileNamesTest, FilesTheScriptReadsAsOtherKindsAreNotWritten) {
    const std::string sel = "1\n1\n";
    struct Case {
        std::string readLine, writeLine, file, message;
    };
    const Case cases[] = {
        {"select_from_file s.sel", "write coord s.sel", "s.sel",
         " Error in WRITE: the file s.sel can't be written: the script reads it with select_from_file"},
        {"select_from_file s.sel", "write coordvel S.SEL", "s.sel",
         " Error in WRITE: the file s.sel can't be written: the script reads it with select_from_file"},
        {"shock_wave g 5 1 0 0", "write state g", "g",
         " Error in WRITE: the file g can't be written: the script reads it with shock_wave"},
        {"select_from_file ./s.sel", "append coord s.sel", "s.sel",
         " Error in APPEND: the file s.sel can't be written: the script reads it with select_from_file"},
    };
    for (const Case& c : cases) {
        for (bool readFirst : {false, true}) {
            testsupport::writeFile(dir_.file(c.file), sel);
            const std::string lines =
                readFirst ? c.readLine + "\n" + c.writeLine + "\n" : c.writeLine + "\n" + c.readLine + "\n";
            EXPECT_EQ(runScript("group 1\n1 0 0 0\nselect all\n" + lines), 1) << lines;
            EXPECT_EQ(errorText(), c.message + "\n") << lines;
            EXPECT_EQ(file(c.file), sel) << lines;
        }
    }
    // The tables of poten, the embedded-atom file included, named on a later
    // line (one before would have read them, whatever they hold).
    for (const auto& [poten, table] : {std::pair<std::string, std::string>{"poten 1 1 eam cu.eam", "cu.eam"},
                                       {"poten 1 1 morse table ./m.tab", "m.tab"}}) {
        testsupport::writeFile(dir_.file(table), "pair 1 1 6 1 2\n");
        EXPECT_EQ(runScript("group 1\n1 0 0 0\nselect all\nwrite coord " + table + "\n" + poten + "\n"), 1);
        EXPECT_EQ(errorText(), " Error in WRITE: the file " + table + " can't be written: the script reads it with poten\n");
        EXPECT_EQ(file(table), "pair 1 1 6 1 2\n");
    }
    // Coordinates written and read back, by the same or another name.
    ASSERT_EQ(runScript("group 1\n1 0 0 0\nselect all\nwrite coord c.txt\nread coord c.txt\nwrite coord c.txt\n"
                        "write state s.bin\n"),
              0)
        << errorText();
    ASSERT_EQ(runScript("read state s.bin\nwrite state s.bin\n"), 0) << errorText();
}

TEST_F(FileNamesTest, InputFilesMustBeRegularFiles) {
    std::filesystem::create_directory(dir_.file("folder"));
    ASSERT_EQ(mkfifo(dir_.file("pipe").c_str(), 0600), 0);
    const std::pair<std::string, std::string> refused[] = {
        {"read coord folder", " Error in READ: folder is not a regular file\n"},
        {"read coord /dev/zero", " Error in READ: /dev/zero is not a regular file\n"},
        {"read coordvel /dev/zero", " Error in READ: /dev/zero is not a regular file\n"},
        {"read state /dev/zero", " Error in READ: /dev/zero is not a regular file\n"},
        {"append coord pipe", " Error in APPEND: pipe is not a regular file\n"},
        {"poten 1 1 eam /dev/zero", " Error in POTEN: /dev/zero is not a regular file\n"},
        {"poten 1 1 morse table pipe", " Error in POTEN: pipe is not a regular file\n"},
        {"select_from_file /dev/zero", " Error in SELECT_FROM_FILE: /dev/zero is not a regular file\n"},
    };
    for (const auto& [line, message] : refused) {
        EXPECT_EQ(runScript("rx 1\namx 1\nux 1\n" + line + "\n"), 1) << line;
        EXPECT_EQ(errorText(), message) << line;
    }
}

TEST(FileNames, PlainNamesAndTheEnginesOwnFiles) {
    for (const char* good : {"a", "x.sel", "core_2-b.RES", "..."}) EXPECT_TRUE(IS_PLAIN_FILE_NAME(good)) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a b", "a\nb", "/x", "ä"}) EXPECT_FALSE(IS_PLAIN_FILE_NAME(bad)) << bad;
    EXPECT_TRUE(IS_PLAIN_FILE_NAME(std::string(29, 'a')));
    EXPECT_FALSE(IS_PLAIN_FILE_NAME(std::string(30, 'a')));
    for (const char* own : {"lat.txt", "Error.TXT", "param.res", "pdb_v", "resume.bin"})
        EXPECT_TRUE(IS_ENGINE_FILE(own)) << own;
    EXPECT_FALSE(IS_ENGINE_FILE("core.sel"));
}
