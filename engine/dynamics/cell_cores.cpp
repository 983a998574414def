// The two variable-cell cores. Both integrate the particles in scaled
// coordinates s = h^-1 r and the cell h with central differences over 2 dt;
// the terms that depend on the new cell (and the new thermostat variable)
// are found by a fixed-point iteration.
#include <cmath>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "dynamics/cell_matrix.h"
#include "dynamics/constant_pressure.h"

namespace zuro {

namespace {

// Passes of a fixed-point iteration before the step is given up: a step
// that needs more is not converging at all.
constexpr int MAX_PASSES = 1000;
constexpr double TOLERANCE = 1e-12;

// Work arrays of one step (3 values per particle); their content is not
// carried from one call to the next.
struct CoreWork {
    std::vector<double> pred, sdot, snew, aux;
    void ensure() {
        const size_t size = 3 * static_cast<size_t>(CELL_CORE_NMAX);
        if (pred.size() == size) return;
        pred.assign(size, 0.0);
        sdot.assign(size, 0.0);
        snew.assign(size, 0.0);
        aux.assign(size, 0.0);
    }
};
CoreWork work;

void ensureKept(std::vector<double>& v) {
    if (v.size() != 3 * static_cast<size_t>(CELL_CORE_NMAX)) v.assign(3 * static_cast<size_t>(CELL_CORE_NMAX), 0.0);
}

double accelerationFactor(int unitOption, const char* routine) {
    if (unitOption == 1) return CELL_CORE_ACCEL_EV;
    if (unitOption == 2) return CELL_CORE_ACCEL_RY;
    ERR_MSG(std::string(routine) + ": Wrong iunit option;  must be 1 or 2");
}

// s := h^-1 r for every particle. Between two calls the time-step loop may
// have wrapped a particle into the cell, which moves its s by a whole cell
// vector; the kept s(t - dt) is moved with it, so that the scaled velocity
// sees no jump. `kept` is the s(t + dt) the previous call returned.
void scaledPositions(int n, const double* hinv, const double* r, double* s, const double* kept, double* prev,
                     bool followWraps) {
    for (int i = 0; i < n; ++i) {
        double* si = s + 3 * i;
        MAT3_VEC(hinv, r + 3 * i, si);
        if (!followWraps) continue;
        for (int k = 0; k < 3; ++k) {
            const double jump = std::nearbyint(si[k] - kept[3 * i + k]);
            if (jump != 0.0) prev[3 * i + k] += jump;
        }
    }
}

// Volume |det h|, h^-1 and the inverse of the metric G = h^T h.
double cellMetrics(const double* h, double* hinv, double* ginv) {
    double gm[9];
    MAT3_TMUL(h, h, gm);
    INVER(h, hinv, 3);
    INVER(gm, ginv, 3);
    return VOLCEL(h);
}

// Set-up of the previous step: h(t - dt) = h - dt hdot and the Taylor step
// back, s(t - dt) = h^-1 (r - dt v + (c dt^2 / 2m) F). With it the first
// step is the one velocity Verlet takes from r and v; without the force
// term every velocity would start half a kick off.
void startFromVelocities(int n, double dt, double c, const double* hinv, const double* r, const double* v,
                         const double* f, const double* m, const double* h, const double* hdot, double* prev,
                         double* hPrev) {
    for (int k = 0; k < 9; ++k) hPrev[k] = h[k] - dt * hdot[k];
    for (int i = 0; i < n; ++i) {
        const double a = 0.5 * c * dt * dt / m[i];
        double back[3];
        for (int k = 0; k < 3; ++k) back[k] = r[3 * i + k] - dt * v[3 * i + k] + a * f[3 * i + k];
        MAT3_VEC(hinv, back, prev + 3 * i);
    }
}

// pred_i := 2 s_i - s_prev,i + (c dt^2 / m_i) h^-1 f_i.
void predict(int n, double cdt2, const double* hinv, const double* f, const double* m, const double* s,
             const double* prev, double* pred) {
    for (int i = 0; i < n; ++i) {
        double a[3];
        MAT3_VEC(hinv, f + 3 * i, a);
        const double k = cdt2 / m[i];
        for (int c = 0; c < 3; ++c) pred[3 * i + c] = 2.0 * s[3 * i + c] - prev[3 * i + c] + k * a[c];
    }
}

// sdot_i := B (pred_i - s_prev,i), and the kinetic tensor K = sum m u u^T / c
// with u = h sdot (column by column, summed in particle order).
void scaledVelocities(int n, const double* b, const double* pred, const double* prev, const double* h, const double* m,
                      double c, double* sdot, double* kin) {
    for (int k = 0; k < 9; ++k) kin[k] = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d[3] = {pred[3 * i] - prev[3 * i], pred[3 * i + 1] - prev[3 * i + 1], pred[3 * i + 2] - prev[3 * i + 2]};
        double* sd = sdot + 3 * i;
        MAT3_VEC(b, d, sd);
        double u[3];
        MAT3_VEC(h, sd, u);
        for (int col = 0; col < 3; ++col) {
            for (int row = 0; row < 3; ++row) kin[row + 3 * col] += m[i] * u[row] * u[col];
        }
    }
    for (int k = 0; k < 9; ++k) kin[k] /= c;
}

// Gdot = hdot^T h + h^T hdot.
void metricRate(const double* h, const double* hdot, double* gdot) {
    double a[9], b[9];
    MAT3_TMUL(hdot, h, a);
    MAT3_TMUL(h, hdot, b);
    for (int k = 0; k < 9; ++k) gdot[k] = a[k] + b[k];
}

// Fc = (Pi - p I) h^-T, element (i, j) = sum_k (Pi - p I)(i, k) h^-1(j, k).
void cellForce(const double* pi, double p, const double* hinv, double* fc) {
    double d[9];
    for (int k = 0; k < 9; ++k) d[k] = pi[k];
    d[0] -= p;
    d[4] -= p;
    d[8] -= p;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            fc[i + 3 * j] = d[i] * hinv[j] + d[i + 3] * hinv[j + 3] + d[i + 6] * hinv[j + 6];
        }
    }
}

