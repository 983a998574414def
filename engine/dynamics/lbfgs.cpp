#include "dynamics/lbfgs.h"

#include <algorithm>
#include <cmath>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/step_limit.h"
#include "dynamics/beeman.h"
#include "dynamics/held_particles.h"
#include "dynamics/run.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/forces.h"
#include "interactions/neighbour_list.h"

namespace zuro {

namespace {

// Settings of every minimisation; the single-precision values widened.
constexpr int HISTORY_PAIRS = 7;
// The minimisation has converged when no force on any particle is larger
// (eV/Å); the manual states this bound.
constexpr double FORCE_TOLERANCE_EV_PER_A = 1e-10;
// Relative rounding of a total energy: energies closer than this are equal.
constexpr double ENERGY_ROUNDING = 1e-13;
constexpr double STEP_XTOL = 2.220446049250313e-16;
const double CURVATURE_GTOL = static_cast<double>(0.9f);
constexpr double DECREASE_FTOL = 0.005;
const double STEP_MIN = static_cast<double>(1e-12f);
const double STEP_MAX = static_cast<double>(1e12f);
constexpr int MAX_EVALUATIONS_PER_SEARCH = 400;
constexpr double INITIAL_DIAGONAL = 2.0;

// Slope term and root of the cubic through two trial steps t1, t2 with the
// values f1, f2 and the derivatives d1, d2 (the root clipped at 0 when asked:
// the cubic may not tend to infinity in the direction of the step).
double cubicTheta(double f1, double f2, double t1, double t2, double d1, double d2) {
    return 3.0 * (f1 - f2) / (t2 - t1) + d1 + d2;
}

double cubicGamma(double theta, double d1, double d2, bool clipAtZero) {
    const double s = std::max({std::fabs(theta), std::fabs(d1), std::fabs(d2)});
    const double q = (theta / s) * (theta / s) - (d1 / s) * (d2 / s);
    return s * std::sqrt(clipAtZero ? std::max(0.0, q) : q);
}

// The minimiser of the cubic through the trial step (stp, fp, dp) and the
// end (t, f, d) of the interval, reached from stp.
double cubicMinimiserFrom(double stp, double fp, double dp, double t, double f, double d) {
    const double theta = cubicTheta(f, fp, t, stp, d, dp);
    double gamma = cubicGamma(theta, d, dp, false);
    if (stp > t) gamma = -gamma;
    const double p = (gamma - dp) + theta;
    const double q = ((gamma - dp) + gamma) + d;
    return stp + (p / q) * (t - stp);
}

}  // namespace

double DDOTS(int n, const double* x, int incx, const double* y, int incy) {
    double sum = 0.0;
    if (n <= 0) return sum;
    if (incx != 1 || incy != 1) {
        int ix = incx < 0 ? (1 - n) * incx : 0;
        int iy = incy < 0 ? (1 - n) * incy : 0;
        for (int i = 0; i < n; ++i, ix += incx, iy += incy) sum += x[ix] * y[iy];
        return sum;
    }
    const int rest = n % 5;
    for (int i = 0; i < rest; ++i) sum += x[i] * y[i];
    for (int i = rest; i < n; i += 5) {
        sum = sum + x[i] * y[i] + x[i + 1] * y[i + 1] + x[i + 2] * y[i + 2] + x[i + 3] * y[i + 3] +
              x[i + 4] * y[i + 4];
    }
    return sum;
}

void DAXPYS(int n, double a, const double* x, int incx, double* y, int incy) {
    if (n < 1 || a == 0.0) return;
    if (incx != 1 || incy != 1) {
        int ix = incx < 0 ? (1 - n) * incx : 0;
        int iy = incy < 0 ? (1 - n) * incy : 0;
        for (int i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] += a * x[ix];
        return;
    }
    const int rest = n % 4;
    for (int i = 0; i < rest; ++i) y[i] += a * x[i];
    for (int i = rest; i < n; i += 4) {
        y[i] += a * x[i];
        y[i + 1] += a * x[i + 1];
        y[i + 2] += a * x[i + 2];
        y[i + 3] += a * x[i + 3];
    }
}

void MCSTEP(double& stx, double& fx, double& dx, double& sty, double& fy, double& dy, double& stp, double fp,
            double dp, bool& brackt, double stpmin, double stpmax, int& info) {
    info = 0;
    // A trial step outside the bracket or not in the descent direction.
    if ((brackt && (stp <= std::min(stx, sty) || stp >= std::max(stx, sty))) || dx * (stp - stx) >= 0.0 ||
        stpmax < stpmin) {
        return;
    }
    const double sgnd = dp * (dx / std::fabs(dx));
    bool bound;
    double stpf;
    if (fp > fx) {
        // A higher function value: the minimum is bracketed.
        info = 1;
        bound = true;
        const double theta = cubicTheta(fx, fp, stx, stp, dx, dp);
        double gamma = cubicGamma(theta, dx, dp, false);
        if (stp < stx) gamma = -gamma;
        const double p = (gamma - dx) + theta;
        const double q = ((gamma - dx) + gamma) + dp;
        const double r = p / q;
        const double stpc = stx + r * (stp - stx);
        const double stpq = stx + ((dx / ((fx - fp) / (stp - stx) + dx)) / 2.0) * (stp - stx);
        stpf = std::fabs(stpc - stx) < std::fabs(stpq - stx) ? stpc : stpc + (stpq - stpc) / 2.0;
        brackt = true;
    } else if (sgnd < 0.0) {
        // Derivatives of opposite sign: the minimum is bracketed.
        info = 2;
        bound = false;
        const double stpc = cubicMinimiserFrom(stp, fp, dp, stx, fx, dx);
        const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
        stpf = std::fabs(stpc - stp) > std::fabs(stpq - stp) ? stpc : stpq;
        brackt = true;
    } else if (std::fabs(dp) < std::fabs(dx)) {
        // Same sign, the derivative decreases in magnitude.
        info = 3;
        bound = true;
        const double theta = cubicTheta(fx, fp, stx, stp, dx, dp);
        double gamma = cubicGamma(theta, dx, dp, true);
        if (stp > stx) gamma = -gamma;
        const double p = (gamma - dp) + theta;
        const double q = (gamma + (dx - dp)) + gamma;
        const double r = p / q;
        double stpc;
        if (r < 0.0 && gamma != 0.0) {
            stpc = stp + r * (stx - stp);
        } else if (stp > stx) {
            stpc = stpmax;
        } else {
            stpc = stpmin;
        }
        const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
        if (brackt) {
            stpf = std::fabs(stp - stpc) < std::fabs(stp - stpq) ? stpc : stpq;
        } else {
            stpf = std::fabs(stp - stpc) > std::fabs(stp - stpq) ? stpc : stpq;
        }
    } else {
        // Same sign, the derivative does not decrease.
        info = 4;
        bound = false;
        if (brackt) {
            stpf = cubicMinimiserFrom(stp, fp, dp, sty, fy, dy);
        } else if (stp > stx) {
            stpf = stpmax;
        } else {
            stpf = stpmin;
        }
    }

    // The new interval of uncertainty.
    if (fp > fx) {
        sty = stp;
        fy = fp;
        dy = dp;
    } else {
        if (sgnd < 0.0) {
            sty = stx;
            fy = fx;
            dy = dx;
        }
        stx = stp;
        fx = fp;
        dx = dp;
    }

    // The new step, safeguarded; an extrapolation stays within 0.66 of the
    // way to the far end of the bracket.
    stpf = std::min(stpmax, stpf);
    stpf = std::max(stpmin, stpf);
    stp = stpf;
    if (brackt && bound) {
        const double reach = static_cast<double>(0.66f);
        if (sty > stx) {
            stp = std::min(stx + reach * (sty - stx), stp);
        } else {
            stp = std::max(stx + reach * (sty - stx), stp);
        }
    }
}

void MCSRCH(int n, double* X, double f, const double* grad, const double* S, double& stp, double ftol, double xtol,
            int maxfev, int& info, int& nfev, double* wa) {
    LbfgsWork& L = G.LBFGS_WORK;
    constexpr double P5 = 0.5, P66 = 0.66, XTRAPF = 4.0;
    if (info != -1) {
        L.infoc = 1;
        if (n <= 0 || stp <= 0.0 || ftol < 0.0 || L.gtol < 0.0 || xtol < 0.0 || STEP_MIN < 0.0 ||
            STEP_MAX < STEP_MIN || maxfev <= 0) {
            return;
        }
        // The search direction must lead downhill.
        L.dginit = DDOTS(n, grad, 1, S, 1);
        if (L.dginit >= 0.0) return;
        L.brackt = false;
        L.stage1 = true;
        nfev = 0;
        L.finit = f;
        L.dgtest = ftol * L.dginit;
        L.width = STEP_MAX - STEP_MIN;
        L.width1 = L.width / P5;
        std::copy(X, X + n, wa);
        // stx, fx, dgx: the best step so far; sty, fy, dgy: the other end of
        // the interval of uncertainty.
        L.stx = 0.0;
        L.fx = L.finit;
        L.dgx = L.dginit;
        L.sty = 0.0;
        L.fy = L.finit;
        L.dgy = L.dginit;
    } else {
        info = 0;
        nfev += 1;
        const double dg = DDOTS(n, grad, 1, S, 1);
        const double ftest1 = L.finit + stp * L.dgtest;

        if ((L.brackt && (stp <= L.stmin || stp >= L.stmax)) || L.infoc == 0) info = 6;
        if (stp == STEP_MAX && f <= ftest1 && dg <= L.dgtest) info = 5;
        if (stp == STEP_MIN && (f > ftest1 || dg >= L.dgtest)) info = 4;
        if (nfev >= maxfev) info = 3;
        if (L.brackt && L.stmax - L.stmin <= xtol * L.stmax) info = 2;
        if (f <= ftest1 && std::fabs(dg) <= L.gtol * (-L.dginit)) info = 1;
        // Close to the minimum the energy changes less than its own rounding
        // and the decrease test says nothing; the slope still does. A step
        // with the same energy to rounding that meets the curvature
        // condition is taken.
        if (f <= L.finit + ENERGY_ROUNDING * std::fabs(L.finit) && std::fabs(dg) <= L.gtol * (-L.dginit)) info = 1;
        if (info != 0) return;

        // First stage: until a step with a non-positive modified function
        // value and a non-negative derivative is found.
        if (L.stage1 && f <= ftest1 && dg >= std::min(ftol, L.gtol) * L.dginit) L.stage1 = false;

        if (L.stage1 && f <= L.fx && f > ftest1) {
            // The modified function predicts the step while a lower value was
            // found but the decrease is not yet sufficient.
            const double fm = f - stp * L.dgtest;
            double fxm = L.fx - L.stx * L.dgtest;
            double fym = L.fy - L.sty * L.dgtest;
            const double dgm = dg - L.dgtest;
            double dgxm = L.dgx - L.dgtest;
            double dgym = L.dgy - L.dgtest;
            MCSTEP(L.stx, fxm, dgxm, L.sty, fym, dgym, stp, fm, dgm, L.brackt, L.stmin, L.stmax, L.infoc);
            L.fx = fxm + L.stx * L.dgtest;
            L.fy = fym + L.sty * L.dgtest;
            L.dgx = dgxm + L.dgtest;
            L.dgy = dgym + L.dgtest;
        } else {
            MCSTEP(L.stx, L.fx, L.dgx, L.sty, L.fy, L.dgy, stp, f, dg, L.brackt, L.stmin, L.stmax, L.infoc);
        }

        // Force a sufficient decrease of the interval of uncertainty.
        if (L.brackt) {
            if (std::fabs(L.sty - L.stx) >= P66 * L.width1) stp = L.stx + P5 * (L.sty - L.stx);
            L.width1 = L.width;
            L.width = std::fabs(L.sty - L.stx);
        }
    }

    // The next trial step, within the interval of uncertainty and the bounds.
    if (L.brackt) {
        L.stmin = std::min(L.stx, L.sty);
        L.stmax = std::max(L.stx, L.sty);
    } else {
        L.stmin = L.stx;
        L.stmax = stp + XTRAPF * (stp - L.stx);
    }
    stp = std::max(stp, STEP_MIN);
    stp = std::min(stp, STEP_MAX);
    // When the search is about to end unusually, the trial is the best step
    // found so far.
    if ((L.brackt && (stp <= L.stmin || stp >= L.stmax)) || nfev >= maxfev - 1 || L.infoc == 0 ||
        (L.brackt && L.stmax - L.stmin <= xtol * L.stmax)) {
        stp = L.stx;
    }
    for (int j = 0; j < n; ++j) X[j] = wa[j] + stp * S[j];
    info = -1;
}

namespace {

bool diagonalPositive(int n, const std::vector<double>& DIAG) {
    for (int i = 0; i < n; ++i) {
        if (DIAG[static_cast<size_t>(i)] <= 0.0) return false;
    }
    return true;
}

// The first call: the checks, the diagonal and the first search direction
// -G D. W: [0, n) the gradient and temporaries, [n, n + m) the scalars rho,
// [n + m, n + 2m) the two-loop coefficients, then the last m steps and the
// last m gradient changes. False (with iflag set) when the call is refused.
bool lbfgsStart(int n, int m, const std::vector<double>& Gr, bool diagco, std::vector<double>& DIAG,
                std::vector<double>& W, int& iflag, double diag0) {
    LbfgsWork& L = G.LBFGS_WORK;
    L.iter = 0;
    if (n <= 0 || m <= 0) {
        iflag = -3;
        return false;
    }
    if (L.gtol <= 1e-4) L.gtol = 0.9;
    L.point = 0;
    if (diagco) {
        if (!diagonalPositive(n, DIAG)) {
            iflag = -2;
            return false;
        }
    } else {
        std::fill(DIAG.begin(), DIAG.begin() + n, diag0);
    }
    L.ispt = n + 2 * m;
    L.iypt = L.ispt + n * m;
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        W[static_cast<size_t>(L.ispt) + k] = -Gr[k] * DIAG[k];
    }
    const double gnorm = std::sqrt(DDOTS(n, Gr.data(), 1, Gr.data(), 1));
    L.stp1 = 1.0 / gnorm;
    return true;
}

// -H G by the two-loop recursion over the stored pairs, newest first, then
// oldest first; it becomes the search direction of the new iteration.
void twoLoopDirection(int n, int m, const std::vector<double>& Gr, const std::vector<double>& DIAG, double* w) {
    LbfgsWork& L = G.LBFGS_WORK;
    int cp = L.point == 0 ? m : L.point;
    w[n + cp - 1] = 1.0 / L.ys;
    for (int i = 0; i < n; ++i) w[i] = -Gr[static_cast<size_t>(i)];
    cp = L.point;
    for (int k = 0; k < L.bound; ++k) {
        cp -= 1;
        if (cp == -1) cp = m - 1;
        const double sq = DDOTS(n, w + L.ispt + cp * n, 1, w, 1);
        w[n + m + cp] = w[n + cp] * sq;
        DAXPYS(n, -w[n + m + cp], w + L.iypt + cp * n, 1, w, 1);
    }
    for (int i = 0; i < n; ++i) w[i] = DIAG[static_cast<size_t>(i)] * w[i];
    for (int k = 0; k < L.bound; ++k) {
        const double yr = DDOTS(n, w + L.iypt + cp * n, 1, w, 1);
        const double beta = w[n + m + cp] - w[n + cp] * yr;
        DAXPYS(n, beta, w + L.ispt + cp * n, 1, w, 1);
        cp += 1;
        if (cp == m) cp = 0;
    }
    std::copy(w, w + n, w + L.ispt + L.point * n);
}

// After an accepted line search: the step taken and the change of the
// gradient join the stored pairs. True when the gradient is small enough.
bool storeStepAndTest(int n, int m, const std::vector<double>& Gr, double* w, double eps) {
    LbfgsWork& L = G.LBFGS_WORK;
    L.npt = L.point * n;
    for (int i = 0; i < n; ++i) {
        w[L.ispt + L.npt + i] *= L.stp;
        w[L.iypt + L.npt + i] = Gr[static_cast<size_t>(i)] - w[i];
    }
    L.point += 1;
    if (L.point == m) L.point = 0;
    const double gnorm = std::sqrt(DDOTS(n, Gr.data(), 1, Gr.data(), 1));
    return gnorm / std::sqrt(static_cast<double>(n)) <= eps;
}

}  // namespace

