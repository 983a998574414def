// The Morse walls that close the open directions of the box: the wall
// potential, the forces of the walls on the particles, the total force on a
// wall, the wall pressures and the volume between the walls.
#pragma once

namespace zuro {

// Wall energy (internal units) of a particle at signed distance d (internal
// length) inside the wall; a particle that crossed the wall (d < 0) sits on
// the straight continuation of the potential at the wall, so it is always
// pushed back.
double WALL_ENERGY(double d);
// dU/dd in internal force units.
double WALL_ENERGY_SLOPE(double d);
// Force of wall k (1..6) on particle i along its cell direction, positive
// towards increasing reduced coordinate.
double WALL_FORCE(int k, int i);
// Adds the wall forces of every open direction to FORCE_X, FORCE_Y, FORCE_Z.
void ADD_WALL_FORCES();
// Sum over particles 1..n of the force of wall k.
double WALL_FORCE_SUM(int k, int n);
// Pressures (Mbar) on the two walls across a, b and c; 0 for a direction
// that is periodic or whose particle cloud has no area.
void WALL_PRESSURES_X(double& p1, double& p3, int n);
void WALL_PRESSURES_Y(double& p2, double& p4, int n);
void WALL_PRESSURES_Z(double& p5, double& p6, int n);
// Volume between the walls relative to their placement, and its inverse;
// periodic directions count with factor 1.
void DEFORM(double& v, double& vinv);

}  // namespace zuro
