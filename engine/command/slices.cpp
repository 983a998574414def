/*
 * Splits the particles into contiguous slices, one per process, and derives this process's own
 * range from the tables. Counts must be filled before offsets, and both before the coordinate
 * tables, which are three times as large.
 */
#include "command/slices.h"

#include "command/globals.h"

namespace zuro {

void FIRST_PARAL_INIT() {
    const size_t procs = static_cast<size_t>(G.N_PROCS);
    if (G.SLICE_OFFSET.empty()) {
        G.SLICE_OFFSET.assign(procs + 2, 0);
        G.SLICE_COUNT.assign(procs + 1, 0);
        G.SLICE_COORD_OFFSET.assign(procs + 2, 0);
        G.SLICE_COORD_COUNT.assign(procs + 1, 0);
    }
    // The first `extra` slices take one particle more: 10 particles on 3 processes give counts 4,
    // 3, 3 and offsets 0, 4, 7, 10.
    const int q = G.N_PARTICLES / G.N_PROCS;
    const int extra = G.N_PARTICLES - q * G.N_PROCS;
    for (size_t p = 1; p <= procs; ++p) G.SLICE_COUNT[p] = q + (static_cast<int>(p) <= extra ? 1 : 0);
    G.SLICE_OFFSET[1] = 0;
    for (size_t p = 1; p <= procs; ++p) G.SLICE_OFFSET[p + 1] = G.SLICE_OFFSET[p] + G.SLICE_COUNT[p];
    // PROC_RANK counts from 0, the tables from 1.
    const size_t r = static_cast<size_t>(G.PROC_RANK) + 1;
    G.LOCAL_COUNT = G.SLICE_COUNT[r];
    G.LOCAL_FIRST = G.SLICE_OFFSET[r] + 1;
    G.LOCAL_LAST = G.LOCAL_FIRST + G.LOCAL_COUNT - 1;
    for (size_t p = 1; p <= procs; ++p) G.SLICE_COORD_COUNT[p] = 3 * G.SLICE_COUNT[p];
    for (size_t p = 1; p <= procs + 1; ++p) G.SLICE_COORD_OFFSET[p] = 3 * G.SLICE_OFFSET[p];
    if (G.N_PROCS > 1) {
        PARAL_COORD_EXCHANGE();
        PARAL_VELOSITY_EXCHANGE();
    }
}

void PARAL_COORD_EXCHANGE() {}

void PARAL_VELOSITY_EXCHANGE() {}

void PRIORITY() {}

}  // namespace zuro
