/*
 * Checks temperatures computed from atom velocities, from reading velocity files to the value per
 * frame and the colour per atom. Velocities are held as three parallel arrays, and atom types
 * count from 1, so the mass of type 1 is the first in its list. The temperature covers the chosen
 * atoms, all, the selected ones or one type, and leaves out their common motion. Most expected
 * values are worked out by hand as the sum of m v² over the atom count, times the kinetic factor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "results/temperature_analysis.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Together with the Boltzmann constant this gives an expected temperature in SI units that does
// not rely on the library's own factor.
constexpr double AMU = 1.66053906660e-27;  // kg
constexpr double BOLTZMANN = 1.380649e-23; // J/K

Velocities velocitiesOf(const std::vector<std::array<double, 3>>& v) {
    Velocities out;
    for (const auto& a : v) {
        out.vx.push_back(a[0]);
        out.vy.push_back(a[1]);
        out.vz.push_back(a[2]);
    }
    return out;
}

}  // namespace

// Maxwell-Boltzmann velocities of argon at 300 K, plus a drift of the whole
// sample that the temperature must not see.
TEST(KineticTemperatureTest, MaxwellVelocitiesGiveTheirTemperature) {
    const double mass = 39.948, temperature = 300;
    const int n = 20000;
    std::mt19937 random(12345);
    // Each velocity component of a gas at temperature T has the spread sqrt(kT/m), here about 250
    // m/s.
    std::normal_distribution<double> gauss(0, std::sqrt(BOLTZMANN * temperature / (mass * AMU)));
    Velocities v;
    for (int i = 0; i < n; ++i) {
        // If the drift were not removed, 800 and -250 m/s would add about 1125 K to the 300 K.
        v.vx.push_back(gauss(random) + 800);
        v.vy.push_back(gauss(random) - 250);
        v.vz.push_back(gauss(random));
    }
    std::vector<int32_t> types(n, 1);
    std::vector<double> masses{mass};

    // The exact kinetic temperature of this sample from the physical constants.
    double cx = 0, cy = 0, cz = 0;
    // All masses are equal, so the plain mean is the velocity of the centre of mass.
    for (int i = 0; i < n; ++i) cx += v.vx[size_t(i)], cy += v.vy[size_t(i)], cz += v.vz[size_t(i)];
    cx /= n, cy /= n, cz /= n;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += std::pow(v.vx[size_t(i)] - cx, 2) + std::pow(v.vy[size_t(i)] - cy, 2) + std::pow(v.vz[size_t(i)] - cz, 2);
    }
    double exact = mass * AMU * sum / (3 * BOLTZMANN * n);

    double measured = kineticTemperature(v, n, types.data(), nullptr, masses, CHOICE_ALL);
    // The tight bound compares with this very sample and so tests the factor. The 2 % bound below
    // allows for chance: 20000 atoms scatter by about 0.6 %.
    EXPECT_NEAR(measured, exact, exact * 1e-4);
    EXPECT_NEAR(measured, temperature, temperature * 0.02);
}

TEST(KineticTemperatureTest, ChoiceOfAtomsAndCentreOfMassMotion) {
    // Two atoms of equal mass moving together have no temperature.
    Velocities together = velocitiesOf({{100, 0, 0}, {100, 0, 0}});
    std::vector<int32_t> twoTypes{1, 1};
    EXPECT_EQ(kineticTemperature(together, 2, twoTypes.data(), nullptr, {1.0}, CHOICE_ALL), 0);

    // Type 1 (mass 1) at rest, type 2 (mass 4) moving apart at ±v.
    Velocities v = velocitiesOf({{0, 0, 0}, {0, 0, 0}, {50, 0, 0}, {-50, 0, 0}});
    std::vector<int32_t> types{1, 1, 2, 2};
    std::vector<int32_t> selected{0, 1, 1, 0};
    std::vector<double> masses{1.0, 4.0};
    double type2 = 4 * 2500 * KINETIC_TEMPERATURE_FACTOR;  // per atom: m v²
    // The two atoms of type 2 cancel in momentum, so nothing is subtracted: 2 x 4 x 2500 over 2
    // atoms. Over all four atoms the same sum is shared by twice as many, hence the half further
    // down.
    EXPECT_DOUBLE_EQ(kineticTemperature(v, 4, types.data(), selected.data(), masses, 2), type2);
    EXPECT_DOUBLE_EQ(kineticTemperature(v, 4, types.data(), selected.data(), masses, 1), 0);
    EXPECT_DOUBLE_EQ(kineticTemperature(v, 4, types.data(), selected.data(), masses, CHOICE_ALL), type2 / 2);
    // Selected: atom 2 at rest (mass 1) and atom 3 (mass 4) at 50 m/s.
    double vc = 4 * 50.0 / 5;
    // The centre of these two moves at 4 x 50 / 5 = 40 m/s, leaving 1 x 1600 + 4 x 100 = 2000, or
    // 1000 per atom, before the factor.
    double selectedT = (1 * vc * vc + 4 * (50 - vc) * (50 - vc)) * KINETIC_TEMPERATURE_FACTOR / 2;
    EXPECT_DOUBLE_EQ(kineticTemperature(v, 4, types.data(), selected.data(), masses, CHOICE_SELECTED), selectedT);
    // No chosen atom: 0, not a division by zero.
    EXPECT_EQ(kineticTemperature(v, 4, types.data(), nullptr, masses, CHOICE_SELECTED), 0);
    EXPECT_EQ(kineticTemperature(v, 4, types.data(), nullptr, masses, 3), 0);
}

TEST(KineticTemperatureTest, MassesComeFromTheElementOfTheTypeName) {
    std::array<ElementRecord, ELEMENT_COUNT> elements{};
    elements[0].symbol = "H", elements[0].mass = 1.008;
    elements[28].symbol = "Cu", elements[28].mass = 63.546;
    std::array<std::string, MAX_TYPES> names{"Cu", "Xx", "H"};
    std::array<double, MAX_TYPES> typeMasses{50, 7, 2};
    // An element's mass wins over the given one (63.546, not 50); Xx is no known symbol and keeps
    // its 7.
    EXPECT_EQ(temperatureMasses(names, typeMasses, 3, elements), (std::vector<double>{63.546, 7, 1.008}));

    EXPECT_EQ(temperatureChoiceItems(true, names, 2), (std::vector<std::string>{"Selected", "All types", "Cu", "Xx"}));
    EXPECT_EQ(temperatureChoiceItems(false, names, 1), (std::vector<std::string>{"All types", "Cu"}));
    EXPECT_EQ(temperatureChoiceOf("All types", names, 3), CHOICE_ALL);
    EXPECT_EQ(temperatureChoiceOf("Selected", names, 3), CHOICE_SELECTED);
    EXPECT_EQ(temperatureChoiceOf("H", names, 3), 3);
}

TEST(VelocityFileTest, ReadsTheFactorAndOneLinePerAtom) {
    // The first number scales all that follow. The second line lacks a third value and keeps 300
    // from the first, and the two atoms without a line repeat the whole second row.
    std::istringstream lines("  100.0\n 1 2 3\r\n 4 5\n");
    Velocities v;
    ASSERT_TRUE(readVelocityLines(lines, 4, v));
    EXPECT_EQ(v.vx, (std::vector<double>{100, 400, 400, 400})) << "missing values repeat the last ones";
    EXPECT_EQ(v.vy, (std::vector<double>{200, 500, 500, 500}));
    EXPECT_EQ(v.vz, (std::vector<double>{300, 300, 300, 300}));

    // Here line breaks carry no meaning: the six numbers are taken three by three and doubled. The
    // reused v must end up with two atoms, not the four from before.
    std::istringstream stream("2\n1 2\n3 4 5 6\n");
    ASSERT_TRUE(readVelocityStream(stream, 2, v));
    EXPECT_EQ(v.vx, (std::vector<double>{2, 8}));
    EXPECT_EQ(v.vz, (std::vector<double>{6, 12}));

    std::istringstream empty("");
    EXPECT_FALSE(readVelocityLines(empty, 1, v));
    std::istringstream words("velocities\n1 2 3\n");
    EXPECT_FALSE(readVelocityStream(words, 1, v));

    EXPECT_EQ(velocityFileFor("/job/pdb_v/00000019.pdb"), "/job/pdb_v/00000019.v");
    // The dot in the folder's name must not be taken for the start of an extension.
    EXPECT_EQ(velocityFileFor("/job.d/frame"), "/job.d/frame.v");
}

TEST(TemperatureColourTest, BlueToRedScale) {
    struct Case {
        double t;
        bool invert;
        Color colour;
    };
    // The scale has four equal parts, blue to cyan to green to yellow to red. At 125 of 1000 the
    // first part is half done, and 127.5 is cut to 127. Inverting takes each channel from 255, so
    // green turns to magenta.
    const Case cases[] = {
        {0, false, makeColor(0, 0, 255)},     {-50, false, makeColor(0, 0, 255)},
        {125, false, makeColor(0, 127, 255)}, {250, false, makeColor(0, 255, 255)},
        {500, false, makeColor(0, 255, 0)},   {750, false, makeColor(255, 255, 0)},
        {2000, false, makeColor(255, 0, 0)},  {500, true, makeColor(255, 0, 255)},
        {2000, true, makeColor(0, 255, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(temperatureColour(c.t, 0, 1000, c.invert), c.colour) << c.t << (c.invert ? " inverted" : "");
    }
    // A scale without width still gives a colour.
    EXPECT_EQ(temperatureColour(10, 300, 300, false), makeColor(0, 0, 255));
    EXPECT_EQ(temperatureColour(300, 300, 300, false), makeColor(255, 0, 0));

    // One atom of mass 1 at 500 K on the frame's scale.
    double v = std::sqrt(500 / COLOUR_TEMPERATURE_FACTOR);
    Velocities frame = velocitiesOf({{v, 0, 0}, {0, 0, 0}});
    std::vector<int32_t> types{1, 1};
    // Common motion is not removed for colours: otherwise both atoms would move at v/2 and look
    // alike, instead of green at mid-scale and blue at rest.
    EXPECT_EQ(frameTemperatureColours(frame, 2, types.data(), {1.0}, 0, 1000, false),
              (std::vector<Color>{makeColor(0, 255, 0), makeColor(0, 0, 255)}));
}

TEST(TemperatureOverFilesTest, OneValuePerVelocityFile) {
    TempDir dir;
    writeFile(dir.file("00000000.v"), "1.0\n 10 0 0\n -10 0 0\n");
    writeFile(dir.file("00000001.v"), "2.0\n 10 0 0\n -10 0 0\n 0 0 0\n");
    FrameAtoms first, second;
    first.types = {1, 1};
    first.x = first.y = first.z = {0, 0};
    second.types = {1, 1, 2};
    second.x = second.y = second.z = {0, 0, 0};

    TemperatureAtoms atoms;
    atoms.types = {1, 1};
    atoms.typeMass = {2.0, 3.0};
    FrameList frames({first, second});
    // The factor 2.0 in the second file doubles the speeds, so v² rises from 100 to 400. Were its
    // third atom, at rest, counted as well, the mean would fall by a third.
    TemperatureSeries series =
        temperatureOverFiles({dir.file("00000000.v"), dir.file("00000001.v")}, frames, atoms, 1);
    ASSERT_TRUE(series.ok);
    ASSERT_EQ(series.temperature.size(), 2u);
    EXPECT_DOUBLE_EQ(series.temperature[0], 2 * 100 * KINETIC_TEMPERATURE_FACTOR);
    EXPECT_DOUBLE_EQ(series.temperature[1], 2 * 400 * KINETIC_TEMPERATURE_FACTOR)
        << "the second frame's third atom is of type 2";

    FrameList again({first});
    // The first file can be read, yet its value is not handed back: one missing file leaves the
    // whole series empty.
    TemperatureSeries missing =
        temperatureOverFiles({dir.file("00000000.v"), dir.file("00000005.v")}, again, atoms, CHOICE_ALL);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "Can not open file " + dir.file("00000005.v"));
    EXPECT_TRUE(missing.temperature.empty());
}
