// The periodic box the engine runs a document's job in. The engine keeps its
// atoms inside the box, so in what it reports (progress records, snapshots)
// two neighbouring atoms can lie at opposite faces, and an atom that leaves
// through one face comes back through the other: their displacement is the
// nearest image of the difference of their positions.
#pragma once
#include <array>

#include "document/lattice.h"

struct DocumentData;

// Rows are the box's edge vectors (Å); a displacement is folded only along
// a periodic edge.
struct JobBox {
    Mat3 vectors{};
    std::array<bool, 3> periodic{true, true, true};
};

// The directions (a, b, c) along which the document's job repeats its box:
// those the boundary settings make periodic, but none in a structure that
// came without a cell (its cell is a placeholder, nothing to repeat: the job
// runs it as an open system).
std::array<bool, 3> periodicDirections(const DocumentData& doc);

// The box of the document's job, as its script's "box" line sets it: the
// box sizes times the cell vectors (a super cell of 4 x 4 x 4 cells runs in
// a box of 4a, 4b, 4c), periodic along the periodic directions.
JobBox jobBoxOf(const DocumentData& doc);

// Folds displacements to their nearest image in a box: along each periodic
// edge by one box length when the displacement reaches past half of it,
// which is the nearest image for two points inside the box.
class NearestImage {
public:
    explicit NearestImage(const JobBox& box);
    // Whether any displacement can be folded (a box with a periodic edge and
    // a volume).
    bool folds() const { return fold_[0] || fold_[1] || fold_[2]; }
    // The displacement through the box's fractions, folded where it reaches
    // past half an edge; `folded` says whether it was.
    Vec3 operator()(const Vec3& d, bool& folded) const;
    Vec3 operator()(const Vec3& d) const {
        bool folded = false;
        return (*this)(d, folded);
    }

private:
    Mat3 box_{};
    Mat3 inverse_{};
    std::array<bool, 3> fold_{false, false, false};
};
