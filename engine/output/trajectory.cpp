/*
 * Writes one frame per call inside the save window: the charges as text to one stream, everything
 * else as 32-bit floats to another. The binary frame is first gathered in a single vector, a
 * header with bounds, peak temperature, id table, masses, units and walls, followed by a record of
 * equal width for each particle. The ids come from typeIds, and putFloats turns the finished
 * vector into bytes. Particle arrays are indexed from 1, and a stream that is not open is skipped.
 */
#include "output/trajectory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/checked_writes.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"

namespace zuro {

namespace {

constexpr int MAX_IDS = 10;
constexpr size_t CHARGES_PER_LINE = 1000;

// Little-endian bytes of the values, each rounded to a 32-bit float.
void putFloats(FILE* f, const std::vector<float>& values) {
    // Shifting the bits out fixes the byte order whatever the host uses: 1.0f, with the bits
    // 0x3F800000, is stored as 00 00 80 3F.
    std::vector<unsigned char> bytes(values.size() * 4);
    for (size_t k = 0; k < values.size(); ++k) {
        uint32_t u;
        std::memcpy(&u, &values[k], 4);
        for (size_t b = 0; b < 4; ++b) bytes[4 * k + b] = static_cast<unsigned char>(u >> (8 * b));
    }
    PUT_BYTES(f, bytes.data(), bytes.size());
    FLUSH_OUTPUT(f);
}

// The type id of every particle: its type, plus 100 v for every time it is
// listed in volume v, so a viewer can colour volumes. Only while the ids of
// all volumes and types fit the ten entries of a frame's table.
std::vector<int> typeIds() {
    const int n = G.N_PARTICLES;
    std::vector<int> id(static_cast<size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) id[static_cast<size_t>(i)] = G.PARTICLE_TYPE[static_cast<size_t>(i)];
    // With 2 volumes and 3 types (2 + 1) * 3 = 9 ids fit; with 3 volumes 12 do not, and the plain
    // types are returned.
    if (G.N_VOLUMES < 1 || (G.N_VOLUMES + 1) * G.N_TYPES > MAX_IDS) return id;
    for (int v = 1; v <= G.N_VOLUMES; ++v) {
        const int first = GET_OFFSET(v);
        for (int j = 0; j < G.VOL_COUNT[static_cast<size_t>(v)]; ++j) {
            const int p = G.VOL_MEMBERS[static_cast<size_t>(first + j)];
            // A particle of type 2 listed in volumes 1 and 3 ends with 2 + 100 + 300 = 402. The
            // range test keeps a member number outside 1..n from indexing beyond the vector.
            if (p >= 1 && p <= n) id[static_cast<size_t>(p)] += 100 * v;
        }
    }
    return id;
}

void writeCharges(FILE* f, double time) {
    std::string line = fmtF(12, 5, time * G.TIME_UNIT);
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const double q = G.CHARGE[static_cast<size_t>(i)];
        const size_t k = static_cast<size_t>(i - 1);
        // The first line takes the time and 1000 charges (k = 0 to 999). Breaks follow at k =
        // 1000, 2001, 3002 and so on, so a full later line holds 1001 charges.
        if (k >= CHARGES_PER_LINE && (k - CHARGES_PER_LINE) % (CHARGES_PER_LINE + 1) == 0) {
            // The line layout starts over: a fixed field, then exponent fields.
            PUT_LINE(f, line);
            line = fmtF(12, 5, q);
        } else {
            line += fmtE(15, 5, q);
        }
    }
    PUT_LINE(f, line);
    FLUSH_OUTPUT(f);
}

}  // namespace

void WRITE_TRAJECTORY_FRAME(double time) {
    if (time < G.SAVE_T_BEGIN || time > G.SAVE_T_END) return;
    // Charges are indexed from 1, so the array needs more than N_PARTICLES entries before it can
    // be read.
    if (G.QEQ_ON && G.LENT_Q && G.CHARGE.size() > static_cast<size_t>(G.N_PARTICLES)) {
        writeCharges(G.LENT_Q.get(), time);
    }
    FILE* f = G.LENT_BIN.get();
    if (!f) return;
    const int n = G.N_PARTICLES;

    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::numeric_limits<double>::infinity();
        hi[a] = -std::numeric_limits<double>::infinity();
    }
    for (int i = 1; i <= n; ++i) {
        for (size_t a = 0; a < 3; ++a) {
            const double c = G.POSITIONS[3 * static_cast<size_t>(i) + a];
            lo[a] = std::min(lo[a], c);
            hi[a] = std::max(hi[a], c);
        }
    }

    const std::vector<int> id = typeIds();
    int table[MAX_IDS] = {};
    int count = 0;
    float peak = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int t = id[k];
        if (std::find(table, table + count, t) == table + count) {
            // typeIds does not count the sums that overlapping volumes produce, so the table can
            // still overflow: one type in four volumes passes there as 5, yet overlaps allow up to
            // 16 different ids.
            if (count == MAX_IDS) ERR_MSG("LENTA: (nCurrTiK > MaxTypes)");
            table[count++] = t;
        }
        // This is m v^2 without the half: from m v^2 / 2 = 3/2 k T the halves cancel, which leaves
        // the division by 3 k for peakT.
        const double m = G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[k])];
        const float ke = static_cast<float>(m * (G.VEL_X[k] * G.VEL_X[k] + G.VEL_Y[k] * G.VEL_Y[k] +
                                                 G.VEL_Z[k] * G.VEL_Z[k]));
        peak = std::max(peak, ke);
    }
    const float peakT = static_cast<float>(peak * G.ENERGY_UNIT / (3.0 * G.BOLTZMANN_EV));

    const bool stressMap = G.STRESS_MAP;
    const size_t perParticle = stressMap ? 11 : 8;
    std::vector<float> frame;
    frame.reserve(39 + perParticle * static_cast<size_t>(n));
    auto put = [&frame](double v) { frame.push_back(static_cast<float>(v)); };
    put(time);
    put(n);
    for (int a = 0; a < 3; ++a) {
        frame.push_back(n > 0 ? static_cast<float>(lo[a]) : std::numeric_limits<float>::infinity());
        frame.push_back(n > 0 ? static_cast<float>(hi[a]) : -std::numeric_limits<float>::infinity());
    }
    frame.push_back(peakT);
    for (int e = 0; e < MAX_IDS; ++e) put(table[e]);
    for (size_t t = 1; t <= MAX_TYPES; ++t) put(G.TYPE_MASS[t]);
    for (int e = 0; e < 6; ++e) put(0.0);
    put(G.ENERGY_UNIT);
    put(G.LENGTH_UNIT);
    put(G.MASS_UNIT);
    // Walls: x lower, x upper, y upper, y lower, z lower, z upper.
    for (size_t w : {1, 3, 2, 4, 5, 6}) put(G.WALL_POS[w]);
    // A reader needs this flag to know the record width: eight floats per particle, or eight plus
    // the stress components.
    put(stressMap ? 1.0 : 0.0);

    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        put(id[k]);
        put(POS_X(i));
        put(POS_Y(i));
        put(POS_Z(i));
        put(G.VEL_X[k]);
        put(G.VEL_Y[k]);
        put(G.VEL_Z[k]);
        // The per-particle potential energy is not measured.
        put(0.0);
        if (stressMap) {
            // A component array too short for this particle yields 0 instead of being left out, so
            // that the records stay equally wide.
            for (const auto& component : G.PARTICLE_STRESS) put(k < component.size() ? component[k] : 0.0);
        }
    }
    putFloats(f, frame);
}

}  // namespace zuro
