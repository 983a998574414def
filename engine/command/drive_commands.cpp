// What drives a simulation from outside and direct edits of the selected
// particles: the Morse walls, shock-wave groups, fixed particles, the heated
// layer, the periodic pair forces, "linvel", "rotate", "vz_zero" and the C60
// cage of "buckyball".
#include <cmath>
#include <string>

#include "command/commands.h"
#include "command/creation.h"
#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "core/selection.h"
#include "core/strings.h"
#include "interactions/buckyball.h"

namespace zuro {

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

// False means the line is used up; optional operands rely on this to fall back on a default.
bool nextToken(const std::string& line, std::string& token, int& cursor) {
    return GET_TOKEN(line, token, cursor) > 0;
}

// The caller supplies the message, so each command names itself in its errors. The return is
// reached only with a token in hand.
double requiredReal(const std::string& line, std::string& token, int& cursor, const std::string& message) {
    if (!nextToken(line, token, cursor)) ERR_MSG(message);
    return GET_DOUBLE(token);
}

int requiredInt(const std::string& line, std::string& token, int& cursor, const std::string& message) {
    if (!nextToken(line, token, cursor)) ERR_MSG(message);
    return GET_INT(token);
}

// Differs from requiredReal in going through GET_PLAIN_DOUBLE; only FORCE_ATOM uses it, for the
// force and the frequency.
double requiredPlain(const std::string& line, std::string& token, int& cursor, const std::string& message) {
    if (!nextToken(line, token, cursor)) ERR_MSG(message);
    return GET_PLAIN_DOUBLE(token);
}

// Adds (vx, vy, vz) to the velocity of every selected particle.
void SET_VELOS(double vx, double vy, double vz) {
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.SELECTED[at(i)] == 0) continue;
        G.VEL_X[at(i)] += vx;
        G.VEL_Y[at(i)] += vy;
        G.VEL_Z[at(i)] += vz;
    }
}

}  // namespace

// Takes the axis, the lower and upper offsets, the two speeds and the two relaxation values, in
// that order; the y axis accepts up to three more. The axis alone removes both walls. Offsets are
// stored by axis and side, but speeds and relaxation values by wall number 1 to 6, so both kinds
// of index are needed.
void SET_WALL(const std::string& line, std::string& token, int& cursor) {
    if (!nextToken(line, token, cursor)) ERR_MSG("Error in WALL: Missing operand");
    int axis;
    if (token == "x") axis = 0;
    else if (token == "y") axis = 1;
    else if (token == "z") axis = 2;
    else ERR_MSG("Error in WALL: Invalid operand");
    // Walls of each axis: lower and upper wall numbers.
    static constexpr int lowerWall[3] = {1, 4, 5};
    // Lower and upper do not follow the numbering: for y the lower wall is 4 and the upper is 2,
    // matching the names Y4 and Y2 in the table below.
    static constexpr int upperWall[3] = {3, 2, 6};
    static constexpr const char* relaxNames[3][2] = {{"X1", "X3"}, {"Y4", "Y2"}, {"Z5", "Z6"}};
    double* boxLength[3] = {&G.BOX_LX, &G.BOX_LY, &G.BOX_LZ};
    const size_t d = static_cast<size_t>(axis);
    const size_t lw = static_cast<size_t>(lowerWall[axis]), uw = static_cast<size_t>(upperWall[axis]);

    *boxLength[axis] = 0.0;
    // Saved before the offsets are overwritten, because the decision whether the walls are
    // replaced compares old with new.
    const double oldLower = G.WALL_OFFSET[d][0], oldUpper = G.WALL_OFFSET[d][1];
    // Assumed true here and taken back below when both offsets turn out unchanged.
    G.WALL_REPLACE[d] = true;

    if (!nextToken(line, token, cursor)) {
        G.WALL_SPEED[lw] = 0.0;
        G.WALL_SPEED[uw] = 0.0;
        // Offsets of -1e15 and 1e15 stand for no walls. If they were already in place there was
        // nothing to remove, and the next line clears the replace flag.
        G.WALL_OFFSET[d] = {-1e15, 1e15};
        if (oldLower == -1e15 && oldUpper == 1e15) G.WALL_REPLACE[d] = false;
        return;
    }
    G.WALL_OFFSET[d][0] = GET_DOUBLE(token);
    G.WALL_OFFSET[d][1] = requiredReal(line, token, cursor, "Error in WALL: Missing operand");
    G.WALL_SPEED[lw] = requiredReal(line, token, cursor, "Error in WALL: Missing operand");
    G.WALL_SPEED[uw] = requiredReal(line, token, cursor, "Error in WALL: Missing operand");
    // An exact comparison is enough: the same number in the script gives the same double.
    // Repeating the command with new speeds but old offsets therefore does not mark the walls as
    // replaced.
    if (G.WALL_OFFSET[d][0] == oldLower && G.WALL_OFFSET[d][1] == oldUpper) G.WALL_REPLACE[d] = false;
    const std::string missing = "Error in WALL: Missing operand tRelaxSt";
    // The message gets the wall's name from the table, so a missing value for the lower y wall
    // ends in Y4.
    G.WALL_TRELAX[lw] = requiredReal(line, token, cursor, missing + relaxNames[axis][0]);
    G.WALL_TRELAX[uw] = requiredReal(line, token, cursor, missing + relaxNames[axis][1]);

    if (axis != 1) return;
    // Cleared before the optional operands are read, so a shorter y command does not keep the
    // motion or link count of an earlier one.
    G.CRACK_STOP_LINKS = 0;
    G.Y_WALL_AMPLITUDE = 0.0;
    G.Y_WALL_OMEGA = 0.0;
    if (!nextToken(line, token, cursor)) return;
    G.Y_WALL_AMPLITUDE = GET_DOUBLE(token);
    // Without a further operand the token still holds the amplitude, which
    // then serves as the frequency too.
    nextToken(line, token, cursor);
    // With 0.5 as the last operand, both amplitude and frequency become 0.5, and the command
    // returns at the next test.
    G.Y_WALL_OMEGA = GET_DOUBLE(token);
    if (!nextToken(line, token, cursor)) return;
    G.CRACK_STOP_LINKS = GET_INT(token);
    // The three values are printed only when all the optional operands were given; the shorter
    // forms return without output.
    CONSOLE_LINE(FreeLine().text("dYwall=").f64(G.Y_WALL_AMPLITUDE));
    CONSOLE_LINE(FreeLine().text("omegaYwall=").f64(G.Y_WALL_OMEGA));
    CONSOLE_LINE(FreeLine().text("nLinkCrackStopWallY=").i32(G.CRACK_STOP_LINKS));
}

