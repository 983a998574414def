/*
 * Draws a graph into an off-screen image that an image frame shows, and lets buttons and the mouse
 * change it. Handlers alter the curve data, a title, a font or the zoom state and then usually
 * call render(), which repaints the whole picture: titles first, then scaled axes, ticks, curves,
 * marks and the zoom rectangle. Each step of render() takes its share from the plot rectangle, and
 * the final rectangle and click areas stay in members. The mouse handlers use these to tell what
 * was hit and to turn pixels back into data values, so they depend on the last render(). Drawing
 * needs the image that create() realizes; before that, render() returns at once.
 */
#include "results/gui/graph_window.h"

#include <algorithm>
#include <cmath>

#include "document/gui/document_window.h"
#include "formats/start_folders.h"
#include "platform/file_dialog.h"
#include "platform/gui/modal_dialog.h"
#include "platform/message_box.h"
#include "platform/number_text.h"
#include "results/gui/graph_dialogs.h"
#include "results/image_files.h"
#include "results/result_graphs.h"

using namespace FX;

// clang-format off
FXDEFMAP(GraphWindow) GraphWindowMap[] = {
    FXMAPFUNC(SEL_PAINT, 0, GraphWindow::onPaint),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_HIDE, GraphWindow::onCmdHide),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_XSCALE, GraphWindow::onCmdXScale),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_YSCALE, GraphWindow::onCmdYScale),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_EXPORT, GraphWindow::onCmdExport),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_SAVEIMAGE, GraphWindow::onCmdSaveImage),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_TITLE, GraphWindow::onCmdTitle),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_XTITLE, GraphWindow::onCmdXTitle),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_YTITLE, GraphWindow::onCmdYTitle),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_TITLEFONT, GraphWindow::onCmdTitleFont),
    FXMAPFUNC(SEL_LEFTBUTTONPRESS, GraphWindow::ID_CANVAS, GraphWindow::onCanvasLeftPress),
    FXMAPFUNC(SEL_MOTION, GraphWindow::ID_CANVAS, GraphWindow::onCanvasMotion),
    FXMAPFUNC(SEL_LEFTBUTTONRELEASE, GraphWindow::ID_CANVAS, GraphWindow::onCanvasLeftRelease),
    FXMAPFUNC(SEL_RIGHTBUTTONPRESS, GraphWindow::ID_CANVAS, GraphWindow::onCanvasRightPress),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_XTITLEFONT, GraphWindow::onCmdXTitleFont),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_YTITLEFONT, GraphWindow::onCmdYTitleFont),
    FXMAPFUNCS(SEL_COMMAND, GraphWindow::ID_LEGENDCOLOR0, GraphWindow::ID_LEGENDCOLOR_LAST, GraphWindow::onCmdLegendColor),
    FXMAPFUNC(SEL_COMMAND, GraphWindow::ID_MEAN, GraphWindow::onCmdMean),
};
// clang-format on

FXIMPLEMENT(GraphWindow, FXDialogBox, GraphWindowMap, ARRAYNUMBER(GraphWindowMap))

namespace {

// Only every second drag event repaints the zoom rectangle, in every graph.
int bandToggle = 0;

struct LegendRow {
    const char* label;
    FXColor color;
};

// Row k belongs to curve k: its well starts with this colour and later recolours that curve. The
// rows must therefore stand in the order in which the curves are added.
const LegendRow STRESS_LEGEND[4] = {{"Pressure:", FXRGB(128, 0, 128)},
                                    {"Sx:", FXRGB(255, 0, 0)},
                                    {"Sy:", FXRGB(0, 255, 0)},
                                    {"Sz:", FXRGB(0, 0, 255)}};
const LegendRow STRAIN_LEGEND[3] = {{"da/a:", FXRGB(255, 0, 0)}, {"db/b:", FXRGB(0, 255, 0)}, {"dc/c:", FXRGB(0, 0, 255)}};

FXString label(const std::string& text) { return FXString(text.c_str()); }

// Window coordinates hold 16 bits; a truncated pixel stays well inside.
int pixel(double value) { return int(std::trunc(std::clamp(value, -30000.0, 30000.0))); }

}  // namespace

