// Wall-clock timing of runs and surface scans, on the console and in "timer.txt".
#pragma once

#include <array>
#include <string>

namespace zuro {

using ClockRecord = std::array<int, 8>;  // year, month, day, UTC offset (min), h, min, s, ms

// The clock the timers read; tests replace it.
using ClockSource = ClockRecord (*)();
void SET_CLOCK_SOURCE(ClockSource source);  // nullptr: the system clock
ClockRecord CLOCK_NOW();

// CPU time of the process (user plus kernel) in seconds; tests replace it.
using CpuTimeSource = double (*)();
void SET_CPU_TIME_SOURCE(CpuTimeSource source);  // nullptr: the process's own times
double CPU_TIME();

void START_CLOCK();
void END_CLOCK();
void END_CLOCK_PRINT();
void PRINT_DELTA();
void TIMETOFILE();
void PRINT_DATE_TIME();
void BEEP();

// The two elapsed-time lines from CLOCK_START to CLOCK_END.
std::array<std::string, 2> ELAPSED_LINES();
// " dd.mm.yyyy   hh::mm:ss.mmm" for a clock record.
std::string DATE_LINE(const ClockRecord& now);

}  // namespace zuro
