// Every engine test starts from the engine's start-up state in an empty
// folder of its own, with the console captured and its input at end of file,
// and with the floors connected as the program connects them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "command/floors.h"
#include "command/script.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "engine_process.h"
#include "support/test_support.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        cd_ = std::make_unique<testsupport::ChangeDir>(dir_.path());
        zuro::CONNECT_FLOORS();
        zuro::SET_DEFAULTS();
        zuro::SET_CONSOLE(&console_, &input_);
    }
    void TearDown() override {
        zuro::SET_CONSOLE(nullptr, nullptr);
        cd_.reset();
    }

    // Runs `fn`, which must end the engine through the fatal path; returns
    // the line written to "error.txt" without its line end.
    std::string fatalMessage(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const zuro::EngineExit& e) {
            EXPECT_EQ(e.status, 1);
            std::string text = testsupport::readFile(dir_.file("error.txt"));
            if (!text.empty() && text.back() == '\n') text.pop_back();
            return text;
        }
        ADD_FAILURE() << "expected the engine to stop";
        return std::string();
    }

    // Writes `script` as "lat.txt" and runs the engine in-process.
    int runScript(const std::string& script) {
        testsupport::writeFile(dir_.file("lat.txt"), script);
        return zuro::RUN_ENGINE();
    }

    std::string file(const std::string& name) const { return testsupport::readFile(dir_.file(name)); }
    static std::string withoutPlace(const std::string& message) { return engineprocess::withoutPlace(message); }
    // "error.txt" without the script line its message names.
    std::string errorText() const { return withoutPlace(file("error.txt")); }
    std::string consoleText() const { return console_.str(); }

    // Field `column` (0 = time, 1 = total energy, ...) of every row of
    // "PARAM.RES" below its header.
    std::vector<double> paramColumn(int column) const {
        std::istringstream rows(file("PARAM.RES"));
        std::string line;
        std::getline(rows, line);
        std::vector<double> values;
        while (std::getline(rows, line)) {
            std::istringstream fields(line);
            double v = 0.0;
            for (int k = 0; k <= column; ++k) fields >> v;
            values.push_back(v);
        }
        return values;
    }

    // Columns first..last of "PARAM.RES".
    std::vector<std::vector<double>> paramColumns(int first, int last) const {
        std::vector<std::vector<double>> columns;
        for (int c = first; c <= last; ++c) columns.push_back(paramColumn(c));
        return columns;
    }

    testsupport::TempDir dir_;
    std::ostringstream console_;
    std::istringstream input_;
    std::unique_ptr<testsupport::ChangeDir> cd_;
};
