// Ewald summation against physics: the Madelung energy of rock salt, forces
// against the derivative of the energy, the virial of a Coulomb system, and
// the wave-vector sets of the set-up.
#include <cmath>
#include <filesystem>
#include <sstream>

#include "interaction_fixture.h"
#include "interactions/force_routines.h"
#include "interactions/pair_loop.h"
#include "interactions/ewald_images.h"
#include "interactions/pair_model.h"
#include "interactions/periodic_pairs.h"

using namespace zuro;

namespace {

class EwaldTest : public InteractionTest {
protected:
    // Charges +1 (type 1) and -1 (type 2), no pair potential.
    static void ions() {
        G.TYPE_CHARGE[1] = 1.0;
        G.TYPE_CHARGE[2] = -1.0;
        G.N_TYPES = 2;
    }
    static void ewald(double rc, double alpha, int kmax) {
        G.EWALD_ON = true;
        G.EWALD_RCUT = rc;
        G.EWALD_ALPHA = alpha;
        G.EWALD_KMAX = {kmax, kmax, kmax};
        G.FRESH_START = true;
    }
    // Rock salt: n x n x n conventional cells of edge a in a periodic box.
    static void rockSalt(int n, double a) {
        setCell(n, n, n, {a, 0, 0}, {0, a, 0}, {0, 0, a});
        const double fcc[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
        std::vector<std::array<double, 3>> r;
        std::vector<int> t;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z)
                    for (const auto& b : fcc)
                        for (int kind = 0; kind < 2; ++kind) {
                            r.push_back({a * (x + b[0] + 0.5 * kind), a * (y + b[1]), a * (z + b[2])});
                            t.push_back(1 + kind);
                        }
        place(r, t);
    }
    static double coulombEnergy() {
        SIN_COS_SUM();
        return REAL_POT() + FOURIER_ENERGY();
    }
};

}  // namespace

// 2x2x2 conventional cells of rock salt: the Coulomb energy per ion pair is
// the Madelung energy -1.747565 k / r0, here with alpha large enough that the
// real-space sum is tiny and the reciprocal sum converged.
TEST_F(EwaldTest, RockSaltMadelungEnergy) {
    ions();
    const double a = 5.64, r0 = a / 2;
    rockSalt(2, a);
    ASSERT_EQ(G.N_PARTICLES, 64);
    ewald(5.6, 1.2, 22);
    EWALD_SETUP();
    const double perPair = coulombEnergy() / (G.N_PARTICLES / 2);
    const double madelung = -1.747565 * COULOMB_K / r0;
    EXPECT_NEAR(perPair / madelung, 1.0, 1e-6);
    // The same at a smaller alpha, where the real-space sum carries much of it.
    ewald(5.6, 0.6, 12);
    EWALD_SETUP();
    EXPECT_NEAR(coulombEnergy() / (G.N_PARTICLES / 2) / madelung, 1.0, 1e-5);
}

