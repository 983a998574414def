#include "eam_table.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

namespace eamtable {

namespace {

// Hartree in eV and Bohr in A, as the layout defines the pair energy.
constexpr double HARTREE_BOHR = 27.2 * 0.529;

bool readValues(std::istream& in, int n, std::vector<double>& out) {
    out.resize(static_cast<size_t>(n));
    for (auto& v : out)
        if (!(in >> v)) return false;
    return true;
}

// A number with every digit the double holds.
std::string exact(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A number as a person writes it, for the comment lines.
std::string plain(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

void writeSection(std::ostream& out, const std::string& head, const std::vector<double>& values) {
    out << head << "\n";
    for (size_t k = 0; k < values.size(); ++k) out << exact(values[k]) << (k % 4 == 3 || k + 1 == values.size() ? "\n" : " ");
}

}  // namespace

bool readFuncfl(std::istream& in, Funcfl& f, std::string& error) {
    if (!std::getline(in, f.comment)) {
        error = "empty file";
        return false;
    }
    std::string line;
    if (!std::getline(in, line)) {
        error = "missing element line";
        return false;
    }
    std::istringstream head(line);
    if (!(head >> f.element >> f.mass >> f.lattice)) {
        error = "the second line must hold the atomic number, mass and lattice constant";
        return false;
    }
    head >> f.structure;
    if (!(in >> f.nrho >> f.drho >> f.nr >> f.dr >> f.cutoff)) {
        error = "the third line must hold Nrho, drho, Nr, dr and the cut-off";
        return false;
    }
    if (f.nrho < 6 || f.nr < 6 || !(f.drho > 0.0) || !(f.dr > 0.0) || !(f.cutoff > f.dr)) {
        error = "the grids need at least 6 points, positive steps and a cut-off beyond the first step";
        return false;
    }
    if (!readValues(in, f.nrho, f.embedding) || !readValues(in, f.nr, f.charge) ||
        !readValues(in, f.nr, f.density)) {
        error = "the file ends before its tables";
        return false;
    }
    return true;
}

double pairEnergy(const Funcfl& f, int i) {
    const double z = f.charge[static_cast<size_t>(i)];
    return HARTREE_BOHR * z * z / (i * f.dr);
}

int lastPoint(const Funcfl& f) {
    const int byCutoff = static_cast<int>(std::floor(f.cutoff / f.dr * (1.0 + 1e-9)));
    return std::min(byCutoff, f.nr - 1);
}

void writeTable(const Funcfl& f, int type, std::ostream& out) {
    const int last = lastPoint(f);
    const std::string t = std::to_string(type);
    const std::string range = exact(f.dr) + " " + exact(last * f.dr);
    std::vector<double> pair, density;
    for (int i = 1; i <= last; ++i) {
        pair.push_back(pairEnergy(f, i));
        density.push_back(f.density[static_cast<size_t>(i)]);
    }
    out << "! " << f.comment << "\n";
    out << "! Converted from the funcfl layout: pair energy 27.2*0.529*Z(r)^2/r eV, density rho(r),\n";
    out << "! embedding energy F(rho) eV; element " << f.element << ", mass " << plain(f.mass) << ", lattice "
        << plain(f.lattice) << " A " << f.structure << ".\n";
    writeSection(out, "pair " + t + " " + t + " " + std::to_string(last) + " " + range, pair);
    writeSection(out, "dens " + t + " " + std::to_string(last) + " " + range, density);
    writeSection(out, "embed " + t + " " + std::to_string(f.nrho) + " 0 " + exact((f.nrho - 1) * f.drho), f.embedding);
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args.size() > 2) {
        err << "usage: eam_table FUNCFL-FILE [TYPE]  (the table goes to standard output)\n";
        return 2;
    }
    int type = 1;
    if (args.size() == 2) {
        type = std::atoi(args[1].c_str());
        if (type < 1 || type > 4 || args[1] != std::to_string(type)) {
            err << "eam_table: the particle type must be 1 to 4\n";
            return 2;
        }
    }
    std::ifstream in(args[0]);
    if (!in) {
        err << "eam_table: cannot open " << args[0] << "\n";
        return 1;
    }
    Funcfl f;
    std::string error;
    if (!readFuncfl(in, f, error)) {
        err << "eam_table: " << args[0] << ": " << error << "\n";
        return 1;
    }
    writeTable(f, type, out);
    out.flush();
    if (!out) {
        err << "eam_table: writing the table failed\n";
        return 1;
    }
    return 0;
}

}  // namespace eamtable
