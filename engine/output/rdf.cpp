// Neighbours counted in spherical shells around one centre: the radial
// distribution of a volume, sampled every step of its window, and the
// one-shot coordination histogram around a particle type.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/checked_writes.h"
#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "interactions/box_geometry.h"
#include "output/volume_analyses.h"
#include "output/volume_measures.h"

namespace zuro {

namespace {

// Shells J = lo..hi (1-based, within 1..n) whose interval (r - h, r + h]
// holds the squared distance d2. The shells are J dr wide apart and h is half
// of that, so only the shells next to d / dr can hold it; testing each of
// them with the shell's own bounds counts exactly as a test of every shell.
template <typename Fn>
void forShellsHolding(double d2, double dr, int n, Fn add) {
    const double h = dr * 0.5;
    // A distance beyond the last shell holds none, and neither does one that
    // is not a number (a diverged run, stopped by its own check later).
    const double shell = std::sqrt(d2) / dr;
    if (!(shell < n + 2.0)) return;
    const long long nearest = std::llround(shell);
    for (long long j = nearest - 1; j <= nearest + 1; ++j) {
        if (j < 1 || j > n) continue;
        const double r = dr * static_cast<double>(j);
        if ((r - h) * (r - h) < d2 && d2 <= (r + h) * (r + h)) add(static_cast<int>(j));
    }
}

}  // namespace

FILE* VOLUME_RESULT_FILE(int k, int digit) {
    FilePtr& f = G.VOL_FILES[static_cast<size_t>(k)][static_cast<size_t>(digit)];
    if (!f) {
        const std::string name = VOLUME_FILE_NAME(G.VOL_NAME[static_cast<size_t>(k)], digit);
        f.reset(std::fopen(name.c_str(), "a"));
        if (!f) {
            std::string field = name.substr(0, 30);
            field.resize(30, ' ');
            ERR_MSG("Can't create file:" + field);
        }
    }
    return f.get();
}

namespace {


}  // namespace

void GET_GEOCENTER(double& x, double& y, double& z, int k) {
    x = y = z = 0.0;
    int n = 0;
    auto add = [&](int i) {
        x += POS_X(i);
        y += POS_Y(i);
        z += POS_Z(i);
        ++n;
    };
    if (k == 0) {
        for (int i = 1; i <= G.N_PARTICLES; ++i) add(i);
    } else {
        const int first = GET_OFFSET(k);
        for (int j = 0; j < G.VOL_COUNT[static_cast<size_t>(k)]; ++j) add(G.VOL_MEMBERS[static_cast<size_t>(first + j)]);
    }
    if (n == 0) return;
    x /= n;
    y /= n;
    z /= n;
}

void BUILDDNTABLE(int k, int n) {
    RdfSettings& r = G.RDF_SETTINGS[static_cast<size_t>(k)];
    const double dr = r.DR;
    double cx, cy, cz;
    if (r.GEOCENTER) {
        GET_GEOCENTER(cx, cy, cz, k);
    } else {
        const int c = G.CENTER_ATOM[static_cast<size_t>(k)];
        cx = POS_X(c);
        cy = POS_Y(c);
        cz = POS_Z(c);
    }
    for (int j = 1; j <= n; ++j) r.RADII[static_cast<size_t>(j - 1)] = dr * static_cast<double>(j);
    // The box is periodic in all directions here: each particle is seen at
    // its nearest image, so a centre near a face sees all its neighbours.
    const MinimumImage image = MinimumImage::fromState();
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        double dx = POS_X(i) - cx, dy = POS_Y(i) - cy, dz = POS_Z(i) - cz;
        image.apply(dx, dy, dz);
        forShellsHolding(dx * dx + dy * dy + dz * dz, dr, n, [&](int j) { r.SUMS[static_cast<size_t>(j - 1)] += 1.0; });
    }
}

void CORRFUNC(int k) {
    RdfSettings& r = G.RDF_SETTINGS[static_cast<size_t>(k)];
    if (r.FIRST_STEP < 0 || G.ISTEP < r.FIRST_STEP || G.ISTEP > r.LAST_STEP) return;
    // The command refuses such a count; settings read from a state file are
    // checked here.
    const double shells = r.RMAX / r.DR;
    if (!(shells >= 0.0 && shells <= MAX_RDF_SHELLS)) ERR_MSG("RDF: can not allocate arrays");
    const int n = static_cast<int>(shells);
    // Sums kept for other shells (a changed request) can't be continued.
    if (r.SAMPLE_COUNT > 0 && (r.SUMS.size() != static_cast<size_t>(n) || r.RADII.size() != r.SUMS.size())) {
        r.SAMPLE_COUNT = 0;
    }
    if (r.SAMPLE_COUNT == 0) {
        if (!r.GEOCENTER) GET_CENTER_ATOM(G.CENTER_ATOM[static_cast<size_t>(k)], k);
        r.RADII.assign(static_cast<size_t>(n), 0.0);
        r.SUMS.assign(static_cast<size_t>(n), 0.0);
    }
    if (!G.FULLY_PERIODIC) ERR_MSG("Periodicity in all directions are required");
    const auto& a = G.CELL_A;
    const auto& b = G.CELL_B;
    const auto& c = G.CELL_C;
    const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0]);
    const double volumePerParticle = det * G.BOX_LX * G.BOX_LY * G.BOX_LZ / G.N_PARTICLES;

    r.SAMPLE_COUNT += 1;
    BUILDDNTABLE(k, n);

    if (G.ISTEP != r.LAST_STEP) return;
    FILE* f = VOLUME_RESULT_FILE(k, 3);
    for (int j = 1; j <= n; ++j) {
        const size_t e = static_cast<size_t>(j - 1);
        const double rj = r.RADII[e];
        const double g = r.SUMS[e] * volumePerParticle / (rj * rj * 4.0 * r.SAMPLE_COUNT * G.PI * r.DR);
        r.SUMS[e] = g;
        PUT_LINE(f, fmtE(14, 5, rj * G.LENGTH_UNIT) + fmtE(14, 5, g));
    }
    PUT_LINE(f, "  ");
    FLUSH_OUTPUT(f);
    r.SAMPLE_COUNT = 0;
    r.RADII.clear();
    r.SUMS.clear();
}

