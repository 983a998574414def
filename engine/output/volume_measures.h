// Extents, centre particle, strain and stress sums of a group of particles:
// group 0 is every particle, group k the members of analysis volume k.
#pragma once

namespace zuro {

// Extents |max - min| of the group along x, y and z; 0 for an empty group.
void GET_CUBE_SIZE(double& lx, double& ly, double& lz, int group);
// Product of the three extents.
double VOL(int group);
// The member nearest to the mean position of the group (the first of equally
// near members); 1 for an empty group.
void GET_CENTER_ATOM(int& center, int group);
// Mean absolute offsets of the members from the centre particle along x, y
// and z; 0 for a group of fewer than two members.
void GET_AVR_DXDYDZ(double& dx, double& dy, double& dz, int group);
// Strains of the group against the reference offsets of the fresh start; an
// axis whose reference offset is 0 reports no strain.
void DEFORM_AVR_DXDYDZ(double& ex, double& ey, double& ez, int group);
// The thinnest extent across an open direction that spans a volume
// (internal length units): the reach of the particles' interactions (the
// largest pair cut-off, or the many-body kind's reach), at least 1 A. A
// single layer, however its atoms vibrate or it crumples, spans less.
double THINNEST_VOLUME();
// The volume the stresses of the whole system are taken over (internal
// length units cubed): the periodic box; along an open direction, the
// extent of the particles along its cell vector (a slab's stress is that of
// the layer its particles span). `flat` gets 'a', 'b' or 'c' for an open
// direction across which the particles span less than THINNEST_VOLUME()
// (the volume is then 0 and the stress not defined), else 0.
double STRESS_SYSTEM_VOLUME(char* flat = nullptr);
// Per-volume stress sums, one restricted force evaluation per volume. Leaves
// the force arrays holding the last volume's forces (or zeros): call it only
// where a full force evaluation follows.
void STRESS_IN_VOLUMES();

}  // namespace zuro
