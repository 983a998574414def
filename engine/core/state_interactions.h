// The engine's shared state owned by the interactions. Every field starts at
// the value the engine has before a script is read.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/state_output.h"

namespace zuro {

// The two largest of a set of distances moved, as the skin test takes them;
// a distance that is not a number is kept apart, so it fails the test
// whatever order the distances come in.
struct LargestMoves {
    double d1 = 0.0, d2 = 0.0;
    bool notNumber = false;
    void take(double d) {
        if (d != d) notNumber = true;
        else if (!(d <= d2)) {
            if (!(d <= d1)) d2 = d1, d1 = d;
            else d2 = d;
        }
    }
    void take(const LargestMoves& o) {
        take(o.d1), take(o.d2);
        notNumber = notNumber || o.notNumber;
    }
};
// Potential kinds, shared by `POTENTIAL_KIND` and every slot's `KIND`.
enum PotentialKindCode : int {
    KIND_NONE = 0,
    KIND_MORSE = 1,
    KIND_SW = 2,
    KIND_TERSOFF = 3,
    KIND_MORSEM = 4,
    KIND_MARUYAMA = 5,
    KIND_BUCKINGHAM = 6,
    KIND_EAM = 7,
    KIND_EWALDTEST = 8,
    KIND_BKS = 9,
    KIND_ABINIT = 10,
    KIND_SIESTA = 11,
    KIND_GAUSSIAN = 12,
    KIND_LJ = 14,
    KIND_RGL = 15,
    KIND_MORSE_SHIFT = 16,
};

// The points of a table (0-based), which kernels may turn into lookup
// records or sum grids and keep while the table stays the same. Only
// change() gives write access, and it gives the table a serial number no
// other content has had in this process: what a kernel made of a table
// holds for as long as the table carries the serial it was made at. A copy
// carries the serial with the points; a table moved from is empty again,
// with serial 0 (the serial of every table never changed).
class TablePoints {
public:
    TablePoints() = default;
    TablePoints(const TablePoints&) = default;
    TablePoints& operator=(const TablePoints&) = default;
    TablePoints(TablePoints&& o) noexcept : points_(std::move(o.points_)), serial_(o.serial_) { o.forget(); }
    TablePoints& operator=(TablePoints&& o) noexcept {
        if (this != &o) points_ = std::move(o.points_), serial_ = o.serial_, o.forget();
        return *this;
    }

    // The points to write (any use of them counts as a change).
    std::vector<double>& change() {
        static std::atomic<uint64_t> lastSerial{0};
        serial_ = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
        return points_;
    }
    uint64_t serial() const { return serial_; }

    const std::vector<double>& points() const { return points_; }
    const double* data() const { return points_.data(); }
    size_t size() const { return points_.size(); }
    bool empty() const { return points_.empty(); }
    double operator[](size_t k) const { return points_[k]; }
    std::vector<double>::const_iterator begin() const { return points_.begin(); }
    std::vector<double>::const_iterator end() const { return points_.end(); }

private:
    void forget() {
        points_.clear();
        serial_ = 0;
    }
    std::vector<double> points_;
    uint64_t serial_ = 0;
};

// The parameters of one unordered pair of types. P1..P5, R_MIN and R_MAX of
// a table still to be generated are as written (eV, Å); a table read or
// generated holds internal units.
struct PairSlot {
    int KIND = 0;
    int N_POINTS = 0;
    bool TABULATED = false;
    bool GENERATED = false;
    TablePoints DUDR_TAB;  // N_POINTS values
    TablePoints pot_tab;   // N_POINTS values
    double RC_SQ = 0.0;
    double P1 = 0.0, P2 = 0.0, P3 = 0.0, P4 = 0.0, P5 = 0.0;
    double R_STEP = 0.0;
    double R_MIN = 0.0, R_MAX = 0.0;
    std::string TABLE_FILE;  // the table file a "poten" line named for this pair
};

// An equally spaced table of the embedded-atom method (density of a type,
// or embedding energy of a type).
struct EamTable {
    double first = 0.0, last = 0.0, step = 0.0;
    int n = 0;
    TablePoints values;
    TablePoints derivatives;
};

// What the fast many-body kernels keep from one evaluation to the next (their
// buffers of pairs, bonds and per-particle values, and the embedded-atom
// pair energy of the last report step), each part made by its kernel on first
// use. Dropped with the rest of the state by SET_DEFAULTS, so a new job starts
// with nothing kept. Each part is of a type its kernel defines, in the
// instruction-set copy that runs (kernel_levels.h), so the slots do not name
// it: the one kernel that uses a slot makes and reads it.
struct KernelWorkspace {
    std::shared_ptr<void> eam, rgl, stillingerWeber, tersoff, maruyama, periodicPairs, pairList, listPartTimes;