void GET_CENTER_ATOM_TYP(int& index, int type) {
    index = 1;
    double mx = 0.0, my = 0.0, mz = 0.0;
    int count = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.PARTICLE_TYPE[static_cast<size_t>(i)] != type) continue;
        mx += POS_X(i);
        my += POS_Y(i);
        mz += POS_Z(i);
        ++count;
    }
    if (count == 0) return;
    mx /= count;
    my /= count;
    mz /= count;
    double best = 1e15;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.PARTICLE_TYPE[static_cast<size_t>(i)] != type) continue;
        const double dx = POS_X(i) - mx, dy = POS_Y(i) - my, dz = POS_Z(i) - mz;
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best) {
            best = d2;
            index = i;
        }
    }
}

void GETCOORDNUMBER(double dr, int n, int type) {
    int c = 1;
    GET_CENTER_ATOM_TYP(c, type);
    // Counts are kept only up to the farthest particle's shell: a count of
    // shells far beyond the structure asks for lines of zeros, not for memory.
    double farthest2 = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const double dx = POS_X(i) - POS_X(c), dy = POS_Y(i) - POS_Y(c), dz = POS_Z(i) - POS_Z(c);
        farthest2 = std::max(farthest2, dx * dx + dy * dy + dz * dz);
    }
    const double reach = dr > 0.0 ? std::sqrt(farthest2) / dr + 2.0 : 0.0;
    const int kept = reach < static_cast<double>(n) ? static_cast<int>(reach) : n;
    std::vector<std::array<int, MAX_TYPES + 1>> counts(static_cast<size_t>(kept) + 1);
    if (G.N_PARTICLES > 0 && dr > 0.0) {
        const double cx = POS_X(c), cy = POS_Y(c), cz = POS_Z(c);
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const double dx = POS_X(i) - cx, dy = POS_Y(i) - cy, dz = POS_Z(i) - cz;
            const int t = G.PARTICLE_TYPE[static_cast<size_t>(i)];
            forShellsHolding(dx * dx + dy * dy + dz * dz, dr, kept, [&](int j) { counts[static_cast<size_t>(j)][static_cast<size_t>(t)] += 1; });
        }
    }
    const std::string name = "coordnum" + std::string(1, static_cast<char>('0' + type)) + ".txt";
    // The file and what the system said (a full disk, a file-size limit).
    const auto cantWrite = [&name](int error) {
        ERR_MSG("Error in WRITE: Can't create file " + name + ": " + std::strerror(error));
    };
    FilePtr f(std::fopen(name.c_str(), "w"));
    if (!f) cantWrite(errno);
    std::string text = fmtA(12, "r(i)") + fmtA(7, "typ1") + fmtA(7, "typ2") + fmtA(7, "typ3") + fmtA(7, "typ4") + "\n";
    bool written = true;
    for (int j = 1; j <= n && written; ++j) {
        text += fmtF(12, 5, dr * static_cast<double>(j));
        for (int t = 1; t <= MAX_TYPES; ++t) text += fmtI(7, j <= kept ? counts[static_cast<size_t>(j)][static_cast<size_t>(t)] : 0);
        text += "\n";
        if (text.size() > (1u << 16) || j == n) {
            written = std::fputs(text.c_str(), f.get()) >= 0;
            text.clear();
        }
    }
    if (n == 0) written = std::fputs(text.c_str(), f.get()) >= 0;
    if (!written) cantWrite(errno);
    if (std::fclose(f.release()) != 0) cantWrite(errno);
    // The histogram is all this script asked for: the engine ends here,
    // without the final files of "finish".
    ENGINE_FINISH();
}

void SAMPLE_VOLUMES() {
    for (int k = 1; k <= G.N_VOLUMES; ++k) {
        CORRFUNC(k);
        GET_MSD(k);
    }
}

void SAMPLE_VOLUMES_AT_START() {
    for (int k = 1; k <= G.N_VOLUMES; ++k) {
        RdfSettings& r = G.RDF_SETTINGS[static_cast<size_t>(k)];
        MsdSettings& m = G.MSD_SETTINGS[static_cast<size_t>(k)];
        if (r.START_PENDING) CORRFUNC(k);
        if (m.START_PENDING) GET_MSD(k);
        r.START_PENDING = false;
        m.START_PENDING = false;
    }
}

}  // namespace zuro
