# The vector kernels (the list builds and force loops, the Ewald sums) are
# compiled once per instruction-set level, each copy into the namespace
# zuro::<level>; interactions/kernel_levels.cpp holds the table of their
# public functions and chooses one copy when the engine starts. Everything
# else is built for the baseline x86-64. A source added here wraps its
# functions in `namespace zuro::ZURO_KERNELS` and its public functions join
# the table.
set(ZURO_KERNEL_SOURCES
  interactions/cell_grid.cpp
  interactions/eam.cpp
  interactions/ewald.cpp
  interactions/neighbour_list.cpp
  interactions/pair_list_kernels.cpp
  interactions/rgl.cpp
  interactions/row_sort.cpp
  interactions/skin_test.cpp
  interactions/stillinger_weber.cpp
  interactions/tersoff.cpp)
list(TRANSFORM ZURO_KERNEL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
# The pair list's loops, one file per form of the pairs' formula.
include(${CMAKE_CURRENT_LIST_DIR}/pair_list_form_files.cmake)
list(APPEND ZURO_KERNEL_SOURCES ${ZURO_PAIR_LIST_FORM_FILES})
set(ZURO_KERNEL_LEVELS sse2 avx2 avx512)
# A developer's build may compile the kernels for one level alone, the
# widest the building machine runs, so that an edit that reaches them
# compiles once instead of three times. Its engine runs only on processors
# with that level (elsewhere it stops at start and says why); the results
# are those of every level. Releases and CI build all three.
option(TAVREL_KERNELS_FOR_THIS_MACHINE "Compile the vector kernels only for the widest level this machine runs" OFF)
if(TAVREL_KERNELS_FOR_THIS_MACHINE)
  set(probe ${CMAKE_CURRENT_BINARY_DIR}/widest_kernel_level.c)
  file(WRITE ${probe} [=[
#include <stdio.h>
int main(void) {
    __builtin_cpu_init();
    puts(__builtin_cpu_supports("x86-64-v4") ? "avx512" : __builtin_cpu_supports("x86-64-v3") ? "avx2" : "sse2");
    return 0;
}
]=])
  try_run(probe_ran probe_built ${CMAKE_CURRENT_BINARY_DIR}/widest_kernel_level ${probe}
          RUN_OUTPUT_VARIABLE widest)
  string(STRIP "${widest}" widest)
  if(NOT probe_built OR NOT probe_ran EQUAL 0 OR NOT widest IN_LIST ZURO_KERNEL_LEVELS)
    message(FATAL_ERROR "Could not find the widest kernel level this machine runs (got '${widest}')")
  endif()
  set(ZURO_KERNEL_LEVELS ${widest})
  message(STATUS "Vector kernels for this machine alone: ${widest}")
endif()
# (-Wno-psabi: the kernels' own helpers take and give vectors wider than
# the narrower levels' registers; they are never called across levels.)
set(ZURO_KERNEL_FLAGS_sse2 -Wno-psabi)
set(ZURO_KERNEL_FLAGS_avx2 -march=x86-64-v3 -Wno-psabi)
# The AVX-512 copy runs only on processors that have it, most of them
# Intel's since Skylake-SP, and is tuned for those: with the generic tuning
# the LJ list jobs ran about 5 % slower there.
set(ZURO_KERNEL_FLAGS_avx512 -march=x86-64-v4 -mtune=icelake-server -Wno-psabi)