    // The part `slot` holds, of type T, made on first use.
    template <class T>
    static T& of(std::shared_ptr<void>& slot) {
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }
};

struct InteractionState {
    // --- Pair potentials.
    std::array<PairSlot, 11> PAIR_POT{};  // slots 1..10, element 0 unused
    int TERSOFF_SUBTYPE = 0;
    std::array<EamTable, 5> eam_dens{};  // types 1..4
    std::array<EamTable, 5> tot_dens{};  // types 1..4
    std::vector<double> EAM_RHO;         // 1-based, follows the particle count
    std::string EAM_FILE;                // the table file of the last "eam" line

    // --- Coulomb options.
    bool EWALD_ON = false;
    double EWALD_RCUT = 0.0, EWALD_ALPHA = 0.0;
    std::array<int, 3> EWALD_KMAX{};  // as given; 0: derived from the box at every set-up
    // Wave vectors of the Ewald sum, built by its set-up (0-based, EWALD_NK each).
    int EWALD_NK = 0;
    std::array<int, 3> EWALD_KUSED{};  // limits of the wave-vector indices in use
    std::vector<std::array<double, 3>> EWALD_KVEC;
    std::vector<double> EWALD_KFACTOR, EWALD_COS_SUM, EWALD_SIN_SUM;
    double EWALD_VOLUME = 0.0;
    // The wave vectors as whole multiples of the box's three reciprocal
    // vectors, grouped into runs along the third index, so the phases of a
    // particle come from three small tables of powers instead of a sine and
    // cosine per wave vector. Empty while the wave vectors (read from a state
    // file) are no such multiples of the box as it is.
    struct WaveRuns {
        std::array<std::array<double, 3>, 3> basis{};  // reciprocal vectors of the periodic box
        std::array<int, 3> reach{};                    // largest |index| along each
        struct Run {
            int n1, n2, n3first;  // indices of the first vector
            int first, count;     // its number and the run's length
            int padded;           // where the run starts in the padded arrays
        };
        std::vector<Run> runs;
        int madeFor = -1;  // the number of wave vectors looked at (-1: none yet)
        // Each run padded to whole lanes (pads carry a factor of 0): the
        // Ewald factors and the structure factors of the last sum.
        std::vector<double> factor, cosSum, sinSum;
        std::vector<double> places;  // 0, 1, 2, ... as long as the longest padded run
        // Powers exp(i n g.r) of the particles, n = -reach..reach along each
        // vector (along the third one on to reach + LANES, for the pads).
        std::vector<double> powerRe[3], powerIm[3];
        // Those along the first two vectors index by index, each index's
        // powers of every particle side by side.
        std::vector<double> columnRe[2], columnIm[2];
    } EWALD_RUNS;
    bool DIRECT_COULOMB = false;
    bool QEQ_ON = false;
    int QEQ_PERIOD = 0;
    double COULOMB_RC_SQ = 0.0;
    bool EAM_ON = false;
    bool MORSE_TABLE_ON = false;
    bool NUMERIC_FORCES = false;
    double DERIVE_STEP = 0.0;

