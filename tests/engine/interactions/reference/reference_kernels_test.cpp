// The fast many-body kernels against the plain reference kernels on small
// disordered periodic boxes, straight and skewed, with lists off and on:
// the energy, every force and the six stress sums.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../many_body_fixture.h"
#include "../metal_fixture.h"
#include "interactions/neighbour_list.h"
#include "interactions/reference/reference_kernels.h"

using namespace zuro;

namespace {

class ReferenceKernelTest : public ManyBodyTest {
protected:
    // A box of n x n x n cubic cells of edge a (internal units) holding the
    // sites of `basis` (fractions of a cell), each moved at random by up to
    // `jitter` of the edge along each cell vector; skewed, the b and c
    // vectors lean over. Types are drawn from 1 .. types.
    static void disorderedBox(const std::vector<std::array<double, 3>>& basis, double a, int n, double jitter,
                              bool skewed, int types, unsigned seed) {
        const std::array<double, 3> A{1, 0, 0};
        const std::array<double, 3> B = skewed ? std::array<double, 3>{0.2, 0.98, 0} : std::array<double, 3>{0, 1, 0};
        const std::array<double, 3> C =
            skewed ? std::array<double, 3>{0.1, 0.15, 0.984} : std::array<double, 3>{0, 0, 1};
        setCell(n * a, n * a, n * a, A, B, C);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-jitter, jitter);
        std::uniform_int_distribution<int> kind(1, types);
        std::vector<std::array<double, 3>> r;
        std::vector<int> t;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z)
                    for (const auto& s : basis) {
                        const double f[3] = {a * (x + s[0] + u(rng)), a * (y + s[1] + u(rng)), a * (z + s[2] + u(rng))};
                        std::array<double, 3> p{};
                        for (size_t d = 0; d < 3; ++d) p[d] = f[0] * A[d] + f[1] * B[d] + f[2] * C[d];
                        r.push_back(p);
                        t.push_back(kind(rng));
                    }
        place(r, t);
        prepare();
    }

    static std::vector<std::array<double, 3>> fccBasis() {
        return {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    }
    static std::vector<std::array<double, 3>> diamondBasis() {
        auto b = fccBasis();
        for (size_t k = 0; k < 4; ++k) b.push_back({b[k][0] + 0.25, b[k][1] + 0.25, b[k][2] + 0.25});
        return b;
    }

    // One evaluation of the fast kernel through the force dispatch, on a
    // step that reports its stress.
    static reference::Evaluation fast() {
        G.STRESS_ON = true;
        G.ISTEP = 1;
        G.PRINT_PERIOD = 1;
        GLOBAL_FORCES();
        reference::Evaluation e;
        e.energy = EPOT() * G.N_PARTICLES;
        e.force.assign(3, 0.0);
        const std::vector<double> f = forceList();
        e.force.insert(e.force.end(), f.begin(), f.end());
        for (size_t c = 0; c < 6; ++c) e.stress[c] = G.STRESS_SUM[c][0];
        return e;
    }

    // The fast kernel (run twice: a kept list or cache must not change the
    // second) against the reference, bit for bit with tolerance 0, else
    // relative to the largest value of each quantity; with `still` the
    // forces vanish (a perfect crystal, whose forces round to zero).
    static void expectAsReference(const reference::Evaluation& want, double tolerance, bool still = false) {
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first evaluation" : "second evaluation");
            const reference::Evaluation got = fast();
            ASSERT_EQ(got.force.size(), want.force.size());
            const auto largest = [](const auto& v) {
                double m = 0.0;
                for (const double x : v) m = std::max(m, std::fabs(x));
                return m;
            };
            // The report divides the energy of the whole system by N, and
            // it is multiplied back here: a few roundings whatever the order.
            EXPECT_NEAR(got.energy, want.energy, 1e-12 * std::fabs(want.energy));
            const double fScale = tolerance * largest(want.force);
            for (size_t k = 0; k < want.force.size(); ++k)
                ASSERT_NEAR(got.force[k], want.force[k], fScale) << "particle " << k / 3 << " axis " << k % 3;
            const double sScale = tolerance * largest(want.stress);
            for (size_t c = 0; c < 6; ++c) EXPECT_NEAR(got.stress[c], want.stress[c], sScale) << "stress " << c;
            if (!still) EXPECT_GT(largest(want.force), 0.0);
        }
    }
};

// The boxes every kind is tried on: cell shape, lists, units and seed.
struct Box {
    bool skewed, lists;
    double length, energy;  // units
    unsigned seed;
    std::string name() const { return std::string(skewed ? "skewed" : "straight") + (lists ? ", lists" : ""); }
};
const Box BOXES[] = {
    {false, false, 1.0, 1.0, 1},
    {true, false, 1.25, 0.5, 2},
    {false, true, 1.0, 1.0, 3},
    {true, true, 1.25, 0.5, 4},
};

