#include "interactions/tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <sstream>
#include <tuple>
#include <vector>

#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/strings.h"
#include "interactions/pair_kinds.h"

namespace zuro {

namespace {

constexpr double EV_PER_ERG = 624146000000.0;
constexpr int MIN_TABLE_POINTS = 6;
// Bounds of a grid of distances, in Å.
constexpr double MAX_TABLE_DISTANCE = 1e4;
constexpr double MIN_TABLE_SPACING = 1e-6;
// More neighbours than any atom has within the reach of a density table.
constexpr double MAX_NEIGHBOURS_OF_A_DENSITY = 1000.0;

// Three-point differences: forward where two points follow, backward at the
// last four points.
void differentiate(const std::vector<double>& T, double h, std::vector<double>& D) {
    const int n = static_cast<int>(T.size());
    D.assign(T.size(), 0.0);
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (i < n - 4) D[k] = (4.0 * T[k + 1] - T[k + 2] - 3.0 * T[k]) / (2.0 * h);
        else D[k] = (3.0 * T[k] - 4.0 * T[k - 1] + T[k - 2]) / (2.0 * h);
    }
}

class TableFile {
public:
    // `size`: the file's length in bytes, which bounds the values it holds.
    TableFile(std::istream& in, const std::string& name, size_t size) : reader_(in, name), name_(name), size_(size) {}

    bool nextLine(std::string& line) {
        if (!reader_.readLine(line)) return false;
        if (line.size() > 80) line.resize(80);
        TO_LOWER_CASE(line);
        return true;
    }

    // The next header operand; a missing one stops the engine.
    std::string operand(const std::string& line, int& cursor) {
        std::string token;
        if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("Error in READ_TABLE: Missing operand at " + reader_.place());
        return token;
    }

    // A header number written beyond the range of a double is refused with
    // the file and line, before the calculator sees it.
    const std::string& number(const std::string& token) const {
        double v = 0.0;
        if (parseFortranReal(token, v) && !std::isfinite(v)) reader_.notFinite(token);
        return token;
    }

    // An abscissa of a section header: a plain number, its place named
    // when it is none.
    double abscissa(const std::string& line, int& cursor) {
        const std::string token = number(operand(line, cursor));
        double v = 0.0;
        if (!parseFortranReal(token, v))
            ERR_MSG("Error in READ_TABLE: " + reader_.place() + ": the abscissa " + token + " is no number");
        return v;
    }

    int type(const std::string& line, int& cursor) {
        const int t = GET_INT(number(operand(line, cursor)));
        if (t < 1 || t > MAX_TYPES) ERR_MSG("Error in READ_TABLE: Invalid particle type at " + reader_.place());
        return t;
    }

    int points(const std::string& line, int& cursor) {
        const int n = GET_INT(number(operand(line, cursor)));
        if (n < MIN_TABLE_POINTS) ERR_MSG("Error in READ_TABLE: " + reader_.place() + ": a table needs at least 6 points");
        // Every value takes a digit and a separator: a count the file cannot
        // hold is refused before room is made for it.
        if (2 * static_cast<size_t>(n) - 1 > size_)
            ERR_MSG("Error in READ_TABLE: line " + std::to_string(reader_.lineNumber()) + " of file " + name_ +
                    " counts " + std::to_string(n) + " values, more than the file holds");
        return n;
    }

    // The first and last abscissa of a section of n points. A grid of
    // distances (Å) lies within the reach of atoms, its points far enough
    // apart to be told from each other by the lookups and the derivative
    // (a grid of 1e-300 Å puts every atom beyond its end); a grid of
    // densities needs finite points that differ.
    void range(const std::string& line, int& cursor, int n, bool distances, double& first, double& last) {
        first = abscissa(line, cursor);
        last = abscissa(line, cursor);
        if (!(last > first))
            ERR_MSG("Error in READ_TABLE: " + reader_.place() + ": the last abscissa must exceed the first");
        const double step = (last - first) / (n - 1);
        const bool usable = distances ? first >= 0.0 && last <= MAX_TABLE_DISTANCE && step >= MIN_TABLE_SPACING
                                      : std::isnormal(step) && first + step > first && last - step < last;
        if (!usable) {
            const std::string where = "Error in READ_TABLE: line " + std::to_string(reader_.lineNumber()) +
                                      " of file " + name_ + ": ";
            ERR_MSG(where + (distances ? "the distances of a table must lie from 0 to 10000 A, its points at "
                                         "least 1e-6 A apart"
                                       : "the densities of a table must be finite and its points apart"));
        }
    }

