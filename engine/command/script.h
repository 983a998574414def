// The engine's entry: start-up, the script read loop, command lookup and
// the repetition commands "cycle" and "end".
#pragma once

#include <string>

namespace zuro {

// Runs the script "lat.txt" of the working directory; returns the exit status.
int RUN_ENGINE();
// The same on the state as it stands, without SET_DEFAULTS first (a host
// that sets the limits of the state first).
int RUN_SCRIPT();

std::string GET_FILE_NAME();
// Slot 1..200 of the command word; 7777 after evaluating a calculator
// statement; 0 when the word is neither.
int GET_COMMAND_ID(const std::string& word, int length);

// Reads the next script record (cut after column 80, padded with blanks to
// 80); counts it while a repetition is being recorded. False at end of script.
bool READ_SCRIPT_RECORD(std::string& record);
// While it lives, errors name the data line `record` that the command being
// executed has just read from the script (the record before
// SCRIPT_NEXT_RECORD: the particle lines of "group", the vector lines of
// "gen" and "scan_surface") instead of the command's own line, which they
// name again once it ends.
class DataLinePlace {
public:
    explicit DataLinePlace(const std::string& record);
    ~DataLinePlace();
    DataLinePlace(const DataLinePlace&) = delete;
    DataLinePlace& operator=(const DataLinePlace&) = delete;

private:
    int line_;
    std::string text_;
};

// Steps the script back by n records.
void BACKSPACE_SCRIPT(int n);

void DO_CYCLE(const std::string& line, std::string& token, int& cursor);
void DO_END_CYCLE(const std::string& line, std::string& token, int& cursor);

}  // namespace zuro
