// The one place where the kernels' level is chosen and their calls are
// handed to that level's copy (see kernel_levels.h).
#include "interactions/kernel_levels.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <strings.h>

#include "core/err_msg.h"

#include "interactions/box_geometry.h"
#include "interactions/eam.h"
#include "interactions/force_routines.h"
#include "interactions/many_body.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_list_kernels.h"

// Every public function of the kernel sources: KERNEL(result, name,
// (parameters), (arguments)). A function added to those sources is added here.
#define ZURO_KERNEL_FUNCTIONS(KERNEL)                                                                              \
    /* eam.cpp */                                                                                                  \
    KERNEL(void, EAM_DENSITY, (), ())                                                                              \
    KERNEL(void, EAM_DENSITY_LIST, (), ())                                                                             \
    KERNEL(void, EAM_POT_TYP, (double& e, int t), (e, t))                                                          \
    KERNEL(void, REBUILD_HALF_LIST, (), ())                                                                           \
    KERNEL(bool, EAM_KEPT_PAIR_ENERGY, (double& sum), (sum))                                                       \
    KERNEL(double, EAM_DENSITY_REACH, (), ())                                                                      \
    KERNEL(void, EAM_FORCE, (), ())                                                                                \
    KERNEL(void, EAM_FORCE_LIST, (), ())                                                                               \
    KERNEL(void, EAM_POT, (double& e), (e))                                                                        \
    /* neighbour_list.cpp */                                                                                       \
    KERNEL(bool, LIST_FITS_CELLS, (double rl), (rl))                                                               \
    KERNEL(void, REFRESH_LIST_CUTOFF, (), ())                                                                      \
    KERNEL(bool, LIST_HOLDS_PARTICLES, (), ())                                                                     \
    KERNEL(void, BUILD_LIST_ALL_PAIRS, (), ())                                                                     \
    KERNEL(void, CELL_UPDATE_LIST, (), ())                                                                         \
    KERNEL(void, GROW_NEIGHBOUR_LIST, (long long entries), (entries))                                              \
    KERNEL(void, PREPARE_NEIGHBOUR_LIST, (), ())                                                                   \
    KERNEL(void, INVALIDATE_NEIGHBOUR_LIST, (), ())                                                                \
    KERNEL(void, REFUSE_LIST_COULOMB, (), ())                                                                      \
    KERNEL(void, UPDATE_NEIGHBOUR_LIST, (), ())                                                                    \
    KERNEL(void, BUILD_LIST_UNLESS_HELD, (), ())                                                                   \
    /* skin_test.cpp */                                                                                            \
    KERNEL(void, CHECK_FOR_UPDATE, (), ())                                                                         \
    KERNEL(void, CHECK_LIST_FOR_UPDATE, (double cutoff, bool holds), (cutoff, holds))                              \
    KERNEL(void, KNOW_LIST_MOVES, (const LargestMoves& moves), (moves))                                            \
    KERNEL(void, FORGET_LIST_MOVES, (), ())                                                                        \
    /* cell_grid.cpp */                                                                                            \
    KERNEL(bool, FULL_ROWS_ON_CELLS,                                                                               \
           (bool includeSelf, const double* pos, const MinimumImage& cell, double rl, int* start,                  \
            const std::function<int*(long long entries)>& room),                                                   \
           (includeSelf, pos, cell, rl, start, room))                                                              \
    /* row_sort.cpp */                                                                                             \
    KERNEL(void, SORT_ASCENDING, (int* a, int first, int last), (a, first, last))                                        \
    /* pair_list_kernels.cpp */                                                                                    \
    KERNEL(void, LIST_PAIR_FORCES, (const PairModel& m, bool stress, bool particleStress), (m, stress, particleStress)) \
    KERNEL(double, LIST_PAIR_ENERGY, (const PairModel& m), (m))                                                    \
    KERNEL(void, PAIR_FORCES_LIST, (bool stress, bool particleStress), (stress, particleStress))                   \
    KERNEL(double, EPOT_PAIR_LIST, (), ())                                                                         \
    /* rgl.cpp */                                                                                                  \
    KERNEL(void, RGL_FORCE, (double& e), (e))                                                                      \
    KERNEL(double, RGL_POT, (), ())                                                                                \
    /* stillinger_weber.cpp */                                                                                     \
    KERNEL(void, WATANABE_COORDINATION, (double r, double& fc, double& dfc), (r, fc, dfc))                         \
    KERNEL(double, WATANABE_G, (double z, double& dg), (z, dg))                                                    \
    KERNEL(double, SW_REACH, (), ())                                                                               \
    KERNEL(double, SW_ENERGY, (bool particleEnergies), (particleEnergies))                                         \
    KERNEL(void, ANALYTICSTILLINGERWEBER, (int v, bool lPot, double& e, bool lForces), (v, lPot, e, lForces))      \
    /* tersoff.cpp */                                                                                              \
    KERNEL(const TersoffParameters&, TERSOFF_PARAMETERS, (), ())                                                   \
    KERNEL(double, FC, (double r), (r))                                                                            \
    KERNEL(double, TERSOFF_REACH, (), ())                                                                          \
    KERNEL(double, TERSOFFPOTENTIAL, (int i), (i))                                                                 \
    KERNEL(void, TERSOFFFORCES, (int v), (v))                                                                      \
    KERNEL(void, TERSOFFNUMERICFORCES, (int v), (v))                                                               \
    /* ewald.cpp */                                                                                                \
    KERNEL(void, EWALD_SETUP, (), ())                                                                              \
    KERNEL(void, SIN_COS_SUM, (), ())                                                                              \
    KERNEL(void, SIN_COS_SUM_MOVED,                                                                                \
           (int i, const double* from, const std::vector<double>& cos0, const std::vector<double>& sin0),          \
           (i, from, cos0, sin0))                                                                                  \
    KERNEL(void, FOURIER_FORCE, (int i, double& fx, double& fy, double& fz), (i, fx, fy, fz))                       \
    KERNEL(void, FOURIER_FORCES, (), ())                                                                            \
    KERNEL(double, FOURIER_ENERGY, (), ())                                                                             \
    KERNEL(double, REAL_POT, (), ())                                                                               \
    KERNEL(void, FOURIER_STRESS, (), ())                                                                               \
    KERNEL(double, ERFC, (double x), (x))

