// Charge equilibration of a structure without periodic directions: the
// charges that make the electronegativities equal under a fixed total
// charge, with the Slater-orbital Coulomb integrals as pair terms, integer
// charge bounds per element and hydrogen's charge-dependent hardness
// resolved by iteration.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "qeq/qeq_kernels.h"
#include "qeq/qeq_package.h"
#include "qeq/slater.h"

namespace zuro {

namespace {

constexpr int MAX_PASSES = 30;
constexpr double HYDROGEN_REFERENCE = 1.069765;

std::string typeName(int type) {
    const std::string name = type == 0 ? std::string() : TYPE_SYMBOL_TABLE()[static_cast<size_t>(type)];
    return name + std::string(8 - name.size(), ' ');
}

void abortedLines() {
    CONSOLE_LINE("");
    CONSOLE_LINE("  Charge Equilibration calculation aborted.");
    CONSOLE_LINE("");
}

// The packed lower triangle of the hardness matrix, read either way round.
class Hardness {
public:
    explicit Hardness(int n) : data_(static_cast<size_t>(n) * static_cast<size_t>(n + 1) / 2 + 1, 0.0) {}
    double& operator()(int i, int j) {
        if (j > i) std::swap(i, j);
        return data_[static_cast<size_t>(i) * static_cast<size_t>(i - 1) / 2 + static_cast<size_t>(j)];
    }

private:
    std::vector<double> data_;
};

}  // namespace

namespace {

// Where the values of element Z came from, for the refusals: the parameter
// file and its line.
std::string parameterSource(int Z) {
    const std::string& symbol = TYPE_SYMBOL_TABLE()[static_cast<size_t>(Z)];
    const std::string element = "element " + symbol.substr(0, static_cast<size_t>(CLC(symbol)));
    if (G.QEQ_PARAM_FILE.empty()) return element;
    const int line = G.QEQ_PARAM_LINE[static_cast<size_t>(Z)];
    if (line == 0) return G.QEQ_PARAM_FILE + " has no line for " + element;
    return G.QEQ_PARAM_FILE + " line " + std::to_string(line) + ", " + element;
}

std::string shortNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// What makes element Z unusable, for the console list and for the error
// line; empty when it can be used.
struct ElementFault {
    std::string listed, detail;
};
ElementFault elementFault(int Z) {
    if (Z < 1 || Z > QEQ_MAX_ELEMENT)
        return {"invalid atomic number Z =" + fmtI(6, Z), "invalid atomic number Z = " + std::to_string(Z)};
    const size_t z = static_cast<size_t>(Z);
    const std::string symbol = TYPE_SYMBOL_TABLE()[z];
    const int n = G.QEQ_NQN[z];
    // A radius of 0 would make the orbital exponent infinite.
    if (n < 1 || !(G.QEQ_RADIUS[z] > 0.0f)) {
        std::string detail = parameterSource(Z);
        if (G.QEQ_PARAM_FILE.empty() || G.QEQ_PARAM_LINE[z] != 0)
            detail += n < 1 ? ": principal quantum number " + std::to_string(n) + " (no parameters)"
                            : ": radius " + shortNumber(G.QEQ_RADIUS[z]) + " A (must be positive)";
        return {"missing parameters for " + symbol, detail};
    }
    // The Slater integrals index their tables by n.
    if (n > QEQ_MAX_NQN)
        return {"principal quantum number " + std::to_string(n) + " of " + symbol + " beyond the tables",
                parameterSource(Z) + ": principal quantum number " + std::to_string(n) +
                    " beyond the Slater tables (1 to " + std::to_string(QEQ_MAX_NQN) + ")"};
    // Without a positive hardness the energy has no minimum in the charges.
    if (!(G.QEQ_ETA[z] > 0.0f))
        return {"hardness of " + symbol + " not positive",
                parameterSource(Z) + ": hardness " + shortNumber(G.QEQ_ETA[z]) + " eV (must be positive)"};
    return {};
}

}  // namespace

void QEQ_CHECK_ELEMENTS(const std::vector<int>& atoms) {
    std::string first;
    for (int atom : atoms) {
        const int type = G.QEQ_ATOM_TYPE[static_cast<size_t>(atom)];
        const ElementFault fault = elementFault(G.QEQ_TYPE_ELEMENT[static_cast<size_t>(type)]);
        if (fault.listed.empty()) continue;
        if (first.empty()) {
            CONSOLE_LINE("");
            CONSOLE_LINE("  *** ERROR ***  Following atom types cannot be used in Charge Equilibration:");
            first = fault.detail;
        }
        CONSOLE_LINE("    " + typeName(type) + " " + fault.listed);
    }
    if (first.empty()) return;
    abortedLines();
    ERR_MSG("Charge Equilibration aborted: " + first);
}

double QEQ_HYDROGEN_CHANGE(const std::vector<int>& e, const std::vector<double>& q, const std::vector<double>& previous) {
    double change = 0.0;
    for (size_t i = 1; i < q.size(); ++i)
        if (e[i] == 1) change = std::max(change, std::fabs(q[i] - previous[i]));
    return change;
}

namespace {

// The atoms of the list as the solver works on them (1-based), their pair
// and hardness terms, and which of them are held at a charge bound.
struct Molecule {
    explicit Molecule(const std::vector<int>& list) : nt(static_cast<int>(list.size())), atoms(list), J(nt) {
        const size_t size = static_cast<size_t>(nt) + 1;
        x.resize(size), y.resize(size), z.resize(size), Q.resize(size), chi.resize(size);
        e.resize(size), fixed.assign(size, 0);
        for (int k = 1; k <= nt; ++k) {
            const size_t a = static_cast<size_t>(atoms[static_cast<size_t>(k - 1)]);
            const size_t sk = static_cast<size_t>(k);
            x[sk] = G.QEQ_X[a];
            y[sk] = G.QEQ_Y[a];
            z[sk] = G.QEQ_Z[a];
            Q[sk] = G.QEQ_Q[a];
            e[sk] = G.QEQ_TYPE_ELEMENT[static_cast<size_t>(G.QEQ_ATOM_TYPE[a])];
            chi[sk] = G.QEQ_CHI[static_cast<size_t>(e[sk])];
        }
        for (int k = 1; k <= nt; ++k) V.push_back(k);
    }
    double eta(int k) const { return static_cast<double>(G.QEQ_ETA[static_cast<size_t>(e[static_cast<size_t>(k)])]); }
    bool isHydrogen(int k) const { return e[static_cast<size_t>(k)] == 1; }
    double pair(int i, int j) const { return TWO_CENTRE_COULOMB(i, j, x, y, z, Q, e, nt, G.QEQ_DTABLE); }

