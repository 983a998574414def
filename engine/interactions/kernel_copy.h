// The copy of the vector kernels that a kernel source is compiled into: its
// functions live in `namespace zuro::ZURO_KERNELS`, zuro::sse2, zuro::avx2 or
// zuro::avx512 by the level the build compiles it for (kernel_levels.h tells
// how a copy is chosen). A kernel source includes this header alone of
// them, so the kernels stand below the table that hands calls to them.
#pragma once

// A build that compiles the kernel sources once, as they are, has the
// baseline copy alone.
#ifndef ZURO_KERNELS
#define ZURO_KERNELS sse2
#endif
