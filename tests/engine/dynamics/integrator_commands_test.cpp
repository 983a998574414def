// The commands that act on the particles during a run, under every
// integrator, the minimiser, Monte Carlo and hard spheres: they act as under
// velocity Verlet, or the run is refused before its first step naming the
// command and the integrator.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/particles.h"
#include "dynamics/clamp_volume.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "output/volume_temperature.h"
#include "run_helpers.h"

using namespace zuro;
using runtest::exec;

namespace {

constexpr double LATTICE = 5.26;  // A
// The step integrators; velocity Verlet is the peer of every other one.
const char* const STEP_INTEGRATORS[] = {"verlet_velocity", "verlet", "beeman", "gear"};

struct Position {
    double x, y, z;
    bool operator==(const Position&) const = default;
};

Position positionOf(int i) { return {POS_X(i), POS_Y(i), POS_Z(i)}; }

class IntegratorCommandsTest : public EngineTest {
protected:
    // An argon crystal of 3 x 3 x 3 fcc cells (108 atoms) in a periodic box,
    // particle 1 at the corner (0.01, 0.01, 0.01); velocities for 40 K, a
    // report every 10 steps, no snapshots.
    void crystal(const std::string& integrator) {
        SET_DEFAULTS();
        runtest::fccCrystal(3, LATTICE);
        runtest::argonPotential();
        exec("rc 7.7 1 1");
        exec("integrator " + integrator);
        exec("temp 40");
        exec("dtime 0.2");
        exec("print 10");
        exec("save 0");
    }

    // Hard spheres of diameter 3 A on the sites of the same crystal.
    void hardSpheres() {
        crystal("hard_spheres");
        exec("diam 3");
        exec("temp 300");
        exec("dtime 1");
    }

    // Particle 1 starts the shock group "piston" at step 1 with 0.02 more
    // along z, and keeps its velocity.
    void piston() {
        testsupport::writeFile(dir_.file("piston"), "1\n1\n");
        exec("shock_wave piston 1 0 0 0.02");
        exec("keep_shock_vel_const 1");
    }

    void fixParticleOne() {
        exec("select all");
        exec("select sphere 0 0 0 0.5");
        exec("fix_atoms");
        exec("select all");
    }

    // Kinetic temperature (K) of the particles whose z lies within [lo, hi].
    static double layerTemperature(double lo, double hi, bool inside) {
        std::vector<int> list;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const bool in = POS_Z(i) >= lo && POS_Z(i) <= hi;
            if (in == inside) list.push_back(i);
        }
        return TEMP_TVOL(list);
    }

    // The first column of a result file's rows (below a header of `header` lines).
    std::vector<double> firstColumn(const std::string& name, size_t header) const {
        std::vector<double> column;
        const auto lines = runtest::linesOf(file(name));
        for (size_t k = header; k < lines.size(); ++k) column.push_back(std::stod(lines[k]));
        return column;
    }
};

}  // namespace

// The set-up: a fixed particle of a crystal at 40 K keeps its
// position to the last bit under every way of moving the others.
TEST_F(IntegratorCommandsTest, FixedParticlesStayPutUnderEveryIntegratorTheMinimiserAndMonteCarlo) {
    struct Way {
        const char* integrator;
        std::vector<std::string> lines;
    };
    const Way ways[] = {
        {"verlet_velocity", {"run 50"}},
        {"verlet", {"run 50"}},
        {"beeman", {"run 50"}},
        {"gear", {"run 50"}},
        {"friction 0.05", {"run 50"}},
        {"shock_compress 0.1", {"run 50"}},
        // The minimiser relaxes the others around the displaced fixed one.
        {"verlet_velocity", {"minimize 200"}},
        {"verlet_velocity", {"clamp temp 40 1", "run_mc 20"}},
    };
    for (const Way& way : ways) {
        const std::string name = std::string(way.integrator) + " " + way.lines.back();
        crystal(way.integrator);
        exec("select all");
        exec("select sphere 0 0 0 0.5");
        if (way.lines.back().rfind("minimize", 0) == 0) exec("move 0.4 0 0");
        exec("fix_atoms");
        exec("select all");
        const Position start = positionOf(1), other = positionOf(50);
        for (const std::string& line : way.lines) exec(line);
        EXPECT_EQ(positionOf(1), start) << name;
        EXPECT_FALSE(positionOf(50) == other) << name;
        if (way.lines.back() == "run 50") {
            EXPECT_EQ(G.VEL_X[1], 0.0) << name;
        }
    }
    // The minimiser's end: no force on a particle that may move.
    const std::string console = consoleText();
    EXPECT_NE(console.find("Minimize stopped after"), std::string::npos);
}

