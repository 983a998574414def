#include "interactions/full_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/checked_writes.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/strings.h"
#include "core/threads.h"
#include "core/timers.h"
#include "interactions/neighbour_list.h"
#include "interactions/work_parts.h"

namespace zuro {

namespace {

const char* const RLIST_FILE = "rlist.res";

// Uniform number in (0, 1) for the size of a tuning move. Kept apart from
// the engine's own random source, so that velocities drawn later in a script
// do not depend on how often the list was tuned.
double tuningUniform() {
    uint64_t& x = G.RLIST_TUNING.random;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    const uint64_t bits = (x * 0x2545F4914F6CDD1DULL) >> 11;
    return (static_cast<double>(bits) + 0.5) * 0x1.0p-53;
}

double moveSize() { return G.RLIST_MIN + tuningUniform() * (G.RLIST_MAX - G.RLIST_MIN); }

// CPU seconds per time step since the last move; no step since then (as
// with several builds inside one step of a minimisation) costs infinitely.
double costPerStep(double cpuSeconds) {
    const double steps = G.ISTEP - G.RLIST_TUNING.stepMark;
    if (!(steps > 0.0)) return std::numeric_limits<double>::infinity();
    return cpuSeconds / steps;
}

void openRlistFile() {
    auto& t = G.RLIST_TUNING;
    t.file.reset(std::fopen(RLIST_FILE, "w"));
    if (!t.file) ERR_MSG("Can't open file: " + PAD80(RLIST_FILE));
    // Results in picoseconds get the "TIME(ps)" form of the header.
    const bool ps = G.TIME_UNIT != 1.0;
    const std::string header = std::string("      JT") + (ps ? "       TIME(ps) part/sec" : "       TIME    part/sec") +
                               "        rlist     rListNew  nlist/N        flist";
    PUT_LINE(t.file.get(), header);
    FLUSH_OUTPUT(t.file.get());
}

// Moves RLIST by the cost of the steps since the last move. Returns the CPU
// seconds since that move (0 for the first two builds).
double tuneListFactor() {
    auto& t = G.RLIST_TUNING;
    const double now = CPU_TIME();
    if (t.builds == 0) {
        t.prevFactor = G.RLIST;
        openRlistFile();
        t.stepMark = G.ISTEP;
        t.cpuMark = CPU_TIME();
        return 0.0;
    }
    if (t.builds == 1) {
        t.prevCost = costPerStep(now - t.cpuMark);
        G.RLIST += G.RLIST_MIN;
        t.stepMark = G.ISTEP;
        t.cpuMark = CPU_TIME();
        return 0.0;
    }
    const double gap = now - t.cpuMark;
    // Less than a CPU second is too little to measure a cost on.
    if (gap < 1.0) return gap;
    const double cost = costPerStep(gap);
    const double cur = G.RLIST, prev = t.prevFactor;
    double next;
    if (cost > t.prevCost) {
        // The last move made things worse: step back past where it started.
        next = prev < cur ? prev - moveSize() : prev > cur ? prev + moveSize() : prev + G.RLIST_MIN;
    } else if (cost < t.prevCost) {
        // The last move helped: go on in the same direction.
        next = prev < cur ? cur + moveSize() : prev > cur ? cur - moveSize() : cur + G.RLIST_MIN;
    } else {
        next = (prev + cur) / 2.0;
    }
    t.prevFactor = cur;
    t.prevCost = cost;
    if (next < 1.0) next = 1.0 + G.RLIST_MIN;
    G.RLIST = next;
    t.stepMark = G.ISTEP;
    t.cpuMark = CPU_TIME();
    return gap;
}

void reportMove(int count) {
    auto& t = G.RLIST_TUNING;
    const int n = G.N_PARTICLES;
    const double rate = n / t.prevCost;
    CONSOLE_LINE(FreeLine().f64(rate).text(" = ").f64(t.prevFactor).f64(G.RLIST).text("**"));
    const float perParticle = n > 0 ? static_cast<float>(count) / static_cast<float>(n) : 0.0f;
    const std::string row = fmtI(8, G.ISTEP) + fmtF(11, 3, G.SIM_TIME * G.TIME_UNIT) + fmtF(10, 1, rate) +
                            fmtF(13, 5, t.prevFactor) + fmtF(13, 5, G.RLIST) + fmtF(9, 1, perParticle) +
                            fmtF(13, 5, t.prevCost);
    if (!t.file) return;
    PUT_LINE(t.file.get(), row);
    FLUSH_OUTPUT(t.file.get());
}

// Rows of every particle j (in increasing order) within the squared radius
// rl2 of particle i, i itself only when includeSelf is set; store(count, j)
// keeps entry number `count`. start must hold N + 2 entries.
template <class Store>
int fillRows(bool includeSelf, double rl2, const ScaledFrame& f, int* start, Store&& store) {
    const int n = G.N_PARTICLES;
    int count = 0;
    for (int i = 1; i <= n; ++i) {
        start[i] = count + 1;
        for (int j = 1; j <= n; ++j) {
            if (j == i && !includeSelf) continue;
            double dx, dy, dz;
            f.separation(i, j, dx, dy, dz);
            if (dx * dx + dy * dy + dz * dz < rl2) store(++count, j);
        }
    }
    start[n + 1] = count + 1;
    return count;
}

bool holdsFullList(bool includeSelf, double cutoff, double scale) {
    const auto& s = G.FULL_LIST_STAMP;
    // A half list built since has set LIST_BUILT_FOR to its particle count.
    return s.n == G.N_PARTICLES && G.LIST_BUILT_FOR == -1 && s.cutoff == cutoff && s.scale == scale &&
           s.includeSelf == includeSelf && G.NEIGHBOUR_LIST && G.LIST_START.size() >= static_cast<size_t>(s.n) + 2;
}

}  // namespace

ScaledFrame::ScaledFrame(double s) : cell(MinimumImage::fromState()), scale(s) {
    const size_t values = 3 * (static_cast<size_t>(G.N_PARTICLES) + 1);
    pos.resize(values);
    for (size_t k = 3; k < values; ++k) pos[k] = G.POSITIONS[k] * s;
    for (int k = 0; k < 3; ++k) {
        cell.L[k] *= s;
        cell.half[k] = cell.L[k] / 2.0;
    }
}

void BUILDFULLLIST(bool includeSelf, double cutoff, const ScaledFrame& frame, FullListUse use) {
    const bool tune = use.tune;
    const double gap = tune ? tuneListFactor() : 0.0;
    const double rl = G.RLIST * cutoff;
    const double rl2 = rl * rl;

    const int n = G.N_PARTICLES;
    if (!G.NEIGHBOUR_LIST || G.LIST_START.size() < static_cast<size_t>(n) + 2) PREPARE_NEIGHBOUR_LIST();
    for (auto* d : {&G.LIST_DISP_X, &G.LIST_DISP_Y, &G.LIST_DISP_Z}) std::fill(d->begin(), d->end(), 0.0);
    if (tune) G.RLIST_TUNING.builds += 1;

    auto tooSmall = [](long long k) {
        CONSOLE_LINE(FreeLine().text(" BuildFullList : nlist, rlist = ").i32(k).f64(G.RLIST));
        ERR_MSG(" BuildFullList : List too small");
    };
    // A large system is searched on the cell grid, which finds the same rows.
    int count = 0;
    const bool onCells =
        FULL_ROWS_ON_CELLS(includeSelf, frame.pos.data(), frame.cell, rl, G.LIST_START.data(), [&](long long entries) {
            if (entries > G.LIST_CAPACITY) {
                if (!use.grow) tooSmall(static_cast<long long>(G.LIST_CAPACITY) + 1);
                GROW_NEIGHBOUR_LIST(entries);
            }
            count = static_cast<int>(entries);
            return G.NEIGHBOUR_LIST.get();
        });
    // Testing all pairs: with room to grow, rows that overflow are counted
    // to the end and filled again in room for all of them.
    for (bool again = !onCells; again;) {
        int* list = G.NEIGHBOUR_LIST.get();
        const int capacity = G.LIST_CAPACITY;
        count = fillRows(includeSelf, rl2, frame, G.LIST_START.data(), [&](int k, int j) {
            if (k > capacity && !use.grow) tooSmall(k);
            if (k <= capacity) list[k] = j;
        });
        again = count > capacity;
        if (again) GROW_NEIGHBOUR_LIST(count);
    }
    // The arrays no longer hold the half list of the pair kinds.
    G.LIST_BUILT_FOR = -1;
    G.MANY_BODY_PARTS.count = 0;
    G.FULL_LIST_STAMP = {n, cutoff, frame.scale, includeSelf};

    if (tune && G.RLIST_TUNING.builds > 2 && gap > 1.0) reportMove(count);
}

FullListRows MANY_BODY_LIST(bool includeSelf, double cutoff, const ScaledFrame& frame, int& lastBuildStep,
                            FullListUse use) {
    if (G.LIST_ON) {
        // The skin is measured against the kind's own cut-off: the list
        // reaches RLIST times that cut-off, whatever the pair cut-offs are.
        CHECK_LIST_FOR_UPDATE(cutoff / frame.scale, holdsFullList(includeSelf, cutoff, frame.scale));
        if (G.LIST_REBUILD) {
            BUILDFULLLIST(includeSelf, cutoff, frame, use);
            lastBuildStep = G.ISTEP;
        }
        return {G.LIST_START.data(), G.NEIGHBOUR_LIST.get()};
    }
    // Without lists: every partner within a tenth beyond the cut-off, so the
    // small trial moves of the numerical forces find all of them.
    const double rl = 1.1 * cutoff;
    G.MANY_BODY_PARTS.count = 0;
    auto& own = G.OWN_LIST;
    own.assign(1, 0);
    G.OWN_LIST_START.assign(static_cast<size_t>(G.N_PARTICLES) + 2, 1);
    const bool onCells =
        FULL_ROWS_ON_CELLS(includeSelf, frame.pos.data(), frame.cell, rl, G.OWN_LIST_START.data(), [&](long long entries) {
            own.resize(static_cast<size_t>(entries) + 1);
            return own.data();
        });
    if (!onCells) fillRows(includeSelf, rl * rl, frame, G.OWN_LIST_START.data(), [&](int, int j) { own.push_back(j); });
    return {G.OWN_LIST_START.data(), own.data()};
}

long long CENTRE_WORK(const FullListRows& rows, int i) {
    const long long entries = rows.start[i + 1] - rows.start[i];
    return (entries + 1) * (entries + 1);
}

namespace {

// Part of each particle: slabs across the third cell vector, of about equal
// work (positions binned along it, the bins taken in order, each particle's
// work CENTRE_WORK of its row).
void cutIntoSlabs(InteractionState::ManyBodyParts& P, const FullListRows& rows, const ScaledFrame& frame) {
    const int n = G.N_PARTICLES;
    const MinimumImage& cell = frame.cell;
    const double* inv = cell.inv;
    const bool wrap = cell.periodic[2] && cell.L[2] > 0.0;
    std::vector<double> key(static_cast<size_t>(n) + 1);
    double lo = 0.0, hi = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double* r = frame.pos.data() + 3 * i;
        double s = inv[6] * r[0] + inv[7] * r[1] + inv[8] * r[2];
        if (wrap) s -= std::floor(s / cell.L[2]) * cell.L[2];
        if (!std::isfinite(s)) s = 0.0;
        key[static_cast<size_t>(i)] = s;
        if (i == 1 || s < lo) lo = s;
        if (i == 1 || s > hi) hi = s;
    }
    const int bins = 64 * P.count;
    const double scale = hi > lo ? bins / (hi - lo) : 0.0;
    std::vector<int> bin(static_cast<size_t>(n) + 1), first(static_cast<size_t>(bins) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        const int b = std::clamp(static_cast<int>((key[static_cast<size_t>(i)] - lo) * scale), 0, bins - 1);
        bin[static_cast<size_t>(i)] = b;
        ++first[static_cast<size_t>(b) + 1];
    }
    for (int b = 0; b < bins; ++b) first[static_cast<size_t>(b) + 1] += first[static_cast<size_t>(b)];
    // The particles in the order of the bins, and the work before each.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) order[static_cast<size_t>(first[static_cast<size_t>(bin[static_cast<size_t>(i)])]++)] = i;
    std::vector<double> before(static_cast<size_t>(n) + 1, 0.0);
    for (int k = 0; k < n; ++k)
        before[static_cast<size_t>(k) + 1] = before[static_cast<size_t>(k)] + CENTRE_WORK(rows, order[static_cast<size_t>(k)]);
    std::vector<int> bounds;
    CUT_BY_WORK(0, n - 1, P.count, [&](int k) { return before[static_cast<size_t>(k)]; }, bounds);
    for (int t = 0; t + 1 < static_cast<int>(bounds.size()); ++t)
        for (int k = bounds[static_cast<size_t>(t)]; k < bounds[static_cast<size_t>(t) + 1]; ++k)
            P.partOf[static_cast<size_t>(order[static_cast<size_t>(k)])] = t;
}

// The centres of each part: its particles, in increasing order.
void centresOfParts(InteractionState::ManyBodyParts& P) {
    const int n = G.N_PARTICLES;
    P.centreStart.assign(static_cast<size_t>(P.count) + 1, 0);
    for (int i = 1; i <= n; ++i) ++P.centreStart[static_cast<size_t>(P.partOf[static_cast<size_t>(i)]) + 1];
    for (int t = 0; t < P.count; ++t) P.centreStart[static_cast<size_t>(t) + 1] += P.centreStart[static_cast<size_t>(t)];
    P.centres.resize(static_cast<size_t>(n));
    std::vector<int> next(P.centreStart.begin(), P.centreStart.end() - 1);
    for (int i = 1; i <= n; ++i) P.centres[static_cast<size_t>(next[static_cast<size_t>(P.partOf[static_cast<size_t>(i)])]++)] = i;
}

}  // namespace