// Sum of |a - b| and of |b| over nine elements; the cell has converged when
// the first is within the tolerance relative to the second (absolute when
// the second is 0).
bool cellSettled(const double* a, const double* b) {
    double e = 0.0, q = 0.0;
    for (int k = 0; k < 9; ++k) {
        e += std::fabs(a[k] - b[k]);
        q += std::fabs(b[k]);
    }
    return q == 0.0 ? !(e > TOLERANCE) : !(e / q > TOLERANCE);
}

void identityPlus(const double* a, double* out) {
    for (int k = 0; k < 9; ++k) out[k] = a[k];
    out[0] += 1.0;
    out[4] += 1.0;
    out[8] += 1.0;
}

// Positions and velocities of the new cell: r = h s_new, v = h sdot.
void handBack(int n, const double* h, const double* snew, const double* sdot, double* r, double* v) {
    for (int i = 0; i < n; ++i) {
        MAT3_VEC(h, snew + 3 * i, r + 3 * i);
        MAT3_VEC(h, sdot + 3 * i, v + 3 * i);
    }
}

// What a step of either core knows while its cell settles: the particles'
// masses, their predicted s(t + dt) without the cell's terms and their
// s(t - dt), and the cell h(t) and h(t - dt) with its metrics.
struct CellStep {
    int n;
    double c, dt;
    const double* m;
    const double* pred;
    const double* sOld;
    const double* h;
    const double* hOld;
    const double* hinv;
    const double* ginv;
    double V;
};

