// RGL tight-binding forces: against their particle-by-particle definition,
// the gradient of the energy, a two-particle case by hand, and silver's
// lattice from its published parameters.
#include <array>
#include <algorithm>
#include <cmath>
#include <random>

#include "interaction_fixture.h"
#include "interactions/force_routines.h"
#include "metal_fixture.h"

using namespace zuro;

namespace {

class RglTest : public InteractionTest {
protected:
    // Parameters of the pair (ti, tj); the usual form takes A and xi negative.
    static void rgl(const metal::Rgl& g, double rc, const std::string& pair = "1 1") {
        execAll({"poten " + pair + " rgl", "rgl_a " + num(-g.A) + " " + pair, "rgl_hi " + num(-g.xi) + " " + pair,
                 "rgl_p " + num(g.p) + " " + pair, "rgl_q " + num(g.q) + " " + pair,
                 "rgl_r0 " + num(g.r0) + " " + pair, "rc " + num(rc) + " " + pair});
    }

    static std::string num(double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }

    static double separation(int k, int l, double d[3]) {
        d[0] = POS_X(k) - POS_X(l), d[1] = POS_Y(k) - POS_Y(l), d[2] = POS_Z(k) - POS_Z(l);
        if (G.ANY_PERIODIC) NEAREST_IMAGE(d[0], d[1], d[2]);
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }

    static double x(double r) { return G.LENGTH_UNIT * r / G.PAIR_POT[1].P5 - 1.0; }

    // The band sum of every particle (it depends on the positions only).
    static std::vector<double> bandSums() {
        const PairSlot& p = G.PAIR_POT[1];
        const int n = G.N_PARTICLES;
        std::vector<double> S(static_cast<size_t>(n) + 1);
        for (int k = 1; k <= n; ++k)
            for (int l = 1; l <= n; ++l) {
                double d[3];
                if (l == k) continue;
                const double r2 = separation(k, l, d);
                if (r2 < p.RC_SQ) S[static_cast<size_t>(k)] += std::exp(-2.0 * p.P4 * x(std::sqrt(r2)));
            }
        return S;
    }

    // g (eV/Å) of the pair k, i at distance r: k takes the force g d / r, d from i to k.
    static double pairScale(int k, int i, double r, const std::vector<double>& S) {
        const PairSlot& p = G.PAIR_POT[1];
        const double A = p.P1, xi = p.P2, pe = p.P3, q = p.P4, r0 = p.P5;
        const double Sk = S[static_cast<size_t>(k)], Si = S[static_cast<size_t>(i)];
        const double e2 = std::exp(-2.0 * q * x(r)), e1 = std::exp(-pe * x(r));
        return q * xi / r0 * e2 * (1.0 / std::sqrt(Sk) + 1.0 / std::sqrt(Si)) - 2.0 * A * pe / r0 * e1;
    }

    // The forces and energy per particle as defined particle by particle: for
    // each particle, every other particle within the cut-off in turn, with
    // both band sums counted afresh.
    static double reference(std::vector<double>& f) {
        const PairSlot& p = G.PAIR_POT[1];
        const double A = p.P1, xi = p.P2, pe = p.P3, q = p.P4;
        const int n = G.N_PARTICLES;
        // A band sum depends on the positions only: counted once per particle.
        const std::vector<double> S = bandSums();
        f.assign(3 * static_cast<size_t>(n) + 3, 0.0);
        double e = 0.0;
        for (int k = 1; k <= n; ++k) {
            double B = 0.0, R = 0.0;
            for (int i = 1; i <= n; ++i) {
                double d[3];
                if (i == k) continue;
                const double r2 = separation(k, i, d);
                if (!(r2 < p.RC_SQ)) continue;
                const double r = std::sqrt(r2);
                const double e2 = std::exp(-2.0 * q * x(r)), e1 = std::exp(-pe * x(r));
                const double g = pairScale(k, i, r, S);
                for (int c = 0; c < 3; ++c) f[3 * static_cast<size_t>(k) + static_cast<size_t>(c)] += g * G.FORCE_SCALE * d[c] / r;
                B += xi * xi * e2;
                R += A * e1;
            }
            e -= std::sqrt(B) + R;
        }
        return e / n / G.ENERGY_UNIT;
    }

