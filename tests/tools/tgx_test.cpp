// The column-extraction tool, run the way the external-engine batch files run
// it (through /bin/sh with the output redirected) on small texts shaped like
// the outside programs' output, and its rules checked on inline texts.
#include "column_extract.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/wait.h>

#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

std::string fixture(const std::string& name) { return std::string(TEST_SOURCE_DIR) + "/tools/fixtures/" + name; }

struct ShellRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `tgx ARGS > out.txt 2> err.txt` in `dir` through the shell.
ShellRun runTool(const TempDir& dir, const std::string& arguments) {
    const std::string cmd = "cd '" + dir.path() + "' && '" + std::string(TGX_BINARY) + "' " + arguments +
                            " > out.txt 2> err.txt </dev/null";
    ShellRun r;
    const int st = std::system(cmd.c_str());
    if (st != -1 && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    r.out = readFile(dir.file("out.txt"));
    r.err = readFile(dir.file("err.txt"));
    return r;
}

struct Extracted {
    bool ok = false;
    std::string output;
    std::string error;
};

Extracted extractFrom(const std::string& text, const std::vector<std::string>& args) {
    std::vector<std::string> all{"in.txt"};
    all.insert(all.end(), args.begin(), args.end());
    Extracted e;
    tgx::Request request;
    EXPECT_TRUE(tgx::parseArguments(all, request, e.error)) << e.error;
    std::istringstream in(text);
    e.ok = tgx::extract(in, request, e.output, e.error);
    return e;
}

}  // namespace

// The command lines the workbench writes, on output shaped like the outside
// programs', give the result files in the layouts the engine reads.
TEST(ColumnTool, BatchFileCommandLinesGiveTheEngineLayouts) {
    struct Case {
        const char* file;
        const char* arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"abinit.out", "\"Total energy(eV)\" 1 22 42", "-2.41322089409797E+02\n"},
        {"abinit.out", "\"cartesian forces (eV/Angstrom) at end:\" -3 11 69",
         " 0.01234567890123    -0.00034567890123     0.00000000000000\n"
         "-0.01234567890123     0.00034567890123    -0.50000000000000\n"
         " 0.00000000000000     0.00000000000000     0.50000000000000\n"},
        {"abinit.out", "\"Cartesian components of stress tensor (GPa)\" 4",
         "-Cartesian components of stress tensor (GPa)         [Pressure= -3.6323E-01 GPa]\n"
         "- sigma(1 1)=  3.63225346E-01  sigma(3 2)= -1.50000000E-02\n"
         "- sigma(2 2)=  3.63225346E-01  sigma(3 1)=  0.00000000E+00\n"
         "- sigma(3 3)= -3.63225346E+01  sigma(2 1)=  2.25000000E+00\n"},
        // Written on Windows: the carriage returns do not reach the results.
        {"gaussian_pm3.out", "\" Energy= \" 1 12 26", "-0.026548649780\n"},
        {"gaussian_pm3.out", "\"Forces (Hartrees/Bohr)\" 6",
         " Center     Atomic                   Forces (Hartrees/Bohr)\n"
         " Number     Number              X              Y              Z\n"
         " -------------------------------------------------------------------\n"
         "      1        8           0.000000000    0.000000000    0.024812543\n"
         "      2        1           0.000000000    0.011470025   -0.012406272\n"
         "      3        1           0.000000000   -0.011470025   -0.012406272\n"},
        {"gaussian_dft.out", "\"SCF Done:\" 1 30 43", "-76.4089533440\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("prog.out"), readFile(fixture(c.file)));
        const ShellRun r = runTool(dir, std::string("prog.out ") + c.arguments);
        EXPECT_EQ(r.status, 0) << c.file << " " << c.arguments << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.file << " " << c.arguments;
        EXPECT_EQ(r.err, "");
    }
}

// The stress block keeps the fixed columns the engine reads: 64 characters,
// the pressure in 11; then 14, a number in 15, 14, a number in 15.
TEST(ColumnTool, StressBlockKeepsItsFixedColumns) {
    TempDir dir;
    writeFile(dir.file("Abinit.out"), readFile(fixture("abinit.out")));
    const ShellRun r = runTool(dir, "Abinit.out \"Cartesian components of stress tensor (GPa)\" 4");
    ASSERT_EQ(r.status, 0);
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(std::stod(line.substr(64, 11)), -0.36323);
    const double expected[3][2] = {{0.363225346, -0.015}, {0.363225346, 0.0}, {-36.3225346, 2.25}};
    for (const auto& row : expected) {
        std::getline(in, line);
        EXPECT_EQ(std::stod(line.substr(14, 15)), row[0]) << line;
        EXPECT_EQ(std::stod(line.substr(43, 15)), row[1]) << line;
    }
}