// Each kind on every box: its set-up, its reference, how close the fast
// kernel comes (0: bit for bit), and the part of the kernel workspace it keeps.
TEST_F(ReferenceKernelTest, FastKernelsAsReference) {
    struct Kind {
        const char* name;
        std::function<void(const Box&)> setUp;
        reference::Evaluation (*reference)();
        double tolerance;
        std::function<bool()> keeps;
    };
    const auto tersoff = [](const char* set) {
        return [set](const Box& c) {
            exec(std::string("poten 1 1 tersoff ") + set);
            if (c.lists) exec("rlist");
            disorderedBox(diamondBasis(), 5.431 / c.length, 2, 0.03, c.skewed, 1, c.seed);
        };
    };
    const Kind kinds[] = {
        {"eam",
         [&](const Box& c) {
             // Copper and nickel at random on the sites of fcc copper.
             metal::writeEamFile(dir_.file("metal.eam"), {metal::COPPER, metal::NICKEL}, 1.5, 3.4, 4001, 400.0, 4001,
                                 true, true);
             exec("poten 1 1 eam metal.eam");
             disorderedBox(fccBasis(), metal::COPPER_LATTICE / c.length, 2, 0.04, c.skewed, 2, c.seed);
             if (!c.lists) return;
             exec("rlist 1.1");
             G.RCUT_MAX = std::sqrt(G.PAIR_POT[1].RC_SQ);
             PREPARE_NEIGHBOUR_LIST();
         },
         reference::EAM, 0.0, [] { return G.KERNEL_WORKSPACE.eam != nullptr; }},
        {"rgl",
         [](const Box& c) {
             // Silver parameters for every type (the kind takes the pair 1 1).
             const metal::Rgl& g = metal::SILVER;
             const auto num = [](double v) { return std::to_string(v); };
             execAll({"poten 1 1 rgl", "rgl_a " + num(-g.A) + " 1 1", "rgl_hi " + num(-g.xi) + " 1 1",
                      "rgl_p " + num(g.p) + " 1 1", "rgl_q " + num(g.q) + " 1 1", "rgl_r0 " + num(g.r0) + " 1 1",
                      "rc 3.6 1 1"});
             if (c.lists) exec("rlist");
             disorderedBox(fccBasis(), metal::SILVER_LATTICE / c.length, 2, 0.04, c.skewed, 2, c.seed);
         },
         reference::RGL, 0.0, [] { return G.KERNEL_WORKSPACE.rgl != nullptr; }},
        // The fast kernel sums each bond gradient by another grouping of its terms.
        {"tersoff b", tersoff("b"), reference::TERSOFF, 1e-12, [] { return G.KERNEL_WORKSPACE.tersoff != nullptr; }},
        {"tersoff c", tersoff("c"), reference::TERSOFF, 1e-12, [] { return G.KERNEL_WORKSPACE.tersoff != nullptr; }},
        {"sw",
         [](const Box& c) {
             // Silicon and oxygen at random on the sites of diamond silicon.
             exec("poten 1 1 sw");
             if (c.lists) exec("rlist");
             disorderedBox(diamondBasis(), 5.431 / c.length, 2, 0.03, c.skewed, 2, c.seed);
         },
         reference::STILLINGER_WEBER, 0.0, [] { return G.KERNEL_WORKSPACE.stillingerWeber != nullptr; }},
        {"sw, second neighbours at the end of the reach",
         [](const Box& c) {
             // Silicon with its second neighbours (a / sqrt 2) a hair either side
             // of the reach of the terms, 1.8 sigma: their legs' exponentials
             // vanish or nearly, and so do the dividends of their terms. The
             // first box is the perfect crystal, whose separations have zero
             // components.
             exec("poten 1 1 sw");
             if (c.lists) exec("rlist");
             const double a = 1.8 * 2.0951 * std::sqrt(2.0);
             disorderedBox(diamondBasis(), a / c.length, 2, c.seed == 1 ? 0.0 : 2e-5, c.skewed, 1, c.seed);
         },
         reference::STILLINGER_WEBER, 0.0, [] { return G.KERNEL_WORKSPACE.stillingerWeber != nullptr; }},
        {"sw, crowded",
         [](const Box& c) {
             // Silicon and oxygen at random on an fcc lattice squeezed to
             // 2.15 A between neighbours: some 42 bonds within the reach of
             // the terms at every centre, more than the room first made for
             // them.
             exec("poten 1 1 sw");
             if (c.lists) exec("rlist");
             disorderedBox(fccBasis(), 2.15 * std::sqrt(2.0) / c.length, 4, 0.03, c.skewed, 2, c.seed);
         },
         reference::STILLINGER_WEBER, 0.0, [] { return G.KERNEL_WORKSPACE.stillingerWeber != nullptr; }},
    };
    for (const Kind& k : kinds)
        for (const Box& c : BOXES) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name());
            SET_DEFAULTS();
            EXPECT_FALSE(k.keeps());
            setUnits(c.length, c.energy, 1.0);
            k.setUp(c);
            // (The first box of the second neighbours is the perfect crystal.)
            expectAsReference(k.reference(), k.tolerance, c.seed == 1 && std::string(k.name).find("second") != std::string::npos);
            EXPECT_TRUE(k.keeps());
        }
}

}  // namespace
