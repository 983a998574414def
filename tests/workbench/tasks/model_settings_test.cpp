/*
 * Checks the helpers that turn model settings into numbers and dialog text: Ewald limits, charges
 * shown in a list, the charge equilibration period, periodic flags and walls. Each test builds its
 * own input and compares results with values worked out by hand, so the tests share no state and
 * can run in any order.
 */
#include "tasks/model_settings.h"

#include <gtest/gtest.h>

#include <limits>

#include "tasks/job_text.h"
#include "workbench/tasks/job_fixtures.h"

TEST(EwaldProposal, LimitsFollowTheSuperCellAndTheCutoff) {
    DocumentData d;
    setCubicCell(d, 5.43);
    d.superCellN1 = d.superCellN2 = d.superCellN3 = 2;
    // 3.2 * 10.86 / 8 = 4.344: truncated to 4, plus 1.
    std::optional<EwaldProposal> p = proposeEwaldParameters(d, 8);
    ASSERT_TRUE(p);
    // Both Alfas expected in this test equal 3.36 / cut-off: 3.36 / 8 = 0.42 here and 3.36 / 3.2 =
    // 1.05 below.
    EXPECT_EQ(fmtG6(p->alfa), "0.42");
    EXPECT_EQ(p->kmax, 5u);
    EXPECT_EQ(p->kmay, 5u);
    EXPECT_EQ(p->kmaz, 5u);

    // A skewed cell: each vector's own length times its own count.
    d.cellMatrix = Mat3{{{3, 4, 0}, {0, 2, 0}, {1, 1, 1}}};
    // cellA, cellB and cellC still hold 5.43, so the limits below come out right only if the
    // lengths are taken from the matrix rows: 5, 2 and sqrt 3.
    d.superCellN1 = 1;
    d.superCellN2 = 3;
    d.superCellN3 = 4;
    // A cut-off of 3.2 cancels the factor 3.2, which leaves each limit as the truncated length of
    // the repeated vector plus 1.
    p = proposeEwaldParameters(d, 3.2);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->alfa, 1.05);
    EXPECT_EQ(p->kmax, 6u);                // 5 + 1
    EXPECT_EQ(p->kmay, 7u);                // 6 + 1
    EXPECT_EQ(p->kmaz, unsigned(6) + 1u);  // floor(4 * sqrt 3) = 6, + 1

    // No limits follow from a cut-off that is not positive.
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(proposeEwaldParameters(d, bad)) << bad;
}

TEST(EwaldCharges, ListItemsAndTheValuesReadBack) {
    EXPECT_EQ(chargeItemText("Si", 2.4), "Si   2.4");
    EXPECT_EQ(chargeItemText("O", -1.2), "O   -1.2");
    // "%g" keeps 6 digits, so a charge read back from its item is rounded.
    EXPECT_EQ(chargeItemText("O", 1.2345678), "O   1.23457");
    EXPECT_DOUBLE_EQ(chargeOfItem(chargeItemText("O", 1.2345678), "O"), 1.23457);
    struct Case {
        const char* name;
        const char* item;
        const char* field;
        double value;
    };
    // A charge that is no number keeps its text in the field but counts as 0, and blanks after the
    // number are dropped.
    const Case cases[] = {
        {"Si", "Si   2.4", "2.4", 2.4},      {"O", "O   -1.2", "-1.2", -1.2},
        {"Ar", "Ar   0", "0", 0},            {"Si", "Si   abc", "abc", 0},
        {"Si", "Si   ", "", 0},              {"O", "O   2000000000", "2000000000", 2e9},
        {"Si", "Si   1e-3  ", "1e-3", 1e-3}, {"", "", "", 0},
        // Names of any length: the charge is never cut into.
        {"Si1", "Si1   1.25", "1.25", 1.25}, {"Carbon", "Carbon   -0.5", "-0.5", -0.5},
        {"Si1", "Si1   -2", "-2", -2},       {"Na+", "Na+   1", "1", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chargeFieldText(c.item, c.name), c.field) << c.item;
        // Reading does not clamp: 2e9 comes back whole, and chargeOutOfRange is the separate check
        // that rejects it.
        EXPECT_DOUBLE_EQ(chargeOfItem(c.item, c.name), c.value) << c.item;
    }
    // The limit itself is still allowed, on both sides.
    EXPECT_FALSE(chargeOutOfRange(1e9));
    EXPECT_FALSE(chargeOutOfRange(-1e9));
    EXPECT_TRUE(chargeOutOfRange(2e9));
    EXPECT_TRUE(chargeOutOfRange(-1000000001));
}

TEST(QeqPeriod, ReadAsAnUnsignedNumber) {
    struct Case {
        const char* text;
        int32_t period;
    };
    // Reading stops at the first character that is no digit, so "2.5" gives 2. Negative text gives
    // 0, and a number too large for int32_t gives its maximum instead of wrapping round.
    const Case cases[] = {{"1", 1},   {"25", 25}, {"2.5", 2},      {"  7", 7}, {"abc", 0}, {"", 0},
                          {"-5", 0},  {"0", 0},   {"99999999999", std::numeric_limits<int32_t>::max()}};
    for (const Case& c : cases) EXPECT_EQ(qeqPeriodOfText(c.text), c.period) << c.text;
}

TEST(Boundaries, AStructureWithoutCellHasNoPeriodicAxis) {
    DocumentData d;
    d.boxA = 2;
    clearPeriodicityWithoutCell(d);
    EXPECT_EQ(d.periodicA + d.periodicB + d.periodicC, 3);
    // Only this flag differs between the two calls, so it alone decides whether the axes are
    // cleared. The box size must survive both.
    d.nonPeriodic = 1;
    clearPeriodicityWithoutCell(d);
    EXPECT_EQ(d.periodicA + d.periodicB + d.periodicC, 0);
    EXPECT_EQ(d.boxA, 2);
}

TEST(MovingWalls, FreeSurfacesAndLabels) {
    WallRecord w;
    // Only the lower end is made a wall; the upper one keeps the record's default, which is free.
    w.lowerFree = 0;
    w.lowerOffset = 2.5;
    w.lowerVelocity = 0.01;
    w.upperOffset = 7;
    w.upperVelocity = 3;
    enforceFreeSurfaces(w);
    EXPECT_EQ(w.lowerOffset, 2.5);  // a wall, kept
    EXPECT_EQ(w.lowerVelocity, 0.01);
    EXPECT_EQ(w.upperOffset, 1000);  // a free end, out of reach
    EXPECT_EQ(w.upperVelocity, 0);

    EXPECT_EQ(freeSurfaceTexts(true, true).offset, "-1000");
    EXPECT_EQ(freeSurfaceTexts(false, true).offset, "1000");
    // The side matters only for the offset of a free end; the other texts are "0" for both.
    for (bool low : {true, false}) {
        EXPECT_EQ(freeSurfaceTexts(low, true).velocity, "0");
        EXPECT_EQ(freeSurfaceTexts(low, false).offset, "0");
        EXPECT_EQ(freeSurfaceTexts(low, false).velocity, "0");
    }
    const WallLabels b = wallFieldLabels(1);
    // Joining the four labels checks them in one comparison: axis 1 gives B, and the digits 1 and
    // 2 mark the low and the high end.
    EXPECT_EQ(b.offsetLow + b.offsetHigh + b.velocityLow + b.velocityHigh, "DB1DB2VB1VB2");
    const WallLabels c = wallFieldLabels(2);
    EXPECT_EQ(c.offsetLow + c.velocityHigh, "DC1VC2");
}
