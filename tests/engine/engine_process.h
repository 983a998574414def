// The engine program run in a folder of its own, as the workbench runs it:
// a job of argon atoms and the progress file it leaves.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace engineprocess {

// The single line of "out_xyz.txt" that marks the end of a run.
inline const std::string END_LINE = "         0         0   0.000E+00   0.000E+00   0.000E+00\n";

// An fcc argon crystal of 4 n^3 atoms with a Lennard-Jones pair at 30 K,
// then the lines `run` (the print, save and run commands).
inline std::string argonJob(int n, const std::string& run) {
    const std::string g = std::to_string(n - 1), box = std::to_string(n);
    return "rx 1\namx 1\nux 1\na=5.26\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\ngen " + g + " " + g +
           " " + g + "\na 0 0\n0 a 0\n0 0 a\nbox " + box + "*a " + box + "*a " + box +
           "*a\nmass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\n"
           "rc 2.5*3.405 1 1\ntemp 30\ndtime 0.5\n" + run;
}

// A fatal message (a line of "error.txt", with or without its line end)
// without the script line it names at its end, for tests of the message
// alone.
inline std::string withoutPlace(const std::string& text) {
    const size_t at = text.rfind(" (lat.txt line ");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + (!text.empty() && text.back() == '\n' ? "\n" : "");
}

// The place a fatal message names for the first line of `script` that is
// `line`: " (lat.txt line N: line)".
inline std::string placeOf(const std::string& script, const std::string& line) {
    int number = 1;
    for (size_t start = 0; start < script.size(); ++number) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        if (script.compare(start, end - start, line) == 0)
            return " (lat.txt line " + std::to_string(number) + ": " + line + ")";
        start = end + 1;
    }
    return " (no line " + line + ")";
}

// Waits up to 30 s until `path` holds a progress record (a first number
// that is not 0): the engine has taken its folder and is in its run.
inline bool waitForProgress(const std::string& path) {
    for (int k = 0; k < 3000; ++k) {
        const std::string text = testsupport::readFile(path);
        if (text.size() > 10 && text.compare(0, 10, END_LINE, 0, 10) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace engineprocess
