/*
 * Checks the closed-form pair potentials and the tables that can stand in for them. Script lines
 * fill the pair slots of the shared global state G, then the energy and derivative routines are
 * asked for values at chosen distances and compared with hand-derived numbers, with finite
 * differences or with each other. Tables take two ways into a slot: read at once from a file, or
 * marked as pending by a "generate" line and built later by INIT_GENERATED_TABLES. As G outlives a
 * script line, a test that starts over on the same slots first calls SET_DEFAULTS and then
 * setUnits.
 */
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/layout.h"
#include "interaction_fixture.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_table_generation.h"
#include "interactions/tables.h"

using namespace zuro;

namespace {

class PairKindsTest : public InteractionTest {};

// PAIR_ENERGY takes the squared distance, PAIR_DERIVATIVE the distance itself. The slot s is 1 for
// the types (1,1), 2 for (1,2) and 5 for (2,2).
double U(double r, int s = 1) { return PAIR_ENERGY(r * r, s); }

// Central difference of the energy routine, to check PAIR_DERIVATIVE against PAIR_ENERGY.
double numericDerivative(double r, int s = 1) {
    // The truncation error falls with h squared, while the rounding error grows as 1/h: near 1e-10
    // for energies of order 1, well inside the 1e-7 the checks allow.
    const double h = 1e-6;
    return (U(r + h, s) - U(r - h, s)) / (2 * h);
}

}  // namespace

