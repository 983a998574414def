// Force and energy routines that the force dispatch and the energy sums call
// for the potential kinds and options of other parts of the engine: Ewald
// sums, many-body kinds and numerical forces.
#pragma once

#include <vector>

namespace zuro {

// Ewald summation.
void EWALD_SETUP();
void SIN_COS_SUM();
// The structure factors after particle i moved from `from` to where it is,
// from the sums cos0, sin0 of the positions before the move.
void SIN_COS_SUM_MOVED(int i, const double* from, const std::vector<double>& cos0, const std::vector<double>& sin0);
void FOURIER_FORCE(int i, double& fx, double& fy, double& fz);
// Adds the reciprocal force to every particle (FOURIER_FORCE of each, with
// the phases built from powers where the wave vectors allow it), from the
// structure factors and powers of the last SIN_COS_SUM: the particles must
// not have moved since.
void FOURIER_FORCES();
double FOURIER_ENERGY();
double REAL_POT();
void FOURIER_STRESS();
double ERFC(double x);

// Many-body and tabulated embedded-atom kinds.
void EAM_FORCE();
void EAM_FORCE_LIST();
void EAM_POT(double& e);
// RGL: the forces added (with their virial when it is due) and the energy
// per particle into e; the energy per particle alone.
void RGL_FORCE(double& e);
double RGL_POT();
// Stillinger-Weber/Watanabe of the whole system (v = 0; a volume number adds
// nothing: the volumes' stress sums come with the whole system's pass when a
// report reads them): with lPot the potential energy into e, with lForces
// the forces added.
void ANALYTICSTILLINGERWEBER(int v, bool lPot, double& e, bool lForces);
// Its potential energy of the whole system alone (internal units), with no
// force or stress touched; PARTICLE_ENERGY is filled when asked for.
double SW_ENERGY(bool particleEnergies);
// Tersoff: the analytic forces of the whole system (v must be 0) added, with
// their virial when it is due; the same forces as central differences of the
// energy (the reference of the analytic ones); the energy of the whole system
// (i = 0, internal units) or the local energy of particle i (eV).
void TERSOFFFORCES(int v);
void TERSOFFNUMERICFORCES(int v);
double TERSOFFPOTENTIAL(int i);
// Maruyama: the analytic forces of the whole system (v must be 0) added,
// with their virial when it is due; the same with the bond-order part as
// central differences of the energy (the reference of the analytic ones);
// the energy of the whole system in internal units.
void MARUYAMAFORCES(int v);
void MARUYAMANUMERICFORCES(int v);
double MARUYAMAPOTENTIAL();

// Numerical forces from the energy.
void NUMERIC_FORCES_FROM_ENERGY();

}  // namespace zuro