    // The forces laid out like the positions: x, y, z of particle i at 3i.
    static std::vector<double> forces() {
        GLOBAL_FORCES();
        std::vector<double> f = forceList();
        f.insert(f.begin(), 3, 0.0);
        return f;
    }

    // A disordered cluster of `count` silver atoms of two types in a skewed
    // periodic cell, in internal lengths of `unit` Å.
    static void disorderedSilver(int count, unsigned seed, double unit = 1.0) {
        const double L = 11.0 / unit;
        setCell(L, L, L, {1, 0, 0}, {0.2, 0.98, 0}, {0.1, 0.1, 0.99});
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<std::array<double, 3>> r;
        std::vector<int> t;
        while (static_cast<int>(r.size()) < count) {
            const double s[3] = {u(rng) * L, u(rng) * L, u(rng) * L};
            std::array<double, 3> p{};
            for (size_t d = 0; d < 3; ++d) p[d] = s[0] * G.CELL_A[d] + s[1] * G.CELL_B[d] + s[2] * G.CELL_C[d];
            bool clear = true;
            for (const auto& o : r) {
                double dx = p[0] - o[0], dy = p[1] - o[1], dz = p[2] - o[2];
                NEAREST_IMAGE(dx, dy, dz);
                clear = clear && dx * dx + dy * dy + dz * dz > 2.3 * 2.3 / (unit * unit);
            }
            if (!clear) continue;
            r.push_back(p);
            t.push_back(1 + static_cast<int>(r.size()) % 2);
        }
        place(r, t);
    }
};

}  // namespace

// Every particle of every type takes the parameters of the pair (1, 1); the
// results are those of the particle-by-particle definition to their
// rounding (the engine's sums round each term to its grid).
TEST_F(RglTest, SameResultsAsTheParticleByParticleDefinition) {
    setUnits(1.5, 0.8, 1.0);
    rgl(metal::SILVER, 5.5);
    rgl({9.0, 9.0, 9.0, 9.0, 9.0}, 3.0, "2 2");
    disorderedSilver(60, 3, 1.5);
    std::vector<double> expected;
    const double e = reference(expected);
    const std::vector<double> f = forces();
    EXPECT_NEAR(G.FORCE_ENERGY, e, 1e-14 * std::fabs(e));
    EXPECT_EQ(EPOT(), G.FORCE_ENERGY);
    for (size_t k = 3; k < f.size(); ++k) EXPECT_NEAR(f[k], expected[k], 1e-11) << k;
    EXPECT_LT(e, 0.0);
}

// Above 5000 particles the neighbours come from the cell grid: still the
// results of the definition.
TEST_F(RglTest, LargeCrystalOnTheCellGridGivesTheSameResults) {
    rgl(metal::SILVER, 5.5);
    const int cells = 11;
    const double a = 4.09;
    setCell(cells * a, cells * a, cells * a);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-0.15, 0.15);
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    std::vector<std::array<double, 3>> r;
    for (int z = 0; z < cells; ++z)
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
                for (const auto& b : basis)
                    r.push_back({(x + b[0]) * a + jitter(rng), (y + b[1]) * a + jitter(rng), (z + b[2]) * a + jitter(rng)});
    std::shuffle(r.begin(), r.end(), rng);
    place(r, {});
    ASSERT_GT(G.N_PARTICLES, 5000);
    std::vector<double> expected;
    const double e = reference(expected);
    const std::vector<double> f = forces();
    EXPECT_NEAR(G.FORCE_ENERGY, e, 1e-14 * std::fabs(e));
    double worst = 0.0;
    for (size_t k = 3; k < f.size(); ++k) worst = std::max(worst, std::fabs(f[k] - expected[k]));
    EXPECT_LT(worst, 1e-11);
    EXPECT_NEAR(e, -2.95, 0.1);
}

