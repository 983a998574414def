// Sums whose order cannot matter (core/exact_sums.h) and the force loops
// that take them: a sum is the same for every order of its terms; the list
// force loops of every kind give the same bits on any number of threads
// (uneven cuts of the particles into parts), and their forces sum to zero
// exactly, each pair term and its opposite being whole steps of one grid; a
// close approach whose force overruns the grid's range is summed on a
// coarser grid, never wrapped around; a force that is no number stops the
// engine naming its pair.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/exact_sums.h"
#include "many_body_fixture.h"
#include "interactions/neighbour_list.h"
#include "lammps_reference.h"
#include "metal_fixture.h"

using namespace zuro;

namespace {

// Terms of every size from 1e-9 to 300 (within the range of the grid of
// the forces), of both signs, in three orders.
TEST(ExactSums, SumsDoNotDependOnTheOrderOfTheirTerms) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> exponent(-9.0, 2.5), sign(-1.0, 1.0);
    std::vector<double> terms;
    for (int k = 0; k < 5000; ++k) terms.push_back(std::copysign(std::pow(10.0, exponent(rng)), sign(rng)));
    const FixedGrid grid;
    uint64_t firstFixed = 0;
    double firstExact = 0.0;
    for (int order = 0; order < 3; ++order) {
        if (order == 1) std::reverse(terms.begin(), terms.end());
        if (order == 2) std::shuffle(terms.begin(), terms.end(), rng);
        uint64_t fixed = 0;
        ExactSum exact;
        for (const double x : terms) fixed += TO_FIXED(x, grid), exact.add(x, SumGrid());
        if (order == 0) firstFixed = fixed, firstExact = exact.value(SumGrid());
        EXPECT_EQ(fixed, firstFixed) << order;
        EXPECT_EQ(exact.value(SumGrid()), firstExact) << order;
    }
    // Whole steps round trip; a term of 2^-12 or more is held exactly, so
    // what cancels leaves the rest exactly, where a double sum loses it.
    for (const double x : {1.0, -2.5, 0x1p-42, 511.75}) EXPECT_EQ(FROM_FIXED(TO_FIXED(x, grid), grid), x);
    ExactSum s;
    for (const double x : {1e9, 0.3, -1e9, 0x1p-12}) s.add(x, SumGrid());
    EXPECT_EQ(s.value(SumGrid()), 0.3 + 0x1p-12);
    EXPECT_NE(1e9 + 0.3 - 1e9 + 0x1p-12, 0.3 + 0x1p-12);
}

// The grid searches end for any finite terms, however large and however
// many, with the finest grid that takes them; terms that are no finite
// number leave the grid as it was (their callers refuse them).
TEST(ExactSums, GridSearchesEndForEveryFiniteTerm) {
    const double most = std::numeric_limits<double>::max();
    for (const double largest : {0.0, 1e-300, 1.0, 1e300, most})
        for (const double count : {1.0, 500.0, 0x1p40}) {
            SCOPED_TRACE(std::to_string(largest) + " x " + std::to_string(count));
            const FixedGrid g = FixedGrid().taking(largest, count);
            EXPECT_TRUE(g.takes(largest, count));
            EXPECT_FALSE(FixedGrid(g.bits + 1).takes(largest, count) && g.bits < FixedGrid().bits);
            const SumGrid w = SumGrid().taking(largest);
            EXPECT_TRUE(w.takes(largest));
            EXPECT_FALSE(SumGrid(w.coarsen - 1).takes(largest) && w.coarsen > 0);
        }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const double bad : {inf, nan}) {
        EXPECT_EQ(FixedGrid().taking(bad, 1.0).bits, FixedGrid().bits);
        EXPECT_EQ(FixedGrid().taking(1.0, bad).bits, FixedGrid().bits);
        EXPECT_EQ(SumGrid().taking(bad).coarsen, 0);
    }
}

