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
set(ZURO_KERNEL_LEVELS sse2 avx2 avx512)
# (-Wno-psabi: the kernels' own helpers take and give vectors wider than
# the narrower levels' registers; they are never called across levels.)
set(ZURO_KERNEL_FLAGS_sse2 -Wno-psabi)
set(ZURO_KERNEL_FLAGS_avx2 -march=x86-64-v3 -Wno-psabi)
# The AVX-512 copy runs only on processors that have it, most of them
# Intel's since Skylake-SP, and is tuned for those: with the generic tuning
# the LJ list jobs ran about 5 % slower there.
set(ZURO_KERNEL_FLAGS_avx512 -march=x86-64-v4 -mtune=icelake-server -Wno-psabi)
