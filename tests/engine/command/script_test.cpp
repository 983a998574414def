#include "command/commands.h"
#include "command/script.h"
#include "core/file_names.h"
#include "core/threads.h"
#include "core/timers.h"

#include <cctype>
#include <filesystem>
#include "engine_fixture.h"

using namespace zuro;
using testsupport::readFile;
using testsupport::runIn;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {
const std::string ZERO_LINE = "         0         0   0.000E+00   0.000E+00   0.000E+00\n";

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}
}  // namespace

TEST(EngineBinary, EmptyFolderStopsWithoutWaiting) {
    TempDir dir;
    const auto r = runIn(dir.path(), ZURO_BINARY, 20);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir.file("error.txt")), " Can't open file: lat.txt" + std::string(73, ' ') + "\n");
    EXPECT_EQ(readFile(dir.file("out_xyz.txt")), ZERO_LINE);
    EXPECT_NE(r.output.find(" Read from file: lat.txt"), std::string::npos);
    EXPECT_NE(r.output.find(" Press Enter key..."), std::string::npos);
}

TEST(EngineBinary, CrlfCycleAndMixedCaseFinish) {
    TempDir dir;
    writeFile(dir.file("lat.txt"), "n=0\r\ncycle 3\r\nn=n+1\r\nend\r\nFinish\r\n");
    const auto r = runIn(dir.path(), ZURO_BINARY, 20);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(countOf(r.output, "n=n+1"), 3);
    EXPECT_FALSE(testsupport::fileExists(dir.file("error.txt")));
    EXPECT_TRUE(testsupport::fileExists(dir.file("zuro.xyz")));
    EXPECT_TRUE(testsupport::fileExists(dir.file("zuro.v")));
}

class ScriptTest : public EngineTest {};

TEST_F(ScriptTest, FatalMessagesOfTheLoop) {
    const std::pair<const char*, const char*> cases[] = {
        {"end loop\n", " END: invalid operand (lat.txt line 1: end loop)"},
        {"cycle 2\nend cycle ! note\n", " END: invalid operand (lat.txt line 2: end cycle ! note)"},
        {"cycle 2\nend cycle more\n", " END: invalid operand (lat.txt line 2: end cycle more)"},
        {"1abc\n", " Invalid command (lat.txt line 1: 1abc)"},
        {"#foo\n", " Invalid command (lat.txt line 1: #foo)"},
        {"0\n", " Invalid command (lat.txt line 1: 0)"},
        {"cycle\n", " CYCLE: operand missing (lat.txt line 1: cycle)"},
        {"group\n", " ERROR: GROUP - missing operand (lat.txt line 1: group)"},
        {"x = 6\n", "  CALC: Variable not defined: x (lat.txt line 1: x = 6)"},
        {"cycle 2\ncycle 2\nend\nend\n", " CYCLE: nested cycle blocks are not allowed (lat.txt line 2: cycle 2)"},
    };
    for (const auto& [script, message] : cases) {
        EXPECT_EQ(runScript(script), 1) << script;
        std::string text = file("error.txt");
        EXPECT_EQ(text, std::string(message) + "\n") << script;
        EXPECT_EQ(file("out_xyz.txt"), ZERO_LINE);
    }
}

TEST_F(ScriptTest, EveryFatalMessageNamesTheScriptLine) {
    // The message as it was, then the line as the user wrote it: its number
    // in the script (comments, blank lines and repeated blocks counted as in
    // the file) and its text, letter case and comment included.
    const std::pair<const char*, const char*> cases[] = {
        {"a=1\n\n! note\nx=1\n  Foo 3\n", "  CALC: Variable not defined: foo (lat.txt line 5: Foo 3)"},
        {"rx 1\nrc abc 1 1 ! cut-off\n", "  CALC: Variable not defined: abc (lat.txt line 2: rc abc 1 1 ! cut-off)"},
        {"cycle 2\nx=1\nbar(2)\nend\n", "  CALC: Function not found: bar (lat.txt line 3: bar(2))"},
        {"end loop\n", " END: invalid operand (lat.txt line 1: end loop)"},
        // A message that pads a file name with blanks keeps them to itself.
        {"select_from_file Bad.sel\n",
         " Error in select_from_file: bad count or particle index in file bad.sel (lat.txt line 1: select_from_file "
         "Bad.sel)"},
    };
    writeFile(dir_.file("bad.sel"), "x\n");
    for (const auto& [script, message] : cases) {
        EXPECT_EQ(runScript(script), 1) << script;
        EXPECT_EQ(file("error.txt"), std::string(message) + "\n") << script;
        // The console shows the same line.
        EXPECT_NE(consoleText().find(std::string(message) + "\n Press Enter key..."), std::string::npos) << script;
    }
    // The limits of a host stop between two lines: there is no line to name.
    writeFile(dir_.file("lat.txt"), "cycle 1000\nx=1\nend\n");
    SET_DEFAULTS();
    G.RECORD_LIMIT = 10;
    EXPECT_EQ(RUN_SCRIPT(), 1);
    EXPECT_EQ(file("error.txt"), " The script reads more than 10 lines, the limit of this run\n");
}