class ExactSumsTest : public ManyBodyTest {
protected:
    // One evaluation through the force dispatch on a step that reports its
    // stress: the forces (x, y, z of particle i at 3 (i - 1)), the stress
    // sums and the energy.
    struct Result {
        std::vector<double> f;
        std::array<double, 6> stress{};
        double energy = 0.0;
    };
    static Result evaluate() {
        G.STRESS_ON = true;
        G.ISTEP = 1;
        G.PRINT_PERIOD = 1;
        GLOBAL_FORCES();
        Result r;
        r.f = forceList();
        for (size_t c = 0; c < 6; ++c) r.stress[c] = G.STRESS_SUM[c][0];
        r.energy = EPOT();
        return r;
    }

    // An fcc crystal of n^3 cells of edge a, each atom moved at random by up
    // to `jitter` along each axis, types drawn from 1 .. types.
    static void fcc(double a, int n, double jitter, int types) {
        setCell(n * a, n * a, n * a);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(-jitter, jitter);
        std::uniform_int_distribution<int> kind(1, types);
        const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
        std::vector<std::array<double, 3>> r;
        std::vector<int> t;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z)
                    for (const auto& b : basis) {
                        r.push_back({a * (x + b[0]) + u(rng), a * (y + b[1]) + u(rng), a * (z + b[2]) + u(rng)});
                        t.push_back(kind(rng));
                    }
        place(r, t);
        prepare();
    }

    // Neighbour lists of `rlist` times the cut-off, built at the next evaluation.
    static void listsOn(double rlist) {
        G.LIST_ON = true;
        G.RLIST = rlist;
        PREPARE_NEIGHBOUR_LIST();
    }

    // Tight-binding silver (Cleri and Rosato) cut at 5.5 Å.
    static void silver() {
        execAll({"poten 1 1 rgl", "rgl_a -0.1028 1 1", "rgl_hi -1.178 1 1", "rgl_p 10.928 1 1", "rgl_q 3.139 1 1",
                 "rgl_r0 2.889 1 1", "rc 5.5 1 1"});
    }

    static void lennardJones(double rc) {
        for (const char* t : {"1 1", "1 2", "2 2"})
            execAll({std::string("poten ") + t + " lj", std::string("lj_sigma 3.405 ") + t, std::string("u 0.0104 ") + t,
                     std::string("lj_n 12 ") + t, std::string("lj_m 6 ") + t, "rc " + std::to_string(rc) + " " + t});
    }
};

// Every kind on 1, 3 and 7 threads (parts of uneven sizes, each thread
// adding to particles of the others): the same forces, stress sums and
// energy to the last bit. With lengths in Å and energies in eV the forces
// are whole steps of one grid, 2^-42 eV/Å or one finer (where the terms
// are small enough), and where every term goes to one particle
// and its opposite to another (all but Stillinger-Weber, whose forces are
// scaled from its reduced units after the sums) they sum to zero exactly.
TEST_F(ExactSumsTest, EveryKindGivesTheSameBitsOnAnyNumberOfThreads) {
    struct Kind {
        const char* name;
        std::function<void()> setUp;
        bool balanced;
    };
    const Kind kinds[] = {
        {"Lennard-Jones, two types",
         [&] {
             lennardJones(8.5);
             fcc(5.3, 8, 0.3, 2);
             listsOn(1.1);
         },
         true},
        {"embedded-atom copper and nickel",
         [&] {
             metal::writeEamFile(dir_.file("metal.eam"), {metal::COPPER, metal::NICKEL}, 1.5, 5.3, 2001);
             exec("poten 1 1 eam metal.eam");
             fcc(metal::COPPER_LATTICE, 8, 0.1, 2);
             listsOn(1.2);
         },
         true},
        {"embedded-atom copper",
         [&] {
             metal::writeEamFile(dir_.file("metal.eam"), {metal::COPPER}, 1.5, 5.3, 2001);
             exec("poten 1 1 eam metal.eam");
             fcc(metal::COPPER_LATTICE, 8, 0.1, 1);
             listsOn(1.2);
         },
         true},
        {"tight-binding silver",
         [&] {
             silver();
             fcc(4.09, 8, 0.1, 1);
             listsOn(1.2);
         },
         true},
        {"Stillinger-Weber silicon",
         [&] {
             exec("poten 1 1 sw");
             diamond(5.431, 5, 0.1);
             listsOn(1.3);
         },
         false},
        {"Tersoff silicon",
         [&] {
             exec("poten 1 1 tersoff b");
             diamond(5.431, 5, 0.1);
             listsOn(1.3);
         },
         true},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Result first;
        for (const int threads : {1, 3, 7}) {
            SCOPED_TRACE(threads);
            SET_DEFAULTS();
            setUnits(1.0, 1.0, 1.0);
            G.THREADS = threads;
            G.LOOP_START_COST = 1e-9;
            k.setUp();
            const Result r = evaluate();
            ASSERT_GT(G.N_PARTICLES, 900);
            if (threads == 1) {
                first = r;
                EXPECT_GT(*std::max_element(r.f.begin(), r.f.end()), 0.1);
                if (!k.balanced) continue;
                for (size_t c = 0; c < 3; ++c) {
                    // Whole steps of 2^-100 (of any grid up to it), summed as whole numbers.
                    __int128 total = 0;
                    for (size_t p = c; p < r.f.size(); p += 3) {
                        const double steps = r.f[p] * 0x1p100;
                        EXPECT_EQ(steps, std::nearbyint(steps));
                        total += static_cast<__int128>(steps);
                    }
                    EXPECT_TRUE(total == 0) << "axis " << c;
                }
                continue;
            }
            size_t differing = 0;
            for (size_t p = 0; p < r.f.size(); ++p) differing += r.f[p] != first.f[p];
            EXPECT_EQ(differing, 0u);
            for (size_t c = 0; c < 6; ++c) EXPECT_EQ(r.stress[c], first.stress[c]) << "stress " << c;
            EXPECT_EQ(r.energy, first.energy);
        }
    }
    G.THREADS = 0;
}