void LBFGS(int n, int m, std::vector<double>& X, double f, std::vector<double>& Gr, bool diagco,
           std::vector<double>& DIAG, double eps, double xtol, std::vector<double>& W, int& iflag, double diag0) {
    LbfgsWork& L = G.LBFGS_WORK;
    enum class Next { Iterate, Direction, Search, Resume };
    Next next;
    if (iflag == 0) {
        if (!lbfgsStart(n, m, Gr, diagco, DIAG, W, iflag, diag0)) return;
        next = Next::Iterate;
    } else if (iflag == 2) {
        next = Next::Direction;
    } else {
        next = Next::Resume;
    }

    double* w = W.data();
    for (;;) {
        if (next == Next::Iterate) {
            L.iter += 1;
            L.info = 0;
            L.bound = L.iter - 1;
            if (L.iter == 1) {
                next = Next::Search;
            } else {
                if (L.iter > m) L.bound = m;
                L.ys = DDOTS(n, w + L.iypt + L.npt, 1, w + L.ispt + L.npt, 1);
                if (diagco) {
                    iflag = 2;
                    return;
                }
                const double yy = DDOTS(n, w + L.iypt + L.npt, 1, w + L.iypt + L.npt, 1);
                std::fill(DIAG.begin(), DIAG.begin() + n, L.ys / yy);
                next = Next::Direction;
            }
        }
        if (next == Next::Direction) {
            if (diagco && !diagonalPositive(n, DIAG)) {
                iflag = -2;
                return;
            }
            twoLoopDirection(n, m, Gr, DIAG, w);
            next = Next::Search;
        }
        if (next == Next::Search) {
            L.nfev = 0;
            L.stp = L.iter == 1 ? L.stp1 : 1.0;
            std::copy(Gr.begin(), Gr.begin() + n, w);
        }
        // The line search keeps the start point in DIAG, which is set again
        // before it is next needed.
        MCSRCH(n, X.data(), f, Gr.data(), w + L.ispt + L.point * n, L.stp, DECREASE_FTOL, xtol,
               MAX_EVALUATIONS_PER_SEARCH, L.info, L.nfev, DIAG.data());
        if (L.info == -1) {
            iflag = 1;
            return;
        }
        if (L.info != 1) {
            iflag = -1;
            return;
        }
        if (storeStepAndTest(n, m, Gr, w, eps)) {
            iflag = 0;
            return;
        }
        next = Next::Iterate;
    }
}

