/*
 * Sizes the per-particle arrays and finds where the particles of a volume begin. Growing and
 * trimming both take two stages: the store arrays are resized first and record the new capacity,
 * and the remaining arrays are then sized from that record. The arrays are 1-based, so room is
 * made for an unused element 0.
 */
#include "command/particles.h"

#include <new>

#include "command/commands.h"
#include "command/err_msg.h"
#include "command/globals.h"

namespace zuro {

namespace {

// Resizes the six store arrays to `capacity` places (plus the unused
// element 0); new velocities are zero.
void resizeStore(int capacity) {
    const size_t n = static_cast<size_t>(capacity) + 1;
    G.POSITIONS.resize(3 * n);
    G.POSITIONS.shrink_to_fit();
    for (auto* v : {&G.VEL_X, &G.VEL_Y, &G.VEL_Z}) {
        v->resize(n, 0.0);
        v->shrink_to_fit();
    }
    G.PARTICLE_TYPE.resize(n);
    G.PARTICLE_TYPE.shrink_to_fit();
    G.SELECTED.resize(n);
    G.SELECTED.shrink_to_fit();
    G.PARTICLE_CAPACITY = capacity;
}

// Existing elements keep their values and added ones start at zero.
template <typename T>
void follow(std::vector<T>& v, size_t n) {
    v.resize(n, T{});
    v.shrink_to_fit();
}

}  // namespace

void SYNC_PARTICLE_ARRAYS() {
    const size_t n = static_cast<size_t>(G.PARTICLE_CAPACITY) + 1;
    follow(G.FORCE_X, n);
    follow(G.FORCE_Y, n);
    follow(G.FORCE_Z, n);
    follow(G.PARTICLE_ENERGY, n);
    follow(G.CHARGE, n);
    follow(G.FIXED_ATOM, n);
    follow(G.LIST_DISP_X, n);
    follow(G.LIST_DISP_Y, n);
    follow(G.LIST_DISP_Z, n);
    follow(G.VOLUME_MASK, n);
    follow(G.SHOCK_KEEP_VEL, n);
}

void ALLOC(int n) {
    if (n <= G.PARTICLE_CAPACITY) return;
    int capacity;
    if (G.PARTICLE_CAPACITY == 0) {
        capacity = n > G.ALLOC_CHUNK ? n : G.ALLOC_CHUNK;
    } else {
        const int missing = n - G.PARTICLE_CAPACITY;
        // Rounds up to whole chunks: from 1000 places with a chunk of 500, a request for 1200
        // lacks 200, takes one step and gives 1500.
        const int steps = (missing + G.ALLOC_CHUNK - 1) / G.ALLOC_CHUNK;
        capacity = G.PARTICLE_CAPACITY + steps * G.ALLOC_CHUNK;
    }
    try {
        resizeStore(capacity);
    } catch (const std::bad_alloc&) {
        try {
            // The rounded size did not fit, but the exact number may.
            resizeStore(n);
        } catch (const std::bad_alloc&) {
            ERR_MSG("ALLOC: Out of memory");
        }
    }
    try {
        SYNC_PARTICLE_ARRAYS();
    } catch (const std::bad_alloc&) {
        ERR_MSG("ALLOC: Out of memory");
    }
}

void FREE_MEMORY() {
    try {
        // Drops the spare places, down to the particles present.
        resizeStore(G.N_PARTICLES);
    } catch (const std::bad_alloc&) {
        ERR_MSG("FREE_MEMORY: Can't allocate arrays");
    }
    try {
        SYNC_PARTICLE_ARRAYS();
    } catch (const std::bad_alloc&) {
        ERR_MSG("Can't allocate forces arrays");
    }
    G.MEM_FREED = true;
}

// Volumes lie one after another: with counts 10 and 20, volume 3 starts at 31.
int GET_OFFSET(int k) {
    int offset = 1;
    for (int v = 1; v < k && v <= MAX_VOLUMES; ++v) offset += G.VOL_COUNT[static_cast<size_t>(v)];
    return offset;
}

}  // namespace zuro