const InteractionState::ManyBodyParts& MANY_BODY_PARTS(const FullListRows& rows, const ScaledFrame& frame) {
    auto& P = G.MANY_BODY_PARTS;
    const int n = G.N_PARTICLES;
    const double entries = n >= 1 ? static_cast<double>(rows.start[n + 1] - rows.start[1]) / n : 0.0;
    const int count = PART_COUNT(n, (entries + 1.0) * MANY_BODY_ENTRY_SECONDS);
    if (P.count == count && P.n == n) return P;
    P.count = count;
    P.n = n;
    P.partOf.assign(static_cast<size_t>(n) + 1, 0);
    if (count > 1) {
        cutIntoSlabs(P, rows, frame);
        centresOfParts(P);
    } else {
        P.centres.resize(static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i) P.centres[static_cast<size_t>(i) - 1] = i;
        P.centreStart = {0, n};
    }
    return P;
}

void CENTRAL_DIFFERENCE_FORCES(ScaledFrame& frame, double step, const std::function<double(int)>& energy) {
    const double toInternal = G.LENGTH_UNIT / G.ENERGY_UNIT;
    double* force[3] = {G.FORCE_X.data(), G.FORCE_Y.data(), G.FORCE_Z.data()};
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        for (int a = 0; a < 3; ++a) {
            double& x = frame.pos[3 * static_cast<size_t>(i) + static_cast<size_t>(a)];
            const double u = x;
            x = u + step;
            const double plus = energy(i);
            x = u - step;
            const double minus = energy(i);
            force[a][i] -= toInternal * (plus - minus) / (2.0 * step);
            x = u;
        }
    }
}