// Forces (real space in the pair loop plus the reciprocal force) are minus
// the derivative of the energy, sum to zero, and the virial of a pure
// Coulomb system is minus its energy.
TEST_F(EwaldTest, ForcesAndVirialOfAnIonicBox) {
    ions();
    rockSalt(2, 5.64);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    for (double& x : G.POSITIONS) x += u(rng);
    ewald(5.6, 1.0, 16);
    EWALD_SETUP();
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    GLOBAL_FORCES();
    const int n = G.N_PARTICLES;
    double sum[3] = {0, 0, 0};
    for (int i = 1; i <= n; ++i) {
        sum[0] += G.FORCE_X[i];
        sum[1] += G.FORCE_Y[i];
        sum[2] += G.FORCE_Z[i];
    }
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-9);
    const double energy = coulombEnergy();
    const double trace = G.STRESS_SUM[0][0] + G.STRESS_SUM[1][0] + G.STRESS_SUM[2][0];
    EXPECT_NEAR(trace, -energy, 1e-5 * std::fabs(energy)) << "trace " << trace;

    // A shear x += e y of box and particles: the xy sum, like the diagonal,
    // is the stress times the volume, dE/de.
    const double xy = G.STRESS_SUM[3][0];
    auto sheared = [&](double e) {
        const auto a0 = G.CELL_A, b0 = G.CELL_B, c0 = G.CELL_C;
        const std::vector<double> p0 = G.POSITIONS;
        for (auto* v : {&G.CELL_A, &G.CELL_B, &G.CELL_C}) (*v)[0] += e * (*v)[1];
        for (int i = 1; i <= n; ++i) POS_X(i) += e * POS_Y(i);
        CELL_INVERSE();
        EWALD_SETUP();
        const double energy = coulombEnergy();
        G.CELL_A = a0, G.CELL_B = b0, G.CELL_C = c0;
        G.POSITIONS = p0;
        CELL_INVERSE();
        EWALD_SETUP();
        return energy;
    };
    const double e = 1e-5;
    EXPECT_NEAR(xy, (sheared(e) - sheared(-e)) / (2 * e), 1e-4 * std::fabs(energy));

    const std::vector<double> f = {G.FORCE_X[5], G.FORCE_Y[5], G.FORCE_Z[5], G.FORCE_X[40], G.FORCE_Y[40]};
    const int who[5][2] = {{5, 0}, {5, 1}, {5, 2}, {40, 0}, {40, 1}};
    const double h = 1e-5;
    for (int k = 0; k < 5; ++k) {
        double& x = G.POSITIONS[3 * static_cast<size_t>(who[k][0]) + static_cast<size_t>(who[k][1])];
        const double x0 = x;
        x = x0 + h;
        const double ep = coulombEnergy();
        x = x0 - h;
        const double em = coulombEnergy();
        x = x0;
        EXPECT_NEAR(f[static_cast<size_t>(k)], -(ep - em) / (2 * h), 1e-4) << k;
    }
}

// Rock salt with charges +1 and -0.8 carries a net charge, which a uniform
// background neutralises. Splitting the charges into 0.1 on every site and
// +-0.9 alternating, the energy per ion is 0.81 of the rock-salt Madelung
// energy (-1.7475646 k / 2 r0) plus 0.01 of that of a simple cubic lattice
// of unit charges in a neutralising background (-2.8372975 k / 2 r0); the
// cross term cancels. LAMMPS's ewald gives the same (-3.686462 eV/ion with
// its Coulomb constant 14.399645). The energy, and the virial of this pure
// Coulomb system (minus the energy), must not depend on alpha.
TEST_F(EwaldTest, ChargedCellWithNeutralisingBackground) {
    ions();
    G.TYPE_CHARGE[2] = -0.8;
    const double a = 5.64, r0 = a / 2;
    rockSalt(2, a);
    const double expected = -(0.81 * 1.7475645946 + 0.01 * 2.8372974794) / 2 * COULOMB_K / r0;
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    for (const auto& [alpha, kmax] : {std::pair{0.8, 16}, std::pair{1.2, 22}}) {
        ewald(5.6, alpha, kmax);
        EWALD_SETUP();
        GLOBAL_FORCES();
        const double energy = coulombEnergy();
        EXPECT_NEAR(energy / G.N_PARTICLES / expected, 1.0, 1e-6) << alpha;
        const double trace = G.STRESS_SUM[0][0] + G.STRESS_SUM[1][0] + G.STRESS_SUM[2][0];
        EXPECT_NEAR(trace / -energy, 1.0, 1e-6) << alpha;
    }
    EXPECT_NE(consoleText().find("net charge"), std::string::npos) << consoleText();
}

// Uncharged particles: no energy, no force, no stress; a uniform shift of
// every particle leaves both energies as they were.
TEST_F(EwaldTest, NeutralParticlesAndUniformShift) {
    rockSalt(2, 5.64);
    ewald(5.0, 0.0, 6);
    EWALD_SETUP();
    EXPECT_EQ(coulombEnergy(), 0.0);
    double fx, fy, fz;
    FOURIER_FORCE(3, fx, fy, fz);
    EXPECT_EQ(fx, 0.0);
    EXPECT_EQ(fz, 0.0);
    for (auto& c : G.STRESS_SUM) c[0] = 0.0;
    FOURIER_STRESS();
    for (auto& c : G.STRESS_SUM) EXPECT_EQ(c[0], 0.0);

    ions();
    const double before = coulombEnergy();
    for (int i = 1; i <= G.N_PARTICLES; ++i) POS_X(i) += 0.37, POS_Z(i) -= 0.11;
    EXPECT_NEAR(coulombEnergy(), before, 1e-9 * std::fabs(before));
}

