/*
 * Turns picked atoms into text lines and keeps the progress of each measurement in MeasureState.
 * The pick functions use the document's selectedCount as the step number, with the atom just
 * picked already counted, and store the atoms in state.picks. After a change of units the
 * redisplay functions rebuild the lines from those stored picks. measuredValueText later reads the
 * result back out of the text, so the number of lines and the form of the last one are a contract
 * between all these functions.
 */
#include "editing/measurement.h"

#include <charconv>
#include <cmath>

#include "platform/number_text.h"

namespace {

constexpr double PI = 3.14159265359;

// Picks print with four fixed decimals, so 1.5 becomes 1.5000; redisplayed lines use the general
// format with precision 6.
std::string number(double value, bool fixed) {
    if (!fixed) return formatG(value, 6);
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    return std::string(buffer, result.ptr);
}

bool validAtom(const DocumentData& doc, int atom) { return atom >= 0 && atom < doc.atomCount; }

Vec3 position(const DocumentData& doc, int atom) { return {doc.atomX[atom], doc.atomY[atom], doc.atomZ[atom]}; }

// The atom's coordinates in the units: Å, reduced or fractional.
Vec3 inUnits(const DocumentData& doc, int atom, int units) {
    // Positions are stored in Angstroms, so unit 0, like any code other than 1 and 2, returns them
    // unchanged.
    Vec3 r = position(doc, atom);
    if (units == 1)
        for (double& v : r) v /= doc.reducedUnit;
    else if (units == 2)
        r = doc.cartesianToFractional(r[0], r[1], r[2]);
    return r;
}

// "angle = 109.4712", or why there is no angle: the two directions it lies
// between need two atoms apart from the vertex (or, for a torsion, atoms
// off the common line of both planes).
std::string angleLine(const char* name, double value, bool fixed, bool torsion) {
    // Atoms at the same place make the angle functions divide zero by zero. The resulting NaN
    // travels through acos to this test, where it becomes a sentence without an equals sign.
    if (std::isfinite(value)) return std::string(name) + " = " + number(value, fixed);
    return std::string(name) + " cannot be measured: " +
           (torsion ? "three of the atoms lie on one line." : "two of the atoms are at the same place.");
}

// Keeps the flags and the counter in step: selectNone clears the old marks, then one flag and a
// count of 1 are set. The atom index must be valid.
void selectAlone(DocumentData& doc, int atom) {
    doc.selectNone();
    doc.atomSelected[atom] = 1;
    doc.selectedCount = 1;
}

}  // namespace

std::string measureAtomLine(const DocumentData& doc, int atom, int units, bool fixed) {
    if (!validAtom(doc, atom)) return {};
    const int t = doc.atomTypes[atom];
    const std::string name = t >= 1 && t <= MAX_TYPES ? doc.typeNames[t - 1] : std::string();
    const Vec3 r = inUnits(doc, atom, units);
    const char* labels = units == 2 ? "abc" : "xyz";
    std::string line = "N=" + std::to_string(atom + 1) + "  type=" + name;
    for (int k = 0; k < 3; ++k) line += std::string("  ") + labels[k] + "=" + number(r[k], fixed);
    return line;
}

std::string measureDifferenceLine(const DocumentData& doc, int p, int q, int units, bool fixed) {
    // Stays zero if either atom is invalid; measureDistancePick passes -1 twice to get such a line
    // of zeros.
    Vec3 d{0, 0, 0};
    if (validAtom(doc, p) && validAtom(doc, q)) {
        const Vec3 a = inUnits(doc, p, units), b = inUnits(doc, q, units);
        d = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    }
    // Fractional differences are measured along cell vectors that need not be equal or
    // perpendicular, so no dr is formed from them.
    if (units == 2)
        return "da=" + number(d[0], fixed) + "  db=" + number(d[1], fixed) + "  dc=" + number(d[2], fixed) + "  ";
    // For p at (3, 4, 0) and q at the origin this gives 5.
    const double dr = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return "dx=" + number(d[0], fixed) + "  dy=" + number(d[1], fixed) + "  dz=" + number(d[2], fixed) +
           "  dr=" + number(dr, fixed) + "  ";
}