// A fault in one of the data lines a command reads after its own (the
// particle lines of group, the vector lines of gen and scan_surface) names
// that line, with its number in the script; a fault of the command as a
// whole, found after them, names the command's line again. A control
// character in the line (a NUL byte from a damaged file) shows as ^@ and
// the like, in "error.txt" and on the console, and cuts nothing off.
TEST_F(ScriptTest, DataLineFaultsNameTheDataLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"rx 1\namx 1\nux 1\ngroup 3\n1 0 0 0\n1 abc 0 0\n1 1 1 1\n",
         "  CALC: Variable not defined: abc (lat.txt line 6: 1 abc 0 0)"},
        {"group 2\n1 0 0 0\n! note\n\n  5 0 0 0 ! type\n", " ERROR: GROUP - type must be 1 to 4 (lat.txt line 5: 5 0 0 0 ! type)"},
        {"group 2\n1 0 0 0\n1 0 0\n", " ERROR: GROUP - missing operand (lat.txt line 3: 1 0 0)"},
        {"group 2\n1 0 0 0\n! note\n", " ERROR: GROUP - the script ends before the particle lines (lat.txt line 1: group 2)"},
        {"gen 1 1 1\n1 0 0\n0 1\n0 0 1\n", " ERROR in GEN: missing vector (lat.txt line 3: 0 1)"},
        {"gen 1 1 1\n1 0 0\n0 1 0\n0 0 q\n", "  CALC: Variable not defined: q (lat.txt line 4: 0 0 q)"},
        {"box 5\ngen\n1 0 0\n0 1 0\n0 0 1\n", " ERROR in GEN: missing operands. Must be: GEN nx ny nz (lat.txt line 2: gen)"},
        {"scan_surface 1 1 1 2\n0 0 0\n1 0\n",
         " Error in scan_surface: the line of the vector A must hold three numbers (lat.txt line 3: 1 0)"},
        {"scan_surface 1 1 1 2\n0 0 0\n",
         " Error in scan_surface: the line of the vector A must hold three numbers (lat.txt line 1: scan_surface 1 1 1 2)"},
        {std::string("group 1\n1 0 0\0 0\n", 17), " Incorrect double (lat.txt line 2: 1 0 0^@ 0)"},
        {std::string("rx 1\nrc 1\0 1 1\n", 15), " Incorrect double (lat.txt line 2: rc 1^@ 1 1)"},
    };
    for (const auto& [script, message] : cases) {
        EXPECT_EQ(runScript(script), 1) << script;
        EXPECT_EQ(file("error.txt"), message + "\n") << script;
        EXPECT_NE(consoleText().find(message + "\n Press Enter key..."), std::string::npos) << script;
    }
}

TEST_F(ScriptTest, ThePlaceIsAddedOnceOnTheFatalPathItself) {
    // Any routine's message gets it, also a fault a loop on several threads
    // raises after its blocks; the message stays one line.
    G.EXECUTING_LINE = 12;
    G.EXECUTING_TEXT = "  run 100" + std::string(71, ' ');
    EXPECT_EQ(fatalMessage([] { ERR_MSG("first\nsecond"); }), " first second (lat.txt line 12: run 100)");
    for (int threads : {1, 4}) {
        G.THREADS = threads;
        EXPECT_EQ(fatalMessage([] {
                      FOR_BLOCKS(40, [](int b) {
                          if (b == 7) ERR_MSG("fault in block " + std::to_string(b));
                      });
                  }),
                  " fault in block 7 (lat.txt line 12: run 100)")
            << threads;
    }
}

