// The animation player behind the animation panel: the frame list, the
// enable rules of the panel, the timer steps (driven by the test), the
// temperature colours, the failures on the way, the movies made in the
// frames' folder, and the captures of the 3-D view.
#include <fxkeys.h>

#include <cstring>
#include <filesystem>

#include "document/gui/long_work.h"
#include "document/gui/scene_viewer.h"
#include "results/document_frames.h"
#include "document/gui/command_ids.h"
#include "editing/gui/editing_target.h"
#include "results/gui/result_target.h"
#include "results/gui/result_windows.h"
#include "workbench/results/gui/results_fixture.h"

using namespace FX;
using pdbframes::argonFrame;
using resultstest::ResultsTest;
using testsupport::writeFile;
namespace doc = DocumentCommand;

namespace {

class Animation : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        if (IsSkipped()) return;
        framesFolder = dir.file("pdb_v");
        std::filesystem::create_directory(framesFolder);
        for (int k = 0; k < 3; ++k) {
            const double shift = k;
            writeFile(frame(k), argonFrame({{shift, 0, 0}, {shift + 2, 0, 0}}));
        }
    }
    std::string frame(int k) const { return framesFolder + "/0000000" + std::to_string(k) + ".pdb"; }
    const AnimationWidgets& panel() const { return appState->animationWidgets; }
    // Opens the three frames in the panel.
    void openFrames() {
        chooseFiles({frame(0), frame(1), frame(2)}, framesFolder);
        command(doc::ID_ANIMATION_OPEN_FILES);
    }
    // One timer step: the toolkit removes a one-shot timeout as it fires.
    long tick() {
        child->getApp()->removeTimeout(child, DocumentCommand::ID_ANIMATION_TIMER);
        return child->handle(nullptr, FXSEL(SEL_TIMEOUT, DocumentCommand::ID_ANIMATION_TIMER), nullptr);
    }
    // Ticks "Make Mpeg" and "Create AVI".
    void askForBothMovies() {
        panel().makeMpegCheck->setCheck(TRUE);
        command(doc::ID_MAKE_MPEG);
        panel().createAviCheck->setCheck(TRUE);
        command(doc::ID_ANIMATION_CHECKS);
    }
    bool timerArmed(FXuint id) const { return child->getApp()->hasTimeout(child, id); }
    // Ticks until the next frame is shown or the play stops (every second
    // tick is a short wait).
    void nextFrame() {
        const int before = child->doc.frameIndex;
        for (int i = 0; i < 2 && child->doc.frameIndex == before && child->doc.animationPlaying != 0; ++i) {
            tick();
            if (!timerArmed(DocumentCommand::ID_ANIMATION_TIMER)) break;
        }
    }
    std::string text(const FXString& s) const { return s.text(); }

    testsupport::TempDir dir;
    std::string framesFolder;
};

}  // namespace

