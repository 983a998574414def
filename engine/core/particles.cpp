/*
 * Sizes, moves, clears and checks the per-particle arrays held in G. ALLOC and FREE_MEMORY first
 * resize the store arrays, which sets PARTICLE_CAPACITY, and then call SYNC_PARTICLE_ARRAYS, which
 * sizes the remaining arrays from that capacity and rebuilds the list `followers`. MOVE_PARTICLE
 * and CLEAR_PARTICLE walk that list, so they reach an array only once a sync has registered it.
 * Particles count from 1, so an array has one place more than the capacity.
 */
#include "core/particles.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"

namespace zuro {

namespace {

// Resizes the six store arrays to `capacity` places (plus the unused
// element 0); new velocities are zero.
void resizeStore(int capacity) {
    const size_t n = static_cast<size_t>(capacity) + 1;
    // Particle i lies at 3i to 3i+2, so capacity 2 needs 9 values: 0 to 2 unused, particle 2 at 6
    // to 8.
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
    // Set last, so a resize that throws leaves the old capacity on record even though some arrays
    // may already have changed.
    G.PARTICLE_CAPACITY = capacity;
}

// Every array that SYNC_PARTICLE_ARRAYS keeps in step with the store, with
// the number of values per particle, so that MOVE_PARTICLE moves all of them
// without a second list to keep up to date.
struct Follower {
    void* array;
    size_t stride;
    void (*move)(void* array, size_t stride, int from, int to);
    void (*clear)(void* array, size_t stride, int i);
};
// Holds the addresses of the vectors themselves, not of their elements, so entries stay valid when
// a vector reallocates.
std::vector<Follower> followers;

template <typename T>
void moveValues(void* array, size_t stride, int from, int to) {
    auto& v = *static_cast<std::vector<T>*>(array);
    const size_t f = stride * static_cast<size_t>(from), t = stride * static_cast<size_t>(to);
    // An array still waiting for its first use is empty but registered; this test skips it.
    if (f + stride > v.size() || t + stride > v.size()) return;
    for (size_t k = 0; k < stride; ++k) v[t + k] = v[f + k];
}

template <typename T>
void clearValues(void* array, size_t stride, int i) {
    auto& v = *static_cast<std::vector<T>*>(array);
    const size_t f = stride * static_cast<size_t>(i);
    if (f + stride > v.size()) return;
    for (size_t k = 0; k < stride; ++k) v[f + k] = T{};
}

// An array that only some integrators use (`whenUsed`) stays empty until
// one of them starts (USE_PARTICLE_HISTORY) and follows the store from then
// on, so a run that never needs it does not carry its memory.
template <typename T>
void follow(std::vector<T>& v, size_t n, bool whenUsed = false) {
    // An unused optional array stays empty here but is still registered below, so a later resize
    // brings it into moves and clears without another sync.
    if (!whenUsed || !v.empty()) {
        v.resize(n, T{});
        v.shrink_to_fit();
    }
    const size_t places = static_cast<size_t>(G.PARTICLE_CAPACITY) + 1;
    // The stride comes from the size asked for: n equal to places gives 1, and 3 * places would
    // give 3.
    followers.push_back({&v, n / places, &moveValues<T>, &clearValues<T>});
}

// The history arrays of the predictor-corrector and event-driven integrators.
template <class F>
void forEachHistoryArray(F&& f) {
    for (auto* v : {&G.FORCE_PREV_X, &G.FORCE_PREV_Y, &G.FORCE_PREV_Z, &G.FORCE_CUR_X, &G.FORCE_CUR_Y, &G.FORCE_CUR_Z,
                    &G.VEL_PRED_X, &G.VEL_PRED_Y, &G.VEL_PRED_Z, &G.GEAR_DERIV5_X, &G.GEAR_DERIV5_Y, &G.GEAR_DERIV5_Z})
        f(*v);
    // Called apart from the loop because it holds int, not double; the callback must therefore
    // accept both vector types.
    f(G.HS_EMIN_MARK);
}

}  // namespace

void MOVE_PARTICLE(int from, int to) {
    if (from == to) return;
    POS_X(to) = POS_X(from);
    POS_Y(to) = POS_Y(from);
    POS_Z(to) = POS_Z(from);
    G.PARTICLE_TYPE[static_cast<size_t>(to)] = G.PARTICLE_TYPE[static_cast<size_t>(from)];
    G.SELECTED[static_cast<size_t>(to)] = G.SELECTED[static_cast<size_t>(from)];
    G.VEL_X[static_cast<size_t>(to)] = G.VEL_X[static_cast<size_t>(from)];
    G.VEL_Y[static_cast<size_t>(to)] = G.VEL_Y[static_cast<size_t>(from)];
    G.VEL_Z[static_cast<size_t>(to)] = G.VEL_Z[static_cast<size_t>(from)];
    // The store arrays are not in this list, which is why they are copied one by one above.
    for (const Follower& f : followers) f.move(f.array, f.stride, from, to);
}

// Position, type and selection flag keep their old values.
void CLEAR_PARTICLE(int i) {
    G.VEL_X[static_cast<size_t>(i)] = 0.0;
    G.VEL_Y[static_cast<size_t>(i)] = 0.0;
    G.VEL_Z[static_cast<size_t>(i)] = 0.0;
    for (const Follower& f : followers) f.clear(f.array, f.stride, i);
}

void SYNC_PARTICLE_ARRAYS() {
    const size_t n = static_cast<size_t>(G.PARTICLE_CAPACITY) + 1;
    // Rebuilt from nothing at each sync, so no array is registered twice.
    followers.clear();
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
    follow(G.SHOCK_KEEP_VEL, n, true);
    follow(G.EAM_RHO, n);
    forEachHistoryArray([n](auto& v) { follow(v, n, true); });
}

void USE_PARTICLE_HISTORY() {
    const size_t n = static_cast<size_t>(G.PARTICLE_CAPACITY) + 1;
    try {
        forEachHistoryArray([n](auto& v) {
            // Only grows, so values already kept survive a second call; once non-empty, the arrays
            // are resized by later syncs.
            if (v.size() < n) v.resize(n, {});
        });
    } catch (const std::bad_alloc&) {
        ERR_MSG("ALLOC: Out of memory");
    }
}

void USE_SHOCK_PISTONS() {
    if (!G.SHOCK_KEEP_VEL.empty()) return;
    try {
        // Must come before the sync, which leaves an empty optional array empty.
        G.SHOCK_KEEP_VEL.resize(static_cast<size_t>(G.PARTICLE_CAPACITY) + 1);
        SYNC_PARTICLE_ARRAYS();
    } catch (const std::bad_alloc&) {
        ERR_MSG("ALLOC: Out of memory");
    }
}

void ALLOC(int n) {
    if (n > G.PARTICLE_LIMIT)
        ERR_MSG("ALLOC: more than " + std::to_string(G.PARTICLE_LIMIT) + " particles, the limit of this run");
    if (n <= G.PARTICLE_CAPACITY) return;
    int capacity;
    if (G.PARTICLE_CAPACITY == 0) {
        // The first allocation takes at least one chunk: with chunks of 10000, n = 500 gives 10000
        // and n = 25000 gives 25000.
        capacity = n > G.ALLOC_CHUNK ? n : G.ALLOC_CHUNK;
    } else {
        const int missing = n - G.PARTICLE_CAPACITY;
        // Rounds up to whole chunks: from 10000 to n = 25000, 15000 are missing, so 2 steps give a
        // capacity of 30000.
        const int steps = (missing + G.ALLOC_CHUNK - 1) / G.ALLOC_CHUNK;
        capacity = G.PARTICLE_CAPACITY + steps * G.ALLOC_CHUNK;
    }
    try {
        resizeStore(capacity);
    } catch (const std::bad_alloc&) {
        try {
            // The rounded-up size did not fit in memory, so exactly n places are tried before
            // giving up.
            resizeStore(n);
        } catch (const std::bad_alloc&) {
            ERR_MSG("ALLOC: Out of memory");
        }
    }
    try {
        // Has to follow resizeStore, since it reads the new PARTICLE_CAPACITY.
        SYNC_PARTICLE_ARRAYS();
    } catch (const std::bad_alloc&) {
        ERR_MSG("ALLOC: Out of memory");
    }
}

void FREE_MEMORY() {
    try {
        // With no particles the capacity becomes 0, and the next ALLOC sizes the store as a first
        // allocation.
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

int GET_OFFSET(int k) {
    int offset = 1;
    // Adds the counts of the volumes before k: counts 3 and 5 put volume 3 at 1 + 3 + 5 = 9. The
    // second bound keeps the index inside VOL_COUNT.
    for (int v = 1; v < k && v <= MAX_VOLUMES; ++v) offset += G.VOL_COUNT[static_cast<size_t>(v)];
    return offset;
}

int FIRST_LOST_PARTICLE() {
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        for (double v : {POS_X(i), POS_Y(i), POS_Z(i), G.VEL_X[k], G.VEL_Y[k], G.VEL_Z[k]})
            if (!std::isfinite(v)) return i;
    }
    // Places start at 1, so 0 cannot be mistaken for a particle.
    return 0;
}

}  // namespace zuro
