#include "core/err_msg.h"

#include <cctype>
#include <cstdio>
#include <iostream>

#include "core/globals.h"
#include "core/job_folder.h"
#include "core/threads.h"

namespace zuro {

namespace {
std::ostream* consoleOut = &std::cout;
std::istream* consoleIn = &std::cin;
EndLineWriter endLineWriter = nullptr;

bool writeErrorFile(const std::string& message) {
    FILE* f = std::fopen("error.txt", "w");
    if (!f) return false;
    const bool written = std::fprintf(f, " %s\n", message.c_str()) >= 0;
    if (std::fclose(f) == 0 && written) return true;
    // A disk without room takes the file but not its text: an empty or cut
    // message would be shown as the reason.
    std::remove("error.txt");
    return false;
}
}  // namespace

void SET_CONSOLE(std::ostream* out, std::istream* in) {
    consoleOut = out ? out : &std::cout;
    consoleIn = in ? in : &std::cin;
}

std::ostream& CONSOLE_OUT() { return *consoleOut; }
std::istream& CONSOLE_IN() { return *consoleIn; }

void CONSOLE_LINE(const std::string& text) {
    *consoleOut << text << '\n';
}

void CONSOLE_FLUSH() { consoleOut->flush(); }

void SET_END_LINE_WRITER(EndLineWriter writer) { endLineWriter = writer; }

void REPORT_FATAL(const std::string& text) {
    // One line: the workbench shows the first line of "error.txt". A control
    // character of a script line shows as ^@, ^A, ...: written as it is, a
    // NUL byte would cut off the rest of the message, the place among it.
    std::string message;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r') message += ' ';
        else if (u < 0x20 && c != '\t') message += {'^', static_cast<char>(u + 0x40)};
        else if (u == 0x7f) message += "^?";
        else message += c;
    }
    // "error.txt" first, so a monitor that sees the end marker finds the
    // message. On a full disk the room kept at the start takes both.
    RELEASE_KEPT_ROOM();
    if (!writeErrorFile(message)) {
        std::remove("out_xyz.txt.tmp");  // left by a killed run, perhaps
        writeErrorFile(message);
    }
    if (endLineWriter) endLineWriter();
    *consoleOut << ' ' << message << '\n';
    *consoleOut << " Press Enter key..." << std::endl;
    std::string answer;
    std::getline(*consoleIn, answer);
}

void ERR_MSG(const std::string& message) {
    // Inside a loop on several threads the loop raises the first fault of
    // its blocks once they have stopped.
    if (IN_PARALLEL_LOOP()) throw DeferredFault{message};
    const std::string place = SCRIPT_PLACE();
    if (place.empty()) {
        REPORT_FATAL(message);
    } else {
        // The blanks that pad a file name in some messages would push the
        // place away from the text.
        REPORT_FATAL(message.substr(0, message.find_last_not_of(' ') + 1) + place);
    }
    throw EngineExit{1};
}

std::string SCRIPT_PLACE() {
    if (G.EXECUTING_LINE <= 0) return std::string();
    const auto trimmed = [](const std::string& s) {
        const size_t first = s.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        return s.substr(first, s.find_last_not_of(" \t") - first + 1);
    };
    return " (" + trimmed(G.SCRIPT_FILE_NAME) + " line " + std::to_string(G.EXECUTING_LINE) + ": " +
           trimmed(G.EXECUTING_TEXT) + ")";
}

std::string ERROR_IN_COMMAND() {
    std::string command = G.COMMAND_WORD;
    for (char& c : command) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return command.empty() ? std::string() : "Error in " + command + ": ";
}

void ENGINE_FINISH() {
    consoleOut->flush();
    throw EngineExit{0};
}

}  // namespace zuro
