/*
 * Compares the analytic x force on particle 27 of a two-type diamond cell with central differences
 * of MARUYAMAPOTENTIAL, after listing the neighbours nearer than 2.1. It prints the numbers and
 * asserts nothing, so the output is judged by reading it.
 */
#include "interactions/many_body.h"
#include "many_body_fixture.h"
using namespace zuro;
class ProbeTest : public ManyBodyTest {};
TEST_F(ProbeTest, Probe) {
    exec("poten 1 1 maruyama");
    auto r = diamondSites(4.15, 2, 0.15);
    std::vector<int> t(r.size(), 1);
    t[3] = t[20] = t[45] = 2;
    setCell(8.3, 8.3, 8.3);
    place(r, t);
    prepare();
    GLOBAL_FORCES();
    ScaledFrame f(1.0);
    const int worst[1] = {27};
    for (int i : worst) {
        for (int j = 1; j <= G.N_PARTICLES; ++j) { double d[3]; f.separation(i, j, d[0], d[1], d[2]); double rr = std::sqrt(d[0]*d[0]+d[1]*d[1]+d[2]*d[2]); if (rr < 2.1 && j != i) printf("nb %d type %d r %.6f\n", j, G.PARTICLE_TYPE[j], rr); }
        for (int a = 0; a < 1; ++a) {
        double F = G.FORCE_X[i];
        printf("particle %d axis %d analytic %.12f\n", i, a, F);
        for (double h : {0.002, 0.001, 0.0005, 0.00025, 0.000125, 0.00001}) {
            double& x = G.POSITIONS[3 * i + a];
            // Restoring the saved coordinate, not subtracting h, keeps rounding from carrying over
            // into the next step size.
            const double u = x;
            x = u + h; double p = MARUYAMAPOTENTIAL();
            x = u - h; double m = MARUYAMAPOTENTIAL();
            x = u;
            printf("  h %g  fd %.12f  diff %.3e\n", h, -(p - m) / (2 * h), F + (p - m) / (2 * h));
        }
    }}
}