TEST_F(Animation, OpeningFramesMakesTheDocumentOwnerOfThePanel) {
    EXPECT_FALSE(enabled(doc::ID_ANIMATION_OPEN_FILES));
    argonAtoms(2);
    EXPECT_TRUE(enabled(doc::ID_ANIMATION_OPEN_FILES));
    for (FXuint id : {doc::ID_ANIMATE, doc::ID_ANIMATION_RESUME, doc::ID_ANIMATION_CLEAR, doc::ID_ANIMATION_PAUSE,
                      doc::ID_ANIMATION_STOP, doc::ID_ANIMATION_FIELDS, doc::ID_MAKE_MPEG, doc::ID_ANIMATION_CHECKS})
        EXPECT_FALSE(enabled(id)) << id;

    // An untitled document: the folder frames were last chosen in.
    appState->session.frameFolder = dir.path();
    child->doc.atomSelected[0] = 1;
    child->doc.selectedCount = 1;
    openFrames();
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Open files");
    EXPECT_EQ(fileDialogs[0].patterns, "PDB Files (*.pdb)\nCIF Files (*.cif)");
    EXPECT_EQ(fileDialogs[0].folder, dir.path());
    EXPECT_EQ(fileModes[0], FileDialogMode::OpenMultiple);
    FXList* list = panel().frameList;
    ASSERT_EQ(list->getNumItems(), 3);
    EXPECT_EQ(text(list->getItemText(1)), "00000001");
    EXPECT_EQ(list->getCurrentItem(), 0);
    EXPECT_TRUE(list->isItemSelected(0));
    EXPECT_EQ(animatingDocument(), child);
    EXPECT_EQ(child->doc.frameFolder, framesFolder);
    EXPECT_EQ(child->doc.selectedCount, 0);
    EXPECT_EQ(child->doc.atomX[1], 2);  // no frame is loaded yet
    for (FXuint id : {doc::ID_ANIMATE, doc::ID_ANIMATION_CLEAR, doc::ID_ANIMATION_FIELDS, doc::ID_MAKE_MPEG,
                      doc::ID_ANIMATION_CHECKS})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(doc::ID_ANIMATION_RESUME));  // nothing is paused yet

    // Clicking an item shows that frame; the cursor of the play stays.
    command(doc::ID_ANIMATION_LIST, reinterpret_cast<void*>(FXival(2)));
    EXPECT_DOUBLE_EQ(child->doc.atomX[0], 2);
    EXPECT_EQ(list->getCurrentItem(), 2);
    EXPECT_EQ(child->doc.frameIndex, 0);

    // Clear lets go of the panel; the document keeps its list.
    command(doc::ID_ANIMATION_CLEAR);
    EXPECT_EQ(list->getNumItems(), 0);
    EXPECT_EQ(animatingDocument(), nullptr);
    EXPECT_EQ(child->doc.frameFiles.size(), 3u);
    EXPECT_FALSE(enabled(doc::ID_ANIMATE));
}

// The settings fields take any key; Enter hands on only a number of the
// field's rule, and a refused text names the field and leaves the field and
// the document as they were.
TEST_F(Animation, SettingsFieldsTakeAnyKeyAndRefuseOnEnterWhatIsNoNumberOfTheirRule) {
    argonAtoms(2);
    openFrames();
    // The fields speak to the active document, as in the main window.
    harness->client()->setActiveChild(child);
    child->doc.animationDelay = 40;
    panel().delayField->setText("40");
    FXTextField* every = nullptr;
    for (FXWindow* w = panel().delayField->getParent()->getFirst(); w != nullptr; w = w->getNext())
        if (w->isMemberOf(FXMETACLASS(FXTextField)) && w->getPrev() != nullptr &&
            std::string(static_cast<FXLabel*>(w->getPrev())->getText().text()) == "Every:")
            every = static_cast<FXTextField*>(w);
    ASSERT_NE(every, nullptr);
    every->setText("1");
    struct Case {
        FXTextField* field;
        const char* typed;
        const char* shown;   // after Enter
        const char* named;   // the field the refusal names; none when taken
        int delay;           // the document's delay afterwards
    };
    const Case cases[] = {
        {panel().delayField, "250", "250", nullptr, 250},
        {panel().delayField, "-5", "250", "Delay (ms)", 250},
        {panel().delayField, "0.5", "250", "Delay (ms)", 250},
        {panel().delayField, "x", "250", "Delay (ms)", 250},
        {panel().delayField, "", "", nullptr, 0},  // none
        {panel().delayField, "30", "30", nullptr, 30},
        {panel().delayField, "0", "0", nullptr, 0},
        {every, "0.5", "0.5", nullptr, 0},
        {every, "-1", "0.5", "Every", 0},
        {panel().minTemperatureField, "-300", "0", "Min. T", 0},
        {panel().minTemperatureField, "", "0", "Min. T", 0},
        {panel().minTemperatureField, "12.5", "12.5", nullptr, 0},
        {panel().maxTemperatureField, "1e3x", "1000", "Max. T", 0},
        {panel().maxTemperatureField, "1500.5", "1500.5", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        c.field->setFocus();
        // The panel asks the document whether the field may be used.
        c.field->getTarget()->handle(c.field, FXSEL(SEL_UPDATE, c.field->getSelector()), nullptr);
        ASSERT_TRUE(c.field->isEnabled());
        c.field->handle(c.field, FXSEL(SEL_COMMAND, FXTextField::ID_SELECT_ALL), nullptr);
        testsupport::pressKey(c.field, KEY_Delete);
        testsupport::typeKeys(c.field, c.typed);
        // Every key is taken as typed; the document goes on with what the
        // field held before until the text is a delay.
        EXPECT_EQ(text(c.field->getText()), c.typed);
        testsupport::pressKey(c.field, KEY_Return);
        testsupport::processEvents();
        EXPECT_EQ(text(c.field->getText()), c.shown);
        EXPECT_EQ(child->doc.animationDelay, c.delay);
        if (c.named == nullptr) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title, "Error");
            EXPECT_EQ(messages[0].text.rfind(std::string(c.named) + ": ", 0), 0u) << messages[0].text;
        }
    }
}

