#include "editing/measurement.h"

#include <gtest/gtest.h>

#include "editing/atom_editing.h"
#include "workbench/document/scene_fixture.h"

namespace {

class Measurement : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        doc.cellA = doc.cellB = doc.cellC = 10;
        doc.cellVectorsFromParameters();
        si = addType(doc, "Si", 0, 0.5);
    }
    int atom(double x, double y, double z) {
        addAtom(doc, x, y, z, si);
        return doc.atomCount - 1;
    }
    // A plain pick: the toggle of the pick handler, then the measurement.
    void pick(int i) {
        if (state.surfaceMode) measureSurfacePick(doc, state, i, lines);
        pickAtom(doc, i);
        if (state.distanceMode) measureDistancePick(doc, state, i, lines);
        if (state.angleMode) measureAnglePick(doc, state, i, lines);
    }

    DocumentData doc{&reference_};
    MeasureState state;
    MeasureLines lines;
    int si = 0;
};

TEST_F(Measurement, DistanceOfTwoPicksWithoutPeriodicImages) {
    state.distanceMode = true;
    int a = atom(0, 0, 0), b = atom(3, 4, 0), c = atom(9.5, 0, 0);
    pick(a);
    EXPECT_FALSE(measuredValueText(0, lines, false));
    pick(b);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "N=1  type=Si  x=0.0000  y=0.0000  z=0.0000");
    EXPECT_EQ(lines[1], "N=2  type=Si  x=3.0000  y=4.0000  z=0.0000");
    EXPECT_EQ(lines[2], "dx=-3.0000  dy=-4.0000  dz=0.0000  dr=5.0000  ");
    EXPECT_EQ(measuredValueText(0, lines, false), "5.0000");

    pick(c);  // a third atom starts again with it alone
    EXPECT_EQ(lines, (MeasureLines{"N=3  type=Si  x=9.5000  y=0.0000  z=0.0000"}));
    EXPECT_EQ(doc.selectedCount, 1);
    EXPECT_EQ(doc.atomSelected[2], 1);
    pick(a);
    EXPECT_EQ(lines.back(), "dx=9.5000  dy=0.0000  dz=0.0000  dr=9.5000  ");  // not the 0.5 Å image
}

TEST_F(Measurement, TheSameAtomTwiceGivesAZeroDifference) {
    state.distanceMode = true;
    int a = atom(1, 2, 3);
    atom(0, 0, 0);
    pick(a);
    pick(a);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(lines[2], "dx=0.0000  dy=0.0000  dz=0.0000  dr=0.0000  ");
    EXPECT_EQ(doc.selectedCount, 0);
}

TEST_F(Measurement, AnglesHaveTheirVertexAtTheFirstPick) {
    state.angleMode = true;
    int a = atom(0, 0, 0), b = atom(1, 0, 0), c = atom(0, 1, 0);
    pick(a);
    pick(b);
    pick(c);
    EXPECT_EQ(lines.back(), "angle = 90.0000");
    EXPECT_EQ(measuredValueText(1, lines, false), "90.0000");
    pick(b);
    pick(a);
    pick(c);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back(), "angle = 45.0000");

    // After two picks, one of them again: angle 0, and the next pick starts anew.
    pick(a);
    pick(b);
    pick(b);
    EXPECT_EQ(lines.back(), "angle = 0.0000");
    pick(c);
    EXPECT_EQ(lines, (MeasureLines{"N=3  type=Si  x=0.0000  y=1.0000  z=0.0000"}));
    EXPECT_EQ(doc.selectedCount, 1);
}

TEST_F(Measurement, TorsionsAreUnsignedPlaneAngles) {
    state.angleMode = true;
    state.torsion = true;
    int p[4] = {atom(0, 0, 0), atom(1, 0, 0), atom(1, 1, 0), atom(1, 0, 1)};
    for (int i : p) pick(i);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.back(), "alpha = 90.0000");
    EXPECT_EQ(measuredValueText(1, lines, true), "90.0000");
    const double x[4] = {0, 1, 1, 2}, y[4] = {0, 0, 1, 1}, z[4] = {0, 0, 0, 0};
    const double flat = torsionAngle(x, y, z);
    EXPECT_TRUE(flat == 0.0 || flat == 180.0) << flat;
    const double x2[4] = {0, 1, 1, 1}, y2[4] = {0, 0, 1, -1};
    EXPECT_EQ(torsionAngle(x2, y2, z), 180.0);
}

TEST_F(Measurement, AnglesWithoutDirectionSayTheyCannotBeMeasured) {
    // Two atoms at one place leave the angle at the vertex undefined.
    state.angleMode = true;
    int a = atom(0, 0, 0), twin = atom(0, 0, 0), b = atom(1, 0, 0), c = atom(2, 0, 0), d = atom(0, 1, 0);
    pick(a);
    pick(twin);
    pick(b);
    EXPECT_EQ(lines.back(), "angle cannot be measured: two of the atoms are at the same place.");
    EXPECT_EQ(measuredValueText(1, lines, false), std::nullopt);
    EXPECT_FALSE(redisplayAngle(doc, state, 1, lines));
    EXPECT_EQ(lines.back(), "angle cannot be measured: two of the atoms are at the same place.");

    // Three atoms on a line span no plane for a torsion.
    state = MeasureState{};
    state.angleMode = true;
    state.torsion = true;
    doc.selectNone();
    lines.clear();
    for (int i : {a, b, c, d}) pick(i);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.back(), "alpha cannot be measured: three of the atoms lie on one line.");
    EXPECT_EQ(measuredValueText(1, lines, true), std::nullopt);
}

TEST_F(Measurement, UnitsButtonsRedisplayWithGeneralNumbers) {
    state.angleMode = true;
    int a = atom(0, 0, 0), b = atom(1, 0, 0), c = atom(0, 1.5, 0);
    pick(a);
    pick(b);
    pick(c);
    EXPECT_FALSE(redisplayAngle(doc, state, 1, lines));
    EXPECT_EQ(lines, (MeasureLines{"N=1  type=Si  x=0  y=0  z=0", "N=2  type=Si  x=1  y=0  z=0",
                                   "N=3  type=Si  x=0  y=1.5  z=0", "angle = 90"}));
    EXPECT_EQ(state.angleState, 0);

    state = MeasureState{};
    state.distanceMode = true;
    doc.selectNone();
    lines.clear();
    pick(b);
    pick(c);
    EXPECT_FALSE(redisplayDistance(doc, state, 2, lines));
    EXPECT_EQ(lines.back(), "da=0.1  db=-0.15  dc=0  ");
    EXPECT_EQ(lines[0], "N=2  type=Si  a=0.1  b=0  c=0");
    doc.selectNone();
    EXPECT_TRUE(redisplayDistance(doc, state, 0, lines));
    EXPECT_TRUE(lines.empty());
}

TEST_F(Measurement, SurfaceDistanceIsTheHeightAndLeavesTheAtomSelected) {
    state.surfaceMode = true;
    int a = atom(1, 1, 2.5), b = atom(0, 0, 5);
    pick(b);
    pick(a);
    EXPECT_EQ(lines, (MeasureLines{"N=1  type=Si  x=1.0000  y=1.0000  z=2.5000", "Surface distance = 2.5000"}));
    EXPECT_EQ(doc.selectedCount, 1);
    EXPECT_EQ(doc.atomSelected[0], 1);
    EXPECT_EQ(measuredValueText(2, lines, false), "2.5000");
    redisplaySurface(doc, state, 2, lines);
    EXPECT_EQ(lines.back(), "Surface distance = 0.25");
}

}  // namespace