// The wave-vector sets: given limits 3 use 0..4 by -4..4 by -4..4, less k = 0
// (404 vectors); a cubic box of edge 20 with cut-off 8 derives 8, so 9 is
// used (3609 vectors); a later set-up uses the same set again; a zero alpha
// becomes 3.2/rc in single-precision 3.2.
TEST_F(EwaldTest, WaveVectorSets) {
    setCell(20, 20, 20);
    place({{1, 1, 1}}, {});
    ewald(8.0, 0.0, 3);
    EWALD_SETUP();
    EXPECT_EQ(G.EWALD_NK, 404);
    EXPECT_EQ(G.EWALD_ALPHA, static_cast<double>(3.2f) / 8.0);
    EXPECT_NE(consoleText().find("Using Ewald sum. Number of wave vectors:         404"), std::string::npos);
    G.FRESH_START = false;
    EWALD_SETUP();
    EXPECT_EQ(G.EWALD_NK, 404);
    EXPECT_EQ(G.EWALD_KMAX[0], 3);
    ewald(8.0, 0.0, 0);
    EWALD_SETUP();
    EXPECT_EQ(G.EWALD_NK, 3609);
    EWALD_SETUP();
    EXPECT_EQ(G.EWALD_NK, 3609);
    // The clamp changes the box: the limits follow it at every set-up.
    G.CLAMP_MODE = true;
    G.FRESH_START = false;
    G.EWALD_KMAX = {3, 3, 3};
    EWALD_SETUP();
    EXPECT_EQ(G.EWALD_NK, 3609);
}

// The estimates of the RMS force error printed at the start of a run
// against the error measured on the same configuration: the reciprocal
// forces of the limits in use against those of a converged set (the same
// alpha), the real-space forces of the cut-off against those of one that
// leaves nothing (its images summed). On a random set of charges, where the
// phases the reciprocal estimate assumes hold, both agree with the measured
// error to a few percent; on rock salt with the disorder of a melt to a
// factor of two; a crystal that is still ordered errs less than estimated
// (at ~0.15 A of thermal displacement up to five times). Kolafa and
// Perram's closed form, which LAMMPS prints for its ewald, overstates the
// reciprocal error of the engine's box of wave vectors 8 to 145 times on
// these settings: it assumes a sphere of vectors that ends one index short
// of the first one left out.
TEST_F(EwaldTest, ErrorEstimatesFollowTheMeasuredError) {
    ions();
    const double a = 5.64, edge = 3 * a;
    const auto forces = [] {
        for (auto* f : {&G.FORCE_X, &G.FORCE_Y, &G.FORCE_Z}) std::fill(f->begin(), f->end(), 0.0);
    };
    const auto rmsDifference = [](const std::vector<double>& x, const std::vector<double>& y) {
        double sum = 0.0;
        for (size_t k = 0; k < x.size(); ++k) sum += (x[k] - y[k]) * (x[k] - y[k]);
        return std::sqrt(sum / static_cast<double>(x.size() / 3));
    };
    const auto printed = [&] {
        const std::string console = consoleText();
        const std::string key = "estimated RMS force error: real space ";
        const size_t at = console.rfind(key);
        EXPECT_NE(at, std::string::npos) << console;
        std::istringstream line(console.substr(at == std::string::npos ? 0 : at + key.size()));
        double real = 0.0, reciprocal = 0.0;
        std::string unit, words, space;
        line >> real >> unit >> words >> space >> reciprocal;
        return std::pair{real, reciprocal};
    };
    struct Configuration {
        const char* name;
        double displacement;  // RMS per component (A); 0: random positions
        double below, above;  // the estimate over the measured error lies within
    };
    const Configuration configurations[] = {
        {"random charges", 0.0, 0.85, 1.2}, {"rock salt, melt-like disorder", 0.4, 0.7, 2.0},
        {"rock salt, thermal", 0.15, 0.7, 5.5}};
    for (const Configuration& c : configurations) {
        SCOPED_TRACE(c.name);
        rockSalt(3, a);
        std::mt19937 rng(5);
        std::normal_distribution<double> displaced(0.0, c.displacement > 0.0 ? c.displacement : 1.0);
        std::uniform_real_distribution<double> anywhere(0.0, edge);
        for (double& x : G.POSITIONS) x = c.displacement > 0.0 ? x + displaced(rng) : anywhere(rng);
        for (const auto& [alpha, k] : {std::pair{0.3, 2}, std::pair{0.4, 4}, std::pair{0.5, 5}, std::pair{0.6, 6}}) {
            SCOPED_TRACE("alpha " + std::to_string(alpha) + " k " + std::to_string(k));
            ewald(8.0, alpha, k);
            console_.str("");
            EWALD_SETUP();
            const double estimate = printed().second;
            SIN_COS_SUM();
            forces();
            FOURIER_FORCES();
            const std::vector<double> truncated = forceList();
            ewald(8.0, alpha, 30);
            G.FRESH_START = false;
            EWALD_SETUP();
            SIN_COS_SUM();
            forces();
            FOURIER_FORCES();
            const double measured = rmsDifference(truncated, forceList());
            EXPECT_GT(estimate / measured, c.below) << estimate << " " << measured;
            EXPECT_LT(estimate / measured, c.above) << estimate << " " << measured;
        }
        for (const auto& [rc, alpha] : {std::pair{6.0, 0.4}, std::pair{7.0, 0.4}, std::pair{8.0, 0.3}, std::pair{8.0, 0.4}}) {
            SCOPED_TRACE("rc " + std::to_string(rc) + " alpha " + std::to_string(alpha));
            ewald(rc, alpha, 8);
            console_.str("");
            EWALD_SETUP();
            const double estimate = printed().first;
            forces();
            ALL_PAIR_FORCES(PairModel::fromState(true), false);
            const std::vector<double> truncated = forceList();
            G.EWALD_RCUT = 16.0;
            const PairModel far = PairModel::fromState(true);
            ASSERT_TRUE(far.ewaldImages);
            forces();
            EWALD_REAL_IMAGE_FORCES(far, false);
            const double measured = rmsDifference(truncated, forceList());
            EXPECT_GT(estimate / measured, c.below) << estimate << " " << measured;
            EXPECT_LT(estimate / measured, c.above) << estimate << " " << measured;
        }
    }
}