    // n values in free form from the next line on; reading then resumes with
    // the line after the last value. A number more, on the last line or on
    // the next lines before another section, means the header counts the
    // values wrong: the grid would be shifted.
    // A value that the energy unit takes beyond the doubles is refused
    // where it stands, naming its section.
    void values(int n, double factor, std::vector<double>& out, const std::string& section) {
        for (int k = 0; k < n; ++k) {
            double v = 0.0;
            if (!reader_.readDouble(v))
                ERR_MSG("Error in READ_TABLE: missing or invalid table value at " + reader_.place() + ": value " +
                        std::to_string(k + 1) + " of the " + std::to_string(n) + " of section \"" + section + "\"");
            out[static_cast<size_t>(k)] = factor * v;
            if (!std::isfinite(out[static_cast<size_t>(k)]))
                ERR_MSG("Error in READ_TABLE: line " + std::to_string(reader_.lineNumber()) + " of file " + name_ +
                        ": a value of section \"" + section + "\" is not finite in the energy unit");
        }
        refuseMoreValues(reader_.restOfLine(), n);
        reader_.skipRestOfLine();
        valuesCounted_ = n;
    }

    // A line between sections: one that begins with a number follows the
    // values of the last section.
    void betweenSections(const std::string& line) {
        if (valuesCounted_ > 0) refuseMoreValues(line, valuesCounted_);
    }
    void sectionStarts() { valuesCounted_ = 0; }

    // An embedding grid is judged against the densities once the whole file
    // is read (its "dens" sections may follow it): a density is a sum of
    // what each neighbour gives, and no atom has a thousand neighbours, so a
    // grid whose points lie further apart than a thousand times the most one
    // neighbour gives puts every density atoms can reach into one interval,
    // and the energies it gives are no longer the table's (the copper
    // example with "embed 1 2001 -1e300 400" runs at -8.02 eV per atom
    // instead of -3.46).
    void embeddingGrid(double first, double last, int n) {
        embeddingGrids_.push_back({reader_.lineNumber(), first, last, (last - first) / (n - 1)});
    }
    void refuseCoarseEmbeddingGrids() const {
        double largest = 0.0;
        for (const EamTable& d : G.eam_dens)
            for (size_t k = 0; k < d.values.size() && k < static_cast<size_t>(std::max(d.n, 0)); ++k)
                largest = std::max(largest, std::fabs(d.values[k]));
        if (!(largest > 0.0)) return;
        for (const EmbeddingGrid& g : embeddingGrids_) {
            if (g.step <= MAX_NEIGHBOURS_OF_A_DENSITY * largest) continue;
            ERR_MSG("Error in READ_TABLE: line " + std::to_string(g.line) + " of file " + name_ +
                    ": fields 4 and 5 of the embedding section (densities " + fmtG(g.first) + " to " +
                    fmtG(g.last) + ") put its points " + fmtG(g.step) +
                    " apart, more than a thousand times the largest density one neighbour gives (" + fmtG(largest) +
                    "): every density atoms can reach falls into one interval, and the grid cannot represent the table");
        }
    }

private:
    void refuseMoreValues(const std::string& text, int n) const {
        std::string first;
        int cursor = 1;
        std::string copy = text;
        for (char& c : copy)
            if (c == ',' || c == '\t') c = ' ';
        double v = 0.0;
        if (GET_TOKEN(copy, first, cursor) > 0 && parseFortranReal(first, v))
            ERR_MSG("Error in READ_TABLE: line " + std::to_string(reader_.lineNumber()) + " of file " + name_ +
                    " holds more values than the " + std::to_string(n) + " its section header counts");
    }

