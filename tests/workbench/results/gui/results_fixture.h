// A document window with a few argon atoms in a main window that also holds
// the animation panel, the seams answered and recorded by the test, and
// helpers to reach the graph windows the document opened.
#pragma once
#include <fx.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gui/gl_child.h"
#include "platform/file_dialog.h"
#include "platform/gui/modal_dialog.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "results/gui/graph_window.h"
#include "results/gui/result_target.h"
#include "results/gui/result_windows.h"
#include "shell/gui/control_panel.h"
#include "support/fox_harness.h"
#include "support/test_support.h"
#include "workbench/results/pdb_frames.h"
#include "workbench/document/gui/window_scene_fixture.h"

namespace resultstest {

constexpr double ARGON_MASS = 39.948;

class ResultsTest : public WindowSceneTest {
protected:
    void SetUp() override {
        if (!testsupport::displayAvailable()) GTEST_SKIP() << "no X display";
        WindowSceneTest::SetUp();
        state_.reference.elements[17].symbol = "Ar";
        state_.reference.elements[17].mass = ARGON_MASS;
        state_.reference.elements[9].symbol = "Ne";
        state_.reference.elements[9].mass = 20.18;
        harness = std::make_unique<testsupport::MainWindowHarness>(900, 700);
        panelFrame = new FX::FXVerticalFrame(harness->window(), FX::LAYOUT_SIDE_RIGHT | FX::LAYOUT_FILL_Y);
        buildAnimationPanel(panelFrame, harness->client());
        panelFrame->create();
        harness->window()->recalc();
        child = new GLChild(harness->visual(), harness->client(), "argon", nullptr, nullptr, FX::MDI_NORMAL, 0, 0,
                            400, 300);
        setMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request);
            return false;
        });
        setFileDialogHandler([this](const FileDialogRequest& request, FileDialogMode mode) {
            fileDialogs.push_back(request);
            fileModes.push_back(mode);
            if (fileChoices.empty()) return FileDialogAnswer{};
            FileDialogAnswer answer = fileChoices.front();
            fileChoices.pop_front();
            return answer;
        });
        setModalDialogHandler([this](FX::FXDialogBox& dialog, FX::FXuint) -> FX::FXuint {
            ++modalRuns;
            if (!modalAnswers.empty()) {
                auto answer = modalAnswers.front();
                modalAnswers.pop_front();
                return answer(dialog);
            }
            ADD_FAILURE() << "an unexpected modal dialog: " << dialog.getTitle().text();
            return 0;
        });
        setShellOpenHandler([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override {
        if (!testsupport::displayAvailable()) return;
        setMessageHandler({});
        setFileDialogHandler({});
        setModalDialogHandler({});
        setShellOpenHandler({});
        harness.reset();
        WindowSceneTest::TearDown();
    }

    // n argon atoms 2 Å apart along x in a cubic cell of 10 Å, shown.
    void argonAtoms(int n) {
        DocumentData& d = child->doc;
        d.cellA = d.cellB = d.cellC = 10;
        d.cellVectorsFromParameters();
        const int type = addType(d, "Ar", makeColor(0, 200, 200), 0.5);
        d.typeMasses[size_t(type - 1)] = ARGON_MASS;
        for (int i = 0; i < n; ++i) addAtom(d, 2.0 * i, 0, 0, type);
        child->createViewer();
        child->show();
        harness->client()->setActiveChild(child);
        testsupport::processEvents();
    }

    // A command as the event loop hands it on: the handler, then the end of
    // the turn, which draws what it changed.
    long command(FX::FXuint id, void* data = nullptr) {
        const long handled = child->handle(nullptr, FXSEL(FX::SEL_COMMAND, id), data);
        child->showChanges();
        return handled;
    }
    bool enabled(FX::FXuint id) {
        FX::FXButton probe(harness->window(), "probe");
        child->handle(&probe, FXSEL(FX::SEL_UPDATE, id), nullptr);
        return probe.isEnabled() != FALSE;
    }
    // The document's graph windows that are shown, in opening order.
    std::vector<GraphWindow*> shownGraphs() const {
        std::vector<GraphWindow*> shown;
        if (!child->results().resultWindows) return shown;
        for (GraphWindow* g : child->results().resultWindows->graphs())
            if (g->shown()) shown.push_back(g);
        return shown;
    }
    GraphWindow* lastGraph() const {
        std::vector<GraphWindow*> shown = shownGraphs();
        return shown.empty() ? nullptr : shown.back();
    }
    // A file chosen in the next file dialog.
    void chooseFiles(const std::vector<std::string>& paths, const std::string& folder, int pattern = 0) {
        FileDialogAnswer answer;
        answer.accepted = true;
        answer.path = paths.empty() ? std::string() : paths.front();
        answer.paths = paths;
        answer.folder = folder;
        answer.pattern = pattern;
        fileChoices.push_back(answer);
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const MessageRequest& m : messages) texts.push_back(m.text);
        return texts;
    }

    std::unique_ptr<testsupport::MainWindowHarness> harness;
    FX::FXVerticalFrame* panelFrame = nullptr;
    GLChild* child = nullptr;
    std::vector<MessageRequest> messages;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<FileDialogMode> fileModes;
    std::deque<FileDialogAnswer> fileChoices;
    std::deque<std::function<FX::FXuint(FX::FXDialogBox&)>> modalAnswers;
    int modalRuns = 0;
    std::vector<std::string> opened;
};

}  // namespace resultstest
