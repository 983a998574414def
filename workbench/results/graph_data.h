// What a graph window holds and computes apart from drawing: up to 15 curves,
// their extents, the two axes with their automatic "nice" scaling, tick
// labels, the mean and deviation of the visible points and the text export.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "document/document_data.h"  // Color

constexpr int MAX_CURVES = 15;

// Line styles of a curve: solid, on-off dash, double dash.
constexpr int CURVE_SOLID = 0;
constexpr int CURVE_DASHED = 1;
constexpr int CURVE_DOUBLE_DASHED = 2;

struct GraphCurve {
    std::vector<double> x, y;
    Color color = makeColor(0, 0, 0);
    int width = 1;
    int style = CURVE_SOLID;
    // Extent of the points; meaningless while the curve has none.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int points() const { return int(x.size()); }
};

// One axis: its displayed range, tick step and number of tick intervals.
struct GraphAxis {
    double min = 0, max = 0, step = 0;
    int tickCount = 10;
    bool autoScale = true;
};

// The nominal number of tick intervals an automatic axis starts from.
constexpr int NOMINAL_TICK_COUNT = 10;

// Automatic scaling of an axis to [low, high]: a step of 1, 2, 2.5 or 5 times
// a power of ten that cuts the range into at most 8 intervals, and ends moved
// outward to multiples of the step. `widenFlat`
// first widens an empty range by 10 % of its value (0.1 around 0).
void scaleAxisAutomatically(GraphAxis& axis, double low, double high, bool widenFlat);

// True when a fixed range and step give a grid that can be drawn: the maximum
// above the minimum, a positive finite step and at most 1000 intervals.
bool axisGridUsable(const GraphAxis& axis);

// Label of tick i: min + i*step, with a tiny value of a non-tiny step taken as
// 0, written as printf "%G" in the C locale with the significant digits the
// step needs (at least 6), so that the label is the tick's value.
std::string tickLabel(const GraphAxis& axis, int i);

// printf "%.6G" of a value in the C locale.
std::string formatG6(double value);

struct CurveMean {
    int count = 0;  // visible points
    double mean = 0, deviation = 0;  // both 0 unless count >= 2
};

class GraphData {
public:
    // Copies the points into the next free slot. False (nothing added) when
    // all 15 slots are taken.
    bool addCurve(const double* x, const double* y, int n, Color color);
    // Replaces the points of slot `index`, keeping its colour, width and
    // style. False when the slot is not in use.
    bool setCurve(const double* x, const double* y, int n, int index);

    int curveCount() const { return int(curves_.size()); }
    GraphCurve& curve(int index) { return curves_[size_t(index)]; }
    const GraphCurve& curve(int index) const { return curves_[size_t(index)]; }

    // Extent of all curves that have points, the marks' x included; false
    // when no curve has any.
    bool dataExtent(double& xMin, double& xMax, double& yMin, double& yMax) const;

    // Brings both axes up to date before a drawing: automatic axes take the
    // data extent, fixed ones keep their range and step. A fixed axis whose
    // grid cannot be drawn falls back to the automatic scaling.
    void scaleAxes();

    // The zoom of a dragged rectangle: both axes are scaled automatically to
    // the given data ranges (in either order) and then fixed.
    void zoomTo(double x1, double x2, double y1, double y2);
    // Back to automatic ranges on both axes (the right press).
    void resetZoom();

    // The axis dialog accepted: the typed range, the step by its absolute
    // value, and the Auto check.
    static void applyAxisSettings(GraphAxis& axis, double maximum, double minimum, double majorStep,
                                  bool autoScale);

    // Mean and deviation (n - 1 in the denominator) of the y values of the
    // curve's points inside the current ranges, limits included.
    CurveMean meanOfVisiblePoints(int index) const;
    // The same of any points (the rows of a table the curve samples).
    CurveMean meanInRanges(const std::vector<double>& x, const std::vector<double>& y) const;

    // The data as a text table: a header "X1", "Y1", "X2", ... each
    // left-justified in 15 characters, then one row per point index up to the
    // longest curve; a curve without that point leaves 30 blanks.
    void writeTable(std::ostream& out) const;
    // The same into a file; false when it cannot be written.
    bool exportTable(const std::string& path) const;

    GraphAxis xAxis, yAxis;
    // x of the reports that have no value, drawn as lines across the plot.
    std::vector<double> marks;

private:
    std::vector<GraphCurve> curves_;
};

// Cuts the segment from (x1, y1) to (x2, y2) to the rectangle
// [left, right] x [top, bottom] (Liang-Barsky). False when no part of it lies
// inside. Curves are clipped before their points become window coordinates,
// which cannot hold the far-away points of a zoomed graph.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right,
                 double bottom);

// The export and image file names: `extension` (with its dot) is appended when
// the name's last component has no extension of its own.
std::string withDefaultExtension(const std::string& name, const std::string& extension);

// Texts of the mean dialog's row labels for a graph of `curveCount` curves:
// no labels for one or two curves, the strain labels for three, the stress
// labels for four; `rowsFilled` is how many rows show values (0 for no curve
// or more than four).
struct MeanRowLayout {
    int rowsFilled = 0;
    bool labelsShown = true;
    std::array<std::string, 4> labels{"Pressure:", "Sx:", "Sy:", "Sz:"};
};
MeanRowLayout meanRowLayout(int curveCount);
