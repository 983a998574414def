// Shared set-up of the many-body potential tests: diamond lattices, the
// parameter file of the silicon-oxygen potential, the total energy, and the
// checks of forces and stresses against derivatives of the energy.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "interaction_fixture.h"
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "support/test_support.h"

class ManyBodyTest : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        testsupport::writeFile(dir_.file("watanabe.dat"),
                               testsupport::readFile(std::string(REPO_DIR) + "/data/watanabe.dat"));
    }

    // Sites of a diamond lattice of n x n x n cubic cells of edge a, each
    // moved at random by up to `jitter` along each axis.
    static std::vector<std::array<double, 3>> diamondSites(double a, int n, double jitter = 0.0, unsigned seed = 5) {
        const double basis[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},       {0.5, 0, 0.5},       {0.5, 0.5, 0},
                                    {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-jitter, jitter);
        std::vector<std::array<double, 3>> r;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z)
                    for (const auto& b : basis)
                        r.push_back({a * (x + b[0]) + u(rng), a * (y + b[1]) + u(rng), a * (z + b[2]) + u(rng)});
        return r;
    }

    // A periodic diamond crystal of one type.
    static void diamond(double a, int n, double jitter = 0.0, int type = 1) {
        setCell(n * a, n * a, n * a);
        const auto r = diamondSites(a, n, jitter);
        place(r, std::vector<int>(r.size(), type));
        prepare();
    }

    // What the run set-up gives the many-body kinds.
    static void prepare() { zuro::G.BOND_LIST_CAPACITY = 32 * zuro::G.N_PARTICLES; }

    // Potential energy of the whole system (internal units) after a fresh
    // force evaluation.
    static double energy() {
        zuro::GLOBAL_FORCES();
        return zuro::EPOT() * zuro::G.N_PARTICLES;
    }

    // Every force component of the listed particles against the central
    // difference of the energy with step h.
    static void expectForcesFromEnergy(const std::vector<int>& particles, double h, double tolerance) {
        using zuro::G;
        zuro::GLOBAL_FORCES();
        const std::vector<double> f[3] = {G.FORCE_X, G.FORCE_Y, G.FORCE_Z};
        for (const int i : particles) {
            for (int a = 0; a < 3; ++a) {
                double& x = G.POSITIONS[3 * static_cast<size_t>(i) + static_cast<size_t>(a)];
                const double u = x;
                x = u + h;
                const double plus = energy();
                x = u - h;
                const double minus = energy();
                x = u;
                EXPECT_NEAR(f[a][static_cast<size_t>(i)], -(plus - minus) / (2.0 * h), tolerance)
                    << "particle " << i << " axis " << a;
            }
        }
        zuro::GLOBAL_FORCES();
    }

    // The sum of all forces.
    static std::array<double, 3> forceSum() {
        using zuro::G;
        std::array<double, 3> s{};
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            s[0] += G.FORCE_X[static_cast<size_t>(i)];
            s[1] += G.FORCE_Y[static_cast<size_t>(i)];
            s[2] += G.FORCE_Z[static_cast<size_t>(i)];
        }
        return s;
    }

    // dE/de of the total energy for the deformation x_row += e x_col of the
    // particles and the cell vectors (x_row *= 1 + e on the diagonal), by the
    // five-point central difference of step h: the stress sum of that
    // component times the volume.
    static double strainDerivative(int row, int col, double h) {
        using zuro::G;
        auto at = [&](double e) {
            const auto a0 = G.CELL_A, b0 = G.CELL_B, c0 = G.CELL_C;
            const std::vector<double> p0 = G.POSITIONS;
            auto apply = [&](double* v) { v[row] = row == col ? v[row] * (1.0 + e) : v[row] + e * v[col]; };
            for (auto* v : {&G.CELL_A, &G.CELL_B, &G.CELL_C}) apply(v->data());
            for (int i = 1; i <= G.N_PARTICLES; ++i) apply(&zuro::POS_X(i));
            zuro::CELL_INVERSE();
            const double u = energy();
            G.CELL_A = a0, G.CELL_B = b0, G.CELL_C = c0;
            G.POSITIONS = p0;
            zuro::CELL_INVERSE();
            return u;
        };
        return (8.0 * (at(h) - at(-h)) - (at(2 * h) - at(-2 * h))) / (12.0 * h);
    }

    // Every stress sum of a fresh force evaluation against the strain
    // derivative of the energy.
    static void expectStressFromStrain(double h, double tolerance) {
        using zuro::G;
        G.STRESS_ON = true;
        G.PRINT_PERIOD = 1;
        zuro::GLOBAL_FORCES();
        const auto stress = G.STRESS_SUM;
        const int row[6] = {0, 1, 2, 0, 1, 2}, col[6] = {0, 1, 2, 1, 2, 0};
        for (size_t c = 0; c < 6; ++c) {
            const double expected = strainDerivative(row[c], col[c], h);
            EXPECT_NEAR(stress[c][0], expected, tolerance * (1.0 + std::fabs(expected))) << "component " << c;
        }
        zuro::GLOBAL_FORCES();
    }

    // Energy after stretching positions and periodic box lengths along axis
    // `a` by the factor 1 + e (a = 3: x += e y, a shear of an open cluster).
    static double strainedEnergy(int a, double e) {
        using zuro::G;
        const std::vector<double> keep = G.POSITIONS;
        const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            double* r = G.POSITIONS.data() + 3 * i;
            if (a < 3) r[a] *= 1.0 + e;
            else r[0] += e * r[1];
        }
        if (a == 0) G.BOX_LX *= 1.0 + e;
        if (a == 1) G.BOX_LY *= 1.0 + e;
        if (a == 2) G.BOX_LZ *= 1.0 + e;
        const double u = energy();
        G.POSITIONS = keep;
        G.BOX_LX = box[0], G.BOX_LY = box[1], G.BOX_LZ = box[2];
        return u;
    }
};
