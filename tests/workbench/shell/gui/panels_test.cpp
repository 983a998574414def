// The main window's tool bar, control panel and animation panel, the
// document's side of the panel commands, the display settings dialog and
// the structure database window.
#include <fx.h>
#include <fx3d.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/gui/app_state.h"
#include "document/gui/display_dialog.h"
#include "document/gui/long_work.h"
#include "shell/gui/gl_child.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "platform/gui/modal_dialog.h"
#include "document/gui/command_ids.h"
#include "shell/gui/database_window.h"
#include "shell/structure_database.h"
#include "shell_fixture.h"
#include "support/fox_harness.h"
#include "support/test_support.h"

using namespace FX;
using shelltest::ShellTest;

namespace {

namespace doc = DocumentCommand;

// Turns the toolkit's string into a std::string, which the test macros can compare with literals
// and print on failure.
std::string str(const FXString& s) { return s.text(); }

// The widgets under `root` of the class with the selector, in creation order.
template <typename T>
std::vector<T*> widgets(FXWindow* root, FXuint selector) {
    std::vector<T*> found;
    // The vector serves as a queue, so the tree is searched level by level: widgets nearer to the
    // root come first, and siblings keep their order.
    std::vector<FXWindow*> pending{root};
    while (!pending.empty()) {
        FXWindow* w = pending.front();
        pending.erase(pending.begin());
        // The root itself is never reported, even when it matches. Derived classes count as well,
        // because isMemberOf() is used, and that also makes the cast valid.
        if (w != root && w->isMemberOf(FXMETACLASS(T)) && w->getSelector() == selector)
            found.push_back(static_cast<T*>(w));
        for (FXWindow* c = w->getFirst(); c != nullptr; c = c->getNext()) pending.push_back(c);
    }
    return found;
}

template <typename T>
T* widget(FXWindow* root, FXuint selector) {
    // The selector is expected to be unique under the root. None or several are recorded as a
    // failure without ending the test; the result is then null or the first one found, so callers
    // that use it further check for null.
    std::vector<T*> found = widgets<T>(root, selector);
    EXPECT_EQ(found.size(), 1u) << "selector " << selector;
    return found.empty() ? nullptr : found.front();
}

// Sends the widget's command to its target, as the toolkit does after a
// click or a typed value.
long fire(FXWindow* w, void* data = nullptr, FXuint type = SEL_COMMAND) {
    // The message bypasses the widget's own mouse and key handling, so the widget must be given
    // its new value before the call. The widget needs a target. The result is that of handle(),
    // which is 0 when nobody took the message.
    return w->getTarget()->handle(w, FXSEL(type, w->getSelector()), data);
}

// Makes a widget ask its target for its current state, as the toolkit does when idle. Tests call
// it directly so that they need not wait for the event loop.
void update(FXWindow* w) { w->handle(w, FXSEL(SEL_UPDATE, 0), nullptr); }

// PROGRAM_DIR is a literal set by the build; wrapping it in std::string lets the rest be appended
// with +.
std::string entry(const std::string& file) { return std::string(PROGRAM_DIR) + "/Template/database/" + file; }

class Panels : public ShellTest {
protected:
    // Opens a structure from the program's database folder. The events are processed before the
    // active document is read, so that the new window is complete. A failure is recorded here and
    // null returned, which the caller asserts again to stop.
    GLChild* openEntry(const std::string& file) {
        window->openFile(entry(file).c_str());
        testsupport::processEvents();
        GLChild* child = activeDocument();
        EXPECT_NE(child, nullptr);
        return child;
    }
    FXWindow* panel() const { return window->getPanelFrame(); }
};

// --- Tool bar ----------------------------------------------------------------

TEST_F(Panels, ToolBarButtonsSendTheirIdsAndGreyWithoutADocument) {
    struct Button {
        const char* tip;
        FXuint id;
        bool toMainWindow;
    };
    // The entries stand in the order of the tool bar and are compared by index. toMainWindow gives
    // two expectations at once: the target, and whether the button is enabled while no document
    // exists.
    const Button expected[] = {
        {"New", GLViewWindow::ID_NEW, true},
        {"Open", GLViewWindow::ID_OPEN, true},
        {"Save", doc::ID_SAVE, false},
        {"Save As", doc::ID_SAVE_AS, false},
        {"Undo", doc::ID_UNDO, false},
        {"Redo", doc::ID_REDO, false},
        {"Print Image", FXGLViewer::ID_PRINT_IMAGE, false},
        {"Cut", doc::ID_CUT, false},
        {"Copy", doc::ID_COPY, false},
        {"Paste", doc::ID_PASTE, false},
        {"Perspective", FXGLViewer::ID_PERSPECTIVE, false},
        {"Parallel", FXGLViewer::ID_PARALLEL, false},
        {"Front View", FXGLViewer::ID_FRONT, false},
        {"Back View", FXGLViewer::ID_BACK, false},
        {"Left View", FXGLViewer::ID_LEFT, false},
        {"Right View", FXGLViewer::ID_RIGHT, false},
        {"Top View", FXGLViewer::ID_TOP, false},
        {"Bottom View", FXGLViewer::ID_BOTTOM, false},
        {"Reset View", FXGLViewer::ID_RESETVIEW, false},
        {"Fit View", FXGLViewer::ID_FITVIEW, false},
        {"Click to add bonds manually", doc::ID_ADD_BONDS, false},
        {"Click to remove bonds manually", doc::ID_REMOVE_BONDS, false},
        {"Boundary condition...", doc::ID_BOUNDARY_CONDITIONS, false},
        {"Run task...", doc::ID_RUN, false},
        {"Reset", doc::ID_RESET, false},
        {"Select all", doc::ID_SELECT_ALL, false},
        {"Select none", doc::ID_SELECT_NONE, false},
        {"Select invert", doc::ID_SELECT_INVERT, false},
    };
    std::vector<FXLabel*> buttons;
    int grips = 0;
    for (FXWindow* w = window->getToolBar()->getFirst(); w != nullptr; w = w->getNext()) {
        if (w->isMemberOf(FXMETACLASS(FXToolBarGrip))) ++grips;
        // FXButton and FXToggleButton do not derive from each other, but both derive from FXLabel,
        // which is why the buttons are collected under that type.
        if (w->isMemberOf(FXMETACLASS(FXButton)) || w->isMemberOf(FXMETACLASS(FXToggleButton)))
            buttons.push_back(static_cast<FXLabel*>(w));
    }
    EXPECT_EQ(grips, 9);
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (size_t i = 0; i < buttons.size(); ++i) {
        FXLabel* b = buttons[i];
        const Button& want = expected[i];
        EXPECT_EQ(str(b->getTipText()), want.tip) << i;
        EXPECT_EQ(str(b->getText()), "") << i;
        EXPECT_NE(b->getIcon(), nullptr) << i;
        EXPECT_EQ(b->getSelector(), want.id) << want.tip;
        // The casts give both branches of the condition one common type, which the compiler cannot
        // find between the two window classes by itself.
        EXPECT_EQ(b->getTarget(), want.toMainWindow ? static_cast<FXObject*>(window)
                                                    : static_cast<FXObject*>(window->getMdiClient()))
            << want.tip;
        EXPECT_EQ(enabledAfterUpdate(b), want.toMainWindow) << want.tip;
    }
    // The index follows from the table above, whose order has just been checked: 20 is the button
    // that adds bonds and 21 the one that removes them. The alternative tip belongs to the pressed
    // state of a toggle button.
    auto* addBond = static_cast<FXToggleButton*>(buttons[20]);
    EXPECT_EQ(str(addBond->getAltTipText()), "Click two atoms to add bond manually");
    EXPECT_EQ(str(static_cast<FXToggleButton*>(buttons[21])->getAltTipText()), "Click bond to remove");
    EXPECT_EQ(str(buttons[2]->getHelpText()), "Save document.");

    // A document answers its buttons: the view buttons reach its viewer.
    ASSERT_NE(openEntry("Cu.tvr"), nullptr);
    EXPECT_TRUE(enabledAfterUpdate(buttons[2]));   // Save
    EXPECT_TRUE(enabledAfterUpdate(buttons[12]));  // Front View
    EXPECT_TRUE(enabledAfterUpdate(buttons[11]));  // Parallel
    // The projection is switched away and back, so the test does not depend on the one a new
    // viewer starts with.
    fire(buttons[10]);                             // Perspective
    EXPECT_EQ(activeDocument()->getViewer()->getProjection(), FXuint(FXGLViewer::PERSPECTIVE));
    fire(buttons[11]);
    EXPECT_EQ(activeDocument()->getViewer()->getProjection(), FXuint(FXGLViewer::PARALLEL));
}

// --- Control panel and animation panel --------------------------------------

TEST_F(Panels, PanelControlsAreBuiltWithTheirRangesAndInitialStates) {
    FXWindow* client = window->getMdiClient();
    auto* ball = widget<FXRadioButton>(panel(), doc::ID_STYLE_BALL);
    auto* cross = widget<FXRadioButton>(panel(), doc::ID_STYLE_CROSS);
    auto* points = widget<FXRadioButton>(panel(), doc::ID_STYLE_POINTS);
    ASSERT_TRUE(ball && cross && points);
    EXPECT_EQ(ball->getCheck(), TRUE);
    EXPECT_EQ(cross->getCheck(), FALSE);
    EXPECT_EQ(points->getCheck(), FALSE);

    auto* size = widget<FXRealSpinner>(panel(), doc::ID_ATOM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->getValue(), 0.5);
    // Out-of-range values are set on purpose, as the spinner clamps them to its range: 5.0 becomes
    // 2.0 and -1.0 becomes 0.0. The same method shows the limits 1 and 20 of the two integer
    // spinners and 2 and 26 of the slider below.
    size->setValue(5.0);
    EXPECT_DOUBLE_EQ(size->getValue(), 2.0);
    size->setValue(-1.0);
    EXPECT_DOUBLE_EQ(size->getValue(), 0.0);
    for (FXuint id : {doc::ID_CROSS_LINE_WIDTH, doc::ID_POINT_SIZE}) {
        auto* spinner = widget<FXSpinner>(panel(), id);
        ASSERT_NE(spinner, nullptr);
        spinner->setValue(50);
        EXPECT_EQ(spinner->getValue(), 20);
        spinner->setValue(0);
        EXPECT_EQ(spinner->getValue(), 1);
    }
    ASSERT_NE(window->qualitySlider, nullptr);
    EXPECT_EQ(window->qualitySlider->getSelector(), FXuint(doc::ID_SPHERE_QUALITY));
    window->qualitySlider->setValue(100);
    EXPECT_EQ(window->qualitySlider->getValue(), 26);
    window->qualitySlider->setValue(0);
    EXPECT_EQ(window->qualitySlider->getValue(), 2);

    // Viewer controls.
    for (FXuint id : {FXGLViewer::ID_ROLL, FXGLViewer::ID_PITCH, FXGLViewer::ID_YAW, FXGLViewer::ID_ZOOM})
        EXPECT_EQ(widget<FXTextField>(panel(), id)->getTarget(), client);
    for (FXuint id : {FXGLViewer::ID_DIAL_X, FXGLViewer::ID_DIAL_Y, FXGLViewer::ID_DIAL_Z})
        EXPECT_EQ(widget<FXDial>(panel(), id)->getNotchOffset(), 900);
    for (FXuint id : {FXGLViewer::ID_BACK_COLOR, FXGLViewer::ID_TOP_COLOR, FXGLViewer::ID_BOTTOM_COLOR})
        EXPECT_NE(widget<FXColorWell>(panel(), id), nullptr);
    // Opaque only means that no transparency can be chosen for the background.
    EXPECT_TRUE(widget<FXColorWell>(panel(), FXGLViewer::ID_BACK_COLOR)->isOpaqueOnly());
    EXPECT_EQ(str(widget<FXCheckButton>(panel(), FXGLViewer::ID_FOG)->getText()), "Fog");
    EXPECT_EQ(str(widget<FXCheckButton>(panel(), doc::ID_CPK_VIEW)->getText()), "CPK view");

    // Animation panel: its widgets are known to the program, the buttons
    // grey themselves while nothing answers them.
    const AnimationWidgets& anim = appState->animationWidgets;
    ASSERT_NE(anim.frameList, nullptr);
    EXPECT_EQ(anim.frameList->getNumItems(), 0);
    EXPECT_EQ(anim.frameList->getSelector(), FXuint(doc::ID_ANIMATION_LIST));
    EXPECT_EQ(str(anim.minTemperatureField->getText()), "0");
    EXPECT_EQ(str(anim.maxTemperatureField->getText()), "1000");
    EXPECT_EQ(str(anim.delayField->getText()), "");
    EXPECT_EQ(anim.makeMpegCheck->getSelector(), FXuint(doc::ID_MAKE_MPEG));
    // The three checks share one selector, so widget() could not tell them apart; they are reached
    // through the pointers kept in the application state.
    for (FXCheckButton* c : {anim.createAviCheck, anim.showTempCheck, anim.invertColorsCheck}) {
        EXPECT_EQ(c->getSelector(), FXuint(doc::ID_ANIMATION_CHECKS));
        EXPECT_EQ(c->getCheck(), FALSE);
    }
    // The four number fields share a selector as well, hence the plural search and the comparison
    // of the count.
    EXPECT_EQ(widgets<FXTextField>(panel(), doc::ID_ANIMATION_FIELDS).size(), 4u);
    for (FXuint id : {doc::ID_ANIMATION_OPEN_FILES, doc::ID_ANIMATE, doc::ID_ANIMATION_PAUSE, doc::ID_ANIMATION_CLEAR,
                      doc::ID_ANIMATION_STOP, doc::ID_ANIMATION_RESUME}) {
        FXButton* b = widget<FXButton>(panel(), id);
        ASSERT_NE(b, nullptr);
        // No document has been opened in this test, so nothing answers the buttons and an update
        // has to grey them.
        EXPECT_FALSE(enabledAfterUpdate(b)) << id;
    }
    EXPECT_EQ(str(widget<FXButton>(panel(), doc::ID_ANIMATION_OPEN_FILES)->getText()), "Open files");
    FXTabBook* tabs = dynamic_cast<FXTabBook*>(panel()->getFirst());
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrent(1);
    // The events are needed between the change of tab and the screenshot; otherwise the new page
    // would not yet be laid out and painted.
    testsupport::processEvents();
    EXPECT_TRUE(shelltest::saveScreenshot(window, std::string(ARTIFACT_DIR) + "/animation_panel.png"));
}

TEST_F(Panels, ViewAnglesAndZoomShowRoundedNumbersThatFit) {
    GLChild* salt = openEntry("NaCl.tvr");
    ASSERT_NE(salt, nullptr);
    FXGLViewer* viewer = salt->getViewer();
    // The order matters to the lambda below: 0 to 2 are the angles, which have a common rule of
    // rounding, and 3 is the zoom.
    const FXuint ids[4] = {FXGLViewer::ID_ROLL, FXGLViewer::ID_PITCH, FXGLViewer::ID_YAW, FXGLViewer::ID_ZOOM};
    auto shown = [&](int k) {
        FXTextField* field = widget<FXTextField>(panel(), ids[k]);
        // The field fetches its text from the viewer during an update, so one is sent before each
        // reading.
        field->handle(field, FXSEL(SEL_UPDATE, 0), nullptr);
        return str(field->getText());
    };
    // A fresh view: no "-0".
    viewer->setOrientation(FXQuatf(0.0f, 0.0f, 0.0f, 1.0f));
    // An angle computed from the unit rotation can come out as a negative zero, which would be
    // printed with a sign if the field did not remove it.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(shown(k), "0") << k;

    // Long numbers show their head, rounded: whole degrees, the zoom to the
    // digits that fit in the field.
    FXQuatf turned;
    turned.setRollPitchYaw(0.6123f, -1.23456f, 2.7182818f);
    viewer->setOrientation(turned);
    viewer->setZoom(1.23456789);
    FXfloat roll = 0, pitch = 0, yaw = 0;
    // The angles are read back from the viewer instead of taken from the call above, because they
    // have been through a quaternion of floats. They are in radians: 0.6123 is about 35.08 degrees
    // and must show as 35, and -1.23456 is about -70.74 and must show as -71.
    viewer->getOrientation().getRollPitchYaw(roll, pitch, yaw);
    const double degrees[3] = {roll * RTOD, pitch * RTOD, yaw * RTOD};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(shown(k), std::to_string(int(std::lround(degrees[k])))) << k;
    // The zoom keeps five significant digits, so 1.23456789 is rounded up to 1.2346.
    EXPECT_EQ(shown(3), "1.2346");
}

// The view fields take any key (fractions, signs); Enter turns or zooms the
// view only with a number of the field's rule, and a refused text names the
// field and leaves the view and the field as they were.
TEST_F(Panels, ViewFieldsTakeAnyKeyAndRefuseOnEnterWhatIsNoNumberOfTheirRule) {
    GLChild* salt = openEntry("NaCl.tvr");
    ASSERT_NE(salt, nullptr);
    FXGLViewer* viewer = salt->getViewer();
    viewer->setOrientation(FXQuatf(0.0f, 0.0f, 0.0f, 1.0f));
    viewer->setZoom(1.0);
    // Reads the roll from the viewer itself, so the test sees what the view does and not what the
    // field claims.
    auto roll = [&] {
        FXfloat r = 0, p = 0, y = 0;
        viewer->getOrientation().getRollPitchYaw(r, p, y);
        return r * RTOD;
    };
    // One attempt to enter a value. The rows build on each other: roll and zoom are the state
    // after the row, and a refused row repeats the values of the one before it.
    struct Case {
        FXuint id;
        const char* typed;
        const char* named;  // the field the refusal names; none when taken
        double roll, zoom;  // the view afterwards
    };
    // The two fields have different rules. The angle takes a negative number such as -20 but
    // refuses a lone sign and a decimal comma; the zoom has to be above zero, so 0 and -2 are
    // refused along with text.
    const Case cases[] = {
        {FXGLViewer::ID_ROLL, "37.5", nullptr, 37.5, 1.0}, {FXGLViewer::ID_ROLL, "-", "X", 37.5, 1.0},
        {FXGLViewer::ID_ROLL, "-20", nullptr, -20, 1.0},   {FXGLViewer::ID_ROLL, "1,5", "X", -20, 1.0},
        {FXGLViewer::ID_ZOOM, "0.5", nullptr, -20, 0.5},   {FXGLViewer::ID_ZOOM, "0", "Zoom", -20, 0.5},
        {FXGLViewer::ID_ZOOM, "-2", "Zoom", -20, 0.5},     {FXGLViewer::ID_ZOOM, "big", "Zoom", -20, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FXTextField* field = widget<FXTextField>(panel(), c.id);
        ASSERT_NE(field, nullptr);
        messages.clear();
        // The update loads the current value into the field, so that the text kept in "before" is
        // the one a refusal must bring back.
        update(field);
        const std::string before = str(field->getText());
        field->setFocus();
        // Selecting the old text first makes the typed keys replace it instead of being added to
        // it.
        field->handle(field, FXSEL(SEL_COMMAND, FXTextField::ID_SELECT_ALL), nullptr);
        testsupport::typeKeys(field, c.typed);
        // This is checked before Enter: even characters that can never form a number must reach
        // the field, since refusal is left to the moment of entry.
        EXPECT_EQ(str(field->getText()), c.typed);
        testsupport::pressKey(field, KEY_Return);
        testsupport::processEvents();
        // The roll passes through a quaternion of floats and gets a wider tolerance than the zoom,
        // which is compared almost exactly.
        EXPECT_NEAR(roll(), c.roll, 1e-3);
        EXPECT_NEAR(viewer->getZoom(), c.zoom, 1e-9);
        if (c.named == nullptr) {
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(str(field->getText()), before);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title, "Error");
            // rfind() with position 0 can match at the start alone, so this asks whether the
            // message begins with the field's name and a colon. The rest of the wording is left
            // open.
            EXPECT_EQ(messages[0].text.rfind(std::string(c.named) + ": ", 0), 0u) << messages[0].text;
        }
    }

    // Leaving a changed field hands it on as Enter does.
    FXTextField* zoom = widget<FXTextField>(panel(), FXGLViewer::ID_ZOOM);
    // The refused value comes first, because it must leave the zoom at the 0.5 that the last taken
    // row above has set. Just one message is expected for it, and none for the 2 that follows.
    for (const char* typed : {"-1", "2"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        zoom->handle(zoom, FXSEL(SEL_COMMAND, FXTextField::ID_SELECT_ALL), nullptr);
        testsupport::typeKeys(zoom, typed);
        // The event is made by hand instead of moving the focus, so the result does not depend on
        // the window system granting focus. The braces set its other members to zero.
        FXEvent leave{};
        leave.type = SEL_FOCUSOUT;
        zoom->handle(zoom, FXSEL(SEL_FOCUSOUT, 0), &leave);
        testsupport::processEvents();
        const bool taken = std::string(typed) == "2";
        EXPECT_EQ(messages.size(), taken ? 0u : 1u);
        EXPECT_NEAR(viewer->getZoom(), taken ? 2.0 : 0.5, 1e-9);
    }
}

// A click on a display style marks that style only, with or without a
// document to answer it.
TEST_F(Panels, AClickOnADisplayStyleMarksThatStyleOnly) {
    auto* ball = widget<FXRadioButton>(panel(), doc::ID_STYLE_BALL);
    auto* cross = widget<FXRadioButton>(panel(), doc::ID_STYLE_CROSS);
    auto* points = widget<FXRadioButton>(panel(), doc::ID_STYLE_POINTS);
    ASSERT_TRUE(ball && cross && points);
    // Unlike fire(), this goes through the button's own mouse handling: press and release at one
    // point inside it. That is what matters here, because the marks must be right even when no
    // document answers the command.
    auto click = [](FXRadioButton* radio) {
        FXEvent event{};
        event.win_x = event.win_y = 3;
        event.code = LEFTBUTTON;
        event.type = SEL_LEFTBUTTONPRESS;
        radio->handle(radio, FXSEL(SEL_LEFTBUTTONPRESS, 0), &event);
        event.type = SEL_LEFTBUTTONRELEASE;
        radio->handle(radio, FXSEL(SEL_LEFTBUTTONRELEASE, 0), &event);
        testsupport::processEvents();
    };
    // The three marks are compared as one list, so a failure shows the whole group: two marked
    // buttons look different from a wrong single one.
    auto marked = [&] {
        return std::vector<FXbool>{ball->getCheck(), cross->getCheck(), points->getCheck()};
    };
    click(points);
    EXPECT_EQ(marked(), (std::vector<FXbool>{FALSE, FALSE, TRUE}));
    click(cross);
    EXPECT_EQ(marked(), (std::vector<FXbool>{FALSE, TRUE, FALSE}));

    GLChild* salt = openEntry("NaCl.tvr");
    ASSERT_NE(salt, nullptr);
    // Opening the document changes the marks from cross to ball without a click, since the buttons
    // take the style of the active document at their next update.
    EXPECT_EQ(marked(), (std::vector<FXbool>{TRUE, FALSE, FALSE}));  // the document's style
    click(points);
    EXPECT_EQ(salt->doc.sphereStyle, 2);
    EXPECT_EQ(marked(), (std::vector<FXbool>{FALSE, FALSE, TRUE}));
}

TEST_F(Panels, PanelCommandsReachTheActiveDocumentAndFollowIt) {
    GLChild* salt = openEntry("NaCl.tvr");
    ASSERT_NE(salt, nullptr);
    ASSERT_GT(salt->doc.atomCount, 0);
    ASSERT_EQ(salt->doc.typeCount(), 2);
    // From here on modified() tells whether a command of this test has changed the document,
    // independent of what loading did.
    salt->doc.markSaved();
    const int undoBefore = salt->doc.undoCount;

    auto* points = widget<FXRadioButton>(panel(), doc::ID_STYLE_POINTS);
    auto* ball = widget<FXRadioButton>(panel(), doc::ID_STYLE_BALL);
    auto* cross = widget<FXRadioButton>(panel(), doc::ID_STYLE_CROSS);
    auto* size = widget<FXRealSpinner>(panel(), doc::ID_ATOM_SIZE);
    auto* width = widget<FXSpinner>(panel(), doc::ID_CROSS_LINE_WIDTH);
    auto* pointSize = widget<FXSpinner>(panel(), doc::ID_POINT_SIZE);
    auto* cpk = widget<FXCheckButton>(panel(), doc::ID_CPK_VIEW);
    ASSERT_TRUE(points && ball && cross && size && width && pointSize && cpk);

    // A message from a button that is not checked changes nothing.
    fire(points, nullptr);
    EXPECT_EQ(salt->doc.sphereStyle, 0);
    EXPECT_FALSE(salt->doc.modified());
    points->setCheck(TRUE);
    fire(points, reinterpret_cast<void*>(1));
    EXPECT_EQ(salt->doc.sphereStyle, 2);
    EXPECT_TRUE(salt->doc.modified());
    // The controls learn the new style during an update. The list needs its type written out,
    // because pointers to different widget classes give no common element type.
    for (FXWindow* w : std::initializer_list<FXWindow*>{ball, cross, points, size, width, pointSize}) update(w);
    EXPECT_EQ(ball->getCheck(), FALSE);
    EXPECT_EQ(points->getCheck(), TRUE);
    // Each style has one size of its own and the others are greyed: points leave the point size
    // usable, while the crosses further down enable the atom size and the line width.
    EXPECT_FALSE(size->isEnabled());
    EXPECT_FALSE(width->isEnabled());
    EXPECT_TRUE(pointSize->isEnabled());
    pointSize->setValue(7);
    fire(pointSize);
    EXPECT_EQ(salt->doc.pointSize, 7);

    // One size for every type; the element radii follow.
    size->setValue(1.2);
    fire(size);
    // Both types must have taken the value, and the radii kept by element name have to agree with
    // them.
    for (int t = 0; t < 2; ++t) EXPECT_DOUBLE_EQ(salt->doc.typeRadii[size_t(t)], 1.2);
    EXPECT_DOUBLE_EQ(salt->doc.elementRadius("Na"), 1.2);
    EXPECT_DOUBLE_EQ(salt->doc.elementRadius("Cl"), 1.2);

    cpk->setCheck(TRUE);
    fire(cpk);
    EXPECT_EQ(salt->doc.cpkSpheres, 1);
    testsupport::processEvents();
    // The quality changes the spheres in place: the scene is not rebuilt.
    ASSERT_GT(salt->atomBatch->spheres.size(), 0u);
    // sceneBuilds() is read before the change and compared after it. The slider must reach the
    // document's value and the finished batch alike, without this count going up.
    const int builds = salt->sceneBuilds();
    window->qualitySlider->setValue(20);
    fire(window->qualitySlider);
    testsupport::processEvents();
    EXPECT_EQ(salt->doc.sphereSlices, 20);
    EXPECT_EQ(salt->sceneBuilds(), builds);
    EXPECT_EQ(salt->atomBatch->slices, 20);
    EXPECT_EQ(salt->doc.undoCount, undoBefore);  // none of these takes a snapshot

    // A second document with its own state: the panel follows the active one.
    GLChild* copper = openEntry("Cu.tvr");
    ASSERT_NE(copper, nullptr);
    ASSERT_NE(copper, salt);
    // The style is set in the document and not through the panel, so the cross button can become
    // marked just by asking the document that is now active.
    copper->doc.sphereStyle = 1;
    for (FXWindow* w : std::initializer_list<FXWindow*>{ball, cross, points, size, width, pointSize, cpk,
                                                        window->qualitySlider})
        update(w);
    EXPECT_EQ(cross->getCheck(), TRUE);
    EXPECT_EQ(points->getCheck(), FALSE);
    EXPECT_TRUE(size->isEnabled());
    EXPECT_TRUE(width->isEnabled());
    EXPECT_FALSE(pointSize->isEnabled());
    EXPECT_EQ(cpk->getCheck(), FALSE);
    EXPECT_EQ(window->qualitySlider->getValue(), copper->doc.sphereSlices);

    // Going back shows that the values belong to the documents: points, CPK view and the quality
    // of 20 were set on the first one and must return, although the panel has shown other values
    // since.
    window->getMdiClient()->setActiveChild(salt, TRUE);
    for (FXWindow* w : std::initializer_list<FXWindow*>{points, cpk, window->qualitySlider}) update(w);
    EXPECT_EQ(points->getCheck(), TRUE);
    EXPECT_EQ(cpk->getCheck(), TRUE);
    EXPECT_EQ(window->qualitySlider->getValue(), 20);
}

// --- Display settings dialog -----------------------------------------------

class DisplayDialog : public Panels {
protected:
    void SetUp() override {
        Panels::SetUp();
        // A skip in the base SetUp() just returns from that function, so the rest would still run.
        // Without this line the fixture would go on to use a main window that may not exist.
        if (IsSkipped()) return;
        document = openEntry("NaCl.tvr");
        ASSERT_NE(document, nullptr);
        document->doc.markSaved();
        // A known starting point: the contour test later switches to Lattice and expects the
        // document to count as modified, which needs a mode that is different beforehand.
        document->doc.cellBoxMode = CellBoxMode::Hidden;
    }
    // Goes through the menu command, where 1 means that the command was handled. The dialog
    // belongs to the document and is taken from there after the events have been processed.
    DisplayParametersDialog* open() {
        EXPECT_EQ(documentCommand(doc::ID_DISPLAY_SETTINGS), 1);
        testsupport::processEvents();
        return document->getDisplayDialog();
    }
    GLChild* document = nullptr;
};

TEST_F(DisplayDialog, OpensOncePerDocumentAndShowsItsState) {
    FXMenuCommand* item = nullptr;
    // The item is looked up by id in pane 3, the Display menu, so its place among the entries does
    // not matter.
    for (FXWindow* w = window->getMenuPane(3)->getFirst(); w != nullptr; w = w->getNext())
        if (w->getSelector() == FXuint(doc::ID_DISPLAY_SETTINGS)) item = static_cast<FXMenuCommand*>(w);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(enabledAfterUpdate(item));

    DisplayParametersDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->shown());
    EXPECT_EQ(str(dialog->getTitle()), "Display Parameters");
    EXPECT_EQ(document->doc.dialogActive, 1);
    EXPECT_EQ(document->doc.openDialogFlags.display, 1);
    // While the dialog is open its own menu item is greyed; this is what keeps it to one dialog
    // for each document.
    EXPECT_FALSE(enabledAfterUpdate(item));

    MyTable* table = dialog->typeTable;
    ASSERT_EQ(table->getNumRows(), 2);
    ASSERT_EQ(table->getNumColumns(), 3);
    EXPECT_EQ(str(table->getColumnText(1)), "Color");
    EXPECT_EQ(str(table->getRowText(1)), "2");
    // The row header is as wide as its numbers, not a blank band.
    testsupport::processEvents();
    // The header's width is compared with half of the first column, so the check does not depend
    // on the font. The events before it let the table finish its layout.
    EXPECT_LT(table->getRowHeader()->getWidth(), table->getColumnWidth(0) / 2);
    EXPECT_GT(table->getRowHeader()->getWidth(), 0);
    EXPECT_EQ(str(table->getItemText(0, 0)), document->doc.typeNames[0]);
    // The colour is kept in the table item itself, not as text, so the cell is read through its
    // own item class. Row and column count from 0: this is type 2, column "Color".
    EXPECT_EQ(static_cast<MyTableItem*>(table->getItem(1, 1))->color, document->doc.typeColors[1]);
    EXPECT_EQ(table->getCurrentRow(), 0);
    EXPECT_EQ(dialog->qualitySlider->getValue(), document->doc.sphereSlices);
    EXPECT_EQ(str(dialog->bondMaxField->getText()), "1.1");
    EXPECT_EQ(str(dialog->bondMinField->getText()), "0.6");
    EXPECT_TRUE(shelltest::saveScreenshot(dialog, std::string(ARTIFACT_DIR) + "/display_dialog.png"));

    // The document window will not close while the dialog is open.
    document->handle(document, FXSEL(SEL_COMMAND, doc::ID_CLOSE), nullptr);
    // The refusal must be both told and effective: a message has been recorded, and the document
    // is still the active one.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Please close all dialogs.");
    EXPECT_EQ(activeDocument(), document);

    // The close box hides it through the dialog's own hide.
    dialog->handle(dialog, FXSEL(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr);
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(document->doc.dialogActive, 0);
    EXPECT_EQ(document->doc.openDialogFlags.display, 0);
    // The item recovers as soon as the dialog is hidden, because the flags in the document have
    // been reset.
    EXPECT_TRUE(enabledAfterUpdate(item));

    // Without atoms the command is greyed.
    command(GLViewWindow::ID_NEW);
    testsupport::processEvents();
    EXPECT_FALSE(enabledAfterUpdate(item));
}

TEST_F(DisplayDialog, RadiusAndColourRoundTripThroughTheModalDialogsWithOneSnapshot) {
    DisplayParametersDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // The number is read after the dialog has opened, so a later increase by one shows that the
    // first change takes the snapshot and not the opening.
    const int undoBefore = document->doc.undoCount;
    MyTable* table = dialog->typeTable;

    // "Size" of row 2: the input dialog shows the cell and takes the answer.
    std::vector<std::string> captions;
    // The handler takes the place of the user: it is called with the box that would run modally,
    // and its result counts as the box's result, 1 for accept and 0 for cancel.
    setModalDialogHandler([&](FXDialogBox& box, FXuint) -> FXuint {
        captions.push_back(str(box.getTitle()));
        auto* input = dynamic_cast<FXInputDialog*>(&box);
        EXPECT_NE(input, nullptr);
        if (input == nullptr) return 0;
        // The box must start from the text of the clicked cell before the answer replaces it.
        EXPECT_EQ(str(input->getText()), str(table->getItemText(1, 2)));
        input->setText("1.75");
        return 1;
    });
    // The click carries no position here, so the current item decides which cell is meant. Column
    // 2 asks for a radius and column 1 for a colour.
    table->setCurrentItem(1, 2);
    fire(table, nullptr, SEL_CLICKED);
    ASSERT_EQ(captions, std::vector<std::string>{"Input new atom radius"});
    EXPECT_EQ(str(table->getItemText(1, 2)), "1.75");
    EXPECT_DOUBLE_EQ(document->doc.typeRadii[1], 1.75);
    EXPECT_DOUBLE_EQ(document->doc.elementRadius(document->doc.typeNames[1]), 1.75);
    EXPECT_TRUE(document->doc.modified());
    EXPECT_EQ(document->doc.undoCount, undoBefore + 1);

    // A text without a number changes nothing.
    setModalDialogHandler([&](FXDialogBox& box, FXuint) -> FXuint {
        static_cast<FXInputDialog&>(box).setText("");
        // The box is accepted, not cancelled, so it is the empty text alone that has to stop the
        // change.
        return 1;
    });
    fire(table, nullptr, SEL_CLICKED);
    EXPECT_DOUBLE_EQ(document->doc.typeRadii[1], 1.75);
    EXPECT_EQ(str(table->getItemText(1, 2)), "1.75");

    // "Color": every colour picked while the chooser is open shows at once;
    // cancelling brings back the colours from before.
    const Color before0 = document->doc.typeColors[0];
    const Color before1 = document->doc.typeColors[1];
    const FXColor dragged = FXRGB(10, 200, 30);
    setModalDialogHandler([&](FXDialogBox& box, FXuint) -> FXuint {
        EXPECT_EQ(str(box.getTitle()), "Choose color");
        // The chooser reports each colour picked on the way with SEL_CHANGED to its target, the
        // colour being packed into the data pointer. The handler sends the same message, then
        // checks the document while the box is still open.
        box.getTarget()->handle(&box, FXSEL(SEL_CHANGED, box.getSelector()), reinterpret_cast<void*>(FXuval(dragged)));
        EXPECT_EQ(document->doc.typeColors[0], dragged);
        return 0;
    });
    table->setCurrentItem(0, 1);
    fire(table, nullptr, SEL_CLICKED);
    EXPECT_EQ(document->doc.typeColors[0], before0);
    EXPECT_EQ(document->doc.typeColors[1], before1);

    const FXColor chosen = FXRGB(250, 20, 90);
    setModalDialogHandler([&](FXDialogBox& box, FXuint) -> FXuint {
        static_cast<FXColorDialog&>(box).setRGBA(chosen);
        return 1;
    });
    // The current cell is still row 0, column 1, so the same click opens the chooser again, this
    // time with the new handler.
    fire(table, nullptr, SEL_CLICKED);
    EXPECT_EQ(document->doc.typeColors[0], chosen);
    EXPECT_EQ(static_cast<MyTableItem*>(table->getItem(0, 1))->color, chosen);
    EXPECT_EQ(document->doc.elementColor(document->doc.typeNames[0]), chosen);
    // The radius, the cancelled colour and the accepted one have together added a single undo
    // step: one opening of the dialog counts as one change for the user.
    EXPECT_EQ(document->doc.undoCount, undoBefore + 1);  // still the one snapshot

    // "Make same size" copies the current row's size.
    table->setCurrentItem(1, 2);
    fire(widgets<FXButton>(dialog, DisplayParametersDialog::ID_SAME_SIZE).front());
    EXPECT_DOUBLE_EQ(document->doc.typeRadii[0], 1.75);
    EXPECT_EQ(str(table->getItemText(0, 2)), "1.75");

    // Close keeps the colours; the next opening takes a new snapshot.
    fire(widgets<FXButton>(dialog, DisplayParametersDialog::ID_CLOSE).front());
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(document->doc.dialogActive, 0);
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->qualitySlider->setValue(8);
    fire(dialog->qualitySlider);
    EXPECT_EQ(document->doc.sphereSlices, 8);
    // The second opening has made one change, the quality, and so added the second step.
    EXPECT_EQ(document->doc.undoCount, undoBefore + 2);
}

// Looking at the settings changes nothing: Close marks the document only
// when something was changed, also by the controls that mark nothing at once
// (the colour wells).
TEST_F(DisplayDialog, CloseMarksTheDocumentOnlyWhenSomethingChanged) {
    DisplayParametersDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // The data is the index of the tab. Changing pages is the whole action of this first part, and
    // it must not count as a change when the dialog is closed.
    fire(widgets<FXTabBook>(dialog, DisplayParametersDialog::ID_TABS).front(), reinterpret_cast<void*>(FXival(2)));
    fire(widgets<FXButton>(dialog, DisplayParametersDialog::ID_CLOSE).front());
    EXPECT_FALSE(dialog->shown());
    EXPECT_FALSE(document->doc.modified());

    // Each case changes one control that does not mark the document at once. The function receives
    // the dialog as a parameter, because each round opens it anew.
    struct Case {
        const char* what;
        std::function<void(DisplayParametersDialog*)> change;
    };
    const Case cases[] = {
        {"box colour",
         [](DisplayParametersDialog* d) {
             d->boxColorWell->setRGBA(FXRGB(1, 2, 3));
             fire(d->boxColorWell);
         }},
        {"background",
         [](DisplayParametersDialog* d) {
             d->backgroundWell->setRGBA(FXRGB(0, 0, 80));
             fire(d->backgroundWell);
         }},
    };
    for (const Case& c : cases) {
        // The previous round has left the document modified, so the mark is cleared before each
        // opening.
        document->doc.markSaved();
        dialog = open();
        ASSERT_NE(dialog, nullptr);
        c.change(dialog);
        // The document is still unmarked after the change itself; the mark appears with Close,
        // which finds the difference.
        EXPECT_FALSE(document->doc.modified()) << c.what;
        fire(widgets<FXButton>(dialog, DisplayParametersDialog::ID_CLOSE).front());
        EXPECT_TRUE(document->doc.modified()) << c.what;
    }
}

// Bonds of a large structure: the status line says what runs, a progress
// dialog offers Cancel, and Cancel leaves the bonds and the undo history as
// they were.
TEST_F(DisplayDialog, CancelledBondsLeaveTheDocumentAsItWas) {
    DisplayParametersDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    DocumentData& d = document->doc;
    uint32_t n = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            for (int k = 0; k < 40; ++k) d.setAtom(n++, 2.8 * i, 2.8 * j, 2.8 * k, 1 + (i + j + k) % 2, 0, 0);
    d.atomCount = int(n);
    // One bond made by hand, between the atoms 0 and 1. It is the mark by which the old list is
    // recognised after the cancelled build.
    d.bondFirst.setAtGrow(0, 0);
    d.bondSecond.setAtGrow(0, 1);
    d.bondCount = 1;
    const int undoBefore = d.undoCount;

    std::vector<std::string> statusTexts;
    int updates = 0;
    // Called while the work is running, with the progress dialog on screen. It notes the status
    // text at that moment and then presses Cancel through the dialog's own command.
    setProgressDialogHandler([&](FXProgressDialog& progress) {
        ++updates;
        EXPECT_TRUE(progress.shown());
        statusTexts.push_back(str(window->getStatusBar()->getStatusLine()->getNormalText()));
        progress.handle(&progress, FXSEL(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr);
    });
    fire(widgets<FXButton>(dialog, DisplayParametersDialog::ID_BUILD_BONDS).front());
    // The handler refers to local variables of this test, so it must be removed before they go out
    // of scope.
    setProgressDialogHandler(nullptr);

    // A single call shows that the work stopped at the first Cancel and did not go on to report
    // further progress.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(statusTexts, std::vector<std::string>{"Building bonds..."});
    EXPECT_EQ(d.bondCount, 1);
    EXPECT_EQ(d.bondFirst[0], 0);
    EXPECT_EQ(d.bondSecond[0], 1);
    EXPECT_EQ(d.undoCount, undoBefore);
    // The view of the 64,000 atoms is drawn again once the work has ended,
    // a timer later, and on a busy machine under "Drawing the view...": the
    // status line says "Ready." once the loop has been idle after it.
    std::string status;
    // Polls instead of waiting for a fixed time. The first round does not sleep; with 20 ms before
    // each of the others the pauses add up to about two seconds at most, and the loop ends as soon
    // as the text is right.
    for (int round = 0; round < 100 && status != "Ready."; ++round) {
        if (round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        testsupport::processEvents();
        status = str(window->getStatusBar()->getStatusLine()->getNormalText());
    }
    EXPECT_EQ(status, "Ready.");
}

TEST_F(DisplayDialog, BondAndMiscControlsActOnTheDocumentAndItsViewer) {
    DisplayParametersDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const int undoBefore = document->doc.undoCount;
    FXButton* build = widgets<FXButton>(dialog, DisplayParametersDialog::ID_BUILD_BONDS).front();

    // "Build" follows "Auto rebuild"; the bond colour well follows "Auto bond colors".
    dialog->autoRebuildCheck->setCheck(FALSE);
    fire(dialog->autoRebuildCheck);
    EXPECT_EQ(document->doc.autoBonds, 0);
    // With automatic bonds switched off the Build button has to be greyed; switching them on again
    // enables it, which the rest of the test needs.
    EXPECT_FALSE(enabledAfterUpdate(build));
    dialog->autoRebuildCheck->setCheck(TRUE);
    fire(dialog->autoRebuildCheck);
    EXPECT_TRUE(enabledAfterUpdate(build));
    dialog->autoBondColorsCheck->setCheck(TRUE);
    fire(dialog->autoBondColorsCheck);
    EXPECT_FALSE(enabledAfterUpdate(dialog->bondColorWell));
    dialog->autoBondColorsCheck->setCheck(FALSE);
    fire(dialog->autoBondColorsCheck);
    EXPECT_TRUE(enabledAfterUpdate(dialog->bondColorWell));

    // Factors take a number; an empty field changes nothing.
    dialog->bondMaxField->setText("1.3");
    fire(dialog->bondMaxField);
    EXPECT_DOUBLE_EQ(document->doc.bondMax, 1.3);
    // The empty text is handed on like a number, but the document must keep the 0.6 it had.
    dialog->bondMinField->setText("");
    fire(dialog->bondMinField);
    EXPECT_DOUBLE_EQ(document->doc.bondMin, 0.6);
    EXPECT_EQ(document->doc.undoCount, undoBefore);  // neither takes a snapshot

    // Build with bonds hidden: the list changes, the snapshot holds the old one.
    document->doc.bondCount = 0;
    dialog->showBondsCheck->setCheck(FALSE);
    fire(dialog->showBondsCheck);
    fire(build);
    EXPECT_GT(document->doc.bondCount, 0);
    EXPECT_EQ(document->doc.undoCount, undoBefore + 1);

    // Projection changes the view but not the modified mark.
    document->doc.markSaved();
    dialog->perspectiveRadio->setCheck(TRUE);
    fire(dialog->perspectiveRadio);
    EXPECT_EQ(document->doc.parallelProjection, 0);
    EXPECT_EQ(dialog->orthogonalRadio->getCheck(), FALSE);
    EXPECT_EQ(document->getViewer()->getProjection(), FXuint(FXGLViewer::PERSPECTIVE));
    EXPECT_FALSE(document->doc.modified());

    // Contour: one of three.
    fire(dialog->latticeRadio);
    EXPECT_EQ(document->doc.cellBoxMode, CellBoxMode::Lattice);
    EXPECT_EQ(dialog->hideRadio->getCheck(), FALSE);
    EXPECT_EQ(dialog->latticeRadio->getCheck(), TRUE);
    EXPECT_TRUE(document->doc.modified());

    // "Background:" sets both ends of the gradient; Close stores them.
    const FXColor back = FXRGB(0, 0, 80);
    dialog->backgroundWell->setRGBA(back);
    // SEL_CHANGED is what a well sends while a colour is being picked, so both gradient wells and
    // the viewer must follow before the choice is final.
    fire(dialog->backgroundWell, reinterpret_cast<void*>(FXuval(back)), SEL_CHANGED);
    EXPECT_EQ(dialog->topBackWell->getRGBA(), back);
    EXPECT_EQ(dialog->bottomBackWell->getRGBA(), back);
    // The viewer keeps two background colours. FALSE asks for the top and TRUE for the bottom, as
    // the change of the top alone shows further down.
    EXPECT_EQ(FXColor(document->getViewer()->getBackgroundColor(FALSE)), back);
    EXPECT_EQ(FXColor(document->getViewer()->getBackgroundColor(TRUE)), back);
    const FXColor top = FXRGB(200, 0, 0);
    dialog->topBackWell->setRGBA(top);
    fire(dialog->topBackWell, reinterpret_cast<void*>(FXuval(top)));
    EXPECT_EQ(FXColor(document->getViewer()->getBackgroundColor(FALSE)), top);
    // The bottom must keep the common colour when the top is set by itself.
    EXPECT_EQ(FXColor(document->getViewer()->getBackgroundColor(TRUE)), back);

    // The selection colour is stored without a rebuild when nothing is selected.
    const FXColor selection = FXRGB(1, 2, 3);
    dialog->selectionColorWell->setRGBA(selection);
    fire(dialog->selectionColorWell);
    EXPECT_EQ(document->doc.selectionColor, selection);

    // Help opens the page of the current tab.
    fire(widgets<FXTabBook>(dialog, DisplayParametersDialog::ID_TABS).front(), reinterpret_cast<void*>(FXival(1)));
    fire(widgets<FXButton>(dialog, DisplayParametersDialog::ID_HELP).front());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::string(PROGRAM_DIR) + "/help/bondtab.htm");

    fire(widgets<FXButton>(dialog, DisplayParametersDialog::ID_CLOSE).front());
    // Until now the colours were in the viewer; Close has to bring the two ends and the plain
    // background colour into the document.
    EXPECT_EQ(document->doc.backgroundTop, top);
    EXPECT_EQ(document->doc.backgroundBottom, back);
    EXPECT_EQ(document->doc.backgroundColor, back);
    EXPECT_EQ(document->doc.openDialogFlags.display, 0);
}

// --- Structure database window ----------------------------------------------

class DatabaseWindow : public Panels {
protected:
    // Sends the menu command and returns the window it opened. databaseWindow refers to the latest
    // one, so a caller that needs an earlier window has to keep its pointer.
    SearchStructure* openWindow() {
        EXPECT_EQ(command(GLViewWindow::ID_DATABASE), 1);
        testsupport::processEvents();
        return window->databaseWindow;
    }
    // Collects one column from top to bottom, so that a whole result, order included, can be
    // compared at once. The tests use column 0 and column 2, the file name.
    static std::vector<std::string> column(SearchStructure* w, int c) {
        std::vector<std::string> cells;
        for (FXint r = 0; r < w->results->getNumRows(); ++r) cells.push_back(str(w->results->getItemText(r, c)));
        return cells;
    }
    // Puts the text in the field and sends the search command directly to the window. The rows can
    // be read right after the call, without processing events.
    static void search(SearchStructure* w, const char* text) {
        w->searchField->setText(text);
        w->handle(w, FXSEL(SEL_COMMAND, SearchStructure::ID_SEARCH), nullptr);
    }
};

// Names are shown whole, beside a row header no wider than its numbers.
TEST_F(DatabaseWindow, ColumnsFitTheirTextsAndTheRowHeaderItsNumbers) {
    SearchStructure* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->handle(w, FXSEL(SEL_COMMAND, SearchStructure::ID_NAME_MODE), nullptr);
    search(w, "Silicon");
    testsupport::processEvents();
    FXTable* table = w->results;
    // At least three rows are needed, so that the loops below compare real texts and not an empty
    // table.
    ASSERT_GE(table->getNumRows(), 3);
    const FXFont* font = table->getFont();
    for (FXint r = 0; r < table->getNumRows(); ++r)
        for (FXint c = 0; c < 3; ++c)
            EXPECT_LT(font->getTextWidth(table->getItemText(r, c)), table->getColumnWidth(c))
                << str(table->getItemText(r, c));
    const FXFont* numbers = table->getRowHeader()->getFont();
    // The row count is the last number in the header and has the most digits, so a header wider
    // than it has room for the others. The fixed limit of 60 catches the opposite case, a
    // needlessly wide band.
    EXPECT_GT(table->getRowHeaderWidth(), numbers->getTextWidth(FXStringVal(table->getNumRows())));
    EXPECT_LT(table->getRowHeaderWidth(), 60);
}

TEST_F(DatabaseWindow, ListsTheShippedCrystalsAndOpensOneAsANewDocument) {
    SearchStructure* w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->shown());
    EXPECT_EQ(str(w->getTitle()), "Search structure");
    EXPECT_EQ(w->results->getNumColumns(), 3);
    EXPECT_EQ(w->results->getNumRows(), 0);
    EXPECT_EQ(str(w->results->getColumnText(2)), "File name");
    EXPECT_EQ(str(w->prompt->getText()), "Structure contains following elements");

    search(w, "Cl");
    testsupport::processEvents();
    EXPECT_TRUE(shelltest::saveScreenshot(w, std::string(ARTIFACT_DIR) + "/database_window.png"));
    // A structure with further elements matches too, as long as it contains chlorine. With the
    // check for these elements alone set below, "Na Cl" leaves a single one; the elements are
    // separated by a space.
    EXPECT_EQ(column(w, 0), (std::vector<std::string>{"NaCl", "KCl", "CsCl"}));
    EXPECT_EQ(str(w->results->getRowText(2)), "3");
    w->onlyTheseElements->setCheck(TRUE);
    search(w, "Na Cl");
    EXPECT_EQ(column(w, 2), std::vector<std::string>{"NaCl.tvr"});

    // Name mode: the check is greyed but keeps its state.
    w->handle(w, FXSEL(SEL_COMMAND, SearchStructure::ID_NAME_MODE), nullptr);
    EXPECT_FALSE(w->onlyTheseElements->isEnabled());
    // The state has to survive the change of mode, so that the user finds it again on returning to
    // the formula search.
    EXPECT_EQ(w->onlyTheseElements->getCheck(), TRUE);
    EXPECT_EQ(w->formulaMode->getCheck(), FALSE);
    EXPECT_EQ(str(w->prompt->getText()), "Input structure name or part of structure name");
    search(w, "SODIUM");
    // The letter case of the input does not matter, and part of a name is enough: both sodium and
    // its chloride are found.
    EXPECT_EQ(column(w, 2), (std::vector<std::string>{"Na.tvr", "NaCl.tvr"}));

    // Open the current row: a new document window with the entry.
    const size_t before = documents().size();
    // Row 1 of the result above is NaCl.tvr. The open command has no parameter of its own and goes
    // by the current row.
    w->results->setCurrentItem(1, 0);
    w->handle(w, FXSEL(SEL_COMMAND, SearchStructure::ID_OPEN), nullptr);
    testsupport::processEvents();
    ASSERT_EQ(documents().size(), before + 1);
    EXPECT_EQ(str(window->openedPath), entry("NaCl.tvr"));
    GLChild* opened = activeDocument();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(str(opened->getTitle()), "NaCl");
    // The cubic cell of rock salt holds four atoms of sodium and four of chlorine, so the count
    // shows that the whole entry has been read.
    EXPECT_EQ(opened->doc.atomCount, 8);
    EXPECT_TRUE(w->shown());

    // Double-click selects and opens; a click only selects.
    w->results->setCurrentItem(0, 1);
    // The table is the sender and passes no position, so the current item, row 0, is the one
    // clicked. The number of documents must stay the same until the double-click.
    w->results->getTarget()->handle(w->results, FXSEL(SEL_CLICKED, SearchStructure::ID_RESULTS), nullptr);
    EXPECT_TRUE(w->results->isRowSelected(0));
    EXPECT_EQ(documents().size(), before + 1);
    w->results->getTarget()->handle(w->results, FXSEL(SEL_DOUBLECLICKED, SearchStructure::ID_RESULTS), nullptr);
    testsupport::processEvents();
    EXPECT_EQ(documents().size(), before + 2);
    EXPECT_EQ(str(window->openedPath), entry("Na.tvr"));
}

// The window is modeless: a second Database command opens a further one and
// leaves the first as the user left it.
TEST_F(DatabaseWindow, EachCommandOpensAFurtherWindow) {
    SearchStructure* first = openWindow();
    ASSERT_NE(first, nullptr);
    search(first, "Cl");
    SearchStructure* second = openWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->shown());
    EXPECT_TRUE(second->shown());
    // The rows of the first window are still there after the second has opened with none, so each
    // window holds its own result.
    EXPECT_EQ(column(first, 0), (std::vector<std::string>{"NaCl", "KCl", "CsCl"}));
    EXPECT_EQ(second->results->getNumRows(), 0);
    EXPECT_EQ(window->databaseWindows.size(), 2u);

    // A closed one is not kept.
    first->hide();
    openWindow();
    // The closed window has been dropped from the list by the time the third is opened. The second
    // moves to the front and the new one stands behind it, which gives two again and not three.
    EXPECT_EQ(window->databaseWindows.size(), 2u);
    EXPECT_EQ(window->databaseWindows.front(), second);
}

TEST_F(DatabaseWindow, FailedSearchesReportAndKeepThePreviousRows) {
    SearchStructure* w = openWindow();
    ASSERT_NE(w, nullptr);
    search(w, "O");
    // Kept for comparison with the table after each of the two failures below. ZnS is checked as
    // the counterpart: it has zinc in common with ZnO but contains no oxygen.
    const std::vector<std::string> oxides = column(w, 0);
    EXPECT_NE(std::find(oxides.begin(), oxides.end(), "SiO2"), oxides.end());
    EXPECT_NE(std::find(oxides.begin(), oxides.end(), "ZnO"), oxides.end());
    EXPECT_EQ(std::find(oxides.begin(), oxides.end(), "ZnS"), oxides.end());

    search(w, "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);
    // The message for the empty input is a hint and no error, hence the different icon and the
    // empty title.
    EXPECT_EQ(messages[0].title, "");
    EXPECT_EQ(messages[0].text, "The search string is empty.");
    EXPECT_EQ(column(w, 0), oxides);

    testsupport::TempDir empty;
    // Points the program at a folder without a database. The search has to read the folder from
    // the session each time; had it kept the file from the first search, the failure could not
    // occur.
    appState->session.programFolder = empty.path() + "/";
    search(w, "O");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].icon, MessageIcon::Error);
    EXPECT_EQ(messages[1].title, "Error");
    EXPECT_EQ(messages[1].text, "Database.txt file not found.");
    // The earlier rows must outlive this failure as well, so the table may be cleared just when a
    // search has succeeded.
    EXPECT_EQ(column(w, 0), oxides);

    // Help opens the window's page.
    w->handle(w, FXSEL(SEL_COMMAND, SearchStructure::ID_HELP), nullptr);
    ASSERT_EQ(opened.size(), 1u);
    // The help path follows the session's folder too, which is now the temporary one.
    EXPECT_EQ(opened[0], empty.path() + "/help/databasedlg.htm");
}

}  // namespace
