#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "results/graph_data.h"
#include "support/test_support.h"

TEST(GraphAxisTest, AutomaticScalingGivesNiceRanges) {
    struct Case {
        double low, high;
        bool widen;
        double min, max, step;
        int ticks;
    };
    const Case cases[] = {
        {0, 100, false, 0, 100, 20, 5},
        {0, 7, false, 0, 7, 1, 7},
        {-10, 0, false, -12, 2, 2, 7},
        {300, 310, true, 298, 310, 2, 6},  // a positive lower end on the grid moves a step down
        {5, 5, true, 4.4, 5.6, 0.2, 6},    // a flat range is widened by 10 %
        {0, 0, true, -0.125, 0.1, 0.025, 9},  // ... and by 0.1 around zero
        {0, 0.05, false, 0, 0.05, 0.01, 5},
    };
    for (const Case& c : cases) {
        GraphAxis axis;
        scaleAxisAutomatically(axis, c.low, c.high, c.widen);
        EXPECT_NEAR(axis.min, c.min, 1e-12) << c.low << ".." << c.high;
        EXPECT_NEAR(axis.max, c.max, 1e-12) << c.low << ".." << c.high;
        EXPECT_NEAR(axis.step, c.step, 1e-12) << c.low << ".." << c.high;
        EXPECT_EQ(axis.tickCount, c.ticks) << c.low << ".." << c.high;
    }
}

// Ticks are round numbers (a step of 1, 2, 2.5 or 5 times a power of ten)
// and every label reads as the tick's own value, also on a narrow range far
// from zero such as a temperature held by a thermostat.
TEST(GraphAxisTest, TicksAreRoundAndTheirLabelsExact) {
    const std::pair<double, double> ranges[] = {
        {300.0718, 300.0731}, {299.9, 300.3}, {0, 7}, {-3.47, -3.21}, {1.2e6, 1.9e6}, {0.00012, 0.00019}, {-1, 1e-3}};
    for (const auto& [low, high] : ranges) {
        GraphAxis axis;
        scaleAxisAutomatically(axis, low, high, true);
        const double mantissa = axis.step / std::pow(10.0, std::floor(std::log10(axis.step)));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                    std::fabs(mantissa - 2.5) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
            << low << ".." << high << ": step " << axis.step;
        EXPECT_LE(axis.min, low + 1e-9 * axis.step);
        EXPECT_GE(axis.max, high - 1e-9 * axis.step);
        for (int i = 0; i <= axis.tickCount; ++i) {
            const double tick = axis.min + i * axis.step;
            const std::string label = tickLabel(axis, i);
            EXPECT_NEAR(std::stod(label), tick, 1e-9 * axis.step) << label << " on " << low << ".." << high;
        }
    }
}

TEST(GraphAxisTest, TickLabelsReadAsRoundedNumbers) {
    GraphAxis axis;
    axis.min = -0.3;
    axis.step = 0.1;
    EXPECT_EQ(tickLabel(axis, 3), "0") << "not a tiny remainder of the additions";
    EXPECT_EQ(tickLabel(axis, 1), "-0.2");
    axis.min = 0;
    axis.step = 2.5e-7;
    EXPECT_EQ(tickLabel(axis, 4), "1E-06");
    EXPECT_EQ(formatG6(1234567.0), "1.23457E+06");
}

