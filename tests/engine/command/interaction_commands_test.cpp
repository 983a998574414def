/*
 * Checks that the commands describing particle interactions store the right values in the global
 * state G. Lines are mostly executed one at a time with exec, so state carries over within a test
 * and later checks often rely on earlier commands. Lengths and masses are divided by the units set
 * beforehand, which is why the expected numbers can differ from the operands. Refused lines are
 * compared with their exact message, and the last test sends the same commands through whole
 * scripts.
 */
#include "interactions/interaction_fixture.h"

using namespace zuro;

namespace {
class InteractionCommandsTest : public InteractionTest {};
}  // namespace

TEST_F(InteractionCommandsTest, PotenSlotsAndKinds) {
    // A pair of types shares one slot of a triangular table, whichever type comes first: 1 1 to 1
    // 4 take slots 1 to 4, 2 2 to 2 4 take 5 to 7, 3 3 and 3 4 take 8 and 9, and 4 4 takes 10.
    execAll({"poten 1 2 morse", "poten 2 2 lj"});
    EXPECT_EQ(G.PAIR_POT[2].KIND, KIND_MORSE);
    EXPECT_EQ(G.PAIR_POT[5].KIND, KIND_LJ);
    // This global value follows the latest poten command, whatever pair it was for.
    EXPECT_EQ(G.POTENTIAL_KIND, KIND_LJ);
    // Both u lines reach slot 2, as 2 1 and 1 2 are the same pair, so the later 0.7 replaces 0.5.
    execAll({"poten 2 1 buckingham", "u 0.5 2 1", "u 0.7 1 2"});
    EXPECT_EQ(G.PAIR_POT[2].KIND, KIND_BUCKINGHAM);
    EXPECT_EQ(G.PAIR_POT[2].P2, 0.7);
    // Words after lj are ignored, unlike the word after morse, which has to be a complete table
    // clause.
    exec("poten 1 1 lj more words here");
    EXPECT_EQ(G.PAIR_POT[1].KIND, KIND_LJ);
    // Two keywords can lead to one kind: sw and watanabe both give 2.
    const std::pair<const char*, int> keywords[] = {
        {"sw", 2}, {"watanabe", 2}, {"morsem", 4}, {"maruyama", 5}, {"ewaldtest", 8}, {"bks", 9},
        {"abinit", 10}, {"siesta", 11}, {"gaussian", 12}, {"rgl", 15}, {"morse_shift", 16}};
    for (const auto& [word, kind] : keywords) {
        exec(std::string("poten 3 4 ") + word);
        EXPECT_EQ(G.PAIR_POT[9].KIND, kind) << word;
        EXPECT_EQ(G.POTENTIAL_KIND, kind) << word;
    }
    // Tersoff leaves the slot's kind as it was.
    exec("poten 3 4 tersoff c");
    // Still 16 from morse_shift, the last keyword of the loop, so reordering that list changes the
    // number expected here. The letter c becomes subtype 3.
    EXPECT_EQ(G.PAIR_POT[9].KIND, 16);
    EXPECT_EQ(G.POTENTIAL_KIND, 3);
    EXPECT_EQ(G.TERSOFF_SUBTYPE, 3);
}

TEST_F(InteractionCommandsTest, PotenTableOperands) {
    exec("poten 1 1 morse table generate 1000.9 1.5 8");
    // The number of points is cut to a whole number, not rounded: 1000.9 gives 1000.
    EXPECT_EQ(G.PAIR_POT[1].N_POINTS, 1000);
    EXPECT_EQ(G.PAIR_POT[1].R_MIN, 1.5);
    EXPECT_EQ(G.PAIR_POT[1].R_MAX, 8.0);
    EXPECT_TRUE(G.PAIR_POT[1].GENERATED);
    // Naming the pair again without a table clause clears the flag that the previous line had set.
    exec("poten 1 1 morse");
    EXPECT_FALSE(G.PAIR_POT[1].GENERATED);
}