// Curves and titles may be set right after construction, before create(). The session may be null;
// the export and image dialogs then open without remembered folders.
GraphWindow::GraphWindow(FXWindow* owner, int kind, SessionSettings* session)
    : FXDialogBox(owner, "Graph", DECOR_ALL, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4), legendKind(kind), session_(session) {
    // Under the picture and the buttons (laid out before them, which take
    // the rest of the window).
    noteLabel = new FXLabel(this, FXString::null, nullptr, JUSTIFY_LEFT | LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X);
    noteLabel->hide();
    contentFrame =
        new FXHorizontalFrame(this, FRAME_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    // IMAGE_KEEP keeps a pixel buffer on the client side, which the colour search of a click and
    // the image export read; IMAGE_OWNED lets the image free it.
    image = new FXImage(getApp(), nullptr, IMAGE_KEEP | IMAGE_OWNED, 600, 400);
    // The image sits in the frame's top left corner, so event positions in
    // the frame less its border are image pixels.
    imageFrame = new FXImageFrame(contentFrame, image, FRAME_SUNKEN | FRAME_THICK | JUSTIFY_LEFT | JUSTIFY_TOP, 0, 0,
                                  0, 0, 0, 0, 0, 0);
    buttonFrame = new FXVerticalFrame(contentFrame, PACK_UNIFORM_WIDTH | LAYOUT_FILL_Y);
    struct Button {
        const char* text;
        FXuint id;
    };
    // Close sends the dialog's own ID_CANCEL, which the base class handles; the other ids are in
    // this window's message map.
    const Button buttons[] = {{"&Close", FXDialogBox::ID_CANCEL}, {"&X Scale", ID_XSCALE},
                              {"&Y Scale", ID_YSCALE},           {"&Export", ID_EXPORT},
                              {"&Save image", ID_SAVEIMAGE},     {"&Title", ID_TITLE},
                              {"X T&itle", ID_XTITLE},           {"Y Tit&le", ID_YTITLE},
                              {"Title &font", ID_TITLEFONT},     {"X Title fo&nt", ID_XTITLEFONT},
                              {"Y Title f&ont", ID_YTITLEFONT},  {"&Mean", ID_MEAN}};
    for (const Button& b : buttons) new FXButton(buttonFrame, b.text, nullptr, this, b.id, BUTTON_NORMAL | LAYOUT_FILL_X);
    // A kind other than stress or strain leaves rows null, and no legend is built.
    const LegendRow* rows = kind == LEGEND_STRESS ? STRESS_LEGEND : kind == LEGEND_STRAIN ? STRAIN_LEGEND : nullptr;
    const int rowCount = kind == LEGEND_STRESS ? 4 : kind == LEGEND_STRAIN ? 3 : 0;
    if (rows != nullptr) {
        FXMatrix* legend = new FXMatrix(buttonFrame, 2, MATRIX_BY_COLUMNS, 0, 0, 0, 0, 10, 10, 10, 10);
        for (int k = 0; k < rowCount; ++k) {
            new FXLabel(legend, rows[k].label, nullptr, LAYOUT_CENTER_Y);
            // The row number travels in the message id: row 2 sends ID_LEGENDCOLOR0 + 2, and
            // onCmdLegendColor subtracts the base again. The id range in the message map has to
            // cover all rows.
            legendWells[size_t(k)] =
                new FXColorWell(legend, rows[k].color, this, FXSelector(ID_LEGENDCOLOR0 + k), COLORWELL_OPAQUEONLY);
        }
    }
    // The application owns this font. The three titles start with its description and keep
    // descriptions only; a font is made from them whenever a title is measured or drawn.
    normalFont = getApp()->getNormalFont();
    normalFont->getFontDesc(titleFont);
    normalFont->getFontDesc(xTitleFont);
    normalFont->getFontDesc(yTitleFont);
}

// The image frame is a child and is destroyed later, by the base class, so it must let go of the
// image before the image is deleted.
GraphWindow::~GraphWindow() {
    if (imageFrame != nullptr) imageFrame->setImage(nullptr);
    delete image;
}

void GraphWindow::create() {
    FXDialogBox::create();
    // From here on the image has an id, which is what render() tests before it draws.
    image->create();
    {
        // A new image has undefined contents, so it gets the background colour now; the first
        // paint draws the graph. The inner block ends the drawing context before the image is used
        // further.
        FXDCWindow dc(image);
        dc.setStipple(STIPPLE_NONE);
        dc.setFillStyle(FILL_SOLID);
        dc.setForeground(plotBackColor);
        dc.fillRectangle(0, 0, image->getWidth(), image->getHeight());
    }
    // The margins of the window around its image, at the size it opens with.
    widthMargin = std::max(getWidth(), getDefaultWidth()) - image->getWidth();
    // onPaint subtracts these margins from the window's size to get the image's size. If the
    // window opens 750 wide around the 600 wide image, the margin is 150, and widening the window
    // to 900 gives an image of 750. The default size is taken when it is the larger one, as the
    // window may not have been laid out yet.
    heightMargin = std::max(getHeight(), getDefaultHeight()) - image->getHeight();
    // An enabled frame passes its mouse events to its target, here this window under ID_CANVAS.
    // This is set up after the image exists, because the handlers read it.
    imageFrame->enable();
    imageFrame->setTarget(this);
    imageFrame->setSelector(ID_CANVAS);
}

// Clears the owner's flags for the live quantities this graph shows, index 0 for the total energy
// and 1 for the temperature, before the window goes. liveOwner must be null or still exist at this
// point.
void GraphWindow::hide() {
    if (liveOwner != nullptr) {
        if (liveTotalEnergy) liveOwner->doc.liveGraphFlags[0] = 0;
        if (liveTemperature) liveOwner->doc.liveGraphFlags[1] = 0;
    }
    FXDialogBox::hide();
}

// With all slots taken the data stays unchanged and the same picture is drawn again.
void GraphWindow::addCurve(const double* x, const double* y, int n, FXColor color) {
    data.addCurve(x, y, n, Color(color));
    render();
}

// An index that is not in use changes nothing; a valid one keeps the curve's colour, width and
// style.
void GraphWindow::setCurve(const double* x, const double* y, int n, int index) {
    data.setCurve(x, y, n, index);
    render();
}

// The font is realized first because real text metrics come from the created font. The height is
// the font's and not the text's, so an empty text has width 0 but a full line's height.
void GraphWindow::measure(const FXString& text, const FXFontDesc& desc, int& width, int& height) {
    FXFont font(getApp(), desc);
    font.create();
    width = font.getTextWidth(text);
    height = font.getFontHeight();
}

// Keeps the size of the text with a gap on every side, which drawTitles() reserves and
// placeClickAreas() makes clickable. With a gap of 5, a text of 80 by 14 takes 90 by 24. An empty
// text still takes two gaps of width, so there remains a spot to click.
void GraphWindow::setTitle(const FXString& text) {
    title = text;
    int w = 0, h = 0;
    measure(title, titleFont, w, h);
    titleWidth = w + 2 * gap;
    titleHeight = h + 2 * gap;
}

void GraphWindow::setXTitle(const FXString& text) {
    xTitle = text;
    int w = 0, h = 0;
    measure(xTitle, xTitleFont, w, h);
    xTitleWidth = w + 2 * gap;
    xTitleHeight = h + 2 * gap;
}

// The band has a third gap: the click area starts one gap in from the window's edge and is that
// much narrower, which leaves it the text height and two gaps.
void GraphWindow::setYTitle(const FXString& text) {
    yTitle = text;
    int w = 0, h = 0;
    measure(yTitle, yTitleFont, w, h);
    yTitleWidth = w + 2 * gap;
    yTitleBand = h + 3 * gap;
}

// The left and top edges belong to the area, the right and bottom ones do not: x = 10 with w = 5
// takes 10 to 14. An area with no width or height contains nothing.
int GraphWindow::inArea(const FXRectangle& area, int x, int y) const {
    return x >= area.x && y >= area.y && x < area.x + area.w && y < area.y + area.h;
}

// Draws the frame, the grid and the labels. The axes must have been scaled and the plot rectangle
// reduced to its final size before, as render() does.
void GraphWindow::drawTicks(FXDC& dc, int labelWidth) {
    const GraphAxis& xa = data.xAxis;
    const GraphAxis& ya = data.yAxis;
    dc.setForeground(axisColor);
    dc.setLineWidth(1);
    dc.setLineStyle(LINE_SOLID);
    dc.drawRectangle(plotLeft, plotTop, plotWidth, plotHeight);
    // n intervals have n + 1 lines, hence the <= in the loop; a count of 0 would divide by zero.
    // With plotLeft 50, a width of 400 and 8 intervals, tick 3 is at 50 + 3 * 400 / 8 = 200.
    if (xa.tickCount > 0) {
        for (int i = 0; i <= xa.tickCount; ++i) {
            const int px = pixel(plotLeft + double(i) * plotWidth / xa.tickCount);
            dc.drawLine(px, plotTop, px, plotTop + plotHeight);
            // The text starts at the grid line and runs to the right of it, so the last label
            // reaches past the plot; render() keeps room for it.
            dc.drawText(px, plotTop + plotHeight + xLabelHeight - gap, label(tickLabel(xa, i)));
        }
    }
    if (ya.tickCount > 0) {
        for (int i = 0; i <= ya.tickCount; ++i) {
            // Window coordinates grow downward, so tick 0, the minimum, is at the bottom edge.
            const int py = pixel(plotTop + plotHeight - double(i) * plotHeight / ya.tickCount);
            dc.drawLine(plotLeft, py, plotLeft + plotWidth, py);
            dc.drawText(plotLeft - labelWidth + gap, py, label(tickLabel(ya, i)));
        }
    }
}

// Maps data to pixels, cuts each segment to the plot and only then rounds to window coordinates,
// so that far-away points of a zoomed graph keep the right slope.
void GraphWindow::drawCurves(FXDC& dc) {
    const GraphAxis& xa = data.xAxis;
    const GraphAxis& ya = data.yAxis;
    // Written with negations so that a NaN limit also ends here, not just an empty or reversed
    // range, which would make the scales below unusable.
    if (!(xa.max > xa.min) || !(ya.max > ya.min)) return;
    // Pixels per data unit: a plot 400 wide over a range of 0 to 20 gives 20, so x = 5 lies 100
    // pixels right of the left edge. onCanvasLeftRelease inverts the same mapping.
    const double sx = plotWidth / (xa.max - xa.min);
    const double sy = plotHeight / (ya.max - ya.min);
    const double left = plotLeft, top = plotTop, right = plotLeft + plotWidth, bottom = plotTop + plotHeight;
    // Segments are cut at their centre line, so wide lines could still spill over the frame; this
    // clips them. The extra pixel keeps the right and bottom edges, where a cut segment may end.
    dc.setClipRectangle(plotLeft, plotTop, plotWidth + 1, plotHeight + 1);
    for (int k = 0; k < data.curveCount(); ++k) {
        const GraphCurve& curve = data.curve(k);
        dc.setForeground(FXColor(curve.color));
        dc.setLineWidth(std::max(curve.width, 1));
        dc.setLineStyle(curve.style == CURVE_DASHED          ? LINE_ONOFF_DASH
                        : curve.style == CURVE_DOUBLE_DASHED ? LINE_DOUBLE_DASH
                                                             : LINE_SOLID);
        // Works on pairs of neighbouring points, so a curve with a single point draws nothing.
        for (int i = 1; i < curve.points(); ++i) {
            double x1 = left + (curve.x[size_t(i - 1)] - xa.min) * sx;
            double y1 = bottom - (curve.y[size_t(i - 1)] - ya.min) * sy;
            double x2 = left + (curve.x[size_t(i)] - xa.min) * sx;
            double y2 = bottom - (curve.y[size_t(i)] - ya.min) * sy;
            if (!clipSegment(x1, y1, x2, y2, left, top, right, bottom)) continue;
            dc.drawLine(pixel(x1), pixel(y1), pixel(x2), pixel(y2));
        }
    }
    // Reports without a value: a dashed grey line across the plot at their time.
    dc.setForeground(FXRGB(128, 128, 128));
    dc.setLineWidth(1);
    dc.setLineStyle(LINE_ONOFF_DASH);
    for (double x : data.marks) {
        // Marks outside the range are skipped, since pixel() would not move them out of view by
        // itself; the negated test drops NaN as well.
        if (!(x >= xa.min && x <= xa.max)) continue;
        const int at = pixel(left + (x - xa.min) * sx);
        dc.drawLine(at, pixel(top), at, pixel(bottom));
    }
    // The caller goes on drawing with the same context, the zoom rectangle for one, so clipping
    // and line style go back to plain.
    dc.clearClipRectangle();
    dc.setLineWidth(1);
    dc.setLineStyle(LINE_SOLID);
}

void GraphWindow::setMarks(const std::vector<double>& x, const std::string& note) {
    data.marks = x;
    noteLabel->setText(label(note));
    if (note.empty())
        noteLabel->hide();
    else
        noteLabel->show();
    // Showing or hiding the note changes the layout, so a new one is asked for before the picture
    // is redrawn.
    recalc();
    render();
}

void GraphWindow::render() {
    // Without an id the image is not realized and cannot be drawn on. This lets curves and marks
    // be set before create().
    if (image == nullptr || !image->id()) return;
    const int width = image->getWidth(), height = image->getHeight();
    {
        FXDCWindow dc(image);
        dc.setStipple(STIPPLE_NONE);
        dc.setFillStyle(FILL_SOLID);
        dc.setForeground(plotBackColor);
        dc.fillRectangle(0, 0, width, height);
        dc.setFont(normalFont);
        // Sets the plot rectangle afresh from the image size less the titles. It has to run before
        // the lines below, which shrink that rectangle further.
        drawTitles(dc, width, height);
        // Reset so that a graph without curves does not place its click areas by the label sizes
        // of an earlier picture.
        labelWidth_ = labelHeight_ = xMaxLabelWidth_ = 0;
        if (data.curveCount() > 0) {
            // Label texts follow from each axis's minimum and step, so scaling comes before any
            // label is measured.
            data.scaleAxes();
            int widest = 0;
            for (int i = 0; i < data.yAxis.tickCount; ++i)
                widest = std::max(widest, normalFont->getTextWidth(label(tickLabel(data.yAxis, i))));
            // The labels get a gap on both sides: a widest label of 30 with a gap of 5 takes 40
            // off the plot's left.
            labelWidth_ = widest + 2 * gap;
            labelHeight_ = normalFont->getFontHeight();
            // The top Y label stands on the plot's upper edge and rises above it, so one text
            // height is kept free there.
            plotTop += labelHeight_;
            plotHeight -= labelHeight_;
            plotLeft += labelWidth_;
            plotWidth -= labelWidth_;
            xLabelHeight = normalFont->getFontHeight() + 2 * gap;
            // Keeps room on the right for the last X label, which starts at the plot's right edge.
            xMaxLabelWidth_ = normalFont->getTextWidth(label(formatG6(data.xAxis.max)));
            plotWidth -= xMaxLabelWidth_;
            plotHeight -= xLabelHeight;
            drawTicks(dc, labelWidth_);
            drawCurves(dc);
        }
        // Drawn last, over the curves. A drag to the left or up has negative sizes, which a
        // rectangle cannot take: start 200 with width -50 is drawn from 150, 50 wide.
        if (zooming) {
            dc.setForeground(FXRGB(0, 0, 0));
            dc.drawRectangle(std::min(zoomX, zoomX + zoomWidth), std::min(zoomY, zoomY + zoomHeight),
                             std::abs(zoomWidth), std::abs(zoomHeight));
        }
    }
    // Needs the final plot rectangle and label sizes, so it comes after all the drawing.
    placeClickAreas(width, height);
    imageFrame->update();
}

// The three titles, and the plot's place within what they leave.
void GraphWindow::drawTitles(FXDCWindow& dc, int width, int height) {
    // The Y title reads upward along the left edge: drawn level into an
    // image of its own, which is then turned a quarter turn.
    if (yTitleWidth != 0 && yTitleBand > 0) {
        // The band is made new for each picture, because turning it swaps its width and height.
        FXImage band(getApp(), nullptr, IMAGE_KEEP | IMAGE_OWNED, yTitleWidth, yTitleBand);
        band.create();
        FXFont font(getApp(), yTitleFont);
        font.create();
        {
            // This context must end before restore() reads the pixels back, hence the block of its
            // own.
            FXDCWindow bandDc(&band);
            bandDc.setForeground(plotBackColor);
            bandDc.fillRectangle(0, 0, yTitleWidth, yTitleBand);
            bandDc.setFont(&font);
            bandDc.setForeground(axisTitleColor);
            bandDc.drawText(gap, yTitleBand - gap, yTitle);
        }
        // rotate() works on the client's pixel buffer, while the text was drawn on the display's
        // side; without reading it back first, the turned image would not show the title.
        band.restore();
        band.rotate(90);
        // After the turn the title's width is the image's height: with a picture 400 high and a
        // title 100 long it starts at 150. The click area uses the same formula.
        dc.drawImage(&band, 0, (height - yTitleWidth) / 2);
    }

    // Starts over from the full image on each call; the titles below then take their strips from
    // it, and a gap stays free at the right and bottom.
    plotLeft = plotTop = 0;
    plotWidth = width - gap;
    plotHeight = height - gap;
    if (titleWidth != 0) {
        FXFont font(getApp(), titleFont);
        font.create();
        dc.setFont(&font);
        dc.setForeground(titleColor);
        dc.drawText((width - titleWidth) / 2, titleHeight - gap, title);
        // The context must not keep the local font, which is destroyed at the end of this block.
        dc.setFont(normalFont);
        plotTop += titleHeight;
        plotHeight -= titleHeight;
    }
    if (xTitleHeight != 0) {
        FXFont font(getApp(), xTitleFont);
        font.create();
        dc.setFont(&font);
        dc.setForeground(axisTitleColor);
        dc.drawText((width - xTitleWidth) / 2, height - 2 * gap, xTitle);
        dc.setFont(normalFont);
        plotHeight -= xTitleHeight;
    }
    if (yTitleWidth != 0) {
        plotLeft += yTitleBand;
        plotWidth -= yTitleBand;
    }
}

// Where a click names a title, the axes' labels or the plot.
void GraphWindow::placeClickAreas(int width, int height) {
    // Begins one gap above the picture and is higher by the same amount, so its lower edge is
    // still at titleHeight.
    titleArea = FXRectangle(FXshort((width - titleWidth) / 2), FXshort(-gap), FXshort(titleWidth),
                            FXshort(titleHeight + gap));
    xTitleArea = FXRectangle(FXshort((width - xTitleWidth) / 2), FXshort(height - xTitleHeight), FXshort(xTitleWidth),
                             FXshort(xTitleHeight));
    yTitleArea = FXRectangle(FXshort(gap), FXshort((height - yTitleWidth) / 2), FXshort(yTitleBand - gap),
                             FXshort(yTitleWidth));
    // Starts just below the plot's bottom line and is widened by the last label, which runs past
    // the plot.
    xLabelArea = FXRectangle(FXshort(plotLeft), FXshort(plotTop + plotHeight + 1), FXshort(plotWidth + xMaxLabelWidth_),
                             FXshort(xLabelHeight));
    // Reaches up to cover the top label. Its right end lies one gap inside the plot;
    // onCanvasLeftPress tests it before the plot, so a click there opens the Y axis dialog.
    yLabelArea = FXRectangle(FXshort(plotLeft - labelWidth_ + gap), FXshort(plotTop - labelHeight_),
                             FXshort(labelWidth_), FXshort(plotHeight + labelHeight_));
    plotArea = FXRectangle(FXshort(plotLeft), FXshort(plotTop), FXshort(plotWidth), FXshort(plotHeight));
}

// A new window size is picked up here: the image takes what the margins leave, but at least 50 by
// 50, which keeps its size positive in a tiny window.
long GraphWindow::onPaint(FXObject* sender, FXSelector sel, void* ptr) {
    FXDialogBox::onPaint(sender, sel, ptr);
    const int width = std::max(getWidth() - widthMargin, 50);
    const int height = std::max(getHeight() - heightMargin, 50);
    if (width != image->getWidth() || height != image->getHeight()) {
        image->resize(width, height);
        imageFrame->setImage(image);  // lays the frame out for the new size
    }
    // A resized image needs its content drawn again. render() asks for an update of the image
    // frame and not of this window, so it does not call for another paint here.
    render();
    return 1;
}

long GraphWindow::onCmdHide(FXObject*, FXSelector, void*) {
    hide();
    return 1;
}

// --- Axis, line and mean dialogs

void GraphWindow::axisFlow(bool xAxis) {
    // A reference, so accepted settings go straight into the data; Cancel leaves the axis
    // untouched and draws nothing.
    GraphAxis& axis = xAxis ? data.xAxis : data.yAxis;
    AxisDialog dialog(this, xAxis ? "X Axis Scale" : "Y Axis Scale");
    dialog.maximumField->setText(label(formatG6(axis.max)));
    dialog.minimumField->setText(label(formatG6(axis.min)));
    dialog.majorStepField->setText(label(formatG6(axis.step)));
    // Set without notification, so onCmdAuto does not run; the lines below bring the dialog's flag
    // and the fields in line with the check.
    dialog.autoCheck->setCheck(axis.autoScale ? TRUE : FALSE, FALSE);
    dialog.autoScale = axis.autoScale;
    for (FXTextField* field : {dialog.maximumField, dialog.minimumField, dialog.majorStepField}) {
        if (axis.autoScale) field->disable();
        else field->enable();
    }
    dialog.minorStepField->disable();
    if (runModalDialog(dialog, PLACEMENT_CURSOR)) {
        GraphData::applyAxisSettings(axis, dialog.maximum, dialog.minimum, dialog.majorStep, dialog.autoScale);
        render();
    }
}

long GraphWindow::onCmdXScale(FXObject*, FXSelector, void*) {
    axisFlow(true);
    return 1;
}

long GraphWindow::onCmdYScale(FXObject*, FXSelector, void*) {
    axisFlow(false);
    return 1;
}

void GraphWindow::editCurveLine(int index) {
    // An index without a curve opens no dialog.
    if (index < 0 || index >= data.curveCount()) return;
    GraphCurve& curve = data.curve(index);
    LineDialog dialog(this);
    dialog.colorWell->setRGBA(FXColor(curve.color), FALSE);
    dialog.widthSpinner->setRange(1, 100);
    dialog.widthSpinner->setValue(curve.width);
    dialog.styleCombo->appendItem("Solid");
    dialog.styleCombo->appendItem("Dashed");
    dialog.styleCombo->appendItem("Double dashed");
    dialog.styleCombo->setNumVisible(3);
    dialog.styleCombo->setEditable(FALSE);
    // The style constants 0, 1 and 2 are also the positions of the combo's entries, so these must
    // be appended in that order.
    if (curve.style >= 0 && curve.style <= 2) dialog.styleCombo->setCurrentItem(curve.style);
    if (runModalDialog(dialog, PLACEMENT_CURSOR)) {
        curve.color = Color(dialog.colorWell->getRGBA());
        curve.width = dialog.widthSpinner->getValue();
        const FXString style = dialog.styleCombo->getText();
        // The style is recognized by the entry's text, which must match the strings appended
        // above; any other text leaves the style as it was.
        if (style == "Solid") curve.style = CURVE_SOLID;
        else if (style == "Dashed") curve.style = CURVE_DASHED;
        else if (style == "Double dashed") curve.style = CURVE_DOUBLE_DASHED;
        // Keeps the legend in step with the new colour. There are at most four wells, while a
        // graph may hold more curves.
        if (index < 4 && legendWells[size_t(index)] != nullptr)
            legendWells[size_t(index)]->setRGBA(FXColor(curve.color), FALSE);
    }
    render();
}

// Fills each row from one of two sources, the full table when it can be had or else the points
// drawn, and counts just what lies inside the current axis ranges, so zooming changes the result.
long GraphWindow::onCmdMean(FXObject*, FXSelector, void*) {
    MeanDialog dialog(this, session_);
    const MeanRowLayout layout = meanRowLayout(data.curveCount());
    std::vector<CurveData> table;
    // The table counts only if it can be read and has an entry for each filled row; this also
    // keeps the index in meanOfRow within it. A shorter table is dropped as a whole, so rows never
    // mix sources.
    const bool fromTable = meanTable && meanTable(table) && int(table.size()) >= std::min(layout.rowsFilled, 4);
    auto meanOfRow = [&](int r) {
        return fromTable ? data.meanInRanges(table[size_t(r)].x, table[size_t(r)].y) : data.meanOfVisiblePoints(r);
    };
    for (int r = 0; r < 4; ++r) dialog.rowLabels[size_t(r)]->setText(label(layout.labels[size_t(r)]));
    // With no row to fill, the dialog keeps its four labelled rows with nothing written into them.
    if (layout.rowsFilled > 0) {
        for (int r = 0; r < 4; ++r) {
            const size_t k = size_t(r);
            if (!layout.labelsShown) dialog.rowLabels[k]->hide();
            // Rows beyond the curves vanish completely: with three filled rows, row 3 loses its
            // label, both fields and its well.
            if (r >= layout.rowsFilled) {
                dialog.rowLabels[k]->hide();
                dialog.meanFields[k]->hide();
                dialog.devFields[k]->hide();
                dialog.colorWells[k]->hide();
                continue;
            }
            const CurveMean mean = meanOfRow(r);
            dialog.meanFields[k]->setText(label(formatG6(mean.mean)));
            dialog.devFields[k]->setText(label(formatG6(mean.deviation)));
            dialog.colorWells[k]->setRGBA(FXColor(data.curve(r).color), FALSE);
            // A deviation needs two points; below that both values are 0 and are greyed to show
            // that they are no result.
            if (mean.count < 2) {
                dialog.meanFields[k]->disable();
                dialog.devFields[k]->disable();
            }
        }
    }
    // Needed just for graphs that come with a table. The count is that of the first row and stands
    // for all of them.
    if (meanTable && layout.rowsFilled > 0) {
        // The curve shows fewer points than the run has rows: say which
        // were averaged.
        const int count = meanOfRow(0).count;
        const std::string source =
            fromTable ? "Of the " + countText(count, "row") + " of " + meanTableName +
                            " inside the graph's ranges,\nnot only of the points drawn (one per progress report)."
                      : "Of the " + countText(count, "point") + " drawn inside the graph's ranges (one per progress\n"
                            "report): " + meanTableName + ", which holds every row of the run, cannot be read.";
        dialog.sourceLabel->setText(label(source));
        dialog.sourceLabel->show();
    }
    // The result is not looked at, since the dialog changes nothing in the graph.
    runModalDialog(dialog, PLACEMENT_CURSOR);
    return 1;
}

// --- Titles and fonts

bool GraphWindow::editText(FXString& text, const char* caption) {
    // The text is replaced on OK alone; the return value tells whether it was.
    FXInputDialog dialog(this, caption, "Input new text", nullptr, INPUTDIALOG_STRING);
    dialog.setText(text);
    if (!runModalDialog(dialog, PLACEMENT_CURSOR)) return false;
    text = dialog.getText();
    return true;
}

bool GraphWindow::chooseFont(FXFontDesc& desc) {
    FXFontDialog dialog(this, FXString::null, 0, 0, 0, 600, 380);
    dialog.setFontSelection(desc);
    if (!runModalDialog(dialog, PLACEMENT_CURSOR)) return false;
    dialog.getFontSelection(desc);
    return true;
}

long GraphWindow::onCmdTitle(FXObject*, FXSelector, void*) {
    editText(title, "Set title text");
    render();
    return 1;
}

long GraphWindow::onCmdXTitle(FXObject*, FXSelector, void*) {
    editText(xTitle, "Set X title text");
    render();
    return 1;
}

long GraphWindow::onCmdYTitle(FXObject*, FXSelector, void*) {
    editText(yTitle, "Set Y title text");
    render();
    return 1;
}

long GraphWindow::onCmdTitleFont(FXObject*, FXSelector, void*) {
    chooseFont(titleFont);
    render();
    return 1;
}

long GraphWindow::onCmdXTitleFont(FXObject*, FXSelector, void*) {
    chooseFont(xTitleFont);
    render();
    return 1;
}

long GraphWindow::onCmdYTitleFont(FXObject*, FXSelector, void*) {
    chooseFont(yTitleFont);
    render();
    return 1;
}

// The message carries the colour itself in the pointer argument. The wells exist before any curve
// does, so a row without a curve is ignored. The picture takes up the colour at the next render().
long GraphWindow::onCmdLegendColor(FXObject*, FXSelector sel, void* ptr) {
    const int k = int(FXSELID(sel)) - ID_LEGENDCOLOR0;
    if (k >= 0 && k < data.curveCount()) data.curve(k).color = Color(FXColor(FXuval(ptr)));
    return 1;
}

// --- The mouse on the picture

long GraphWindow::onCanvasLeftPress(FXObject*, FXSelector, void* ptr) {
    const FXEvent* event = static_cast<const FXEvent*>(ptr);
    // Stays false unless this press opens a dialog; onCanvasMotion then starts no zoom from the
    // same press.
    pressOpenedDialog = false;
    if (event == nullptr) return 1;
    // The frame grabbed the pointer for the press; a dialog opened from here
    // must get the clicks.
    if (imageFrame->grabbed()) imageFrame->ungrab();
    const int border = imageFrame->getBorderWidth();
    const int x = event->win_x - border, y = event->win_y - border;
    // The fixed corner of a zoom rectangle, should the pointer be dragged from here.
    pressX_ = x;
    pressY_ = y;
    if (inArea(titleArea, x, y)) {
        // A copy is edited and goes through setTitle(), so the title is measured again for its new
        // length.
        FXString text = title;
        editText(text, "Set title text");
        pressOpenedDialog = true;
        setTitle(text);
        render();
    } else if (inArea(xTitleArea, x, y)) {
        FXString text = xTitle;
        editText(text, "Set X axistitle text");
        pressOpenedDialog = true;
        setXTitle(text);
        render();
    } else if (inArea(yTitleArea, x, y)) {
        FXString text = yTitle;
        editText(text, "Set Y axistitle text");
        pressOpenedDialog = true;
        setYTitle(text);
        render();
    } else if (data.curveCount() > 0 && inArea(xLabelArea, x, y)) {
        pressOpenedDialog = true;
        axisFlow(true);
    } else if (data.curveCount() > 0 && inArea(yLabelArea, x, y)) {
        pressOpenedDialog = true;
        axisFlow(false);
    } else if (data.curveCount() > 0 && inArea(plotArea, x, y)) {
        // Fetches the picture as drawn into the client buffer, which getPixel() reads.
        image->restore();
        const int width = image->getWidth(), height = image->getHeight();
        // Searches the 7 by 7 pixels around the click, so a line one pixel wide need not be hit
        // exactly.
        for (int px = x - 3; px <= x + 3; ++px) {
            for (int py = y - 3; py <= y + 3; ++py) {
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                // Opacity is masked out on both sides, so only red, green and blue are compared.
                // Of two curves with equal colours the lower index is chosen.
                const FXColor found = image->getPixel(px, py) & FXRGBA(255, 255, 255, 0);
                for (int k = 0; k < data.curveCount(); ++k) {
                    if ((FXColor(data.curve(k).color) & FXRGBA(255, 255, 255, 0)) != found) continue;
                    pressOpenedDialog = true;
                    editCurveLine(k);
                    // Leaves at once, because the dialog may have changed colours and the picture
                    // being searched was redrawn.
                    return 1;
                }
            }
        }
    }
    return 1;
}

long GraphWindow::onCanvasMotion(FXObject*, FXSelector, void* ptr) {
    const FXEvent* event = static_cast<const FXEvent*>(ptr);
    if (event == nullptr || (event->state & LEFTBUTTONMASK) == 0 || pressOpenedDialog) return 1;
    const int border = imageFrame->getBorderWidth();
    zooming = true;
    zoomX = pressX_;
    zoomY = pressY_;
    // Sizes keep their sign: a press at 120 with the pointer now at 80 gives -40. They are stored
    // on each event, also on those that do not repaint, so the release uses the latest position.
    zoomWidth = event->win_x - border - pressX_;
    zoomHeight = event->win_y - border - pressY_;
    // A drag straight along one axis would select an empty range on the other, so it counts as one
    // pixel.
    if (zoomWidth == 0) zoomWidth = 1;
    if (zoomHeight == 0) zoomHeight = 1;
    if (bandToggle == 0) {
        render();
        bandToggle = 1;
    } else {
        bandToggle = 0;
    }
    return 1;
}

long GraphWindow::onCanvasLeftRelease(FXObject*, FXSelector, void*) {
    // A release without a drag, such as a plain click or one that opened a dialog, leaves the
    // ranges alone.
    if (!zooming) return 1;
    zooming = false;
    pressOpenedDialog = false;
    const GraphAxis& xa = data.xAxis;
    const GraphAxis& ya = data.yAxis;
    // A plot without size or an axis without range has no scale to invert.
    if (plotWidth > 0 && plotHeight > 0 && xa.max > xa.min && ya.max > ya.min) {
        const double sx = plotWidth / (xa.max - xa.min);
        const double sy = plotHeight / (ya.max - ya.min);
        // The inverse of the mapping in drawCurves. With plotLeft 50, width 400 and a range of 0
        // to 20, sx is 20; a rectangle from pixel 150, 100 wide, gives x from 5 to 10. A drag that
        // ends outside the plot gives values beyond the present range.
        const double x1 = xa.min + (zoomX - plotLeft) / sx;
        const double x2 = xa.min + (zoomX + zoomWidth - plotLeft) / sx;
        // Measured up from the bottom edge, as pixel rows grow downward. y1 may be above or below
        // y2, which zoomTo() accepts.
        const double y1 = ya.min + (plotTop + plotHeight - zoomY) / sy;
        const double y2 = ya.min + (plotTop + plotHeight - zoomY - zoomHeight) / sy;
        data.zoomTo(x1, x2, y1, y2);
    }
    render();
    return 1;
}

long GraphWindow::onCanvasRightPress(FXObject*, FXSelector, void*) {
    data.resetZoom();
    render();
    return 1;
}

// --- Export and image

long GraphWindow::onCmdExport(FXObject*, FXSelector, void*) {
    FileDialogRequest request;
    request.title = "Export graph data";
    request.patterns = "Text Files (*.txt)";
    request.fileName = withDefaultExtension(getTitle().text(), ".txt");
    request.currentPattern = 0;
    if (session_ != nullptr) {
        // The owner need not be a document window; for another owner the cast gives null and the
        // import folder is proposed.
        const auto* document = dynamic_cast<const DocumentWindow*>(getOwner());
        request.folder = document != nullptr ? graphExportStartFolder(document->doc, *session_)
                                             : importStartFolder(*session_);
    }
    const FileDialogAnswer answer = runFileDialog(request, FileDialogMode::Save);
    if (!answer.accepted) return 1;
    // The user may have typed a name without an extension, so it is completed again here; the
    // error message then names the real file.
    const std::string path = withDefaultExtension(answer.path, ".txt");
    if (session_ != nullptr) session_->importFolder = answer.folder;
    if (!data.exportTable(path)) showMessage(MessageIcon::Error, "Error", "Can't save file " + path);
    return 1;
}

bool GraphWindow::saveImage(const FXColor* pixels, int width, int height) {
    return saveImageWithDialog(pixels, width, height, getTitle().text(), session_);
}

long GraphWindow::onCmdSaveImage(FXObject*, FXSelector, void*) {
    // Drawing happens on the display's side, so the pixels are read back before getData() hands
    // them out.
    image->restore();
    saveImage(image->getData(), image->getWidth(), image->getHeight());
    return 1;
}

// Returns whether the user went through with the dialog, not whether the file was written: a
// failed write is reported here and still gives true. The session may be null, and then nothing is
// remembered.
bool saveImageWithDialog(const FXColor* pixels, int width, int height, const std::string& proposedName,
                         SessionSettings* session) {
    FileDialogRequest request;
    request.title = "Save image";
    request.patterns = IMAGE_PATTERNS;
    request.fileName = proposedName;
    if (session != nullptr) {
        request.currentPattern = session->imageFilterIndex;
        request.folder = session->imageFolder;
    }
    const FileDialogAnswer answer = runFileDialog(request, FileDialogMode::Save);
    if (!answer.accepted) return false;
    const ImageFormat format = imageFormatOf(answer.pattern);
    if (session != nullptr) {
        // The format's number is stored as the index of the pattern to select next time, so the
        // formats have to be numbered in the order of the patterns.
        session->imageFilterIndex = int(format);
        session->imageFolder = answer.folder;
    }
    const std::string path = imageFileName(answer.path, format);
    FXFileStream stream;
    // The tests run from left to right, so no file is opened when there is no picture to write.
    bool written = pixels != nullptr && width > 0 && height > 0 && stream.open(path.c_str(), FXStreamSave, 8192);
    if (written) {
        switch (format) {
            case ImageFormat::Bmp: written = fxsaveBMP(stream, pixels, width, height); break;
            case ImageFormat::Ppm: written = fxsavePPM(stream, pixels, width, height); break;
            case ImageFormat::Xpm: written = fxsaveXPM(stream, pixels, width, height, true); break;
            case ImageFormat::Gif: written = fxsaveGIF(stream, pixels, width, height, true); break;
            case ImageFormat::Xbm: written = fxsaveXBM(stream, pixels, width, height, -1, -1); break;
        }
        // close() stands first so that it runs even after a failed write; its own failure, for
        // instance when the last buffered bytes do not fit, also counts as not written.
        written = stream.close() && written;
    }
    if (!written) showMessage(MessageIcon::Error, "Error", "Can't save file " + path);
    return true;
}
