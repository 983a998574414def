// Script commands that choose the interaction model and fill in its
// parameters: "poten", the pair-parameter commands, the per-type properties
// of the current type, "emin", the Coulomb options, "rlist" and "derive".
// They only store values; the force code and the run set-up read them.

#include <string>

#include "command/commands.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/strings.h"
#include "interactions/potential_kinds.h"

namespace zuro {

int GET_POT_INDEX(int ti, int tj);

namespace {

// Type numbers count from 1. The per-type arrays have MAX_TYPES + 1 elements, so a number that
// passes here can index them directly, while 0, which stands for "no current type", fails.
bool validType(int t) { return t >= 1 && t <= MAX_TYPES; }

// Does no range check of its own: both types must have passed validType first. The reference
// points into the global table, so an assignment through it takes effect at once.
PairSlot& slotOf(int ti, int tj) { return G.PAIR_POT[static_cast<size_t>(PAIR_SLOT(ti, tj))]; }

// One member of the pair-parameter family: value, then the two types.
void pairParameter(const char* name, const std::string& line, std::string& token, int& cursor, double PairSlot::*field,
                   bool lengthSquared = false) {
    const std::string prefix = std::string("Error in ") + name + ": ";
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG(prefix + "Missing operand");
    const double value = GET_DOUBLE(token);
    int type[2];
    // Both types are read and checked before the slot is touched, so a faulty line never changes
    // the table.
    for (int& t : type) {
        if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG(prefix + "Missing  operand");
        t = GET_INT(token);
        if (!validType(t)) ERR_MSG(prefix + "Invalid particle type");
    }
    PairSlot& slot = slotOf(type[0], type[1]);
    // Only a value flagged as a squared length is converted to internal units; the others are
    // stored exactly as written. With a length unit of 2, an input of 6 becomes 3 and is stored as
    // 9.
    if (lengthSquared) {
        // An unset unit is 0 and would turn the cut-off into infinity or NaN, so the script must
        // set the unit before this command.
        if (G.LENGTH_UNIT == 0.0) ERR_MSG(prefix + "the length unit is not set (rx)");
        const double r = value / G.LENGTH_UNIT;
        slot.*field = r * r;
    } else {
        slot.*field = value;
    }
}

// One member of the per-type family; returns the value and the current type.
double typeValue(const std::string& line, std::string& token, int& cursor, const std::string& missing,
                 const std::string& noType, const std::string& routine, int& t) {
    // The operand is checked before the current type, so a line lacking both reports the missing
    // operand. The number itself is converted last, once the type is known to be usable as an
    // index.
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG(missing);
    t = G.CURRENT_TYPE;
    // Zero would also fail the range check below; testing it first gives the clearer message that
    // no type was selected.
    if (t == 0) ERR_MSG(noType);
    if (!validType(t)) ERR_MSG("Error in " + routine + ": Invalid particle type");
    return GET_DOUBLE(token);
}

double* typeEntry(std::array<double, MAX_TYPES + 1>& a, int t) { return &a[static_cast<size_t>(t)]; }

// Divides by the length unit, and stops if the unit is still 0.
double internalLength(double value) {
    if (G.LENGTH_UNIT == 0.0) ERR_MSG("ERROR: the length unit is not set (rx)");
    return value / G.LENGTH_UNIT;
}

}  // namespace

int GET_POT_INDEX(int ti, int tj) { return PAIR_SLOT(ti, tj); }

// Reads one or two types and a keyword, then leaves the rest of the line to the reader of the
// potential kind found.
void SET_POTEN(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("Error in POTEN: Missing operand");
    const int ti = GET_INT(token);
    // Without a second type the pair is (ti, ti); the keyword is then missing too.
    const int tj = GET_TOKEN(line, token, cursor) == 0 ? ti : GET_INT(token);
    if (!validType(ti) || !validType(tj)) ERR_MSG("Error in POTEN: Invalid particle type");
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("Error in POTEN: Invalid operand");
    // The lookup gives null for an unknown keyword. ERR_MSG leaves by an exception, so the pointer
    // is valid when the reader is called through it.
    const PotentialKind* kind = FIND_POTEN_KEYWORD(token);
    if (!kind) ERR_MSG("Error in POTEN: Invalid operand");
    kind->readPoten(kind->code, ti, tj, line, token, cursor);
}

// The pair commands from here on share the fields P1 to P5: R0, BKSA, lj_sigma and rgl_a all write
// P1, for example. For one pair of types the last command to write a field wins, whichever
// potential it was meant for.
void SET_R0(const std::string& l, std::string& t, int& c) { pairParameter("R0", l, t, c, &PairSlot::P1); }
void SET_U(const std::string& l, std::string& t, int& c) { pairParameter("U", l, t, c, &PairSlot::P2); }
void SET_ALFA(const std::string& l, std::string& t, int& c) { pairParameter("ALFA", l, t, c, &PairSlot::P3); }
void SET_AN(const std::string& l, std::string& t, int& c) { pairParameter("AN", l, t, c, &PairSlot::P4); }
void SET_C25(const std::string& l, std::string& t, int& c) { pairParameter("C25", l, t, c, &PairSlot::P5); }
// The one pair command that stores a squared length, and so the one that needs the length unit
// beforehand.
void SET_RC(const std::string& l, std::string& t, int& c) { pairParameter("RC", l, t, c, &PairSlot::RC_SQ, true); }
void SET_BKSA(const std::string& l, std::string& t, int& c) { pairParameter("BKSA", l, t, c, &PairSlot::P1); }
void SET_BKSB(const std::string& l, std::string& t, int& c) { pairParameter("BKSB", l, t, c, &PairSlot::P2); }
void SET_BKSC(const std::string& l, std::string& t, int& c) { pairParameter("BKSC", l, t, c, &PairSlot::P3); }
void SET_LJ_SIGMA(const std::string& l, std::string& t, int& c) { pairParameter("lj_sigma", l, t, c, &PairSlot::P1); }
void SET_LJ_N(const std::string& l, std::string& t, int& c) { pairParameter("lj_n", l, t, c, &PairSlot::P3); }
void SET_LJ_M(const std::string& l, std::string& t, int& c) { pairParameter("lj_m", l, t, c, &PairSlot::P4); }
void SET_RGL_A(const std::string& l, std::string& t, int& c) { pairParameter("rgl_a", l, t, c, &PairSlot::P1); }
void SET_RGL_HI(const std::string& l, std::string& t, int& c) { pairParameter("rgl_hi", l, t, c, &PairSlot::P2); }
void SET_RGL_P(const std::string& l, std::string& t, int& c) { pairParameter("rgl_p", l, t, c, &PairSlot::P3); }
void SET_RGL_Q(const std::string& l, std::string& t, int& c) { pairParameter("rgl_q", l, t, c, &PairSlot::P4); }
void SET_RGL_R0(const std::string& l, std::string& t, int& c) { pairParameter("rgl_r0", l, t, c, &PairSlot::P5); }

// Keeps the mass twice: as given and divided by the mass unit. With a unit of 2, a mass of 12 is
// kept as 12 and as 6.
void SET_MASS(const std::string& line, std::string& token, int& cursor) {
    int t = 0;
    const double value = typeValue(line, token, cursor, "Error in MASS: Missing operand",
                                   "Error in MASS: Particle type was not set", "MASS", t);
    if (G.MASS_UNIT == 0.0) ERR_MSG("Error in MASS: the mass unit is not set (amx)");
    *typeEntry(G.MASS_INPUT, t) = value;
    *typeEntry(G.TYPE_MASS, t) = value / G.MASS_UNIT;
    // Tested after the store, so the command that gives type 1 its mass passes, while a mass for
    // type 2 stops the engine as long as type 1 has none. A mass of 0 for type 1 stops it too.
    if (G.MASS_INPUT[1] == 0.0) ERR_MSG("mass for type 1 must be defined first");
}

// Stored as given, with no unit involved, so unlike the mass it may come before the unit commands.
// The four per-type setters that follow work the same way.
void SET_DIAM(const std::string& line, std::string& token, int& cursor) {
    int t = 0;
    const double value = typeValue(line, token, cursor, "Error in DIAM: Missing operand",
                                   "Error in DIAM: Particle type was not selected", "DIAM", t);
    *typeEntry(G.TYPE_DIAMETER, t) = value;
}

void SET_QQQ(const std::string& line, std::string& token, int& cursor) {
    int t = 0;
    const double value =
        typeValue(line, token, cursor, "Error in Q: Missing operand", "Error in Q: Particle type was not set", "Q", t);
    *typeEntry(G.TYPE_CHARGE, t) = value;
}

void SET_CHARGE(const std::string& line, std::string& token, int& cursor) {
    int t = 0;
    const double value =
        typeValue(line, token, cursor, "Error in Z: Missing operand", "Error in Z: Particle type was not set", "Z", t);
    *typeEntry(G.TYPE_Z, t) = value;
}

void SET_AC(const std::string& line, std::string& token, int& cursor) {
    int t = 0;
    const double value = typeValue(line, token, cursor, "Error in AC: Missing operand",
                                   "Error in AC: Particle type was not set", "AC", t);
    *typeEntry(G.TYPE_AC, t) = value;
}

void SET_DENS(const std::string& line, std::string& token, int& cursor) {
    int t = 0;
    const double value = typeValue(line, token, cursor, "DENSITY: not density",
                                   "Error in DENSITY: Particle type was not set", "DENSITY", t);
    *typeEntry(G.TYPE_DENSITY, t) = value;
}

// One value for the whole system: it needs no current type.
void SET_EMIN(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("Error in EMIN: Missing operand");
    G.EMIN = GET_DOUBLE(token);
}

// Takes the cut-off, then optionally alpha and up to three wave-vector limits. Each early return
// leaves the values not given as they were.
void SET_EWALD(const std::string& line, std::string& token, int& cursor) {
    G.EWALD_ON = true;
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR: missing operand");
    G.EWALD_RCUT = internalLength(GET_DOUBLE(token));
    if (GET_TOKEN(line, token, cursor) == 0) return;
    // Alpha is an inverse length, so it is multiplied by the unit where the cut-off is divided.
    // With a unit of 2, a cut-off of 6 and an alpha of 0.5 become 3 and 1, and their product stays
    // 3. The unit is known to be set, since internalLength has just checked it.
    G.EWALD_ALPHA = GET_DOUBLE(token) * G.LENGTH_UNIT;
    // A limit counts wave vectors; 0 derives it from the box.
    const auto limit = [&](const char* name) {
        const int k = GET_INT(token);
        if (k < 0) ERR_MSG(std::string("Error in EWALD: the limit ") + name + " = " + token + " must not be negative");
        return k;
    };
    if (GET_TOKEN(line, token, cursor) == 0) return;
    const int kx = limit("kx");
    // A limit also fills the directions after it: "5" gives 5, 5, 5, then "5 7" gives 5, 7, 7 and
    // "5 7 9" gives 5, 7, 9.
    G.EWALD_KMAX = {kx, kx, kx};
    if (GET_TOKEN(line, token, cursor) == 0) return;
    const int ky = limit("ky");
    G.EWALD_KMAX[1] = ky;
    G.EWALD_KMAX[2] = ky;
    if (GET_TOKEN(line, token, cursor) == 0) return;
    G.EWALD_KMAX[2] = limit("kz");
}

// Writes the same cut-off field as "ewald", so the later of the two commands decides it. Neither
// command clears the switch of the other.
void SET_DIR_COLUMB(const std::string& line, std::string& token, int& cursor) {
    G.DIRECT_COULOMB = true;
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR: missing operand");
    G.EWALD_RCUT = internalLength(GET_DOUBLE(token));
}

void SET_QEQ(const std::string& line, std::string& token, int& cursor) {
    G.QEQ_ON = true;
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR: missing operand");
    G.QEQ_PERIOD = GET_INT(token);
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR: missing operand");
    for (int k = 1; k <= MAX_TYPES; ++k) {
        // The first symbol was already read above, where it is compulsory, so reading resumes at
        // type 2. Types beyond the end of the line keep their former symbol.
        if (k > 1 && GET_TOKEN(line, token, cursor) == 0) return;
        // The limit also keeps the padding length 5 - size() from wrapping round, as it is
        // unsigned.
        if (token.size() > 5) ERR_MSG("Error in QEQ: an element symbol has at most 5 characters");
        std::string symbol = token;
        // In ASCII a capital lies 32 below its small letter: "si" becomes "Si" and is then padded
        // with three blanks.
        if (symbol[0] >= 'a' && symbol[0] <= 'z') symbol[0] = static_cast<char>(symbol[0] - 32);
        // The whole field is replaced, so no letter of a longer old symbol stays.
        G.TYPE_SYMBOL[static_cast<size_t>(k)] = symbol + std::string(5 - symbol.size(), ' ');
    }
}

// Without operands the list is switched on with the settings already stored; each operand present
// replaces one more of them.
void SET_RLIST(const std::string& line, std::string& token, int& cursor) {
    G.LIST_ON = true;
    if (GET_TOKEN(line, token, cursor) == 0) return;
    // The test on this value is written as a negation so that NaN, which fails every comparison,
    // is refused as well.
    const double factor = GET_DOUBLE(token);
    // The list holds the pairs within factor x cut-off: below 1 it would
    // leave out pairs that interact, and their forces would be lost.
    if (!(factor >= 1.0)) ERR_MSG("Error in RLIST: the list factor must be at least 1, not " + token);
    G.RLIST = factor;
    if (GET_TOKEN(line, token, cursor) == 0) return;
    G.LIST_ROOM_PER_PARTICLE = GET_INT(token);
    if (GET_TOKEN(line, token, cursor) == 0) return;
    // A single value sets both bounds: "3" gives 3 and 3, while "3 5" gives 3 and 5.
    G.RLIST_MIN = G.RLIST_MAX = GET_DOUBLE(token);
    if (GET_TOKEN(line, token, cursor) == 0) return;
    G.RLIST_MAX = GET_DOUBLE(token);
}

// The default step is a single-precision constant widened to double, so it differs slightly from
// the double 1.0e-6 and results depend on keeping the cast.
void SET_DERIVATE(const std::string& line, std::string& token, int& cursor) {
    G.NUMERIC_FORCES = true;
    G.DERIVE_STEP = GET_TOKEN(line, token, cursor) == 0 ? static_cast<double>(1.0e-6f) : GET_PLAIN_DOUBLE(token);
}

}  // namespace zuro
