// What the force entry below this floor calls of it: the charge
// equilibration before the pair forces, and the external engines as the
// force routines of the kinds "abinit", "siesta" and "gaussian". The floors
// below know them only through the routines the program hands them when it
// starts (SET_CHARGE_EQUILIBRATION, SET_EXTERNAL_ENGINE).
#pragma once

namespace zuro {

// Charges of every particle from the charge-equilibration package.
void QEQPROG();
// Energy (into e) and forces of volume v (0 the whole system) from an
// external engine run in the job folder.
void ABINITFORCEPOTEN(int v, double& e);
void SIESTAFORCEPOTEN(int v, double& e);
void GAUSSIANFORCEPOTEN(int v, double& e);

}  // namespace zuro
