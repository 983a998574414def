// Pieces of the many-body potentials (Stillinger-Weber/Watanabe, Tersoff,
// Maruyama) below their force and energy entries (force_routines.h).
#pragma once

namespace zuro {

// Silicon coordination of an oxygen atom in the Watanabe potential (reduced
// units): the share fc of a silicon neighbour at distance r and dfc/dr.
void WATANABE_COORDINATION(double r, double& fc, double& dfc);
// The Si-O bond factor g(z) of an oxygen with coordination z, and g'(z).
double WATANABE_G(double z, double& dg);

// The parameters of a Tersoff set (Å, eV): the repulsion A e^(-lambda1 r),
// the attraction B e^(-lambda2 r) scaled by the bond order of beta, n and
// the angle term of c, d, h and lambda3, the cut-off band R -+ D.
struct TersoffParameters {
    double A, B, lambda1, lambda2, beta, n, c, d, h, lambda3, R, D;
    double listCutoff;  // radius of the full list before RLIST
};
// The set TERSOFF_SUBTYPE chooses ("tersoff b" or "tersoff c").
const TersoffParameters& TERSOFF_PARAMETERS();

// Tersoff cut-off function of the parameter set TERSOFF_SUBTYPE (Å).
double FC(double r);
// Maruyama cut-off function (Å).
double MARUYAMA_FC(double r);

// The reach of each many-body kind in Å: the largest distance at which two
// particles still act on each other. Their partners are minimum images, so
// a periodic box must be wider than twice the reach.
// Stillinger-Weber/Watanabe: the bond radius, within which every term is sought.
double SW_REACH();
// Tersoff: R + D of the parameter set.
double TERSOFF_REACH();
// Maruyama: the Morse term's 10 Å when carbon and atoms of type 2 are both
// present, else the bond-order cut-off.
double MARUYAMA_REACH();

}  // namespace zuro