// A splitting or limits that leave either sum further than 1e-3 of the force
// between two unit charges 1 A apart from converged are refused: the
// energies they give are wrong, as at alpha 0.25 (1.2 % off the Madelung
// energy) or 0.1 (85 %). What is accepted gives the Madelung energy; the
// automatic choice (alpha 0 and limits 0) stays far inside the tolerance,
// and so does alpha 0.6 with the derived limits, whose measured error on a
// random set is 2.5e-4 of it.
TEST_F(EwaldTest, UnconvergedSumsRefused) {
    ions();
    const double a = 5.64, r0 = a / 2;
    const double madelung = -1.747565 * COULOMB_K / r0 / 2.0;  // per ion
    struct Case {
        double alpha;
        int kmax;
        const char* refusal;  // empty: accepted
        double energy;        // of an accepted case: relative error of the Madelung energy at most
    };
    const Case cases[] = {{0.0, 0, "", 1e-5},
                          {0.4, 6, "", 1e-5},
                          {0.5, 0, "", 1e-5},
                          {0.6, 0, "", 2e-4},
                          {0.3, 2, "", 2e-3},
                          {0.25, 0, "real-space sum", 0},
                          {0.1, 0, "real-space sum", 0},
                          {2.0, 0, "reciprocal sum", 0},
                          {0.8, 4, "reciprocal sum", 0},
                          {0.6, 9, "", 1e-5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alpha) + " " + std::to_string(c.kmax));
        rockSalt(3, a);
        ewald(8.0, c.alpha, c.kmax);
        if (*c.refusal) {
            const std::string message = fatalMessage([] { EWALD_SETUP(); });
            EXPECT_NE(message.find(std::string("Ewald sum: the estimated RMS force error of the ") + c.refusal), std::string::npos)
                << message;
        } else {
            EWALD_SETUP();
            EXPECT_NEAR(coulombEnergy() / G.N_PARTICLES / madelung, 1.0, c.energy);
        }
    }
}