void OPTIMIZEDONE() {
    LbfgsWork& L = G.LBFGS_WORK;
    for (auto* v : {&L.X, &L.G, &L.DIAG, &L.W}) {
        v->clear();
        v->shrink_to_fit();
    }
}

namespace {

// The largest force on any particle that may move, internal units.
double largestForce() {
    double largest2 = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (IS_FIXED(k)) continue;
        largest2 = std::max(largest2, G.FORCE_X[k] * G.FORCE_X[k] + G.FORCE_Y[k] * G.FORCE_Y[k] +
                                          G.FORCE_Z[k] * G.FORCE_Z[k]);
    }
    return std::sqrt(largest2);
}

enum class MinimiseEnd { Converged, NoDecrease, Limit };

// Why the minimisation stopped and the largest force at the last point
// evaluated, in eV/Å.
void reportMinimiseEnd(MinimiseEnd end, int evaluations, double largestEvPerA) {
    std::string why;
    switch (end) {
        case MinimiseEnd::Converged:
            why = "every force is below" + fmtES(8, 1, FORCE_TOLERANCE_EV_PER_A) + " eV/A";
            break;
        case MinimiseEnd::NoDecrease: why = "the energy no longer decreases at machine precision"; break;
        case MinimiseEnd::Limit: why = "the limit of evaluations is reached"; break;
    }
    CONSOLE_LINE(" Minimize stopped after " + std::to_string(evaluations) + " evaluations: " + why + "; largest force" +
                 fmtES(11, 3, largestEvPerA) + " eV/A");
}

}  // namespace

