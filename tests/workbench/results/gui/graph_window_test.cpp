// The graph window: its layout and legend, the drawing with automatic and
// fixed axes, the axis, line and mean dialogs (answered through the
// modal-dialog seam), presses, drags and right presses on the picture, the
// title editors, the export of the data and the saving of the picture.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "results/gui/graph_dialogs.h"
#include "results/result_graphs.h"
#include "workbench/results/gui/results_fixture.h"
#include "shell/gui/app_state.h"
#include "workbench/shell/gui/shell_fixture.h"

using namespace FX;
using resultstest::ResultsTest;

namespace {

// Fixture for tests that open a graph window, feed it curves and then act as the user. Mouse and
// button messages go straight to the window's handler, and a dialog that opens on the way is
// answered by the next function queued in modalAnswers, so the answer must be queued before the
// message is sent.
class GraphWindowTest : public ResultsTest {
protected:
    // The windows are children of the harness window, so they are deleted while it still exists.
    // Left to the destructor of the member, they would go after the base class has torn down.
    void TearDown() override {
        owned.clear();  // before their owner goes
        ResultsTest::TearDown();
    }
    // Returns a shown window with its three titles set. The fixture keeps ownership, so the
    // pointer holds until TearDown and a test must not delete it.
    GraphWindow* open(int legend, const char* caption = "Test Graph") {
        GraphWindow* graph = new GraphWindow(harness->window(), legend, appSessionSettings());
        graph->create();
        // The qualified call sets the caption of the top-level window; the plain setTitle below
        // sets the heading drawn in the picture. The two texts are independent.
        graph->FXTopWindow::setTitle(caption);
        graph->show(PLACEMENT_SCREEN);
        graph->setTitle("Title of the graph");
        graph->setXTitle("time (ps)");
        graph->setYTitle("Energy (eV/atom)");
        // Pending events are handled here so that the layout has settled before a test reads sizes
        // or positions.
        testsupport::processEvents();
        owned.emplace_back(graph);
        return graph;
    }
    // The number of points is taken from x, so y must hold at least as many values.
    static void addLine(GraphWindow* graph, std::vector<double> x, std::vector<double> y, FXColor color) {
        graph->addCurve(x.data(), y.data(), int(x.size()), color);
    }
    // A mouse message on the picture at image pixel (x, y).
    static long mouse(GraphWindow* graph, FXSelType type, int x, int y, FXuint state = 0) {
        FXEvent event{};
        // Event positions count from the outer edge of the frame, while the picture starts inside
        // its border. With a border of 2, image pixel 100 is sent as 102.
        const int border = graph->imageFrame->getBorderWidth();
        event.win_x = FXshort(x + border);
        event.win_y = FXshort(y + border);
        event.state = state;
        // The handler runs inside this call, so a dialog opened by a press has been answered by
        // the time it returns.
        return graph->handle(graph->imageFrame, FXSEL(type, GraphWindow::ID_CANVAS), &event);
    }
    // The image pixel of a data point.
    static void pixelOf(const GraphWindow* graph, double x, double y, int& px, int& py) {
        // Linear map from the axis ranges to the plot rectangle, with y turned over because pixel
        // rows grow downwards. On an axis from 0 to 100 and a plot 300 pixels high, y = 20 lands
        // at plotTop + 240. The cast drops the fraction, so the result can be up to a pixel off,
        // and an axis whose min equals its max would divide by zero.
        const GraphAxis& xa = graph->data.xAxis;
        const GraphAxis& ya = graph->data.yAxis;
        px = int(graph->plotLeft + (x - xa.min) * graph->plotWidth / (xa.max - xa.min));
        py = int(graph->plotTop + graph->plotHeight - (y - ya.min) * graph->plotHeight / (ya.max - ya.min));
    }
    // Sends the command a button would send, without a sender or data. It returns after any dialog
    // the command opens has been answered.
    static long button(GraphWindow* graph, FXuint id) {
        return graph->handle(nullptr, FXSEL(SEL_COMMAND, id), nullptr);
    }
    // Counts the pixels of one colour in the columns from x0 up to, but not including, x1, over
    // the full height. The mask drops the alpha byte, so that colours differing in alpha alone
    // still match.
    static int countPixels(GraphWindow* graph, FXColor color, int x0, int x1) {
        // getPixel reads the copy in client memory, so what was drawn on the server side has to be
        // fetched first.
        graph->image->restore();
        int n = 0;
        for (int y = 0; y < graph->image->getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                if ((graph->image->getPixel(x, y) & FXRGBA(255, 255, 255, 0)) == (color & FXRGBA(255, 255, 255, 0))) ++n;
        return n;
    }

    // Cleared in TearDown, ahead of the harness window.
    std::vector<std::unique_ptr<GraphWindow>> owned;
    testsupport::TempDir dir;
};

// Turns an FXString into a std::string, so that the checks compare contents and a failure prints
// readable text.
std::string text(const FXString& s) { return s.text(); }

}  // namespace

TEST_F(GraphWindowTest, TheWindowShowsItsButtonsLegendAndCurves) {
    GraphWindow* graph = open(LEGEND_STRESS, "Stresses Graph");
    const std::vector<double> t{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<double> p, sx, sy, sz;
    // The series run apart, p rising to 0.2 while sy falls to -0.3, so that no curve is hidden
    // under the others and each keeps enough pixels to be counted.
    for (double v : t) {
        p.push_back(0.02 * v);
        sx.push_back(0.05 * std::sin(v));
        sy.push_back(-0.03 * v);
        sz.push_back(0.04 * std::cos(v));
    }
    addLine(graph, t, p, FXRGB(128, 0, 128));
    addLine(graph, t, sx, FXRGB(255, 0, 0));
    addLine(graph, t, sy, FXRGB(0, 255, 0));
    addLine(graph, t, sz, FXRGB(0, 0, 255));
    testsupport::processEvents();

    EXPECT_EQ(text(graph->getTitle()), "Stresses Graph");
    EXPECT_EQ(text(graph->title), "Title of the graph");
    std::vector<std::string> buttons;
    // The cast skips children that are not buttons. The list follows the order of the children, so
    // the check below fixes the order of the buttons as well as their labels.
    for (FXWindow* w = graph->buttonFrame->getFirst(); w != nullptr; w = w->getNext())
        if (auto* b = dynamic_cast<FXButton*>(w)) buttons.push_back(text(b->getText()));
    EXPECT_EQ(buttons, (std::vector<std::string>{"Close", "X Scale", "Y Scale", "Export", "Save image", "Title",
                                                 "X Title", "Y Title", "Title font", "X Title font", "Y Title font",
                                                 "Mean"}));
    // An assertion rather than an expectation, because the well is dereferenced just below.
    ASSERT_NE(graph->legendWells[3], nullptr);
    EXPECT_EQ(graph->legendWells[0]->getRGBA(), FXRGB(128, 0, 128));
    EXPECT_EQ(graph->legendWells[3]->getRGBA(), FXRGB(0, 0, 255));
    EXPECT_EQ(graph->data.curveCount(), 4);
    EXPECT_EQ(graph->image->getWidth(), 600);
    EXPECT_EQ(graph->image->getHeight(), 400);
    // Every curve is drawn; the Y title fills part of the band at the left.
    for (FXColor c : {FXRGB(128, 0, 128), FXRGB(255, 0, 0), FXRGB(0, 255, 0), FXRGB(0, 0, 255)})
        EXPECT_GT(countPixels(graph, c, graph->plotLeft, graph->plotLeft + graph->plotWidth + 1), 50);
    // The area of the Y title's band in pixels. Fewer than band - 100 white pixels means that more
    // than 100 were painted in another colour, which is the rotated text.
    const int band = graph->yTitleBand * graph->image->getHeight();
    EXPECT_LT(countPixels(graph, FXRGB(255, 255, 255), 0, graph->yTitleBand), band - 100);
    EXPECT_GT(graph->plotLeft, graph->yTitleBand);
    EXPECT_TRUE(shelltest::saveScreenshot(graph, std::string(ARTIFACT_DIR) + "/graph_window.png"));

    // The picture follows the window's size.
    graph->resize(graph->getWidth() + 100, graph->getHeight() + 50);
    // The new size reaches the picture through the layout, which needs the events handled. The
    // extra 100 by 50 pixels go entirely to the image: 600 x 400 becomes 700 x 450.
    testsupport::processEvents();
    EXPECT_EQ(graph->image->getWidth(), 700);
    EXPECT_EQ(graph->image->getHeight(), 450);

    // No curve is added here, so the red of the first well comes from the kind of legend and not
    // from the data.
    GraphWindow* strain = open(LEGEND_STRAIN);
    EXPECT_EQ(strain->legendWells[0]->getRGBA(), FXRGB(255, 0, 0));
    EXPECT_EQ(strain->legendWells[3], nullptr);
    GraphWindow* plain = open(LEGEND_NONE);
    EXPECT_EQ(plain->legendWells[0], nullptr);
}

TEST_F(GraphWindowTest, AxesScaleToTheDataOrKeepTheRangeTheUserSets) {
    GraphWindow* graph = open(LEGEND_NONE);
    // The x range 0 to 100 is kept as it is with steps of 20, while y, whose smallest value is
    // 300, gets an axis that starts lower, at 298.
    addLine(graph, {0, 50, 100}, {300, 305, 310}, FXRGB(255, 0, 0));
    EXPECT_DOUBLE_EQ(graph->data.xAxis.max, 100);
    EXPECT_DOUBLE_EQ(graph->data.xAxis.step, 20);
    EXPECT_DOUBLE_EQ(graph->data.yAxis.min, 298);
    EXPECT_EQ(graph->data.yAxis.tickCount, 6);

    // The X axis dialog on an automatic axis: grey fields, empty minor step.
    modalAnswers.push_back([](FXDialogBox& box) -> FXuint {
        // A cast to a reference throws if another kind of dialog opened, so a wrong dialog can't
        // pass unnoticed.
        auto& dialog = dynamic_cast<AxisDialog&>(box);
        EXPECT_EQ(text(dialog.getTitle()), "X Axis Scale");
        EXPECT_EQ(text(dialog.maximumField->getText()), "100");
        EXPECT_EQ(text(dialog.minimumField->getText()), "0");
        EXPECT_EQ(text(dialog.majorStepField->getText()), "20");
        EXPECT_EQ(text(dialog.minorStepField->getText()), "");
        EXPECT_FALSE(dialog.maximumField->isEnabled());
        EXPECT_FALSE(dialog.minorStepField->isEnabled());
        EXPECT_TRUE(dialog.autoCheck->getCheck());
        // setCheck changes the box without notifying its target, so the ID_AUTO message that a
        // click would cause is sent by hand; it is what enables the fields.
        dialog.autoCheck->setCheck(FALSE);
        dialog.handle(nullptr, FXSEL(SEL_COMMAND, AxisDialog::ID_AUTO), nullptr);
        EXPECT_TRUE(dialog.maximumField->isEnabled());
        EXPECT_TRUE(dialog.minorStepField->isEnabled());
        dialog.maximumField->setText("10");
        dialog.minimumField->setText("0");
        // A negative step is accepted and its sign dropped: the axis ends up with a step of 2.
        dialog.majorStepField->setText("-2");
        // OK takes over the fields; the 1 returned afterwards is the dialog's result and tells the
        // caller that it was accepted.
        dialog.handle(nullptr, FXSEL(SEL_COMMAND, AxisDialog::ID_OK), nullptr);
        return 1;
    });
    button(graph, GraphWindow::ID_XSCALE);
    EXPECT_FALSE(graph->data.xAxis.autoScale);
    EXPECT_DOUBLE_EQ(graph->data.xAxis.max, 10);
    EXPECT_DOUBLE_EQ(graph->data.xAxis.step, 2);
    // tickCount is the number of steps and not of marks: 0 to 10 in steps of 2 gives 5.
    EXPECT_EQ(graph->data.xAxis.tickCount, 5);

    // Cancel changes nothing; a fixed axis stays where it is for new curves.
    modalAnswers.push_back([](FXDialogBox&) -> FXuint { return 0; });
    button(graph, GraphWindow::ID_XSCALE);
    // The new curve reaches x = 500, yet the fixed axis must stay at 10.
    addLine(graph, {0, 500}, {300, 300}, FXRGB(0, 0, 255));
    EXPECT_DOUBLE_EQ(graph->data.xAxis.max, 10);

    // Auto ticked again: the next drawing takes the data range.
    modalAnswers.push_back([](FXDialogBox& box) -> FXuint {
        auto& dialog = dynamic_cast<AxisDialog&>(box);
        // The axis is still fixed from the first dialog, so the fields start enabled this time.
        EXPECT_TRUE(dialog.maximumField->isEnabled());
        // This value must be ignored, since Auto is ticked before OK. The maximum becomes 500,
        // from the second curve, and not 77.
        dialog.maximumField->setText("77");
        dialog.autoCheck->setCheck(TRUE);
        dialog.handle(nullptr, FXSEL(SEL_COMMAND, AxisDialog::ID_OK), nullptr);
        return 1;
    });
    button(graph, GraphWindow::ID_XSCALE);
    EXPECT_TRUE(graph->data.xAxis.autoScale);
    EXPECT_DOUBLE_EQ(graph->data.xAxis.max, 500);
    // Accept, cancel and accept: each of the three queued answers was used by one dialog.
    EXPECT_EQ(modalRuns, 3);
}

TEST_F(GraphWindowTest, APressOnACurveEditsItsLineAndItsLegendWell) {
    GraphWindow* graph = open(LEGEND_STRAIN);
    addLine(graph, {0, 10}, {2, 2}, FXRGB(255, 0, 0));
    addLine(graph, {0, 10}, {8, 8}, FXRGB(0, 255, 0));
    graph->data.curve(1).width = 3;
    graph->data.curve(1).style = CURVE_DASHED;
    // Width and style were written straight into the data, so the picture is redrawn before
    // positions are taken from it.
    graph->render();
    int px = 0, py = 0;
    // The middle of the second curve, which lies flat at y = 8, well away from the first at y = 2.
    pixelOf(graph, 5, 8, px, py);
    modalAnswers.push_back([](FXDialogBox& box) -> FXuint {
        auto& dialog = dynamic_cast<LineDialog&>(box);
        EXPECT_EQ(text(dialog.getTitle()), "Lines settings");
        EXPECT_EQ(dialog.widthSpinner->getValue(), 3);
        EXPECT_EQ(text(dialog.styleCombo->getText()), "Dashed");
        EXPECT_EQ(dialog.colorWell->getRGBA(), FXRGB(0, 255, 0));
        // The spinner holds its value within 1 to 100: 500 becomes 100 and 0 becomes 1. The final
        // 4 is inside the range and is the width the curve must take.
        dialog.widthSpinner->setValue(500);
        EXPECT_EQ(dialog.widthSpinner->getValue(), 100);
        dialog.widthSpinner->setValue(0);
        EXPECT_EQ(dialog.widthSpinner->getValue(), 1);
        dialog.widthSpinner->setValue(4);
        // Entry 2 of the list is the double dashed style, as checked after the dialog.
        dialog.styleCombo->setCurrentItem(2);
        dialog.colorWell->setRGBA(FXRGB(10, 20, 30));
        return 1;
    });
    // Two pixels below the computed position still count as a press on the curve.
    mouse(graph, SEL_LEFTBUTTONPRESS, px, py + 2);
    EXPECT_EQ(modalRuns, 1);
    EXPECT_TRUE(graph->pressOpenedDialog);
    EXPECT_EQ(graph->data.curve(1).width, 4);
    EXPECT_EQ(graph->data.curve(1).style, CURVE_DOUBLE_DASHED);
    EXPECT_EQ(graph->data.curve(1).color, Color(FXRGB(10, 20, 30)));
    // Wells and curves share their index, so the colour chosen for curve 1 must also show in well
    // 1.
    EXPECT_EQ(graph->legendWells[1]->getRGBA(), FXRGB(10, 20, 30));
    mouse(graph, SEL_LEFTBUTTONRELEASE, px, py + 2);

    // A legend well recolours its curve.
    graph->handle(graph->legendWells[0], FXSEL(SEL_COMMAND, GraphWindow::ID_LEGENDCOLOR0),
                  reinterpret_cast<void*>(FXuval(FXRGB(1, 2, 3))));
    // The colour travels as the value of the message's data pointer itself, not as an address to
    // read from.
    EXPECT_EQ(graph->data.curve(0).color, Color(FXRGB(1, 2, 3)));
}

TEST_F(GraphWindowTest, DraggingZoomsAndARightPressReturnsToTheData) {
    GraphWindow* graph = open(LEGEND_NONE);
    addLine(graph, {0, 100}, {0, 100}, FXRGB(255, 0, 0));
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The curve is the line y = x, so a press at (60, 20) hits nothing and starts a zoom instead
    // of opening the line dialog.
    pixelOf(graph, 60, 20, x1, y1);  // far from the diagonal
    pixelOf(graph, 90, 45, x2, y2);
    mouse(graph, SEL_LEFTBUTTONPRESS, x1, y1);
    EXPECT_EQ(modalRuns, 0);
    EXPECT_FALSE(graph->pressOpenedDialog);
    // The state must carry the left button's mask, as it does in a real drag. Two motions are sent
    // to show that the rectangle is measured from the press to the latest position and not added
    // up.
    mouse(graph, SEL_MOTION, (x1 + x2) / 2, (y1 + y2) / 2, LEFTBUTTONMASK);
    mouse(graph, SEL_MOTION, x2, y2, LEFTBUTTONMASK);
    EXPECT_TRUE(graph->zooming);
    EXPECT_EQ(graph->zoomWidth, x2 - x1);
    mouse(graph, SEL_LEFTBUTTONRELEASE, x2, y2);
    EXPECT_FALSE(graph->zooming);
    EXPECT_FALSE(graph->data.xAxis.autoScale);
    EXPECT_FALSE(graph->data.yAxis.autoScale);
    // The new range must contain the selection but may be widened to round limits: 30 units were
    // dragged in x, and anything below 50 is accepted.
    EXPECT_LE(graph->data.xAxis.min, 60);
    EXPECT_GE(graph->data.xAxis.max, 90);
    EXPECT_LT(graph->data.xAxis.max - graph->data.xAxis.min, 50);
    EXPECT_LE(graph->data.yAxis.min, 20);
    EXPECT_GE(graph->data.yAxis.max, 45);
    // One right press undoes the zoom, giving the axes back the range of the data, from 0 to 100.
    mouse(graph, SEL_RIGHTBUTTONPRESS, x2, y2);
    EXPECT_TRUE(graph->data.xAxis.autoScale);
    EXPECT_DOUBLE_EQ(graph->data.xAxis.max, 100);
    EXPECT_DOUBLE_EQ(graph->data.yAxis.min, 0);
}

TEST_F(GraphWindowTest, TitlesAreEditedByPressAndByButton) {
    GraphWindow* graph = open(LEGEND_NONE);
    addLine(graph, {0, 1}, {0, 1}, FXRGB(255, 0, 0));
    const int oldWidth = graph->titleWidth;
    // Cancel keeps the text.
    modalAnswers.push_back([](FXDialogBox& box) -> FXuint {
        auto& dialog = dynamic_cast<FXInputDialog&>(box);
        EXPECT_EQ(text(dialog.getTitle()), "Set title text");
        EXPECT_EQ(text(dialog.getText()), "Title of the graph");
        dialog.setText("thrown away");
        // The 0 stands for Cancel, so the text just typed must not reach the graph.
        return 0;
    });
    // A reference to the window's own rectangle, so that the press goes to the middle of the title
    // wherever the last drawing put it.
    const FXRectangle& t = graph->titleArea;
    mouse(graph, SEL_LEFTBUTTONPRESS, t.x + t.w / 2, t.y + t.h / 2);
    EXPECT_EQ(text(graph->title), "Title of the graph");
    EXPECT_TRUE(graph->pressOpenedDialog);

    // The X title at the bottom; the press measures the new text.
    modalAnswers.push_back([](FXDialogBox& box) -> FXuint {
        auto& dialog = dynamic_cast<FXInputDialog&>(box);
        EXPECT_EQ(text(dialog.getTitle()), "Set X axistitle text");
        dialog.setText("a much longer title of the time axis");
        return 1;
    });
    const FXRectangle& xt = graph->xTitleArea;
    mouse(graph, SEL_LEFTBUTTONPRESS, xt.x + xt.w / 2, xt.y + xt.h / 2);
    EXPECT_EQ(text(graph->xTitle), "a much longer title of the time axis");
    // The width is in pixels and shows that the longer text was measured again after the edit.
    EXPECT_GT(graph->xTitleWidth, 150);

    // The buttons keep the measured size.
    modalAnswers.push_back([](FXDialogBox& box) -> FXuint {
        auto& dialog = dynamic_cast<FXInputDialog&>(box);
        EXPECT_EQ(text(dialog.getTitle()), "Set Y title text");
        dialog.setText("E");
        return 1;
    });
    button(graph, GraphWindow::ID_YTITLE);
    EXPECT_EQ(text(graph->yTitle), "E");
    EXPECT_EQ(graph->titleWidth, oldWidth);

    modalAnswers.push_back([](FXDialogBox& box) -> FXuint {
        auto& dialog = dynamic_cast<FXFontDialog&>(box);
        FXFontDesc desc;
        // The current description is read first and only its size changed, so that face and weight
        // stay as they were. FOX counts font sizes in tenths of a point, so 240 is 24 points.
        dialog.getFontSelection(desc);
        desc.size = 240;
        dialog.setFontSelection(desc);
        return 1;
    });
    button(graph, GraphWindow::ID_TITLEFONT);
    EXPECT_EQ(graph->titleFont.size, 240u);
}

TEST_F(GraphWindowTest, TheMeanDialogShowsTheVisiblePointsOfEachCurve) {
    GraphWindow* graph = open(LEGEND_NONE);
    addLine(graph, {0, 1, 2}, {1, 2, 3}, FXRGB(255, 0, 0));
    addLine(graph, {0, 10}, {2, 100}, FXRGB(0, 0, 255));
    // Fix the ranges so that the second curve keeps a single visible point.
    GraphData::applyAxisSettings(graph->data.xAxis, 2, 0, 1, false);
    // The arguments are maximum, minimum, step and automatic. With x from 0 to 2 and y from 1 to
    // 3, the first curve keeps its three points and the second keeps (0, 2) but loses (10, 100).
    GraphData::applyAxisSettings(graph->data.yAxis, 3, 1, 1, false);
    graph->render();
    modalAnswers.push_back([this](FXDialogBox& box) -> FXuint {
        auto& dialog = dynamic_cast<MeanDialog&>(box);
        EXPECT_EQ(text(dialog.getTitle()), "Mean and root-mean-square deviation");
        EXPECT_EQ(text(dialog.meanFields[0]->getText()), "2");
        // The deviation divides by n - 1: for 1, 2 and 3 around the mean 2 it is sqrt((1 + 0 + 1)
        // / 2) = 1. Dividing by n would give about 0.82.
        EXPECT_EQ(text(dialog.devFields[0]->getText()), "1");
        EXPECT_TRUE(dialog.meanFields[0]->isEnabled());
        // A single visible point is too few for the statistics, so the row shows 0 and is greyed.
        EXPECT_EQ(text(dialog.meanFields[1]->getText()), "0");
        EXPECT_FALSE(dialog.meanFields[1]->isEnabled());
        EXPECT_EQ(dialog.colorWells[1]->getRGBA(), FXRGB(0, 0, 255));
        // Two curves have no fixed meaning, so their rows are told apart by colour and not by
        // label. Rows without a curve are hidden.
        EXPECT_FALSE(dialog.rowLabels[0]->shown());
        EXPECT_FALSE(dialog.meanFields[2]->shown());
        dialog.handle(nullptr, FXSEL(SEL_COMMAND, MeanDialog::ID_HELP), nullptr);
        EXPECT_EQ(opened.size(), 1u);
        return 1;
    });
    button(graph, GraphWindow::ID_MEAN);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], appState->session.programFolder + "help/Scansurfdlg.htm");
    // Showing the means must leave the ranges the user fixed as they were.
    EXPECT_FALSE(graph->data.xAxis.autoScale);

