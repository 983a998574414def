// LAMMPS (Debian package "lammps") as the peer of the engine's force
// routines: it runs on the same configuration in an orthogonal periodic box
// and gives back its energy, pressure tensor and forces.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace lammps {

struct Atom {
    int type;
    double x, y, z;
};

struct Result {
    double energy = 0.0;                        // eV
    std::array<double, 6> pressure{};           // bar: xx, yy, zz, xy, yz, zx
    std::vector<std::array<double, 3>> forces;  // eV/Å, in the order of the atoms
    // With `atomVirials`, the per-atom virial of compute stress/atom (minus
    // the pressure times the atom's volume, bar Å^3): xx, yy, zz, xy, yz, zx.
    std::vector<std::array<double, 6>> atomVirials;
};

// An fcc crystal of n^3 cubic cells of edge a (atoms of type 1 from the
// origin on), each coordinate moved by up to `jitter` at random.
inline std::vector<Atom> jitteredFcc(int n, double a, double jitter, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> move(-jitter, jitter);
    std::vector<Atom> atoms;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                for (const auto& b : basis)
                    atoms.push_back({1, a * (i + b[0]) + move(rng), a * (j + b[1]) + move(rng), a * (k + b[2]) + move(rng)});
    return atoms;
}

// The engine's lines of the argon pair that LAMMPS runs as
// "pair_style lj/cut 8.5" with "pair_coeff 1 1 0.0104 3.405".
inline const std::string ARGON_LJ_PAIR = "poten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 8.5 1 1";

// One bar in Mbar, the unit of the engine's stress files.
constexpr double MBAR_PER_BAR = 1e-6;

inline std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// What a LAMMPS run may do besides the plain one.
struct Options {
    std::array<double, 3> tilt{};    // tilt factors xy, xz, yz of a skewed box
    bool atomVirials = false;        // the virial of every atom too
    std::string action = "run 0";    // or a minimisation whose end point is reported
    std::string boundary = "p p p";  // "p p f": a slab with vacuum along z
};

