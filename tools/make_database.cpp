// Writes the structure database of the program folder: one document per
// crystal of the table below and the list "database.txt" naming them.
//
//   make_database DATA_FOLDER
//
// DATA_FOLDER is the repository's data/ folder (its reference tables are
// read from there); the output goes to DATA_FOLDER/Template/database/.
//
// The crystals are conventional unit cells built from their lattice
// parameters and Wyckoff positions as tabulated in the standard references
// (room-temperature values). Each is written as a POSCAR text and read by
// the workbench's own importer, so the documents hold exactly what an import
// of that cell gives.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "document/reference_data.h"
#include "formats/document_format.h"
#include "formats/format_support.h"
#include "formats/poscar_file.h"

namespace {

using Frac = std::array<double, 3>;

struct Site {
    std::string element;
    Frac position;
};

struct Crystal {
    std::string file, formula, name;
    std::array<std::array<double, 3>, 3> cell;  // rows a, b, c in Å
    std::vector<Site> sites;                      // the whole conventional cell
};

const std::vector<Frac> FCC = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
const std::vector<Frac> BCC = {{0, 0, 0}, {0.5, 0.5, 0.5}};

std::array<std::array<double, 3>, 3> cubic(double a) { return {{{a, 0, 0}, {0, a, 0}, {0, 0, a}}}; }

std::array<std::array<double, 3>, 3> tetragonal(double a, double c) { return {{{a, 0, 0}, {0, a, 0}, {0, 0, c}}}; }

std::array<std::array<double, 3>, 3> hexagonal(double a, double c) {
    return {{{a, 0, 0}, {-a / 2, a * 0.8660254037844386, 0}, {0, 0, c}}};
}

double wrap(double x) {
    x -= static_cast<long>(x);
    if (x < 0) x += 1;
    return x;
}

// Every lattice point of `lattice` plus every offset.
std::vector<Site> sublattice(const std::string& element, const std::vector<Frac>& lattice,
                             const std::vector<Frac>& offsets) {
    std::vector<Site> sites;
    for (const Frac& p : lattice)
        for (const Frac& o : offsets) sites.push_back({element, {wrap(p[0] + o[0]), wrap(p[1] + o[1]), wrap(p[2] + o[2])}});
    return sites;
}

std::vector<Site> join(std::vector<Site> a, const std::vector<Site>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Crystal fccMetal(const std::string& el, const std::string& name, double a) {
    return {el + ".tvr", el, name + " (fcc)", cubic(a), sublattice(el, FCC, {{0, 0, 0}})};
}

Crystal bccMetal(const std::string& el, const std::string& name, double a) {
    return {el + ".tvr", el, name + " (bcc)", cubic(a), sublattice(el, BCC, {{0, 0, 0}})};
}

Crystal hcpMetal(const std::string& el, const std::string& name, double a, double c) {
    return {el + ".tvr", el, name + " (hcp)", hexagonal(a, c),
            {{el, {1.0 / 3, 2.0 / 3, 0.25}}, {el, {2.0 / 3, 1.0 / 3, 0.75}}}};
}

Crystal diamond(const std::string& file, const std::string& el, const std::string& name, double a) {
    return {file, el, name, cubic(a), sublattice(el, FCC, {{0, 0, 0}, {0.25, 0.25, 0.25}})};
}

Crystal zincBlende(const std::string& file, const std::string& a1, const std::string& a2, const std::string& name,
                   double a) {
    return {file, a1 + a2, name, cubic(a),
            join(sublattice(a1, FCC, {{0, 0, 0}}), sublattice(a2, FCC, {{0.25, 0.25, 0.25}}))};
}

Crystal rockSalt(const std::string& file, const std::string& a1, const std::string& a2, const std::string& name,
                 double a) {
    return {file, a1 + a2, name, cubic(a),
            join(sublattice(a1, FCC, {{0, 0, 0}}), sublattice(a2, FCC, {{0.5, 0, 0}}))};
}

std::vector<Crystal> crystals() {
    std::vector<Crystal> list = {
        fccMetal("Cu", "Copper", 3.6149),
        fccMetal("Al", "Aluminium", 4.0495),
        fccMetal("Ni", "Nickel", 3.5240),
        fccMetal("Ag", "Silver", 4.0853),
        fccMetal("Au", "Gold", 4.0782),
        fccMetal("Pt", "Platinum", 3.9242),
        fccMetal("Pb", "Lead", 4.9508),
        bccMetal("Fe", "Iron alpha", 2.8665),
        bccMetal("W", "Tungsten", 3.1652),
        bccMetal("Mo", "Molybdenum", 3.1470),
        bccMetal("Cr", "Chromium", 2.8846),
        bccMetal("Na", "Sodium", 4.2906),
        hcpMetal("Mg", "Magnesium", 3.2094, 5.2108),
        hcpMetal("Ti", "Titanium alpha", 2.9508, 4.6855),
        hcpMetal("Zn", "Zinc", 2.6649, 4.9468),
        diamond("Si.tvr", "Si", "Silicon (diamond structure)", 5.4310),
        diamond("Ge.tvr", "Ge", "Germanium (diamond structure)", 5.6579),
        diamond("C_diamond.tvr", "C", "Diamond", 3.5670),
        rockSalt("NaCl.tvr", "Na", "Cl", "Sodium chloride, halite (rock salt)", 5.6402),
        rockSalt("KCl.tvr", "K", "Cl", "Potassium chloride, sylvite (rock salt)", 6.2931),
        rockSalt("MgO.tvr", "Mg", "O", "Magnesium oxide, periclase (rock salt)", 4.2112),
        rockSalt("LiF.tvr", "Li", "F", "Lithium fluoride (rock salt)", 4.0270),
        zincBlende("ZnS.tvr", "Zn", "S", "Zinc sulfide, sphalerite (zinc blende)", 5.4093),
        zincBlende("GaAs.tvr", "Ga", "As", "Gallium arsenide (zinc blende)", 5.6533),
        zincBlende("SiC.tvr", "Si", "C", "Silicon carbide 3C (zinc blende)", 4.3596),
        {"CsCl.tvr", "CsCl", "Cesium chloride", cubic(4.123), {{"Cs", {0, 0, 0}}, {"Cl", {0.5, 0.5, 0.5}}}},
        {"CaF2.tvr", "CaF2", "Calcium fluoride, fluorite", cubic(5.4626),
         join(sublattice("Ca", FCC, {{0, 0, 0}}), sublattice("F", FCC, {{0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}}))},
        {"SrTiO3.tvr", "SrTiO3", "Strontium titanate (cubic perovskite)", cubic(3.905),
         {{"Sr", {0, 0, 0}}, {"Ti", {0.5, 0.5, 0.5}}, {"O", {0.5, 0.5, 0}}, {"O", {0.5, 0, 0.5}}, {"O", {0, 0.5, 0.5}}}},
    };
    {
        const double u = 0.3048;  // rutile, P4_2/mnm, O at 4f (u, u, 0)
        list.push_back({"TiO2_rutile.tvr", "TiO2", "Titanium dioxide, rutile", tetragonal(4.5937, 2.9587),
                        {{"Ti", {0, 0, 0}},
                         {"Ti", {0.5, 0.5, 0.5}},
                         {"O", {u, u, 0}},
                         {"O", {1 - u, 1 - u, 0}},
                         {"O", {0.5 + u, 0.5 - u, 0.5}},
                         {"O", {0.5 - u, 0.5 + u, 0.5}}}});
    }
    {
        const double u = 0.3819;  // wurtzite, P6_3mc, both atoms at 2b
        list.push_back({"ZnO.tvr", "ZnO", "Zinc oxide, zincite (wurtzite)", hexagonal(3.2495, 5.2069),
                        {{"Zn", {1.0 / 3, 2.0 / 3, 0}},
                         {"Zn", {2.0 / 3, 1.0 / 3, 0.5}},
                         {"O", {1.0 / 3, 2.0 / 3, u}},
                         {"O", {2.0 / 3, 1.0 / 3, 0.5 + u}}}});
    }
    list.push_back({"C_graphite.tvr", "C", "Graphite (hexagonal)", hexagonal(2.464, 6.711),
                    {{"C", {0, 0, 0.25}}, {"C", {0, 0, 0.75}}, {"C", {1.0 / 3, 2.0 / 3, 0.25}}, {"C", {2.0 / 3, 1.0 / 3, 0.75}}}});
    // Idealised high cristobalite (Fd-3m): Si on the diamond sites, O half-way
    // along each Si-Si link.
    list.push_back({"SiO2_cristobalite.tvr", "SiO2", "Silicon dioxide, beta cristobalite (idealised)", cubic(7.16),
                    join(sublattice("Si", FCC, {{0, 0, 0}, {0.25, 0.25, 0.25}}),
                         sublattice("O", FCC,
                                    {{0.125, 0.125, 0.125}, {0.125, 0.375, 0.375}, {0.375, 0.125, 0.375},
                                     {0.375, 0.375, 0.125}}))});
    return list;
}

// The POSCAR text of a crystal: its elements in order of first appearance.
std::string poscarText(const Crystal& c) {
    std::vector<std::string> elements;
    for (const Site& s : c.sites) {
        bool known = false;
        for (const std::string& e : elements) known = known || e == s.element;
        if (!known) elements.push_back(s.element);
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(10);
    for (const std::string& e : elements) out << e << ' ';
    out << "\n1.0\n";
    for (const auto& row : c.cell) out << row[0] << ' ' << row[1] << ' ' << row[2] << '\n';
    for (const std::string& e : elements) {
        int n = 0;
        for (const Site& s : c.sites) n += s.element == e ? 1 : 0;
        out << n << ' ';
    }
    out << "\nDirect\n";
    for (const std::string& e : elements)
        for (const Site& s : c.sites)
            if (s.element == e) out << s.position[0] << ' ' << s.position[1] << ' ' << s.position[2] << '\n';
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_database DATA_FOLDER\n";
        return 2;
    }
    const std::string data = std::string(argv[1]) + "/";
    ReferenceData reference;
    std::string error;
    if (!reference.loadReferenceData(data, &error)) {
        std::cerr << error << '\n';
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::path(data) / "Template" / "database";
    std::filesystem::create_directories(folder);
    std::ofstream list(folder / "database.txt", std::ios::binary);
    bool ok = true;
    for (const Crystal& c : crystals()) {
        DocumentData doc(&reference);
        FormatContext ctx{reference, {}};
        ctx.ui.showMessage = [&](MessageKind, const std::string&, const std::string& text) {
            std::cerr << c.file << ": " << text << '\n';
        };
        std::istringstream in(poscarText(c));
        if (!importPoscar(in, doc, ctx) || !writeDocumentFile((folder / c.file).string(), doc, DocumentView{})) {
            std::cerr << c.file << ": not written\n";
            ok = false;
            continue;
        }
        list << c.file << ';' << c.formula << ';' << c.name << '\n';
    }
    return ok && list.good() ? 0 : 1;
}