void MINSYSENERGY(int maxcalls) {
    OPTIMIZEDONE();
    PREPARE_CELL();
    DROP_INTEGRATOR_HISTORY();
    // A run sets the wave vectors up at its start; before the first run the
    // minimiser needs them itself.
    if (G.EWALD_ON && G.FRESH_START) EWALD_SETUP();
    LbfgsWork& L = G.LBFGS_WORK;
    const int np = G.N_PARTICLES;
    const int n = 3 * np;
    const int m = HISTORY_PAIRS;
    const size_t size = static_cast<size_t>(std::max(n, 0));
    L.X.assign(size, 0.0);
    for (int i = 1; i <= np; ++i) {
        const size_t e = 3 * static_cast<size_t>(i - 1);
        L.X[e] = POS_X(i);
        L.X[e + 1] = POS_Y(i);
        L.X[e + 2] = POS_Z(i);
    }
    L.G.assign(size, 0.0);
    L.DIAG.assign(size, 0.0);
    L.W.assign(size * (2 * m + 1) + 2 * m, 0.0);
    L.gtol = CURVATURE_GTOL;
    const double forceUnit = G.LENGTH_UNIT > 0.0 && G.ENERGY_UNIT > 0.0 ? G.ENERGY_UNIT / G.LENGTH_UNIT : 1.0;
    const double tolerance = FORCE_TOLERANCE_EV_PER_A / forceUnit;
    int iflag = 0, call = 0;
    double largest = 0.0;
    MinimiseEnd end = MinimiseEnd::Limit;
    std::vector<double> before;
    for (; call < maxcalls; ++call) {
        COUNT_STEP_TAKEN();
        // Forces first: they bring the neighbour list up to date for the
        // energy and leave the energy of the many-body kinds current.
        GLOBAL_FORCES();
        const double f = np * EPOT();
        largest = largestForce();
        if (largest <= tolerance) {
            ++call;
            end = MinimiseEnd::Converged;
            break;
        }
        // A fixed particle has no gradient: every search direction, and so
        // every step, leaves its coordinates exactly as they are.
        for (int i = 1; i <= np; ++i) {
            const size_t k = static_cast<size_t>(i), e = 3 * static_cast<size_t>(i - 1);
            const bool fixed = IS_FIXED(k);
            L.G[e] = fixed ? 0.0 : -G.FORCE_X[k];
            L.G[e + 1] = fixed ? 0.0 : -G.FORCE_Y[k];
            L.G[e + 2] = fixed ? 0.0 : -G.FORCE_Z[k];
        }
        before = L.X;
        // The root-mean-square test of the method is never met: only the
        // largest force above ends a minimisation that goes on.
        LBFGS(n, m, L.X, f, L.G, false, L.DIAG, 0.0, STEP_XTOL, L.W, iflag, INITIAL_DIAGONAL);
        if (iflag < 0 && L.iter > 1) {
            // A line search that fails after progress: the stored curvature
            // may mislead, so the method starts afresh from this point.
            iflag = 0;
            LBFGS(n, m, L.X, f, L.G, false, L.DIAG, 0.0, STEP_XTOL, L.W, iflag, INITIAL_DIAGONAL);
        }
        if (iflag <= 0) {
            // Failed straight after a fresh start: no step lowers the energy.
            ++call;
            end = MinimiseEnd::NoDecrease;
            break;
        }
        for (int i = 1; i <= np; ++i) {
            const size_t e = 3 * static_cast<size_t>(i - 1);
            POS_X(i) = L.X[e];
            POS_Y(i) = L.X[e + 1];
            POS_Z(i) = L.X[e + 2];
            LIST_DISPLACE(i, L.X[e] - before[e], L.X[e + 1] - before[e + 1], L.X[e + 2] - before[e + 2]);
        }
        // The particles are folded into the box; the minimiser's own copy
        // goes on smoothly, and may wander off by more than a box length.
        if (G.ANY_PERIODIC) RETURN_INTO_BOX(false);
    }
    if (call > 0) reportMinimiseEnd(end, call, largest * forceUnit);
    OPTIMIZEDONE();
}

}  // namespace zuro
