// Ewald summation against physics: the Madelung energy of rock salt, forces
// against the derivative of the energy, the virial of a Coulomb system, and
// the wave-vector sets of the set-up.
#include <cmath>
#include <filesystem>
#include <sstream>

#include "interaction_fixture.h"
#include "interactions/force_routines.h"
#include "interactions/pair_loop.h"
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

// Kolafa and Perram's estimates of the RMS force error, printed at the start
// of a run, are LAMMPS's (its ewald on the same rock salt with the same
// alpha and limits: the root of the sum of the squares of the two), and a
// splitting or limits that leave either sum further than 1e-3 of the force
// between two unit charges 1 A apart from converged are refused: the
// energies they give are wrong, as at alpha 0.25 (1.2 % off the Madelung
// energy) or 0.1 (85 %). The automatic choice (alpha 0 and limits 0) stays
// far inside it and gives the Madelung energy.
TEST_F(EwaldTest, ErrorEstimatesAsLammpsAndUnconvergedSumsRefused) {
    ions();
    const double a = 5.64, r0 = a / 2;
    const double madelung = -1.747565 * COULOMB_K / r0 / 2.0;  // per ion
    struct Case {
        double alpha;
        int kmax;
        const char* refusal;  // empty: accepted
    };
    const Case cases[] = {{0.0, 0, ""},
                          {0.4, 6, ""},
                          {0.5, 0, ""},
                          {0.6, 0, "reciprocal sum"},
                          {0.25, 0, "real-space sum"},
                          {0.1, 0, "real-space sum"},
                          {2.0, 0, "reciprocal sum"},
                          {0.6, 9, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alpha) + " " + std::to_string(c.kmax));
        rockSalt(3, a);
        ewald(8.0, c.alpha, c.kmax);
        console_.str("");
        if (*c.refusal) {
            const std::string message = fatalMessage([] { EWALD_SETUP(); });
            EXPECT_NE(message.find(std::string("Ewald sum: the estimated RMS force error of the ") + c.refusal), std::string::npos)
                << message;
        } else {
            EWALD_SETUP();
            EXPECT_NEAR(coulombEnergy() / G.N_PARTICLES / madelung, 1.0, 1e-5);
        }
        // The estimates printed.
        const std::string console = consoleText();
        const std::string printed = "estimated RMS force error (Kolafa-Perram): real space ";
        const size_t at = console.find(printed);
        ASSERT_NE(at, std::string::npos) << console;
        std::istringstream line(console.substr(at + printed.size()));
        double real = 0.0, reciprocal = 0.0;
        std::string unit, words, space;
        line >> real >> unit >> words >> space >> reciprocal;
        const double ours = std::hypot(real, reciprocal);

        // LAMMPS with the same splitting and the limits in use.
        const double alpha = G.EWALD_ALPHA;
        const int k = G.EWALD_KUSED[0];
        std::ostringstream in;
        in.precision(17);
        in << "units metal\natom_style charge\nboundary p p p\nlattice fcc " << a
           << "\nregion box block 0 3 0 3 0 3\ncreate_box 2 box\ncreate_atoms 1 box\nlattice fcc " << a
           << " origin 0.5 0 0\ncreate_atoms 2 box\nmass * 1\nset type 1 charge 1\nset type 2 charge -1\n"
           << "pair_style coul/long 8.0\npair_coeff * *\npair_modify table 0\nkspace_style ewald 1e-4\n"
           << "kspace_modify gewald " << alpha << " kmax/ewald " << k << " " << k << " " << k << "\nrun 0\n";
        testsupport::writeFile(dir_.file("lammps.in"), in.str());
        testsupport::writeFile(dir_.file("lammps.sh"), "#!/bin/sh\nexec /usr/bin/lmp -in lammps.in -log lammps.log -screen none\n");
        std::filesystem::permissions(dir_.file("lammps.sh"), std::filesystem::perms::owner_all);
        ASSERT_EQ(testsupport::runIn(dir_.path(), dir_.file("lammps.sh")).status, 0);
        const std::string log = file("lammps.log");
        const std::string key = "estimated absolute RMS force accuracy = ";
        const size_t found = log.find(key);
        ASSERT_NE(found, std::string::npos) << log;
        const double peer = std::stod(log.substr(found + key.size()));
        // (Three digits printed; the Coulomb constants differ in the sixth.)
        EXPECT_NEAR(ours / peer, 1.0, 1e-2) << ours << " " << peer;
        SET_DEFAULTS();
        setUnits(1.0, 1.0, 1.0);
        ions();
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

// The set-up refuses a zero cut-off and one beyond half the box width.
TEST_F(EwaldTest, CutOffChecks) {
    setCell(10, 10, 10, {1, 0, 0}, {0.6, 0.8, 0}, {0, 0, 1});  // width across b: 8
    place({{1, 1, 1}}, {});
    ewald(0.0, 0.0, 2);
    EXPECT_EQ(fatalMessage([] { EWALD_SETUP(); }), " Rcut for ewald sum =0");
    ewald(4.5, 0.0, 2);
    EXPECT_EQ(fatalMessage([] { EWALD_SETUP(); }),
              " Ewald sum: rc must not exceed half the smallest width of the periodic box");
    ewald(4.0, 0.0, 2);
    EWALD_SETUP();
    EXPECT_GT(G.EWALD_NK, 0);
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