    // Three curves are labelled as strains, five leave every row empty.
    GraphWindow* strain = open(LEGEND_STRAIN);
    for (int k = 0; k < 3; ++k) addLine(strain, {0, 1}, {0, double(k)}, FXRGB(255, 0, 0));
    modalAnswers.push_back([](FXDialogBox& box) -> FXuint {
        auto& dialog = dynamic_cast<MeanDialog&>(box);
        EXPECT_EQ(text(dialog.rowLabels[2]->getText()), "dc/c:");
        EXPECT_TRUE(dialog.rowLabels[2]->shown());
        EXPECT_FALSE(dialog.rowLabels[3]->shown());
        return 0;
    });
    button(strain, GraphWindow::ID_MEAN);
    // These two bring the graph to five curves, more than the dialog's four rows, so the fields
    // stay empty and the labels return to the stress names.
    for (int k = 0; k < 2; ++k) addLine(strain, {0, 1}, {0, 1}, FXRGB(0, 0, 0));
    modalAnswers.push_back([](FXDialogBox& box) -> FXuint {
        auto& dialog = dynamic_cast<MeanDialog&>(box);
        EXPECT_EQ(text(dialog.meanFields[0]->getText()), "");
        EXPECT_EQ(text(dialog.rowLabels[0]->getText()), "Pressure:");
        EXPECT_TRUE(dialog.meanFields[3]->shown());
        return 0;
    });
    button(strain, GraphWindow::ID_MEAN);
}

