// Conversion of a single-element embedded-atom file in the DYNAMO "funcfl"
// layout (as LAMMPS's pair_style eam reads it, e.g. Cu_u3.eam) into the
// engine's table file: a "pair" section with the pair energy, a "dens"
// section with the density each atom gives its neighbours and an "embed"
// section with the embedding energy, all on the file's own grids.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace eamtable {

// The contents of a funcfl file.
struct Funcfl {
    std::string comment;
    int element = 0;
    double mass = 0.0, lattice = 0.0;
    std::string structure;
    int nrho = 0, nr = 0;
    double drho = 0.0, dr = 0.0, cutoff = 0.0;
    std::vector<double> embedding;  // F(i drho), eV, i = 0..nrho-1
    std::vector<double> charge;     // Z(i dr), i = 0..nr-1, in units of the electron charge
    std::vector<double> density;    // rho(i dr), i = 0..nr-1
};

// Reads a funcfl file; false with a message in `error` when it is not one.
bool readFuncfl(std::istream& in, Funcfl& f, std::string& error);

// Pair energy in eV of two atoms at grid point i (i >= 1): Z(r)^2 / r in
// Hartree times Bohr (27.2 eV times 0.529 A, the constants of the layout).
double pairEnergy(const Funcfl& f, int i);

// Last grid point of the pair and density tables: the largest i with
// i dr not beyond the cut-off (to a relative 1e-9, since the cut-off is
// written in decimal), and not beyond the tables.
int lastPoint(const Funcfl& f);

// Writes the engine's table file for particle type `type`. The pair and
// density tables run from dr (r = 0 has no pair energy) to the cut-off, the
// embedding table over the whole density grid from 0.
void writeTable(const Funcfl& f, int type, std::ostream& out);

// The command line: eam_table FUNCFL [TYPE] writes the table to standard
// output; returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace eamtable
