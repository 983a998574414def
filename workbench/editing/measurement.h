// Measurements from picked atoms: distances, angles, torsions and heights
// above the slab base, written as the text lines the measurement dialog
// lists. The picked atoms are the document's selected atoms; nothing of the
// structure changes.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "document/document_data.h"

struct MeasureState {
    bool distanceMode = false, angleMode = false, surfaceMode = false;
    bool torsion = false;
    int distanceUnits = 0, angleUnits = 0, surfaceUnits = 0;  // 0 Å, 1 reduced, 2 fractional
    std::array<int, 4> picks{0, 0, 0, 0};
    int secondAtom = 0;
    double value = 0;         // the last angle or torsion, degrees
    double surfaceValue = 0;  // the last surface distance
    int distanceState = 1, angleState = 1, torsionState = 1;

    bool anyMode() const { return distanceMode || angleMode || surfaceMode; }
};

using MeasureLines = std::vector<std::string>;

// "N=3  type=Si  x=1.3575  y=1.3575  z=1.3575"; fixed: "%.4f", else "%g".
std::string measureAtomLine(const DocumentData& doc, int atom, int units, bool fixed);
// "dx=..  dy=..  dz=..  dr=..  " (P - Q), or "da=..  db=..  dc=..  ".
std::string measureDifferenceLine(const DocumentData& doc, int p, int q, int units, bool fixed);
// Angle at the first position between the other two, degrees; not a
// number when one of the others is at the vertex.
double vertexAngle(const Vec3& p1, const Vec3& p2, const Vec3& p3);
// Angle between the planes (P1, P2, P3) and (P1, P2, P4), degrees in [0, 180];
// not a number when three of the atoms lie on one line (no plane).
double torsionAngle(const double x[4], const double y[4], const double z[4]);

// The pick steps; `atom` was picked, the selection already toggled except
// for the surface step, which runs before the toggle.
void measureSurfacePick(DocumentData& doc, MeasureState& state, int atom, MeasureLines& lines);
void measureDistancePick(DocumentData& doc, MeasureState& state, int atom, MeasureLines& lines);
void measureAnglePick(DocumentData& doc, MeasureState& state, int atom, MeasureLines& lines);

// The units buttons: new units, the tab's lines written again with "%g".
// They return true when the selection was cleared (a measurement the units
// cannot show drops its picks).
bool redisplayDistance(DocumentData& doc, MeasureState& state, int units, MeasureLines& lines);
bool redisplayAngle(DocumentData& doc, MeasureState& state, int units, MeasureLines& lines);
void redisplaySurface(DocumentData& doc, MeasureState& state, int units, MeasureLines& lines);

// The value "Copy" takes from a complete result of the tab (0 distance,
// 1 angle, 2 surface); nothing when the result is incomplete.
std::optional<std::string> measuredValueText(int tab, const MeasureLines& lines, bool torsion);
