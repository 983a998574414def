#include "results/rdf_analysis.h"

#include <cmath>

const char* const RDF_CENTRE_TYPE_CAPTION = "Function CalcRdf";
const char* const RDF_CENTRE_TYPE_MESSAGE = "ERROR: (typem[CenterAtomNumber]!=(FXuint)typ1)";

namespace {

// The bin count beyond which a histogram is refused as a typing error.
constexpr double MAX_RDF_BINS = 10'000'000;

// 4π as the normalisation has always used it.
constexpr double FOUR_PI = 12.56637061436;

}  // namespace

int rdfBinCount(double rMin, double rMax, double dr) {
    if (!std::isfinite(rMin) || !std::isfinite(rMax) || !std::isfinite(dr)) return 0;
    if (!(dr > 0) || !(rMax > rMin) || rMin < 0) return 0;
    double whole = std::trunc((rMax - rMin) / dr);
    if (whole + 2 > MAX_RDF_BINS) return 0;
    int n = int(whole) + 1;
    if (rMax - rMin > whole * dr) ++n;
    return n;
}

std::string rdfSettingsError(double rMin, double rMax, double dr, int centreAtom, int atomCount) {
    if (!(dr > 0)) return "The step dr must be greater than 0";
    if (!(rMin >= 0)) return "Rmin must not be negative";
    if (!(rMax > rMin)) return "Rmax must be greater than Rmin";
    if (rdfBinCount(rMin, rMax, dr) == 0) return "The step dr is too small for the range";
    if (centreAtom < 0 || centreAtom > atomCount) {
        return "Center atom must be 0 or an atom number from 1 to " + std::to_string(atomCount);
    }
    return {};
}

std::vector<double> rdfBinEdges(double rMin, int n, double dr) {
    std::vector<double> r(size_t(n > 0 ? n : 0));
    double edge = rMin;
    for (double& value : r) {
        value = edge;
        edge += dr;
    }
    return r;
}

int automaticRdfCentre(const FrameAtoms& atoms, int type1) {
    int count = atoms.count();
    if (count == 0) return -1;
    double cx = 0, cy = 0, cz = 0;
    for (int i = 0; i < count; ++i) {
        cx += atoms.x[size_t(i)];
        cy += atoms.y[size_t(i)];
        cz += atoms.z[size_t(i)];
    }
    cx /= count, cy /= count, cz /= count;
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        if (type1 != 0 && atoms.types[size_t(i)] != type1) continue;
        double dx = atoms.x[size_t(i)] - cx, dy = atoms.y[size_t(i)] - cy, dz = atoms.z[size_t(i)] - cz;
        double d = dx * dx + dy * dy + dz * dz;
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

RdfCount calcRdf(const FrameAtoms& atoms, bool coordinationOnly, int centreAtom, int type1, int type2, double rMin,
                 int n, double dr, std::vector<double>& h) {
    if (int(h.size()) < n) h.resize(size_t(n), 0.0);
    int centre = centreAtom == 0 ? automaticRdfCentre(atoms, type1) : centreAtom - 1;
    if (centre < 0 || centre >= atoms.count()) return RdfCount::NoCentre;
    if (type1 != 0 && atoms.types[size_t(centre)] != type1) return RdfCount::CentreNotOfType1;

    double x0 = atoms.x[size_t(centre)], y0 = atoms.y[size_t(centre)], z0 = atoms.z[size_t(centre)];
    for (int j = 0; j < atoms.count(); ++j) {
        if (j == centre) continue;
        if (type2 != 0 && atoms.types[size_t(j)] != type2) continue;
        double dx = atoms.x[size_t(j)] - x0, dy = atoms.y[size_t(j)] - y0, dz = atoms.z[size_t(j)] - z0;
        double d = float(std::sqrt(dx * dx + dy * dy + dz * dz));
        if (!(d >= rMin)) continue;
        double bin = std::trunc((d - rMin) / dr);
        if (bin < n) h[size_t(bin)] += 1;
    }
    if (!coordinationOnly) {
        std::vector<double> r = rdfBinEdges(rMin, n, dr);
        normalizeRdfHistogram(rMin + n * dr, n, r.data(), h.data());
    }
    return RdfCount::Counted;
}

void normalizeRdfHistogram(double R, int n, const double* r, double* h) {
    double total = 0;
    for (int i = 0; i < n; ++i) total += std::trunc(h[i]);
    if (total == 0) return;
    const double fourPiThirds = FOUR_PI / 3;
    double density = total / (fourPiThirds * R * R * R);
    for (int i = 0; i < n; ++i) {
        double upper = i + 1 < n ? r[i + 1] : R;
        double shell = fourPiThirds * (upper * upper * upper - r[i] * r[i] * r[i]);
        h[i] = h[i] / shell / density;
    }
}

RdfOverFrames calcRdfOverFrames(FrameSource& frames, bool coordinationOnly, int centreAtom, int type1, int type2,
                                double rMin, int n, double dr, std::vector<double>& h, ProgressTicker* ticker) {
    RdfOverFrames result;
    if (int(h.size()) < n) h.resize(size_t(n), 0.0);
    FrameAtoms frame;
    while (frames.nextFrame(frame)) {
        ++result.frames;
        if (calcRdf(frame, true, centreAtom, type1, type2, rMin, n, dr, h) == RdfCount::CentreNotOfType1) {
            ++result.centreMismatches;
        }
        if (ticker != nullptr && !ticker->tick()) return result;
    }
    if (!coordinationOnly) {
        std::vector<double> r = rdfBinEdges(rMin, n, dr);
        normalizeRdfHistogram(rMin + n * dr, n, r.data(), h.data());
    } else if (result.frames > 0) {
        for (int i = 0; i < n; ++i) h[size_t(i)] /= result.frames;
    }
    return result;
}