// The Parrinello-Rahman cell by fixed-point iteration from hNew = 2 h -
// h(t - dt): the converged hNew, hdot, the matrix A = (dt / 2) G^-1 Gdot,
// B = (I + A)^-1 / (2 dt), the scaled velocities and the cell force fh.
void settleCell(const CellStep& st, const double* w, double p, double wc, double* hdot, double* hNew, double* a,
                double* b, double* sdot, double* fh) {
    const double dt = st.dt, dt2 = dt * dt, twoDt = 2.0 * dt;
    const double* h = st.h;
    double wv[9];
    for (int k = 0; k < 9; ++k) {
        hNew[k] = 2.0 * h[k] - st.hOld[k];
        wv[k] = w[k] / st.V;
    }
    const double cw = st.V * dt2 / wc;
    for (int pass = 1;; ++pass) {
        if (pass > MAX_PASSES) ERR_MSG("pr: the cell iteration does not converge");
        double hLast[9];
        for (int k = 0; k < 9; ++k) {
            hLast[k] = hNew[k];
            hdot[k] = (hNew[k] - st.hOld[k]) / twoDt;
        }
        double gdot[9], prod[9], ia[9];
        metricRate(h, hdot, gdot);
        MAT3_MUL(st.ginv, gdot, prod);
        for (int k = 0; k < 9; ++k) a[k] = 0.5 * dt * prod[k];
        identityPlus(a, ia);
        INVER(ia, b, 3);
        for (int k = 0; k < 9; ++k) b[k] /= twoDt;
        double kin[9], pi[9];
        scaledVelocities(st.n, b, st.pred, st.sOld, h, st.m, st.c, sdot, kin);
        for (int k = 0; k < 9; ++k) pi[k] = kin[k] / st.V - wv[k];
        cellForce(pi, p, st.hinv, fh);
        for (int k = 0; k < 9; ++k) hNew[k] = 2.0 * h[k] - st.hOld[k] + cw * fh[k];
        if (cellSettled(hNew, hLast)) break;
    }
}

// The cell and the thermostat variable of NPT by one fixed-point iteration
// from hNew = 2 h - h(t - dt) and zetaNew = 2 zeta - zetaOld (the thermostat
// mass q, the target kinetic energy `target`): the converged hNew, hdot and
// zetaNew, the matrix D = (dt / 2)(G^-1 Gdot + zetadot I), M = (I + D)^-1
// and the scaled velocities.
double settleCellAndThermostat(const CellStep& st, const double* sigma, double p, double wc, double q, double target,
                               double zeta, double zetaOld, double* hdot, double* hNew, double* d, double* mInv,
                               double* sdot) {
    const double dt = st.dt, dt2 = dt * dt, halfDt = 0.5 * dt, twoDt = 2.0 * dt;
    const double* h = st.h;
    const double* hOld = st.hOld;
    const double V = st.V;
    double zetaNew = 2.0 * zeta - zetaOld;
    double sv[9];
    for (int k = 0; k < 9; ++k) {
        hNew[k] = 2.0 * h[k] - hOld[k];
        sv[k] = sigma[k] / V;
    }
    const double dtq = dt2 / q;
    const double cw = std::exp(2.0 * zeta) * dt2 * V / wc;
    for (int pass = 1;; ++pass) {
        if (pass > MAX_PASSES) ERR_MSG("npr: the cell and thermostat iteration does not converge");
        double hPrevIt[9];
        for (int k = 0; k < 9; ++k) hPrevIt[k] = hNew[k];
        const double zetaPrevIt = zetaNew;
        const double zetaDot = (zetaNew - zetaOld) / twoDt;
        for (int k = 0; k < 9; ++k) hdot[k] = (hNew[k] - hOld[k]) / twoDt;
        double gdot[9], prod[9], id[9];
        metricRate(h, hdot, gdot);
        MAT3_MUL(st.ginv, gdot, prod);
        for (int k = 0; k < 9; ++k) d[k] = halfDt * prod[k];
        d[0] += halfDt * zetaDot;
        d[4] += halfDt * zetaDot;
        d[8] += halfDt * zetaDot;
        identityPlus(d, id);
        INVER(id, mInv, 3);
        double b[9];
        for (int k = 0; k < 9; ++k) b[k] = mInv[k] / twoDt;
        double kin[9], pi[9], fc[9];
        scaledVelocities(st.n, b, st.pred, st.sOld, h, st.m, st.c, sdot, kin);
        for (int k = 0; k < 9; ++k) pi[k] = kin[k] / V - sv[k];
        zetaNew = 2.0 * zeta - zetaOld + dtq * (kin[0] + kin[4] + kin[8] - 2.0 * target);
        cellForce(pi, p, st.hinv, fc);
        const double lower = 1.0 - zetaDot * halfDt, upper = 1.0 + zetaDot * halfDt;
        for (int k = 0; k < 9; ++k) hNew[k] = (cw * fc[k] + 2.0 * h[k] - upper * hOld[k]) / lower;
        if (!std::isfinite(zetaNew) || !std::isfinite(hNew[0] + hNew[4] + hNew[8]))
            ERR_MSG("npr: the cell or the thermostat variable is no longer finite");
        const double dz = std::fabs(zetaNew - zetaPrevIt);
        const bool thermostatSettled = zetaPrevIt == 0.0 ? dz <= TOLERANCE : dz <= TOLERANCE * std::fabs(zetaPrevIt);
        if (thermostatSettled && cellSettled(hNew, hPrevIt)) break;
    }
    return zetaNew;
}