// Limits whose wave vectors no table could hold are refused at once, never
// counted for minutes or stepped past the largest integer.
TEST_F(EwaldTest, WaveVectorLimitsBeyondTheTables) {
    for (const double edge : {20.0, 1e300}) {
        setCell(edge, edge, edge);
        place({{1, 1, 1}}, {});
        for (const int kmax : {2147483647, 1000000000, 2000, edge > 100 ? 0 : 2000}) {
            ewald(8.0, 0.0, kmax);
            EXPECT_EQ(fatalMessage([] { EWALD_SETUP(); }), " Can't allocate wave vectors for Ewald sum") << kmax;
        }
    }
}

// The set-up refuses a zero cut-off; one beyond half the box width is
// taken over the images, and the console says so.
TEST_F(EwaldTest, CutOffChecks) {
    setCell(10, 10, 10, {1, 0, 0}, {0.6, 0.8, 0}, {0, 0, 1});  // width across b: 8
    place({{1, 1, 1}}, {});
    ewald(0.0, 0.0, 2);
    EXPECT_EQ(fatalMessage([] { EWALD_SETUP(); }), " Rcut for ewald sum =0");
    const std::string images = "the real-space sum takes every image within it";
    for (const double rc : {4.0, 4.5}) {
        console_.str("");
        ewald(rc, 0.0, 2);
        EWALD_SETUP();
        EXPECT_GT(G.EWALD_NK, 0);
        EXPECT_EQ(consoleText().find(images) != std::string::npos, rc > 4.0) << consoleText();
        EXPECT_EQ(PairModel::fromState(true).ewaldImages, rc > 4.0);
    }
}

// One unit charge in a cube of 5.64 A with its neutralising background:
// the energy is the Madelung energy of a simple cubic lattice of unit
// charges, -2.8372975 k / (2 a) = -3.62199 eV, and the virial of this pure
// Coulomb system minus its energy, at every cut-off from within the box to
// 53 of its widths (alpha 0 and limits 0 follow it); so with a second
// charge of 0.5 (the cell's charge 1.5). (A background taken as if the
// real-space sum reached past any cut-off left the net charge's terms
// beyond it out: -3.6233 eV at rc 100, -3.6339 eV at 300.)
TEST_F(EwaldTest, ChargedCellHoldsItsEnergyAtEveryCutOff) {
    const double a = 5.64, madelung = -2.8372974794 / (2 * a) * COULOMB_K;
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    for (const bool two : {false, true}) {
        G.TYPE_CHARGE[1] = 1.0;
        G.TYPE_CHARGE[2] = 0.5;
        G.N_TYPES = 2;
        setCell(a, a, a);
        if (two) place({{1.0, 2.0, 3.0}, {2.5, 3.1, 4.9}}, {1, 2});
        else place({{1.0, 2.0, 3.0}}, {1});
        double reference = 0.0;
        for (const double rc : {2.5, 3.0, 8.0, 30.0, 100.0, 300.0}) {
            SCOPED_TRACE(testing::Message() << (two ? "two charges" : "one charge") << ", rc " << rc);
            ewald(rc, 0.0, 0);
            EWALD_SETUP();
            GLOBAL_FORCES();
            const double energy = coulombEnergy();
            if (!two) EXPECT_NEAR(energy / madelung, 1.0, 3e-5);
            if (rc == 8.0) reference = energy;
            if (two && rc > 8.0) EXPECT_NEAR(energy / reference, 1.0, 3e-5);
            // (The images the sphere of the cut-off takes or leaves scatter
            // the virial by up to 2.5e-4 of it at alpha rc = 3.2.)
            const double trace = G.STRESS_SUM[0][0] + G.STRESS_SUM[1][0] + G.STRESS_SUM[2][0];
            EXPECT_NEAR(trace / -energy, 1.0, 5e-4);
        }
    }
}

