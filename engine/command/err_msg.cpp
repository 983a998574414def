#include "command/err_msg.h"

#include <cstdio>
#include <iostream>

#include "command/globals.h"
#include "command/threads.h"
#include "output/progress.h"

namespace zuro {

namespace {
std::ostream* consoleOut = &std::cout;
std::istream* consoleIn = &std::cin;
}  // namespace

void SET_CONSOLE(std::ostream* out, std::istream* in) {
    consoleOut = out ? out : &std::cout;
    consoleIn = in ? in : &std::cin;
}

std::ostream& CONSOLE_OUT() { return *consoleOut; }
std::istream& CONSOLE_IN() { return *consoleIn; }

void CONSOLE_LINE(const std::string& text) {
    if (G.PROC_RANK != 0) return;
    *consoleOut << text << '\n';
}

void CONSOLE_FLUSH() { consoleOut->flush(); }

void ERR_MSG(const std::string& message) {
    // Inside a loop on several threads the loop raises the first fault of
    // its blocks once they have stopped.
    if (IN_PARALLEL_LOOP()) throw DeferredFault{message};
    // "error.txt" first, so a monitor that sees the end marker finds the message.
    if (FILE* f = std::fopen("error.txt", "w")) {
        std::fprintf(f, " %s\n", message.c_str());
        std::fclose(f);
    }
    OUTPUT_XYZ(0);
    *consoleOut << ' ' << message << '\n';
    *consoleOut << " Press Enter key..." << std::endl;
    std::string answer;
    std::getline(*consoleIn, answer);
    throw EngineExit{1};
}

void ENGINE_FINISH() {
    consoleOut->flush();
    throw EngineExit{0};
}

}  // namespace zuro
