// Kinetic temperatures from the velocity files the engine saves beside its
// snapshots (first the factor to m/s, then vx, vy, vz per atom), and the
// blue-to-red temperature colours of an animation frame.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "document/reference_data.h"  // ElementRecord
#include "results/frame_source.h"

// Atomic mass unit over three Boltzmann constants, K per amu·(m/s)².
constexpr double KINETIC_TEMPERATURE_FACTOR = 4.0091e-5;
// The same constant as the frame colours use it (one atom, no centre of mass).
constexpr double COLOUR_TEMPERATURE_FACTOR = 4.009e-5;

// Velocities in m/s, one entry per atom.
struct Velocities {
    std::vector<double> vx, vy, vz;
};

// Reads a velocity file line by line: the factor from the first line, then
// three numbers from each of the next `atomCount` lines, each times the
// factor. Missing numbers and missing lines repeat the values before them.
// False when the file does not start with a number.
bool readVelocityLines(std::istream& in, int atomCount, Velocities& velocities);
// The same numbers read as one stream of blank-separated values.
bool readVelocityStream(std::istream& in, int atomCount, Velocities& velocities);

// Temperature masses per type (entry t - 1 for type t): the mass of the first
// element whose symbol equals the type's name, or the type's own mass when no
// element has that symbol.
std::vector<double> temperatureMasses(const std::array<std::string, MAX_TYPES>& typeNames,
                                      const std::array<double, MAX_TYPES>& typeMasses, int typeCount,
                                      const std::array<ElementRecord, ELEMENT_COUNT>& elements);

// Which atoms count: all (0), the atoms of type t (t > 0) or the selected
// atoms (negative).
constexpr int CHOICE_ALL = 0;
constexpr int CHOICE_SELECTED = -1;

// Kinetic temperature (K) of the chosen atoms after removing their
// centre-of-mass motion, with three degrees of freedom per atom. `selected`
// may be null when nothing is selected. 0 when no atom is chosen.
double kineticTemperature(const Velocities& velocities, int atomCount, const int32_t* types,
                          const int32_t* selected, const std::vector<double>& typeMass, int choice);

// The items of the dialog's atom choice: "Selected" (when atoms are
// selected), "All types", then the type names.
std::vector<std::string> temperatureChoiceItems(bool hasSelection, const std::array<std::string, MAX_TYPES>& typeNames,
                                                int typeCount);
// The choice of an item's text.
int temperatureChoiceOf(const std::string& item, const std::array<std::string, MAX_TYPES>& typeNames, int typeCount);

// Colour of an atom at temperature T on the scale [tMin, tMax]: blue, cyan,
// green, yellow, red; inverted colours give each byte as 255 minus it.
Color temperatureColour(double temperature, double tMin, double tMax, bool invert);
// Colours of every atom of a frame from its velocities (no centre-of-mass
// correction).
std::vector<Color> frameTemperatureColours(const Velocities& velocities, int atomCount, const int32_t* types,
                                           const std::vector<double>& typeMass, double tMin, double tMax,
                                           bool invert);

// The velocity file beside a frame file.
std::string velocityFileFor(const std::string& framePath);

// The atoms a temperature analysis over files starts from.
struct TemperatureAtoms {
    std::vector<int32_t> types;     // 1-based, one per atom
    std::vector<int32_t> selected;  // 0/1 per atom; may be shorter than types
    std::vector<double> typeMass;   // per type index
};

struct TemperatureSeries {
    bool ok = true;
    std::string error;              // the message when not ok
    std::vector<double> temperature;  // entry k for velocity file k
};

// Temperatures of a series of velocity files. Before each file the next frame
// is taken from `frames` (its atom types and count then hold; a frame that
// cannot be read leaves the previous ones). A velocity file that cannot be
// read ends the series with an error and no values.
TemperatureSeries temperatureOverFiles(const std::vector<std::string>& velocityPaths, FrameSource& frames,
                                       TemperatureAtoms atoms, int choice);
