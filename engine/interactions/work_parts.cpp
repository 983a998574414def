#include "interactions/work_parts.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "interactions/box_geometry.h"

namespace zuro {

void CUT_BY_WORK(int first, int last, int count, FunctionRef<double(int)> before, std::vector<int>& bounds) {
    count = std::max(1, std::min(count, last - first + 1));
    bounds.assign(static_cast<size_t>(count) + 1, first);
    bounds[static_cast<size_t>(count)] = last + 1;
    const double origin = before(first), total = before(last + 1) - origin;
    for (int t = 1; t < count; ++t) {
        const double share = origin + total * t / count;
        // The first item at or after the share, leaving at least one item to
        // each part on both sides.
        int lo = bounds[static_cast<size_t>(t) - 1] + 1, hi = last - (count - t) + 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (before(mid) < share) lo = mid + 1;
            else hi = mid;
        }
        bounds[static_cast<size_t>(t)] = lo;
    }
}

int LIST_PART_COUNT(int n) {
    // The entries of a half row, about: half the particles within the list
    // radius at the density of a periodic box. A box open along some
    // direction has no volume to tell: there a particle is taken to have the
    // half row of a dense liquid.
    const MinimumImage m = MinimumImage::fromState();
    double entries = 32.0;
    if (m.periodic[0] && m.periodic[1] && m.periodic[2]) {
        const double det = m.a[0] * (m.b[1] * m.c[2] - m.b[2] * m.c[1]) - m.a[1] * (m.b[0] * m.c[2] - m.b[2] * m.c[0]) +
                           m.a[2] * (m.b[0] * m.c[1] - m.b[1] * m.c[0]);
        const double volume = std::fabs(det) * m.L[0] * m.L[1] * m.L[2];
        const double rl = LIST_RADIUS();
        if (volume > 0.0) entries = std::min(0.5 * n, 2.0 * M_PI / 3.0 * rl * rl * rl * n / volume);
    }
    return PART_COUNT(n, (entries + 1.0) * ENTRY_SECONDS);
}

namespace {

// The work of a row besides its entries (setting it up, adding its sums to
// its particle), in entries: a force pass takes about as long for a row as
// for ten of its entries.
constexpr long long ROW_WORK = 10;

}  // namespace

void CUT_LIST_PARTS(bool rows) {
    ++G.LIST_ROWS_SERIAL;
    const int n = G.N_PARTICLES;
    const Parts p{1, n, LIST_PART_COUNT(n)};
    std::vector<int>& parts = G.LIST_PARTS;
    ListPartTimes& times = LIST_PART_CLOCK().running;
    ListPartTimes& measured = LIST_PART_CLOCK().kept;
    if (times.parts == parts && std::any_of(times.seconds.begin(), times.seconds.end(), [](double s) { return s > 0.0; }))
        measured = times;
    const size_t count = static_cast<size_t>(p.count);
    const bool timed = rows && count > 1 && measured.parts.size() == count + 1 && measured.seconds.size() == count &&
                       measured.parts.back() == n + 1;
    const std::vector<int> old = timed ? measured.parts : std::vector<int>{};
    const std::vector<double> seconds = timed ? measured.seconds : std::vector<double>{};
    if (rows) measured = ListPartTimes{};
    parts.resize(count + 1);
    for (size_t t = 0; t <= count; ++t) parts[t] = p.begin(static_cast<int>(t));
    const auto keep = [&] { times.parts = parts, times.seconds.assign(count, 0.0); };
    if (!rows || count < 2) return keep();
    // The work of rows first .. end - 1: their entries and rows.
    const int* start = G.LIST_START.data();
    const auto work = [&](int first, int end) {
        return static_cast<double>(start[end] - start[first]) + static_cast<double>(ROW_WORK) * (end - first);
    };
    std::vector<double> weight(count, 1.0);
    if (timed) {
        // Seconds per entry of work of each old part against their mean,
        // held within a factor of two (a part once kept from its CPU for a
        // while is not starved of rows at once).
        double mean = 0.0;
        bool all = true;
        for (size_t t = 0; t < count; ++t) {
            const double w = work(old[t], old[t + 1]);
            weight[t] = w > 0.0 ? seconds[t] / w : 0.0;
            all &= weight[t] > 0.0;
            mean += weight[t] / static_cast<double>(count);
        }
        for (double& w : weight) w = all ? std::clamp(w / mean, 0.5, 2.0) : 1.0;
    }
    // before[i]: the weighed work before row i.
    std::vector<double> before(static_cast<size_t>(n) + 2, 0.0);
    for (size_t t = 0, i = 1; i <= static_cast<size_t>(n); ++i) {
        while (timed && t + 1 < count && static_cast<int>(i) >= old[t + 1]) ++t;
        before[i + 1] = before[i] + weight[t] * work(static_cast<int>(i), static_cast<int>(i) + 1);
    }
    CUT_BY_WORK(1, n, p.count, [&](int i) { return before[static_cast<size_t>(i)]; }, parts);
    keep();
}

}  // namespace zuro
