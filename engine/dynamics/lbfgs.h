// Energy minimisation of the particle positions by the limited-memory BFGS
// method with the Moré-Thuente line search, in reverse-communication form:
// LBFGS returns whenever it needs the energy and gradient at a new point.
#pragma once

#include <vector>

namespace zuro {

// "minimize n": relaxes the positions with at most maxcalls energy-and-force
// evaluations (line-search trials included).
void MINSYSENERGY(int maxcalls);

// One reverse-communication step on n variables X with the energy f and
// gradient G at X, keeping m correction pairs. iflag is 0 on the first call;
// on return 0 = converged (root mean square of G at most eps), 1 = evaluate f
// and G at X and call again, 2 = supply DIAG (with diagco) and call again,
// -1 = the line search failed, -2 = a DIAG element is not positive, -3 = n or
// m not positive. Without diagco every DIAG element starts at diag0. The
// state between calls is LBFGS_WORK.
void LBFGS(int n, int m, std::vector<double>& X, double f, std::vector<double>& G, bool diagco,
           std::vector<double>& DIAG, double eps, double xtol, std::vector<double>& W, int& iflag, double diag0);

// One step of the line search along S from the point wa (kept by the first
// call): info -1 asks for f and G at the new X; on termination 0 improper
// input or no descent direction, 1 sufficient decrease and curvature hold,
// 2 interval narrower than xtol, 3 maxfev evaluations used, 4 step at the
// lower bound, 5 at the upper bound, 6 rounding errors prevent progress.
void MCSRCH(int n, double* X, double f, const double* grad, const double* S, double& stp, double ftol, double xtol,
            int maxfev, int& info, int& nfev, double* wa);

// The safeguarded cubic or quadratic step of the line search; updates the
// interval of uncertainty [stx, sty] and the trial step stp.
void MCSTEP(double& stx, double& fx, double& dx, double& sty, double& fy, double& dy, double& stp, double fp,
            double dp, bool& brackt, double stpmin, double stpmax, int& info);

// Dot product of n elements with strides incx, incy.
double DDOTS(int n, const double* x, int incx, const double* y, int incy);
// y := a x + y over n elements; nothing when n < 1 or a is 0.
void DAXPYS(int n, double a, const double* x, int incx, double* y, int incy);

// Frees the minimiser's vectors.
void OPTIMIZEDONE();

}  // namespace zuro