    struct EmbeddingGrid {
        int line;
        double first, last, step;
    };
    static std::string fmtG(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

    FreeReader reader_;
    std::string name_;
    size_t size_;
    std::vector<EmbeddingGrid> embeddingGrids_;
    int valuesCounted_ = 0;  // values of the section read last, until a keyword line
};

std::vector<double> allocate(int n, const char* message) {
    try {
        return std::vector<double>(static_cast<size_t>(n), 0.0);
    } catch (const std::bad_alloc&) {
        ERR_MSG(message);
    }
}

const EamTable& eamTable(const std::array<EamTable, 5>& tables, int t, const char* message) {
    if (t < 1 || t > MAX_TYPES || tables[static_cast<size_t>(t)].n < 2) ERR_MSG(message);
    return tables[static_cast<size_t>(t)];
}

// The whole table file: its length is then known, also of a file that does
// not tell its size.
std::string wholeTableFile(const std::string& name) {
    std::ifstream opened(INPUT_FILE_PATH(name), std::ios::binary);
    if (!opened) ERR_MSG("Error in READ_TABLE: Open file error");
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(opened), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error in READ_TABLE: Alloc pot_tab error");
    }
    if (opened.bad()) ERR_MSG("Error in READ_TABLE: Open file error");
    return text;
}

// "pair ti tj n rmin rmax": the pair energies of slot (ti, tj) in the
// energy unit (`factor` takes the file's unit to eV), its forces derived.
void readPairSection(TableFile& file, const std::string& line, int& cursor, double factor, int& ti, int& tj) {
    ti = file.type(line, cursor);
    tj = file.type(line, cursor);
    const int n = file.points(line, cursor);
    double rmin, rmax;
    file.range(line, cursor, n, true, rmin, rmax);
    const int s = PAIR_SLOT(ti, tj);
    PairSlot& p = G.PAIR_POT[static_cast<size_t>(s)];
    std::vector<double> values = allocate(n, "Error in READ_TABLE: Alloc pot_tab error");
    file.values(n, factor / G.ENERGY_UNIT, values, "pair " + std::to_string(ti) + " " + std::to_string(tj));
    p.TABULATED = true;
    p.N_POINTS = n;
    p.R_MIN = rmin / G.LENGTH_UNIT;
    p.R_MAX = rmax / G.LENGTH_UNIT;
    p.RC_SQ = p.R_MAX * p.R_MAX;
    p.pot_tab.change() = std::move(values);
    p.R_STEP = (p.R_MAX - p.R_MIN) / (n - 1);
    FORM_DUDR_TABLE(s);
}

// "dens t n rmin rmax": the density an atom of type t gives at a distance
// (no energy: the unit does not apply).
void readDensitySection(TableFile& file, const std::string& line, int& cursor) {
    const int t = file.type(line, cursor);
    const int n = file.points(line, cursor);
    double rmin, rmax;
    file.range(line, cursor, n, true, rmin, rmax);
    EamTable& d = G.eam_dens[static_cast<size_t>(t)];
    std::vector<double> values = allocate(n, "Error in READ_TABLE: Alloc eam_dens error");
    file.values(n, 1.0, values, "dens " + std::to_string(t));
    d.first = rmin / G.LENGTH_UNIT;
    d.last = rmax / G.LENGTH_UNIT;
    d.n = n;
    d.values.change() = std::move(values);
    d.step = (d.last - d.first) / (n - 1);
    FORM_PRDEN_TABLE(t);
}

// "embed t n rhomin rhomax": the embedding energy of type t over densities.
void readEmbeddingSection(TableFile& file, const std::string& line, int& cursor, double factor) {
    const int t = file.type(line, cursor);
    const int n = file.points(line, cursor);
    double rhomin, rhomax;
    file.range(line, cursor, n, false, rhomin, rhomax);
    file.embeddingGrid(rhomin, rhomax, n);
    EamTable& e = G.tot_dens[static_cast<size_t>(t)];
    std::vector<double> values = allocate(n, "Error in READ_TABLE: Alloc tot_dens error");
    file.values(n, factor / G.ENERGY_UNIT, values, "embed " + std::to_string(t));
    e.first = rhomin;
    e.last = rhomax;
    e.n = n;
    e.values.change() = std::move(values);
    e.step = (rhomax - rhomin) / (n - 1);
    FORM_PREMB_TABLE(t);
}

}  // namespace