void SET_U_WALL(const std::string& line, std::string& token, int& cursor) {
    // WALL_MORSE is one set for the walls of all axes: U at index 0, R0 at 1 and ALFA at 2. Each
    // has its own command, so changing one leaves the other two as they are.
    G.WALL_MORSE[0] = requiredReal(line, token, cursor, "Error in U_WALL: Missing operand");
}

void SET_R0_WALL(const std::string& line, std::string& token, int& cursor) {
    G.WALL_MORSE[1] = requiredReal(line, token, cursor, "Error in R0_WALL: Missing operand");
}

void SET_ALFA_WALL(const std::string& line, std::string& token, int& cursor) {
    G.WALL_MORSE[2] = requiredReal(line, token, cursor, "Error in ALFA_WALL: Missing operand");
}

void SET_CUTOFF_WALL(const std::string& line, std::string& token, int& cursor) {
    G.WALL_CUTOFF = requiredReal(line, token, cursor, "Error in CUTOFF_WALL: Missing operand");
}

void SHOCK_WAVE_COM(const std::string& line, std::string& token, int& cursor) {
    const std::string missing = "ERROR in shock_wave: missing operand";
    // The group table is fixed; a group beyond it is refused, not written
    // past its end.
    if (G.SHOCK_ON >= MAX_SHOCK_GROUPS)
        ERR_MSG("ERROR in shock_wave: at most " + std::to_string(MAX_SHOCK_GROUPS) + " groups");
    // SHOCK_ON is both the number of groups and the index of the newest, so the first group goes
    // to slot 1 and slot 0 stays unused.
    G.SHOCK_ON += 1;
    ShockGroup& group = G.SHOCK_GROUPS[at(G.SHOCK_ON)];
    // Resets the slot to its defaults, so fields that the command does not set carry nothing over
    // from earlier use.
    group = ShockGroup{};
    if (!nextToken(line, token, cursor)) ERR_MSG(missing);
    // The name is the name of a file in the working directory: only a plain
    // file name is accepted, never a path.
    if (!IS_PLAIN_FILE_NAME(token))
        ERR_MSG("ERROR in shock_wave: group name " + token +
                " is no file name: use 1 to 29 letters, digits, _ - . and no folder");
    group.name = token;
    group.startStep = requiredInt(line, token, cursor, missing);
    group.vx = requiredReal(line, token, cursor, missing);
    group.vy = requiredReal(line, token, cursor, missing);
    group.vz = requiredReal(line, token, cursor, missing);
}