    // --- Neighbour lists.
    bool LIST_ON = false;
    bool LIST_REBUILD = true;
    std::vector<double> LIST_DISP_X, LIST_DISP_Y, LIST_DISP_Z;  // 1-based
    // The largest of them, when the integrator took them as it moved the
    // particles (KNOW_LIST_MOVES).
    std::optional<LargestMoves> LIST_KNOWN_MOVES;
    // Set by an integrator that has set the forces on particles 1..N to zero
    // in its own pass over them, after their last use: the next
    // GLOBAL_FORCES then leaves out its own pass (and clears the flag).
    bool FORCES_CLEARED = false;
    double RLIST = 1.1;
    int LIST_ROOM_PER_PARTICLE = 200;
    double RLIST_MIN = 0.01, RLIST_MAX = 0.01;
    // The rows of the list: the neighbours of i are NEIGHBOUR_LIST[LIST_START[i]]
    // .. NEIGHBOUR_LIST[LIST_START[i + 1] - 1] (1-based), in increasing order.
    // The entries are left uninitialised until a build writes them, so room
    // reserved for the list costs no memory until it is used.
    std::vector<int> LIST_START;
    std::unique_ptr<int[]> NEIGHBOUR_LIST;  // LIST_CAPACITY + 2 + LANE_PADDING entries, element 0 unused
    int LIST_CAPACITY = 0;
    // Parts of the particles that the threads work on in the list loops:
    // part t holds particles LIST_PARTS[t] .. LIST_PARTS[t + 1] - 1.
    std::vector<int> LIST_PARTS;
    // Working memory of the list builds: the positions folded into the
    // periodic box (x, y, z as three rows of N + 1 + LANES values, in the
    // order of the cells).
    std::vector<double> LIST_SCRATCH;
    int LIST_BUILD_COUNT = 0;
    // Moves on each time the rows of the list may have changed: what a
    // kernel derives from the rows alone it keeps while this stays.
    long long LIST_ROWS_SERIAL = 0;
    // Builds of the embedded-atom list routines (all pairs, cell method),
    // counted apart from the pair kinds' builds; they only number the
    // console lines.
    int EAM_LIST_BUILD_COUNT = 0;
    int EAM_CELL_BUILD_COUNT = 0;
    int LIST_BUILT_FOR = -1;  // particle count of the last build, -1 before the first
    // Pairs inside their cut-off found by the last list pair-force evaluation.
    int LINK_COUNT = 0;
    // Room for rows, left uninitialised.
    struct RowBuffer {
        std::unique_ptr<int[]> data;
        size_t room = 0;
    };
    // Cell grid of the list build: cells per direction, the particles sorted
    // by cell (cell c holds CELL_ORDER[CELL_START[c]] .. CELL_ORDER[CELL_START[c + 1] - 1],
    // in increasing order) and each particle's cell and place in that order.
    // Kept from one build to the next.
    struct CellGrid {
        std::array<int, 3> count{};
        std::vector<int> CELL_START, CELL_OF, SLOT_OF, CELL_ORDER, fill;
        std::vector<int> rowCount;  // partners above each particle
        // Up to this many particles a build finds the rows in one sweep,
        // each block of particles writing them into a buffer of its own
        // (blockRows, in the order of the cells), and then copies them into
        // place. The buffers hold the list a second time (about 5 MB for
        // 32,000 LJ atoms), so larger systems write the rows in place: on
        // one thread, with particles numbered along the cells, each row
        // straight after the one before; otherwise after a sweep that counts
        // the partners. Their peak memory stays that of one list.
        int oneSweepLimit = 100000;
        std::vector<RowBuffer> blockRows;
    } CELL_GRID;