TEST_F(PairKindsTest, AnalyticValuesOfEveryKind) {
    struct Case {
        const char* what;
        std::vector<std::string> script;
        double r;          // distance, Å
        double energy;     // expected U(r)
        double derivative; // expected U'(r), NAN: not checked
    };
    // A 12-6 curve has its minimum at 2^(1/6) sigma, here about 1.1225 * 3.4 = 3.816, where the
    // energy is minus the depth u.
    const double s6 = std::pow(2.0, 1.0 / 6.0);
    // The exponent 11.85 counts as 12 because 11.85 + 0.2 = 12.05 truncates to 12. The 9-6 and
    // morse_shift rows expect both energy and slope to be zero at rc, so a shift of the energy
    // alone would fail them.
    const Case cases[] = {
        {"lj 12-6 at sigma", {"poten 1 1 lj", "lj_sigma 3.4 1 1", "u 0.0104 1 1", "lj_n 12 1 1", "lj_m 6 1 1", "rc 8.5 1 1"}, 3.4, 0.0, NAN},
        {"lj 12-6 at the minimum", {"poten 1 1 lj", "lj_sigma 3.4 1 1", "u 0.0104 1 1", "lj_n 12 1 1", "lj_m 6 1 1", "rc 8.5 1 1"}, s6 * 3.4, -0.0104, 0.0},
        {"lj 11.85-6 takes the 12-6 form", {"poten 1 1 lj", "lj_sigma 3.4 1 1", "u 0.0104 1 1", "lj_n 11.85 1 1", "lj_m 6 1 1", "rc 8.5 1 1"}, s6 * 3.4, -0.0104, 0.0},
        {"lj 9-6 vanishes at the cut-off", {"poten 1 1 lj", "lj_sigma 2.5 1 1", "u 0.3 1 1", "lj_n 9 1 1", "lj_m 6 1 1", "rc 6.5 1 1"}, 6.5, 0.0, 0.0},
        {"morse at r0", {"poten 1 1 morse", "r0 2.866 1 1", "u 0.3429 1 1", "alfa 1.3588 1 1", "rc 6 1 1"}, 2.866, -0.3429, 0.0},
        {"buckingham at r0", {"poten 1 1 buckingham", "r0 3.1 1 1", "u 0.25 1 1", "alfa 4 1 1", "an 6 1 1", "rc 8 1 1"}, 3.1, -0.25, 0.0},
        {"morse_shift at the cut-off", {"poten 1 1 morse_shift", "r0 2.866 1 1", "u 0.3429 1 1", "alfa 1.3588 1 1", "rc 6 1 1"}, 6.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // Without the reset, parameters of the previous case would stay in slot 1 and could hide
        // an operand that a script fails to set.
        SET_DEFAULTS();
        setUnits(1, 1, 1);
        execAll(c.script);
        EXPECT_NEAR(U(c.r), c.energy, 1e-13) << c.what;
        // NAN compares unequal even to itself, so the "not checked" mark has to be found with
        // isnan.
        if (!std::isnan(c.derivative)) {
            EXPECT_NEAR(PAIR_DERIVATIVE(c.r, 1), c.derivative, 1e-12) << c.what;
        }
        // Every derivative agrees with its energy.
        for (double r : {2.2, 2.9, 3.7, 5.1}) EXPECT_NEAR(PAIR_DERIVATIVE(r, 1), numericDerivative(r), 1e-7) << c.what << " r=" << r;
    }
}

TEST_F(PairKindsTest, LennardJones126IsNotShiftedAndNearTwelveSwitchesForm) {
    execAll({"poten 1 1 lj", "lj_sigma 3.4 1 1", "u 0.0104 1 1", "lj_n 12 1 1", "lj_m 6 1 1", "rc 8.5 1 1"});
    // At the cut-off sigma/r is 0.4, so the plain form leaves 4 * 0.0104 * (0.4^12 - 0.4^6), about
    // -1.7e-4.
    const double plain = U(8.5);
    EXPECT_LT(plain, -1e-6);
    exec("lj_n 11.79 1 1");  // 11.79 + 0.2 truncates to 11: the shifted n-m form
    EXPECT_NEAR(U(8.5), 0.0, 1e-15);
}

TEST_F(PairKindsTest, ModifiedMorseWithTwoIsMorseAndBksMatchesItsFormula) {
    execAll({"poten 1 1 morse", "r0 2.5 1 1", "u 0.4 1 1", "alfa 1.7 1 1", "rc 7 1 1"});
    // The same parameters go to a second slot, so both kinds can be compared at one distance
    // without a reset; an = 2 is the value at which the two forms coincide.
    execAll({"poten 1 2 morsem", "r0 2.5 1 2", "u 0.4 1 2", "alfa 1.7 1 2", "an 2 1 2", "rc 7 1 2"});
    for (double r : {1.9, 2.5, 3.3, 6.0}) {
        EXPECT_NEAR(U(r, 2), U(r, 1), 1e-14);
        EXPECT_NEAR(PAIR_DERIVATIVE(r, 2), PAIR_DERIVATIVE(r, 1), 1e-13);
    }
    execAll({"poten 2 2 bks", "bksa 1388.773 2 2", "bksb 4.87318 2 2", "bksc 175 2 2", "rc 6 2 2"});
    const double r = 2.1;
    // The expected value is the bare exponential minus the r^-6 term, with no shift at rc and no
    // charge term.
    EXPECT_NEAR(U(r, 5), 1388.773 * std::exp(-4.87318 * r) - 175 / std::pow(r, 6), 1e-12);
}

TEST_F(PairKindsTest, UnitsScaleEnergiesAndDerivatives) {
    // One internal length is 2 Å and one internal energy 0.5 eV, so the depth 0.3429 becomes
    // 0.6858.
    setUnits(2.0, 0.5, 1.0);
    execAll({"poten 1 1 morse", "r0 2.866 1 1", "u 0.3429 1 1", "alfa 1.3588 1 1", "rc 6 1 1"});
    // rc 6 Å is 3 internal lengths; r0 is 1.433 internal lengths.
    EXPECT_DOUBLE_EQ(G.PAIR_POT[1].RC_SQ, 9.0);
    EXPECT_NEAR(PAIR_ENERGY(1.433 * 1.433, 1), -0.3429 / 0.5, 1e-13);
    // Both sides are in internal units. A slope left per Å would be half the slope per internal
    // length and would fail here.
    const double h = 1e-6, r = 1.7;
    EXPECT_NEAR(PAIR_DERIVATIVE(r, 1), (PAIR_ENERGY((r + h) * (r + h), 1) - PAIR_ENERGY((r - h) * (r - h), 1)) / (2 * h), 1e-7);
}

TEST_F(PairKindsTest, SlotsWithoutAPairFormulaStop) {
    // The two particles are 2 apart, inside the cut-off of 5 set below, so the force sum has to
    // evaluate their pair.
    place({{0, 0, 0}, {2, 0, 0}}, {1, 1});
    setCell(0, 0, 0);
    exec("rc 5 1 1");  // a cut-off but no kind
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), " ERROR in DUDR: Invalid potential type");
    // The argument is a squared distance: 4.0 is the same separation of 2.
    EXPECT_EQ(fatalMessage([] { PAIR_ENERGY(4.0, 1); }), " ERROR in UATP: Invalid potential type");
    // RGL is a many-body kind with forces of its own, so asking its slot for a pair derivative
    // must stop too.
    exec("poten 1 1 rgl");
    EXPECT_EQ(fatalMessage([] { PAIR_DERIVATIVE(2.0, 1); }), " ERROR in DUDR: Invalid potential type");
}

