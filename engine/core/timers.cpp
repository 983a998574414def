/*
 * Reads wall-clock and CPU time through replaceable sources and reports the time between two
 * stored readings. START_CLOCK and END_CLOCK keep their readings in G, and ELAPSED_LINES turns
 * both into universal-time milliseconds before subtracting them. The start must therefore be
 * stored before a report is made. Console and file output share the same formatted lines.
 */
#include "core/timers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/time.h>

#include "core/checked_writes.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"

namespace zuro {

namespace {

ClockRecord systemClock() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    const time_t secs = tv.tv_sec;
    localtime_r(&secs, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, static_cast<int>(local.tm_gmtoff / 60),
            local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000)};
}

ClockSource clockSource = nullptr;
CpuTimeSource cpuTimeSource = nullptr;

// The kernel sums these times over the threads of the process, so on several threads the result
// can grow faster than wall time.
double processCpuTime() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
long long daysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts a leap day at the very end: 1 March has doy 0 and
    // 29 February has doy 365.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years of 146097 days; the last constant shifts day 0 to 1970-01-01, for which
    // era is 4 and doe is 135080.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Milliseconds since the epoch in universal time.
long long toMillis(const ClockRecord& c) {
    const long long days = daysFromCivil(c[0], c[1], c[2]);
    // The offset is minutes east of universal time, so it is subtracted: 01:00 at +60 becomes
    // 00:00.
    const long long secs = ((days * 24 + c[4]) * 60 + c[5]) * 60 + c[6] - static_cast<long long>(c[3]) * 60;
    return secs * 1000 + c[7];
}

}  // namespace

void SET_CLOCK_SOURCE(ClockSource source) { clockSource = source; }

ClockRecord CLOCK_NOW() { return clockSource ? clockSource() : systemClock(); }

void SET_CPU_TIME_SOURCE(CpuTimeSource source) { cpuTimeSource = source; }

double CPU_TIME() { return cpuTimeSource ? cpuTimeSource() : processCpuTime(); }

void START_CLOCK() { G.CLOCK_START = CLOCK_NOW(); }

void END_CLOCK() { G.CLOCK_END = CLOCK_NOW(); }

void END_CLOCK_PRINT() {
    END_CLOCK();
    PRINT_DELTA();
}

// Elapsed time by real calendar arithmetic, so that midnight, month and year
// ends and changes of the UTC offset count correctly.
std::array<std::string, 2> ELAPSED_LINES() {
    long long ms = toMillis(G.CLOCK_END) - toMillis(G.CLOCK_START);
    const bool negative = ms < 0;
    // The magnitude is split and the sign put on each part, so -90061000 ms gives -1 day, -1 hour,
    // -1 minute and -1 second. Milliseconds survive only in the total.
    const long long magnitude = negative ? -ms : ms;
    const long long totalSecs = magnitude / 1000;
    const float total = static_cast<float>(static_cast<double>(ms) / 1000.0);
    const long long sign = negative ? -1 : 1;
    const long long days = sign * (totalSecs / 86400);
    const long long hours = sign * (totalSecs / 3600 % 24);
    const long long minutes = sign * (totalSecs / 60 % 60);
    const long long seconds = sign * (totalSecs % 60);
    return {FreeLine().text("Time of execution = ").f32(total).text(" sec").str(),
            FreeLine().i32(days).text(" days").i32(hours).text(" hours").i32(minutes).text(" minutes")
                .i32(seconds).text(" seconds").str()};
}

// Takes no reading of its own: it reports up to the last END_CLOCK.
void PRINT_DELTA() {
    for (const std::string& line : ELAPSED_LINES()) CONSOLE_LINE(line);
}

std::string DATE_LINE(const ClockRecord& c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %02d.%02d.%04d   %02d::%02d:%02d.%03d", c[2], c[1], c[0], c[4], c[5], c[6], c[7]);
    return buf;
}

void TIMETOFILE() {
    WholeFile f("timer.txt");
    if (!f.isOpen()) ERR_MSG("Can't open file: timer.txt");
    f.line(DATE_LINE(CLOCK_NOW()));
    f.line(" ");
    // Moves CLOCK_END to now, so later PRINT_DELTA calls report up to this moment too.
    END_CLOCK();
    for (const std::string& line : ELAPSED_LINES()) f.line(line);
    f.close();
}

void PRINT_DATE_TIME() { CONSOLE_OUT() << DATE_LINE(CLOCK_NOW()) << '\n'; }

void BEEP() { CONSOLE_OUT() << '\a'; }

}  // namespace zuro