TEST(ColumnTool, BlockRules) {
    const std::string text =
        "head\n"
        "mark A first\n"
        "  one\n"
        "mark A second\n"
        "  two 1234567890\n"
        "  three\n"
        "tail\n";
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        // The last line holding the text anchors the block.
        {{"mark A", "1"}, "mark A second\n"},
        // A positive count starts at the anchor, a negative one after it.
        {{"mark A", "3"}, "mark A second\n  two 1234567890\n  three\n"},
        {{"mark A", "-2"}, "  two 1234567890\n  three\n"},
        // Columns are 1-based and inclusive; a line that ends inside or
        // before the range keeps what it has.
        {{"mark A", "-2", "3", "5"}, "two\nthr\n"},
        {{"mark A", "-2", "7", "40"}, "1234567890\ne\n"},
        {{"mark A", "-2", "9", "12"}, "3456\n\n"},
        // The match is exact and case-sensitive, anywhere in the line.
        {{"A first", "-1"}, "  one\n"},
        {{"tail", "1"}, "tail\n"},
    };
    for (const Case& c : cases) {
        const Extracted e = extractFrom(text, c.args);
        EXPECT_TRUE(e.ok) << e.error;
        EXPECT_EQ(e.output, c.expected) << c.args[0] << " " << c.args[1];
    }
}

// A missing anchor or a block cut short by the end of the file writes
// nothing, so an incomplete result never looks like a whole one.
TEST(ColumnTool, IncompleteBlocksWriteNothing) {
    const std::string text = "x\nmark\n1 2 3\n";
    const std::vector<std::vector<std::string>> cases = {
        {"Mark", "1"}, {"absent", "1"}, {"mark", "3"}, {"mark", "-2"}, {"mark", "-2", "1", "3"}};
    for (const auto& args : cases) {
        const Extracted e = extractFrom(text, args);
        EXPECT_FALSE(e.ok) << args[0] << " " << args[1];
        EXPECT_EQ(e.output, "");
        EXPECT_FALSE(e.error.empty());
    }
    const Extracted empty = extractFrom("", {"mark", "1"});
    EXPECT_FALSE(empty.ok);

    TempDir dir;
    writeFile(dir.file("g98.out"), text);
    const ShellRun r = runTool(dir, "g98.out \"Forces (Hartrees/Bohr)\" 8");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tgx: \"Forces (Hartrees/Bohr)\" not found in g98.out\n");
    const ShellRun shortBlock = runTool(dir, "g98.out mark -5");
    EXPECT_EQ(shortBlock.status, 1);
    EXPECT_EQ(shortBlock.out, "");
    EXPECT_NE(shortBlock.err.find("block of 5"), std::string::npos) << shortBlock.err;
}

TEST(ColumnTool, UsageErrorsGoToStandardErrorWithStatusOne) {
    TempDir dir;
    writeFile(dir.file("a.out"), "mark 1\n");
    const char* const cases[] = {
        "",                       // no arguments
        "a.out",                  // no text
        "a.out mark",             // no count
        "a.out mark 1 2",         // only one column
        "a.out mark 1 2 3 4",     // too many
        "a.out '' 1",             // empty text
        "a.out mark 0",           // a block of no lines
        "a.out mark x",           // not a number
        "a.out mark 1.5",         // not a whole number
        "a.out mark 99999999999999999999999",
        "a.out mark 1 0 5",       // columns start at 1
        "a.out mark 1 5 4",       // last before first
        "a.out mark 1 2 z",
        "missing.out mark 1",     // no such file
    };
    for (const char* arguments : cases) {
        const ShellRun r = runTool(dir, arguments);
        EXPECT_EQ(r.status, 1) << arguments;
        EXPECT_EQ(r.out, "") << arguments;
        EXPECT_NE(r.err, "") << arguments;
    }
    EXPECT_EQ(runTool(dir, "").err, std::string(tgx::USAGE) + "\n");
    EXPECT_EQ(runTool(dir, "missing.out mark 1").err, "tgx: cannot open missing.out\n");
}

// A search text is taken as it stands: quotes, slashes and regular-expression
// characters have no special meaning.
TEST(ColumnTool, SearchTextIsLiteral) {
    const std::string text = "a.b\naxb (x)* $1 'q'\nend\n";
    EXPECT_EQ(extractFrom(text, {"a.b", "1"}).output, "a.b\n");
    EXPECT_EQ(extractFrom(text, {"(x)* $1 'q'", "1"}).output, "axb (x)* $1 'q'\n");
}