// With A and xi negative the forces are minus the gradient of the energy,
// and they sum to zero.
TEST_F(RglTest, ForcesAreMinusTheEnergyGradient) {
    rgl(metal::SILVER, 5.5);
    disorderedSilver(40, 9);
    const std::vector<double> f = forces();
    double sum[3] = {0, 0, 0};
    for (size_t k = 3; k < f.size(); ++k) sum[k % 3] += f[k];
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-11);
    const double h = 1e-5;
    for (size_t k = 3; k < f.size(); ++k) {
        double& x = G.POSITIONS[k];
        const double x0 = x;
        x = x0 + h;
        GLOBAL_FORCES();
        const double up = EPOT() * G.N_PARTICLES;
        x = x0 - h;
        GLOBAL_FORCES();
        const double down = EPOT() * G.N_PARTICLES;
        x = x0;
        EXPECT_NEAR(f[k], -(up - down) / (2 * h), 1e-7) << k;
    }
}

// The stress sums are the derivatives of the energy by the strain of box
// and particles, in every component, in a skewed cell. Those of an analysis
// volume are its members' virials, each particle taking half of each of its
// pairs (as LAMMPS's compute stress/atom shares them): a volume of one
// particle holds half of the products of its pairs' forces and separations,
// and with the rest in a second volume the two add up to the whole system's.
TEST_F(RglTest, StressIsTheStrainDerivativeOfTheEnergy) {
    setUnits(1.5, 0.8, 1.0);
    rgl(metal::SILVER, 5.5);
    disorderedSilver(60, 4, 1.5);
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    G.N_VOLUMES = 2;
    for (int i = 1; i <= G.N_PARTICLES; ++i) G.VOLUME_MASK[static_cast<size_t>(i)].volume = i == 7 ? 1 : 2;
    GLOBAL_FORCES();
    const auto stress = G.STRESS_SUM;
    const std::vector<double> S = bandSums();
    std::array<double, 6> half{};
    const size_t a[6] = {0, 1, 2, 0, 1, 2}, b[6] = {0, 1, 2, 1, 2, 0};
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        double d[3];
        const double r2 = separation(7, i, d);
        if (i == 7 || !(r2 < G.PAIR_POT[1].RC_SQ)) continue;
        const double r = std::sqrt(r2);
        // Minus the force on particle 7 times the separation, halved.
        const double c = -pairScale(7, i, r, S) * G.FORCE_SCALE / r;
        for (size_t k = 0; k < 6; ++k) half[k] += 0.5 * c * d[a[k]] * d[b[k]];
    }
    ASSERT_NE(half[0], 0.0);
    for (size_t k = 0; k < 6; ++k) {
        const double scale = std::fabs(stress[k][0]) + std::fabs(half[k]);
        EXPECT_NEAR(stress[k][1], half[k], 1e-12 * scale) << k;
        EXPECT_NEAR(stress[k][1] + stress[k][2], stress[k][0], 1e-12 * scale) << k;
    }
    auto strainedEnergy = [](size_t row, size_t col, double s) {
        const auto a0 = G.CELL_A, b0 = G.CELL_B, c0 = G.CELL_C;
        const std::vector<double> p0 = G.POSITIONS;
        auto apply = [&](double* v) { v[row] += s * v[col]; };
        for (auto* v : {&G.CELL_A, &G.CELL_B, &G.CELL_C}) apply(v->data());
        for (int i = 1; i <= G.N_PARTICLES; ++i) apply(&POS_X(i));
        CELL_INVERSE();
        GLOBAL_FORCES();
        const double e = EPOT() * G.N_PARTICLES;
        G.CELL_A = a0, G.CELL_B = b0, G.CELL_C = c0;
        G.POSITIONS = p0;
        CELL_INVERSE();
        return e;
    };
    const size_t row[6] = {0, 1, 2, 0, 1, 2}, col[6] = {0, 1, 2, 1, 2, 0};
    const double h = 1e-4;
    for (size_t c = 0; c < 6; ++c) {
        auto e = [&](double s) { return strainedEnergy(row[c], col[c], s); };
        const double slope = (8.0 * (e(h) - e(-h)) - (e(2 * h) - e(-2 * h))) / (12.0 * h);
        EXPECT_NEAR(stress[c][0], slope, 1e-7 * (1.0 + std::fabs(slope))) << c;
    }
}

