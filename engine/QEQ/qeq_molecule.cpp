// Charge equilibration of a structure without periodic directions: the
// charges that make the electronegativities equal under a fixed total
// charge, with the Slater-orbital Coulomb integrals as pair terms, integer
// charge bounds per element and hydrogen's charge-dependent hardness
// resolved by iteration.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "QEQ/qeq_kernels.h"
#include "QEQ/qeq_package.h"
#include "QEQ/slater.h"
#include "command/err_msg.h"
#include "command/globals.h"
#include "command/layout.h"

namespace zuro {

namespace {

// A pass is repeated both for moving hydrogen charges and for newly held bounds, so this limit is
// shared by the two. When it is reached, the charges of the last solution are still stored.
constexpr int MAX_PASSES = 30;
// Added to a hydrogen charge to scale its diagonal hardness, so a neutral hydrogen gets 2 eta
// times 1.069765 and a more negative one a smaller value.
constexpr double HYDROGEN_REFERENCE = 1.069765;

// Pads the symbol to eight columns; type 0 gives blanks. The symbol must not exceed eight
// characters, because the pad count is an unsigned difference.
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
    // Indices are 1-based, so one extra element is allocated and slot 0 stays unused: n = 3 gives
    // 7 elements, and (3,3) lands in the last one, 6.
    explicit Hardness(int n) : data_(static_cast<size_t>(n) * static_cast<size_t>(n + 1) / 2 + 1, 0.0) {}
    // Returns a reference, so writing (i, j) also sets (j, i). For example, (2,3) is swapped to
    // (3,2) and maps to 3 * 2 / 2 + 2 = 5.
    double& operator()(int i, int j) {
        if (j > i) std::swap(i, j);
        return data_[static_cast<size_t>(i) * static_cast<size_t>(i - 1) / 2 + static_cast<size_t>(j)];
    }

private:
    std::vector<double> data_;
};

}  // namespace

// Takes atom indices, not types, and goes through the whole list so that each unusable atom is
// reported under a single header. An empty list passes.
bool QEQ_CHECK_ELEMENTS(const std::vector<int>& atoms) {
    bool headerWritten = false;
    auto report = [&](const std::string& line) {
        if (!headerWritten) {
            CONSOLE_LINE("");
            CONSOLE_LINE("  *** ERROR ***  Following atom types cannot be used in Charge Equilibration:");
            headerWritten = true;
        }
        CONSOLE_LINE(line);
    };
    for (int atom : atoms) {
        const int type = G.QEQ_ATOM_TYPE[static_cast<size_t>(atom)];
        const int Z = G.QEQ_TYPE_ELEMENT[static_cast<size_t>(type)];
        // The range test comes first because Z indexes the parameter tables in the other branch.
        if (Z < 1 || Z > QEQ_MAX_ELEMENT) {
            report("    " + typeName(type) + " invalid atomic number Z =" + fmtI(6, Z));
        } else if (G.QEQ_NQN[static_cast<size_t>(Z)] < 1 || !(G.QEQ_RADIUS[static_cast<size_t>(Z)] > 0.0f)) {
            // A radius of 0 would make the orbital exponent infinite.
            report("    " + typeName(type) + " missing parameters for " + TYPE_SYMBOL_TABLE()[static_cast<size_t>(Z)]);
        }
    }
    if (headerWritten) abortedLines();
    return !headerWritten;
}