    const int nt;
    const std::vector<int> atoms;  // indices into the package's arrays
    std::vector<double> x, y, z, Q, chi;
    std::vector<int> e;
    Hardness J;
    std::vector<int> fixed;  // the bound an atom is held at, 0 when free
    std::vector<int> V, F;   // free and fixed atoms
    double fixedSum = 0.0;
};

void setUpHardness(Molecule& m) {
    for (int i = 1; i <= m.nt; ++i) {
        for (int j = 1; j < i; ++j) m.J(i, j) = m.pair(i, j);
        m.J(i, i) = 2.0 * m.eta(i);
    }
}

// Hydrogen's orbital and hardness follow its charge: its row and column
// are computed again from the charges of the pass before.
void refreshHydrogenTerms(Molecule& m) {
    for (int i = 1; i <= m.nt; ++i) {
        if (m.isHydrogen(i)) {
            m.J(i, i) = 2.0 * m.eta(i) * (m.Q[static_cast<size_t>(i)] + HYDROGEN_REFERENCE);
            for (int j = 1; j < i; ++j) m.J(i, j) = m.pair(i, j);
        } else {
            for (int j = 1; j < i; ++j)
                if (m.isHydrogen(j)) m.J(i, j) = m.pair(i, j);
        }
    }
}

// The charges of the free atoms that make their electronegativities equal,
// with the fixed atoms at their bounds and the total charge kept (the last
// row). False, with every charge 0, when the equations are singular.
bool solveFreeCharges(Molecule& m) {
    const std::vector<int>& V = m.V;
    const int n = static_cast<int>(V.size());
    const size_t sn = static_cast<size_t>(n);
    std::vector<double> A(sn * sn), b(sn);
    std::vector<int> index(sn);
    if (n > 0) {
        const int last = V[sn - 1];
        for (int c = 1; c <= n; ++c) {
            const int vc = V[static_cast<size_t>(c - 1)];
            for (int r = 1; r < n; ++r)
                A[static_cast<size_t>(r - 1) + static_cast<size_t>(c - 1) * sn] =
                    m.J(V[static_cast<size_t>(r - 1)], vc) - m.J(last, vc);
            A[sn - 1 + static_cast<size_t>(c - 1) * sn] = 1.0;
        }
    }
    double parity = 0.0;
    int error = 0;
    LUDCMP(A.data(), n, index.data(), parity, error);
    if (error != 0) {
        CONSOLE_LINE("");
        CONSOLE_LINE("");
        CONSOLE_LINE("  *** ERROR ***  could not solve linear equations in CHRGEQ");
        for (int k = 1; k <= m.nt; ++k) m.Q[static_cast<size_t>(k)] = 0.0;
        return false;
    }
    if (n > 0) {
        auto fixedTerm = [&](int atom) {
            double s = m.chi[static_cast<size_t>(atom)];
            for (int f : m.F) s += m.J(atom, f) * m.fixed[static_cast<size_t>(f)];
            return s;
        };
        const double sLast = fixedTerm(V[sn - 1]);
        for (int r = 1; r < n; ++r) b[static_cast<size_t>(r - 1)] = sLast - fixedTerm(V[static_cast<size_t>(r - 1)]);
        b[sn - 1] = static_cast<double>(G.QEQ_TOTAL_CHARGE) - m.fixedSum;
        LUBKSB(A.data(), n, index.data(), b.data());
    }
    size_t next = 0;
    for (int k = 1; k <= m.nt; ++k) {
        const size_t sk = static_cast<size_t>(k);
        m.Q[sk] = m.fixed[sk] != 0 ? m.fixed[sk] : b[next++];
    }
    return true;
}

// A charge outside its element's range is held at the bound and the others
// are solved again. Sorts the atoms into free and fixed; true when an atom
// was newly held.
bool holdAtBounds(Molecule& m) {
    bool fixedNow = false;
    m.V.clear();
    m.F.clear();
    m.fixedSum = 0.0;
    for (int k = 1; k <= m.nt; ++k) {
        const size_t sk = static_cast<size_t>(k);
        const size_t el = static_cast<size_t>(m.e[sk]);
        bool justFixed = false;
        if (m.fixed[sk] == 0) {
            if (m.Q[sk] < G.QEQ_QMIN[el]) m.fixed[sk] = G.QEQ_QMIN[el];
            if (m.Q[sk] > G.QEQ_QMAX[el]) m.fixed[sk] = G.QEQ_QMAX[el];
            justFixed = m.fixed[sk] != 0;
        }
        if (m.fixed[sk] == 0) {
            m.V.push_back(k);
            continue;
        }
        m.F.push_back(k);
        m.fixedSum += m.fixed[sk];
        if (justFixed) {
            fixedNow = true;
            CONSOLE_LINE("  Warning -- Excessive charge found for " + TYPE_SYMBOL_TABLE()[el] + " atom" +
                         fmtI(6, m.atoms[sk - 1]) + ". Charge set to" + fmtI(3, m.fixed[sk]));
        }
    }
    return fixedNow;
}

// Every atom is held at a bound: nothing is left to solve. The charges stay
// as they were and the total charge kept is theirs.
void abortWithoutFreeAtoms(const Molecule& m) {
    CONSOLE_LINE("");
    CONSOLE_LINE("  *** ERROR ***  No atoms left with variable charges.");
    abortedLines();
    double total = 0.0;
    for (int a : m.atoms) total += G.QEQ_Q[static_cast<size_t>(a)];
    G.QEQ_TOTAL_CHARGE = static_cast<float>(total);
}

void storeCharges(const Molecule& m) {
    double total = 0.0;
    for (int k = 1; k <= m.nt; ++k) {
        const float q = static_cast<float>(m.Q[static_cast<size_t>(k)]);
        G.QEQ_Q[static_cast<size_t>(m.atoms[static_cast<size_t>(k - 1)])] = q;
        total += q;
    }
    for (int k = m.nt + 1; k <= G.QEQ_N_LIST; ++k)
        G.QEQ_Q[static_cast<size_t>(G.QEQ_LIST[static_cast<size_t>(k)])] = 0.0f;
    G.QEQ_TOTAL_CHARGE = static_cast<float>(total);
}

}  // namespace

void CHRGEQ() {
    const int nt = G.QEQ_N_LIST - G.QEQ_N_EXCLUDED;
    std::vector<int> atoms;
    for (int k = 1; k <= nt; ++k) atoms.push_back(G.QEQ_LIST[static_cast<size_t>(k)]);
    QEQ_CHECK_ELEMENTS(atoms);

    DCALC(G.QEQ_DTABLE);
    Molecule m(atoms);
    setUpHardness(m);
    std::vector<double> Qold = m.Q;
    double change = 0.0;
    bool singular = false;
    int pass = 0;
    for (;;) {
        ++pass;
        refreshHydrogenTerms(m);
        if (!solveFreeCharges(m)) {
            singular = true;
            break;
        }
        const bool fixedNow = holdAtBounds(m);
        if (m.V.empty()) {
            abortWithoutFreeAtoms(m);
            return;
        }
        change = QEQ_HYDROGEN_CHANGE(m.e, m.Q, Qold);
        if (!(pass < MAX_PASSES && (change > G.QEQ_TOL || fixedNow))) break;
        // Every other pass mixes in the charges before, against oscillation.
        if (pass % 2 == 1)
            for (int k = 1; k <= nt; ++k) {
                const size_t sk = static_cast<size_t>(k);
                m.Q[sk] = (m.Q[sk] + 0.4 * Qold[sk]) / 1.4;
            }
        Qold = m.Q;
    }
    if (!singular && change > G.QEQ_TOL)
        CONSOLE_LINE("  Charges not converged after" + fmtI(3, pass) + " iterations.");
    storeCharges(m);
}

}  // namespace zuro