namespace {

// `to` := `from` deformed by x_a += e x_b (x_a *= 1 + e when a = b). The
// fractional coordinates stay as they were: the inverse of the cell becomes
// CELL_INV times the inverse deformation.
void strainFrame(const ScaledFrame& from, int a, int b, double e, ScaledFrame& to) {
    to = from;
    const bool diagonal = a == b;
    for (size_t k = 3; k < to.pos.size(); k += 3) {
        double* x = to.pos.data() + k;
        x[a] = diagonal ? x[a] * (1.0 + e) : x[a] + e * x[b];
    }
    MinimumImage& m = to.cell;
    for (double* v : {m.a, m.b, m.c}) v[a] = diagonal ? v[a] * (1.0 + e) : v[a] + e * v[b];
    for (int row = 0; row < 3; ++row) {
        double* r = m.inv + 3 * row;
        if (diagonal) r[a] /= 1.0 + e;
        else r[b] -= e * r[a];
    }
    m.axisAligned = m.a[1] == 0.0 && m.a[2] == 0.0 && m.b[0] == 0.0 && m.b[2] == 0.0 && m.c[0] == 0.0 &&
                    m.c[1] == 0.0;
}

}  // namespace

Virial STRAIN_DIFFERENCE_VIRIAL(const ScaledFrame& frame, double step,
                                const std::function<double(const ScaledFrame&)>& energy) {
    // xx, yy, zz, xy, yz, zx
    const int first[6] = {0, 1, 2, 0, 1, 2}, second[6] = {0, 1, 2, 1, 2, 0};
    double w[6];
    ScaledFrame strained = frame;
    for (int c = 0; c < 6; ++c) {
        strainFrame(frame, first[c], second[c], step, strained);
        const double plus = energy(strained);
        strainFrame(frame, first[c], second[c], -step, strained);
        const double minus = energy(strained);
        w[c] = -(plus - minus) / (2.0 * step);
    }
    Virial v;
    v.xx = w[0], v.yy = w[1], v.zz = w[2], v.xy = w[3], v.yz = w[4], v.zx = w[5];
    return v;
}

void BUILD_BOND_ROWS(const ScaledFrame& frame, const FullListRows& rows, double reach, bool sphere) {
    const int n = G.N_PARTICLES;
    auto& start = G.BOND_START;
    auto& list = G.BOND_LIST;
    start.assign(static_cast<size_t>(n) + 2, 0);
    list.assign(1, 0);
    for (int p = 1; p <= n; ++p) {
        start[static_cast<size_t>(p)] = static_cast<int>(list.size());
        for (int e = rows.start[p]; e < rows.start[p + 1]; ++e) {
            const int q = rows.entry[e];
            if (q != p) {
                double dx, dy, dz;
                frame.separation(p, q, dx, dy, dz);
                if (std::fabs(dx) > reach || std::fabs(dy) > reach || std::fabs(dz) > reach) continue;
                if (sphere && dx * dx + dy * dy + dz * dz > reach * reach) continue;
            }
            if (static_cast<long long>(list.size()) > G.BOND_LIST_CAPACITY) ERR_MSG("(N_BondNeighbors > MaxBondNeighbor) ");
            list.push_back(q);
        }
    }
    start[static_cast<size_t>(n) + 1] = static_cast<int>(list.size());
}

}  // namespace zuro