// Hard spheres: a fixed sphere is a sphere of infinite mass at rest. It
// stays where it is, and the others bounce off it without losing energy.
TEST_F(IntegratorCommandsTest, FixedHardSphereStaysAndTheOthersKeepTheirEnergy) {
    hardSpheres();
    fixParticleOne();
    const Position start = positionOf(1);
    exec("run 200");
    EXPECT_EQ(positionOf(1), start);
    EXPECT_GT(G.ISTEP, 100);  // collisions happened
    // Every row of PARAM.RES after the first (which still counts the drawn
    // velocity of the fixed sphere) holds the same total energy.
    const std::vector<double> energy = paramColumn(1);
    ASSERT_GE(energy.size(), 3u);
    for (size_t k = 2; k < energy.size(); ++k) EXPECT_NEAR(energy[k], energy[1], 1e-6 * energy[1]) << k;
}

// A piston keeps its velocity and moves by it, under every integrator as
// under velocity Verlet, and in a hard-sphere run.
TEST_F(IntegratorCommandsTest, PistonsKeepTheirVelocityUnderEveryIntegrator) {
    for (const char* integrator : {"verlet_velocity", "verlet", "beeman", "gear", "friction 0.05"}) {
        crystal(integrator);
        piston();
        const Position start = positionOf(1);
        const double vz = G.VEL_Z[1] + 0.02;
        exec("run 50");
        EXPECT_EQ(G.VEL_Z[1], vz) << integrator;
        EXPECT_NEAR(POS_Z(1), start.z + 50 * 0.2 * vz, 1e-12) << integrator;
    }
    hardSpheres();
    piston();
    const Position start = positionOf(1);
    const double vz = G.VEL_Z[1] + 0.02;
    exec("run 50");
    EXPECT_EQ(G.VEL_Z[1], vz);
    EXPECT_NEAR(POS_Z(1), start.z + 50 * vz, 1e-12);
}

// The drives of the steps act under every step integrator as under velocity
// Verlet: the layer of hot_wall has its fresh Maxwell velocities after the
// last step (the same draw as under velocity Verlet), the rest clamp of
// set_vol_temp holds the other particles at its temperature, and a run that
// reverses its velocities halfway comes back to where it started.
TEST_F(IntegratorCommandsTest, DrivesActUnderEveryStepIntegratorAsUnderVelocityVerlet) {
    double peerLayer = 0.0;
    for (const char* integrator : STEP_INTEGRATORS) {
        // The plane at z = a/2, redrawn at 300 K every 10 steps, the last
        // time at the last step.
        crystal(integrator);
        exec("hot_wall c 2.64 1.3 300 10");
        exec("run 50");
        const double layer = layerTemperature(1.3, 4.0, true);
        if (peerLayer == 0.0) peerLayer = layer;
        EXPECT_NEAR(layer, peerLayer, 1e-9 * peerLayer) << integrator;
        EXPECT_GT(layer, 150.0) << integrator;
        EXPECT_LT(layerTemperature(1.3, 4.0, false), 60.0) << integrator;

        crystal(integrator);
        exec("select all");
        exec("select sphere 0 0 0 6");
        exec("get_particles hot");
        exec("select all");
        exec("set_vol_temp hot 100 5 1");
        exec("run 30");
        std::vector<int> rest;
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            if (!G.VOLUME_MASK[static_cast<size_t>(i)].member) rest.push_back(i);
        ASSERT_FALSE(rest.empty());
        EXPECT_NEAR(TEMP_TVOL(rest), 5.0, 1e-9) << integrator;

        crystal(integrator);
        exec("reverse_velocities 51");
        std::vector<Position> start;
        for (int i = 1; i <= G.N_PARTICLES; ++i) start.push_back(positionOf(i));
        // The largest distance of a particle from its start (across the
        // periodic box: a particle may have been wrapped into it).
        const auto farthest = [&start] {
            const double box = 3 * LATTICE;
            double d = 0.0;
            for (int i = 1; i <= G.N_PARTICLES; ++i) {
                const Position& p = start[static_cast<size_t>(i - 1)];
                for (double delta : {POS_X(i) - p.x, POS_Y(i) - p.y, POS_Z(i) - p.z})
                    d = std::max(d, std::fabs(delta - box * std::round(delta / box)));
            }
            return d;
        };
        exec("run 50");
        const double away = farthest();
        exec("run 50");
        const double back = farthest();
        // Velocity Verlet reverses its half-step velocities, which brings it
        // back to within 2 % of the way (as verlet, whose positions are those
        // of velocity Verlet from a crystal at rest); the others end nearer.
        EXPECT_GT(away, 0.1) << integrator;
        EXPECT_LT(back, 0.05 * away) << integrator;
    }
}

