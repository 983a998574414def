#include "command/script.h"

#include <array>
#include <climits>
#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <strings.h>
#include <utility>

#include "command/commands.h"
#include "core/calculator.h"
#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/strings.h"
#include "dynamics/beeman.h"
#include "interactions/kernel_levels.h"
#include "interactions/potential_kinds.h"
#include "output/progress.h"

namespace zuro {

namespace {

constexpr int LINE_WIDTH = 80;
constexpr int CALCULATOR_STATEMENT = 7777;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The run settings a line of "integrator", "clamp", "press" or "dtime" sets.
// A continued job gives them again after "read state"; given as they are,
// they leave the integrator's history as it is.
struct RunSettings {
    int integrator;
    double friction, shockCompress, timeStep;
    bool pressClamp, pressClampB, pressIsotropic, tempClamp;
    int pressClampN;
    double pressBulk, pressTau, tempT, tempTau;
    std::array<double, 3> press;

    static RunSettings now() {
        return {G.INTEGRATOR_TYPE, G.FRICTION_FACTOR, G.SHOCK_COMPRESS_PARAM, G.TIME_STEP,
                G.CLAMP_MODE,      G.PRESS_CLAMP_B,   G.PRESS_CLAMP_ISOTROPIC, G.TEMP_CLAMP_ON,
                G.PRESS_CLAMP_N,   G.PRESS_CLAMP_BULK, G.PRESS_CLAMP_TAU,      G.TEMP_CLAMP_T,
                G.TEMP_CLAMP_TAU,  G.TARGET_PRESS};
    }
    bool operator==(const RunSettings&) const = default;
};

// A command runs; the integrator's history goes on into the next run only
// when the command changed nothing that history was worked out from, else
// the next run's first step works out its forces (and the integrator's
// start) from the state the command left. "read state" brings the history of
// its file after the drop.
void runCommand(int id, const std::string& line, std::string& token, int& cursor) {
    const CommandEntry& command = COMMAND_TABLE[id - 1];
    if (command.history == HistoryRule::Drops) DROP_INTEGRATOR_HISTORY();
    if (command.history != HistoryRule::KeepsIfRepeat) {
        command.routine(line, token, cursor);
        return;
    }
    const RunSettings before = RunSettings::now();
    command.routine(line, token, cursor);
    if (!(RunSettings::now() == before)) DROP_INTEGRATOR_HISTORY();
}

// The whole script is read at start-up; stepping back is moving an index.
bool loadScript(const std::string& name) {
    std::ifstream in(INPUT_FILE_PATH(name), std::ios::binary);
    if (!in) return false;
    G.SCRIPT_RECORDS.clear();
    // A line ends at LF, CR LF or a lone CR (a script saved with the line
    // ends of old Mac editors would otherwise be one long line).
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            G.SCRIPT_RECORDS.push_back(text.substr(start));
            break;
        }
        G.SCRIPT_RECORDS.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    G.SCRIPT_NEXT_RECORD = 0;
    return true;
}

// The files the script's lines read, in any order of the lines: a table of
// "poten", the coordinates of "read coord" and "read coordvel", a state of
// "read state", the selection of "select_from_file" and a shock group's
// file. (The file of "append coord" is one the script writes, kept apart
// from the volumes' files as such. Data lines of "group" and "gen" begin
// with numbers and name none.)
void collectReadFiles() {
    G.SCRIPT_READ_FILES.clear();
    for (std::string line : G.SCRIPT_RECORDS) {
        if (line.size() > LINE_WIDTH) line.resize(LINE_WIDTH);
        if (line.empty() || line[0] == '!') continue;
        TRIM_TO_C(line);
        TO_LOWER_CASE(line);
        int cursor = 1;
        std::string word, token;
        if (GET_TOKEN(line, word, cursor) == 0) continue;
        const auto next = [&] { return GET_TOKEN(line, token, cursor) > 0; };
        bool named = false;
        if (word == "read") {
            named = next() && (token == "coord" || token == "coordvel" || token == "state") && next();
        } else if (word == "select_from_file" || word == "shock_wave") {
            named = next();
        } else if (word == "poten") {
            const PotentialKind* kind = next() && next() && next() ? FIND_POTEN_KEYWORD(token) : nullptr;
            if (kind != nullptr && kind->readPoten == POTEN_EAM) {
                token = EAM_FILE_OPERAND(line, cursor);
                named = !token.empty();
            } else if (kind != nullptr && kind->readPoten == POTEN_WITH_TABLE) {
                named = next() && token == "table" && next() && token != "generate";
            }
        }
        if (named) G.SCRIPT_READ_FILES.push_back({token, word});
    }
}

[[noreturn]] void FINISH() {
    OUTPUT_STATE();
    ENGINE_FINISH();
}

void executeLine(std::string line) {
    TRIM_TO_C(line);
    TO_LOWER_CASE(line);
    if (line.empty()) return;
    int cursor = 1;
    std::string token;
    const int length = GET_TOKEN(line, token, cursor);
    if (length == 0) return;
    const int id = GET_COMMAND_ID(token, length);
    if (id == CALCULATOR_STATEMENT) {
        // The calculator takes the first word alone; "a=1 + 2" would set a
        // to 1 and drop the rest without a word.
        const std::string statement = token;
        if (GET_TOKEN(line, token, cursor) > 0)
            ERR_MSG(" CALC: text after the statement " + statement + ": an expression holds no blanks");
        return;
    }
    if (id < 1 || id > COMMANDS_USED) ERR_MSG("Invalid command");
    if (id == FINISH_COMMAND) FINISH();
    if (id == GROUP_COMMAND) {  // the loop reads the count itself
        DROP_INTEGRATOR_HISTORY();
        if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR: GROUP - missing operand");
        const int count = GET_INT(token);
        READ_GROUP(count, line, token, cursor);
        return;
    }
    runCommand(id, line, token, cursor);
}

}  // namespace

