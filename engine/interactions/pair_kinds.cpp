#include "interactions/pair_kinds.h"

#include "core/err_msg.h"

namespace zuro {

namespace {

// Lennard-Jones n and m are taken as 12 and 6 from 11.8 up: the offset is a
// single-precision 0.2.
const double LJ_ROUND = static_cast<double>(0.2f);

bool isLj126(double n, double m) {
    return std::trunc(n + LJ_ROUND) == 12.0 && std::trunc(m + LJ_ROUND) == 6.0;
}

void setFault(SlotEval& e, const char* message) {
    e.form = FORM_FAULT;
    e.fault = message;
}

}  // namespace

SlotEval PREPARE_SLOT(int s, bool useTable) {
    const PairSlot& p = G.PAIR_POT[static_cast<size_t>(s)];
    SlotEval e;
    e.rc2 = p.RC_SQ;
    e.L = G.LENGTH_UNIT;
    e.invE = 1.0 / G.ENERGY_UNIT;
    e.fs = G.LENGTH_UNIT / G.ENERGY_UNIT;
    if (useTable && p.TABULATED) {
        if (p.N_POINTS < 2 || p.pot_tab.size() < static_cast<size_t>(p.N_POINTS) ||
            p.DUDR_TAB.size() < static_cast<size_t>(p.N_POINTS)) {
            e.form = FORM_NO_TABLE;
            return e;
        }
        e.form = FORM_TABLE;
        e.pot = p.pot_tab.data();
        e.dudr = p.DUDR_TAB.data();
        e.tmin = p.R_MIN;
        e.tmax = p.R_MAX;
        e.tstep = p.R_STEP;
        e.tn = p.N_POINTS;
        return e;
    }
    e.xc = std::sqrt(p.RC_SQ) * G.LENGTH_UNIT;
    switch (p.KIND) {
    case KIND_MORSE:
        e.form = FORM_MORSE;
        e.r0 = p.P1, e.D = p.P2, e.alpha = p.P3;
        break;
    case KIND_MORSEM:
        e.form = FORM_MORSEM;
        e.r0 = p.P1, e.D = p.P2, e.alpha = p.P3, e.an = p.P4;
        if (e.an == 1.0) setFault(e, "Error in MORSEM: an must not be 1");
        break;
    case KIND_BUCKINGHAM:
        e.form = FORM_BUCKINGHAM;
        e.r0 = p.P1, e.D = p.P2, e.alpha = p.P3, e.an = p.P4;
        e.k1 = e.alpha * e.r0;  // A
        if (e.k1 == e.an) setFault(e, "Error in BUCKINGHAM: alfa*r0 must differ from an");
        else if (e.r0 == 0.0) setFault(e, "Error in BUCKINGHAM: r0 must not be 0");
        break;
    case KIND_BKS:
        e.form = FORM_BKS;
        e.k1 = p.P1, e.k2 = p.P2, e.k3 = p.P3;  // A, b, C
        break;
    case KIND_LJ: {
        const double n = p.P3, m = p.P4;
        e.r0 = p.P1, e.D = p.P2;  // sigma, epsilon
        if (isLj126(n, m)) {
            e.form = FORM_LJ126;
            // For the pair loops, which work with r^2 in internal units:
            // (dU/dr)/r = k1 (s^6 - 2 s^12) / r^2 with s^2 = k2 / r^2.
            e.k1 = 24.0 * e.D * e.fs / e.L;
            e.k2 = (e.r0 / e.L) * (e.r0 / e.L);
            break;
        }
        e.form = FORM_LJNM;
        if (n == m || m == 0.0) {
            setFault(e, "Error in LJ: lj_n and lj_m must differ and lj_m must not be 0");
            break;
        }
        if (e.xc == 0.0) {
            setFault(e, "Error in LJ: the n-m form needs a cut-off (rc)");
            break;
        }
        e.an = n;
        e.k4 = m;
        const double C = n / (n - m) * std::pow(n / m, m / (n - m));
        e.k1 = e.D * C;  // eps*C
        const double sc = e.r0 / e.xc;
        const double sn = std::pow(sc, n), sm = std::pow(sc, m);
        e.k2 = e.k1 * (sn - sm);                 // u(xc)
        e.k3 = (e.k1 / e.xc) * (n * sn - m * sm);  // g(xc)
        break;
    }
    case KIND_MORSE_SHIFT: {
        e.form = FORM_MORSE_SHIFT;
        e.r0 = p.P1, e.D = p.P2, e.alpha = p.P3;
        const double ec = std::exp(-e.alpha * (e.xc - e.r0));
        e.k1 = e.D * (ec * ec - 2.0 * ec);                  // U(xc) of the plain Morse form
        e.k2 = 2.0 * e.alpha * e.D * (ec * ec - ec);        // slope of the shift
        e.k3 = ec * ec - ec;
        break;
    }
    default:
        e.form = FORM_INVALID;
        break;
    }
    return e;
}

double formEnergy(const SlotEval& e, double x) {
    double u = 0.0;
    if (!withAnalyticForm(e.form, [&]<int F>() { u = formEnergyT<F>(e, x); })) slotFault(e, true);
    return u;
}

double formDerivative(const SlotEval& e, double x) {
    double d = 0.0;
    if (!withAnalyticForm(e.form, [&]<int F>() { d = formDerivativeT<F>(e, x); })) slotFault(e, false);
    return d;
}

void slotFault(const SlotEval& e, bool energy) {
    switch (e.form) {
    case FORM_FAULT:
        ERR_MSG(e.fault);
    case FORM_NO_TABLE:
        ERR_MSG(energy ? "Error in U_TABLE: no table was read for this pair"
                       : "Error in DUDR_TABLE: no table was read for this pair");
    default:
        ERR_MSG(energy ? "ERROR in UATP: Invalid potential type" : "ERROR in DUDR: Invalid potential type");
    }
}

void tableBelowFirstU() { ERR_MSG("Error in U_TABLE: R < RMIN"); }
void tableAtNaN() { ERR_MSG("Error in the potential tables: a distance or density is not a number (the run diverged)"); }
void tableBelowFirstDUDR() { ERR_MSG("Error in DUDR_TABLE: Rad is out or range"); }

void REQUIRE_FORCE_UNITS() {
    if (G.LENGTH_UNIT == 0.0) ERR_MSG("Error in forces: the length unit is not set (rx)");
    if (G.ENERGY_UNIT == 0.0) ERR_MSG("Error in forces: the energy unit is not set (ux)");
}

double PAIR_ENERGY(double r2, int s) {
    REQUIRE_FORCE_UNITS();
    return slotEnergy(PREPARE_SLOT(s, false), r2);
}

double PAIR_DERIVATIVE(double r, int s) {
    REQUIRE_FORCE_UNITS();
    return slotDerivative(PREPARE_SLOT(s, false), r);
}

}  // namespace zuro
