/*
 * Turns the velocities of atoms into kinetic temperatures and into colours. Two readers fill a
 * Velocities from text, one by lines and one by words, and scale the numbers by the leading
 * factor. For a series, temperatureOverFiles pairs each velocity file with the next frame, reads
 * it as words and passes types, selection and masses to kineticTemperature. The colour path is
 * separate: frameTemperatureColours works out a temperature for each atom alone and maps it
 * through temperatureColour. Types are 1-based throughout, and a type without a mass entry weighs
 * 0.
 */
#include "results/temperature_analysis.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>

#include "platform/number_text.h"

namespace {

// Reads up to `wanted` numbers from the start of a line into `values`.
int scanNumbers(const std::string& line, double* values, int wanted) {
    size_t position = 0;
    int read = 0;
    while (read < wanted) {
        size_t used = 0;
        if (!scanDouble(std::string_view(line).substr(position), values[read], &used)) break;
        position += used;
        ++read;
    }
    return read;
}

// A negative count gives empty vectors. Old values are wiped as well, so a read that fails on the
// factor leaves zeros.
void resize(Velocities& v, int atomCount) {
    size_t n = size_t(std::max(atomCount, 0));
    v.vx.assign(n, 0.0);
    v.vy.assign(n, 0.0);
    v.vz.assign(n, 0.0);
}

double massOf(int type, const std::vector<double>& typeMass) {
    return type >= 1 && size_t(type) <= typeMass.size() ? typeMass[size_t(type - 1)] : 0.0;
}

// A positive choice is compared with the atom's type. Any negative one looks at the selection, and
// a null selection then chooses no atom.
bool chosen(int i, const int32_t* types, const int32_t* selected, int choice) {
    if (choice == CHOICE_ALL) return true;
    if (choice > 0) return types[i] == choice;
    return selected != nullptr && selected[i] != 0;
}

}  // namespace

bool readVelocityLines(std::istream& in, int atomCount, Velocities& velocities) {
    resize(velocities, atomCount);
    std::string line;
    double factor = 0;
    if (!std::getline(in, line) || scanNumbers(line, &factor, 1) != 1) return false;
    double last[3] = {0, 0, 0};
    // `last` outlives each atom, so a line replaces only the numbers it has: after "1 2 3" the
    // line "4" gives 4 2 3 before scaling. Reading starts afresh at each line, so a short line
    // does not shift the atoms after it.
    for (int i = 0; i < atomCount; ++i) {
        if (std::getline(in, line)) scanNumbers(line, last, 3);
        velocities.vx[size_t(i)] = last[0] * factor;
        velocities.vy[size_t(i)] = last[1] * factor;
        velocities.vz[size_t(i)] = last[2] * factor;
    }
    return true;
}

bool readVelocityStream(std::istream& in, int atomCount, Velocities& velocities) {
    resize(velocities, atomCount);
    std::string word;
    auto next = [&](double& value) {
        if (!(in >> word)) return false;
        return scanDouble(word, value);
    };
    double factor = 0;
    if (!next(factor)) return false;
    double last[3] = {0, 0, 0};
    bool more = true;
    for (int i = 0; i < atomCount; ++i) {
        // Once a word is missing or is not a number, `more` stays false and the remaining atoms
        // repeat `last`. Line breaks mean nothing here, so one number left out moves all later
        // ones forward by a place.
        for (int c = 0; c < 3 && more; ++c) more = next(last[c]);
        velocities.vx[size_t(i)] = last[0] * factor;
        velocities.vy[size_t(i)] = last[1] * factor;
        velocities.vz[size_t(i)] = last[2] * factor;
    }
    return true;
}

std::vector<double> temperatureMasses(const std::array<std::string, MAX_TYPES>& typeNames,
                                      const std::array<double, MAX_TYPES>& typeMasses, int typeCount,
                                      const std::array<ElementRecord, ELEMENT_COUNT>& elements) {
    std::vector<double> masses;
    for (int t = 0; t < std::clamp(typeCount, 0, MAX_TYPES); ++t) {
        double mass = typeMasses[size_t(t)];
        for (const ElementRecord& element : elements) {
            if (!element.symbol.empty() && element.symbol == typeNames[size_t(t)]) {
                mass = element.mass;
                break;
            }
        }
        masses.push_back(mass);
    }
    return masses;
}

// Needs two passes, since the centre-of-mass velocity must be known before any deviation can be
// summed. Two atoms of mass 1 with vx 100 and 300 have their centre at 200, so the sum is 20000
// and the result 20000 * 4.0091e-5 / 2 = 0.40091 K.
double kineticTemperature(const Velocities& velocities, int atomCount, const int32_t* types,
                          const int32_t* selected, const std::vector<double>& typeMass, int choice) {
    double totalMass = 0, px = 0, py = 0, pz = 0;
    int n = 0;
    for (int i = 0; i < atomCount; ++i) {
        if (!chosen(i, types, selected, choice)) continue;
        double m = massOf(types[i], typeMass);
        totalMass += m;
        px += m * velocities.vx[size_t(i)];
        py += m * velocities.vy[size_t(i)];
        pz += m * velocities.vz[size_t(i)];
        ++n;
    }
    if (n == 0) return 0;
    double cx = 0, cy = 0, cz = 0;
    // Without any mass the centre stays at zero, which avoids dividing by 0.
    if (totalMass > 0) cx = px / totalMass, cy = py / totalMass, cz = pz / totalMass;
    double sum = 0;
    for (int i = 0; i < atomCount; ++i) {
        if (!chosen(i, types, selected, choice)) continue;
        double m = massOf(types[i], typeMass);
        double dx = velocities.vx[size_t(i)] - cx, dy = velocities.vy[size_t(i)] - cy,
               dz = velocities.vz[size_t(i)] - cz;
        sum += m * (dx * dx + dy * dy + dz * dz);
    }
    return sum * KINETIC_TEMPERATURE_FACTOR / n;
}

