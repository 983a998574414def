// A document window with a small argon crystal for the task-command tests,
// a program folder with the real engine and the shipped data files, and the
// seams (message boxes, modal dialogs, file dialogs, the shell opener)
// answered and recorded by the test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/gui/command_ids.h"
#include "shell/gui/gl_child.h"
#include "platform/file_dialog.h"
#include "platform/gui/modal_dialog.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "document/gui/command_ids.h"
#include "support/fox_harness.h"
#include "support/test_support.h"
#include "tasks/gui/task_target.h"
#include "workbench/document/gui/window_scene_fixture.h"
#include "workbench/tasks/job_fixtures.h"

namespace tasktest {

namespace fs = std::filesystem;

// What a test does with a modal dialog instead of a person: it gets the
// created and shown dialog and returns what execute would (1 accepted, 0
// cancelled).
using DialogStep = std::function<FX::FXuint(FX::FXDialogBox& dialog)>;

class TaskWindowTest : public WindowSceneTest {
protected:
    void SetUp() override {
        if (!testsupport::displayAvailable()) GTEST_SKIP() << "no X display";
        WindowSceneTest::SetUp();
        char buffer[4096];
        startFolder = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        makeProgramFolder(true);
        state_.session.documentFolder = job.path();
        harness = std::make_unique<testsupport::MainWindowHarness>();
        child = new GLChild(harness->visual(), harness->client(), "argon", nullptr, nullptr, FX::MDI_NORMAL, 0, 0,
                            400, 300);
        setMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request);
            if (!request.yesNo || answers.empty()) return false;
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        });
        setModalDialogHandler([this](FX::FXDialogBox& dialog, FX::FXuint) -> FX::FXuint {
            dialogs.push_back(dialog.getMetaClass()->getClassName());
            if (steps.empty()) return 0;
            DialogStep step = steps.front();
            steps.pop_front();
            dialog.create();
            dialog.show(FX::PLACEMENT_SCREEN);
            testsupport::processEvents();
            return step(dialog);
        });
        setFileDialogHandler([this](const FileDialogRequest& request, FileDialogMode) {
            fileRequests.push_back(request);
            if (fileChoices.empty()) return FileDialogAnswer{};
            FileDialogAnswer choice = fileChoices.front();
            fileChoices.pop_front();
            return choice;
        });
        setShellOpenHandler([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
    }

    void TearDown() override {
        setMessageHandler({});
        setModalDialogHandler({});
        setFileDialogHandler({});
        setShellOpenHandler({});
        // An engine still running after a failed test is asked to stop.
        if (child != nullptr && child->doc.engineProcess.pid != 0) {
            testsupport::writeFile(job.file("abort.txt"), "");
            waitFor([&] { return child->doc.engineProcess.pid == 0; }, 60);
        }
        harness.reset();  // with the document window
        if (!startFolder.empty()) (void)chdir(startFolder.c_str());
        WindowSceneTest::TearDown();
    }

    // The engine (as a link) and the data files it is given, or only the
    // data files.
    void makeProgramFolder(bool withEngine) {
        program = std::make_unique<testsupport::TempDir>();
        std::error_code ec;
        for (const char* name : {"qeq_params.dat", "watanabe.dat"})
            fs::copy_file(std::string(PROGRAM_DIR) + "/" + name, program->file(name), ec);
        fs::copy(std::string(PROGRAM_DIR) + "/potentials", program->file("potentials"), fs::copy_options::recursive,
                 ec);
        if (withEngine) fs::create_symlink(ZURO_BINARY, program->file("zuro"), ec);
        state_.session.programFolder = program->path() + "/";
    }

    // An fcc argon crystal of n x n x n cells with its Lennard-Jones pair,
    // shown in the window; saved as argon.tvr in the job folder unless told
    // otherwise.
    void argonDocument(int n = 2, bool saved = true) {
        DocumentData& d = child->doc;
        makeArgonCrystal(d, n);
        d.typeColors[0] = makeColor(0, 200, 200);
        d.typeRadii[0] = 0.9;
        d.timeReduced = 0;
        d.timeStep = 2;  // fs
        d.initialTemperature = 40;
        d.printPeriod = 5;
        d.savePeriod = 20;
        d.stepCount = 60;
        child->createViewer();
        child->show();
        harness->client()->setActiveChild(child);
        if (saved) {
            ASSERT_TRUE(child->saveDocument(job.file("argon.tvr")));
            d.documentPath = job.file("argon.tvr");
        }
        testsupport::processEvents();
    }

    // A command as the event loop hands it on: the handler, then the end of
    // the turn, which draws what it changed.
    long command(FX::FXuint id) {
        const long handled = child->handle(nullptr, FXSEL(FX::SEL_COMMAND, id), nullptr);
        child->showChanges();
        return handled;
    }
    // Whether the command's update handler enables a widget.
    bool enabled(FX::FXuint id) {
        FX::FXButton probe(harness->window(), "probe");
        child->handle(&probe, FXSEL(FX::SEL_UPDATE, id), nullptr);
        return probe.isEnabled() != FALSE;
    }
    bool pollArmed() const { return testsupport::foxApp().hasTimeout(child, DocumentCommand::ID_JOB_POLL); }

    // Runs the event loop (timers included) until `done` holds; false when
    // it did not within the time.
    bool waitFor(const std::function<bool()>& done, int seconds = 120) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            testsupport::processEvents();
        }
        return true;
    }
    // The job monitor's end-of-job box: an "Info" box, or an "Error" box
    // with the engine's message.
    const MessageRequest* endOfJob() const {
        for (const MessageRequest& m : messages)
            if (m.title == "Info" || (m.title == "Error" && m.icon == MessageIcon::Error && !m.yesNo)) return &m;
        return nullptr;
    }
    bool hasMessage(const std::string& text) const {
        for (const MessageRequest& m : messages)
            if (m.text == text) return true;
        return false;
    }

    // Presses a button of a dialog by its message id, as a click does.
    static long press(FX::FXObject* target, FX::FXSelector id) {
        return target->handle(nullptr, FXSEL(FX::SEL_COMMAND, id), nullptr);
    }
    // Accepts or cancels a dialog that runs through the seam. A dialog that
    // refuses its OK stays open: its loop has not ended, nothing is taken.
    static FX::FXuint accept(FX::FXDialogBox& dialog) {
        dialog.handle(nullptr, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
        return dialog.shown() ? 0u : 1u;
    }
    static FX::FXuint cancel(FX::FXDialogBox& dialog) {
        dialog.handle(nullptr, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
        return 0;
    }
    template <class Dialog>
    static Dialog& as(FX::FXDialogBox& dialog) {
        EXPECT_TRUE(dialog.isMemberOf(FXMETACLASS(Dialog))) << dialog.getClassName();
        return static_cast<Dialog&>(dialog);
    }
    // Types text into a field as the keyboard does: the field's verify
    // rules apply, then its target hears of the change.
    static void type(FX::FXTextField* field, const char* text) {
        field->handle(nullptr, FXSEL(FX::SEL_COMMAND, FX::FXTextField::ID_INSERT_STRING), const_cast<char*>(text));
    }
    static void setText(FX::FXTextField* field, const char* text) {
        field->setText(text);
        if (FX::FXObject* target = field->getTarget())
            target->handle(field, FXSEL(FX::SEL_COMMAND, field->getSelector()), const_cast<char*>(text));
    }
    // Sets a check or radio button as a click does and tells its target.
    template <class Button>
    static void click(Button* check, bool on) {
        check->setCheck(on);
        if (FX::FXObject* target = check->getTarget())
            target->handle(check, FXSEL(FX::SEL_COMMAND, check->getSelector()),
                           reinterpret_cast<void*>(FX::FXuval(on ? 1 : 0)));
    }
    static std::string text(FX::FXTextField* field) { return field->getText().text(); }
    // Chooses an entry of a list box (a pair, a kind) as the user does.
    static void choose(FX::FXComboBox* box, int index) {
        box->setCurrentItem(index);
        box->getTarget()->handle(box, FXSEL(FX::SEL_COMMAND, box->getSelector()),
                                 const_cast<char*>(box->getItemText(index).text()));
    }
    static int indexOf(FX::FXComboBox* box, const char* text) {
        for (int k = 0; k < box->getNumItems(); ++k)
            if (box->getItemText(k) == text) return k;
        return -1;
    }

    std::unique_ptr<testsupport::TempDir> program;
    testsupport::TempDir job;
    std::string startFolder;
    std::unique_ptr<testsupport::MainWindowHarness> harness;
    GLChild* child = nullptr;
    std::vector<MessageRequest> messages;
    std::deque<bool> answers;  // Yes (true) or No, in order; then No
    std::deque<DialogStep> steps;
    std::vector<std::string> dialogs;  // class names of the modal dialogs run
    std::vector<FileDialogRequest> fileRequests;
    std::deque<FileDialogAnswer> fileChoices;  // then cancel
    std::vector<std::string> opened;
};

}  // namespace tasktest