// Images past the cut-off's reach: with alpha 0 (3.2 / rc) a cut-off of
// 1000 A in a cube of 5.64 A would take 2.3e7 images of the box for every
// pair, which no accuracy calls for: it is refused at the set-up, before any
// is taken. With alpha 1.2 the images past alpha r = 6.5 add nothing a double
// holds: rc 1000 takes the images of rc 6 and gives their forces, energy and
// virial to the last bit.
TEST_F(EwaldTest, ImagesFarPastTheScreeningAreNotTaken) {
    ions();
    const double a = 5.64;
    setCell(a, a, a);
    place({{0.3, 0.2, 0.1}, {3.1, 0.4, 0.2}}, {1, 2});
    ewald(1000.0, 0.0, 0);
    const std::string message = fatalMessage([] { EWALD_SETUP(); });
    EXPECT_NE(message.find("Ewald sum: the real-space sum to rc = 1000 A takes 2.33e+07 images of the box for each pair "
                           "of particles, more than 1e+06"),
              std::string::npos)
        << message;
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    struct Evaluation {
        std::vector<double> forces;
        double energy;
        std::array<double, 6> virial;
    };
    std::vector<Evaluation> runs;
    for (const double rc : {6.0, 1000.0}) {
        ewald(rc, 1.2, 8);
        EWALD_SETUP();
        GLOBAL_FORCES();
        Evaluation e{forceList(), coulombEnergy(), {}};
        for (size_t c = 0; c < 6; ++c) e.virial[c] = G.STRESS_SUM[c][0];
        runs.push_back(e);
    }
    EXPECT_EQ(runs[1].forces, runs[0].forces);
    EXPECT_EQ(runs[1].energy, runs[0].energy);
    EXPECT_EQ(runs[1].virial, runs[0].virial);
    EXPECT_GT(std::fabs(runs[0].forces[1]), 0.1);
}

// A box narrower than twice the real-space cut-off: the real-space sum takes
// every image within the cut-off, of the other ions and of each ion itself.
// The same configuration repeated 2 x 2 x 2 times fills a box that holds
// the cut-off twice, summed on minimum images; per ion it must have the
// same forces, energy and virial. Rock salt of 2 x 2 x 2 cells displaced
// (11.28 A, rc 8 A), and random charges in a skewed cell.
TEST_F(EwaldTest, ImagesOfABoxNarrowerThanTwiceTheCutOff) {
    ions();
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    const double a = 5.64;
    struct Evaluation {
        std::vector<double> forces;
        double energy;
        std::array<double, 6> virial;
    };
    const auto evaluate = [&](int kmax) {
        ewald(8.0, 0.42, kmax);
        EWALD_SETUP();
        GLOBAL_FORCES();
        Evaluation e{forceList(), totalEnergy(), {}};
        for (size_t c = 0; c < 6; ++c) e.virial[c] = G.STRESS_SUM[c][0];
        // The energy of the "ewaldtest" kind takes the same images.
        EXPECT_NEAR(coulombEnergy(), e.energy, 1e-12 * std::fabs(e.energy));
        return e;
    };
    for (const bool skewed : {false, true}) {
        SCOPED_TRACE(skewed ? "skewed" : "rock salt");
        const std::array<double, 3> A{2 * a, 0, 0}, B = skewed ? std::array<double, 3>{2.0, 11.0, 0} : std::array<double, 3>{0, 2 * a, 0},
                                    C = skewed ? std::array<double, 3>{1.2, -0.8, 11.1} : std::array<double, 3>{0, 0, 2 * a};
        rockSalt(2, a);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-0.3, 0.3), fraction(0.0, 1.0);
        std::vector<std::array<double, 3>> r;
        std::vector<int> t;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            std::array<double, 3> p{POS_X(i) + u(rng), POS_Y(i) + u(rng), POS_Z(i) + u(rng)};
            if (skewed) {
                const double f[3] = {fraction(rng), fraction(rng), fraction(rng)};
                for (size_t d = 0; d < 3; ++d) p[d] = f[0] * A[d] + f[1] * B[d] + f[2] * C[d];
            }
            r.push_back(p);
            t.push_back(G.PARTICLE_TYPE[static_cast<size_t>(i)]);
        }
        setCell(1, 1, 1, A, B, C);
        place(r, t);
        const Evaluation small = evaluate(9);
        ASSERT_TRUE(PairModel::fromState(true).ewaldImages);
        std::vector<std::array<double, 3>> repeated;
        std::vector<int> types;
        for (int n = 0; n < 8; ++n)
            for (size_t i = 0; i < r.size(); ++i) {
                std::array<double, 3> p = r[i];
                for (size_t d = 0; d < 3; ++d) p[d] += (n & 1) * A[d] + (n >> 1 & 1) * B[d] + (n >> 2 & 1) * C[d];
                repeated.push_back(p);
                types.push_back(t[i]);
            }
        setCell(2, 2, 2, A, B, C);
        place(repeated, types);
        const Evaluation large = evaluate(19);
        ASSERT_FALSE(PairModel::fromState(true).ewaldImages);
        double largest = 0.0;
        for (const double f : small.forces) largest = std::max(largest, std::fabs(f));
        for (size_t k = 0; k < small.forces.size(); ++k)
            ASSERT_NEAR(large.forces[k], small.forces[k], 1e-9 * largest) << k;
        EXPECT_NEAR(large.energy / 8, small.energy, 1e-10 * std::fabs(small.energy));
        for (size_t c = 0; c < 6; ++c) EXPECT_NEAR(large.virial[c] / 8, small.virial[c], 1e-9 * std::fabs(small.energy)) << c;
    }
}

