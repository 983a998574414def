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

namespace {

// The last of the points 0..count-1 of the grid of step h not beyond the
// cut-off (to a relative 1e-9, since the cut-off is written in decimal).
int lastOnGrid(double cutoff, double h, int count) {
    return std::min(static_cast<int>(std::floor(cutoff / h * (1.0 + 1e-9))), count - 1);
}

// Values f_0..f_(n-1) on the grid x_m = m h with the cubic through them that
// pair_style eam lays: slopes by five-point differences (three-point and
// one-sided at the ends), a cubic Hermite piece on each interval.
class Spline {
public:
    explicit Spline(const std::vector<double>& f) : c_(f.size()) {
        const size_t n = f.size();
        std::vector<double> d(n);
        d[0] = f[1] - f[0];
        d[1] = 0.5 * (f[2] - f[0]);
        d[n - 2] = 0.5 * (f[n - 1] - f[n - 3]);
        d[n - 1] = f[n - 1] - f[n - 2];
        for (size_t m = 2; m + 2 < n; ++m) d[m] = ((f[m - 2] - f[m + 2]) + 8.0 * (f[m + 1] - f[m - 1])) / 12.0;
        for (size_t m = 0; m < n; ++m) {
            Piece& c = c_[m];
            c.value = f[m], c.slope = d[m];
            if (m + 1 < n) {
                c.square = 3.0 * (f[m + 1] - f[m]) - 2.0 * d[m] - d[m + 1];
                c.cube = d[m] + d[m + 1] - 2.0 * (f[m + 1] - f[m]);
            }
        }
    }
    // The slope at grid point m, per grid step.
    double slope(size_t m) const { return c_[std::min(m, c_.size() - 1)].slope; }
    // The value at x = (m + p) h, 0 <= p <= 1, on the piece of interval m.
    double at(size_t m, double p) const {
        const Piece& c = c_[std::min(m, c_.size() - 1)];
        return ((c.cube * p + c.square) * p + c.slope) * p + c.value;
    }
private:
    struct Piece {
        double cube = 0.0, square = 0.0, slope = 0.0, value = 0.0;
    };
    std::vector<Piece> c_;
};

// f (on the grid m h) at x by the four-point Lagrange rule with which
// pair_style eam brings files of other steps onto one grid.
double lagrange(const std::vector<double>& f, double h, double x) {
    const int n = static_cast<int>(f.size());
    double p = x / h + 1.0;
    int k = static_cast<int>(p);
    k = std::max(std::min(k, n - 2), 1);
    p -= k;
    p = std::min(p, 2.0);
    const double sixth = 1.0 / 6.0;
    const double c1 = -sixth * p * (p - 1.0) * (p - 2.0), c2 = 0.5 * (p * p - 1.0) * (p - 2.0);
    const double c3 = -0.5 * p * (p + 1.0) * (p - 2.0), c4 = sixth * p * (p * p - 1.0);
    auto v = [&](int m) { return m >= 1 && m <= n ? f[static_cast<size_t>(m - 1)] : 0.0; };
    return c1 * v(k - 1) + c2 * v(k) + c3 * v(k + 1) + c4 * v(k + 2);
}

// f (on the grid m h) on the grid m step, m = 0..count-1: its own values
// when the grids are one.
std::vector<double> onGrid(const std::vector<double>& f, double h, double step, size_t count) {
    if (h == step && count <= f.size()) return std::vector<double>(f.begin(), f.begin() + static_cast<long>(count));
    std::vector<double> out(count);
    for (size_t m = 0; m < count; ++m) out[m] = lagrange(f, h, static_cast<double>(m) * step);
    return out;
}

// The values of s at the points first + k step / refine, k = 0..(last -
// first) refine, of the grid points first..last.
std::vector<double> refined(const Spline& s, int first, int last, int refine) {
    std::vector<double> out;
    for (int m = first; m < last; ++m)
        for (int k = 0; k < refine; ++k) out.push_back(s.at(static_cast<size_t>(m), static_cast<double>(k) / refine));
    out.push_back(s.at(static_cast<size_t>(last), 0.0));
    return out;
}

}  // namespace

int lastPoint(const Funcfl& f) { return lastOnGrid(f.cutoff, f.dr, f.nr); }

