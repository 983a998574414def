// What a "poten" line reads after its keyword, kind by kind: the readers
// the table of potential kinds names in its rows.
#include "interactions/potential_kinds.h"

#include <cmath>
#include <string>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/strings.h"
#include "interactions/tables.h"

namespace zuro {

namespace {

PairSlot& slotOf(int ti, int tj) { return G.PAIR_POT[static_cast<size_t>(PAIR_SLOT(ti, tj))]; }

// The optional "table ..." of the Morse-family kinds.
void tableOption(int kind, int ti, int tj, const std::string& line, std::string& token, int& cursor) {
    // With nothing left on the line the slot stays as POTEN_PLAIN set it, neither tabulated nor
    // generated.
    if (GET_TOKEN(line, token, cursor) == 0) return;
    if (token != "table") ERR_MSG("Error in POTEN: Invalid operand");
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR IN POTEN: missing operand");
    PairSlot& slot = slotOf(ti, tj);
    // The word "generate" is tested first, so it is never taken as a table's file name.
    if (token == "generate") {
        double value[3];
        for (double& v : value) {
            if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR IN POTEN: missing operand");
            v = GET_DOUBLE(token);
        }
        if (GET_TOKEN(line, token, cursor) != 0) ERR_MSG("Error in POTEN: Invalid operand");
        // The count is read as a double and truncated: 6.9 gives 6 points, 5.9 is refused. The
        // range is tested before the cast to int, in a negated form that a NaN also fails.
        const double n = std::trunc(value[0]);
        // A table needs two points beyond each point for its derivative.
        if (!(n >= 6.0 && n <= 1.0e8)) ERR_MSG("Error in POTEN: a table needs 6 to 100000000 points");
        if (!(value[1] > 0.0 && value[2] > value[1]))
            ERR_MSG("Error in POTEN: the table range needs 0 < rmin < rmax");
        slot.GENERATED = true;
        slot.N_POINTS = static_cast<int>(n);
        slot.R_MIN = value[1];
        slot.R_MAX = value[2];
        return;
    }
    slot.TABULATED = true;
    slot.GENERATED = false;
    slot.TABLE_FILE = token;
    int a = ti, b = tj;
    READ_TABLE(kind, a, b, token);
}

// Both flags are written on each call, so a later line for the same pair does not keep the table
// state of an earlier one.
void setPotenParam(int kind, int ti, int tj, bool tabulated) {
    PairSlot& slot = slotOf(ti, tj);
    slot.KIND = kind;
    slot.TABULATED = tabulated;
    slot.GENERATED = false;
}

}  // namespace

std::string EAM_FILE_OPERAND(const std::string& line, int cursor) {
    // A cursor at or past the end gives an empty name. For "poten 1 1 eam  cu.tab ! x" with the
    // cursor at 13, the cut at "!" leaves "  cu.tab " and the trim gives "cu.tab"; blanks inside a
    // name stay.
    std::string name = static_cast<size_t>(cursor) < line.size() ? line.substr(static_cast<size_t>(cursor)) : "";
    const size_t bang = name.find('!');
    if (bang != std::string::npos) name.resize(bang);
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const size_t last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1);
}

void POTEN_PLAIN(int kind, int ti, int tj, const std::string&, std::string&, int&) {
    setPotenParam(kind, ti, tj, false);
    // The slot's kind belongs to one pair, but this one is global: the last line read decides it.
    G.POTENTIAL_KIND = kind;
}

void POTEN_WITH_TABLE(int kind, int ti, int tj, const std::string& line, std::string& token, int& cursor) {
    // This must come first, since it clears the flags that tableOption may then set.
    POTEN_PLAIN(kind, ti, tj, line, token, cursor);
    tableOption(kind, ti, tj, line, token, cursor);
}

void POTEN_TERSOFF(int kind, int ti, int tj, const std::string& line, std::string& token, int& cursor) {
    PairSlot& slot = slotOf(ti, tj);
    slot.TABULATED = false;
    slot.GENERATED = false;
    G.POTENTIAL_KIND = kind;
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("Error in POTEN: tersoff type missing");
    // The subtype is global too, so one parameter set serves all pairs.
    if (token == "b") G.TERSOFF_SUBTYPE = 2;
    else if (token == "c") G.TERSOFF_SUBTYPE = 3;
    else ERR_MSG("Error in POTEN: tersoff type invalid");
}

void POTEN_EAM(int kind, int ti, int tj, const std::string& line, std::string&, int& cursor) {
    G.EAM_ON = true;
    G.MORSE_TABLE_ON = true;
    setPotenParam(kind, ti, tj, true);
    G.POTENTIAL_KIND = kind;
    const std::string name = EAM_FILE_OPERAND(line, cursor);
    if (name.empty()) ERR_MSG("Missing file name");
    slotOf(ti, tj).TABLE_FILE = name;
    G.EAM_FILE = name;
    int a = ti, b = tj;
    READ_TABLE(kind, a, b, name);
    // The densities follow the particle count like every per-particle array.
    const size_t need = static_cast<size_t>(G.PARTICLE_CAPACITY) + 1;
    // The array only grows, and the extra element is there because particles are numbered from 1:
    // a capacity of 1000 needs 1001.
    if (G.EAM_RHO.size() < need) G.EAM_RHO.resize(need, 0.0);
}

}  // namespace zuro