    // --- Full lists of the many-body kinds (every pair stands in both rows).
    // Tuning of RLIST by the full-list builds, kept for the whole process.
    struct RlistTuning {
        int builds = 0;
        double cpuMark = 0.0;   // CPU seconds at the last move
        double stepMark = 0.0;  // ISTEP at the last move
        double prevCost = 0.0;  // CPU seconds per step measured at the last move
        double prevFactor = 0.0;  // RLIST before the last move
        uint64_t random = 0x2545F4914F6CDD1DULL;  // source of the move sizes
        FilePtr file;  // "rlist.res", open from the first build on
    } RLIST_TUNING;
    // What the shared list arrays hold after a full-list build: the particle
    // count (-1: no full list), the cut-off, the length scale of the
    // positions and whether each particle stands in its own row.
    struct FullListStamp {
        int n = -1;
        double cutoff = 0.0, scale = 0.0;
        bool includeSelf = false;
    } FULL_LIST_STAMP;
    // The full list of Tersoff, Maruyama and RGL when neighbour lists are off,
    // built afresh at every evaluation.
    std::vector<int> OWN_LIST_START, OWN_LIST;
    // The particles cut into parts for the threads of the many-body loops,
    // made from the full list and its positions, kept until the list is
    // built again (count 0: to be made). Part t holds the particles with
    // partOf t; it works out the terms of the centres
    // centres[centreStart[t]] .. centres[centreStart[t + 1] - 1] (increasing):
    // its own particles and every partner in their rows.
    struct ManyBodyParts {
        int count = 0;
        int n = -1;
        std::vector<int> partOf;
        std::vector<int> centreStart, centres;
    } MANY_BODY_PARTS;
    // Step of the last full-list build of each many-body kind.
    int SW_LIST_STEP = 0, TERSOFF_LIST_STEP = 0, MARUYAMA_LIST_STEP = 0, RGL_LIST_STEP = 0;
    // The numbers of "watanabe.dat" as the engine read them last: a file
    // that vanishes after that (during a run or between runs) leaves them in
    // use rather than the published ones. Said on the console once.
    std::optional<std::array<double, 34>> WATANABE_NUMBERS;
    bool WATANABE_GONE_SAID = false;
    // Bond list of Tersoff and Maruyama: the particles near enough to
    // particle p to feel its displacement (p itself included) are
    // BOND_LIST[BOND_START[p]] .. BOND_LIST[BOND_START[p + 1] - 1] (1-based).
    std::vector<int> BOND_START, BOND_LIST;

    // --- Force entry.
    double FORCE_ENERGY = 0.0;
    // eV/Å times this is an internal force; set by the run set-up.
    double FORCE_SCALE = 0.0;
    // Virial sums xx, yy, zz, xy, yz, zx; element 0 the whole system, 1..20 the volumes.
    std::array<std::array<double, 21>, 6> STRESS_SUM{};
    std::array<std::vector<double>, 3> PARTICLE_STRESS{};  // allocated by the run set-up
    bool CLAMP_MODE = false;  // pressure clamp on: the stress sums are rebuilt every evaluation
    // A report written outside the rhythm of the step loop (the first one of
    // a run, the one of an integrator's start) asks its force evaluation for
    // the stress sums whatever the step number says.
    bool STRESS_FOR_REPORT = false;
    // Periodic driving forces of "force_atom": pairs 1..count.
    struct ForceAtomPairs {
        int count = 0;
        std::array<int, 11> first{};
        std::array<int, 11> second{};
        double F0 = 0.0;
        double omega = 0.0;
    } FORCE_ATOM_PAIRS;
    double FORCE_DRIVE = 0.0;

    // --- Box geometry.
    int FIRST_DUMMY = 0;  // next dummy atom still to be launched, 0 when none
    std::array<double, 3> BOX_EDGE{};  // current edge of an open direction (run set-up)

    // --- Morse walls: 1 lower a, 3 upper a, 4 lower b, 2 upper b, 5 lower c, 6 upper c.
    std::array<double, 7> WALL_POS{};  // 1..6, oblique distance from the origin
    // Depth D (eV), equilibrium distance r0 (Å), steepness alpha (1/Å).
    std::array<double, 3> WALL_MORSE{};
    double WALL_CUTOFF = 0.0;
    std::array<double, 3> WALL_GAP0{};  // wall gaps a, b, c when the walls were placed

    // --- What the many-body kernels keep between evaluations.
    KernelWorkspace KERNEL_WORKSPACE;
};

}  // namespace zuro
