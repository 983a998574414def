// Event-driven dynamics of equal hard spheres (integrator "hard_spheres"):
// free flight from one elastic collision to the next, with the collision
// virial, a translational order parameter and, in shock mode, the path of
// one particle and the count of energetic and escaped particles.
#pragma once

namespace zuro {

// One whole run: collisions until the run's simulated time is used up.
void HARD_SPHERE();
// Every particle's earliest collision, from scratch (sigma: diameter in
// internal length units).
void INIT_HARD_SPHERE(double sigma);
// Earliest collision of particle i with the particles j > i, kept in i's entries.
void UPLIST(double sigma, int i);
// Earliest collisions of the particles i < j with j, kept in i's entries.
void DNLIST(double sigma, int j);
// Elastic collision of i and j; w := the virial term m (r_ij . dv_i).
void BUMP(double sigma, int i, int j, double& w);
// The periodic report: rows of "PARAM.RES", "trace_atoms.res", "wall_trace.res",
// "HARDSPHERE.RES", in shock mode "hardenergy.res", the volumes' temperature
// files and the console.
void HARD_SPHERE_REPORT();
// The first report of a fresh run, in the columns of every later one: rows
// of "PARAM.RES" (the energy all kinetic), "trace_atoms.res" and the
// volumes' temperature files.
void HARD_SPHERE_FIRST_REPORT();
// Squared contact distance of particles i and j (all spheres are equal).
double SIGSQ(int i, int j, double sigma);

}  // namespace zuro