TEST_F(ScriptTest, AcceptedEndForms) {
    for (const char* script : {"cycle 2\nend cycle\n", "cycle 2\nend cycle!note\n", "end\n"}) {
        EXPECT_EQ(runScript(script), 0) << script;
    }
}

TEST_F(ScriptTest, RepetitionCounts) {
    // n counts the passes; comment and blank lines inside the block still count as records.
    const std::pair<const char*, double> cases[] = {
        {"n=0\ncycle 3\n! note\n\nn=n+1\nend\n", 3},
        {"n=0\ncycle 1\nn=n+1\nend\n", 1},
        {"n=0\ncycle 0\nn=n+1\nend\n", 1},
        {"n=0\ncycle -2\nn=n+1\nend\n", 1},
        {"n=0\ncycle 2\nn=n+1\nend\ncycle 2\nn=n+10\nend\n", 22},
    };
    for (const auto& [script, expected] : cases) {
        ASSERT_EQ(runScript(std::string(script) + "check=n\n"), 0) << script;
        double n = -1;
        for (int i = 0; i < G.CALC_VARIABLE_COUNT; ++i)
            if (G.CALC_VARIABLES[static_cast<size_t>(i)].name == "n") n = G.CALC_VARIABLES[static_cast<size_t>(i)].value;
        EXPECT_EQ(n, expected) << script;
    }
}

TEST_F(ScriptTest, LineEndsOfEveryKind) {
    // LF, CR LF and a lone CR end a line alike, also mixed in one file; a
    // comment on the first line is that line only.
    const std::pair<std::string, int> cases[] = {
        {"! note\nn=0\ncycle 3\nn=n+1\nend\n", 3},
        {"! note\r\nn=0\r\ncycle 3\r\nn=n+1\r\nend\r\n", 3},
        {"! note\rn=0\rcycle 3\rn=n+1\rend\r", 3},
        {"! note\rn=0\r\ncycle 2\nn=n+1\r\rend", 2},
    };
    for (const auto& [script, expected] : cases) {
        ASSERT_EQ(runScript(script + "\ncheck=n\n"), 0) << script;
        ASSERT_EQ(G.CALC_VARIABLES[0].name, "n") << script;
        EXPECT_EQ(G.CALC_VARIABLES[0].value, expected) << script;
    }
}

TEST_F(ScriptTest, LinesAreCutAfterColumn80AndLowerCased) {
    // Column 81 on is ignored: the junk would otherwise be an invalid token.
    std::string line = "a=1" + std::string(77, ' ') + "junk here";
    EXPECT_EQ(runScript(line + "\nB=A+1 ! comment\n   ! note\n\n"), 0);
    EXPECT_EQ(G.CALC_VARIABLES[1].name, "b");
    EXPECT_EQ(G.CALC_VARIABLES[1].value, 2);
    // Echo: every record, 80 columns wide, as read.
    EXPECT_NE(consoleText().find("B=A+1 ! comment" + std::string(65, ' ') + "\n"), std::string::npos);
    const std::string exact80 = "c=" + std::string(77, '1') + "2";
    ASSERT_EQ(exact80.size(), 80u);
    EXPECT_EQ(runScript(exact80 + "9\n"), 0);
    EXPECT_EQ(G.CALC_VARIABLES[0].value, std::stod(exact80.substr(2)));
}

// The calculator takes a line's first word alone: text after it would be
// dropped without a word ("a=1 + 2" setting a to 1), so it is refused,
// naming the line; a comment may follow.
TEST_F(ScriptTest, CalculatorStatementsWithTextAfterThemAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"a=5\na=1 + 2\n", "  CALC: text after the statement a=1: an expression holds no blanks (lat.txt line 2: a=1 + 2)"},
        {"a=5\na = 7\n", "  CALC: text after the statement a: an expression holds no blanks (lat.txt line 2: a = 7)"},
        {"a=5\nb=a*2 c=3\n",
         "  CALC: text after the statement b=a*2: an expression holds no blanks (lat.txt line 2: b=a*2 c=3)"},
    };
    for (const auto& [script, message] : cases) {
        SET_DEFAULTS();
        EXPECT_EQ(runScript(script), 1) << script;
        EXPECT_EQ(file("error.txt"), std::string(message) + "\n") << script;
    }
    SET_DEFAULTS();
    EXPECT_EQ(runScript("a=5 ! the lattice constant\nb=a*2   \n"), 0);
    EXPECT_EQ(G.CALC_VARIABLES[1].value, 10);
}