// The velocity exchange of calc_cond and the heat sources of calc_cond_heat
// and calc_cond_heat_source work under every step integrator: their result
// file gets the rows it gets under velocity Verlet, and the exchange makes
// the hot slab hotter than the cold one.
TEST_F(IntegratorCommandsTest, ConductivityMethodsRunUnderEveryStepIntegrator) {
    struct Method {
        const char* line;
        const char* file;
    };
    const Method methods[] = {
        {"calc_cond 6 5 1 10", "conductivity.res"},
        {"calc_cond_heat_source 6 0.5 40 5 0.001 1 10", "conductivity2.res"},
        {"calc_cond_heat 6 0.5 40 5 0.001 1 10", "conductivity3.res"},
    };
    for (const Method& m : methods) {
        size_t peerRows = 0;
        for (const char* integrator : STEP_INTEGRATORS) {
            std::filesystem::remove(dir_.file(m.file));
            crystal(integrator);
            exec(m.line);
            exec("run 100");
            const size_t rows = runtest::linesOf(file(m.file)).size();
            if (peerRows == 0) peerRows = rows;
            EXPECT_GT(rows, 2u) << m.line << " " << integrator;
            EXPECT_EQ(rows, peerRows) << m.line << " " << integrator;
        }
    }
}

// Where a command cannot act, the run stops before its first step with a
// message naming the command and the integrator.
TEST_F(IntegratorCommandsTest, RunsAreRefusedWhereACommandCannotAct) {
    struct Case {
        const char* integrator;
        const char* command;  // the script line
        const char* named;    // as the message names it
    };
    const Case cases[] = {
        {"nph", "fix_atoms", "fix_atoms"},
        {"npt", "fix_atoms", "fix_atoms"},
        {"nph", "keep_shock_vel_const 1", "keep_shock_vel_const 1"},
        {"hard_spheres", "keep_shock_vel_const 1 5", "keep_shock_vel_const with a time constant"},
        {"nph", "hot_wall c 2.64 1.3 300 10", "hot_wall"},
        {"hard_spheres", "hot_wall c 2.64 1.3 300 10", "hot_wall"},
        {"npt", "reverse_velocities 5", "reverse_velocities"},
        {"hard_spheres", "reverse_velocities 5", "reverse_velocities"},
        {"nph", "calc_cond 6 5 1 10", "calc_cond"},
        {"hard_spheres", "calc_cond_heat_source 6 0.5 40 5 0.001 1 10", "calc_cond_heat_source"},
        {"npt", "calc_cond_heat 6 0.5 40 5 0.001 1 10", "calc_cond_heat"},
        {"hard_spheres", "set_vol_temp hot 100 5 1", "set_vol_temp with a temperature for the other particles"},
        {"beeman", "change_size 1.001 1.001 1.001 5", "change_size"},
    };
    for (const Case& c : cases) {
        crystal(c.integrator);
        exec("diam 3");
        exec("clamp pressb 1 1000");
        exec("clamp temp 40 1000");
        exec("select all");
        exec("select sphere 0 0 0 0.5");
        exec("get_particles hot");
        if (std::string(c.command).rfind("keep_shock", 0) == 0) piston();
        exec(c.command);
        exec("select all");
        const std::string message = fatalMessage([] { exec("run 10"); });
        const std::string expected = std::string(" Error in RUN: ") + c.named + " has no effect under integrator " +
                                     std::string(c.integrator) + ": it needs integrator ";
        EXPECT_EQ(message.substr(0, expected.size()), expected) << c.integrator << " " << c.command;
        // Refused before the run wrote anything.
        EXPECT_FALSE(std::filesystem::exists(dir_.file("PARAM.RES"))) << c.command;
    }
}

