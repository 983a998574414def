// Coincidence-site-lattice mathematics of cubic and hexagonal (and
// tetragonal) cells: the normal direction of a plane as small integers, the
// sigma of a mirror plane by the lattice centring, the two shortest vectors
// of a plane, rotations about a lattice direction, the common vectors of a
// plane lattice and its rotated copy, and the tilt and twist lists with the
// CSL cell of a chosen entry. Nothing here changes the document.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "builders/builder_text.h"
#include "document/document_data.h"

using IndexTriple = std::array<int, 3>;

// The twist enumeration keeps at most this many entries.
constexpr int MAX_TWIST_ENTRIES = 200;

// 0 (P and any other letter), 1 C, 2 B, 3 A, 4 I, 5 F from the first letter
// of a space-group symbol.
int centringCode(const std::string& symbol);
// The centring code of the document's group and setting.
int documentCentringCode(const DocumentData& doc);

// The direction normal to the plane (h k l), reduced to small integers;
// false when the cell's c/a gives no rational direction or an index above 9.
bool rationalDirection(const DocumentData& doc, int h, int k, int l, Vec3& direction);
// Sigma of the symmetric tilt boundary with mirror plane (h k l) and normal
// [u v w] for a lattice with the centring code.
int planeSigma(int h, int k, int l, int u, int v, int w, int centring);
// The shortest in-plane vector V1 and the shortest at 2..178 degrees to it,
// V2, and the area of their cell; false (V2 and area unset) when the plane
// has no second vector within indices -9..9.
bool inPlaneVectors(const DocumentData& doc, int h, int k, int l, IndexTriple& v1, IndexTriple& v2, double& area);
// Right-handed rotation by `degrees` about the Cartesian direction of
// [u v w], in the convention of matrixTimesVector.
Mat3 rotationMatrix(const DocumentData& doc, double u, double v, double w, double degrees);
// The two shortest independent vectors that the plane lattice spanned by P,
// Q shares with its image spanned by P', Q', reduced to primitive lattice
// vectors of the cell, and the area of their cell (1e7 when none).
bool findCslVectors(const DocumentData& doc, const Vec3& p, const Vec3& q, const Vec3& pr, const Vec3& qr, Vec3& a,
                    Vec3& b, double& area);

struct TwistAngle {
    double angle = 0;        // degrees
    double planarSigma = 0;  // area ratio of the CSL cell to the plane cell
};
// Twist angles about the normal of (h k l) whose planar sigma is at most
// `maxPlanarSigma`, in the order found (180 degrees first). Empty for a plane
// without a rational normal or for (0 0 0).
std::vector<TwistAngle> enumerateTwistAngles(const DocumentData& doc, int h, int k, int l, int maxPlanarSigma);

struct TiltEntry {
    IndexTriple plane{};
    int sigma = 0;
    std::string text;  // the list line
};
// Symmetric tilt boundaries with sigma up to `maxSigma`, ascending sigma
// (of equal ones the later scanned first).
std::vector<TiltEntry> tiltList(const DocumentData& doc, int maxSigma);

struct TwistEntry {
    double angle = 0;
    int sigma = 0;  // integer planar sigma
    std::string text;
};
// The twist boundaries of (h k l), ascending integer planar sigma.
// "Not rational direction" when the plane has no rational normal.
BuilderOutcome twistList(const DocumentData& doc, const std::string& planeText, int maxPlanarSigma,
                         std::vector<TwistEntry>& entries);

// The CSL cell of a chosen list entry.
struct CslCell {
    IndexTriple plane{};
    Vec3 direction{};   // [u v w]
    Mat3 rotation{};    // the rotation of the second grain
    Mat3 cell{};        // rows A, B, C (Cartesian)
    // The display table: table[row][column], columns A, B, C; column C holds
    // u, v, w.
    std::array<std::array<std::string, 3>, 3> table;
    std::string sigmaText;  // twist entries: |det(A,B,C)| / |det(a,b,c)|
};
// false when the entry's plane has no rational normal or no common vectors
// were found; `cell` is then unchanged.
bool cslCellOfTiltEntry(const DocumentData& doc, const std::string& entryText, CslCell& cell);
bool cslCellOfTwistEntry(const DocumentData& doc, const std::string& planeText, const std::string& entryText,
                         CslCell& cell);

// The CSL builder opens only for cubic and hexagonal cells ("Info" box).
BuilderOutcome checkCslLattice(const DocumentData& doc);
// The direction text of the normal field: three numbers with "%.6G".
std::string directionText(const Vec3& direction);

// A plane or direction field must hold exactly three whole numbers;
// otherwise the error box names the field (`label`) and says so.
BuilderOutcome checkIndexText(const std::string& label, const std::string& text);
// The three integers of a plane or direction field divided by the largest
// number up to 999 that divides all three (2 4 6 becomes 1 2 3; 0 0 0
// stays); missing integers count as 0.
IndexTriple reducedIndices(const std::string& text);
// The normal field of a plane (h k l) and the plane field of a direction
// [u v w]; empty when the plane has no rational normal or the direction no
// small plane.
std::string normalTextOfPlane(const DocumentData& doc, const IndexTriple& plane);
std::string planeTextOfDirection(const DocumentData& doc, const IndexTriple& direction);