// The virial of many like terms: an embedded-atom crystal of 6912 atoms
// whose pair function eps r / a makes every pair of the 9 Å sphere add
// about alike to the virial, each term below 2^-17 eV (held in the low
// part of a whole-system sum alone, in steps of 2^-64 eV) while their sum
// passes 0.5 eV, 2^63 of those steps. Over the list, on one thread (all
// pairs in one part) and on seven, the virial is the one the all-pairs
// loop sums term by term. (Low parts summed in the lanes of a whole part
// wrapped around 64 bits, 1 eV off, as a crystal of 364,500 copper atoms
// does with the copper potential itself.)
TEST_F(ExactSumsTest, TheVirialOfManyLikeTermsDoesNotWrapAround) {
    const metal::SuttonChen linear{2.8e-6, 0.0, -1, 6, metal::COPPER_LATTICE};
    std::array<double, 6> plain{};
    for (const int threads : {0, 1, 7}) {
        SCOPED_TRACE(threads);
        SET_DEFAULTS();
        setUnits(1.0, 1.0, 1.0);
        G.THREADS = std::max(threads, 1);
        G.LOOP_START_COST = 1e-9;
        metal::writeEamFile(dir_.file("linear.eam"), {linear}, 1.5, 9.0, 2001);
        exec("poten 1 1 eam linear.eam");
        fcc(metal::COPPER_LATTICE, 12, 0.0, 1);
        if (threads > 0) listsOn(1.1);
        const Result r = evaluate();
        if (threads == 0) {
            plain = r.stress;
            ASSERT_GT(std::fabs(plain[0]), 0.6);
            continue;
        }
        for (size_t c = 0; c < 6; ++c) EXPECT_NEAR(r.stress[c], plain[c], 1e-12 * std::fabs(plain[0])) << "stress " << c;
    }
    G.THREADS = 0;
}

