// The potential kinds the workbench offers, in the order of the Set potential
// dialog's "Potential" box. A job names a kind by these words after
// "poten ti tj", so each must be a kind of the engine's table (the engine's
// tests hold the two lists against each other, which is why this header
// includes nothing of the workbench).
#pragma once
#include <array>

inline constexpr std::array<const char*, 14> PAIR_KINDS = {"EAM", "Morse", "MorseM", "Morse_shift", "Buckingham",
                                                           "LJ", "SW", "Tersoff B", "Tersoff C", "Maruyama",
                                                           "BKS", "Watanabe", "Abinit", "Gaussian"};