TEST(GraphDataTest, FixedAxesKeepTheirRangeAndAutomaticOnesFollowTheData) {
    GraphData graph;
    const double x[] = {0, 50, 100}, y[] = {300, 305, 310};
    ASSERT_TRUE(graph.addCurve(x, y, 3, makeColor(255, 0, 0)));
    graph.scaleAxes();
    EXPECT_EQ(graph.xAxis.max, 100);
    EXPECT_EQ(graph.yAxis.min, 298);

    // The axis dialog: Auto cleared, a negative step taken by its size.
    GraphData::applyAxisSettings(graph.xAxis, 10, 0, -2, false);
    graph.scaleAxes();
    EXPECT_EQ(graph.xAxis.min, 0);
    EXPECT_EQ(graph.xAxis.max, 10);
    EXPECT_EQ(graph.xAxis.step, 2);
    EXPECT_EQ(graph.xAxis.tickCount, 5);

    GraphData::applyAxisSettings(graph.xAxis, 1, 0, 0.3, false);
    graph.scaleAxes();
    EXPECT_EQ(graph.xAxis.tickCount, 3);
    EXPECT_EQ(tickLabel(graph.xAxis, 3), "0.9");

    // A fixed range that cannot be drawn falls back to the data.
    GraphData::applyAxisSettings(graph.xAxis, 10, 0, 0, false);
    graph.scaleAxes();
    EXPECT_EQ(graph.xAxis.max, 100);

    // A zoom fixes both axes around the rectangle; a right press undoes it.
    graph.zoomTo(60, 20, 309, 301);
    EXPECT_FALSE(graph.xAxis.autoScale);
    EXPECT_LE(graph.xAxis.min, 20);
    EXPECT_GE(graph.xAxis.max, 60);
    EXPECT_LT(graph.xAxis.max - graph.xAxis.min, 100);
    const double x2[] = {1000}, y2[] = {0};
    graph.addCurve(x2, y2, 1, makeColor(0, 0, 255));
    graph.scaleAxes();
    EXPECT_LT(graph.xAxis.max, 1000) << "curves added later do not move a fixed axis";
    graph.resetZoom();
    graph.scaleAxes();
    EXPECT_EQ(graph.xAxis.max, 1000);
}

TEST(GraphDataTest, SlotsCurvesAndExtents) {
    GraphData graph;
    const double x[] = {1, 2}, y[] = {3, -4};
    for (int k = 0; k < MAX_CURVES; ++k) EXPECT_TRUE(graph.addCurve(x, y, 2, makeColor(0, 0, 0)));
    EXPECT_FALSE(graph.addCurve(x, y, 2, makeColor(0, 0, 0))) << "only 15 slots";
    EXPECT_EQ(graph.curveCount(), MAX_CURVES);

    GraphData live;
    live.addCurve(nullptr, nullptr, 0, makeColor(255, 0, 0));
    double x0, x1, y0, y1;
    EXPECT_FALSE(live.dataExtent(x0, x1, y0, y1)) << "a curve without points has no extent";
    live.scaleAxes();
    EXPECT_GT(live.xAxis.step, 0);
    const double t[] = {0, 1, 2}, e[] = {-3, -3.1, -3.05};
    live.curve(0).width = 3;
    ASSERT_TRUE(live.setCurve(t, e, 3, 0));
    EXPECT_EQ(live.curve(0).width, 3) << "replacing the points keeps the line";
    ASSERT_TRUE(live.dataExtent(x0, x1, y0, y1));
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(y0, -3.1);
    EXPECT_FALSE(live.setCurve(t, e, 3, 1));
}

TEST(GraphDataTest, MeanCountsOnlyTheVisiblePoints) {
    GraphData graph;
    const double x[] = {0, 1, 2, 3}, y[] = {1, 2, 3, 100};
    graph.addCurve(x, y, 4, makeColor(255, 0, 0));
    graph.xAxis = {0, 2, 1, 2, false};  // the last point lies outside
    graph.yAxis = {0, 200, 50, 4, false};
    CurveMean mean = graph.meanOfVisiblePoints(0);
    EXPECT_EQ(mean.count, 3) << "points on a range limit count";
    EXPECT_DOUBLE_EQ(mean.mean, 2);
    EXPECT_DOUBLE_EQ(mean.deviation, 1);

    graph.xAxis = {0, 0.5, 1, 1, false};
    mean = graph.meanOfVisiblePoints(0);
    EXPECT_EQ(mean.count, 1);
    EXPECT_EQ(mean.mean, 0);
    EXPECT_EQ(mean.deviation, 0);

    EXPECT_EQ(meanRowLayout(1).rowsFilled, 1);
    EXPECT_FALSE(meanRowLayout(2).labelsShown);
    EXPECT_EQ(meanRowLayout(3).labels[0], "da/a:");
    EXPECT_EQ(meanRowLayout(4).labels[3], "Sz:");
    EXPECT_EQ(meanRowLayout(5).rowsFilled, 0);
}

