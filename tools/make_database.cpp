// Writes the structure database of the program folder: one document per
// crystal of the table below and the list "database.txt" naming them.
//
//   make_database DATA_FOLDER
//
// DATA_FOLDER is the repository's data/ folder (its reference tables are
// read from there); the output goes to DATA_FOLDER/Template/database/.
//
// Each crystal is given as crystallographers tabulate it (room-temperature
// values): its space group, its lattice parameters and the Wyckoff sites of
// its asymmetric cell. It is written as a CIF text and read by the
// workbench's own importer, so a document holds exactly what an import of
// that crystal gives: its space group (the crystal builder shows its system
// and keeps its symmetry), the asymmetric and the unit cell. The unit cell
// the importer expands is checked against the whole conventional cell listed
// beside the sites, atom for atom.
//
// The halides and oxides carry the formal charges of their ions (Na +1,
// Cl -1; Si +4, O -2), which a rigid-ion model's Coulomb sum takes; a model
// with partial charges sets its own (Tasks > Ewald sum). The metals and the
// covalent semiconductors carry none.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document/reference_data.h"
#include "formats/cif_file.h"
#include "formats/document_format.h"
#include "formats/format_support.h"

namespace {

using Frac = std::array<double, 3>;

struct Site {
    std::string element;
    Frac position;
};

struct Crystal {
    std::string file, formula, name;
    std::string group;                            // Hermann-Mauguin symbol, ":1" for origin choice 1
    std::array<std::array<double, 3>, 3> cell;  // rows a, b, c in Å
    std::vector<Site> asymmetric;                 // one site of each Wyckoff orbit
    std::vector<Site> sites;                      // the whole conventional cell
    std::vector<std::pair<std::string, double>> charges = {};  // formal charge of each ion, e
};

const std::vector<Frac> FCC = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
const std::vector<Frac> BCC = {{0, 0, 0}, {0.5, 0.5, 0.5}};

std::array<std::array<double, 3>, 3> cubic(double a) { return {{{a, 0, 0}, {0, a, 0}, {0, 0, a}}}; }

std::array<std::array<double, 3>, 3> tetragonal(double a, double c) { return {{{a, 0, 0}, {0, a, 0}, {0, 0, c}}}; }

std::array<std::array<double, 3>, 3> hexagonal(double a, double c) {
    return {{{a, 0, 0}, {-a / 2, a * 0.8660254037844386, 0}, {0, 0, c}}};
}

double wrap(double x) {
    x -= std::floor(x);
    return x >= 1 ? x - 1 : x;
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
    return {el + ".tvr", el, name + " (fcc)", "F m -3 m", cubic(a), {{el, {0, 0, 0}}}, sublattice(el, FCC, {{0, 0, 0}})};
}

Crystal bccMetal(const std::string& el, const std::string& name, double a) {
    return {el + ".tvr", el, name + " (bcc)", "I m -3 m", cubic(a), {{el, {0, 0, 0}}}, sublattice(el, BCC, {{0, 0, 0}})};
}

Crystal hcpMetal(const std::string& el, const std::string& name, double a, double c) {
    return {el + ".tvr", el, name + " (hcp)", "P 63/m m c", hexagonal(a, c), {{el, {1.0 / 3, 2.0 / 3, 0.25}}},
            {{el, {1.0 / 3, 2.0 / 3, 0.25}}, {el, {2.0 / 3, 1.0 / 3, 0.75}}}};
}

Crystal diamond(const std::string& file, const std::string& el, const std::string& name, double a) {
    return {file, el, name, "F d -3 m:1", cubic(a), {{el, {0, 0, 0}}},
            sublattice(el, FCC, {{0, 0, 0}, {0.25, 0.25, 0.25}})};
}

Crystal zincBlende(const std::string& file, const std::string& a1, const std::string& a2, const std::string& name,
                   double a) {
    return {file, a1 + a2, name, "F -4 3 m", cubic(a), {{a1, {0, 0, 0}}, {a2, {0.25, 0.25, 0.25}}},
            join(sublattice(a1, FCC, {{0, 0, 0}}), sublattice(a2, FCC, {{0.25, 0.25, 0.25}}))};
}

Crystal rockSalt(const std::string& file, const std::string& a1, const std::string& a2, const std::string& name,
                 double a, double charge) {
    return {file,
            a1 + a2,
            name,
            "F m -3 m",
            cubic(a),
            {{a1, {0, 0, 0}}, {a2, {0.5, 0.5, 0.5}}},
            join(sublattice(a1, FCC, {{0, 0, 0}}), sublattice(a2, FCC, {{0.5, 0, 0}})),
            {{a1, charge}, {a2, -charge}}};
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
        rockSalt("NaCl.tvr", "Na", "Cl", "Sodium chloride, halite (rock salt)", 5.6402, 1),
        rockSalt("KCl.tvr", "K", "Cl", "Potassium chloride, sylvite (rock salt)", 6.2931, 1),
        rockSalt("MgO.tvr", "Mg", "O", "Magnesium oxide, periclase (rock salt)", 4.2112, 2),
        rockSalt("LiF.tvr", "Li", "F", "Lithium fluoride (rock salt)", 4.0270, 1),
        zincBlende("ZnS.tvr", "Zn", "S", "Zinc sulfide, sphalerite (zinc blende)", 5.4093),
        zincBlende("GaAs.tvr", "Ga", "As", "Gallium arsenide (zinc blende)", 5.6533),
        zincBlende("SiC.tvr", "Si", "C", "Silicon carbide 3C (zinc blende)", 4.3596),
        {"CsCl.tvr",
         "CsCl",
         "Cesium chloride",
         "P m -3 m",
         cubic(4.123),
         {{"Cs", {0, 0, 0}}, {"Cl", {0.5, 0.5, 0.5}}},
         {{"Cs", {0, 0, 0}}, {"Cl", {0.5, 0.5, 0.5}}},
         {{"Cs", 1}, {"Cl", -1}}},
        {"CaF2.tvr",
         "CaF2",
         "Calcium fluoride, fluorite",
         "F m -3 m",
         cubic(5.4626),
         {{"Ca", {0, 0, 0}}, {"F", {0.25, 0.25, 0.25}}},
         join(sublattice("Ca", FCC, {{0, 0, 0}}), sublattice("F", FCC, {{0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}})),
         {{"Ca", 2}, {"F", -1}}},
        {"SrTiO3.tvr",
         "SrTiO3",
         "Strontium titanate (cubic perovskite)",
         "P m -3 m",
         cubic(3.905),
         {{"Sr", {0, 0, 0}}, {"Ti", {0.5, 0.5, 0.5}}, {"O", {0.5, 0.5, 0}}},
         {{"Sr", {0, 0, 0}}, {"Ti", {0.5, 0.5, 0.5}}, {"O", {0.5, 0.5, 0}}, {"O", {0.5, 0, 0.5}}, {"O", {0, 0.5, 0.5}}},
         {{"Sr", 2}, {"Ti", 4}, {"O", -2}}},
    };
    {
        const double u = 0.3048;  // rutile, P4_2/mnm, Ti at 2a, O at 4f (u, u, 0)
        list.push_back({"TiO2_rutile.tvr",
                        "TiO2",
                        "Titanium dioxide, rutile",
                        "P 42/m n m",
                        tetragonal(4.5937, 2.9587),
                        {{"Ti", {0, 0, 0}}, {"O", {u, u, 0}}},
                        {{"Ti", {0, 0, 0}},
                         {"Ti", {0.5, 0.5, 0.5}},
                         {"O", {u, u, 0}},
                         {"O", {1 - u, 1 - u, 0}},
                         {"O", {0.5 + u, 0.5 - u, 0.5}},
                         {"O", {0.5 - u, 0.5 + u, 0.5}}},
                        {{"Ti", 4}, {"O", -2}}});
    }
    {
        const double u = 0.3819;  // wurtzite, P6_3mc, both atoms at 2b
        list.push_back({"ZnO.tvr",
                        "ZnO",
                        "Zinc oxide, zincite (wurtzite)",
                        "P 63 m c",
                        hexagonal(3.2495, 5.2069),
                        {{"Zn", {1.0 / 3, 2.0 / 3, 0}}, {"O", {1.0 / 3, 2.0 / 3, u}}},
                        {{"Zn", {1.0 / 3, 2.0 / 3, 0}},
                         {"Zn", {2.0 / 3, 1.0 / 3, 0.5}},
                         {"O", {1.0 / 3, 2.0 / 3, u}},
                         {"O", {2.0 / 3, 1.0 / 3, 0.5 + u}}},
                        {{"Zn", 2}, {"O", -2}}});
    }
    // P6_3/mmc, C at 2b and 2c.
    list.push_back({"C_graphite.tvr",
                    "C",
                    "Graphite (hexagonal)",
                    "P 63/m m c",
                    hexagonal(2.464, 6.711),
                    {{"C", {0, 0, 0.25}}, {"C", {1.0 / 3, 2.0 / 3, 0.25}}},
                    {{"C", {0, 0, 0.25}}, {"C", {0, 0, 0.75}}, {"C", {1.0 / 3, 2.0 / 3, 0.25}}, {"C", {2.0 / 3, 1.0 / 3, 0.75}}}});
    // Idealised high cristobalite (Fd-3m, origin choice 1): Si on the diamond
    // sites (8a), O half-way along each Si-Si link (16c).
    list.push_back({"SiO2_cristobalite.tvr",
                    "SiO2",
                    "Silicon dioxide, beta cristobalite (idealised)",
                    "F d -3 m:1",
                    cubic(7.16),
                    {{"Si", {0, 0, 0}}, {"O", {0.125, 0.125, 0.125}}},
                    join(sublattice("Si", FCC, {{0, 0, 0}, {0.25, 0.25, 0.25}}),
                         sublattice("O", FCC,
                                    {{0.125, 0.125, 0.125}, {0.125, 0.375, 0.375}, {0.375, 0.125, 0.375},
                                     {0.375, 0.375, 0.125}})),
                    {{"Si", 4}, {"O", -2}}});
    return list;
}