// Two argon atoms 0.3 Å apart in a crystal: their force, some 1e12 eV/Å,
// overruns the range of the grid, and the pass is summed again with grids
// of their own for the two that take it: the force of the pair as the
// all-pairs loop gives it, and the forces summing to zero but for the
// steps of those grids. Taken apart again, the next evaluation is back on
// the fine grid.
TEST_F(ExactSumsTest, ACloseApproachIsSummedOnACoarserGridNotWrappedAround) {
    lennardJones(8.5);
    fcc(5.3, 5, 0.0, 1);
    const double x = POS_X(2), y = POS_Y(2), z = POS_Z(2);
    const auto close = [&](bool near) {
        if (near) POS_X(2) = POS_X(1) + 0.3, POS_Y(2) = POS_Y(1), POS_Z(2) = POS_Z(1);
        else POS_X(2) = x, POS_Y(2) = y, POS_Z(2) = z;
    };
    close(true);
    const Result plain = evaluate();
    close(false);
    const Result apartPlain = evaluate();
    close(true);
    listsOn(1.1);
    const Result listed = evaluate();
    ASSERT_GT(plain.f[3], 1e11);
    EXPECT_NEAR(listed.f[3], plain.f[3], 1e-11 * plain.f[3]);
    double total = 0.0;
    for (size_t p = 0; p < listed.f.size(); p += 3) total += listed.f[p];
    EXPECT_LT(std::fabs(total), 0x1p-50 * plain.f[3]);
    close(false);
    INVALIDATE_NEIGHBOUR_LIST();
    const Result apart = evaluate();
    double worst = 0.0;
    for (size_t p = 0; p < apart.f.size(); ++p) worst = std::max(worst, std::fabs(apart.f[p] - apartPlain.f[p]));
    EXPECT_LT(worst, 1e-12);
}

// A pair so close that its force overflows (no number a sum can hold) stops
// the engine with the pair's name.
TEST_F(ExactSumsTest, AForceThatIsNoNumberStopsTheEngineNamingThePair) {
    lennardJones(8.5);
    fcc(5.3, 4, 0.0, 1);
    // (Particle 3 sits at y = 0, where 1e-100 is no rounding away.)
    ASSERT_EQ(POS_Y(3), 0.0);
    POS_X(7) = POS_X(3), POS_Y(7) = 1e-100, POS_Z(7) = POS_Z(3);
    listsOn(1.1);
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }),
              " Error in forces: the force between particles 3 and 7 is not a finite number");
}

}  // namespace

// One close pair coarsens only its own two particles: an argon crystal of
// 108 atoms with one atom more 0.5 Å from atom 1 (a force of some 1e10
// eV/Å), over the list: every other atom's force as LAMMPS gives it, to
// 1e-12 of the largest of them, and the pair named once on the console.
TEST_F(ExactSumsTest, AClosePairCoarsensOnlyItsOwnParticles) {
    const double a = 5.26;
    std::vector<std::array<double, 3>> r;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z)
                for (const auto& b : basis) r.push_back({a * (x + b[0]) + 0.1, a * (y + b[1]) + 0.1, a * (z + b[2]) + 0.1});
    r.push_back({r[0][0] + 0.3, r[0][1] + 0.4, r[0][2]});
    std::vector<lammps::Atom> atoms;
    for (const auto& p : r) atoms.push_back({1, p[0], p[1], p[2]});
    const std::array<double, 3> box = {3 * a, 3 * a, 3 * a};
    const lammps::Result peer =
        lammps::run(dir_.path(), box, atoms, {39.948}, "pair_style lj/cut 7.5\npair_coeff 1 1 0.0104 3.405");
    lennardJones(7.5);
    setCell(box[0], box[1], box[2]);
    place(r, std::vector<int>(r.size(), 1));
    prepare();
    listsOn(1.1);
    const Result listed = evaluate();
    const Result again = evaluate();
    const std::string console = consoleText();
    ASSERT_EQ(peer.forces.size(), r.size());
    double largest = 0.0;
    for (size_t i = 1; i + 1 < r.size(); ++i)
        for (int c = 0; c < 3; ++c) largest = std::max(largest, std::fabs(peer.forces[i][static_cast<size_t>(c)]));
    ASSERT_GT(largest, 1e-4);
    for (size_t i = 1; i + 1 < r.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(listed.f[3 * i + static_cast<size_t>(c)], peer.forces[i][static_cast<size_t>(c)], 1e-12 * largest)
                << "atom " << i + 1 << " axis " << c;
    // The close pair itself as a double sum holds it.
    EXPECT_NEAR(listed.f[0], peer.forces[0][0], 1e-13 * std::fabs(peer.forces[0][0]));
    EXPECT_EQ(again.f, listed.f);
    size_t named = 0;
    for (size_t at = console.find("Close approach"); at != std::string::npos; at = console.find("Close approach", at + 1)) ++named;
    EXPECT_EQ(named, 1u) << console;
    EXPECT_NE(console.find("Close approach of particles           1 and         109"), std::string::npos) << console;
}

