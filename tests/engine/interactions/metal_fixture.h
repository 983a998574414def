// Metals for the many-body tests: fcc crystals, the Sutton-Chen functions of
// published metals written as a tabulated embedded-atom file, and their
// lattice sums.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace metal {

// Sutton-Chen parameters (Sutton and Chen, Phil. Mag. Lett. 61, 139 (1990)):
// E = eps * [ sum_{i<j} (a/r)^n - c * sum_i sqrt(rho_i) ], rho_i = sum_j (a/r)^m.
struct SuttonChen {
    double eps, c;
    int n, m;
    double a;  // Å, also the lattice constant the parameters were fitted to
    double pair(double r) const { return eps * std::pow(a / r, n); }
    double density(double r) const { return std::pow(a / r, m); }
    double embedding(double rho) const { return -eps * c * std::sqrt(rho); }
};
inline const SuttonChen COPPER{1.2382e-2, 39.432, 9, 6, 3.61};
inline const SuttonChen NICKEL{1.5707e-2, 39.432, 9, 6, 3.52};

// Measured cohesive energy (eV per atom) and lattice constant (Å) of copper,
// which the Sutton-Chen copper was fitted to.
inline constexpr double COPPER_COHESIVE = 3.49, COPPER_LATTICE = 3.61;

// Tight-binding (RGL) parameters of silver (Cleri and Rosato, Phys. Rev. B
// 48, 22 (1993)), with its measured cohesive energy and lattice constant.
struct Rgl {
    double A, xi, p, q, r0;
};
inline const Rgl SILVER{0.1028, 1.178, 10.928, 3.139, 2.889};
inline constexpr double SILVER_COHESIVE = 2.95, SILVER_LATTICE = 4.09;

// Positions of an fcc crystal of nx * ny * nz cubic cells of edge a.
inline std::vector<std::array<double, 3>> fcc(int nx, int ny, int nz, double a) {
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    std::vector<std::array<double, 3>> r;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                for (const auto& b : basis) r.push_back({a * (x + b[0]), a * (y + b[1]), a * (z + b[2])});
    return r;
}

// Distances from one atom of a perfect fcc lattice of edge a to all others
// closer than rc.
inline std::vector<double> fccShells(double a, double rc) {
    std::vector<double> out;
    const int reach = static_cast<int>(rc / a) + 2;
    for (const auto& p : fcc(2 * reach + 1, 2 * reach + 1, 2 * reach + 1, a)) {
        const double d[3] = {p[0] - reach * a, p[1] - reach * a, p[2] - reach * a};
        const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (r > 0.0 && r < rc) out.push_back(r);
    }
    return out;
}

// Energy per atom (eV) of the perfect fcc lattice of edge a, all functions cut at rc.
inline double suttonChenLattice(const SuttonChen& s, double a, double rc) {
    double pair = 0.0, rho = 0.0;
    for (double r : fccShells(a, rc)) pair += s.pair(r), rho += s.density(r);
    return 0.5 * pair + s.embedding(rho);
}

inline double rglLattice(const Rgl& g, double a, double rc) {
    double band = 0.0, rep = 0.0;
    for (double r : fccShells(a, rc)) {
        const double x = r / g.r0 - 1.0;
        band += std::exp(-2.0 * g.q * x);
        rep += g.A * std::exp(-g.p * x);
    }
    return rep - g.xi * std::sqrt(band);
}

// Vertex (x, y) of the parabola through three equally spaced points.
inline std::array<double, 2> parabolaMinimum(double x0, double h, double y0, double y1, double y2) {
    const double curvature = (y0 - 2.0 * y1 + y2) / (h * h);
    const double slope = (y2 - y0) / (2.0 * h);
    const double dx = -slope / curvature;
    return {x0 + h + dx, y1 + 0.5 * slope * dx};
}

// One table section: n values of f on [first, last].
inline void section(std::FILE* out, const std::string& header, int n, double first, double last,
                    const std::function<double(double)>& f) {
    std::fprintf(out, "%s %d %.17g %.17g\n", header.c_str(), n, first, last);
    for (int k = 0; k < n; ++k) {
        std::fprintf(out, " %.17g", f(first + (last - first) * k / (n - 1)));
        if (k % 3 == 2 || k == n - 1) std::fprintf(out, "\n");
    }
}

// f shifted so that its value and slope vanish at rc, so that a pair
// crossing the cut-off leaves the energy smooth.
inline std::function<double(double)> smoothAt(double rc, const std::function<double(double)>& f) {
    const double h = 1e-4 * rc;
    const double value = f(rc), slope = (f(rc + h) - f(rc - h)) / (2.0 * h);
    return [=](double r) { return f(r) - value - (r - rc) * slope; };
}

// A tabulated embedded-atom file for the metals of types 1, 2, ...: the pair
// functions (unlike pairs mixed by the geometric mean of eps and the mean of
// a) and the densities from rmin to rc Å, the embedding energies from 0 to
// rhoMax. `embedded` false leaves the embedding sections out; `smooth` shifts
// the pair and density functions to vanish smoothly at rc.
inline void writeEamFile(const std::string& path, const std::vector<SuttonChen>& types, double rmin, double rc,
                         int points = 4001, double rhoMax = 400.0, int rhoPoints = 4001, bool embedded = true,
                         bool smooth = false) {
    auto shaped = [&](const std::function<double(double)>& f) { return smooth ? smoothAt(rc, f) : f; };
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return;
    std::fprintf(out, "Sutton-Chen functions, written by the tests\n");
    const int count = static_cast<int>(types.size());
    for (int t = 1; t <= count; ++t) {
        const SuttonChen& s = types[static_cast<size_t>(t - 1)];
        for (int u = t; u <= count; ++u) {
            const SuttonChen& o = types[static_cast<size_t>(u - 1)];
            const SuttonChen mixed{std::sqrt(s.eps * o.eps), 0.0, s.n, s.m, 0.5 * (s.a + o.a)};
            section(out, "pair " + std::to_string(t) + " " + std::to_string(u), points, rmin, rc,
                    shaped([=](double r) { return mixed.pair(r); }));
        }
        section(out, "dens " + std::to_string(t), points, rmin, rc, shaped([=](double r) { return s.density(r); }));
        if (embedded)
            section(out, "embed " + std::to_string(t), rhoPoints, 0.0, rhoMax, [&](double rho) { return s.embedding(rho); });
    }
    std::fclose(out);
}

}  // namespace metal
