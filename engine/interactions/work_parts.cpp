#include "interactions/work_parts.h"

#include <algorithm>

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

}  // namespace zuro