TEST_F(Animation, ThePlayStepsThroughTheFramesAndGivesTheStructureBack) {
    argonAtoms(2);
    child->doc.atomX[0] = 0.25;  // not where any frame puts it
    child->doc.markSaved();
    const FrameAtoms before = frameAtomsOf(child->doc);
    openFrames();
    panel().delayField->setText("0");
    child->handle(panel().delayField, FXSEL(SEL_COMMAND, doc::ID_ANIMATION_FIELDS), nullptr);
    EXPECT_EQ(child->doc.animationDelay, 0);

    command(doc::ID_ANIMATE);
    EXPECT_EQ(child->doc.animationPlaying, 1);
    EXPECT_TRUE(timerArmed(DocumentCommand::ID_ANIMATION_TIMER));
    for (FXuint id : {doc::ID_ANIMATION_OPEN_FILES, doc::ID_ANIMATE, doc::ID_ANIMATION_CLEAR, doc::ID_ANIMATION_FIELDS})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(doc::ID_ANIMATION_PAUSE));
    EXPECT_TRUE(enabled(doc::ID_ANIMATION_STOP));
    EXPECT_FALSE(enabled(doc::ID_ANIMATION_RESUME));

    nextFrame();
    EXPECT_EQ(child->doc.frameIndex, 1);
    EXPECT_DOUBLE_EQ(child->doc.atomX[1], 2);
    nextFrame();
    EXPECT_EQ(child->doc.frameIndex, 2);
    EXPECT_DOUBLE_EQ(child->doc.atomX[0], 1);
    EXPECT_EQ(panel().frameList->getCurrentItem(), 1);

    // Pause stops the steps; Resume shows the frame last shown again.
    command(doc::ID_ANIMATION_PAUSE);
    tick();
    tick();
    EXPECT_EQ(child->doc.frameIndex, 2);
    EXPECT_FALSE(timerArmed(DocumentCommand::ID_ANIMATION_TIMER));
    EXPECT_TRUE(enabled(doc::ID_ANIMATION_RESUME));
    command(doc::ID_ANIMATION_RESUME);
    EXPECT_EQ(child->doc.frameIndex, 1);
    nextFrame();
    nextFrame();
    EXPECT_EQ(child->doc.frameIndex, 3);
    EXPECT_DOUBLE_EQ(child->doc.atomX[0], 2);
    nextFrame();
    EXPECT_EQ(child->doc.animationPlaying, 0);
    EXPECT_EQ(child->doc.frameIndex, 0);
    EXPECT_FALSE(enabled(doc::ID_ANIMATION_RESUME));  // the play has ended
    // The frames only showed themselves: the document holds its own atoms,
    // unmarked, for the next run.
    EXPECT_EQ(child->doc.atomX[0], before.x[0]);
    EXPECT_EQ(child->doc.atomX[1], before.x[1]);
    EXPECT_FALSE(child->doc.modified());
    EXPECT_TRUE(messages.empty());

    // Stop in the middle of a play gives it back too.
    command(doc::ID_ANIMATE);
    nextFrame();
    nextFrame();
    EXPECT_DOUBLE_EQ(child->doc.atomX[0], 1);
    command(doc::ID_ANIMATION_STOP);
    EXPECT_EQ(child->doc.atomX[0], before.x[0]);
    EXPECT_EQ(child->doc.atomCount, 2);

    // A pause ended by Clear gives it back as well, unless the user changed
    // the document meanwhile: that change is the user's and stays.
    for (bool edited : {false, true}) {
        openFrames();
        command(doc::ID_ANIMATE);
        nextFrame();
        command(doc::ID_ANIMATION_PAUSE);
        EXPECT_TRUE(enabled(doc::ID_ANIMATION_CLEAR));
        if (edited) {
            child->doc.atomX[1] = 7;
            child->doc.markModified();
        }
        command(doc::ID_ANIMATION_CLEAR);
        EXPECT_EQ(child->doc.atomX[1], edited ? 7 : before.x[1]) << edited;
        EXPECT_EQ(child->doc.atomX[0], edited ? 0.0 : before.x[0]) << edited;
    }
}

