// The plot window: up to 15 curves drawn into an off-screen image beside a
// column of buttons. Axes scale themselves to the data or keep a range the
// user fixed (axis dialog, zoom rectangle); titles and their fonts can be
// edited, a curve's colour, width and style changed by clicking it, the data
// exported as a text table and the picture saved as an image file.
#pragma once
#include <fx.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "results/graph_data.h"
#include "results/result_graphs.h"

class DocumentWindow;
struct SessionSettings;

class GraphWindow : public FX::FXDialogBox {
    FXDECLARE(GraphWindow)
protected:
    GraphWindow() {}

public:
    enum {
        ID_HIDE = FX::FXDialogBox::ID_LAST,
        ID_XSCALE,
        ID_YSCALE,
        ID_EXPORT,
        ID_SAVEIMAGE,
        ID_TITLE,
        ID_XTITLE,
        ID_YTITLE,
        ID_TITLEFONT,
        ID_CANVAS,
        ID_XTITLEFONT,
        ID_YTITLEFONT,
        ID_LEGENDCOLOR0,
        ID_LEGENDCOLOR_LAST = ID_LEGENDCOLOR0 + 3,
        ID_MEAN,
        ID_LAST
    };

    // `legendKind`: LEGEND_NONE, LEGEND_STRESS or LEGEND_STRAIN.
    // `session`: where the export and image dialogs start and what they
    // remember; may be null.
    GraphWindow(FX::FXWindow* owner, int legendKind, SessionSettings* session);
    ~GraphWindow() override;

    void create() override;
    // Every way of closing comes here: the window is only hidden; a live
    // graph stops being fed.
    void hide() override;

    // Copies the points into the next curve slot (nothing happens when all
    // 15 are taken) and redraws.
    void addCurve(const double* x, const double* y, int n, FX::FXColor color);
    // Replaces the points of slot `index`, keeping its colour, width and
    // style, and redraws.
    void setCurve(const double* x, const double* y, int n, int index);
    // The x of reports without a value, drawn as dashed lines, and the note
    // under the graph that says what they are (none when empty).
    void setMarks(const std::vector<double>& x, const std::string& note);
    // The graph's own titles; the window caption is set with the toolkit's
    // FXTopWindow::setTitle, which this one hides.
    void setTitle(const FX::FXString& text);
    void setXTitle(const FX::FXString& text);
    void setYTitle(const FX::FXString& text);

    // Draws the whole picture into the image and shows it.
    void render();
    // The image file dialog and writer; false when cancelled.
    bool saveImage(const FX::FXColor* pixels, int width, int height);
    // The line dialog of one curve.
    void editCurveLine(int index);

    long onPaint(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHide(FX::FXObject*, FX::FXSelector, void*);
    long onCmdXScale(FX::FXObject*, FX::FXSelector, void*);
    long onCmdYScale(FX::FXObject*, FX::FXSelector, void*);
    long onCmdExport(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSaveImage(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTitle(FX::FXObject*, FX::FXSelector, void*);
    long onCmdXTitle(FX::FXObject*, FX::FXSelector, void*);
    long onCmdYTitle(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTitleFont(FX::FXObject*, FX::FXSelector, void*);
    long onCmdXTitleFont(FX::FXObject*, FX::FXSelector, void*);
    long onCmdYTitleFont(FX::FXObject*, FX::FXSelector, void*);
    long onCanvasLeftPress(FX::FXObject*, FX::FXSelector, void*);
    long onCanvasMotion(FX::FXObject*, FX::FXSelector, void*);
    long onCanvasLeftRelease(FX::FXObject*, FX::FXSelector, void*);
    long onCanvasRightPress(FX::FXObject*, FX::FXSelector, void*);
    long onCmdLegendColor(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMean(FX::FXObject*, FX::FXSelector, void*);

    // What the window shows and how (read by tests and the dialogs).
    GraphData data;
    FX::FXColor plotBackColor = FXRGB(255, 255, 255);
    bool pressOpenedDialog = false;
    FX::FXImage* image = nullptr;
    FX::FXImageFrame* imageFrame = nullptr;
    FX::FXHorizontalFrame* contentFrame = nullptr;
    FX::FXVerticalFrame* buttonFrame = nullptr;
    FX::FXLabel* noteLabel = nullptr;
    FX::FXFont* normalFont = nullptr;
    int plotLeft = 0, plotTop = 0, plotWidth = 0, plotHeight = 0;
    int titleWidth = 0, titleHeight = 0;
    int xLabelHeight = 0;
    int xTitleWidth = 0, xTitleHeight = 0;
    int yTitleWidth = 0, yTitleBand = 0;
    int gap = 4;
    FX::FXRectangle titleArea, yTitleArea, xTitleArea, xLabelArea, yLabelArea, plotArea;
    FX::FXString title, yTitle, xTitle;
    FX::FXColor titleColor = FXRGB(0, 0, 0), axisTitleColor = FXRGB(0, 0, 0), axisColor = FXRGB(0, 0, 0);
    bool zooming = false;
    int zoomX = 0, zoomY = 0, zoomWidth = 0, zoomHeight = 0;
    FX::FXFontDesc titleFont, xTitleFont, yTitleFont;
    std::array<FX::FXColorWell*, 4> legendWells{};
    int legendKind = 0;
    // A live graph of a document: hiding clears that document's flag.
    DocumentWindow* liveOwner = nullptr;
    bool liveTotalEnergy = false, liveTemperature = false;
    // Curves that sample a longer table (a live graph keeps one point per
    // progress report of the run, the run's result file holds every row):
    // the mean is that of the table's rows, which this reads afresh (false
    // when it cannot), and the mean dialog names the table.
    std::function<bool(std::vector<CurveData>& curves)> meanTable;
    std::string meanTableName;
    int heightMargin = 0, widthMargin = 0;

private:
    SessionSettings* session_ = nullptr;
    void axisFlow(bool xAxis);
    // Measures a text in a font made from `desc`: width and height in pixels.
    void measure(const FX::FXString& text, const FX::FXFontDesc& desc, int& width, int& height);
    bool editText(FX::FXString& text, const char* caption);
    bool chooseFont(FX::FXFontDesc& desc);
    void drawCurves(FX::FXDC& dc);
    void drawTicks(FX::FXDC& dc, int labelWidth);
    void drawTitles(FX::FXDCWindow& dc, int width, int height);
    void placeClickAreas(int width, int height);
    int inArea(const FX::FXRectangle& area, int x, int y) const;
    int pressX_ = 0, pressY_ = 0;
    int labelWidth_ = 0, labelHeight_ = 0, xMaxLabelWidth_ = 0;
};

// The pixels of a picture written by the toolkit's writer of the chosen
// pattern after the image file dialog (folder and pattern remembered in the
// program-wide settings). False when the dialog was cancelled; a file that
// cannot be written is reported.
bool saveImageWithDialog(const FX::FXColor* pixels, int width, int height, const std::string& proposedName,
                         SessionSettings* session);
