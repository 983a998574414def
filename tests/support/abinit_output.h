// The Abinit program of the distribution, run directly, and the numbers of
// its output file read the plain way: the reference for what the batch files
// cut out of that output and what the engine makes of it.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace abinitref {

inline const std::string PROGRAM = "/usr/bin/abinit";
// Silicon, norm-conserving, from the distribution's data package.
inline const std::string SILICON = "/usr/share/abinit/psp/14si.pspnc";

// Two silicon atoms of an fcc cell, at a low cut-off and few k-points: the
// whole input but the cell and the positions.
inline const std::string SILICON_TEMPLATE =
    "ecut 6\n"
    "ngkpt 2 2 2\n"
    "nshiftk 1\n"
    "shiftk 0 0 0\n"
    "nsym 1\n"
    "ntypat 1\n"
    "znucl 14\n"
    "natom 2\n"
    "typat 1 1\n"
    "nstep 60\n"
    "tolvrs 1e-16\n";

struct Results {
    double energy = 0.0;                              // eV
    std::vector<std::array<double, 3>> forces;        // eV/Å
    std::array<double, 6> stress{};                   // GPa: xx, yy, zz, xy, yz, zx
    bool complete = false;
};

// Reads the final energy, forces and stress of an Abinit output file.
inline Results read(const std::string& path, int atoms) {
    Results r;
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    auto last = [&](const std::string& text) {
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i].find(text) != std::string::npos) return long(i);
        return -1L;
    };
    const long e = last("total_energy_eV"), f = last("cartesian forces (eV/Angstrom) at end:"),
               s = last("Cartesian components of stress tensor (GPa)");
    if (e < 0 || f < 0 || s < 0 || f + atoms >= long(lines.size()) || s + 3 >= long(lines.size())) return r;
    if (std::sscanf(lines[size_t(e)].c_str(), " total_energy_eV : %lf", &r.energy) != 1) return r;
    for (int i = 1; i <= atoms; ++i) {
        std::array<double, 3> v{};
        int index = 0;
        if (std::sscanf(lines[size_t(f + i)].c_str(), "%d %lf %lf %lf", &index, &v[0], &v[1], &v[2]) != 4) return r;
        r.forces.push_back(v);
    }
    // Rows: 11 and 32, 22 and 31, 33 and 21.
    const int slot[3][2] = {{0, 4}, {1, 5}, {2, 3}};
    for (int k = 0; k < 3; ++k) {
        double a = 0.0, b = 0.0;
        if (std::sscanf(lines[size_t(s + 1 + k)].c_str(), "- sigma(%*d %*d)= %lf sigma(%*d %*d)= %lf", &a, &b) != 2)
            return r;
        r.stress[size_t(slot[k][0])] = a;
        r.stress[size_t(slot[k][1])] = b;
    }
    r.complete = true;
    return r;
}

// Runs Abinit in `dir` on `input` with the silicon pseudopotential and reads
// its results.
inline Results run(const std::string& dir, const std::string& input, int atoms) {
    testsupport::writeFile(dir + "/direct.in", input);
    testsupport::writeFile(dir + "/direct.files",
                           "direct.in\ndirect.out\ndirect_i\ndirect_o\ndirect_x\n" + SILICON + "\n");
    const std::string command = "cd '" + dir + "' && " + PROGRAM + " < direct.files > direct.log 2>&1";
    if (std::system(command.c_str()) != 0) return Results{};
    return read(dir + "/direct.out", atoms);
}

}  // namespace abinitref