TEST_F(Animation, FramesAreColouredByTemperatureWhileVelocitiesExist) {
    argonAtoms(2);
    // Frame 0 has velocities (one atom hot, one at rest), frame 1 has none.
    writeFile(framesFolder + "/00000000.v", "1000\n1 0 0\n0 0 0\n");
    openFrames();
    panel().showTempCheck->setCheck(TRUE);
    command(doc::ID_ANIMATE);
    nextFrame();
    ASSERT_EQ(child->doc.atomColors.size(), 2u);
    EXPECT_EQ(child->doc.atomColors[0], makeColor(255, 0, 0));
    EXPECT_EQ(child->doc.atomColors[1], makeColor(0, 0, 255));
    EXPECT_TRUE(panel().showTempCheck->getCheck());
    nextFrame();
    EXPECT_FALSE(panel().showTempCheck->getCheck());
    command(doc::ID_ANIMATION_STOP);
    EXPECT_EQ(child->doc.animationPlaying, 0);
    EXPECT_EQ(child->doc.frameIndex, 0);
}

TEST_F(Animation, AFrameThatCannotBeReadStopsTheSteps) {
    argonAtoms(2);
    writeFile(framesFolder + "/notes.txt", "not a frame\n");
    chooseFiles({frame(0), framesFolder + "/notes.txt", frame(2)}, framesFolder);
    command(doc::ID_ANIMATION_OPEN_FILES);
    command(doc::ID_ANIMATION_LIST, reinterpret_cast<void*>(FXival(1)));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Invalid file extension"});
    child->doc.atomX[0] = 0.25;  // not where any frame puts it
    const FrameAtoms before = frameAtomsOf(child->doc);
    // After the failure the panel is idle again, ready for the next play,
    // and the document has its own atoms back.
    auto idle = [&] {
        EXPECT_EQ(child->doc.animationPlaying, 0);
        EXPECT_EQ(child->doc.frameIndex, 0);
        EXPECT_FALSE(timerArmed(DocumentCommand::ID_ANIMATION_TIMER));
        EXPECT_FALSE(enabled(doc::ID_ANIMATION_STOP));
        EXPECT_FALSE(enabled(doc::ID_ANIMATION_PAUSE));
        EXPECT_TRUE(enabled(doc::ID_ANIMATE));
        EXPECT_EQ(child->doc.atomX[0], before.x[0]);
    };
    command(doc::ID_ANIMATE);
    nextFrame();
    nextFrame();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].title, "Error");
    EXPECT_EQ(messages[1].icon, MessageIcon::Error);
    EXPECT_EQ(messages[1].text, "Invalid file extension");
    idle();

    std::filesystem::remove(frame(0));
    messages.clear();
    command(doc::ID_ANIMATE);
    nextFrame();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Can not open file " + frame(0)});
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    idle();
}

