// The table of the engine's potential kinds, one row each: the word a
// "poten" line names the kind by, what that line reads after it, and the
// routines and capabilities the force, energy, box, neighbour-list, "derive"
// and "scan_surface" code take from the kind. The table stands below the
// kinds' routines: it holds rows it is handed when the program starts
// (potential_kind_rows.h), so the code that looks a kind up includes none of
// them.
#pragma once

#include <string>

namespace zuro {

// What a "poten ti tj <keyword> ..." line does once its keyword is known
// (the cursor stands after the keyword): stores the kind and reads the
// kind's own operands.
using PotenReader = void (*)(int kind, int ti, int tj, const std::string& line, std::string& token, int& cursor);

// The kind alone, for the pair slot (ti, tj) and the whole system.
void POTEN_PLAIN(int kind, int ti, int tj, const std::string& line, std::string& token, int& cursor);
// The kind and its optional "table file" or "table generate n rmin rmax".
void POTEN_WITH_TABLE(int kind, int ti, int tj, const std::string& line, std::string& token, int& cursor);
// The Tersoff parameter set "b" or "c" (the slot's kind is left as it was).
void POTEN_TERSOFF(int kind, int ti, int tj, const std::string& line, std::string& token, int& cursor);
// The embedded-atom file named by the rest of the line.
void POTEN_EAM(int kind, int ti, int tj, const std::string& line, std::string& token, int& cursor);
// The embedded-atom file's name on a "poten" line whose cursor stands after
// the keyword: the rest of the line up to a "!" comment, without the blanks
// around it.
std::string EAM_FILE_OPERAND(const std::string& line, int cursor);

struct PotentialKind {
    int code = 0;                    // PotentialKindCode
    const char* keyword = nullptr;   // the "poten" word, also the kind's name in messages
    const char* alias = nullptr;     // a second "poten" word for the same kind
    PotenReader readPoten = nullptr;
    // Adds the forces of volume v (0 the whole system), with their virial
    // when it is due.
    void (*forces)(int v) = nullptr;
    // The potential energy per particle (internal units) the reports give.
    double (*energy)() = nullptr;
    // How far two particles still act on each other (internal length
    // units), for the box test; none: the pair cut-offs decide.
    double (*reach)() = nullptr;
    // The energy of the whole system (internal units) at the present
    // positions by one call of its own; none: through a force evaluation
    // where needed and `energy`.
    double (*energyCall)() = nullptr;
    // For numerical forces: the energy `energy` reads brought up to the
    // present positions (into FORCE_ENERGY), per-particle energies filled
    // when asked for.
    double (*refreshEnergy)(bool particleEnergies) = nullptr;
    // The energy is a sum over pairs of particles.
    bool pairSum = false;
    // "derive" may difference the energy (the external engines are not run
    // six times per particle).
    bool numericForces = true;
    // `energy` reads what the last force evaluation left.
    bool energyFollowsForces = false;
    // `energy` reads the Ewald structure factors.
    bool structureFactors = false;
    // The neighbour list holds every pair within `reach`, which the kind
    // sums over it.
    bool listHoldsReach = false;
    // The whole-system force pass also leaves the volumes' stress sums, so
    // no pass per volume is made.
    bool volumeStressInWholePass = false;
};

// The row of a kind code; codes with no row of their own (no "poten" yet)
// get the row of the pair potentials.
const PotentialKind& POTENTIAL_KIND_ROW(int code);
// The row of the kind in use (POTENTIAL_KIND).
const PotentialKind& CURRENT_POTENTIAL_KIND();
// The row a "poten" keyword names, or none.
const PotentialKind* FIND_POTEN_KEYWORD(const std::string& word);

// Makes `rows` (count of them, kept by the caller for the program's life)
// the table; the row of KIND_NONE, the pair potentials, among them.
void SET_POTENTIAL_KINDS(const PotentialKind* rows, int count);

}  // namespace zuro