void SET_SHOCK_VEL_CONST(const std::string& line, std::string& token, int& cursor) {
    G.KEEP_SHOCK_VEL = requiredInt(line, token, cursor, "Error: Missing operand");
    // Only the value 1 brings in the pistons; any other number is stored without that call.
    if (G.KEEP_SHOCK_VEL == 1) USE_SHOCK_PISTONS();
    // The last operand is optional, and leaving it out sets zero, even if an earlier command gave
    // a value.
    G.SHOCK_VEL_TAU = nextToken(line, token, cursor) ? GET_DOUBLE(token) : 0.0;
}

// Each call replaces the fixed set with the current selection; it does not add to it.
void SET_FIX_ATOMS() {
    // The flags follow the particle count (the store keeps them), so every
    // particle, also one added later, has its flag.
    const size_t need = static_cast<size_t>(G.PARTICLE_CAPACITY) + 1;
    // One entry more than the capacity, since particle numbers start at 1: room for 100 particles
    // needs 101 flags. The vector is only ever enlarged here.
    if (G.FIXED_ATOM.size() < need) G.FIXED_ATOM.resize(need, 0);
    // Clears the whole vector, including flags beyond N_PARTICLES, so a particle added later does
    // not start out fixed by an old flag.
    std::fill(G.FIXED_ATOM.begin(), G.FIXED_ATOM.end(), 0);
    int count = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.SELECTED[at(i)] == 0) continue;
        G.FIXED_ATOM[at(i)] = 1;
        ++count;
    }
    // The count doubles as the switch: running the command with nothing selected stores 0.
    G.FIX_ATOMS_ON = count;
}

void SET_VZ_ZERO() {
    // Runs over all particles and ignores the selection, unlike SET_LINVEL and ROT.
    for (int i = 1; i <= G.N_PARTICLES; ++i) G.VEL_Z[at(i)] = 0.0;
}

void SET_HOT_WALL(const std::string& line, std::string& token, int& cursor) {
    const std::string missing = "Error in hot_wall: Missing operand";
    if (!nextToken(line, token, cursor)) ERR_MSG(missing);
    if (token == "a") G.HOT_WALL_MODE = 1;
    else if (token == "b") G.HOT_WALL_MODE = 2;
    else if (token == "c") G.HOT_WALL_MODE = 3;
    else ERR_MSG("Error in hot_wall: Second operand must be a or b or c");
    G.HOT_WALL_CENTER = requiredReal(line, token, cursor, missing);
    G.HOT_WALL_HALF_WIDTH = requiredReal(line, token, cursor, missing);
    G.HOT_WALL_TEMP = requiredReal(line, token, cursor, missing);
    // The period is the one optional operand; without it 10 is set, whatever an earlier command
    // chose.
    G.VELPER_PERIOD = nextToken(line, token, cursor) ? GET_INT(token) : 10;
}

// Reads one pair of particle numbers, the force and the frequency, then up to nine more pairs that
// share both. Operands "5 9 0.1 2 6 10" give the pairs 5-9 and 6-10 with F0 0.1 and omega 2.
void FORCE_ATOM(const std::string& line, std::string& token, int& cursor) {
    auto& pairs = G.FORCE_ATOM_PAIRS;
    // Pairs are stored from slot 1. Zeroing both lists first removes those of an earlier, longer
    // command.
    pairs.first.fill(0);
    pairs.second.fill(0);
    pairs.count = 1;
    pairs.first[1] = requiredInt(line, token, cursor, "Error in force_atom: Missing operand : AtomIndex");
    pairs.second[1] = requiredInt(line, token, cursor, "Error in force_atom: Missing operand : AtomIndex1");
    pairs.F0 = requiredPlain(line, token, cursor, "Error in force_atom: Missing operand : Force");
    pairs.omega = requiredPlain(line, token, cursor, "Error in force_atom: Missing operand : Omega");
    // Stops after ten pairs; operands beyond them are not read.
    while (pairs.count < 10) {
        if (!nextToken(line, token, cursor)) return;
        pairs.count += 1;
        pairs.first[at(pairs.count)] = GET_INT(token);
        // A pair must be complete: once its first number is there, a missing second one is an
        // error, not the end of the list.
        pairs.second[at(pairs.count)] =
            requiredInt(line, token, cursor, "Error in force_atom: Missing operand : AtomIndex1_");
    }
}

