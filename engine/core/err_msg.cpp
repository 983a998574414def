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
    return std::fclose(f) == 0 && written;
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

void REPORT_FATAL(const std::string& message) {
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
    REPORT_FATAL(message);
    throw EngineExit{1};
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
