// What the 3-D view of a document shows, computed from the document alone:
// one sphere per shown atom, two half-cylinders per bond, the lines of the
// cell box and overlays, and text labels. The window turns this description
// into toolkit scene objects; nothing here knows about the toolkit or OpenGL.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/document_data.h"

constexpr Color OVERLAY_COLOR = makeColor(0, 255, 255);  // opaque cyan

// One atom sphere. Its tip text is atomTipText of its atom; what every sphere
// shares (style, line width, point size, subdivision) is the description's.
struct SceneSphere {
    float x = 0, y = 0, z = 0;
    float radius = 1;
    int32_t atomIndex = 0;
    Color color = 0;
};

// One bond, drawn as two halves: from the centre of atom1 half-way towards
// atom2 in color1, and from atom2 half-way back in color2. The end points are
// the atoms' positions; the tip text of both halves is bondTipText.
struct SceneBond {
    int32_t atom1 = 0, atom2 = 0;
    float length = 1;  // half the bond length
    float radius = 1;
    Color color1 = 0, color2 = 0;
};

// A bond of the running job whose atoms lie at opposite faces of the job's
// periodic box (one of them crossed a face): it joins nearest images, so
// each atom shows its half towards the nearest image of the other.
struct SceneBondAcross {
    SceneBond bond;  // its length is half the nearest images' distance
    float dx = 0, dy = 0, dz = 0;  // from atom1 to the nearest image of atom2
};

struct SceneLine {
    float x1 = 0, y1 = 0, z1 = 0;
    float x2 = 0, y2 = 0, z2 = 0;
    float width = 1;
    Color color = makeColor(255, 0, 0);
};

struct SceneLabel {
    std::string text;
    Color color = 0;
    float x = 0, y = 0, z = 0;
};

// Kept small: a million atoms with six bonds each are described in well
// under 200 MB (24 bytes a sphere, 24 a bond, no texts).
struct SceneDescription {
    int32_t sphereStyle = 0;  // 0 sphere, 1 three crossing lines, 2 point
    int32_t lineWidth = 1;
    int32_t pointSize = 1;
    int32_t slices = 12;  // also the stacks, of spheres and bond halves
    std::vector<SceneSphere> spheres;
    std::vector<SceneBond> bonds;
    std::vector<SceneBondAcross> bondsAcross;  // of the running job's box, not in `bonds`
    std::vector<SceneLine> cellLines;   // cell box
    std::vector<SceneLabel> axisLabels;  // labels of the cell box, in the order o, a, b, c
};

// What the scene takes from outside the document: the main window's
// velocity-colouring switch.
struct SceneOptions {
    bool velocityColoring = false;
};

// The whole scene of the document. While bonds follow the structure the
// bond list is rebuilt by distance first (unless it matches the structure
// already), so the document may change.
SceneDescription describeScene(DocumentData& doc, const SceneOptions& options = {});
// The same into a description whose lists keep their room: a rebuild of a
// large structure then writes into memory already in use.
void describeScene(DocumentData& doc, const SceneOptions& options, SceneDescription& scene);

// The sphere of one atom as the rebuild and the in-place update make it.
SceneSphere describeSphere(const DocumentData& doc, int atom, const SceneOptions& options = {});
// Where the view shows an atom: where the running job last reported it,
// while the view follows a job, else the document's own position.
Vec3 shownPosition(const DocumentData& doc, int atom);
// "Si    N=1 \n(0,0,0)": type name, 1-based number and the shown position
// in "%.4g".
std::string atomTipText(const DocumentData& doc, int atom);
// "length=2.35": the distance of two atoms as the view shows them, in "%g";
// for atoms of the running job the distance of their nearest images in the
// job's box.
std::string bondTipText(const DocumentData& doc, int atom1, int atom2);
// Type colour; the selection colour for a selected atom unless only the
// selection is shown; the atom's own colour when velocity colouring is on.
Color atomColor(const DocumentData& doc, int atom, const SceneOptions& options = {});
// Whether bonds can be drawn: they are switched on, all atoms are shown and
// atoms are drawn as spheres.
bool bondsDrawable(const DocumentData& doc);
// Whether the scene draws bonds: there are some, and they can be drawn.
bool bondsShown(const DocumentData& doc);
// Whether every rebuild of the scene builds the bonds anew ("Auto rebuild"
// while they can be drawn), so they follow each change of the structure.
bool bondsFollowStructure(const DocumentData& doc);
// Every bond of the list whose atoms exist, into `bonds` (emptied first);
// bonds of the running job that join nearest images across the job's box
// go to `across` instead.
void describeBonds(const DocumentData& doc, std::vector<SceneBond>& bonds, std::vector<SceneBondAcross>& across);

// The cell box: mode 1 the unit cell, 2 the super cell. Lines in
// `cellBoxColor`; labels o, a, b, c (none when `hideAxisLabels` is set), or
// for a two-dimensional cell only the base with the labels o, u, v in cyan.
void describeCellBox(const DocumentData& doc, CellBoxMode mode, std::vector<SceneLine>& lines,
                     std::vector<SceneLabel>& labels);
// Outline of the lattice plane (h k l) of the super cell: four cyan lines
// of width 3. (0 0 0) is no plane and gives no lines.
std::vector<SceneLine> describeLatticePlane(const DocumentData& doc, int h, int k, int l);
// The box of a surface cut: U and V from their cell indices, the unit normal
// n of U x V, the bottom face at offset1 * n and the top face at offset2 * n.
// Stores U, V, n and the two offsets in the document's `surfacePlane`.
void describeSurfaceBox(DocumentData& doc, const std::array<int, 3>& uIndices, const std::array<int, 3>& vIndices,
                        double offset1, double offset2, Color color, float width, std::vector<SceneLine>& lines,
                        std::vector<SceneLabel>& labels);
// The box spanned by three vectors from the origin, with the labels o, u, v.
void describeVectorBox(const Vec3& u, const Vec3& v, const Vec3& w, Color color, float width,
                       std::vector<SceneLine>& lines, std::vector<SceneLabel>& labels);

// The rotation that turns the +z axis of a cylinder onto the direction from
// the start to the end point: `angle` degrees about `axis`; no rotation when
// `rotate` is false.
struct BondRotation {
    bool rotate = false;
    double angle = 0;
    std::array<double, 3> axis{0, 0, 1};
};
BondRotation bondRotation(float x1, float y1, float z1, float x2, float y2, float z2);

// Colour maps of a value in [min, max]: red at the minimum through yellow,
// green and cyan to blue at the maximum; `valueToColor` runs the other way
// (blue to red) and inverts every component when asked.
Color valueToColorReversed(double value, double min, double max);
Color valueToColor(double value, double min, double max, bool invert);

// Shifts all atoms by minus their smallest x, y and z.
void moveToOrigin(DocumentData& doc);