// Rock salt of 512 ions with Born-Mayer-Huggins pairs, displaced, in a
// cubic and in a skewed box large enough for the real-space sum to run on
// cells: each particle's force is that of the all-pairs loop to the last
// bit on one and on three threads, the virial agrees to rounding, and so
// does the pair energy with the all-pairs sum.
TEST_F(EwaldTest, CellLoopGivesTheAllPairsForces) {
    ions();
    execAll({"poten 1 1 bks", "poten 1 2 bks", "poten 2 2 bks", "bksa 1200 1 1", "bksa 1500 1 2", "bksa 1900 2 2",
             "bksb 3.15 1 1", "bksb 3.15 1 2", "bksb 3.15 2 2", "bksc 1.05 1 1", "bksc 7 1 2", "bksc 72 2 2",
             "rc 5.4 1 1", "rc 5.4 1 2", "rc 5.4 2 2"});
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    for (const bool skewed : {false, true}) {
        rockSalt(4, 5.64);
        if (skewed) setCell(4, 4, 4, {6.0, 0, 0}, {1.1, 6.0, 0}, {0.6, -0.4, 6.0});
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(-0.25, 0.25);
        for (double& x : G.POSITIONS) x += u(rng);
        // Some particles a box length outside, as a run may leave them.
        POS_X(7) += 4 * 5.64, POS_Y(300) -= 4 * 5.5;
        ewald(5.6, 0.55, 12);
        EWALD_SETUP();
        const PairModel m = PairModel::fromState(true);
        auto forcesBy = [&](auto&& loop, int threads) {
            G.THREADS = threads;
            for (auto* f : {&G.FORCE_X, &G.FORCE_Y, &G.FORCE_Z}) std::fill(f->begin(), f->end(), 0.0);
            for (auto& c : G.STRESS_SUM) c[0] = 0.0;
            loop();
            std::vector<double> out = forceList();
            for (auto& c : G.STRESS_SUM) out.push_back(c[0]);
            return out;
        };
        const std::vector<double> reference = forcesBy([&] { ALL_PAIR_FORCES(m, true); }, 1);
        const size_t nf = 3 * static_cast<size_t>(G.N_PARTICLES);
        for (const int threads : {1, 3}) {
            const std::vector<double> cells = forcesBy([&] { ASSERT_TRUE(PERIODIC_PAIR_FORCES(m, true)); }, threads);
            ASSERT_EQ(cells.size(), reference.size());
            for (size_t k = 0; k < nf; ++k) ASSERT_EQ(cells[k], reference[k]) << skewed << " " << threads << " " << k;
            for (size_t k = nf; k < cells.size(); ++k)
                EXPECT_NEAR(cells[k], reference[k], 1e-12 * std::fabs(reference[nf])) << skewed << " stress " << k - nf;
        }
        double sum = 0.0, onCells = 0.0;
        for (int i = 1; i < G.N_PARTICLES; ++i)
            for (int j = i + 1; j <= G.N_PARTICLES; ++j) {
                double dx = POS_X(j) - POS_X(i), dy = POS_Y(j) - POS_Y(i), dz = POS_Z(j) - POS_Z(i);
                m.cell.apply(dx, dy, dz);
                addPairEnergy(m, G.PARTICLE_TYPE.data(), i, j, dx * dx + dy * dy + dz * dz, sum);
            }
        ASSERT_TRUE(PERIODIC_PAIR_ENERGY(m, onCells));
        EXPECT_EQ(onCells, sum) << skewed;
    }
    // Two cells across a direction save nothing: the all-pairs loop serves.
    rockSalt(2, 5.64);
    ewald(5.6, 0.55, 6);
    EWALD_SETUP();
    EXPECT_FALSE(PERIODIC_PAIR_FORCES(PairModel::fromState(true), true));
}

