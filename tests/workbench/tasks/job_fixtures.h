// Documents and a scripted window for the job tests.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "document/document_data.h"
#include "platform/engine_launcher.h"
#include "tasks/run_job.h"

// Answers the job writers' questions from a script and records what they
// showed.
struct FakeJobUi : JobUi {
    std::string pathOnSave;         // documentPath set by saveAs; empty: cancelled
    int saveAsCalls = 0;
    std::vector<std::string> errors;
    std::string reviewed;           // text the review dialog was given
    bool reviewAccepted = true;
    std::string editedScript;       // replaces the text when not empty
    std::vector<std::pair<std::string, std::string>> questions;  // title, text
    bool answerYes = true;
    DocumentData* doc = nullptr;

    bool saveAs() override {
        ++saveAsCalls;
        if (pathOnSave.empty()) return false;
        doc->documentPath = pathOnSave;
        return true;
    }
    void showError(const std::string& text) override { errors.push_back(text); }
    bool reviewScript(std::string& text) override {
        reviewed = text;
        if (!editedScript.empty()) text = editedScript;
        return reviewAccepted;
    }
    bool askYesNo(const std::string& title, const std::string& text) override {
        questions.emplace_back(title, text);
        return answerYes;
    }
};

// A launcher that starts nothing and reports what the test says.
struct FakeLauncher : ProcessLauncher {
    bool startWorks = true;
    std::string program, folder;
    ProcessPoll next{true, -1, 0};
    int closes = 0;

    std::string console;

    bool start(const std::string& p, const std::string& f, const std::string& c, LaunchedProcess& process) override {
        program = p;
        folder = f;
        console = c;
        if (!startWorks) return false;
        process.pid = 4242;
        process.stdinFd = 99;
        return true;
    }
    ProcessPoll poll(int) override { return next; }
    void closeInput(int& fd) override {
        if (fd >= 0) ++closes;
        fd = -1;
    }
};

// One type per name, cubic cell of edge `a`.
inline void setTypes(DocumentData& d, const std::vector<std::string>& names, const std::vector<double>& masses) {
    for (size_t t = 0; t < names.size(); ++t) {
        d.typeNames[t] = names[t];
        d.typeMasses[t] = masses[t];
    }
    d.numTypes = d.typeCount();
}

inline void setCubicCell(DocumentData& d, double a) {
    d.cellA = d.cellB = d.cellC = a;
    d.cellMatrix = Mat3{{{a, 0, 0}, {0, a, 0}, {0, 0, a}}};
}

// An fcc argon crystal of n x n x n cells with a Lennard-Jones pair.
inline void makeArgonCrystal(DocumentData& d, int n, double a = 5.26) {
    setTypes(d, {"Ar"}, {39.948});
    setCubicCell(d, n * a);
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    uint32_t k = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int l = 0; l < n; ++l)
                for (const auto& b : basis)
                    d.setAtom(k++, (i + b[0]) * a, (j + b[1]) * a, (l + b[2]) * a, 1, 0, 0);
    d.atomCount = int32_t(k);
    PairPotential& p = d.pairPotentials[0];
    p.kind = "LJ";
    p.ljU = 0.0104;
    p.ljSigma = 3.405;
    p.ljRc = 8.5;
}