TEST_F(InteractionCommandsTest, BadPotenLines) {
    testsupport::writeFile(dir_.file("x.eam"), "");
    // The table clause takes exactly three numbers: two are reported as missing and four as
    // invalid. A comment after eam does not count as a file name.
    const std::pair<const char*, const char*> cases[] = {
        {"poten", " Error in POTEN: Missing operand"},
        {"poten 1", " Error in POTEN: Invalid operand"},
        {"poten 1 1", " Error in POTEN: Invalid operand"},
        {"poten 1 1 spline", " Error in POTEN: Invalid operand"},
        {"poten 1 1 morse tab", " Error in POTEN: Invalid operand"},
        {"poten 1 1 morse table", " ERROR IN POTEN: missing operand"},
        {"poten 1 1 morse table generate 100 1.5", " ERROR IN POTEN: missing operand"},
        {"poten 1 1 morse table generate 1000.9 1.5 8 4", " Error in POTEN: Invalid operand"},
        {"poten 1 1 morse table generate 5 1.5 8", " Error in POTEN: a table needs 6 to 100000000 points"},
        {"poten 1 1 morse table generate 50 8 1.5", " Error in POTEN: the table range needs 0 < rmin < rmax"},
        {"poten 1 1 tersoff", " Error in POTEN: tersoff type missing"},
        {"poten 1 1 tersoff a", " Error in POTEN: tersoff type invalid"},
        {"poten 1 1 eam", " Missing file name"},
        {"poten 1 1 eam   ! only a comment", " Missing file name"},
        {"poten 1 5 lj", " Error in POTEN: Invalid particle type"},
        {"poten 0 1 lj", " Error in POTEN: Invalid particle type"},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(fatalMessage([&] { exec(line); }), message) << line;
}

TEST_F(InteractionCommandsTest, EamFileNameStopsAtComment) {
    // The name contains a blank and is typed in lower case in the command, so it must be taken up
    // to the exclamation mark, lose its trailing blanks and be matched without regard to case.
    testsupport::writeFile(dir_.file("Cu u3.eam"), "dens 1 6 0 5\n0 1 2 3 4 5\n");
    place({{0, 0, 0}, {1, 1, 1}}, {});
    exec("poten 1 1 eam cu u3.eam   ! the copper functions");
    EXPECT_TRUE(G.EAM_ON);
    EXPECT_TRUE(G.MORSE_TABLE_ON);
    EXPECT_EQ(G.PAIR_POT[1].KIND, KIND_EAM);
    EXPECT_EQ(G.eam_dens[1].n, 6);
    // Two particles need three entries because indices start at 1 and entry 0 goes unused.
    EXPECT_GE(G.EAM_RHO.size(), 3u);
    // The densities keep following the particle count.
    ALLOC(25000);
    // Growing the particle arrays must grow the densities too, again with one entry more than the
    // count; otherwise the highest index would lie outside the array.
    EXPECT_GE(G.EAM_RHO.size(), 25001u);
}

TEST_F(InteractionCommandsTest, PairParameterFamily) {
    setUnits(2.5, 1, 1);
    execAll({"rc 5 1 1", "r0 2.1 1 2", "alfa 1.3 1 2", "an 6 1 2", "c25 0.1 1 2", "bksa 1388 3 3",
             "bksb 4.8 3 3", "bksc 175 3 3", "lj_sigma 3.4 4 4", "lj_n 12 4 4", "lj_m 6 4 4", "rgl_a 0.1 2 2",
             "rgl_hi 1.2 2 2", "rgl_p 10 2 2", "rgl_q 2 2 2", "rgl_r0 2.5 2 2"});
    // The cut-off is divided by the length unit and stored squared: 5 / 2.5 = 2, and 2 * 2 = 4.
    // The other parameters in this list are stored as given, such as r0 with 2.1.
    EXPECT_DOUBLE_EQ(G.PAIR_POT[1].RC_SQ, 4.0);
    EXPECT_EQ(G.PAIR_POT[2].P1, 2.1);
    EXPECT_EQ(G.PAIR_POT[2].P3, 1.3);
    EXPECT_EQ(G.PAIR_POT[2].P4, 6);
    EXPECT_EQ(G.PAIR_POT[2].P5, 0.1);
    // The fields P1 to P5 are shared between potentials: r0, bksa, lj_sigma and rgl_a all write
    // P1. Commands of different families for one pair therefore overwrite each other.
    EXPECT_EQ(G.PAIR_POT[8].P1, 1388);
    EXPECT_EQ(G.PAIR_POT[8].P2, 4.8);
    EXPECT_EQ(G.PAIR_POT[8].P3, 175);
    EXPECT_EQ(G.PAIR_POT[10].P1, 3.4);
    EXPECT_EQ(G.PAIR_POT[10].P3, 12);
    EXPECT_EQ(G.PAIR_POT[10].P4, 6);
    EXPECT_EQ(G.PAIR_POT[5].P1, 0.1);
    EXPECT_EQ(G.PAIR_POT[5].P5, 2.5);
    exec("x=2");
    // With x = 2 this is u 0.5 1 2, so the types are calculated as well as the value.
    exec("u x*0.25 x-1 x");  // operands go through the calculator
    EXPECT_EQ(G.PAIR_POT[2].P2, 0.5);

    const std::pair<const char*, const char*> cases[] = {
        {"u", " Error in U: Missing operand"},
        {"u 0.5", " Error in U: Missing  operand"},
        {"u 0.5 1", " Error in U: Missing  operand"},
        {"lj_sigma 3 1", " Error in lj_sigma: Missing  operand"},
        {"bksb", " Error in BKSB: Missing operand"},
        {"r0 2 1 7", " Error in R0: Invalid particle type"},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(fatalMessage([&] { exec(line); }), message) << line;
    // A unit of 0 means not set, and rc refuses it because it would have to divide by it.
    G.LENGTH_UNIT = 0;
    EXPECT_EQ(fatalMessage([] { exec("rc 5 1 1"); }), " Error in RC: the length unit is not set (rx)");
}

TEST_F(InteractionCommandsTest, PerTypeFamily) {
    setUnits(1, 1, 2);
    G.CURRENT_TYPE = 2;
    // Type 1 must get its mass first, so the same command that fails here for type 2 succeeds once
    // type 1 is done.
    EXPECT_EQ(fatalMessage([] { exec("mass 40"); }), " mass for type 1 must be defined first");
    G.CURRENT_TYPE = 1;
    exec("mass 63.5");
    EXPECT_EQ(G.MASS_INPUT[1], 63.5);
    // The mass as typed is kept beside the one in engine units: 63.5 / 2 = 31.75.
    EXPECT_EQ(G.TYPE_MASS[1], 31.75);
    G.CURRENT_TYPE = 2;
    execAll({"mass 16", "diam 2.5", "q -1.2", "z 8", "ac 0.3", "density 7.1"});
    EXPECT_EQ(G.TYPE_MASS[2], 8);
    EXPECT_EQ(G.TYPE_DIAMETER[2], 2.5);
    EXPECT_EQ(G.TYPE_CHARGE[2], -1.2);
    EXPECT_EQ(G.TYPE_Z[2], 8);
    EXPECT_EQ(G.TYPE_AC[2], 0.3);
    EXPECT_EQ(G.TYPE_DENSITY[2], 7.1);
    // Type 0 means that none is chosen. A missing operand is reported before the missing type, as
    // the bare mass line shows.
    G.CURRENT_TYPE = 0;
    const std::pair<const char*, const char*> cases[] = {
        {"mass", " Error in MASS: Missing operand"},
        {"mass 1", " Error in MASS: Particle type was not set"},
        {"diam 1", " Error in DIAM: Particle type was not selected"},
        {"q 1", " Error in Q: Particle type was not set"},
        {"density", " DENSITY: not density"},
        {"density 1", " Error in DENSITY: Particle type was not set"},
        {"emin", " Error in EMIN: Missing operand"},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(fatalMessage([&] { exec(line); }), message) << line;
    G.CURRENT_TYPE = 1;
    G.MASS_UNIT = 0;
    EXPECT_EQ(fatalMessage([] { exec("mass 1"); }), " Error in MASS: the mass unit is not set (amx)");
    exec("emin 0.25");
    EXPECT_EQ(G.EMIN, 0.25);
}

TEST_F(InteractionCommandsTest, CoulombListAndDerivativeOptions) {
    setUnits(2, 1, 1);
    exec("ewald 10 0.3 5");
    EXPECT_TRUE(G.EWALD_ON);
    EXPECT_EQ(G.EWALD_RCUT, 5);
    // The length unit is 2, so the cut-off is divided, 10 / 2 = 5, while alpha is an inverse
    // length and is multiplied, 0.3 * 2 = 0.6.
    EXPECT_EQ(G.EWALD_ALPHA, 0.6);
    // The last limit given is used for the remaining directions: 5 alone gives 5 5 5, and 5 6
    // gives 5 6 6.
    EXPECT_EQ(G.EWALD_KMAX, (std::array<int, 3>{5, 5, 5}));
    exec("ewald 10 0.3 5 6");
    EXPECT_EQ(G.EWALD_KMAX, (std::array<int, 3>{5, 6, 6}));
    // Operands left out keep their stored values, so here only the cut-off changes, to 12 / 2 = 6.
    exec("ewald 12");
    EXPECT_EQ(G.EWALD_RCUT, 6);
    EXPECT_EQ(G.EWALD_ALPHA, 0.6);
    EXPECT_EQ(G.EWALD_KMAX, (std::array<int, 3>{5, 6, 6}));
    exec("direct_columb 8");
    EXPECT_TRUE(G.DIRECT_COULOMB);
    // The direct sum uses the same cut-off variable as ewald and replaces its value: 8 / 2 = 4.
    EXPECT_EQ(G.EWALD_RCUT, 4);
    EXPECT_EQ(fatalMessage([] { exec("direct_columb"); }), " ERROR: missing operand");
    EXPECT_EQ(fatalMessage([] { exec("ewald"); }), " ERROR: missing operand");
    // A limit counts wave vectors: a negative one is no limit.
    EXPECT_EQ(fatalMessage([] { exec("ewald 8 0.4 -1"); }), " Error in EWALD: the limit kx = -1 must not be negative");
    EXPECT_EQ(fatalMessage([] { exec("ewald 8 0.4 2 3 -4"); }),
              " Error in EWALD: the limit kz = -4 must not be negative");

    // A leftover of full width shows that the new symbol is padded to five characters and no old
    // letters remain behind it. Types without a symbol in the command get blanks.
    G.TYPE_SYMBOL[1] = "Uuuuu";
    exec("qeq 10 zr o");
    EXPECT_TRUE(G.QEQ_ON);
    EXPECT_EQ(G.QEQ_PERIOD, 10);
    EXPECT_EQ(G.TYPE_SYMBOL[1], "Zr   ");
    EXPECT_EQ(G.TYPE_SYMBOL[2], "O    ");
    EXPECT_EQ(G.TYPE_SYMBOL[3], "     ");
    EXPECT_EQ(fatalMessage([] { exec("qeq 10"); }), " ERROR: missing operand");
    EXPECT_EQ(fatalMessage([] { exec("qeq 10 abcdef"); }), " Error in QEQ: an element symbol has at most 5 characters");

    exec("rlist");
    EXPECT_TRUE(G.LIST_ON);
    EXPECT_EQ(G.RLIST, 1.1);
    exec("rlist 1.2 100 0.05");
    EXPECT_EQ(G.RLIST, 1.2);
    EXPECT_EQ(G.LIST_ROOM_PER_PARTICLE, 100);
    // A single limit serves as both minimum and maximum; the fourth operand below changes the
    // maximum alone.
    EXPECT_EQ(G.RLIST_MIN, 0.05);
    EXPECT_EQ(G.RLIST_MAX, 0.05);
    exec("rlist 1.2 100 0.05 0.2");
    EXPECT_EQ(G.RLIST_MAX, 0.2);
    // Below 1 the list would leave out pairs within the cut-off.
    exec("rlist 1");
    EXPECT_EQ(G.RLIST, 1.0);
    // The refused factor appears in the message as it was typed, and the stored 1.0 stays in
    // place.
    for (const char* factor : {"0.999", "0.5", "0", "-2", "1e-9"})
        EXPECT_EQ(fatalMessage([&] { exec(std::string("rlist ") + factor); }),
                  std::string(" Error in RLIST: the list factor must be at least 1, not ") + factor)
            << factor;
    EXPECT_EQ(G.RLIST, 1.0);

    exec("derive");
    EXPECT_TRUE(G.NUMERIC_FORCES);
    // The default step is 1e-6 held in single precision and widened to double, so a double literal
    // 1e-6 would not compare equal.
    EXPECT_EQ(G.DERIVE_STEP, 9.999999974752427e-07);
    exec("derive 1d-4");
    EXPECT_EQ(G.DERIVE_STEP, 1e-4);
}

TEST_F(InteractionCommandsTest, ScriptsReachTheCommandsAndRefuseUnsetUnits) {
    SET_DEFAULTS();  // units 0, as a fresh engine starts
    // None of these commands needs a unit, so the script succeeds with all units at 0; the next
    // one fails as soon as rc has to convert a length.
    EXPECT_EQ(runScript("poten 1 1 morse\nr0 2.866 1 1\nu 0.3429 1 1\nalfa 1.3588 1 1\nfinish\n"), 0);
    EXPECT_EQ(G.PAIR_POT[1].P3, 1.3588);
    EXPECT_EQ(runScript("poten 1 1 morse\nrc 6 1 1\nfinish\n"), 1);
    EXPECT_EQ(errorText(), " Error in RC: the length unit is not set (rx)\n");
}