// The vertex is p1, the first atom picked, not the middle one. With p1 at the origin, p2 at (1, 0,
// 0) and p3 at (0, 1, 0) the result is 90 degrees.
double vertexAngle(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    const Vec3 a{p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
    const Vec3 b{p1[0] - p3[0], p1[1] - p3[1], p1[2] - p3[2]};
    double c = dot3(a, b) / (vectorLength(a) * vectorLength(b));
    // Rounding may leave a cosine just outside [-1, 1] for collinear atoms.
    if (c > 1) c = 1;
    // Both comparisons are false for NaN, so an undefined angle passes the clamp and is reported
    // by angleLine.
    if (c < -1) c = -1;
    return std::acos(c) * 180 / PI;
}

// The angle between two planes that share the line through atoms 0 and 1: n is the normal of the
// plane with atom 2, m of the plane with atom 3. It has no sign and lies between 0 and 180. Atoms
// at (0,0,0), (0,0,1), (1,0,0) and (0,1,0) give normals (0,1,0) and (-1,0,0), so 90 degrees.
double torsionAngle(const double x[4], const double y[4], const double z[4]) {
    const Vec3 e{x[1] - x[0], y[1] - y[0], z[1] - z[0]};
    const Vec3 n = cross3(e, {x[2] - x[0], y[2] - y[0], z[2] - z[0]});
    const Vec3 m = cross3(e, {x[3] - x[1], y[3] - y[1], z[3] - z[1]});
    // Rounding can push this slightly past 1 in size; the tolerance test below catches that before
    // acos would return NaN.
    const double q = dot3(n, m) / (vectorLength(n) * vectorLength(m));
    // Planes that (nearly) coincide give exactly 0 or 180 degrees.
    if (std::fabs(std::fabs(q) - 1) < 1e-10) return q < 0 ? 180.0 : 0.0;
    return std::acos(q) * 180 / PI;
}

void measureSurfacePick(DocumentData& doc, MeasureState& state, int atom, MeasureLines& lines) {
    if (!validAtom(doc, atom)) return;
    state.picks[0] = atom;
    if (doc.selectedCount != 0) doc.selectNone();
    lines.clear();
    // The value is the third coordinate in the chosen units, z or the fractional c, so distances
    // count from where that coordinate is zero.
    state.surfaceValue = inUnits(doc, atom, state.surfaceUnits)[2];
    lines.push_back(measureAtomLine(doc, atom, state.surfaceUnits, true));
    lines.push_back("Surface distance = " + number(state.surfaceValue, true));
}

// The first pick gives one line, the second adds its own line and the difference, which makes
// three. A third pick becomes the first atom of a new pair: after atoms 4 and 7, picking 9 leaves
// only the line for 9 and a state of 1.
void measureDistancePick(DocumentData& doc, MeasureState& state, int atom, MeasureLines& lines) {
    if (!validAtom(doc, atom)) return;
    const int units = state.distanceUnits;
    int c = doc.selectedCount;
    if (state.distanceState == 0) lines.clear();
    if (c == 1) {
        state.picks[0] = atom;
        state.secondAtom = atom;
        selectAlone(doc, atom);
        lines.clear();
    }
    lines.push_back(measureAtomLine(doc, atom, units, true));
    state.secondAtom = atom;
    if (c == 2) lines.push_back(measureDifferenceLine(doc, state.picks[0], atom, units, true));
    if (c == 3) {
        lines.clear();
        state.picks[0] = state.secondAtom = atom;
        selectAlone(doc, atom);
        lines.push_back(measureAtomLine(doc, atom, units, true));
        // The count was read before selectAlone reduced the selection, so it is corrected by hand
        // before it is stored as the state.
        c = 1;
    }
    state.distanceState = c;
    if (c == 0) lines.push_back(measureDifferenceLine(doc, -1, -1, units, true));
}

void measureAnglePick(DocumentData& doc, MeasureState& state, int atom, MeasureLines& lines) {
    if (!validAtom(doc, atom)) return;
    const int units = state.angleUnits;
    auto valid = [&](int k) { return validAtom(doc, state.picks[k]); };
    if (!state.torsion) {
        const int s = state.angleState;
        // State 0 and state 3 both mean that nothing is in progress. selectAlone sets the count to
        // 1, so the code below files this atom as the first pick.
        if (s == 3 || s == 0) {
            lines.clear();
            selectAlone(doc, atom);
            // Repeating one of the first two atoms gives no third direction, so the angle is
            // written as 0. State 0 then makes the next pick start afresh.
            state.angleState = 1;
        } else if (s == 2 && (atom == state.picks[0] || atom == state.picks[1])) {
            lines.push_back(measureAtomLine(doc, atom, units, true));
            state.value = 0;
            lines.push_back("angle = " + number(0, true));
            state.angleState = 0;
            return;
        }
        const int c = doc.selectedCount;
        if (c == 0) lines.clear();
        if (c == 1) {
            state.picks[0] = atom;
            lines.push_back(measureAtomLine(doc, atom, units, true));
        }
        if (c == 2) {
            state.picks[1] = atom;
            lines.push_back(measureAtomLine(doc, atom, units, true));
            state.angleState = 2;
        }
        if (c == 3) {
            state.picks[2] = atom;
            lines.push_back(measureAtomLine(doc, atom, units, true));
            // The angle comes from the stored Cartesian positions whatever units are chosen; the
            // units affect only the atom lines.
            if (valid(0) && valid(1))
                state.value = vertexAngle(position(doc, state.picks[0]), position(doc, state.picks[1]), position(doc, atom));
            lines.push_back(angleLine("angle", state.value, true, false));
            state.angleState = 3;
        }
        return;
    }
    const int t = state.torsionState;
    auto restart = [&] {
        lines.clear();
        selectAlone(doc, atom);
        state.torsionState = 1;
    };
    if (t == 4) restart();
    if (doc.selectedCount == 0) lines.clear();
    // After two or three picks the next one should raise the count. A count that went down instead
    // means the stored picks no longer match the selection, so this atom starts a new torsion.
    if ((t == 2 && doc.selectedCount == 1) || (t == 3 && doc.selectedCount == 2)) restart();
    // Read only now, because restart sets the count to 1.
    const int c = doc.selectedCount;
    if (c >= 1 && c <= 4) {
        state.picks[c - 1] = atom;
        lines.push_back(measureAtomLine(doc, atom, units, true));
        if (c == 2 || c == 3) state.torsionState = c;
        if (c == 4) {
            double x[4], y[4], z[4];
            bool ok = true;
            for (int k = 0; k < 4; ++k) {
                // The loop stops at the first invalid pick, before its index reaches the
                // coordinate arrays.
                ok = ok && valid(k);
                if (!ok) break;
                x[k] = doc.atomX[state.picks[k]];
                y[k] = doc.atomY[state.picks[k]];
                z[k] = doc.atomZ[state.picks[k]];
            }
            if (ok) state.value = torsionAngle(x, y, z);
            lines.push_back(angleLine("alpha", state.value, true, true));
            state.torsionState = 4;
        }
    }
}

// Stores the unit in every case. With fewer than two atoms selected there is no distance to show,
// so the selection is dropped and true is returned.
bool redisplayDistance(DocumentData& doc, MeasureState& state, int units, MeasureLines& lines) {
    state.distanceUnits = units;
    lines.clear();
    const int c = doc.selectedCount;
    if (c < 2) {
        doc.selectNone();
        return true;
    }
    if (c == 2 && validAtom(doc, state.picks[0]) && validAtom(doc, state.secondAtom)) {
        lines.push_back(measureAtomLine(doc, state.picks[0], units, false));
        lines.push_back(measureAtomLine(doc, state.secondAtom, units, false));
        lines.push_back(measureDifferenceLine(doc, state.picks[0], state.secondAtom, units, false));
    }
    return false;
}

bool redisplayAngle(DocumentData& doc, MeasureState& state, int units, MeasureLines& lines) {
    state.angleUnits = units;
    lines.clear();
    // These two values are the ones from which the next angle or torsion pick begins a new
    // measurement.
    state.angleState = 0;
    state.torsionState = 4;
    const int c = doc.selectedCount;
    if (c < 3 || (state.torsion && c < 4)) {
        doc.selectNone();
        return true;
    }
    if (c == 3 || c == 4) {
        const int shown = state.torsion ? 4 : 3;
        for (int k = 0; k < shown; ++k)
            if (validAtom(doc, state.picks[k])) lines.push_back(measureAtomLine(doc, state.picks[k], units, false));
        // The stored value is printed again without recalculation, since degrees do not depend on
        // the length unit.
        lines.push_back(angleLine(state.torsion ? "alpha" : "angle", state.value, false, state.torsion));
    }
    return false;
}

void redisplaySurface(DocumentData& doc, MeasureState& state, int units, MeasureLines& lines) {
    state.surfaceUnits = units;
    lines.clear();
    if (doc.selectedCount != 1 || !validAtom(doc, state.picks[0])) return;
    // Unlike an angle, this value changes with the units and has to be computed again.
    state.surfaceValue = inUnits(doc, state.picks[0], units)[2];
    lines.push_back(measureAtomLine(doc, state.picks[0], units, false));
    lines.push_back("Surface distance = " + number(state.surfaceValue, false));
}

std::optional<std::string> measuredValueText(int tab, const MeasureLines& lines, bool torsion) {
    // A finished result has a fixed number of lines: two atoms and a difference make 3, three
    // atoms and an angle 4, four atoms and a torsion 5, one atom and its distance 2. A function
    // that pushes more or fewer lines would stop Copy from working.
    const size_t complete = tab == 0 ? 3 : tab == 1 ? (torsion ? 5 : 4) : 2;
    if (lines.size() != complete) return std::nullopt;
    const std::string& last = lines.back();
    size_t start = std::string::npos;
    if (tab == 0) {
        // The distance stands at the end of its line, after dx, dy and dz, so it is found by its
        // label: "dr=5.0000  " yields 5.0000 once the blanks are cut.
        size_t at = last.find("dr=");
        start = at == std::string::npos ? std::string::npos : at + 3;
    }
    if (start == std::string::npos) {
        size_t at = last.find('=');
        // For "angle = 109.4712" the text after the equals sign is taken. Without one the whole
        // line is kept, and the number test below turns the sentence of a failed angle away.
        start = at == std::string::npos ? 0 : at + 1;
    }
    std::string value = last.substr(start);
    const size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const size_t end = value.find_last_not_of(' ');
    value = value.substr(first, end - first + 1);
    // An angle that could not be measured has no value to copy.
    double number = 0;
    if (!scanDouble(value, number)) return std::nullopt;
    return value;
}
