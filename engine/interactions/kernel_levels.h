// The vector kernels (the list builds and the force loops of the pair kinds,
// the embedded-atom method, Stillinger-Weber, Tersoff, RGL and the Ewald
// sums; engine/kernel_levels.cmake lists their sources) are compiled once for
// each instruction-set level below, each copy into its own namespace
// zuro::sse2, zuro::avx2, zuro::avx512, while the rest of the engine is built
// for the baseline x86-64. The first call of a kernel chooses the widest
// level the processor runs, once for the whole run; the kernels' public
// functions (force_routines.h, eam.h, ...) forward to that copy
// (kernel_levels.cpp). The copies sum in the same order with the same IEEE
// operations, so the result files do not depend on the level.
//
// A kernel source includes kernel_copy.h and opens `namespace
// zuro::ZURO_KERNELS`, the copy it is compiled for; types and state the
// rest of the engine shares are declared in headers outside it.
#pragma once

#include <vector>

#include "interactions/kernel_copy.h"

namespace zuro {

enum class KernelLevel { sse2, avx2, avx512 };

// The level the kernels run at. ZURO_VECTOR_KERNELS=sse2|avx2|avx512 in the
// environment holds them below the widest one (for comparing the levels); a
// level the processor lacks is never taken.
KernelLevel KERNEL_LEVEL();
// The level for the name `wanted` (null, an unknown name or a level the
// processor lacks: the widest it runs).
KernelLevel KERNEL_LEVEL_FOR(const char* wanted);
// Whether `name` is the name of a level, in any letter case.
bool KERNEL_LEVEL_NAMED(const char* name, KernelLevel& level);
// Says on the console at which level the kernels run; a value of
// ZURO_VECTOR_KERNELS that names no level stops the engine through ERR_MSG.
void ANNOUNCE_KERNEL_LEVEL();
// The levels this processor runs and the build holds, lowest first.
std::vector<KernelLevel> KERNEL_LEVELS_RUNNABLE();
const char* KERNEL_LEVEL_NAME(KernelLevel level);

}  // namespace zuro