std::vector<std::string> temperatureChoiceItems(bool hasSelection, const std::array<std::string, MAX_TYPES>& typeNames,
                                                int typeCount) {
    std::vector<std::string> items;
    if (hasSelection) items.push_back("Selected");
    items.push_back("All types");
    for (int t = 0; t < std::clamp(typeCount, 0, MAX_TYPES); ++t) items.push_back(typeNames[size_t(t)]);
    return items;
}

// The two fixed texts are tested before the type names, and of types with equal names the first
// wins. With the names Fe and C, "C" gives 2, the 1-based type that `chosen` compares. An unknown
// text falls back to all atoms.
int temperatureChoiceOf(const std::string& item, const std::array<std::string, MAX_TYPES>& typeNames, int typeCount) {
    if (item == "All types") return CHOICE_ALL;
    if (item == "Selected") return CHOICE_SELECTED;
    for (int t = 0; t < std::clamp(typeCount, 0, MAX_TYPES); ++t) {
        if (typeNames[size_t(t)] == item) return t + 1;
    }
    return CHOICE_ALL;
}

Color temperatureColour(double temperature, double tMin, double tMax, bool invert) {
    double r = 0, g = 0, b = 0;
    double range = tMax - tMin;
    // The negated test also catches a NaN width. It must come before the clamp, which requires
    // tMin <= tMax.
    if (!(range > 0)) {
        // A scale without width: below it blue, otherwise red.
        if (temperature < tMin) b = 1;
        else r = 1;
    } else {
        double t = std::clamp(temperature, tMin, tMax);
        // Each quarter of the scale moves one colour weight while the others stand still. On 0 to
        // 1000, T = 125 gives g = 0.5 with full blue, and T = 375 gives full green with b = 0.5.
        if (t < tMin + 0.25 * range) {
            g = 4 * (t - tMin) / range, b = 1;
        } else if (t < tMin + 0.5 * range) {
            g = 1, b = 1 + 4 * (tMin + 0.25 * range - t) / range;
        } else if (t < tMin + 0.75 * range) {
            r = 4 * (t - tMin - 0.5 * range) / range, g = 1;
        } else {
            r = 1, g = 1 + 4 * (tMin + 0.75 * range - t) / range;
        }
    }
    auto byte = [invert](double weight) {
        // The 0.1 keeps a product just under a whole number from being cut down: 254.99999 still
        // becomes 255, while a weight of 0.5 gives 127.
        int value = std::clamp(int(weight * 255 + 0.1), 0, 255);
        return unsigned(invert ? 255 - value : value);
    };
    return makeColor(byte(r), byte(g), byte(b));
}

std::vector<Color> frameTemperatureColours(const Velocities& velocities, int atomCount, const int32_t* types,
                                           const std::vector<double>& typeMass, double tMin, double tMax,
                                           bool invert) {
    std::vector<Color> colours;
    for (int i = 0; i < atomCount; ++i) {
        double vx = velocities.vx[size_t(i)], vy = velocities.vy[size_t(i)], vz = velocities.vz[size_t(i)];
        double t = (vx * vx + vy * vy + vz * vz) * massOf(types[i], typeMass) * COLOUR_TEMPERATURE_FACTOR;
        colours.push_back(temperatureColour(t, tMin, tMax, invert));
    }
    return colours;
}

std::string velocityFileFor(const std::string& framePath) { return replaceExtension(framePath, ".v"); }

TemperatureSeries temperatureOverFiles(const std::vector<std::string>& velocityPaths, FrameSource& frames,
                                       TemperatureAtoms atoms, int choice) {
    TemperatureSeries series;
    FrameAtoms frame;
    for (const std::string& path : velocityPaths) {
        // A frame is taken for each path, so both lists must run in the same order. The atom count
        // used to read the file comes from this frame.
        if (frames.nextFrame(frame)) atoms.types = frame.types;
        int count = int(atoms.types.size());
        std::vector<int32_t> selected = atoms.selected;
        // Padding with zeros lets the selection be indexed by atom. Working on a fresh copy keeps
        // the full selection for a later frame with more atoms.
        selected.resize(atoms.types.size(), 0);

        std::ifstream in(path, std::ios::binary);
        Velocities velocities;
        if (!in || !readVelocityStream(in, count, velocities)) {
            series.ok = false;
            series.error = "Can not open file " + path;
            // Earlier values are dropped too, so the caller gets an entry for each file or none at
            // all.
            series.temperature.clear();
            return series;
        }
        series.temperature.push_back(
            kineticTemperature(velocities, count, atoms.types.data(), selected.data(), atoms.typeMass, choice));
    }
    return series;
}