// Two particles r0 apart: both exponentials are 1, both band sums 1, so
// g = 2 q xi / r0 - 2 A p / r0 (eV/Å) and each particle has the energy
// -(|xi| + A). A pair exactly at the cut-off is no pair, and a particle
// without neighbours keeps its force and adds no energy.
TEST_F(RglTest, TwoParticlesAtTheReferenceDistance) {
    setUnits(2.0, 0.5, 1.0);
    const metal::Rgl g{0.1, 1.2, 10.0, 3.0, 2.9};
    rgl(g, 5.0);
    setCell(0, 0, 0);
    place({{0, 0, 0}, {2.9 / 2.0, 0, 0}, {0, 0, 2.5}}, {});  // the third is 5 Å from the first
    G.FORCE_Z[3] = 7.0;
    RGL_FORCE(G.FORCE_ENERGY);
    const double gx = 2.0 * g.q * -g.xi / g.r0 - 2.0 * -g.A * g.p / g.r0;
    EXPECT_NEAR(G.FORCE_X[1], -gx * 2.0 / 0.5, 1e-12);
    EXPECT_NEAR(G.FORCE_X[2], gx * 2.0 / 0.5, 1e-12);
    EXPECT_EQ(G.FORCE_Z[3], 7.0);
    EXPECT_EQ(G.FORCE_X[3], 0.0);
    EXPECT_NEAR(G.FORCE_ENERGY, 2.0 * -(g.xi - g.A) / 3.0 / 0.5, 1e-14);

    // Without particles the energy is 0; without rgl_r0 the forces are refused.
    G.N_PARTICLES = 0;
    RGL_FORCE(G.FORCE_ENERGY);
    EXPECT_EQ(G.FORCE_ENERGY, 0.0);
    G.N_PARTICLES = 3;
    exec("rgl_r0 0 1 1");
    EXPECT_EQ(fatalMessage([] { RGL_FORCE(G.FORCE_ENERGY); }),
              " Error in RGL_FORCE: rgl_r0 of the pair 1 1 must be positive");
}

// Silver with its published parameters: the energy per atom over a few
// lattice constants follows the lattice sum, and its minimum lies at the
// measured cohesive energy and lattice constant.
TEST_F(RglTest, SilverCohesiveEnergyAndLatticeConstant) {
    const double rc = 6.2;  // between the fourth and fifth shells
    rgl(metal::SILVER, rc);
    const double a0 = 4.06, h = 0.03;
    double e[3];
    for (int k = 0; k < 3; ++k) {
        const double a = a0 + k * h;
        setCell(4 * a, 4 * a, 4 * a);
        place(metal::fcc(4, 4, 4, a), {});
        GLOBAL_FORCES();
        e[k] = EPOT();
        EXPECT_NEAR(e[k], metal::rglLattice(metal::SILVER, a, rc), 1e-12) << a;
        for (int i = 1; i <= G.N_PARTICLES; ++i) EXPECT_NEAR(G.FORCE_X[static_cast<size_t>(i)], 0.0, 1e-12);
    }
    const auto [a, energy] = metal::parabolaMinimum(a0, h, e[0], e[1], e[2]);
    EXPECT_NEAR(-energy, metal::SILVER_COHESIVE, 0.02);
    EXPECT_NEAR(a, metal::SILVER_LATTICE, 0.01);
}
