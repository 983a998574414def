// Conversion of embedded-atom files in the DYNAMO "funcfl" layout (as
// LAMMPS's pair_style eam reads them, e.g. Cu_u3.eam) into the engine's table
// file: per type a "pair" section with the pair energy, a "dens" section with
// the density each atom gives its neighbours and an "embed" section with the
// embedding energy, and a "pair" section for each unlike pair. The values
// are those of the cubic splines pair_style eam lays through the files'
// points, on a grid finer than the files' own: the engine interpolates its
// tables linearly, which on the files' grids is far from the splines.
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

// Last grid point of the pair and density tables: the largest i with
// i dr not beyond the cut-off (to a relative 1e-9, since the cut-off is
// written in decimal), and not beyond the tables.
int lastPoint(const Funcfl& f);

// Points of the written tables per interval of the files' grids: enough
// that the engine's linear lookups meet the splines to 1e-3 also in the
// tail of a pair, where the embedding energy of a small density carries the
// energy: its slope grows steeply towards 0, and the error of the first
// linear piece falls about as fast as the piece's width, no faster.
constexpr int DEFAULT_REFINE = 100;

// Writes the engine's table file for the files as the particle types
// firstType, firstType + 1, ...: several files are mixed as pair_style eam
// mixes them (one grid of the largest steps, the unlike pair energy from the
// product of the two charges). The pair and density tables of a type run
// from the grid's first step (r = 0 has no pair energy) to the file's
// cut-off, an unlike pair's to the smaller of the two cut-offs, the embedding
// tables over the whole density grid from 0 and one step beyond it, on the
// straight line with which pair_style eam continues the embedding energy
// above its last density (the engine continues a table along its last
// interval); each interval of the grid is cut into `refine` steps.
void writeTable(const std::vector<Funcfl>& files, int firstType, int refine, std::ostream& out);

// The command line: eam_table [--grid N] FUNCFL [TYPE] writes the table to
// standard output, N points per interval of the file's grids (default
// DEFAULT_REFINE; 1 keeps the file's own points); returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace eamtable