// The levels this build compiled the kernels for: engine/CMakeLists.txt
// defines ZURO_KERNEL_LEVEL_<LEVEL> for each (all three, or in a developer's
// build the one its machine runs); a build that compiles the kernel sources
// once, as they are (the sanitizer builds), has the baseline copy alone.
#if !defined(ZURO_KERNEL_LEVEL_SSE2) && !defined(ZURO_KERNEL_LEVEL_AVX2) && !defined(ZURO_KERNEL_LEVEL_AVX512)
#define ZURO_KERNEL_LEVEL_SSE2
#endif
// A copy the build has, standing in the table for those it lacks (which
// are never chosen).
#if defined(ZURO_KERNEL_LEVEL_SSE2)
#define ZURO_KERNEL_COPY_BUILT sse2
#elif defined(ZURO_KERNEL_LEVEL_AVX2)
#define ZURO_KERNEL_COPY_BUILT avx2
#else
#define ZURO_KERNEL_COPY_BUILT avx512
#endif
#if defined(ZURO_KERNEL_LEVEL_SSE2)
#define ZURO_KERNEL_COPY_SSE2 sse2
#else
#define ZURO_KERNEL_COPY_SSE2 ZURO_KERNEL_COPY_BUILT
#endif
#if defined(ZURO_KERNEL_LEVEL_AVX2)
#define ZURO_KERNEL_COPY_AVX2 avx2
#else
#define ZURO_KERNEL_COPY_AVX2 ZURO_KERNEL_COPY_BUILT
#endif
#if defined(ZURO_KERNEL_LEVEL_AVX512)
#define ZURO_KERNEL_COPY_AVX512 avx512
#else
#define ZURO_KERNEL_COPY_AVX512 ZURO_KERNEL_COPY_BUILT
#endif

// Turns a table entry into a prototype, for example `double ERFC (double x);`. An entry whose
// parameters differ from the kernel source's function names a different overload and fails at link
// time. A differing result type alone is not caught there, because the linker name of an ordinary
// function does not carry it, so copy the result type with care.
#define ZURO_KERNEL_DECLARATION(result, name, parameters, arguments) result name parameters;
// Makes the member a pointer that bears the kernel's own name, for example `double(*ERFC) (double
// x);`, which lets the forwarder below select it by that name.
#define ZURO_KERNEL_POINTER(result, name, parameters, arguments) result(*name) parameters;
// The trailing comma separates the initialisers of a row. They fill the members of Kernels by
// position, and this is sound because members and initialisers are expanded from the same list in
// the same order.
#define ZURO_KERNEL_OF_SSE2(result, name, parameters, arguments) &ZURO_KERNEL_COPY_SSE2::name,
#define ZURO_KERNEL_OF_AVX2(result, name, parameters, arguments) &ZURO_KERNEL_COPY_AVX2::name,
#define ZURO_KERNEL_OF_AVX512(result, name, parameters, arguments) &ZURO_KERNEL_COPY_AVX512::name,
// Defines the function that callers see, for example `double ERFC (double x) { return
// chosen().ERFC (x); }`. The argument list brings its own parentheses, so a kernel without
// arguments needs `()` in the table. Returning a void expression is allowed in a void function, so
// one macro serves both sorts, and reference parameters reach the kernel as the caller's own
// variables.
#define ZURO_KERNEL_FORWARD(result, name, parameters, arguments) \
    result name parameters { return chosen().name arguments; }