// Runs LAMMPS in `folder` (metal units, periodic box 0..box along x, y, z)
// with the potential given by `potential` (pair_style and pair_coeff lines),
// then the options' action. A failed run fails the calling test and returns
// an empty result.
inline Result run(const std::string& folder, const std::array<double, 3>& box, const std::vector<Atom>& atoms,
                  const std::vector<double>& masses, const std::string& potential, const Options& options = {}) {
    const std::array<double, 3>& tilt = options.tilt;
    const bool atomVirials = options.atomVirials;
    std::ostringstream data;
    data << "engine configuration\n\n"
         << atoms.size() << " atoms\n"
         << masses.size() << " atom types\n\n";
    const char* axis[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) data << "0 " << number(box[a]) << " " << axis[a] << "lo " << axis[a] << "hi\n";
    if (tilt != std::array<double, 3>{})
        data << number(tilt[0]) << " " << number(tilt[1]) << " " << number(tilt[2]) << " xy xz yz\n";
    data << "\nMasses\n\n";
    for (size_t t = 0; t < masses.size(); ++t) data << t + 1 << " " << number(masses[t]) << "\n";
    data << "\nAtoms # atomic\n\n";
    for (size_t i = 0; i < atoms.size(); ++i)
        data << i + 1 << " " << atoms[i].type << " " << number(atoms[i].x) << " " << number(atoms[i].y) << " "
             << number(atoms[i].z) << "\n";
    testsupport::writeFile(folder + "/lammps.data", data.str());
    testsupport::writeFile(folder + "/lammps.in",
                           "units metal\natom_style atomic\nboundary " + options.boundary + "\nread_data lammps.data\n" + potential +
                               (atomVirials ? "\ncompute virial all stress/atom NULL virial\n"
                                              "dump virial all custom 1 lammps.virial id c_virial[1] c_virial[2] c_virial[3] "
                                              "c_virial[4] c_virial[6] c_virial[5]\n"
                                              "dump_modify virial sort id format float %.17g"
                                            : "") +
                               "\nthermo_style custom step pe pxx pyy pzz pxy pyz pxz\n" + options.action + "\n"
                               "print \"$(pe:%.17g) $(pxx:%.17g) $(pyy:%.17g) $(pzz:%.17g) $(pxy:%.17g) "
                               "$(pyz:%.17g) $(pxz:%.17g)\" file lammps.result\n"
                               "write_dump all custom lammps.forces id fx fy fz modify sort id format float %.17g\n");
    const std::string launcher = folder + "/lammps.sh";
    testsupport::writeFile(launcher, "#!/bin/sh\nexec " + testsupport::LAMMPS_COMMAND + " -in lammps.in -log none -screen none\n");
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    const testsupport::RunResult ran = testsupport::runIn(folder, launcher);
    Result r;
    EXPECT_EQ(ran.status, 0) << "LAMMPS failed: " << ran.output;
    if (ran.status != 0) return r;
    std::istringstream result(testsupport::readFile(folder + "/lammps.result"));
    result >> r.energy;
    for (double& p : r.pressure) result >> p;
    std::istringstream dump(testsupport::readFile(folder + "/lammps.forces"));
    std::string line;
    for (int k = 0; k < 9 && std::getline(dump, line); ++k) {}  // the dump's header
    r.forces.resize(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
        size_t id = 0;
        dump >> id;
        auto& f = r.forces[id - 1];
        dump >> f[0] >> f[1] >> f[2];
    }
    if (atomVirials) {
        std::istringstream virial(testsupport::readFile(folder + "/lammps.virial"));
        for (int k = 0; k < 9 && std::getline(virial, line); ++k) {}
        r.atomVirials.resize(atoms.size());
        for (size_t i = 0; i < atoms.size(); ++i) {
            size_t id = 0;
            if (!(virial >> id) || id < 1 || id > atoms.size()) {
                ADD_FAILURE() << "LAMMPS's per-atom virials are incomplete";
                break;
            }
            for (double& v : r.atomVirials[id - 1]) virial >> v;
        }
    }
    return r;
}

// The numeric rows of a result file of the engine, below its header.
inline std::vector<std::vector<double>> resultRows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// The first row of the engine's "STRESS.RES" against LAMMPS's pressure:
// the mean and every component of the stress, minus the pressure, within
// 1e-5 of each.
inline void expectFirstStressRow(const std::string& stressRes, const Result& peer) {
    const auto rows = resultRows(stressRes);
    ASSERT_FALSE(rows.empty());
    const std::vector<double>& first = rows.front();
    ASSERT_EQ(first.size(), 9u);
    const double mean = -(peer.pressure[0] + peer.pressure[1] + peer.pressure[2]) / 3.0 * MBAR_PER_BAR;
    EXPECT_NEAR(first[2], mean, 1e-5 * std::fabs(mean)) << "pressure";
    for (size_t c = 0; c < 6; ++c) {
        const double expected = -peer.pressure[c] * MBAR_PER_BAR;
        EXPECT_NEAR(first[3 + c], expected, 1e-5 * std::fabs(expected)) << "component " << c;
    }
}

// A script for the engine that places the atoms in the same box (Å, eV,
// amu), applies `potential` and `extra`, and reports the stress of the first
// step.
inline std::string engineScript(const std::array<double, 3>& box, const std::vector<Atom>& atoms, double mass,
                                const std::string& potential, const std::string& extra = "") {
    std::ostringstream s;
    s << "rx 1\namx 1\nux 1\ngroup " << atoms.size() << "\n";
    for (const Atom& a : atoms) s << a.type << " " << number(a.x) << " " << number(a.y) << " " << number(a.z) << "\n";
    s << "box " << number(box[0]) << " " << number(box[1]) << " " << number(box[2]) << "\nmass " << number(mass)
      << "\n"
      << potential << "\n"
      << extra << "stress on\ndtime 0.001\nprint 1\nrun 1\nfinish\n";
    return s.str();
}

}  // namespace lammps