TEST_F(ScriptTest, EndOfScriptFinishes) {
    EXPECT_EQ(runScript("a=1\n"), 0);
    EXPECT_EQ(file("zuro.xyz"), "            0\ntime 0.0000000000E+00 = 0.0000000000E+00 s\n");
    EXPECT_EQ(file("zuro.v"), "   0.000000000000000E+000\n");
}

TEST_F(ScriptTest, ScriptNameIsFoundIgnoringCase) {
    testsupport::writeFile(dir_.file("LAT.TXT"), "a=3\nfinish\n");
    EXPECT_EQ(RUN_ENGINE(), 0);
    EXPECT_EQ(G.CALC_VARIABLES[0].value, 3);
}

TEST_F(ScriptTest, InputPathsAreFoundIgnoringCaseInEveryFolder) {
    std::filesystem::create_directories(dir_.file("Pots/Cu"));
    std::filesystem::create_directories(dir_.file("Twice/a"));
    std::filesystem::create_directories(dir_.file("TWICE/a"));
    testsupport::writeFile(dir_.file("Pots/Cu/CU.EAM"), "x\n");
    auto lower = [](std::string text) {
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // The whole path as a lower-cased script line gives it, folders included.
    EXPECT_EQ(RESOLVE_INPUT_NAME(lower(dir_.file("Pots/Cu/CU.EAM"))), dir_.file("Pots/Cu/CU.EAM"));
    EXPECT_EQ(RESOLVE_INPUT_NAME("pots/cu/cu.eam"), "./Pots/Cu/CU.EAM");
    EXPECT_EQ(RESOLVE_INPUT_NAME("Pots/Cu/CU.EAM"), "Pots/Cu/CU.EAM");
    // Missing or ambiguous: the name as given, for the caller's own message.
    EXPECT_EQ(RESOLVE_INPUT_NAME("pots/ag/cu.eam"), "pots/ag/cu.eam");
    EXPECT_EQ(RESOLVE_INPUT_NAME("twice/a"), "twice/a");
}

TEST_F(ScriptTest, CommandIdsFollowTheTable) {
    EXPECT_EQ(GET_COMMAND_ID("finish", 6), 1);
    EXPECT_EQ(GET_COMMAND_ID("calc_cond", 9), 101);
    EXPECT_EQ(GET_COMMAND_ID("calc_cond_heat_source", 21), 103);
    EXPECT_EQ(GET_COMMAND_ID("calc_cond_heat", 14), 104);
    EXPECT_EQ(GET_COMMAND_ID("q", 1), 63);
    EXPECT_EQ(GET_COMMAND_ID("0", 1), 105);
    EXPECT_EQ(GET_COMMAND_ID("1abc", 4), 0);
    EXPECT_EQ(GET_COMMAND_ID("zz=1", 4), 7777);
}

TEST_F(ScriptTest, OnlyTheRowsTheLoopCarriesOutHaveNoRoutine) {
    EXPECT_EQ(GET_COMMAND_ID("finish", 6), FINISH_COMMAND);
    EXPECT_EQ(GET_COMMAND_ID("group", 5), GROUP_COMMAND);
    // A row without a routine that the loop does not know would be called.
    for (int id = 1; id <= COMMANDS_USED; ++id)
        EXPECT_EQ(COMMAND_TABLE[id - 1].routine == nullptr, id == FINISH_COMMAND || id == GROUP_COMMAND)
            << COMMAND_TABLE[id - 1].name;
}

namespace {
ClockRecord fakeNow;
ClockRecord fakeClock() { return fakeNow; }
}  // namespace

class TimerTest : public EngineTest {
protected:
    void TearDown() override {
        SET_CLOCK_SOURCE(nullptr);
        EngineTest::TearDown();
    }
};

TEST_F(TimerTest, ElapsedTimeAcrossMidnightAndMonthEnds) {
    SET_CLOCK_SOURCE(fakeClock);
    struct Case {
        ClockRecord start, end;
        const char* total;
        const char* parts;
    } cases[] = {
        {{2026, 12, 10, 60, 23, 59, 59, 900}, {2026, 12, 11, 60, 0, 0, 0, 100}, "  0.2000000    ", "0 days"},
        {{2026, 1, 31, 0, 23, 59, 59, 900}, {2026, 2, 1, 0, 0, 0, 0, 100}, "  0.2000000    ", "0 days"},
        {{2026, 12, 31, 0, 23, 0, 0, 0}, {2027, 1, 2, 0, 1, 30, 15, 0}, "   95415.00    ", "1 days           2 hours"},
        {{2026, 3, 29, 60, 1, 0, 0, 0}, {2026, 3, 29, 120, 3, 0, 0, 0}, "   3600.000    ", "1 hours"},
    };
    for (const auto& c : cases) {
        fakeNow = c.start;
        START_CLOCK();
        fakeNow = c.end;
        TIMETOFILE();
        const std::string text = file("timer.txt");
        EXPECT_NE(text.find(" Time of execution = " + std::string(c.total) + " sec\n"), std::string::npos) << text;
        EXPECT_NE(text.find(c.parts), std::string::npos) << text;
    }
}

TEST_F(TimerTest, TimerFileLayout) {
    SET_CLOCK_SOURCE(fakeClock);
    fakeNow = {2026, 12, 13, 60, 10, 52, 30, 123};
    START_CLOCK();
    TIMETOFILE();
    EXPECT_EQ(file("timer.txt"),
              " 13.12.2026   10::52:30.123\n \n Time of execution =   0.0000000E+00 sec\n"
              "            0 days           0 hours           0 minutes           0 seconds\n");
}

TEST_F(ScriptTest, LimitsOfAHostStopAScriptBeyondThem) {
    struct Case {
        const char* script;
        long long records, steps;
        int particles;
        long long waves;
        const char* message;
    } cases[] = {
        {"cycle 1000000\nx=1\nend\n", 100, -1, -1, -1,
         " The script reads more than 100 lines, the limit of this run\n"},
        {"run 51\n", -1, 50, -1, -1, " Error in RUN: the script asks for more than 50 steps, the limit of this run\n"},
        {"minimize 51\n", -1, 50, -1, -1,
         " Error in MINIMIZE: the script asks for more than 50 steps, the limit of this run\n"},
        {"run_mc 51\n", -1, 50, -1, -1,
         " Error in RUN_MC: the script asks for more than 50 steps, the limit of this run\n"},
        {"group 1\n1 0 0 0\nselect all\ncopy 1 0 0 20\n", -1, -1, 20, -1,
         " ALLOC: more than 20 particles, the limit of this run\n"},
        {"rx 1\namx 1\nux 1\ngroup 2\n1 0 0 0\n1 3 3 3\nbox 12 12 12\nmass 1\npoten 1 1 lj\nlj_sigma 1 1 1\n"
         "u 0.01 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 2 1 1\nq 1\newald 5\ndtime 1\nrun 1\n",
         -1, -1, -1, 500,
         " Ewald sum: the limits span more than 500 wave vectors, the limit of this run\n"},
    };
    for (const Case& c : cases) {
        writeFile(dir_.file("lat.txt"), c.script);
        SET_DEFAULTS();
        if (c.records >= 0) G.RECORD_LIMIT = c.records;
        if (c.steps >= 0) G.STEP_LIMIT = c.steps;
        if (c.particles >= 0) G.PARTICLE_LIMIT = c.particles;
        if (c.waves >= 0) G.WAVE_VECTOR_LIMIT = c.waves;
        EXPECT_EQ(RUN_SCRIPT(), 1) << c.script;
        EXPECT_EQ(errorText(), c.message) << c.script;
    }
    // Without limits of its own a script runs as far as it asks.
    writeFile(dir_.file("lat.txt"), "cycle 1000\nx=1\nend\n");
    EXPECT_EQ(RUN_ENGINE(), 0);
}