// Forces far below the step of the grid of the units keep their digits:
// two argon atoms 8.4 Å apart with u 1e-11 and 1e-12 eV, as LAMMPS gives
// them (some 1e-13 and 1e-14 eV/Å), with the list and without.
TEST_F(ExactSumsTest, ForcesFarBelowTheUnitsGridKeepTheirDigits) {
    const std::array<double, 3> box = {30.0, 30.0, 30.0};
    // LAMMPS takes both pairs in one run, as two types 15 Å apart, far
    // beyond the cut-off of each other.
    const lammps::Result peer =
        lammps::run(dir_.path(), box,
                    {{1, 10.0, 10.0, 10.0}, {1, 18.4, 10.0, 10.0}, {2, 10.0, 25.0, 10.0}, {2, 18.4, 25.0, 10.0}},
                    {39.948, 39.948},
                    "pair_style lj/cut 8.5\npair_coeff 1 1 1e-11 3.405\npair_coeff 2 2 1e-12 3.405\n"
                    "pair_coeff 1 2 0 3.405");
    ASSERT_EQ(peer.forces.size(), 4u);
    for (const size_t pair : {0u, 1u}) {
        const char* u = pair == 0 ? "1e-11" : "1e-12";
        SCOPED_TRACE(u);
        const std::array<double, 3>& first = peer.forces[2 * pair];
        const std::array<double, 3>& second = peer.forces[2 * pair + 1];
        for (const bool lists : {false, true}) {
            SET_DEFAULTS();
            setUnits(1.0, 1.0, 1.0);
            lennardJones(8.5);
            exec(std::string("u ") + u + " 1 1");
            setCell(box[0], box[1], box[2]);
            place({{10.0, 10.0, 10.0}, {18.4, 10.0, 10.0}}, {1, 1});
            prepare();
            if (lists) listsOn(1.1);
            const Result r = evaluate();
            EXPECT_NEAR(r.f[0], first[0], 1e-12 * std::fabs(first[0])) << lists;
            EXPECT_NEAR(r.f[3], second[0], 1e-12 * std::fabs(second[0])) << lists;
        }
    }
}

// The whole-system sums (the energy, the virial) follow the energy unit as
// the per-particle ones do: a Lennard-Jones, an embedded-atom and a
// tight-binding crystal over the lists give the same energy and stress in
// eV whether the unit is the eV or 1e12, 1e20 or 1e30 of them.
TEST_F(ExactSumsTest, WholeSystemSumsFollowTheEnergyUnit) {
    const std::function<void()> kinds[] = {
        [&] {
            lennardJones(8.5);
            fcc(5.3, 5, 0.2, 1);
        },
        [&] {
            metal::writeEamFile(dir_.file("metal.eam"), {metal::COPPER}, 1.5, 5.3, 2001);
            exec("poten 1 1 eam metal.eam");
            fcc(metal::COPPER_LATTICE, 5, 0.1, 1);
        },
        [&] {
            silver();
            fcc(4.09, 5, 0.1, 1);
        },
    };
    for (size_t k = 0; k < std::size(kinds); ++k) {
        Result inEv;
        for (const double unit : {1.0, 1e12, 1e20, 1e30}) {
            SCOPED_TRACE(testing::Message() << "kind " << k << ", unit " << unit);
            SET_DEFAULTS();
            setUnits(1.0, unit, 1.0);
            kinds[k]();
            listsOn(1.2);
            Result r = evaluate();
            r.energy *= unit;
            for (double& s : r.stress) s *= unit;
            if (unit == 1.0) {
                inEv = r;
                ASSERT_LT(r.energy, 0.0);
                continue;
            }
            EXPECT_NEAR(r.energy, inEv.energy, 1e-12 * std::fabs(inEv.energy));
            for (size_t c = 0; c < 6; ++c) EXPECT_NEAR(r.stress[c], inEv.stress[c], 1e-12 * std::fabs(inEv.stress[0])) << c;
        }
    }
}
