/*
 * Turns a document into plain drawing data: spheres, bonds, coloured lines and text labels, along
 * with tip texts and value colours. describeScene drives it: it describes the visible atoms, has
 * the bond list rebuilt when that is due, and then describes the bonds and the cell box. The
 * lattice plane, surface box and vector box are separate entries that a caller asks for. Most
 * functions only read the document, but describeScene can replace its bonds, describeSurfaceBox
 * stores the plane and moveToOrigin shifts the atoms. Geometry is handed out in float.
 */
#include "document/scene.h"

#include <algorithm>
#include <cmath>

#include "document/bonds.h"
#include "document/job_box.h"
#include "platform/number_text.h"

namespace {

using Vec3f = std::array<float, 3>;

// The type slot of an atom, or -1 for a type number outside the table.
int typeSlot(const DocumentData& doc, int atom) {
    // Type numbers count from 1 and the type arrays from 0. Callers must handle -1, which they do
    // with a white colour, a radius of 0.5 or an empty name.
    int t = doc.atomTypes[atom];
    return (t >= 1 && t <= MAX_TYPES) ? t - 1 : -1;
}

Vec3f narrow(const Vec3& v) { return {float(v[0]), float(v[1]), float(v[2])}; }
Vec3f add(const Vec3f& a, const Vec3f& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3f scaled(float s, const Vec3f& v) { return {s * v[0], s * v[1], s * v[2]}; }

SceneLine line(const Vec3f& from, const Vec3f& to, float width, Color color) {
    SceneLine l;
    l.x1 = from[0];
    l.y1 = from[1];
    l.z1 = from[2];
    l.x2 = to[0];
    l.y2 = to[1];
    l.z2 = to[2];
    l.width = width;
    l.color = color;
    return l;
}

SceneLabel label(const std::string& text, Color color, const Vec3f& at) {
    return SceneLabel{text, color, at[0], at[1], at[2]};
}

// The twelve edges of the box with base corner b0, edges u and v, and top
// corner t0, and the labels o, u, v at the base.
void addBox(const Vec3f& b0, const Vec3f& t0, const Vec3f& u, const Vec3f& v, Color color, float width,
            std::vector<SceneLine>& lines, std::vector<SceneLabel>& labels) {
    // The first pass draws the four edges at the base and the second the same four at the top; the
    // loop over corners below adds the four that join them.
    for (const Vec3f& base : {b0, t0}) {
        lines.push_back(line(base, add(base, u), width, color));
        lines.push_back(line(base, add(base, v), width, color));
        lines.push_back(line(add(base, u), add(add(base, u), v), width, color));
        lines.push_back(line(add(base, v), add(add(base, u), v), width, color));
    }
    // The joining edge is the difference of the two base corners, so the box may be slanted and
    // its top may lie on either side of the base.
    Vec3f up = {t0[0] - b0[0], t0[1] - b0[1], t0[2] - b0[2]};
    for (const Vec3f& corner : {b0, add(b0, u), add(b0, v), add(add(b0, u), v)})
        lines.push_back(line(corner, add(corner, up), width, color));
    labels.push_back(label("o", OVERLAY_COLOR, b0));
    labels.push_back(label("u", OVERLAY_COLOR, add(b0, u)));
    labels.push_back(label("v", OVERLAY_COLOR, add(b0, v)));
}

}  // namespace

Vec3 shownPosition(const DocumentData& doc, int atom) {
    // The first liveAtomCount atoms take their place from livePositions, a flat array of x, y, z
    // triples: atom 2 starts at element 6. Atoms after them use the document's own coordinates.
    if (atom < doc.liveAtomCount()) {
        const size_t k = 3 * size_t(atom);
        return {doc.livePositions[k], doc.livePositions[k + 1], doc.livePositions[k + 2]};
    }
    return {doc.atomX[atom], doc.atomY[atom], doc.atomZ[atom]};
}

std::string atomTipText(const DocumentData& doc, int atom) {
    int slot = typeSlot(doc, atom);
    std::string tip = slot >= 0 ? doc.typeNames[slot] : std::string();
    // Atom numbers are shown from 1. Atom 0 of type "C" at (1.23456, 0, -2) gives "C    N=1 " and,
    // on the next line, "(1.235,0,-2)".
    tip += "    N=" + std::to_string(atom + 1) + " \n(";
    const Vec3 p = shownPosition(doc, atom);
    tip += formatG(p[0], 4) + "," + formatG(p[1], 4) + "," + formatG(p[2], 4) + ")";
    return tip;
}

Color atomColor(const DocumentData& doc, int atom, const SceneOptions& options) {
    int slot = typeSlot(doc, atom);
    Color color = slot >= 0 ? doc.typeColors[slot] : makeColor(255, 255, 255);
    // Later tests override earlier ones: type colour, then selection colour, then velocity colour.
    // When only selected atoms are shown the selection colour would mark them all, so they keep
    // their type colours. The size test covers an atomColors array shorter than the atom list.
    if (doc.atomSelected[atom] != 0 && doc.showSelectedOnly == 0) color = doc.selectionColor;
    if (options.velocityColoring && size_t(atom) < doc.atomColors.size()) color = doc.atomColors[atom];
    return color;
}

std::string bondTipText(const DocumentData& doc, int atom1, int atom2) {
    const Vec3 p1 = shownPosition(doc, atom1), p2 = shownPosition(doc, atom2);
    Vec3 d{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    // Only when the larger index is live are both atoms live; just such a pair may be joined
    // through the box. The plain difference stays in use unless the nearest image reports a fold.
    if (std::max(atom1, atom2) < doc.liveAtomCount()) {
        bool folded = false;
        const Vec3 image = NearestImage(jobBoxOf(doc))(d, folded);
        if (folded) d = image;
    }
    return "length=" + formatG(vectorLength(d), 6);
}

// Uses the document's coordinates, not the live ones that shownPosition prefers. The radius is the
// element's bond radius times sphereScale in the CPK display, and otherwise the radius of the
// atom's type.
SceneSphere describeSphere(const DocumentData& doc, int atom, const SceneOptions& options) {
    SceneSphere s;
    s.x = float(doc.atomX[atom]);
    s.y = float(doc.atomY[atom]);
    s.z = float(doc.atomZ[atom]);
    int slot = typeSlot(doc, atom);
    if (doc.cpkSpheres != 0) {
        std::string name = slot >= 0 ? doc.typeNames[slot] : std::string();
        s.radius = float(doc.elementBondRadius(name)) * float(doc.sphereScale);
    } else {
        s.radius = slot >= 0 ? float(doc.typeRadii[slot]) : 0.5f;
    }
    s.atomIndex = atom;
    s.color = atomColor(doc, atom, options);
    return s;
}

bool bondsDrawable(const DocumentData& doc) {
    return doc.showBonds != 0 && doc.showSelectedOnly == 0 && doc.sphereStyle == 0;
}

bool bondsShown(const DocumentData& doc) { return doc.bondCount > 0 && bondsDrawable(doc); }

// Leaves out the bond count on purpose: an automatic rebuild must also run when the list is still
// empty, a case in which bondsShown is false.
bool bondsFollowStructure(const DocumentData& doc) { return doc.autoBonds != 0 && bondsDrawable(doc); }

void describeBonds(const DocumentData& doc, std::vector<SceneBond>& bonds, std::vector<SceneBondAcross>& across) {
    bonds.clear();
    across.clear();
    // A negative count would become a huge size_t, hence the lower limit of 0.
    bonds.reserve(size_t(std::max(doc.bondCount, 0)));
    auto halfColor = [&](int slot) {
        return doc.bondColorByType != 0 ? (slot >= 0 ? doc.typeColors[slot] : makeColor(255, 255, 255))
                                        : doc.bondColor;
    };
    // The running job's atoms lie in its periodic box: a bond between two of
    // them joins their nearest images.
    const int32_t live = doc.liveAtomCount();
    // jobBoxOf is asked only when there are live atoms; otherwise a box with its three flags off
    // stands in.
    const NearestImage nearest(live > 0 ? jobBoxOf(doc) : JobBox{{}, {false, false, false}});
    for (int k = 0; k < doc.bondCount; ++k) {
        int a = doc.bondFirst[k], b = doc.bondSecond[k];
        // A stale list (atoms deleted behind its back) must not reach past the atoms.
        if (a < 0 || b < 0 || a >= doc.atomCount || b >= doc.atomCount) continue;
        Vec3 d{doc.atomX[b] - doc.atomX[a], doc.atomY[b] - doc.atomY[a], doc.atomZ[b] - doc.atomZ[a]};
        bool folded = false;
        if (nearest.folds() && std::max(a, b) < live) {
            const Vec3 image = nearest(d, folded);
            if (folded) d = image;
        }
        int sa = typeSlot(doc, a), sb = typeSlot(doc, b);
        double ra = sa >= 0 ? doc.typeRadii[sa] : 0.5, rb = sb >= 0 ? doc.typeRadii[sb] : 0.5;
        SceneBond bond;
        bond.atom1 = a;
        bond.atom2 = b;
        // The stored length is half the distance, one half for each of the two colours: atoms 1.5
        // apart give 0.75.
        bond.length = float(vectorLength(d) / 2.0);
        // The thickness is a percentage of the smaller atom radius, so at 100 percent or less a
        // bond is no thicker than either atom's type radius: 30 percent of radii 0.5 and 0.8 gives
        // 0.15.
        bond.radius = float(doc.bondRadiusPercent * std::min(ra, rb) / 100.0);
        bond.color1 = halfColor(sa);
        bond.color2 = halfColor(sb);
        // A folded bond does not end at the second atom's drawn position, so it goes to its own
        // list together with the vector from the first atom to the nearest image of the second.
        if (folded)
            across.push_back({bond, float(d[0]), float(d[1]), float(d[2])});
        else
            bonds.push_back(bond);
    }
}

SceneDescription describeScene(DocumentData& doc, const SceneOptions& options) {
    SceneDescription scene;
    describeScene(doc, options, scene);
    return scene;
}

// Refills a scene the caller keeps: the lists are cleared rather than replaced, so their storage
// can be reused from one call to the next. The document is not const because its bonds may be
// rebuilt on the way.
void describeScene(DocumentData& doc, const SceneOptions& options, SceneDescription& scene) {
    scene.sphereStyle = doc.sphereStyle;
    scene.lineWidth = doc.lineWidth;
    scene.pointSize = doc.pointSize;
    scene.slices = doc.sphereSlices;
    scene.spheres.clear();
    scene.spheres.reserve(size_t(std::max(doc.atomCount, 0)));
    for (int i = 0; i < doc.atomCount; ++i)
        if (doc.showSelectedOnly == 0 || doc.atomSelected[i] != 0) scene.spheres.push_back(describeSphere(doc, i, options));
    // A new structure has no bonds yet: with auto rebuild they are made
    // here, whatever the list held before, unless it is what a search of
    // this structure gives already.
    if (bondsFollowStructure(doc) && !bondsMatchStructure(doc)) buildBondsByDistance(doc);
    // This has to follow the rebuild, because bondsShown reads the bond count that the rebuild may
    // just have changed. Clearing comes before the test so that hidden bonds leave no old entries.
    scene.bonds.clear();
    scene.bondsAcross.clear();
    if (bondsShown(doc)) describeBonds(doc, scene.bonds, scene.bondsAcross);
    scene.cellLines.clear();
    scene.axisLabels.clear();
    if (doc.cellBoxMode != CellBoxMode::Hidden && doc.atomCount > 0)
        describeCellBox(doc, doc.cellBoxMode, scene.cellLines, scene.axisLabels);
}

// Appends to both lists without clearing them; describeScene empties them first.
void describeCellBox(const DocumentData& doc, CellBoxMode mode, std::vector<SceneLine>& lines,
                     std::vector<SceneLabel>& labels) {
    Vec3f a = narrow(doc.cellMatrix[0]), b = narrow(doc.cellMatrix[1]), c = narrow(doc.cellMatrix[2]);
    // In Lattice mode the box spans the whole supercell: with superCellN1 = 2, a = (3, 0, 0)
    // becomes (6, 0, 0). Other modes draw the cell matrix as it is.
    if (mode == CellBoxMode::Lattice) {
        a = scaled(float(doc.superCellN1), a);
        b = scaled(float(doc.superCellN2), b);
        c = scaled(float(doc.superCellN3), c);
    }
    const Vec3f o{0, 0, 0};
    const Color color = doc.cellBoxColor;
    Vec3f ab = add(a, b);
    lines.push_back(line(o, a, 1, color));
    lines.push_back(line(o, b, 1, color));
    lines.push_back(line(b, ab, 1, color));
    lines.push_back(line(a, ab, 1, color));
    // A two-dimensional cell is finished after its four base edges. Its labels are written
    // whatever hideAxisLabels says, since that flag is read only further down.
    if (doc.twoDimensional != 0) {
        labels.push_back(label("o", OVERLAY_COLOR, o));
        labels.push_back(label("u", OVERLAY_COLOR, a));
        labels.push_back(label("v", OVERLAY_COLOR, b));
        return;
    }
    Vec3f ac = add(a, c), bc = add(b, c), abc = add(ab, c);
    lines.push_back(line(o, c, 1, color));
    lines.push_back(line(a, ac, 1, color));
    lines.push_back(line(b, bc, 1, color));
    lines.push_back(line(ab, abc, 1, color));
    lines.push_back(line(c, ac, 1, color));
    lines.push_back(line(c, bc, 1, color));
    lines.push_back(line(ac, abc, 1, color));
    lines.push_back(line(bc, abc, 1, color));
    if (doc.hideAxisLabels == 0) {
        labels.push_back(label("o", doc.labelColor, o));
        labels.push_back(label("a", doc.labelColor, a));
        labels.push_back(label("b", doc.labelColor, b));
        labels.push_back(label("c", doc.labelColor, c));
    }
}

// Outlines the plane with Miller indices h, k, l inside the supercell. The indices (0, 0, 0)
// define no plane and give an empty list.
std::vector<SceneLine> describeLatticePlane(const DocumentData& doc, int h, int k, int l) {
    std::vector<SceneLine> lines;
    if (h == 0 && k == 0 && l == 0) return lines;
    const float n1 = float(doc.superCellN1), n2 = float(doc.superCellN2), n3 = float(doc.superCellN3);
    const Vec3f a = narrow(doc.cellMatrix[0]), b = narrow(doc.cellMatrix[1]), c = narrow(doc.cellMatrix[2]);
    const Vec3f na = scaled(n1, a), nb = scaled(n2, b), nc = scaled(n3, c);
    // A, B and C are where the plane cuts the supercell axes: four cells along a with h = 2 put A
    // at 2a. A zero index means the plane is parallel to that axis, so its intercept is left at
    // zero and not used below, which also avoids the division.
    Vec3f A{}, B{}, C{};
    if (h != 0) A = scaled(n1 / float(h), a);
    if (k != 0) B = scaled(n2 / float(k), b);
    if (l != 0) C = scaled(n3 / float(l), c);
    Vec3f p1, p2, p3, p4;
    // With one nonzero index the plane is a parallelogram spanned by the two other supercell
    // edges. For (0, 0, 2), one cell and c = (0, 0, 10), it lies at C = (0, 0, 5).
    if (h == 0 && k == 0) {
        p1 = C, p2 = add(C, nb), p3 = add(add(C, na), nb), p4 = add(C, na);
    } else if (h == 0 && l == 0) {
        p1 = B, p2 = add(B, nc), p3 = add(add(B, na), nc), p4 = add(B, na);
    } else if (k == 0 && l == 0) {
        p1 = A, p2 = add(A, nc), p3 = add(add(A, nb), nc), p4 = add(A, nb);
    } else if (l == 0) {
        p1 = A, p2 = B, p3 = add(B, nc), p4 = add(A, nc);
    } else if (h == 0) {
        p1 = B, p2 = C, p3 = add(C, na), p4 = add(B, na);
    } else if (k == 0) {
        p1 = A, p2 = C, p3 = add(C, nb), p4 = add(A, nb);
    } else {
        // Three intercepts make a triangle. C is given twice so that the four lines below still
        // apply; the one from p3 to p4 has no length.
        p1 = A, p2 = B, p3 = C, p4 = C;
    }
    lines.push_back(line(p1, p2, 3, OVERLAY_COLOR));
    lines.push_back(line(p2, p3, 3, OVERLAY_COLOR));
    lines.push_back(line(p3, p4, 3, OVERLAY_COLOR));
    lines.push_back(line(p1, p4, 3, OVERLAY_COLOR));
    return lines;
}

void describeSurfaceBox(DocumentData& doc, const std::array<int, 3>& uIndices, const std::array<int, 3>& vIndices,
                        double offset1, double offset2, Color color, float width, std::vector<SceneLine>& lines,
                        std::vector<SceneLabel>& labels) {
    Vec3 u{0, 0, 0}, v{0, 0, 0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // The indices weight the rows of the cell matrix, which are the cell vectors: uIndices
            // {1, 1, 0} gives u = a + b.
            u[j] += uIndices[i] * doc.cellMatrix[i][j];
            v[j] += vIndices[i] * doc.cellMatrix[i][j];
        }
    Vec3 n = cross3(u, v);
    double length = vectorLength(n);
    // Parallel or zero u and v have no normal. The test avoids dividing by zero; n stays zero, so
    // both faces of the box fall on the origin.
    if (length > 0.0)
        for (double& x : n) x /= length;
    // The plane is kept in the document as well as drawn. Both offsets are distances from the
    // origin along the unit normal, so depth is the position of the far face: offsets 2 and 5 make
    // a box 3 high.
    SurfacePlane& plane = doc.surfacePlane;
    plane.u = u;
    plane.v = v;
    plane.normal = n;
    plane.offset = offset1;
    plane.depth = offset2;
    const Vec3f nf = narrow(n);
    addBox(scaled(float(offset1), nf), scaled(float(offset2), nf), narrow(u), narrow(v), color, width, lines, labels);
}

void describeVectorBox(const Vec3& u, const Vec3& v, const Vec3& w, Color color, float width,
                       std::vector<SceneLine>& lines, std::vector<SceneLabel>& labels) {
    addBox({0, 0, 0}, narrow(w), narrow(u), narrow(v), color, width, lines, labels);
}

// Gives the turn, in degrees, that brings the +z axis onto the direction from the first point to
// the second.
BondRotation bondRotation(float x1, float y1, float z1, float x2, float y2, float z2) {
    BondRotation r;
    const double pi = 2.0 * std::asin(1.0);
    double dx = double(x2) - x1, dy = double(y2) - y1, dz = double(z2) - z1;
    double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Here x or y differs, so the length is above zero and the axis (dy, -dx, 0) is not null.
    if (x1 != x2 || y1 != y2) {
        double cosine = dz / length;
        double theta = std::acos(-cosine) * 180.0 / pi;
        r.rotate = true;
        // Both forms equal minus the angle between +z and the bond, apart from a full turn.
        // Direction (1, 0, 0) gives theta 90 and angle -90 about (0, -1, 0); direction (1, 0, 1)
        // gives theta 135 and angle 315 about the same axis.
        r.angle = cosine > 0 ? theta + 180.0 : theta - 180.0;
        r.axis = {dy, -dx, 0.0};
    } else if (z1 > z2) {
        r.rotate = true;
        r.angle = 180.0;
        r.axis = {1.0, 0.0, 0.0};
    }
    return r;
}

namespace {

// Runs through four equal quarters: red at min, yellow, green in the middle, cyan, and blue at
// max. In each quarter one weight moves while the others stay at 0 or 1. For the range 0 to 4, the
// value 1.5 gives r = 0.5, g = 1, b = 0.
void colorWeights(double value, double min, double max, double& r, double& g, double& b) {
    double s = max - min;
    // Written as a negation so that a NaN range is caught too. It also keeps min above max away
    // from std::clamp, which requires ordered limits.
    if (!(s > 0.0)) {  // an empty range shows everything at the minimum
        r = 1, g = 0, b = 0;
        return;
    }
    double v = std::clamp(value, min, max);
    if (v < min + s / 4) {
        g = (v - min) * 4 / s, r = 1, b = 0;
    } else if (v < min + s / 2) {
        g = 1, r = 1 + (min + s / 4 - v) * 4 / s, b = 0;
    } else if (v < min + 3 * s / 4) {
        g = 1, b = (v - min - s / 2) * 4 / s, r = 0;
    } else {
        g = (min + 3 * s / 4 - v) * 4 / s + 1, b = 1, r = 0;
    }
}

unsigned toByte(double weight) { return unsigned(std::clamp(int(weight * 255 + 0.1), 0, 255)); }

}  // namespace

Color valueToColorReversed(double value, double min, double max) {
    double r, g, b;
    colorWeights(value, min, max, r, g, b);
    return makeColor(toByte(r), toByte(g), toByte(b));
}

Color valueToColor(double value, double min, double max, bool invert) {
    double r, g, b;
    colorWeights(value, min, max, r, g, b);
    // Red and blue change places, so this scale runs from blue at min to red at max. Inverting
    // takes the complement of each channel and does not reverse the scale: blue at min becomes
    // yellow.
    unsigned red = toByte(b), green = toByte(g), blue = toByte(r);
    if (invert) red = 255 - red, green = 255 - green, blue = 255 - blue;
    return makeColor(red, green, blue);
}

void moveToOrigin(DocumentData& doc) {
    if (doc.atomCount <= 0) return;
    // Starting from atom 0 is why an empty document returns first. The minimum is taken for each
    // axis separately, so afterwards the lowest x, y and z are 0 but no atom need sit at the
    // origin. x values of -1 and 2 become 0 and 3; distances between atoms are kept.
    double xmin = doc.atomX[0], ymin = doc.atomY[0], zmin = doc.atomZ[0];
    for (int i = 1; i < doc.atomCount; ++i) {
        xmin = std::min(xmin, doc.atomX[i]);
        ymin = std::min(ymin, doc.atomY[i]);
        zmin = std::min(zmin, doc.atomZ[i]);
    }
    for (int i = 0; i < doc.atomCount; ++i) {
        doc.atomX[i] -= xmin;
        doc.atomY[i] -= ymin;
        doc.atomZ[i] -= zmin;
    }
}