// A run needs a time step: without "dtime", or with a step that is not a
// positive finite number, it is refused naming the command, through the
// fatal path (error.txt and the end line of the progress file).
TEST_F(IntegratorCommandsTest, RunsWithoutAPositiveFiniteTimeStepAreRefused) {
    const std::string base = runtest::fccArgonScript("5.26", 2, runtest::argonLjScript("7.7")) + "temp 40\n";
    struct Case {
        const char* lines;
        const char* message;
    };
    const Case cases[] = {
        {"run 3\n", "Error in RUN: no time step: give one with dtime dt (dt > 0)"},
        {"dtime 0\nrun 3\n", "Error in DTIME: the time step must be a positive finite number"},
        {"dtime -0.2\nrun 3\n", "Error in DTIME: the time step must be a positive finite number"},
        {"dtime 1e999\nrun 3\n", "Error in DTIME: the operand 1e999 is not a finite number"},
        {"integrator hard_spheres\ndiam 3\nrun 3\n", "Error in RUN: no time step: give one with dtime dt (dt > 0)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runScript(base + c.lines), 1) << c.lines;
        EXPECT_EQ(errorText(), " " + std::string(c.message) + "\n") << c.lines;
        EXPECT_EQ(file("out_xyz.txt"), "         0         0   0.000E+00   0.000E+00   0.000E+00\n") << c.lines;
    }
    // The minimiser and Monte Carlo take no time step.
    EXPECT_EQ(runScript(base + "minimize 5\nclamp temp 40 1\nrun_mc 2\n"), 0) << file("error.txt");
}

// Every integrator writes its reports at the same steps: PARAM.RES and the
// walls' trace get a row at the start and every `print` steps of each run,
// the last step of the run included, at the same times as under velocity
// Verlet.
TEST_F(IntegratorCommandsTest, ReportRowsFallOnTheSameStepsUnderEveryIntegrator) {
    const std::vector<double> times = {0, 2, 4, 6, 8, 10, 12};
    for (const char* integrator : STEP_INTEGRATORS) {
        crystal(integrator);
        exec("run 30");
        exec("run 30");
        EXPECT_EQ(paramColumn(0), times) << integrator;
        EXPECT_EQ(firstColumn("wall_trace.res", 0), times) << integrator;
    }
}

// The Hugoniostat ("const_deform") moves only the axes with a target
// pressure, under every step integrator as under velocity Verlet: the edge
// along a keeps its length, the one along c lands where velocity Verlet
// puts it. (The other integrators ran the full-tensor clamp instead, which
// moved a and b towards a pressure of 0.)
TEST_F(IntegratorCommandsTest, ConstDeformActsUnderEveryStepIntegrator) {
    double peer = 0.0;
    for (const char* integrator : STEP_INTEGRATORS) {
        crystal(integrator);
        exec("const_deform");
        exec("clamp pressb 0.01 20");
        exec("press 0 0 0.002");
        const double a0 = G.BOX_LX * VECTOR_LENGTH(G.CELL_A), c0 = G.BOX_LZ * VECTOR_LENGTH(G.CELL_C);
        exec("run 200");
        const double a = G.BOX_LX * VECTOR_LENGTH(G.CELL_A), c = G.BOX_LZ * VECTOR_LENGTH(G.CELL_C);
        EXPECT_EQ(a, a0) << integrator;
        EXPECT_LT(c, 0.99 * c0) << integrator;
        if (peer == 0.0) peer = c;
        EXPECT_NEAR(c, peer, 2e-3 * peer) << integrator;
    }
}

// The history of Beeman's and Gear's steps belongs to the trajectory their
// steps made. After particles moved by another integrator, the minimiser or
// Monte Carlo, switching back starts it afresh: the run goes on exactly as
// one whose history was never kept (the old forces of F(t - dt) and the
// old derivatives would be taken for the new trajectory's).
TEST_F(IntegratorCommandsTest, SwitchingBackStartsTheHistoryAfresh) {
    struct Case {
        const char* owner;
        std::vector<std::string> between;
    };
    const Case cases[] = {
        {"beeman", {"integrator verlet_velocity", "run 20"}},
        {"gear", {"integrator verlet", "run 20"}},
        {"beeman", {"minimize 5"}},
        {"gear", {"clamp temp 40 1", "run_mc 2"}},
        {"friction 0.05", {"integrator hard_spheres", "diam 3", "run 20"}},
    };
    for (const Case& c : cases) {
        std::vector<double> ends[2];
        for (int restarted = 0; restarted < 2; ++restarted) {
            crystal(c.owner);
            exec("run 20");
            for (const std::string& line : c.between) exec(line);
            exec(std::string("integrator ") + c.owner);
            // The peer: the history dropped by hand.
            if (restarted) G.HISTORY_OWNER = 0;
            exec("run 20");
            ends[restarted].assign(G.POSITIONS.begin() + 3, G.POSITIONS.begin() + 3 * (G.N_PARTICLES + 1));
        }
        EXPECT_EQ(ends[0], ends[1]) << c.owner << " after " << c.between.back();
    }
}

// The velocity exchange of calc_cond takes the slowest particle of the hot
// slab and the fastest of the cold one: never a fixed particle, which is at
// rest (and would take the hot particle's energy into nothing), under every
// step integrator. One particle of the hot slab (the fourth of six along z)
// is fixed here.
TEST_F(IntegratorCommandsTest, ConductivityExchangeNeverPicksAFixedParticle) {
    for (const char* integrator : STEP_INTEGRATORS) {
        crystal(integrator);
        const double height = 3 * LATTICE;
        int fixed = 0;
        for (int i = G.N_PARTICLES; i >= 1; --i)
            if (POS_Z(i) > 0.5004 * height && POS_Z(i) < 0.65 * height) fixed = i;
        ASSERT_NE(fixed, 0);
        for (int i = 1; i <= G.N_PARTICLES; ++i) G.SELECTED[static_cast<size_t>(i)] = i == fixed ? 1 : 0;
        G.N_SELECTED = 1;
        exec("fix_atoms");
        exec("select all");
        const Position start = positionOf(fixed);
        exec("calc_cond 6 1 1 10");
        exec("run 30");
        const size_t k = static_cast<size_t>(fixed);
        EXPECT_EQ(G.VEL_X[k], 0.0) << integrator;
        EXPECT_EQ(G.VEL_Y[k], 0.0) << integrator;
        EXPECT_EQ(G.VEL_Z[k], 0.0) << integrator;
        EXPECT_EQ(positionOf(fixed), start) << integrator;
        EXPECT_GT(runtest::linesOf(file("conductivity.res")).size(), 2u) << integrator;
    }
}

// Under a pressure clamp a fixed particle moves with the box, as LAMMPS's
// barostats move a particle held by fix setforce (they dilate every atom):
// its coordinates in the cell stay, while the box changes, under the
// full-tensor clamp and the Hugoniostat alike.
TEST_F(IntegratorCommandsTest, FixedParticlesScaleWithTheBoxUnderAPressureClamp) {
    for (const bool hugoniostat : {false, true}) {
        crystal("verlet_velocity");
        exec("select all");
        exec("select sphere 5.26 5.26 5.26 0.5");
        exec("fix_atoms");
        exec("select all");
        if (hugoniostat) exec("const_deform");
        exec("clamp pressb 0.01 20");
        exec(hugoniostat ? "press 0.002 0.002 0.002" : "press 0.002");
        int fixed = 0;
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            if (std::fabs(POS_X(i) - 5.27) < 0.1 && std::fabs(POS_Y(i) - 5.27) < 0.1 && std::fabs(POS_Z(i) - 5.27) < 0.1)
                fixed = i;
        ASSERT_NE(fixed, 0);
        const auto fractional = [&] {
            double s[3];
            REDUCED(G.CELL_INV.data(), POS_X(fixed), POS_Y(fixed), POS_Z(fixed), s[0], s[1], s[2]);
            return std::array<double, 3>{s[0] / G.BOX_LX, s[1] / G.BOX_LY, s[2] / G.BOX_LZ};
        };
        CELL_INVERSE();
        const std::array<double, 3> start = fractional();
        const double volume = BOX_VOLUME();
        exec("run 200");
        EXPECT_LT(BOX_VOLUME(), 0.99 * volume) << hugoniostat;
        // (The full-tensor clamp turns the cell by mu from the other side
        // than the positions, h mu^T for mu h, which differs in the second
        // order of the strain of a step: 1e-6 here.)
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(fractional()[d], start[d], hugoniostat ? 1e-12 : 1e-5) << hugoniostat << " " << d;
        EXPECT_EQ(G.VEL_X[static_cast<size_t>(fixed)], 0.0) << hugoniostat;
    }
}