// The CIF text of a crystal: its space group, cell and asymmetric cell.
std::string cifText(const Crystal& c) {
    std::array<double, 3> length{}, angle{};
    for (int k = 0; k < 3; ++k) {
        const auto& v = c.cell[size_t(k)];
        length[size_t(k)] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    for (int k = 0; k < 3; ++k) {
        const auto& u = c.cell[size_t((k + 1) % 3)];
        const auto& v = c.cell[size_t((k + 2) % 3)];
        const double cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
                              (length[size_t((k + 1) % 3)] * length[size_t((k + 2) % 3)]);
        angle[size_t(k)] = std::round(std::acos(cosine) * 180 / M_PI * 1e6) / 1e6;
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(12);
    out << "data_" << c.formula << "\n_symmetry_space_group_name_H-M '" << c.group << "'\n";
    const char* const lengths[3] = {"_cell_length_a", "_cell_length_b", "_cell_length_c"};
    const char* const angles[3] = {"_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    for (int k = 0; k < 3; ++k) out << lengths[k] << ' ' << length[size_t(k)] << '\n';
    for (int k = 0; k < 3; ++k) out << angles[k] << ' ' << angle[size_t(k)] << '\n';
    out << "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\n";
    int label = 0;
    for (const Site& s : c.asymmetric)
        out << s.element << ++label << ' ' << s.element << ' ' << s.position[0] << ' ' << s.position[1] << ' '
            << s.position[2] << '\n';
    return out.str();
}

// Whether the unit cell the importer expanded is the whole conventional
// cell: the same number of atoms, each site of the list met once.
bool unitCellIsTheListedCell(const DocumentData& doc, const Crystal& c) {
    if (doc.unitCount != int32_t(c.sites.size())) return false;
    std::vector<bool> met(c.sites.size(), false);
    for (int32_t i = 0; i < doc.unitCount; ++i) {
        const uint32_t k = uint32_t(i);
        const Frac p = {doc.unitX[k], doc.unitY[k], doc.unitZ[k]};
        const std::string& element = doc.unitTypeNames[size_t(doc.unitTypes[k] - 1)];
        bool found = false;
        for (size_t s = 0; s < c.sites.size() && !found; ++s) {
            if (met[s] || c.sites[s].element != element) continue;
            bool same = true;
            for (size_t d = 0; d < 3; ++d) {
                const double delta = wrap(p[d] - c.sites[s].position[d] + 0.5) - 0.5;
                same = same && std::fabs(delta) < 1e-6;
            }
            if (same) met[s] = found = true;
        }
        if (!found) return false;
    }
    return true;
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
        std::istringstream in(cifText(c));
        if (!importCif(in, doc, ctx)) {
            std::cerr << c.file << ": not read\n";
            ok = false;
            continue;
        }
        if (!unitCellIsTheListedCell(doc, c)) {
            std::cerr << c.file << ": the space group " << c.group << " expands the sites into another cell\n";
            ok = false;
            continue;
        }
        for (const auto& [element, charge] : c.charges)
            for (int t = 0; t < doc.typeCount(); ++t)
                if (doc.typeNames[size_t(t)] == element) doc.typeCharges[size_t(t)] = charge;
        if (!writeDocumentFile((folder / c.file).string(), doc, DocumentView{})) {
            std::cerr << c.file << ": not written\n";
            ok = false;
            continue;
        }
        list << c.file << ';' << c.formula << ';' << c.name << '\n';
    }
    return ok && list.good() ? 0 : 1;
}