void writeTable(const std::vector<Funcfl>& files, int firstType, int refine, std::ostream& out) {
    // One grid for all: the largest steps, reaching the farthest point.
    double dr = 0.0, drho = 0.0, rmax = 0.0, rhomax = 0.0;
    for (const Funcfl& f : files) {
        dr = std::max(dr, f.dr), drho = std::max(drho, f.drho);
        rmax = std::max(rmax, (f.nr - 1) * f.dr), rhomax = std::max(rhomax, (f.nrho - 1) * f.drho);
    }
    const size_t nr = static_cast<size_t>(rmax / dr + 0.5) + 1, nrho = static_cast<size_t>(rhomax / drho + 0.5) + 1;
    // Last grid point of each file's functions.
    auto lastOf = [&](const Funcfl& f) { return lastOnGrid(f.cutoff, dr, static_cast<int>(nr)); };
    auto rangeTo = [&](int last) { return std::to_string((last - 1) * refine + 1) + " " + exact(dr) + " " + exact(last * dr); };
    for (const Funcfl& f : files) {
        out << "! " << f.comment << "\n";
        out << "! element " << f.element << ", mass " << plain(f.mass) << ", lattice " << plain(f.lattice) << " A "
            << f.structure << ".\n";
    }
    out << "! Converted from the funcfl layout: pair energy 27.2*0.529*Z(r)^2/r eV (Z1*Z2 for unlike atoms),\n";
    out << "! density rho(r), embedding energy F(rho) eV, " << refine << " points per interval of the files' grid.\n";
    std::vector<std::vector<double>> charge;
    for (const Funcfl& f : files) charge.push_back(onGrid(f.charge, f.dr, dr, nr));
    for (size_t a = 0; a < files.size(); ++a) {
        const std::string t = std::to_string(firstType + static_cast<int>(a));
        for (size_t b = a; b < files.size(); ++b) {
            std::vector<double> z2(nr);
            for (size_t m = 0; m < nr; ++m) z2[m] = HARTREE_BOHR * charge[a][m] * charge[b][m];
            // (The product of the charges ends with the shorter of the two.)
            const int last = std::min(lastOf(files[a]), lastOf(files[b]));
            std::vector<double> pair = refined(Spline(z2), 1, last, refine);
            for (size_t k = 0; k < pair.size(); ++k) pair[k] /= dr * (1.0 + static_cast<double>(k) / refine);
            writeSection(out, "pair " + t + " " + std::to_string(firstType + static_cast<int>(b)) + " " + rangeTo(last), pair);
        }
        const Funcfl& f = files[a];
        const int last = lastOf(f);
        writeSection(out, "dens " + t + " " + rangeTo(last), refined(Spline(onGrid(f.density, f.dr, dr, nr)), 1, last, refine));
        // Above its last density pair_style eam goes on in a straight line
        // with the slope of the spline at the end; the engine goes on along
        // the table's last interval. One step more on that line makes the
        // two the same.
        const int top = static_cast<int>(nrho) - 1;
        const Spline embedding(onGrid(f.embedding, f.drho, drho, nrho));
        std::vector<double> values = refined(embedding, 0, top, refine);
        values.push_back(values.back() + embedding.slope(static_cast<size_t>(top)) / refine);
        writeSection(out, "embed " + t + " " + std::to_string(top * refine + 2) + " 0 " +
                              exact((top * refine + 1) * (drho / refine)),
                     values);
    }
}

int run(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = argsIn;
    int refine = DEFAULT_REFINE;
    if (!args.empty() && args[0] == "--grid") {
        refine = args.size() > 1 ? std::atoi(args[1].c_str()) : 0;
        if (refine < 1 || refine > 1000 || args[1] != std::to_string(refine)) {
            err << "eam_table: --grid takes the points per interval, 1 to 1000\n";
            return 2;
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args.size() > 2) {
        err << "usage: eam_table [--grid N] FUNCFL-FILE [TYPE]  (the table goes to standard output; N points per\n"
               "       interval of the file's grids, default "
            << DEFAULT_REFINE << ", 1 keeps the file's points)\n";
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
    writeTable({f}, type, refine, out);
    out.flush();
    if (!out) {
        err << "eam_table: writing the table failed\n";
        return 1;
    }
    return 0;
}

}  // namespace eamtable
