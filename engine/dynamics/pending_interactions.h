// TEMPORARY stand-ins for the force entry, energy sums, box geometry and walls
// of the interactions, which are being built on their own branch. This file
// and its .cpp go away when those routines land; nothing else may include it
// except the dynamics and output code that calls them.
#pragma once

#include <array>

#include "command/state_command.h"

namespace zuro {

struct PairPotSlot {
    int KIND = 0;
    bool TABULATED = false;
    bool GENERATED = false;
    double RC_SQ = 0.0;
};

struct PendingInteractionState {
    std::array<PairPotSlot, N_PAIR_SLOTS + 1> PAIR_POT{};
    int PAIR_LINK_COUNT = 0;
    std::array<double, 7> WALL_POS{};     // walls 1..6
    std::array<double, 3> WALL_MORSE{};   // D (eV), r0 (A), alpha (1/A)
    double WALL_CUTOFF = 0.0;
    std::array<double, 3> WALL_GAP0{};
};

void GLOBAL_FORCES();
double EPOT();
double EWALL();
double EKIN();
void AVER_VEL_COM(double& vx, double& vy, double& vz, int group, int type);
bool MYMOD(int step, int period);
double VOL2();
void SILSTEN();
void RETURNINBOX2();
void CHECKBOXSIZE();
void SRX13(double& lo, double& hi, double& extent);
void SRY42(double& lo, double& hi, double& extent);
void SRZ56(double& lo, double& hi, double& extent);
void INITPOTEN(int slot, int t1, int t2);
void FORM_DUDR_TABLE(int slot);
void EWALD_SETUP();

}  // namespace zuro