TEST_F(Animation, MoviesAreWrittenIntoTheFolderOfTheFrames) {
    argonAtoms(2);
    openFrames();
    askForBothMovies();
    EXPECT_EQ(child->doc.animationFlags.makeMpeg, 1);
    EXPECT_EQ(child->doc.animationFlags.createAvi, 1);
    const std::filesystem::path start = std::filesystem::current_path();
    const std::string folder = framesFolder;
    command(doc::ID_ANIMATE);
    nextFrame();
    // The program's folder is not the movies' business: a run started
    // meanwhile moves it to its job, and the movies stay with the frames.
    EXPECT_EQ(std::filesystem::current_path(), start);
    std::filesystem::current_path(dir.path());
    nextFrame();
    nextFrame();
    nextFrame();  // the end of the list closes both movies
    EXPECT_EQ(child->doc.animationPlaying, 0);
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    std::filesystem::current_path(start);
    EXPECT_FALSE(std::filesystem::exists(dir.file("mpg.mpg")));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, "Mpeg saved");
    EXPECT_EQ(messages[0].text, "Path to mpeg is " + folder + "/mpg.mpg");
    EXPECT_EQ(messages[1].title, "Avi saved");
    EXPECT_EQ(messages[1].text, "Path to avi is " + folder + "/output.avi");

    const std::string mpeg = testsupport::readFile(framesFolder + "/mpg.mpg");
    ASSERT_GE(mpeg.size(), 8u);
    EXPECT_EQ(mpeg.substr(0, 4), std::string("\x00\x00\x01\xB3", 4));
    EXPECT_EQ(mpeg.substr(mpeg.size() - 4), std::string("\x00\x00\x01\xB7", 4));
    const std::string avi = testsupport::readFile(framesFolder + "/output.avi");
    ASSERT_GT(avi.size(), 60u);
    EXPECT_EQ(avi.substr(0, 4), "RIFF");
    uint32_t frames = 0;
    std::memcpy(&frames, avi.data() + 48, 4);
    EXPECT_EQ(frames, 3u);

    // A new play asks before it replaces a movie; No keeps both and leaves
    // the panel idle.
    const std::vector<std::string> questions{
        "The movie " + folder + "/output.avi already exists.\nDo you want to replace it?",
        "The movie " + folder + "/mpg.mpg already exists.\nDo you want to replace it?"};
    messages.clear();
    command(doc::ID_ANIMATE);
    nextFrame();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{questions[0]});
    EXPECT_EQ(messages[0].title, "Movie");
    EXPECT_TRUE(messages[0].yesNo);
    EXPECT_EQ(child->doc.animationPlaying, 0);
    EXPECT_TRUE(enabled(doc::ID_ANIMATE));
    EXPECT_EQ(testsupport::readFile(framesFolder + "/output.avi"), avi);
    EXPECT_EQ(testsupport::readFile(framesFolder + "/mpg.mpg"), mpeg);

    // Yes to both: stop in the middle of the new movies closes them after
    // the frames shown.
    messages.clear();
    setMessageHandler([this](const MessageRequest& request) {
        messages.push_back(request);
        return request.yesNo;
    });
    command(doc::ID_ANIMATE);
    nextFrame();
    command(doc::ID_ANIMATION_STOP);
    EXPECT_EQ(std::filesystem::current_path(), start);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{questions[0], questions[1],
                                                        "Path to mpeg is " + folder + "/mpg.mpg",
                                                        "Path to avi is " + folder + "/output.avi"}));
    const std::string shorter = testsupport::readFile(framesFolder + "/output.avi");
    std::memcpy(&frames, shorter.data() + 48, 4);
    EXPECT_EQ(frames, 1u);
}

// While movies are recorded the status line says which frame of how many.
// A movie whose file cannot take a frame (a full disk) ends at once with an
// error naming the file, while the play and the other movie go on; a movie
// whose file was removed meanwhile is reported at the end. Neither is said
// to be saved.
TEST_F(Animation, AMovieThatCannotBeWrittenIsReportedNotSaved) {
    argonAtoms(2);
    openFrames();
    askForBothMovies();
    const std::string avi = framesFolder + "/output.avi", mpeg = framesFolder + "/mpg.mpg";
    command(doc::ID_ANIMATE);
    nextFrame();
    EXPECT_EQ(longWorkRunning(), "Recording the movie: frame 1 of 3");
    {
        // Room for the small MPEG pictures, none for the next AVI frame.
        testsupport::FileSizeLimit full(std::filesystem::file_size(avi) + 1000);
        nextFrame();
    }
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Couldn't write output file " + avi + ": the movie is incomplete"});
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(child->doc.animationPlaying, 1);
    EXPECT_EQ(longWorkRunning(), "Recording the movie: frame 2 of 3");

    std::filesystem::remove(mpeg);
    nextFrame();
    nextFrame();  // the end of the list
    EXPECT_EQ(child->doc.animationPlaying, 0);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Couldn't write output file " + avi + ": the movie is incomplete",
                                                        "Couldn't write output file " + mpeg + ": the movie is incomplete"}));
    EXPECT_EQ(longWorkRunning(), "");
}

