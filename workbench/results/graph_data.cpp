#include "results/graph_data.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <tuple>

#include "platform/number_text.h"
#include "results/frame_source.h"

namespace {

void computeExtent(GraphCurve& curve) {
    if (curve.x.empty()) return;
    curve.xMin = curve.xMax = curve.x[0];
    curve.yMin = curve.yMax = curve.y[0];
    for (size_t i = 0; i < curve.x.size(); ++i) {
        curve.xMax = std::max(curve.xMax, curve.x[i]);
        curve.xMin = std::min(curve.xMin, curve.x[i]);
        curve.yMax = std::max(curve.yMax, curve.y[i]);
        curve.yMin = std::min(curve.yMin, curve.y[i]);
    }
}

// The step factor for a range of m (1 < m <= 10) units of the base: steps
// of 1, 2, 2.5 or 5 times a power of ten, so that every tick is a round
// number.
double stepFactor(double m) {
    if (m <= 2) return 0.25;
    if (m <= 4) return 0.5;
    if (m <= 8) return 1;
    return 2;
}

// The decimals a multiple of the step needs to be written exactly.
int stepDecimals(double step) {
    int decimals = std::max(0, int(std::ceil(-std::log10(step) - 1e-9)));
    while (decimals < 15) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * scaled) break;
        ++decimals;
    }
    return decimals;
}

std::string padRight(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::string formatG6(double value) { return formatUpperG(value, 6); }

void scaleAxisAutomatically(GraphAxis& axis, double low, double high, bool widenFlat) {
    axis.max = high;
    axis.min = low;
    axis.tickCount = NOMINAL_TICK_COUNT;
    if (widenFlat && axis.max == axis.min) {
        double widen = axis.min == 0 ? 0.1 : 0.1 * std::fabs(axis.min);
        axis.min -= widen;
        axis.max += widen;
    }
    double range = axis.max - axis.min;
    if (!(range > 0) || !std::isfinite(range)) {
        axis.step = 0;
        return;
    }
    double base = std::pow(10.0, std::trunc(std::log10(range)));
    double m = range / base;
    if (m <= 1) {
        m *= 10;
        base /= 10;
    }
    double step = base * stepFactor(m);
    axis.step = step;

    double g = std::trunc(std::fabs(axis.max) / step);
    if (g * step == axis.max) g -= 1;
    axis.max = axis.max > 0 ? (g + 1) * step : -g * step;

    double h = std::trunc(std::fabs(axis.min) / step);
    if (h * step == axis.min) h -= 1;
    axis.min = axis.min > 0 ? h * step : -(h + 1) * step;
    if (axis.min == 0) axis.min = 0;  // never -0, which reads "-0"

    axis.tickCount = int(std::trunc((axis.max - axis.min) / step + 0.4));
}

bool axisGridUsable(const GraphAxis& axis) {
    if (!std::isfinite(axis.min) || !std::isfinite(axis.max) || !std::isfinite(axis.step)) return false;
    if (!(axis.max > axis.min) || !(axis.step > 0)) return false;
    return (axis.max - axis.min) / axis.step <= 1000;
}

std::string tickLabel(const GraphAxis& axis, int i) {
    double value = axis.min + i * axis.step;
    if (std::fabs(value) < 1e-15 && std::fabs(axis.step) > 1e-12) value = 0;
    if (value == 0 || !(axis.step > 0) || !std::isfinite(axis.step) || !std::isfinite(value)) return formatG6(value);
    // As many significant digits as the step needs, at least 6: a tick at
    // 300.0725 is not shown as 300.072.
    const int digits = int(std::floor(std::log10(std::fabs(value)))) + stepDecimals(axis.step) + 1;
    return formatUpperG(value, std::clamp(digits, 6, 15));
}

bool GraphData::addCurve(const double* x, const double* y, int n, Color color) {
    if (curveCount() >= MAX_CURVES) return false;
    GraphCurve curve;
    curve.color = color;
    n = std::max(n, 0);
    curve.x.assign(x, x + n);
    curve.y.assign(y, y + n);
    computeExtent(curve);
    curves_.push_back(std::move(curve));
    return true;
}

bool GraphData::setCurve(const double* x, const double* y, int n, int index) {
    if (index < 0 || index >= curveCount()) return false;
    GraphCurve& curve = curves_[size_t(index)];
    n = std::max(n, 0);
    curve.x.assign(x, x + n);
    curve.y.assign(y, y + n);
    computeExtent(curve);
    return true;
}

bool GraphData::dataExtent(double& xMin, double& xMax, double& yMin, double& yMax) const {
    bool any = false;
    for (const GraphCurve& curve : curves_) {
        if (curve.x.empty()) continue;
        if (!any) {
            xMin = curve.xMin, xMax = curve.xMax, yMin = curve.yMin, yMax = curve.yMax;
            any = true;
            continue;
        }
        xMin = std::min(xMin, curve.xMin);
        xMax = std::max(xMax, curve.xMax);
        yMin = std::min(yMin, curve.yMin);
        yMax = std::max(yMax, curve.yMax);
    }
    if (!any) {
        xMin = xMax = yMin = yMax = 0;
        return false;
    }
    for (double x : marks) {
        if (!std::isfinite(x)) continue;
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
    }
    return true;
}

void GraphData::scaleAxes() {
    double x0, x1, y0, y1;
    dataExtent(x0, x1, y0, y1);
    // A curve of one x value (or none) has a flat x range too; it is widened
    // like a flat y range so that the axis still gets a usable step.
    for (auto [axis, low, high] : {std::tuple{&yAxis, y0, y1}, std::tuple{&xAxis, x0, x1}}) {
        if (axis->autoScale || !axisGridUsable(*axis)) {
            scaleAxisAutomatically(*axis, low, high, true);
        } else {
            axis->tickCount = int(std::trunc((axis->max - axis->min) / axis->step + 0.1));
        }
    }
}

void GraphData::zoomTo(double x1, double x2, double y1, double y2) {
    scaleAxisAutomatically(xAxis, std::min(x1, x2), std::max(x1, x2), true);
    scaleAxisAutomatically(yAxis, std::min(y1, y2), std::max(y1, y2), true);
    xAxis.autoScale = false;
    yAxis.autoScale = false;
}

void GraphData::resetZoom() {
    xAxis.autoScale = true;
    yAxis.autoScale = true;
}

void GraphData::applyAxisSettings(GraphAxis& axis, double maximum, double minimum, double majorStep,
                                  bool autoScale) {
    axis.max = maximum;
    axis.min = minimum;
    axis.step = std::fabs(majorStep);
    axis.autoScale = autoScale;
}

CurveMean GraphData::meanOfVisiblePoints(int index) const {
    if (index < 0 || index >= curveCount()) return {};
    const GraphCurve& curve = curves_[size_t(index)];
    return meanInRanges(curve.x, curve.y);
}

CurveMean GraphData::meanInRanges(const std::vector<double>& xs, const std::vector<double>& ys) const {
    CurveMean result;
    std::vector<double> values;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        double x = xs[i], y = ys[i];
        if (x >= xAxis.min && x <= xAxis.max && y >= yAxis.min && y <= yAxis.max) values.push_back(y);
    }
    result.count = int(values.size());
    if (values.size() < 2) return result;
    double sum = 0;
    for (double v : values) sum += v;
    result.mean = sum / double(values.size());
    double squares = 0;
    for (double v : values) squares += (result.mean - v) * (result.mean - v);
    result.deviation = std::sqrt(squares / double(values.size() - 1));
    return result;
}