// s_new,i = M (pred_i + D s_old,i) for the converged cell: the exact
// solution of (I + D)(s(t + dt) - s(t - dt)) = pred - s_old.
void newScaledPositions(int n, const double* d, const double* mInv, const double* pred, const double* sOld,
                        double* snew) {
    for (int i = 0; i < n; ++i) {
        double ds[3];
        MAT3_VEC(d, sOld + 3 * i, ds);
        const double x[3] = {pred[3 * i] + ds[0], pred[3 * i + 1] + ds[1], pred[3 * i + 2] + ds[2]};
        MAT3_VEC(mInv, x, snew + 3 * i);
    }
}

// Quenching: a particle coordinate whose velocity runs against its force
// stops and stays where it was, and so does a cell element whose rate runs
// against the cell force.
void quenchAgainstForces(int n, double c, const double* hinv, const double* f, const double* m, const double* s,
                         const double* h, const double* fh, double* sdot, double* snew, double* hdot, double* hNew) {
    for (int i = 0; i < n; ++i) {
        double acc[3];
        MAT3_VEC(hinv, f + 3 * i, acc);
        for (int k = 0; k < 3; ++k) {
            if (c * acc[k] / m[i] * sdot[3 * i + k] < 0.0) {
                sdot[3 * i + k] = 0.0;
                snew[3 * i + k] = s[3 * i + k];
            }
        }
    }
    for (int k = 0; k < 9; ++k) {
        if (hdot[k] * fh[k] <= 0.0) {
            hdot[k] = 0.0;
            hNew[k] = h[k];
        }
    }
}

// The step taken: s(t) and h(t) become the previous ones, s(t + dt) the one
// the next call follows wraps from, hNew the cell.
void keepStep(int n, const double* s, const double* snew, double* sOld, std::vector<double>& sNow,
              const double* hNew, double* hOld, double* h) {
    for (int k = 0; k < 3 * n; ++k) {
        sOld[k] = s[k];
        sNow[static_cast<size_t>(k)] = snew[k];
    }
    for (int k = 0; k < 9; ++k) {
        hOld[k] = h[k];
        h[k] = hNew[k];
    }
}

// The start of a step of either core (`routine` names it in messages):
// room for n particles' work and kept scaled positions, the metrics of the
// cell h(t), s(t) in work.aux, on the first step s(t - dt) and h(t - dt)
// from the velocities, and the prediction in work.pred. Gives the volume.
double beginStep(const char* routine, int istep, int& n, double c, double dt, const double* f, const double* m,
                 const double* r, const double* v, const double* h, const double* hdot, std::vector<double>& sOld,
                 std::vector<double>& sNow, double* hOld, double* hinv, double* ginv) {
    CHKDIM(routine, "nmax", CELL_CORE_NMAX, n, 1);
    if (n < 0) n = 0;
    work.ensure();
    ensureKept(sOld);
    ensureKept(sNow);
    const double V = cellMetrics(h, hinv, ginv);
    // s(t) goes into the kept array only at the end; it is built in `aux`.
    double* s = work.aux.data();
    scaledPositions(n, hinv, r, s, sNow.data(), sOld.data(), istep != 1);
    if (istep == 1) startFromVelocities(n, dt, c, hinv, r, v, f, m, h, hdot, sOld.data(), hOld);
    const double dt2 = dt * dt;
    predict(n, c * dt2, hinv, f, m, s, sOld.data(), work.pred.data());
    return V;
}

}  // namespace