TEST_F(Animation, ADocumentThatGoesTakesItsTimerAndThePanelWithIt) {
    argonAtoms(2);
    openFrames();
    command(doc::ID_ANIMATE);
    EXPECT_TRUE(timerArmed(DocumentCommand::ID_ANIMATION_TIMER));
    FXApp* app = child->getApp();
    GLChild* gone = child;
    delete child;
    child = nullptr;
    EXPECT_FALSE(app->hasTimeout(gone, DocumentCommand::ID_ANIMATION_TIMER));
    EXPECT_EQ(animatingDocument(), nullptr);
    EXPECT_EQ(panel().frameList->getNumItems(), 0);
}

TEST_F(Animation, TheViewIsCapturedWholeOrByTheLasso) {
    argonAtoms(3);
    testsupport::processEvents();
    command(doc::ID_CAPTURE_WINDOW);
    EXPECT_TRUE(timerArmed(DocumentCommand::ID_CAPTURE_TIMER));
    appState->session.imageFilterIndex = 1;
    appState->session.imageFolder = dir.path();
    chooseFiles({dir.file("whole")}, dir.path(), 1);
    child->handle(nullptr, FXSEL(SEL_TIMEOUT, DocumentCommand::ID_CAPTURE_TIMER), nullptr);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Save image");
    EXPECT_EQ(fileDialogs[0].fileName, "argon");
    EXPECT_EQ(fileDialogs[0].currentPattern, 1);
    const std::string whole = testsupport::readFile(dir.file("whole.ppm"));
    const std::string size = std::to_string(child->getViewer()->getWidth()) + " " +
                             std::to_string(child->getViewer()->getHeight());
    EXPECT_NE(whole.find(size), std::string::npos);

    // Without Capture Image the lasso is the view's own selection.
    FXEvent event{};
    event.click_x = 30;
    event.click_y = 40;
    event.win_x = 25;
    event.win_y = 32;
    EXPECT_EQ(child->handle(child->getViewer(), FXSEL(SEL_LASSOED, doc::ID_VIEWER), &event), 0);
    command(doc::ID_CAPTURE_IMAGE);
    EXPECT_EQ(child->doc.captureState.active, 1);
    child->editing().measure.distanceMode = true;
    EXPECT_EQ(child->handle(child->getViewer(), FXSEL(SEL_LASSOED, doc::ID_VIEWER), &event), 1);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"You are running some dialog which forbids the lasso mode."});
    EXPECT_EQ(child->doc.captureState.active, 1);
    child->editing().measure.distanceMode = false;
    // Dragged up and to the left: the same rectangle, 6 x 9 pixels.
    chooseFiles({dir.file("part")}, dir.path(), 1);
    EXPECT_EQ(child->handle(child->getViewer(), FXSEL(SEL_LASSOED, doc::ID_VIEWER), &event), 1);
    EXPECT_EQ(child->doc.captureState.active, 0);
    EXPECT_EQ(testsupport::readFile(dir.file("part.ppm")).substr(0, 7), "P6\n6 9\n");

    // A click without dragging: one pixel.
    command(doc::ID_CAPTURE_IMAGE);
    event.win_x = event.click_x;
    event.win_y = event.click_y;
    chooseFiles({dir.file("dot")}, dir.path(), 1);
    child->handle(child->getViewer(), FXSEL(SEL_LASSOED, doc::ID_VIEWER), &event);
    EXPECT_EQ(testsupport::readFile(dir.file("dot.ppm")).substr(0, 7), "P6\n1 1\n");
}
