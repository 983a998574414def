// Cutting a run of items (particles, rows) into parts of nearly equal work
// for the threads, from the work that comes before each item; the parts the
// neighbour list's loops run on, and the times they took.
#pragma once

#include <vector>

#include "core/globals.h"
#include "core/threads.h"

namespace zuro {

// Items first..last cut into `count` parts (at most as many as the items):
// part t is bounds[t] .. bounds[t + 1] - 1, bounds[0] = first, bounds[count]
// = last + 1, every part at least one item. before(i), for first <= i <=
// last + 1, is the work of the items first..i-1 and never falls as i grows;
// each cut is the first item at or after its even share of the whole.
void CUT_BY_WORK(int first, int last, int count, FunctionRef<double(int)> before, std::vector<int>& bounds);

// What the loops over the parts of the list took since the parts were
// cut: the seconds of each part, summed, for the cut `parts` (the next cut
// weighs the rows of each part by them).
struct ListPartTimes {
    std::vector<int> parts;
    std::vector<double> seconds;
};

// The times the loops add to (`running`), and those of the last cut the
// loops ran on, kept through the cuts by counts alone that a list build
// makes for its own loops before its rows are made (`kept`). Shared by
// every copy of the kernels and dropped with the state, so a new job does
// not weigh its parts by an old job's times.
struct ListPartClock {
    ListPartTimes running, kept;
};
inline ListPartClock& LIST_PART_CLOCK() { return KernelWorkspace::of<ListPartClock>(G.KERNEL_WORKSPACE.listPartTimes); }
inline ListPartTimes& LIST_PART_TIMES() { return LIST_PART_CLOCK().running; }

// Parts of n particles for the list loops: as many as the threads worth
// waking for the pairs of n particles at the box's density (PART_COUNT).
int LIST_PART_COUNT(int n);
// Sets the parts of the particles for the threads that work on the list
// (LIST_PARTS). Once the rows are made (`rows`), the parts hold nearly equal
// work: a half row's length follows the particle's place in the numbering (the first
// particles hold the pairs across the periodic boundary, the last ones
// few), so equal counts of particles would leave the first part the
// longest and every other thread waiting for it. The entries do not tell
// all of a part's time (a part whose partners lie in other parts adds to
// records of its own, a thread's core may run slower): where the loops
// timed the parts of the last cut, each row's work is weighed by the time
// its old part took for each entry of work.
void CUT_LIST_PARTS(bool rows = false);

}  // namespace zuro
