// The C60 fullerene cage: a truncated icosahedron centred at the origin.
#pragma once

#include <array>

namespace zuro {

inline constexpr int C60_ATOMS = 60;
inline constexpr double C60_RADIUS = 3.6;

// The 60 cage positions, on a sphere of radius 3.6 internal length units.
// Points are numbered by the icosahedron edges they lie on: for each vertex
// p in order, one point per neighbour q in order, at fraction t from p.
void INITBUCKYBALL(std::array<double, C60_ATOMS>& x, std::array<double, C60_ATOMS>& y,
                   std::array<double, C60_ATOMS>& z);

}  // namespace zuro