TEST(GraphDataTest, ExportWritesAFixedWidthTable) {
    GraphData graph;
    const double x1[] = {0, 1, 2}, y1[] = {10, 11.5, 12};
    const double x2[] = {0, 0.5}, y2[] = {-1e-7, 3};
    graph.addCurve(x1, y1, 3, makeColor(255, 0, 0));
    graph.addCurve(x2, y2, 2, makeColor(0, 255, 0));
    std::ostringstream out;
    graph.writeTable(out);
    auto cell = [](const std::string& s) { return s + std::string(15 - s.size(), ' '); };
    std::string expected = cell("X1") + cell("Y1") + cell("X2") + cell("Y2") + "\n" +
                           cell("0") + cell("10") + cell("0") + cell("-1e-07") + "\n" +
                           cell("1") + cell("11.5") + cell("0.5") + cell("3") + "\n" +
                           cell("2") + cell("12") + std::string(30, ' ') + "\n";
    EXPECT_EQ(out.str(), expected);

    GraphData empty;
    std::ostringstream none;
    empty.writeTable(none);
    EXPECT_EQ(none.str(), "\n");

    testsupport::TempDir dir;
    EXPECT_TRUE(graph.exportTable(dir.file("graph.txt")));
    EXPECT_EQ(testsupport::readFile(dir.file("graph.txt")), expected);
    EXPECT_FALSE(graph.exportTable(dir.file("no-such-folder/graph.txt")));

    EXPECT_EQ(withDefaultExtension("/data/energy", ".txt"), "/data/energy.txt");
    EXPECT_EQ(withDefaultExtension("/data/energy.dat", ".txt"), "/data/energy.dat");
    EXPECT_EQ(withDefaultExtension("/data.d/.hidden", ".txt"), "/data.d/.hidden.txt");
}

TEST(GraphDataTest, SegmentsAreCutToThePlotRectangle) {
    struct Case {
        double x1, y1, x2, y2;
        bool visible;
        double cx1, cy1, cx2, cy2;
    };
    // Rectangle [0, 100] x [0, 50].
    const Case cases[] = {
        {10, 10, 90, 40, true, 10, 10, 90, 40},          // inside
        {-100, 25, 200, 25, true, 0, 25, 100, 25},       // through both sides
        {50, -1e12, 50, 1e12, true, 50, 0, 50, 50},      // far-away points of a zoomed graph
        {-10, -10, -1, 60, false, 0, 0, 0, 0},           // left of it
        {120, 10, 150, 30, false, 0, 0, 0, 0},           // right of it
        {0, 60, 100, 60, false, 0, 0, 0, 0},             // parallel below
        {-50, 0, 50, 100, true, 0, 50, 0, 50},           // touches the corner (0, 50) only
    };
    for (const Case& c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(clipSegment(x1, y1, x2, y2, 0, 0, 100, 50), c.visible) << c.x1 << " " << c.y1;
        if (!c.visible) continue;
        EXPECT_NEAR(x1, c.cx1, 1e-9);
        EXPECT_NEAR(y1, c.cy1, 1e-9);
        EXPECT_NEAR(x2, c.cx2, 1e-9);
        EXPECT_NEAR(y2, c.cy2, 1e-9);
    }
    double nx = std::nan(""), y = 0, x2 = 10, y2 = 10;
    EXPECT_FALSE(clipSegment(nx, y, x2, y2, 0, 0, 100, 50));
}

TEST(GraphAxisTest, ALowerEndOfZeroIsNeverNegativeZero) {
    GraphAxis axis;
    scaleAxisAutomatically(axis, 0, 100, true);
    EXPECT_EQ(axis.min, 0);
    EXPECT_FALSE(std::signbit(axis.min));
    EXPECT_EQ(formatG6(axis.min), "0");
}