void PARRINELLO_RAHMAN_STEP(int istep, int unitOption, int quench, int n, const double* f, const double* w, double p,
                      double dt, const double* m, double wc, double* v, double* r, double* hdot, double* h) {
    const double c = accelerationFactor(unitOption, "pr");
    double* hPrev = G.PR_H_PREV.data();
    double hinv[9], ginv[9];
    const double V = beginStep("pr", istep, n, c, dt, f, m, r, v, h, hdot, G.PR_S_PREV, G.PR_S_NOW, hPrev, hinv, ginv);
    double* prev = G.PR_S_PREV.data();
    const double* s = work.aux.data();
    const CellStep st{n, c, dt, m, work.pred.data(), prev, h, hPrev, hinv, ginv, V};
    double hNew[9], a[9], b[9], fh[9];
    double* sdot = work.sdot.data();
    settleCell(st, w, p, wc, hdot, hNew, a, b, sdot, fh);

    // s_new = 2 dt B (pred + A s_prev).
    const double twoDt = 2.0 * dt;
    double* snew = work.snew.data();
    newScaledPositions(n, a, b, work.pred.data(), prev, snew);
    for (int k = 0; k < 3 * n; ++k) snew[k] = twoDt * snew[k];
    if (quench == 1) quenchAgainstForces(n, c, hinv, f, m, s, h, fh, sdot, snew, hdot, hNew);

    keepStep(n, s, snew, prev, G.PR_S_NOW, hNew, hPrev, h);
    handBack(n, h, snew, sdot, r, v);
}

void NPT(int istep, int unitOption, int n, const double* f, const double* sigma, double p, double t, double dt,
         const double* m, double q, double wc, double* v, double* r, double* hdot, double* h) {
    const double c = accelerationFactor(unitOption, "npr");
    // Thermal energy of one degree of freedom, kT / 2, in the option's unit.
    const double kT = G.BOLTZMANN_EV * t;
    const double halfKT = unitOption == 1 ? 0.5 * kT : 0.036749033500418936 * kT;
    double* hOld = G.NPT_H_OLD.data();
    double hinv[9], ginv[9];
    const double V = beginStep("npr", istep, n, c, dt, f, m, r, v, h, hdot, G.NPT_S_OLD, G.NPT_S_NOW, hOld, hinv, ginv);
    if (istep == 1) {
        G.NPT_ZETA = 0.0;
        G.NPT_ZETA_OLD = 0.0;
    }
    double* sOld = G.NPT_S_OLD.data();
    const double* s = work.aux.data();
    const double* pred = work.pred.data();
    const double g = n == 1 ? 3.0 : 3.0 * n - 3.0;
    const double target = g * halfKT;

    const CellStep st{n, c, dt, m, pred, sOld, h, hOld, hinv, ginv, V};
    const double zeta = G.NPT_ZETA, zetaOld = G.NPT_ZETA_OLD;
    double hNew[9], d[9], mInv[9];
    double* sdot = work.sdot.data();
    const double zetaNew =
        settleCellAndThermostat(st, sigma, p, wc, q, target, zeta, zetaOld, hdot, hNew, d, mInv, sdot);

    // s_new = M (pred + D s_old), that is s_old + 2 dt sdot.
    double* snew = work.snew.data();
    newScaledPositions(n, d, mInv, pred, sOld, snew);

    keepStep(n, s, snew, sOld, G.NPT_S_NOW, hNew, hOld, h);
    G.NPT_ZETA_OLD = zeta;
    G.NPT_ZETA = zetaNew;
    handBack(n, h, snew, sdot, r, v);
}

}  // namespace zuro