// Missing y and z components count as zero here, so "linvel 2" changes x alone, whereas DO_MOVE
// would repeat the 2 on all axes.
void SET_LINVEL(const std::string& line, std::string& token, int& cursor) {
    const double vx = requiredReal(line, token, cursor, "Error in LINVEL: Missing operand");
    const double vy = nextToken(line, token, cursor) ? GET_DOUBLE(token) : 0.0;
    const double vz = nextToken(line, token, cursor) ? GET_DOUBLE(token) : 0.0;
    SET_VELOS(vx, vy, vz);
}

void ROT(const std::string& line, std::string& token, int& cursor) {
    if (!nextToken(line, token, cursor)) ERR_MSG("Error in ROTATE: Missing operand");
    const std::string axis = token;
    const double angle = requiredReal(line, token, cursor, "Error in ROTATE: Missing angle");
    // Degrees to radians. The constant is a float widened to double, about 3.14159274, so 180
    // degrees is not exactly pi; a more precise constant would shift the results slightly.
    const double theta = angle * static_cast<double>(3.14159265f) / 180.0;
    double cx = 0.0, cy = 0.0, cz = 0.0;
    // The centre is the origin unless given, and once its x is there, y and z are required.
    if (nextToken(line, token, cursor)) {
        cx = GET_DOUBLE(token);
        cy = requiredReal(line, token, cursor, "Error in ROTATE: Missing operand");
        cz = requiredReal(line, token, cursor, "Error in ROTATE: Missing operand");
    }
    int a;  // the two coordinates across the axis: (a, b) turns like (x, y) about z
    if (axis == "z") a = 0;
    else if (axis == "y") a = 2;
    else if (axis == "x") a = 1;
    else ERR_MSG("Error in ROTATE: Invalid operand");
    // Gives the pairs (x, y) for z, (y, z) for x and (z, x) for y. The wrap-around keeps the sense
    // of turning the same for each axis: 90 degrees about y carries +z to +x.
    const int b = (a + 1) % 3;
    const double c = std::cos(theta), s = std::sin(theta);
    const double centre[3] = {cx, cy, cz};
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.SELECTED[at(i)] == 0) continue;
        // Pointers let one formula serve all three axes. Both offsets are taken before either
        // coordinate is written, since the second result needs the old value of the first.
        double* r[3] = {&POS_X(i), &POS_Y(i), &POS_Z(i)};
        // Turned about the centre: the centre itself stays where it is.
        const double ua = *r[a] - centre[a], ub = *r[b] - centre[b];
        *r[a] = centre[a] + ua * c - ub * s;
        *r[b] = centre[b] + ua * s + ub * c;
    }
}

void BUCKY_BALL(const std::string& line, std::string& token, int& cursor) {
    // Room for the whole cage must exist before the first addParticle, which does not check for
    // it.
    ALLOC(particlesAfterAdding(C60_ATOMS));
    SELECT_NONE();
    const int n0 = G.N_PARTICLES;
    const int t = requiredInt(line, token, cursor, "Error in BUCKYBALL: Missing type");
    if (!typeInTable(t))
        ERR_MSG("Error in BUCKYBALL: particle type " + std::to_string(t) + " is not one of the types 1 to " +
                std::to_string(MAX_TYPES));
    std::array<double, C60_ATOMS> x{}, y{}, z{};
    INITBUCKYBALL(x, y, z);
    // The atoms take the coordinates of INITBUCKYBALL unshifted. As the earlier selection was
    // cleared, the cage alone is selected afterwards and can be moved or turned as one body.
    for (size_t k = 0; k < C60_ATOMS; ++k) addParticle(t, x[k], y[k], z[k]);
    CONSOLE_LINE(FreeLine().i32(G.N_PARTICLES - n0).text(" particles was created by BuckyBall command"));
}

}  // namespace zuro