void READ_TABLE(int /*kind*/, int& ti, int& tj, const std::string& name) {
    if (G.LENGTH_UNIT == 0.0) ERR_MSG("Error in READ_TABLE: the length unit is not set (rx)");
    if (G.ENERGY_UNIT == 0.0) ERR_MSG("Error in READ_TABLE: the energy unit is not set (ux)");
    std::string text = wholeTableFile(name);
    const size_t size = text.size();
    std::istringstream in(std::move(text));
    TableFile file(in, name, size);
    double factor = 1.0;
    std::string line, token;
    while (file.nextLine(line)) {
        int cursor = 1;
        if (GET_TOKEN(line, token, cursor) == 0) continue;
        if (token == "eunit" || token == "pair" || token == "dens" || token == "embed") {
            file.sectionStarts();
        } else {
            file.betweenSections(line);
        }
        if (token == "eunit") {
            if (GET_TOKEN(line, token, cursor) == 0) continue;
            if (token == "k") {
                factor = G.BOLTZMANN_EV;
                continue;
            }
            if (token == "erg") {
                factor = EV_PER_ERG;
                continue;
            }
            // Any other word is looked at as the line's keyword.
        }
        if (token == "pair") readPairSection(file, line, cursor, factor, ti, tj);
        else if (token == "dens") readDensitySection(file, line, cursor);
        else if (token == "embed") readEmbeddingSection(file, line, cursor, factor);
    }
    file.refuseCoarseEmbeddingGrids();
}

void CHECK_TABLES() {
    bool present[MAX_TYPES + 1] = {};
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const int t = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (t >= 1 && t <= MAX_TYPES) present[t] = true;
    }
    const bool eam = G.POTENTIAL_KIND == KIND_EAM;
    auto missing = [](const std::string& file, const std::string& section) {
        ERR_MSG("Error in READ_TABLE: no section \"" + section + "\" in the table file " + file);
    };
    for (int a = 1; a <= MAX_TYPES; ++a) {
        if (!present[a]) continue;
        for (int b = a; b <= MAX_TYPES; ++b) {
            if (!present[b]) continue;
            const PairSlot& p = G.PAIR_POT[static_cast<size_t>(PAIR_SLOT(a, b))];
            if (p.GENERATED || !(eam || p.TABULATED)) continue;
            if (p.N_POINTS >= 2 && p.pot_tab.size() >= static_cast<size_t>(p.N_POINTS)) continue;
            missing(p.TABLE_FILE.empty() ? G.EAM_FILE : p.TABLE_FILE, "pair " + std::to_string(a) + " " + std::to_string(b));
        }
        if (!eam) continue;
        const auto holds = [](const EamTable& t) { return t.n >= 2 && t.values.size() >= static_cast<size_t>(t.n); };
        if (!holds(G.eam_dens[static_cast<size_t>(a)])) missing(G.EAM_FILE, "dens " + std::to_string(a));
        if (!holds(G.tot_dens[static_cast<size_t>(a)])) missing(G.EAM_FILE, "embed " + std::to_string(a));
    }
}

void FORM_DUDR_TABLE(int s) {
    PairSlot& p = G.PAIR_POT[static_cast<size_t>(s)];
    if (p.N_POINTS < MIN_TABLE_POINTS || p.pot_tab.size() < static_cast<size_t>(p.N_POINTS))
        ERR_MSG("Error in FORM_DUDR_TABLE: a table needs at least 6 points");
    try {
        differentiate(p.pot_tab.points(), p.R_STEP, p.DUDR_TAB.change());
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error in FORM_DUDR_TABLE: Alloc error");
    }
}