void GraphData::writeTable(std::ostream& out) const {
    size_t rows = 0;
    for (int k = 1; k <= curveCount(); ++k) {
        out << padRight("X" + std::to_string(k), 15) << padRight("Y" + std::to_string(k), 15);
    }
    out << '\n';
    for (const GraphCurve& curve : curves_) rows = std::max(rows, curve.x.size());
    for (size_t r = 0; r < rows; ++r) {
        for (const GraphCurve& curve : curves_) {
            if (r < curve.x.size()) {
                out << padRight(formatG(curve.x[r], 6), 15) << padRight(formatG(curve.y[r], 6), 15);
            } else {
                out << std::string(30, ' ');
            }
        }
        out << '\n';
    }
}

bool GraphData::exportTable(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    writeTable(out);
    out.close();
    return bool(out);
}

bool clipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right,
                 double bottom) {
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    // Each edge as p * t <= q for the points inside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(p[k]) || !std::isfinite(q[k])) return false;
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const double ax = x1, ay = y1;
    if (t1 < 1) x2 = ax + t1 * dx, y2 = ay + t1 * dy;
    if (t0 > 0) x1 = ax + t0 * dx, y1 = ay + t0 * dy;
    return true;
}

std::string withDefaultExtension(const std::string& name, const std::string& extension) {
    return pathExtension(name).empty() ? name + extension : name;
}

MeanRowLayout meanRowLayout(int curveCount) {
    MeanRowLayout layout;
    if (curveCount < 1 || curveCount > 4) return layout;
    layout.rowsFilled = curveCount;
    if (curveCount <= 2) {
        layout.labelsShown = false;
    } else if (curveCount == 3) {
        layout.labels = {"da/a:", "db/b:", "dc/c:", "Sz:"};
    }
    return layout;
}
