// Cutting a run of items (particles, rows) into parts of nearly equal work
// for the threads, from the work that comes before each item.
#pragma once

#include <vector>

#include "core/threads.h"

namespace zuro {

// Items first..last cut into `count` parts (at most as many as the items):
// part t is bounds[t] .. bounds[t + 1] - 1, bounds[0] = first, bounds[count]
// = last + 1, every part at least one item. before(i), for first <= i <=
// last + 1, is the work of the items first..i-1 and never falls as i grows;
// each cut is the first item at or after its even share of the whole.
void CUT_BY_WORK(int first, int last, int count, FunctionRef<double(int)> before, std::vector<int>& bounds);

}  // namespace zuro