void FORM_PRDEN_TABLE(int t) {
    EamTable& d = G.eam_dens[static_cast<size_t>(t)];
    try {
        differentiate(d.values.points(), d.step, d.derivatives.change());
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error in FORM_PRDEN_TABLE: Alloc error");
    }
}

void FORM_PREMB_TABLE(int t) {
    EamTable& e = G.tot_dens[static_cast<size_t>(t)];
    try {
        differentiate(e.values.points(), e.step, e.derivatives.change());
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error in FORM_PREMB_TABLE: Alloc error");
    }
}

double U_TABLE(double r2, int s) {
    const PairSlot& p = G.PAIR_POT[static_cast<size_t>(s)];
    if (p.N_POINTS < 2 || p.pot_tab.size() < static_cast<size_t>(p.N_POINTS))
        ERR_MSG("Error in U_TABLE: no table was read for this pair");
    const double x = std::sqrt(r2);
    if (x < p.R_MIN) ERR_MSG("Error in U_TABLE: R < RMIN");
    return tableLookup(p.pot_tab.data(), p.N_POINTS, p.R_MIN, p.R_MAX, p.R_STEP, x);
}

double DUDR_TABLE(double r, int s) {
    const PairSlot& p = G.PAIR_POT[static_cast<size_t>(s)];
    if (p.N_POINTS < 2 || p.DUDR_TAB.size() < static_cast<size_t>(p.N_POINTS))
        ERR_MSG("Error in DUDR_TABLE: no table was read for this pair");
    if (r < p.R_MIN) ERR_MSG("Error in DUDR_TABLE: Rad is out or range");
    return tableLookup(p.DUDR_TAB.data(), p.N_POINTS, p.R_MIN, p.R_MAX, p.R_STEP, r);
}

double RO_TABLE(double r2, int t) {
    const EamTable& d = eamTable(G.eam_dens, t, "Error in RO_TABLE: no density table for this type");
    const double x = std::sqrt(r2);
    if (x < d.first) ERR_MSG("Error in RO_TABLE: r < rmin");
    return tableLookup(d.values.data(), d.n, d.first, d.last, d.step, x);
}

double DRODR_TABLE(double r, int t) {
    const EamTable& d = eamTable(G.eam_dens, t, "Error in DRODR_TABLE: no density table for this type");
    if (r < d.first) ERR_MSG("Error in DRODR_TABLE: r<rmin");
    return tableLookup(d.derivatives.data(), d.n, d.first, d.last, d.step, r);
}

double E_TABLE(double rho, int t) {
    const EamTable& e = eamTable(G.tot_dens, t, "Error in E_TABLE: no embedding table for this type");
    if (rho < e.first) ERR_MSG("Error in E_TABLE: r < rmin");
    return EMBEDDING_ENERGY(e, rho);
}

double DEDRO_TABLE(double rho, int t) {
    const EamTable& e = eamTable(G.tot_dens, t, "Error in DEDRO_TABLE: no embedding table for this type");
    if (rho < e.first) ERR_MSG("Error in DEDRO_TABLE: Rad is out or range");
    return EMBEDDING_SLOPE(e, rho);
}

double EMBEDDING_ENERGY(const EamTable& e, double rho) {
    return tableContinued(e.values.data(), e.n, e.first, e.last, e.step, rho);
}

double EMBEDDING_SLOPE(const EamTable& e, double rho) {
    const size_t n = static_cast<size_t>(e.n);
    if (rho > e.last) return (e.values[n - 1] - e.values[n - 2]) / e.step;
    return tableLookup(e.derivatives.data(), e.n, e.first, e.last, e.step, rho);
}

FixedGrid EAM_DENSITY_GRID(double largest, double count) {
    const int bits = FixedGrid(62).taking(largest, count).bits;
    // (Down to a multiple of 4, toward the coarser: floor division.)
    return FixedGrid(bits - ((bits % 4) + 4) % 4);
}

}  // namespace zuro