// The solver numbers its atoms 1 to nt, and atoms[k - 1] leads back to the global index. The
// excluded atoms are the tail of QEQ_LIST. If the element check fails, the stored charges and
// total are left alone.
void CHRGEQ() {
    const int nt = G.QEQ_N_LIST - G.QEQ_N_EXCLUDED;
    std::vector<int> atoms;
    for (int k = 1; k <= nt; ++k) atoms.push_back(G.QEQ_LIST[static_cast<size_t>(k)]);
    if (!QEQ_CHECK_ELEMENTS(atoms)) return;

    const size_t size = static_cast<size_t>(nt) + 1;
    std::vector<double> x(size), y(size), z(size), Q(size), Qold(size), chi(size);
    // fixed holds the bound an atom is held at; zero marks the atom as free.
    std::vector<int> e(size), fixed(size, 0);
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
    // Has to precede the first JLR call, which receives this table through D.
    DCALC(G.QEQ_DTABLE);
    const std::vector<double>& D = G.QEQ_DTABLE;
    auto eta = [&](int k) { return static_cast<double>(G.QEQ_ETA[static_cast<size_t>(e[static_cast<size_t>(k)])]); };
    auto isHydrogen = [&](int k) { return e[static_cast<size_t>(k)] == 1; };

    std::vector<int> V, F;  // free and fixed atoms
    for (int k = 1; k <= nt; ++k) V.push_back(k);
    double fixedSum = 0.0;
    int pass = 0;
    Qold = Q;

    Hardness J(nt);
    // Pairs without hydrogen are computed only here, since their terms stay the same from pass to
    // pass.
    for (int i = 1; i <= nt; ++i) {
        for (int j = 1; j < i; ++j) J(i, j) = JLR(i, j, x, y, z, Q, e, nt, D);
        J(i, i) = 2.0 * eta(i);
    }

    double hydrogenChange = 0.0;
    bool singular = false;
    for (;;) {
        ++pass;
        // Refreshes each pair that involves hydrogen once. With atoms O, H, C, row 2 renews (2,1),
        // row 3 renews only (3,2), and (3,1) keeps its first value.
        for (int i = 1; i <= nt; ++i) {
            if (isHydrogen(i)) {
                J(i, i) = 2.0 * eta(i) * (Q[static_cast<size_t>(i)] + HYDROGEN_REFERENCE);
                for (int j = 1; j < i; ++j) J(i, j) = JLR(i, j, x, y, z, Q, e, nt, D);
            } else {
                for (int j = 1; j < i; ++j)
                    if (isHydrogen(j)) J(i, j) = JLR(i, j, x, y, z, Q, e, nt, D);
            }
        }

        const int n = static_cast<int>(V.size());
        const size_t sn = static_cast<size_t>(n);
        std::vector<double> A(sn * sn), b(sn);
        std::vector<int> index(sn);
        // n is zero only if there was no atom to solve from the start, since a pass that leaves no
        // free atom returns below.
        if (n > 0) {
            // The last free atom is the reference: each other row states that its
            // electronegativity equals that atom's, and the final row fixes the charge sum. With
            // chi 5 and 8, diagonals 10 and 12, coupling 4 and total 0, the rows are 6 q1 - 8 q2 =
            // 3 and q1 + q2 = 0, so q1 = 3/14, about 0.214.
            const int last = V[sn - 1];
            for (int c = 1; c <= n; ++c) {
                const int vc = V[static_cast<size_t>(c - 1)];
                for (int r = 1; r < n; ++r)
                    A[static_cast<size_t>(r - 1) + static_cast<size_t>(c - 1) * sn] =
                        J(V[static_cast<size_t>(r - 1)], vc) - J(last, vc);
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
            // These zeros are written back below, so a failed solution clears the charges and the
            // total.
            for (int k = 1; k <= nt; ++k) Q[static_cast<size_t>(k)] = 0.0;
            // Suppresses the convergence message, as hydrogenChange may still hold the value of
            // the pass before.
            singular = true;
            break;
        }
        if (n > 0) {
            // Charges of held atoms are known, so their contribution moves to the right-hand side
            // together with chi.
            auto fixedTerm = [&](int atom) {
                double s = chi[static_cast<size_t>(atom)];
                for (int f : F) s += J(atom, f) * fixed[static_cast<size_t>(f)];
                return s;
            };
            const double sLast = fixedTerm(V[sn - 1]);
            for (int r = 1; r < n; ++r)
                b[static_cast<size_t>(r - 1)] = sLast - fixedTerm(V[static_cast<size_t>(r - 1)]);
            // The free atoms share what the held ones leave: with total 0 and one atom held at +1,
            // they must sum to -1.
            b[sn - 1] = static_cast<double>(G.QEQ_TOTAL_CHARGE) - fixedSum;
            LUBKSB(A.data(), n, index.data(), b.data());
        }
        // V was filled in ascending k with exactly the atoms whose fixed entry is zero, so walking
        // b in step matches each solution to its atom.
        size_t next = 0;
        for (int k = 1; k <= nt; ++k) {
            const size_t sk = static_cast<size_t>(k);
            Q[sk] = fixed[sk] != 0 ? fixed[sk] : b[next++];
        }

        // Bounds: a charge outside its element's range is held at the bound
        // and the others are solved again.
        bool fixedNow = false;
        // Both lists are rebuilt from fixed, which is never reset, so an atom once held stays held
        // in later passes.
        V.clear();
        F.clear();
        fixedSum = 0.0;
        for (int k = 1; k <= nt; ++k) {
            const size_t sk = static_cast<size_t>(k);
            const size_t el = static_cast<size_t>(e[sk]);
            bool justFixed = false;
            if (fixed[sk] == 0) {
                if (Q[sk] < G.QEQ_QMIN[el]) fixed[sk] = G.QEQ_QMIN[el];
                if (Q[sk] > G.QEQ_QMAX[el]) fixed[sk] = G.QEQ_QMAX[el];
                justFixed = fixed[sk] != 0;
            }
            if (fixed[sk] == 0) {
                V.push_back(k);
            } else {
                F.push_back(k);
                fixedSum += fixed[sk];
                if (justFixed) {
                    fixedNow = true;
                    CONSOLE_LINE("  Warning -- Excessive charge found for " + TYPE_SYMBOL_TABLE()[el] + " atom" +
                                 fmtI(6, atoms[sk - 1]) + ". Charge set to" + fmtI(3, fixed[sk]));
                }
            }
        }
        if (V.empty()) {
            CONSOLE_LINE("");
            CONSOLE_LINE("  *** ERROR ***  No atoms left with variable charges.");
            abortedLines();
            // Nothing has been written back yet, so the total is taken from the charges already
            // stored.
            double total = 0.0;
            for (int a : atoms) total += G.QEQ_Q[static_cast<size_t>(a)];
            G.QEQ_TOTAL_CHARGE = static_cast<float>(total);
            return;
        }

        // Only hydrogen charges feed back into J. Without hydrogen this stays 0, and the loop
        // repeats only after a bound was hit.
        hydrogenChange = 0.0;
        for (int k = 1; k <= nt; ++k)
            if (isHydrogen(k))
                hydrogenChange =
                    std::max(hydrogenChange, std::fabs(Q[static_cast<size_t>(k)] - Qold[static_cast<size_t>(k)]));
        const bool again = pass < MAX_PASSES && (hydrogenChange > G.QEQ_TOL || fixedNow);
        if (!again) break;
        // Odd passes blend in the previous charges to damp the iteration: new 0.30 and old 0.16
        // give (0.30 + 0.064) / 1.4 = 0.26. This follows the exit test, so the stored charges are
        // an unblended solution.
        if (pass % 2 == 1)
            for (int k = 1; k <= nt; ++k) {
                const size_t sk = static_cast<size_t>(k);
                Q[sk] = (Q[sk] + 0.4 * Qold[sk]) / 1.4;
            }
        // Taken after the blending, so the next change is measured against the charges J is built
        // from.
        Qold = Q;
    }
    if (!singular && hydrogenChange > G.QEQ_TOL)
        CONSOLE_LINE("  Charges not converged after" + fmtI(3, pass) + " iterations.");

    // Sums the values after rounding to float, so the total agrees with the charges as stored.
    double total = 0.0;
    for (int k = 1; k <= nt; ++k) {
        const float q = static_cast<float>(Q[static_cast<size_t>(k)]);
        G.QEQ_Q[static_cast<size_t>(atoms[static_cast<size_t>(k - 1)])] = q;
        total += q;
    }
    for (int k = nt + 1; k <= G.QEQ_N_LIST; ++k)
        G.QEQ_Q[static_cast<size_t>(G.QEQ_LIST[static_cast<size_t>(k)])] = 0.0f;
    G.QEQ_TOTAL_CHARGE = static_cast<float>(total);
}

}  // namespace zuro