namespace zuro {

#if defined(ZURO_KERNEL_LEVEL_SSE2)
namespace sse2 {
// Type names such as PairModel and MinimumImage are looked up outwards from the level's namespace.
// All copies thus take the same types, and one pointer type in Kernels fits each of them.
ZURO_KERNEL_FUNCTIONS(ZURO_KERNEL_DECLARATION)
}
#endif
#if defined(ZURO_KERNEL_LEVEL_AVX2)
namespace avx2 {
ZURO_KERNEL_FUNCTIONS(ZURO_KERNEL_DECLARATION)
}
#endif
#if defined(ZURO_KERNEL_LEVEL_AVX512)
namespace avx512 {
ZURO_KERNEL_FUNCTIONS(ZURO_KERNEL_DECLARATION)
}
#endif

namespace {

// One level's set of kernels, with a pointer for each entry of the table. A function added to the
// table gains its member, its three initialisers and its forwarder together, so no row is left
// with a null pointer.
struct Kernels {
    ZURO_KERNEL_FUNCTIONS(ZURO_KERNEL_POINTER)
};

// In the order of KernelLevel.
const Kernels LEVELS[] = {{ZURO_KERNEL_FUNCTIONS(ZURO_KERNEL_OF_SSE2)},
                          {ZURO_KERNEL_FUNCTIONS(ZURO_KERNEL_OF_AVX2)},
                          {ZURO_KERNEL_FUNCTIONS(ZURO_KERNEL_OF_AVX512)}};

// Tells whether the build holds a copy for the level, decided by the preprocessor alone. It says
// nothing of the processor; runs() adds that question.
bool built(KernelLevel level) {
    switch (level) {
#if defined(ZURO_KERNEL_LEVEL_SSE2)
    case KernelLevel::sse2:
        return true;
#endif
#if defined(ZURO_KERNEL_LEVEL_AVX2)
    case KernelLevel::avx2:
        return true;
#endif
#if defined(ZURO_KERNEL_LEVEL_AVX512)
    case KernelLevel::avx512:
        return true;
#endif
    // Takes the levels whose case was left out by the preprocessor.
    default:
        return false;
    }
}

// Each copy is compiled for one x86-64 level (engine/kernel_levels.cmake). The
// processor's answer includes the operating system's keeping of the wide
// registers.
// (The level names of __builtin_cpu_supports are GCC's; the clang of the
// sanitizer builds, which have the baseline copy alone, lacks them.)
bool runs(KernelLevel level) {
    switch (level) {
    case KernelLevel::sse2:
        // SSE2 belongs to the base instruction set of x86-64, so the processor need not be asked.
        return built(level);
    case KernelLevel::avx2:
#if defined(ZURO_KERNEL_LEVEL_AVX2)
        // Asks for the whole v3 level, not for AVX2 alone. The level also includes FMA and BMI
        // instructions, which the compiler is free to use anywhere in a copy built for it.
        return __builtin_cpu_supports("x86-64-v3");
#else
        return false;
#endif
    case KernelLevel::avx512:
#if defined(ZURO_KERNEL_LEVEL_AVX512)
        // The v4 level needs several AVX-512 extensions together (F, BW, CD, DQ and VL). A
        // processor with only some of them gets false here and falls back to a narrower copy, if
        // one was built.
        return __builtin_cpu_supports("x86-64-v4");
#else
        return false;
#endif
    }
    return false;
}

// The level of the one copy of a build that has one.
KernelLevel builtLevel() {
    // Goes from the lowest level up. Its callers use it when no level is runnable; sse2 runs
    // wherever it is built, so the answer in that case is avx2 or avx512.
    for (KernelLevel level : {KernelLevel::sse2, KernelLevel::avx2, KernelLevel::avx512})
        if (built(level)) return level;
    // Not reached in practice, since at least one level macro is always defined.
    return KernelLevel::sse2;
}

// The row of LEVELS that all forwarders call through. The enum value is used as the index, so the
// order of KernelLevel and of the rows must change together.
const Kernels& chosen() {
    // Bound at the first kernel call, once even if several threads arrive together, and fixed for
    // the rest of the run. Whatever a kernel source keeps in its own namespace exists once per
    // copy, so switching rows midway would leave that state behind in the old copy.
    static const Kernels& kernels = LEVELS[static_cast<int>(KERNEL_LEVEL())];
    return kernels;
}

}  // namespace

// Compares the whole name without regard to case: "AVX2" gives avx2, while "avx" matches nothing.
// `level` is written only on a match, and `name` must not be null. A match does not mean that the
// level is built or runnable.
bool KERNEL_LEVEL_NAMED(const char* name, KernelLevel& level) {
    for (KernelLevel named : {KernelLevel::sse2, KernelLevel::avx2, KernelLevel::avx512}) {
        if (strcasecmp(name, KERNEL_LEVEL_NAME(named)) == 0) {
            level = named;
            return true;
        }
    }
    return false;
}

// A wanted level is taken only if it is runnable; otherwise the widest runnable one is used. With
// sse2 and avx2 runnable, "SSE2" gives sse2, while "avx512", an unknown name or a null pointer
// gives avx2. Nothing is reported here; ANNOUNCE_KERNEL_LEVEL does that.
KernelLevel KERNEL_LEVEL_FOR(const char* wanted) {
    const std::vector<KernelLevel> levels = KERNEL_LEVELS_RUNNABLE();
    // (None: a developer's build for a wider processor, which
    // ANNOUNCE_KERNEL_LEVEL stops before any kernel runs.)
    if (levels.empty()) return builtLevel();
    KernelLevel named{};
    if (wanted && KERNEL_LEVEL_NAMED(wanted, named))
        for (KernelLevel level : levels)
            if (level == named) return level;
    // The last entry is the widest, because KERNEL_LEVELS_RUNNABLE lists the levels in ascending
    // order.
    return levels.back();
}

// Must come before the first kernel call, since the forwarders themselves report nothing. It works
// out the level through KERNEL_LEVEL_FOR and so does not fix the value kept by KERNEL_LEVEL; the
// two agree as long as the environment variable stays the same in between.
void ANNOUNCE_KERNEL_LEVEL() {
    const char* wanted = std::getenv("ZURO_VECTOR_KERNELS");
    KernelLevel named{};
    // KERNEL_LEVEL_FOR would quietly take the widest level for a misspelt name, so the name is
    // checked here first.
    if (wanted && !KERNEL_LEVEL_NAMED(wanted, named))
        ERR_MSG("Error: ZURO_VECTOR_KERNELS=" + std::string(wanted) +
                " names no level of the vector kernels (sse2, avx2, avx512)");
    // Has to precede the choice below, which would otherwise return a level that the processor
    // cannot execute.
    if (KERNEL_LEVELS_RUNNABLE().empty())
        ERR_MSG(std::string("Error: this engine was built with the ") + KERNEL_LEVEL_NAME(builtLevel()) +
                " vector kernels alone, which this processor does not run");
    const KernelLevel level = KERNEL_LEVEL_FOR(wanted);
    std::string line = std::string(" Vector kernels: ") + KERNEL_LEVEL_NAME(level);
    // A known name that was not honoured is either missing from the build or beyond the processor,
    // and built() tells which. With all three copies on a v3 processor, asking for avx512 prints "
    // Vector kernels: avx2 (this processor does not run avx512)". Without the variable, `named`
    // holds no request, hence the test of `wanted`.
    if (wanted && level != named)
        line += built(named) ? std::string(" (this processor does not run ") + KERNEL_LEVEL_NAME(named) + ")"
                             : std::string(" (this build has no ") + KERNEL_LEVEL_NAME(named) + " kernels)";
    CONSOLE_LINE(line);
}

// Reads the environment once, at the first call; later changes of the variable have no effect.
// chosen() takes its row from this value, so what callers are told matches the kernels in use.
KernelLevel KERNEL_LEVEL() {
    static const KernelLevel level = KERNEL_LEVEL_FOR(std::getenv("ZURO_VECTOR_KERNELS"));
    return level;
}

// Levels that are both built and supported, narrowest first; KERNEL_LEVEL_FOR relies on that
// order. The list is empty when the build lacks sse2 and the processor runs none of the wider
// copies.
std::vector<KernelLevel> KERNEL_LEVELS_RUNNABLE() {
    std::vector<KernelLevel> levels;
    for (KernelLevel level : {KernelLevel::sse2, KernelLevel::avx2, KernelLevel::avx512})
        if (runs(level)) levels.push_back(level);
    return levels;
}

// These names are printed and are also what KERNEL_LEVEL_NAMED compares with, so changing one
// changes the accepted values of ZURO_VECTOR_KERNELS. They are string literals, which the caller
// must not free.
const char* KERNEL_LEVEL_NAME(KernelLevel level) {
    switch (level) {
    case KernelLevel::sse2:
        return "sse2";
    case KernelLevel::avx2:
        return "avx2";
    case KernelLevel::avx512:
        return "avx512";
    }
    // For a value outside the cases above the result is still a valid string, so it can be
    // compared or appended without a null check.
    return "";
}

// Defines the functions in zuro itself, outside the level namespaces, so a caller's plain
// `EAM_FORCE()` arrives here and goes on to the chosen copy.
ZURO_KERNEL_FUNCTIONS(ZURO_KERNEL_FORWARD)

}  // namespace zuro
