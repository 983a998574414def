// Scalar sums over the particles: potential, wall and kinetic energy per
// particle, mean squared speed, centre-of-mass velocity, box volume.
#pragma once

namespace zuro {

// The potential energy per particle (internal units) of the kind in use.
double EPOT();
// The same of the pair potentials (with the Coulomb and embedded-atom
// options).
double PAIR_KIND_ENERGY();
double EWALL();
double EKIN();
double VSQ(int t);
double AVER_VEL_COM(double& vx, double& vy, double& vz, int v, int t);
double BOX_VOLUME();

struct PairModel;
// True when the potential energy is a sum over pairs of particles (pair
// potentials, direct Coulomb), so that moving one particle changes it by the
// change of that particle's pair energy.
bool ENERGY_IS_PAIR_SUM();
// Pair energy of particle i with every other particle (internal units): pair
// potentials and direct Coulomb, with minimum images. With `virial`, also
// its share of the virial, sum over j of r_ij . F_ij (internal energy).
double PARTICLE_PAIR_ENERGY(const PairModel& m, int i, double* virial = nullptr);
// The same with a model prepared from the current state.
double EPOT_I(int i);

}  // namespace zuro