// The structure factors and reciprocal forces from powers of three phases
// agree with those taken one wave vector at a time, on any number of
// threads alike, also when the wave vectors come from a state file (the
// runs found again from the vectors) and when they are no whole multiples
// of the box (phases one by one).
TEST_F(EwaldTest, PhasesFromPowers) {
    ions();
    rockSalt(3, 5.64);
    setCell(3, 3, 3, {5.64, 0, 0}, {0.9, 5.5, 0}, {0.4, -0.3, 5.6});
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    for (double& x : G.POSITIONS) x += u(rng);
    ewald(7.0, 0.6, 7);
    EWALD_SETUP();
    const int n = G.N_PARTICLES;
    auto direct = [&] {
        std::vector<double> out;
        for (size_t m = 0; m < static_cast<size_t>(G.EWALD_NK); ++m) {
            double cs = 0.0, sn = 0.0;
            for (int j = 1; j <= n; ++j) {
                const auto& k = G.EWALD_KVEC[m];
                const double phase = k[0] * POS_X(j) + k[1] * POS_Y(j) + k[2] * POS_Z(j);
                cs += G.TYPE_CHARGE[G.PARTICLE_TYPE[j]] * std::cos(phase);
                sn += G.TYPE_CHARGE[G.PARTICLE_TYPE[j]] * std::sin(phase);
            }
            out.push_back(cs), out.push_back(sn);
        }
        return out;
    };
    auto computed = [&](int threads) {
        G.THREADS = threads;
        SIN_COS_SUM();
        std::vector<double> out;
        for (size_t m = 0; m < static_cast<size_t>(G.EWALD_NK); ++m)
            out.push_back(G.EWALD_COS_SUM[m]), out.push_back(G.EWALD_SIN_SUM[m]);
        for (auto* f : {&G.FORCE_X, &G.FORCE_Y, &G.FORCE_Z}) std::fill(f->begin(), f->end(), 0.0);
        FOURIER_FORCES();
        for (double f : forceList()) out.push_back(f);
        return out;
    };
    const std::vector<double> sums = direct();
    const std::vector<double> one = computed(1);
    ASSERT_GT(G.EWALD_RUNS.runs.size(), 0u);
    for (size_t k = 0; k < sums.size(); ++k) ASSERT_NEAR(one[k], sums[k], 1e-11) << k;
    for (int i = 1; i <= n; ++i) {
        double f[3];
        FOURIER_FORCE(i, f[0], f[1], f[2]);
        for (size_t c = 0; c < 3; ++c)
            ASSERT_NEAR(one[sums.size() + 3 * static_cast<size_t>(i - 1) + c], f[c], 1e-10) << i;
    }
    EXPECT_EQ(computed(4), one);
    G.EWALD_RUNS = {};  // as after reading a state file
    EXPECT_EQ(computed(2), one);
    ASSERT_GT(G.EWALD_RUNS.runs.size(), 0u);
    // The box changed under the vectors: no runs, the phases one by one.
    G.EWALD_RUNS = {};
    setCell(3.001, 3, 3, {5.64, 0, 0}, {0.9, 5.5, 0}, {0.4, -0.3, 5.6});
    const std::vector<double> loose = computed(1);
    EXPECT_TRUE(G.EWALD_RUNS.runs.empty());
    for (size_t k = 0; k < sums.size(); ++k) ASSERT_EQ(loose[k], sums[k]) << k;
}

// erfc by the five-term approximation, within its published error.
TEST(ErfcTest, FiveTermApproximation) {
    for (double x : {0.0, 0.1, 0.5, 1.0, 2.0, 3.2, 5.0}) EXPECT_NEAR(ERFC(x), std::erfc(x), 1.5e-7) << x;
    EXPECT_EQ(ERFC(0.0), 0.2548295855522156 + (-0.284496736 + (1.421413779258728 + (-1.453152027 + 1.0614054203033447))));
}