TEST_F(PairKindsTest, GeneratedTableFileAndAccuracy) {
    execAll({"poten 1 2 morse table generate 1000 1.5 8", "r0 2.8 1 2", "u 0.35 1 2", "alfa 1 1 2", "rc 8 1 2"});
    const PairSlot& slot = G.PAIR_POT[2];
    // The "generate" line only marks the slot as pending, which is why r0, u and alfa may follow
    // it.
    EXPECT_TRUE(slot.GENERATED);
    EXPECT_EQ(slot.N_POINTS, 1000);
    INIT_GENERATED_TABLES();
    EXPECT_FALSE(slot.GENERATED);
    EXPECT_TRUE(slot.TABULATED);
    EXPECT_NE(consoleText().find(" Table was generated.\n"), std::string::npos);

    std::istringstream in(file("MORSE12.pot"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "PAIR  1  2     1000    1.500000    8.000000");
    std::getline(in, line);
    ASSERT_EQ(line.size(), 2u + 3 * 15);
    EXPECT_EQ(line.substr(0, 2), "  ");
    // The first point is r = 1.5: e = exp(1.3) = 3.6693, giving 0.35 * (13.4637 - 7.3386), about
    // 2.1438.
    const double e = std::exp(-1.0 * (1.5 - 2.8));
    EXPECT_EQ(line.substr(2, 15), fmtE(15, 6, 0.35 * (e * e - 2 * e)));
    // Starts at 1 because the first line of values was already read above.
    int valueLines = 1;
    while (std::getline(in, line)) ++valueLines;
    EXPECT_EQ(valueLines, 334);  // 1000 values, three to a line

    // The table's force against the analytic one inside the range: to 1e-4
    // of the largest force of the range everywhere, and pointwise to 2e-4
    // where the force exceeds 0.5 eV/Å (the three-point differences
    // of the table err by h^2/3 times the third derivative).
    const double fmax = std::fabs(PAIR_DERIVATIVE(1.5, 2));
    // The step is no multiple of the table spacing, 6.5 / 999 = 0.0065, so most samples fall
    // between points and test the interpolation.
    for (double r = 1.5; r <= 8.0; r += 0.0037) {
        const double table = DUDR_TABLE(r, 2);
        const double exact = PAIR_DERIVATIVE(r, 2);
        EXPECT_LE(std::fabs(table - exact), 1e-4 * fmax) << "r=" << r;
        // The largest force is about 6.86, so the absolute bound is near 6.9e-4. Where the force
        // is 0.5 the relative bound is 1e-4 and stricter; for forces near zero a relative bound
        // would ask for the impossible.
        if (std::fabs(exact) > 0.5) {
            EXPECT_LE(std::fabs(table - exact), 2e-4 * std::fabs(exact)) << "r=" << r;
        }
        const double u = PAIR_ENERGY(r * r, 2);
        // The floor of 0.35, the well depth, keeps the tolerance from vanishing where the energy
        // crosses zero.
        EXPECT_NEAR(U_TABLE(r * r, 2), u, 1e-4 * std::max(std::fabs(u), 0.35));
    }
}

TEST_F(PairKindsTest, GeneratedTableReadsBackByItsOwnName) {
    execAll({"poten 1 2 buckingham table generate 200 2 7", "r0 3 1 2", "u 0.2 1 2", "alfa 3 1 2", "an 6 1 2",
             "rc 7 1 2"});
    INIT_GENERATED_TABLES();
    // A copy, since the reset below acts on the slot it comes from.
    const std::vector<double> generated = G.PAIR_POT[2].pot_tab.points();
    SET_DEFAULTS();
    setUnits(1, 1, 1);
    // The script line is lower-cased; the engine wrote "BUKIN12.pot".
    exec("poten 1 2 buckingham table BUKIN12.pot");
    const PairSlot& slot = G.PAIR_POT[2];
    ASSERT_EQ(slot.N_POINTS, 200);
    EXPECT_TRUE(slot.TABULATED);
    // No rc line follows the reset, so the cut-off comes from the last abscissa in the file: 7
    // squared.
    EXPECT_DOUBLE_EQ(slot.RC_SQ, 49.0);
    // Rounding to six significant digits changes a value by at most 5e-6 of itself.
    for (size_t k = 0; k < generated.size(); ++k)
        EXPECT_NEAR(slot.pot_tab[k], generated[k], 5e-6 * std::fabs(generated[k]));  // six digits in the file
}

TEST_F(PairKindsTest, TableFileSectionsUnitsAndLookups) {
    std::string text = "any free text\neunit erg\npair 1 2 6 1.0 2.0 ignored words\n";
    // The six values are spread over three lines and split by commas or blanks; the count in the
    // header, not the line layout, ends a section.
    text += "1.602e-12, 1.602e-12 1.602e-12\n1.602e-12\n1.602e-12 1.602e-12\n";
    text += "eunit ev\npair 2 2 6 1 6\n 1 2 3 4 5 6\n\ndens 1 6 0 5\n0 1 2 3 4 5\nembed 1 6 0 10\n0 -1 -2 -3 -4 -5\n";
    // The name is written in mixed case and asked for in lower case, so the file must be found
    // whatever its case.
    testsupport::writeFile(dir_.file("Table.Dat"), text);
    exec("poten 1 1 morse table table.dat");
    // The file's sections decide the slots: (1,2) and (2,2), not (1,1).
    EXPECT_TRUE(G.PAIR_POT[1].TABULATED);
    EXPECT_TRUE(G.PAIR_POT[1].pot_tab.empty());
    const PairSlot& p12 = G.PAIR_POT[2];
    ASSERT_EQ(p12.N_POINTS, 6);
    EXPECT_NEAR(p12.pot_tab[0], 1.602e-12 * 624146000000.0, 1e-12);
    EXPECT_DOUBLE_EQ(p12.RC_SQ, 4.0);
    // "eunit ev" is no unit word: the values stay in ergs.
    EXPECT_NEAR(G.PAIR_POT[5].pot_tab[2], 3 * 624146000000.0, 1e-3);
    // A linear table differentiates exactly, the end points included.
    for (double d : G.PAIR_POT[5].DUDR_TAB) EXPECT_NEAR(d, 624146000000.0, 1e-3);
    // Densities rise by 1 per unit of distance and carry no energy unit, so "eunit erg" must leave
    // them unscaled.
    for (double d : G.eam_dens[1].derivatives) EXPECT_NEAR(d, 1.0, 1e-12);
    // Embedding points lie 2 apart, so 3.0 is halfway between -1 at 2 and -2 at 4.
    EXPECT_NEAR(E_TABLE(3.0, 1), -1.5 * 624146000000.0, 1e-3);  // still in ergs
    EXPECT_NEAR(RO_TABLE(2.5 * 2.5, 1), 2.5, 1e-12);

    // Lookups: first point exact, last point exact, above it 0, below it fatal.
    EXPECT_DOUBLE_EQ(U_TABLE(1.0, 5), 624146000000.0);
    EXPECT_DOUBLE_EQ(U_TABLE(36.0, 5), 6 * 624146000000.0);
    EXPECT_EQ(U_TABLE(36.5, 5), 0.0);
    EXPECT_EQ(DUDR_TABLE(6.1, 5), 0.0);
    EXPECT_EQ(fatalMessage([] { U_TABLE(0.99, 5); }), " Error in U_TABLE: R < RMIN");
    EXPECT_EQ(fatalMessage([] { DUDR_TABLE(0.99, 5); }), " Error in DUDR_TABLE: Rad is out or range");
    // A distance or density that is no number (a run that diverged) never
    // becomes an index.
    const std::string lost = " Error in the potential tables: a distance or density is not a number (the run diverged)";
    // NaN fails every ordered comparison, so simple tests against the ends of the table would not
    // catch it, and converting it to an integer index is undefined.
    EXPECT_EQ(fatalMessage([] { U_TABLE(std::nan(""), 5); }), lost);
    EXPECT_EQ(fatalMessage([] { RO_TABLE(std::nan(""), 1); }), lost);
    EXPECT_EQ(fatalMessage([] { DEDRO_TABLE(std::nan(""), 1); }), lost);
}

TEST_F(PairKindsTest, BadTableFilesAreRefused) {
    // Line numbers in the messages count blank lines, and a Fortran exponent such as 1d400 is read
    // as a number before its range is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"pair 1 2 5 1 2\n1 2 3 4 5\n", " Error in READ_TABLE: line 1 of file t.pot: a table needs at least 6 points"},
        {"pair 1 7 6 1 2\n1 2 3 4 5 6\n", " Error in READ_TABLE: Invalid particle type at line 1 of file t.pot"},
        {"pair 1 2 6 2 1\n1 2 3 4 5 6\n",
         " Error in READ_TABLE: line 1 of file t.pot: the last abscissa must exceed the first"},
        {"\n\npair 1 2 6 1 two\n1 2 3 4 5 6\n", " Error in READ_TABLE: line 3 of file t.pot: the abscissa two is no number"},
        // The file's line where a value is missing or no number.
        {"pair 1 2 6 1 2\n1 2 3 4\n",
         " Error in READ_TABLE: missing or invalid table value at the end of file t.pot, after line 2: value 5 of the 6 "
         "of section \"pair 1 2\""},
        {"pair 1 2 6 1 2\n1 2\n3 x 5 6\n",
         " Error in READ_TABLE: missing or invalid table value at line 3 of file t.pot: value 4 of the 6 of section "
         "\"pair 1 2\""},
        {"\ndens 1 6 0 5\n0 1 2\n3 four 5\n",
         " Error in READ_TABLE: missing or invalid table value at line 4 of file t.pot: value 5 of the 6 of section "
         "\"dens 1\""},
        {"pair 1 2 6 1\n1 2 3 4 5 6\n", " Error in READ_TABLE: Missing operand at line 1 of file t.pot"},
        // A number beyond the range of a double never reaches a table.
        {"pair 1 2 6 1 2\n1 2 3\n4 1e999 6\n", " Error in file t.pot, line 3: the number 1e999 is not finite"},
        {"pair 1 2 6 1 1e999\n1 2 3 4 5 6\n", " Error in file t.pot, line 1: the number 1e999 is not finite"},
        {"\ndens 1 6 0 5\n0 1 2 3 4 -1d400\n", " Error in file t.pot, line 3: the number -1d400 is not finite"},
        {"embed 1 1e999 0 5\n0 1 2 3 4 5\n", " Error in file t.pot, line 1: the number 1e999 is not finite"},
    };
    for (const auto& [text, message] : cases) {
        testsupport::writeFile(dir_.file("t.pot"), text);
        std::string got = fatalMessage([] { exec("poten 1 2 morse table t.pot"); });
        while (!got.empty() && got.back() == ' ') got.pop_back();
        EXPECT_EQ(got, message) << text;
    }
    EXPECT_EQ(fatalMessage([] { exec("poten 1 2 morse table none.pot"); }), " Error in READ_TABLE: Open file error");
    // From a script, the script's line is named after the file's.
    testsupport::writeFile(dir_.file("cu.eam"), "pair 1 1 6 1 2\n1 2 3\n4 5 six\n");
    SET_DEFAULTS();
    // The same kind of failure inside a script run must give the return value 1 and leave its
    // message in error.txt, with the position in the script added.
    EXPECT_EQ(runScript("rx 1\namx 1\nux 1\npoten 1 1 eam cu.eam\n"), 1);
    EXPECT_EQ(file("error.txt"),
              " Error in READ_TABLE: missing or invalid table value at line 3 of file cu.eam: value 6 of the 6 of "
              "section \"pair 1 1\" (lat.txt line 4: poten 1 1 eam cu.eam)\n");
}

TEST_F(PairKindsTest, GeneratedTableIsMadeOnceAndReplacesItsFile) {
    execAll({"poten 2 3 buckingham table generate 50 2 6", "r0 3 2 3", "u 0.2 2 3", "alfa 3 2 3", "an 6 2 3", "rc 6 2 3"});
    // Stale content under the name the engine will write, to show that it is replaced and not
    // appended to.
    testsupport::writeFile(dir_.file("BUKIN23.pot"), "old\n");
    INIT_GENERATED_TABLES();
    EXPECT_EQ(file("BUKIN23.pot").substr(0, 4), "PAIR");
    // With the file gone, a second generation would show itself by creating it again.
    std::remove(dir_.file("BUKIN23.pot").c_str());
    INIT_GENERATED_TABLES();  // nothing pending: no file
    EXPECT_FALSE(testsupport::fileExists(dir_.file("BUKIN23.pot")));
}
