#include <cmath>
#include <string>
#include <vector>

#include "core/layout.h"
#include "crystal_fixture.h"
#include "dynamics/euler.h"

using namespace zuro;

namespace {

// The run's first report left the forces of the start.
void eulerStep() { EULER_STEP(); }

class EulerTest : public CrystalTest {
protected:
    // Particles far apart, unit units, a potential kind and no pair acting.
    void freeParticles() {
        runtest::makeParticles({1, 1, 1}, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}});
        runtest::setUnits(1.0, 1.0, 1.0);
        G.TYPE_MASS[1] = 40.0;
        G.POTENTIAL_KIND = KIND_LJ;
        G.TIME_STEP = 0.5;
        G.VEL_X[2] = 0.25;
    }
};

}  // namespace

TEST_F(EulerTest, ReportRowsFollowTheStepsAsUnderEveryIntegrator) {
    freeParticles();
    runtest::exec("integrator verlet");
    runtest::exec("print 10");
    runtest::exec("run 25");
    const auto rows = runtest::linesOf(file("PARAM.RES"));
    // Header, the fresh start, and the rows of the steps that end with ISTEP
    // 11 and 21 and of the run's last step, at the times those steps end.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].substr(0, 12), fmtE(12, 5, 0.0));
    EXPECT_EQ(rows[2].substr(0, 12), fmtE(12, 5, 5.0));
    EXPECT_EQ(rows[3].substr(0, 12), fmtE(12, 5, 10.0));
    EXPECT_EQ(rows[4].substr(0, 12), fmtE(12, 5, 12.5));
    EXPECT_EQ(G.ISTEP, 26);
    EXPECT_EQ(G.SIM_TIME, 12.5);
    EXPECT_EQ(POS_X(2), 100.0 + 0.25 * 12.5);
    EXPECT_NE(consoleText().find(" Integration method: Verlet"), std::string::npos);
}

TEST_F(EulerTest, EnergyErrorIsFirstOrderAndBounded) {
    const double coarse = energyError(eulerStep, 0.2, 100);
    const double fine = energyError(eulerStep, 0.1, 200);
    EXPECT_NEAR(coarse / fine, 2.0, 0.3) << coarse << " " << fine;
    // No drift: a run four times longer keeps the error.
    EXPECT_LT(energyError(eulerStep, 0.1, 800), 1.2 * fine);
}

TEST_F(EulerTest, FixedParticlesStayWhileTheOthersMove) {
    freeParticles();
    G.VEL_X[3] = -0.5;
    runtest::exec("select all");
    runtest::exec("select sphere 100 0 0 1");
    runtest::exec("fix_atoms");
    runtest::exec("integrator verlet");
    runtest::exec("print 1");
    runtest::exec("run 4");
    EXPECT_EQ(POS_X(2), 100.0);
    EXPECT_EQ(G.VEL_X[2], 0.0);
    EXPECT_EQ(POS_X(3), -0.5 * 2.0);
    EXPECT_EQ(runtest::linesOf(file("PARAM.RES")).size(), 2u + 4u);
}
