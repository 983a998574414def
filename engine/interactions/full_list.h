// Full neighbour lists of the many-body kinds (every pair in the rows of
// both partners), the self-tuning of the list factor RLIST that goes with
// them, and the working copy of the positions those kinds compute on.
#pragma once

#include <functional>
#include <vector>

#include "interactions/box_geometry.h"
#include "interactions/pair_loop.h"

namespace zuro {

// The positions of all particles in the working length unit of a many-body
// potential (internal positions times `scale`), with the periodic box scaled
// alike. The stored coordinates are not touched, so an evaluation never
// moves a particle by rounding.
struct ScaledFrame {
    std::vector<double> pos;  // x, y, z of particle i at 3i, 3i+1, 3i+2
    MinimumImage cell;
    double scale = 1.0;

    explicit ScaledFrame(double scale);
    // Separation r_i - r_j, minimum image.
    inline void separation(int i, int j, double& dx, double& dy, double& dz) const {
        const double* a = pos.data() + 3 * i;
        const double* b = pos.data() + 3 * j;
        dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        if (cell.any) {
            if (cell.axisAligned) cell.applyAxisAligned(dx, dy, dz);
            else cell.apply(dx, dy, dz);
        }
    }
};

// The rows of a full list: the neighbours of particle i are
// entry[start[i]] .. entry[start[i + 1] - 1].
struct FullListRows {
    const int* start;
    const int* entry;
};

// How a kind uses the full list: the many-body kinds let each build move
// RLIST towards a lower CPU cost per step (logged to "rlist.res") and stop
// when the rows overflow the list's room; the tight-binding forces keep the
// script's RLIST and let the room grow, as the pair kinds' list does.
struct FullListUse {
    bool tune = true;
    bool grow = false;
};

// Builds the full list of every particle within RLIST * cutoff (in the
// frame's length unit) into the shared list arrays, by testing all pairs.
void BUILDFULLLIST(bool includeSelf, double cutoff, const ScaledFrame& frame, FullListUse use = {});

// The full list a many-body routine reads. With lists on: a build when a
// pair inside the cut-off may be missing from it (CHECK_LIST_FOR_UPDATE) or
// the shared arrays hold no full list of this kind (lastBuildStep then takes
// ISTEP). With lists off: a list of its own built
// afresh, without tuning.
FullListRows MANY_BODY_LIST(bool includeSelf, double cutoff, const ScaledFrame& frame, int& lastBuildStep,
                            FullListUse use = {});

// The bond rows of the kinds whose forces are differenced (Tersoff,
// Maruyama) in BOND_START/BOND_LIST: row p takes p itself and every entry q
// of its full-list row that lies within `reach` of p along each axis and,
// with `sphere`, also in distance. Rows are 1-based; the capacity check
// stops the engine with the list's own message.
void BUILD_BOND_ROWS(const ScaledFrame& frame, const FullListRows& rows, double reach, bool sphere);

// The work of centre i of `rows` for the threads' parts, in units of one
// entry's: its terms go with the pairs of its neighbours and its search
// with its row, so the square of its row's entries (plus one, for a
// particle alone) stands for both.
long long CENTRE_WORK(const FullListRows& rows, int i);

// The parts of the particles for the threads of the many-body loops (see
// MANY_BODY_PARTS in the state): slabs across the third cell vector of about
// equal work (CENTRE_WORK), as many as PART_COUNT gives for the entries of
// the rows. A part works out the terms of its own particles as centres and
// adds what they give every particle to exact sums (particle_sums.h), so
// the parts decide which thread works on which centre, never the values.
// Made afresh after each build of `rows`.
const InteractionState::ManyBodyParts& MANY_BODY_PARTS(const FullListRows& rows, const ScaledFrame& frame);

// Adds to FORCE_* the central differences of an energy: each coordinate of
// each particle in turn is moved by +-step in the frame, `energy(i)` (in the
// frame's units, i the moved particle) evaluated at both, and the coordinate
// put back exactly.
void CENTRAL_DIFFERENCE_FORCES(ScaledFrame& frame, double step, const std::function<double(int)>& energy);

// The virial of an energy of the frame (in the frame's units) as minus its
// central differences by strain: for each component ab the positions, the
// cell vectors and the periodic images are deformed by x_a += e x_b (x_a *=
// 1 + e on the diagonal), e = +-step, and `energy` evaluated on that frame.
Virial STRAIN_DIFFERENCE_VIRIAL(const ScaledFrame& frame, double step,
                                const std::function<double(const ScaledFrame&)>& energy);

}  // namespace zuro