std::string GET_FILE_NAME() { return PAD80("lat.txt"); }

int GET_COMMAND_ID(const std::string& word, int length) {
    const std::string w = word.substr(0, static_cast<size_t>(length));
    G.COMMAND_WORD = w;
    for (int slot = 1; slot <= COMMAND_SLOTS; ++slot) {
        const char* name = slot <= COMMANDS_USED ? COMMAND_TABLE[slot - 1].name : "0";
        if (w == name) return slot;
    }
    if (!w.empty() && isLetter(w[0])) {
        G.COMMAND_WORD = "calc";
        CALC(w);
        return CALCULATOR_STATEMENT;
    }
    return 0;
}

bool READ_SCRIPT_RECORD(std::string& record) {
    if (G.SCRIPT_NEXT_RECORD >= static_cast<int>(G.SCRIPT_RECORDS.size())) return false;
    if (++G.RECORDS_READ > G.RECORD_LIMIT)
        ERR_MSG("The script reads more than " + std::to_string(G.RECORD_LIMIT) + " lines, the limit of this run");
    record = G.SCRIPT_RECORDS[static_cast<size_t>(G.SCRIPT_NEXT_RECORD++)];
    if (record.size() > LINE_WIDTH) record.resize(LINE_WIDTH);
    record.resize(LINE_WIDTH, ' ');
    if (G.CYCLE_RECORDING) ++G.CYCLE_LINES;
    return true;
}

DataLinePlace::DataLinePlace(const std::string& record) : line_(G.EXECUTING_LINE), text_(G.EXECUTING_TEXT) {
    G.EXECUTING_LINE = G.SCRIPT_NEXT_RECORD;
    G.EXECUTING_TEXT = record;
}

DataLinePlace::~DataLinePlace() {
    G.EXECUTING_LINE = line_;
    G.EXECUTING_TEXT = std::move(text_);
}

void BACKSPACE_SCRIPT(int n) {
    G.SCRIPT_NEXT_RECORD -= n;
    if (G.SCRIPT_NEXT_RECORD < 0) G.SCRIPT_NEXT_RECORD = 0;
}

void DO_CYCLE(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("CYCLE: operand missing");
    // One count and one recorded span: a "cycle" inside a block that is being
    // repeated could loop without end, so it is refused.
    if (G.CYCLE_RECORDING || G.CYCLE_COUNT > 0) ERR_MSG("CYCLE: nested cycle blocks are not allowed");
    G.CYCLE_COUNT = GET_INT(token);
    G.CYCLE_RECORDING = true;
}

void DO_END_CYCLE(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) > 0) {
        GET_TOKEN(line, token, cursor);
        if (!CMP_STR(token, "cycle")) ERR_MSG("END: invalid operand");
    }
    // Any count below 1 runs the block once; the count stays at the floor
    // rather than wrapping round after endless "end" lines.
    if (G.CYCLE_COUNT > INT_MIN) G.CYCLE_COUNT -= 1;
    G.CYCLE_RECORDING = false;
    if (G.CYCLE_COUNT > 0) {
        BACKSPACE_SCRIPT(G.CYCLE_LINES);
    } else {
        G.CYCLE_LINES = 0;
    }
}

int RUN_ENGINE() {
    SET_DEFAULTS();
    return RUN_SCRIPT();
}

int RUN_SCRIPT() {
    // Beyond a file-size limit a write then fails, and is reported like a
    // full disk, instead of the signal ending the engine without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        G.SCRIPT_FILE_NAME = GET_FILE_NAME();
        CONSOLE_LINE(" Read from file: " + G.SCRIPT_FILE_NAME);
        ANNOUNCE_KERNEL_LEVEL();
        std::string name = G.SCRIPT_FILE_NAME;
        TRIM_TO_C(name);
        if (!loadScript(name)) ERR_MSG("Can't open file: " + G.SCRIPT_FILE_NAME);
        collectReadFiles();
        std::string record;
        try {
            for (;;) {
                // The end of the script ends the engine as "finish" does.
                if (!READ_SCRIPT_RECORD(record)) FINISH();
                CONSOLE_LINE(record);
                if (record[0] == '!') continue;
                G.EXECUTING_LINE = G.SCRIPT_NEXT_RECORD;
                G.EXECUTING_TEXT = record;
                executeLine(record);
                G.EXECUTING_LINE = 0;
            }
        } catch (const std::bad_alloc&) {
            // Room a command asked for and the system could not give, in any
            // routine that has no message of its own for it.
            ERR_MSG(ERROR_IN_COMMAND() + "not enough memory");
        } catch (const std::exception& e) {
            // Any other fault of the library ends the run as an error does,
            // with the message, the end line and the status the workbench
            // looks for.
            ERR_MSG(ERROR_IN_COMMAND() + "internal error (" + e.what() + ")");
        }
    } catch (const EngineExit& e) {
        CONSOLE_FLUSH();
        return e.status;
    }
}

}  // namespace zuro