TEST_F(GraphWindowTest, DataIsExportedAsATableAndThePictureSavedAsAnImage) {
    GraphWindow* graph = open(LEGEND_NONE, "Total Energy Graph");
    addLine(graph, {0, 1, 2}, {-3.5, -3.25, -3}, FXRGB(255, 0, 0));
    addLine(graph, {0, 1}, {7, 8}, FXRGB(0, 0, 255));
    // The program folder, where every file dialog started before the user
    // chose one, is passed over for the folder the user last worked in.
    appState->session.programFolder = dir.path() + "/";
    // The same folder as programFolder but without the trailing slash; the two must still be
    // recognised as equal for the export to start in the document folder.
    appState->session.importFolder = dir.path();
    appState->session.documentFolder = dir.file("jobs");
    std::filesystem::create_directory(dir.file("jobs"));
    // The name has no extension; the export adds ".txt", as the file read below shows.
    chooseFiles({dir.file("energy")}, dir.path());
    button(graph, GraphWindow::ID_EXPORT);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Export graph data");
    EXPECT_EQ(fileDialogs[0].fileName, "Total Energy Graph.txt");
    EXPECT_EQ(fileDialogs[0].folder, dir.file("jobs"));
    EXPECT_EQ(fileModes[0], FileDialogMode::Save);
    EXPECT_EQ(appState->session.importFolder, dir.path());
    appState->session.programFolder.clear();
    const std::string table = testsupport::readFile(dir.file("energy.txt"));
    // Each column is 15 characters wide, so four columns and the line end make 61.
    EXPECT_EQ(table.substr(0, 61), "X1             Y1             X2             Y2             \n");
    // The second curve has two points and the first three, so in the last row the second curve's
    // two columns are filled with 30 blanks.
    EXPECT_NE(table.find("2              -3             " + std::string(30, ' ') + "\n"), std::string::npos);

    // The pattern decides the format, also under a name typed with another extension.
    appState->session.imageFilterIndex = 0;
    chooseFiles({dir.file("picture.png")}, dir.path(), 1);
    button(graph, GraphWindow::ID_SAVEIMAGE);
    EXPECT_EQ(fileDialogs[1].title, "Save image");
    // The dialog opens on the pattern remembered from before, 0, and the one chosen in it, 1, is
    // remembered for the next time.
    EXPECT_EQ(fileDialogs[1].currentPattern, 0);
    EXPECT_EQ(appState->session.imageFilterIndex, 1);
    EXPECT_EQ(appState->session.imageFolder, dir.path());
    // "P6" is the signature of a binary PPM file: the name keeps its ".png", while the contents
    // follow the pattern.
    EXPECT_EQ(testsupport::readFile(dir.file("picture.png")).substr(0, 2), "P6");
    chooseFiles({dir.file("picture")}, dir.path(), 0);
    button(graph, GraphWindow::ID_SAVEIMAGE);
    EXPECT_EQ(testsupport::readFile(dir.file("picture.bmp")).substr(0, 2), "BM");
    EXPECT_TRUE(messages.empty());

    // Cancel writes nothing and keeps the remembered settings.
    const std::vector<FXColor> pixels(4, FXRGB(1, 2, 3));
    // No file choice is queued, which acts as Cancel. The pixel buffer must hold width times
    // height colours, here 2 x 2 = 4.
    EXPECT_FALSE(graph->saveImage(pixels.data(), 2, 2));
    EXPECT_EQ(appState->session.imageFilterIndex, 0);
    // A file that cannot be written is reported.
    chooseFiles({"/nonexistent/folder/picture"}, "/nonexistent/folder", 2);
    // True although nothing could be written: the result says that the dialog was accepted, and
    // the failure is reported through a message.
    EXPECT_TRUE(graph->saveImage(pixels.data(), 2, 2));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Can't save file /nonexistent/folder/picture.xpm");
}

TEST_F(GraphWindowTest, ClosingOnlyHidesTheWindow) {
    GraphWindow* graph = open(LEGEND_NONE);
    addLine(graph, {0, 1}, {0, 1}, FXRGB(255, 0, 0));
    button(graph, FXDialogBox::ID_CANCEL);
    // Closing must not delete the window, since the fixture still owns it and would delete it a
    // second time. The curves are kept, so that it can be shown again.
    EXPECT_FALSE(graph->shown());
    EXPECT_EQ(graph->data.curveCount(), 1);
    graph->show();
    button(graph, GraphWindow::ID_HIDE);
    EXPECT_FALSE(graph->shown());
}
