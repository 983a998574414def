// Potential kind 2: Stillinger-Weber silicon extended to silicon-oxygen
// systems (pair terms with an oxygen coordination factor, three-body angle
// terms from "watanabe.dat") and helium through a screened Coulomb pair term.
// The routine works in reduced units: lengths in sigma, energies in epsilon.
//
// Each particle in turn is the centre of its terms: the angle terms of each
// pair of its bonds, its pair terms and, for an oxygen, the pull of its
// coordination factor. A term pushes each neighbour it involves with a
// force, the centre taking the reaction. The particles are cut into parts,
// one per thread, each working out the terms of its own centres; every push,
// energy and virial goes into sums whose order cannot matter
// (core/exact_sums.h), so the sums are the same whatever the parts, and no
// centre is worked out twice.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "core/strings.h"
#include "core/threads.h"
#include "interactions/force_routines.h"
#include "interactions/forces.h"
#include "interactions/full_list.h"
#include "interactions/kernel_copy.h"
#include "interactions/lanes.h"
#include "interactions/list_rows.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"
#include "interactions/report_periods.h"
#include "interactions/stillinger_weber_parameters.h"

namespace zuro::ZURO_KERNELS {

using namespace sw;

namespace {

// Edge of the band where an oxygen's silicon coordination share falls to 0.
const double COORDINATION_R = static_cast<double>(1.3f), COORDINATION_DELTA = static_cast<double>(0.1f);

// The argument 1 / (r - a) of the pair term's exponential.
inline double pairArgument(const SwPair& P, double r) { return 1.0 / (r - P.a); }

// The powers r^-p and r^-q of the pair term (r^-0 is 1 for every r).
inline void pairPowers(const SwPair& P, double r, double& rp, double& rq) {
    rp = inversePower(r, P.p), rq = inversePower(r, P.q);
}

// v and dv/dr at r < a, with ex = exp(pairArgument(P, r)) and the powers of
// r (one pair, or vector lanes of pairs of the same kind).
template <class V>
inline void pairValue(const SwPair& P, const V& r, const V& ex, const V& rp, const V& rq, V& v, V& dv) {
    const V x = r - P.a;
    v = P.A * (P.B * rp - rq) * ex;
    dv = P.A * (P.q * rq - P.p * P.B * rp) / r * ex - v / (x * x);
}

inline void pairValue(const SwPair& P, double r, double ex, double& v, double& dv) {
    double rp, rq;
    pairPowers(P, r, rp, rq);
    pairValue<double>(P, r, ex, rp, rq, v, dv);
}

// The least square t with sqrt(t) >= r: the root being correctly rounded
// and never decreasing, sqrt(s) < r exactly when s < t.
double leastSquareReaching(double r) {
    double t = r * r;
    while (t > 0.0 && std::sqrt(std::nextafter(t, 0.0)) >= r) t = std::nextafter(t, 0.0);
    while (std::sqrt(t) < r) t = std::nextafter(t, INFINITY);
    return t;
}

// Distinct (gamma, a) pairs of the legs of the angle terms: each bond needs
// exp(gamma / (r - a)) once for each pair its angle terms use.
constexpr int MAX_LEGS = 10;

// Angle terms of every (centre, n, m) type triple (centre, first leg
// neighbour n, second leg neighbour m) from the 33 numbers of "watanabe.dat"
// (W[1] .. W[33]), field by field for the vector lanes: whether the term
// exists, lambda, gamma and a of each leg, cos(theta0), and the (gamma, a)
// pair of each leg.
struct TripletTable {
    static constexpr int SIZE = 125;
    bool exists[SIZE] = {};
    double lambda[SIZE] = {}, g1[SIZE] = {}, g2[SIZE] = {}, a1[SIZE] = {}, a2[SIZE] = {}, cos0[SIZE] = {};
    int leg1[SIZE] = {}, leg2[SIZE] = {};
    double legGamma[MAX_LEGS] = {}, legA[MAX_LEGS] = {};
    int legs = 0;
    // The legs a bond to a neighbour of type n may take in the terms of a
    // centre of type c, as bits, at 5 c + n.
    unsigned legMask[25] = {};
    // Bonds of silicon and oxygen at least this long add nothing: beyond the
    // reach of every pair term, angle term and coordination share.
    double activeReach = 0.0;
    // Lengths below activeReach are those of the squares below this.
    double activeSquare = 0.0;

    static int index(int c, int n, int m) { return 25 * c + 5 * n + m; }

    explicit TripletTable(const std::array<double, 34>& W) {
        set(SI, SI, SI, W[16], W[17], W[17], W[18], W[18], W[19]);
        // Silicon centre with one silicon and one oxygen leg.
        set(SI, SI, OX, W[20], W[21], W[22], W[23], W[24], W[25]);
        set(SI, OX, SI, W[20], W[22], W[21], W[24], W[23], W[25]);
        set(OX, SI, SI, W[26], W[27], W[27], W[28], W[28], W[29]);
        set(SI, OX, OX, W[30], W[31], W[31], W[32], W[32], W[33]);
        activeReach = std::max({SI_SI.a, SI_O.a, O_O.a, COORDINATION_R + COORDINATION_DELTA});
        for (int k = 0; k < SIZE; ++k)
            if (exists[k]) activeReach = std::max({activeReach, a1[k], a2[k]});
        activeSquare = leastSquareReaching(activeReach);
        for (int k = 0; k < SIZE; ++k) {
            if (!exists[k]) continue;
            const int c = k / 25, n = k / 5 % 5, m = k % 5;
            legMask[5 * c + n] |= 1u << leg1[k];
            legMask[5 * c + m] |= 1u << leg2[k];
        }
    }

private:
    void set(int c, int n, int m, double l, double gamma1, double gamma2, double reach1, double reach2, double cosine) {
        const int k = index(c, n, m);
        exists[k] = true;
        lambda[k] = l, g1[k] = gamma1, g2[k] = gamma2, a1[k] = reach1, a2[k] = reach2, cos0[k] = cosine;
        leg1[k] = leg(gamma1, reach1);
        leg2[k] = leg(gamma2, reach2);
    }
    int leg(double gamma, double a) {
        for (int k = 0; k < legs; ++k)
            if (std::memcmp(&legGamma[k], &gamma, sizeof gamma) == 0 && std::memcmp(&legA[k], &a, sizeof a) == 0)
                return k;
        legGamma[legs] = gamma, legA[legs] = a;
        return legs++;
    }
};

// What a pair of centre i and bond neighbour n contributes.
enum class PairCase { None, SiSi, SiO, OO, HeSi, HeO, HeHe, Invalid };

inline PairCase pairCase(int i, int ti, int n, int tn) {
    const bool lower = i < n;
    if (ti == HE || tn == HE) {
        const int other = ti == HE ? tn : ti;
        if (other == HE) return lower ? PairCase::HeHe : PairCase::None;
        if (other == SI) return lower ? PairCase::HeSi : PairCase::None;
        if (other == OX) return lower ? PairCase::HeO : PairCase::None;
        // Helium has no screened Coulomb constants with any other type.
        return PairCase::Invalid;
    }
    if (ti == SI && tn == SI) return lower ? PairCase::SiSi : PairCase::None;
    if (ti == OX && tn == SI) return PairCase::SiO;  // from the oxygen side only
    if (ti == SI && tn == OX) return PairCase::None;
    if (ti == OX && tn == OX) return lower ? PairCase::OO : PairCase::None;
    return PairCase::Invalid;
}

// Energy u and (1/r) du/dr of the pair term of a centre and a bond
// neighbour at r sigma; false when the pair adds nothing. g is the centre's
// Si-O factor; a Si-O term adds its plain v to bondSum.
bool pairTerm(PairCase kind, double r, double g, double& u, double& D, double& bondSum) {
    switch (kind) {
    case PairCase::None:
    case PairCase::HeHe:  // helium atoms do not interact with each other
        return false;
    case PairCase::Invalid:
        ERR_MSG(" not ((SiType) or (O_type) or (HeType)) ");
    case PairCase::SiSi:
    case PairCase::OO: {
        const SwPair& P = kind == PairCase::SiSi ? SI_SI : O_O;
        if (!(r < P.a)) return false;
        double dv;
        pairValue(P, r, std::exp(pairArgument(P, r)), u, dv);
        D = dv / r;
        return true;
    }
    case PairCase::SiO: {
        if (!(r < SI_O.a)) return false;
        double vr, dv;
        pairValue(SI_O, r, std::exp(pairArgument(SI_O, r)), vr, dv);
        u = g * vr;
        D = g * dv / r;
        bondSum += vr;
        return true;
    }
    case PairCase::HeSi:
    case PairCase::HeO: {
        double uEv, dA;
        moliere(kind == PairCase::HeSi ? HE_SI : HE_O, r * SIGMA, uEv, dA);
        u = uEv / EPSILON;
        D = dA * SIGMA * SIGMA / EPSILON;
        return true;
    }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The terms of the centres.

// Where the neighbours of centre i are sought: its row of the full list.
struct Candidates {
    FullListRows rows{};

    const int* of(int i, int& count) const {
        count = rows.start[i + 1] - rows.start[i];
        return rows.entry + rows.start[i];
    }
};

struct Context {
    const ScaledFrame& frame;
    LaneImage image;
    const TripletTable& triplets;
    const int8_t* type = G.PARTICLE_TYPE.data();
    // Every particle is silicon or oxygen.
    bool siliconOxygen = true;

    Context(const ScaledFrame& f, const TripletTable& t) : frame(f), image(f.cell), triplets(t) {
        for (int p = 1; p <= G.N_PARTICLES; ++p) siliconOxygen = siliconOxygen && (type[p] == SI || type[p] == OX);
    }
};

// Centres whose angle terms are worked out together.
constexpr int CHUNK = 32;

// A force with a fourth value (an energy) as x, y, z, w: one vector
// operation adds the four, each taking the value the scalar code gives.
using Quad = double __attribute__((vector_size(32)));

// A Quad in memory on any double's boundary. Read and written as doubles
// (not bytes), it tells the compiler that a force written can be no index
// or pointer of the loops, which then stay in registers.
using QuadAt = double __attribute__((vector_size(32), aligned(8)));

// (Written to an argument: without AVX a vector of this width is no return value.)
inline void loadQuad(const double* p, Quad& q) { q = *reinterpret_cast<const QuadAt*>(p); }
inline void storeQuad(double* p, const Quad& q) { *reinterpret_cast<QuadAt*>(p) = q; }

// Stores the lanes of (x, y, z, w) as records x, y, z, w from `to` on.
inline void storeQuads(double* to, const LanesD& x, const LanesD& y, const LanesD& z, const LanesD& w) {
#if defined(__AVX512F__)
    // (The zero-masking forms with every lane set are the plain shuffles.)
    constexpr __mmask8 all = 0xFF;
    __m512d px, py, pz, pw;
    std::memcpy(&px, &x, sizeof px), std::memcpy(&py, &y, sizeof py);
    std::memcpy(&pz, &z, sizeof pz), std::memcpy(&pw, &w, sizeof pw);
    const __m512d a = _mm512_maskz_unpacklo_pd(all, px, py);  // x0 y0 x2 y2 x4 y4 x6 y6
    const __m512d b = _mm512_maskz_unpackhi_pd(all, px, py);  // x1 y1 x3 y3 ...
    const __m512d c = _mm512_maskz_unpacklo_pd(all, pz, pw);  // z0 w0 z2 w2 ...
    const __m512d d = _mm512_maskz_unpackhi_pd(all, pz, pw);  // z1 w1 z3 w3 ...
    const __m512d acLow = _mm512_maskz_shuffle_f64x2(all, a, c, 0x44), bdLow = _mm512_maskz_shuffle_f64x2(all, b, d, 0x44);
    const __m512d acHigh = _mm512_maskz_shuffle_f64x2(all, a, c, 0xEE), bdHigh = _mm512_maskz_shuffle_f64x2(all, b, d, 0xEE);
    _mm512_storeu_pd(to, _mm512_maskz_shuffle_f64x2(all, acLow, bdLow, 0x88));
    _mm512_storeu_pd(to + 8, _mm512_maskz_shuffle_f64x2(all, acLow, bdLow, 0xDD));
    _mm512_storeu_pd(to + 16, _mm512_maskz_shuffle_f64x2(all, acHigh, bdHigh, 0x88));
    _mm512_storeu_pd(to + 24, _mm512_maskz_shuffle_f64x2(all, acHigh, bdHigh, 0xDD));
#elif defined(__AVX__)
    __m256d px, py, pz, pw;
    std::memcpy(&px, &x, sizeof px), std::memcpy(&py, &y, sizeof py);
    std::memcpy(&pz, &z, sizeof pz), std::memcpy(&pw, &w, sizeof pw);
    const __m256d a = _mm256_unpacklo_pd(px, py), b = _mm256_unpackhi_pd(px, py);  // x0 y0 x2 y2, x1 y1 x3 y3
    const __m256d c = _mm256_unpacklo_pd(pz, pw), d = _mm256_unpackhi_pd(pz, pw);  // z0 w0 z2 w2, z1 w1 z3 w3
    _mm256_storeu_pd(to, _mm256_permute2f128_pd(a, c, 0x20));
    _mm256_storeu_pd(to + 4, _mm256_permute2f128_pd(b, d, 0x20));
    _mm256_storeu_pd(to + 8, _mm256_permute2f128_pd(a, c, 0x31));
    _mm256_storeu_pd(to + 12, _mm256_permute2f128_pd(b, d, 0x31));
#else
    for (int l = 0; l < LANES; ++l) to[4 * l] = x[l], to[4 * l + 1] = y[l], to[4 * l + 2] = z[l], to[4 * l + 3] = w[l];
#endif
}

// The bonds of a chunk's centres, field by field (each centre's together,
// in the order of its candidates), with a vector of lanes of room past the
// last: the neighbour and its type, the separation r_i - r_j and length
// (sigma), the silicon share of an oxygen's coordination and its
// derivative, whether the neighbour is held by the sink, the bond's pair
// term and the exponential it takes, and the exponentials exp(gamma / (r -
// a)) of its legs (leg L of bond b at L room + b of legExp; the pair term's
// at MAX_LEGS room + b, where pairExp points). The room is made for the
// bonds of a crystal and grows, as the lists' rows do, for centres that have
// more: a dense or squeezed structure is no reason to stop.
struct ChunkBonds {
    int room = 0;
    double *x = nullptr, *y = nullptr, *z = nullptr, *r = nullptr, *fc = nullptr, *dfc = nullptr;
    double *pairU = nullptr, *pairD = nullptr, *pairExp = nullptr;
    double* legExp = nullptr;
    // Where pairExp lies in legExp.
    static constexpr int PAIR_SLOT = MAX_LEGS;
    // x, y, z and r of bond b again, as the record at 4 b (for the angle
    // terms, which read them at the bonds of their legs).
    double* record = nullptr;
    int *j = nullptr, *t = nullptr;
    bool *held = nullptr, *pairOn = nullptr;
    int count = 0;

    ChunkBonds() { grow(CHUNK * 32 + LANES, 0); }
    ChunkBonds(const ChunkBonds&) = delete;
    ChunkBonds& operator=(const ChunkBonds&) = delete;

    // Room for the bonds up to index `end` - 1 and a vector of lanes past
    // them; the first `used` bonds are kept.
    void makeRoom(int end, int used) {
        if (end + LANES > room) grow(std::max(end + LANES, 2 * room), used);
    }

private:
    // The fields of doubles, each on cache lines of its own.
    std::vector<double> doubles_;
    std::vector<int> ints_;
    std::unique_ptr<bool[]> flags_;

    void grow(int wanted, int used) {
        const size_t n = (static_cast<size_t>(wanted) + 7) / 8 * 8, old = static_cast<size_t>(room);
        const size_t keep = static_cast<size_t>(used);
        double* ChunkBonds::*const plain[] = {&ChunkBonds::x,     &ChunkBonds::y,       &ChunkBonds::z,
                                               &ChunkBonds::r,     &ChunkBonds::fc,      &ChunkBonds::dfc,
                                               &ChunkBonds::pairU, &ChunkBonds::pairD};
        constexpr size_t PLAIN = sizeof plain / sizeof plain[0];
        std::vector<double> doubles(n * (PLAIN + MAX_LEGS + 1 + 4) + 8);
        double* at = doubles.data() + (-reinterpret_cast<std::uintptr_t>(doubles.data()) & 63) / sizeof(double);
        for (double* ChunkBonds::*f : plain) {
            if (keep > 0) std::copy_n(this->*f, keep, at);
            this->*f = at;
            at += n;
        }
        for (size_t L = 0; L <= MAX_LEGS && keep > 0; ++L) std::copy_n(legExp + L * old, keep, at + L * n);
        legExp = at;
        pairExp = at + n * PAIR_SLOT;
        at += n * (MAX_LEGS + 1);
        if (keep > 0) std::copy_n(record, 4 * keep, at);
        record = at;
        std::vector<int> ints(2 * n);
        if (keep > 0) std::copy_n(j, keep, ints.data()), std::copy_n(t, keep, ints.data() + n);
        auto flags = std::make_unique<bool[]>(2 * n);
        if (keep > 0) std::copy_n(held, keep, flags.get()), std::copy_n(pairOn, keep, flags.get() + n);
        doubles_.swap(doubles);
        ints_.swap(ints);
        flags_.swap(flags);
        j = ints_.data(), t = ints_.data() + n;
        held = flags_.get(), pairOn = flags_.get() + n;
        room = static_cast<int>(n);
    }
};

// The exponentials of a chunk, worked out one after the other once their
// arguments are all known, and the pair terms of silicon and oxygen pairs
// that wait for theirs; room for the bonds of the chunk.
struct ChunkExps {
    // The argument of exponential k is over[k] / under[k] (the quotients
    // worked out a vector at a time), its value for the bonds' legExp at
    // slot[k] (room for a vector past the last of each).
    std::vector<double> over, under;
    std::vector<int> slot;
    int count = 0;
    std::vector<int> pairBond;
    std::vector<const SwPair*> pair;
    int pairs = 0;

    // Room for the terms of `bonds` bonds: a pair term and the legs of each.
    void fit(int bonds) {
        const size_t n = static_cast<size_t>(bonds);
        if (pairBond.size() >= n) return;
        for (auto* v : {&over, &under}) v->resize(n * (MAX_LEGS + 1) + LANES);
        slot.resize(n * (MAX_LEGS + 1) + LANES);
        pairBond.resize(n + LANES);
        pair.resize(n + LANES);
    }

    // The queue's fields in locals while a centre's bonds join it (the
    // flags and pointers stored meanwhile could, for the compiler, be the
    // vectors' own fields, read again after each store).
    struct Queue {
        double *over, *under;
        int* slot;
        int count;
        int* pairBond;
        const SwPair** pair;
        int pairs;

        // The exponentials of the legs the angle terms of bond b (of type
        // tb, length r) may take: each (gamma, a) pair that a term of the
        // centre's type with a neighbour of the bond's type uses on that
        // bond, while the bond is shorter than a.
        void legs(const TripletTable& T, int ti, int tb, double r, const ChunkBonds& B, int b) {
            if (ti < 0 || ti > 4 || tb < 0 || tb > 4) return;
            for (unsigned m = T.legMask[5 * ti + tb]; m != 0; m &= m - 1) {
                const int L = std::countr_zero(m);
                // (Written either way, kept while the bond is short enough.)
                over[count] = T.legGamma[L], under[count] = r - T.legA[L], slot[count] = L * B.room + b;
                count += r < T.legA[L];
            }
        }

        // The pair term P of bond b (length r) when `on`, once its
        // exponential is known. (Written either way and kept only when on: a
        // branch on it would go either way from bond to bond.)
        void addPair(const SwPair& P, double r, const ChunkBonds& B, int b, bool on) {
            // (The argument of pairArgument.)
            over[count] = 1.0, under[count] = r - P.a, slot[count] = ChunkBonds::PAIR_SLOT * B.room + b;
            count += on;
            pairBond[pairs] = b, pair[pairs] = &P;
            pairs += on;
        }

        // Bonds first .. end - 1 of centre i, all of the centre's own type
        // ti, silicon or oxygen (those of a crystal): what `legs` and
        // `addPair` add for each, their pair flags and the zeros of their
        // pair terms, a vector of bonds at a time. (Past `end` the flags and
        // zeros are those of the next centre's bonds, which it writes again,
        // or of the room past the last.)
        void ownTypeBonds(const TripletTable& T, int i, int ti, ChunkBonds& B, int first, int end) {
            const unsigned legMask = T.legMask[5 * ti + ti];
            const SwPair& P = ti == SI ? SI_SI : O_O;
            LanesI lane{};
            for (int l = 0; l < LANES; ++l) lane[l] = l;
            const SwPair* same[LANES];
            std::fill_n(same, LANES, &P);
            const LanesD one = splat(1.0), zero{};
            for (int b0 = first; b0 < end; b0 += LANES) {
                const unsigned valid = end - b0 >= LANES ? (1u << LANES) - 1u : (1u << (end - b0)) - 1u;
                LanesD r;
                LanesI j;
                std::memcpy(&r, B.r + b0, sizeof r);
                std::memcpy(&j, B.j + b0, sizeof j);
                const LanesI b = b0 + lane;
                for (unsigned m = legMask; m != 0; m &= m - 1) {
                    const int L = std::countr_zero(m);
                    const unsigned keep = laneBits(r < splat(T.legA[L])) & valid;
                    const LanesD gamma = splat(T.legGamma[L]);
                    std::memcpy(over + count, &gamma, sizeof gamma);
                    compressLanes(under + count, r - splat(T.legA[L]), keep);
                    count += compressLanes(slot + count, b + L * B.room, keep);
                }
                const unsigned on = laneBits(widen(splat(i) < j) & (r < splat(P.a))) & valid;
                std::memcpy(over + count, &one, sizeof one);
                compressLanes(under + count, r - splat(P.a), on);
                count += compressLanes(slot + count, b + ChunkBonds::PAIR_SLOT * B.room, on);
                compressLanes(pairBond + pairs, b, on);
                std::memcpy(pair + pairs, same, sizeof same);
                pairs += std::popcount(on);
                for (int l = 0; l < LANES; ++l) B.pairOn[b0 + l] = on >> l & 1u;
                std::memcpy(B.pairU + b0, &zero, sizeof zero);
                std::memcpy(B.pairD + b0, &zero, sizeof zero);
            }
        }
    };
    Queue open() { return {over.data(), under.data(), slot.data(), count, pairBond.data(), pair.data(), pairs}; }
    void close(const Queue& q) { count = q.count, pairs = q.pairs; }

    void run(ChunkBonds& B) {
        for (int k = 0; k < count; k += LANES) {
            LanesD a, b;
            std::memcpy(&a, over.data() + k, sizeof a);
            std::memcpy(&b, under.data() + k, sizeof b);
            a /= b;
            std::memcpy(over.data() + k, &a, sizeof a);
        }
        for (int k = 0; k < count; ++k) B.legExp[slot[k]] = std::exp(over[k]);
        bool onePair = true;
        for (int k = 0; k < pairs; ++k) onePair = onePair && pair[k] == pair[0];
        int k = 0;
        if (onePair && pairs > 0) {
            // A vector of pairs of one kind at a time.
            const SwPair& P = *pair[0];
            for (; k + LANES <= pairs; k += LANES) {
                LanesI b;
                std::memcpy(&b, pairBond.data() + k, sizeof b);
                LanesD v, dv;
                const LanesD r = gather(B.r, b);
                pairValue<LanesD>(P, r, gather(B.pairExp, b), inversePower(r, P.p), inversePower(r, P.q), v, dv);
                const LanesD D = dv / r;
                for (int l = 0; l < LANES; ++l) B.pairU[b[l]] = v[l], B.pairD[b[l]] = D[l];
            }
        }
        for (; k < pairs; ++k) {
            const int b = pairBond[k];
            double dv, rp, rq;
            pairPowers(*pair[k], B.r[b], rp, rq);
            pairValue<double>(*pair[k], B.r[b], B.pairExp[b], rp, rq, B.pairU[b], dv);
            B.pairD[b] = dv / B.r[b];
        }
        count = pairs = 0;
    }
};

// The angle terms of a chunk, worked out a vector of terms at a time by the
// operations of the one-term code: the legs' bonds, the slots of their
// exponentials and the entry of the term's constants in, the energy h and
// the forces on the two legs out, each force with the energy as x, y, z, h.
struct AngleTerms {
    std::vector<int> first, second, e1, e2, kind;
    std::vector<double> fn, fm;
    int count = 0;
    bool oneKind = true;  // every term of the same type triple
    int firstKind = -1;

    void reset() { count = 0, oneKind = true, firstKind = -1; }
    // While the terms are of one kind, e1, e2 and kind are left unwritten
    // by addAll (compute takes the slots from the bonds); a term of another
    // kind has them written for the terms before it.
    void noteKind(int k, const TripletTable& T, int room) {
        if (firstKind < 0) firstKind = k;
        if (!oneKind || k == firstKind) return;
        oneKind = false;
        for (int t = 0; t < count; ++t) {
            const size_t u = static_cast<size_t>(t);
            e1[u] = T.leg1[firstKind] * room + first[u], e2[u] = T.leg2[firstKind] * room + second[u];
            kind[u] = firstKind;
        }
    }
    // Room for `more` terms past the current ones and a vector of lanes.
    void reserve(int more) {
        const size_t need = static_cast<size_t>(count + more) + LANES;
        if (need <= first.size()) return;
        const size_t room = std::max<size_t>({1024, 2 * first.size(), need});
        for (auto* v : {&first, &second, &e1, &e2, &kind}) v->resize(room, 0);
        fn.resize(4 * room);
        fm.resize(4 * room);
    }
    // The term of type triple k with legs a and b.
    void add(int a, int b, const TripletTable& T, int room, int k) {
        noteKind(k, T, room);
        const size_t t = static_cast<size_t>(count++);
        first[t] = a, second[t] = b, e1[t] = T.leg1[k] * room + a, e2[t] = T.leg2[k] * room + b, kind[t] = k;
    }

    // The terms of type triple k of bonds first .. end - 1, each with the
    // bonds before it (written for every pair, kept where both legs are
    // short enough).
    void addAll(const ChunkBonds& B, int from, int end, const TripletTable& T, int k) {
        noteKind(k, T, B.room);
        if (oneKind) addAll<false>(B, from, end, T, k);
        else addAll<true>(B, from, end, T, k);
    }
    // With SLOTS e1, e2 and kind written too.
    template <bool SLOTS>
    void addAll(const ChunkBonds& B, int from, int end, const TripletTable& T, int k) {
        const double reach1 = T.a1[k], reach2 = T.a2[k];
        const int slot1 = T.leg1[k] * B.room, slot2 = T.leg2[k] * B.room;
        int* f = first.data();
        int* s = second.data();
        int* p1 = e1.data();
        int* p2 = e2.data();
        int* kinds = kind.data();
        int n = count;
        LanesI lane{};
        for (int l = 0; l < LANES; ++l) lane[l] = l;
        for (int a = from + 1; a < end; ++a) {
            if (!(B.r[a] < reach1)) continue;
            // A vector of bonds b at a time: the terms kept are compressed
            // into place (the values of a and k are written for every lane;
            // those past the kept ones are written over or lie past the last
            // term).
            const LanesI av = splat(a), p1v = splat(slot1 + a), kv = splat(k);
            for (int b0 = from; b0 < a; b0 += LANES) {
                LanesD r;
                std::memcpy(&r, B.r + b0, sizeof r);
                const unsigned within = a - b0 >= LANES ? (1u << LANES) - 1u : (1u << (a - b0)) - 1u;
                const unsigned keep = laneBits(r < splat(reach2)) & within;
                const LanesI bv = b0 + lane;
                std::memcpy(f + n, &av, sizeof av);
                if constexpr (SLOTS) {
                    std::memcpy(p1 + n, &p1v, sizeof p1v);
                    std::memcpy(kinds + n, &kv, sizeof kv);
                    compressLanes(p2 + n, bv + slot2, keep);
                }
                n += compressLanes(s + n, bv, keep);
            }
        }
        count = n;
    }

    static LanesI indices(const std::vector<int>& v, int k0) {
        LanesI i;
        std::memcpy(&i, v.data() + k0, sizeof i);
        return i;
    }

    void compute(const ChunkBonds& B, const TripletTable& T) {
        if (count == 0) return;
        // Lanes past the last term take the first term's indices.
        for (int k = count; k < count + LANES; ++k) {
            const size_t t = static_cast<size_t>(k);
            first[t] = first[0], second[t] = second[0], e1[t] = e1[0], e2[t] = e2[0], kind[t] = kind[0];
        }
        if (oneKind) compute<true>(B, T);
        else compute<false>(B, T);
    }

    // With ONE_KIND the constants of the first term's type triple in every lane.
    template <bool ONE_KIND>
    void compute(const ChunkBonds& B, const TripletTable& T) {
        const int k1 = firstKind;
        // (With ONE_KIND the slots of the legs' exponentials from the bonds.)
        const int slot1 = T.leg1[k1] * B.room, slot2 = T.leg2[k1] * B.room;
        const auto slots = [&](const std::vector<int>& v, const std::vector<int>& bond, int slot, int k0) {
            if constexpr (ONE_KIND) return indices(bond, k0) + slot;
            else return indices(v, k0);
        };
        const auto constant = [&](const double* field, const LanesI& t) {
            if constexpr (ONE_KIND) return splat(field[k1]);
            else return gather(field, t);
        };
        for (int k0 = 0; k0 < count; k0 += LANES) {
            const LanesI a = indices(first, k0), b = indices(second, k0), t = indices(kind, k0);
            LanesD nx, ny, nz, r1, mx, my, mz, r2;
            gatherQuads(B.record, a * 4, nx, ny, nz, r1);
            gatherQuads(B.record, b * 4, mx, my, mz, r2);
            const LanesD g1 = constant(T.g1, t), g2 = constant(T.g2, t);
            const LanesD x1 = r1 - constant(T.a1, t), x2 = r2 - constant(T.a2, t);
            const LanesD e12 =
                constant(T.lambda, t) * gather(B.legExp, slots(e1, first, slot1, k0)) * gather(B.legExp, slots(e2, second, slot2, k0));
            const LanesD rr = r1 * r2, r11 = r1 * r1, r22 = r2 * r2;
            const LanesD dot = nx * mx + ny * my + nz * mz;
            // Every quotient is a division, those over the divisors r1 r2,
            // r1^2 and r2^2 that several share too: the divider works beside
            // the units that multiply and add, which the terms keep busy, so
            // a quotient from the divisor's reciprocal corrected by fused
            // multiply-adds (five of those operations and a check of its
            // dividends' range) costs more than its division.
            const LanesD c = dot / rr;
            const LanesD dc = c - constant(T.cos0, t);
            const LanesD h = e12 * dc * dc;
            // Negative gradient with respect to the neighbours' positions.
            const LanesD dhdr1 = -h * g1 / (x1 * x1), dhdr2 = -h * g2 / (x2 * x2);
            const LanesD dhdc = 2.0 * e12 * dc;
            storeQuads(fn.data() + 4 * k0, dhdr1 * nx / r1 + dhdc * (mx / rr - c * nx / r11),
                       dhdr1 * ny / r1 + dhdc * (my / rr - c * ny / r11), dhdr1 * nz / r1 + dhdc * (mz / rr - c * nz / r11),
                       h);
            storeQuads(fm.data() + 4 * k0, dhdr2 * mx / r2 + dhdc * (nx / rr - c * mx / r22),
                       dhdr2 * my / r2 + dhdc * (ny / rr - c * my / r22), dhdr2 * mz / r2 + dhdc * (nz / rr - c * mz / r22),
                       h);
        }
    }
};

// A centre of a chunk until its terms are added.
struct CentreState {
    int i, ti;
    int firstBond, bonds;  // its bonds in the chunk's bonds
    int near;              // particles within 1.9 sigma of it
    double g, dg, bondSum;
};

// A push (a force with its energy: x, y, z, energy) in whole steps of a grid.
using QuadU = unsigned long long __attribute__((vector_size(32)));

// Scratch of one thread.
struct Scratch {
    ChunkBonds bonds;
    ChunkExps exps;
    AngleTerms angles;
    CentreState centres[CHUNK];
    // The pushes of each bond's neighbour, summed (see addBondTerms).
    std::vector<QuadU> pushed;
};

// Where the terms go: the particles a part owns (all of them for a volume)
// and the others, in fixed-point sums, and what is summed.
struct Sink {
    bool pot = false, stress = false;
    const int* partOf = nullptr;  // null: every particle is the part's
    int part = 0;
    FixedGrid grid;  // of the pushes
    SumGrid whole;   // of the energy and the virial
    // Force x, y, z and energy of each particle (reduced units), when forces
    // or particle energies are wanted.
    ParticleSums<4>::Part records;
    bool perParticle = false;
    bool energies = false;  // the particles' energies (the records' fourth value)
    ExactSum* energy = nullptr;  // the energy of the terms
    ExactSum* w = nullptr;       // the virial sums xx, yy, zz, xy, yz, zx
    // With the virial, the analysis volumes' shares of it: each particle
    // takes a third of each angle term it is in and half of each pair term
    // and coordination pull, into the sums of every volume it belongs to
    // (`volumes` of each particle, bit k - 1 for volume k; the sums six per
    // volume from volume 1 on).
    const uint32_t* volumes = nullptr;
    ExactSum* volumeW = nullptr;
    // With `measure` the bits of the largest value of a push in size, else
    // the pushes' whole numbers plus 2^51 or-ed: a bit from 52 up marks a
    // value beyond the grid's range (or no number).
    bool measure = false;
    long long* largest = nullptr;
    uint64_t* overrun = nullptr;
    int* mostNear = nullptr;  // the most particles within 1.9 sigma of a centre

    bool holds(int i) const { return !partOf || partOf[i] == part; }
};

// The candidates of centre i from cand[k0] on, a vector of lanes of them
// (lanes past the row's end take i itself, which is no bond).
inline LanesI candidateLanes(int i, const int* cand, int count, int k0) {
    LanesI jv;
    if (count - k0 >= LANES) {
        std::memcpy(&jv, cand + k0, sizeof jv);
    } else {
        jv = loadFirstLanes(cand + k0, count - k0, i);
    }
    return jv;
}

// What the bond search of centre i reads for every vector of candidates,
// in locals the stores of the bonds cannot touch (but for the periodic
// image's vectors, which stay where they are).
struct BondSearch {
    const double* pos;
    const int8_t* type;
    LanesD xi, yi, zi, reach2;
    const LaneImage& image;
    int i, ti;
    bool siliconOxygen;

    BondSearch(int centre, const Context& x)
        : pos(x.frame.pos.data()), type(x.type), image(x.image), i(centre), ti(x.type[centre]),
          siliconOxygen(x.siliconOxygen) {
        xi = splat(pos[3 * i]), yi = splat(pos[3 * i + 1]), zi = splat(pos[3 * i + 2]);
        reach2 = splat(x.triplets.activeSquare);
    }

    // Candidates jv as bonds: their separations r_i - r_j and squared
    // lengths, the lanes within 1.9 sigma (returned) and of those the lanes
    // kept (`keep`).
    template <bool AXES>
    inline unsigned lanes(const LanesI& jv, LanesD& dx, LanesD& dy, LanesD& dz, LanesD& r2, unsigned& keep) const {
        const LanesI j3 = jv * 3;
        // (Particles count from 1: each record has a value before it.)
        LanesD xj, yj, zj;
        gatherTriples(pos, j3, xj, yj, zj);
        dx = xi - xj, dy = yi - yj, dz = zi - zj;
        image.apply<AXES>(dx, dy, dz);
        r2 = dx * dx + dy * dy + dz * dz;
        const LanesL near = (r2 <= BOND_R2) & (widen(jv) != static_cast<long long>(i));
        const unsigned bits = laneBits(near);
        keep = bits;
        if (siliconOxygen) {
            keep = laneBits(near & (r2 < reach2));
        } else if (ti == SI || ti == OX) {
            LanesI tj;
            for (int l = 0; l < LANES; ++l) tj[l] = type[jv[l]];
            const LanesI known = (tj == SI) | (tj == OX);
            keep = laneBits(near & (~widen(known) | (r2 < reach2)));
        }
        return bits;
    }
};

// The bonds of centre i within 1.9 sigma: those that may add something are
// kept, in candidate order (silicon and oxygen bonds at or beyond the reach
// of every term add nothing and are dropped; bonds of helium and of unknown
// types stay); a vector of candidates at a time. (Their lengths come later:
// see bondLengths.) Returns how many lie within 1.9 sigma.
template <bool AXES>
int bondNeighbours(int i, const Context& x, const int* cand, int count, ChunkBonds& B) {
    const BondSearch search(i, x);
    // (The count and the room are kept here, where the stores of the bonds
    // cannot touch them; the lanes are written whether or not any is kept,
    // which costs less than a branch that goes either way.)
    int kept = B.count;
    int room = B.room;
    int found = 0;
    // (And so are the fields written.)
    int* bj = B.j;
    double *bx = B.x, *by = B.y, *bz = B.z, *br = B.r;
    for (int k0 = 0; k0 < count; k0 += LANES) {
        const LanesI jv = candidateLanes(i, cand, count, k0);
        LanesD dx, dy, dz, r2;
        unsigned keep = 0;
        found += std::popcount(search.lanes<AXES>(jv, dx, dy, dz, r2, keep));
        // Room for the lanes written and a vector past the last bond.
        if (kept + 2 * LANES > room) {
            B.makeRoom(kept + LANES, kept);
            room = B.room;
            bj = B.j, bx = B.x, by = B.y, bz = B.z, br = B.r;
        }
        compressLanes(bj + kept, jv, keep);
        compressLanes(bx + kept, dx, keep);
        compressLanes(by + kept, dy, keep);
        compressLanes(bz + kept, dz, keep);
        kept += compressLanes(br + kept, r2, keep);
    }
    B.count = kept;
    return found;
}

// The lengths (from the squares the bond search left), records, types and
// holders of the bonds of a chunk, all in one walk each: the short walks of
// each centre's bonds end where their counts go either way, and would read
// the lanes back while the search's stores of them are still under way.
void bondLengths(ChunkBonds& B, const Context& x, const Sink& sink) {
    const int8_t* type = x.type;
    // A vector at a time (past the last, the roots of whatever the room holds).
    for (int b = 0; b < B.count; b += LANES) {
        LanesD v, dx, dy, dz;
        std::memcpy(&v, B.r + b, sizeof v);
        v = laneRoots(v);
        std::memcpy(B.r + b, &v, sizeof v);
        std::memcpy(&dx, B.x + b, sizeof dx);
        std::memcpy(&dy, B.y + b, sizeof dy);
        std::memcpy(&dz, B.z + b, sizeof dz);
        storeQuads(B.record + 4 * b, dx, dy, dz, v);
    }
    for (int b = 0; b < B.count; ++b) {
        B.t[b] = type[B.j[b]];
        B.fc[b] = B.dfc[b] = 0.0;
        B.held[b] = sink.holds(B.j[b]);
    }
}

// The Si-O bond factor g(z) of an oxygen from the silicon shares of its
// bonds (kept in the bonds for the forces), and g'(z).
double oxygenFactor(ChunkBonds& B, int first, int count, double& dg) {
    double z = 0.0;
    for (int k = first; k < first + count; ++k) {
        if (B.t[k] != SI) continue;
        WATANABE_COORDINATION(B.r[k], B.fc[k], B.dfc[k]);
        z += B.fc[k];
    }
    return WATANABE_G(z, dg);
}

// Centre i of the chunk: its bonds into the scratch.
template <bool AXES>
void centreBonds(int i, const Candidates& cand, const Context& x, ChunkBonds& B, CentreState& c) {
    int candidates = 0;
    const int* row = cand.of(i, candidates);
    // The row of a centre a few after this one, fetched ahead (the rows of
    // the list lie one after the other).
    __builtin_prefetch(cand.rows.entry + cand.rows.start[std::min(i + 5, G.N_PARTICLES + 1)], 0, 3);
    const int ti = x.type[i];
    c.i = i, c.ti = ti;
    c.firstBond = B.count;
    c.g = 1.0, c.dg = 0.0, c.bondSum = 0.0;
    // (Most centres the sink does not hold have bonds that reach it: one
    // search of the whole row costs less than a search of the candidates it
    // holds first.)
    c.near = bondNeighbours<AXES>(i, x, row, candidates, B);
    c.bonds = B.count - c.firstBond;
}

// The angle terms and pair terms of centre c of the chunk, once the lengths
// of its bonds are known, into the scratch.
void centreTerms(const Context& x, Scratch& s, CentreState& c) {
    const TripletTable& T = x.triplets;
    ChunkBonds& B = s.bonds;
    const int i = c.i, ti = c.ti;
    const int end = c.firstBond + c.bonds;

    // An oxygen's silicon coordination scales its Si-O bonds.
    if (ti == OX) c.g = oxygenFactor(B, c.firstBond, c.bonds, c.dg);

    // Whether the bonds are all of one type, then one walk over the bonds
    // (each walk's end is a branch that goes either way as the count of
    // bonds changes): the exponentials of the legs and the pair terms.
    const int t0 = B.t[c.firstBond];
    bool oneType = c.bonds > 1 && t0 >= 0 && t0 <= 4;
    // (The bonds' fields in locals, as the queue's: see ChunkExps::Queue.)
    const int *bt = B.t, *bj = B.j;
    const double* br = B.r;
    double *pairU = B.pairU, *pairD = B.pairD;
    bool* pairOn = B.pairOn;
    ChunkExps::Queue q = s.exps.open();
    for (int b0 = c.firstBond; b0 < end && oneType; b0 += LANES) {
        const unsigned valid = end - b0 >= LANES ? (1u << LANES) - 1u : (1u << (end - b0)) - 1u;
        LanesI t;
        std::memcpy(&t, bt + b0, sizeof t);
        oneType = (laneBits(widen(t == splat(t0))) & valid) == valid;
    }
    // (Bonds of the centre's own type, as in a crystal, a vector at a time
    // where a vector's kept lanes are packed by a shuffle: packed one at a
    // time, as two lanes are, they cost more than the walk.)
    const bool ownType = LANES >= 4 && oneType && t0 == ti && (ti == SI || ti == OX);
    if (ownType) q.ownTypeBonds(T, i, ti, B, c.firstBond, end);
    for (int a = c.firstBond; a < end && !ownType; ++a) {
        const int tn = bt[a];
        const double r = br[a];
        q.legs(T, ti, tn, r, B, a);
        // (A bond without a pair term keeps these zeros.)
        pairU[a] = pairD[a] = 0.0;
        // Silicon and oxygen pairs wait for their exponential with the others
        // of the chunk; a pair of one type is the lower centre's.
        if (tn == ti && (ti == SI || ti == OX)) {
            const SwPair& P = ti == SI ? SI_SI : O_O;
            const bool on = (i < bj[a]) & (r < P.a);
            pairOn[a] = on;
            q.addPair(P, r, B, a, on);
            continue;
        }
        const PairCase kind = pairCase(i, ti, bj[a], tn);
        if (kind == PairCase::None) {
            pairOn[a] = false;  // the pair's term is the other centre's
        } else {
            pairOn[a] = pairTerm(kind, r, c.g, pairU[a], pairD[a], c.bondSum);
        }
    }
    s.exps.close(q);
    if (ti >= 0 && ti <= 4) {
        s.angles.reserve(c.bonds * (c.bonds - 1) / 2 + 1);
        // Bonds all of one type: one type triple for every term.
        const int k0 = TripletTable::index(ti, t0, t0);
        if (oneType && T.exists[k0]) s.angles.addAll(B, c.firstBond, end, T, k0);
        for (int a = c.firstBond; a < end && !oneType; ++a) {
            const int tn = B.t[a];
            if (tn < 0 || tn > 4) continue;
            for (int b = c.firstBond; b < a; ++b) {
                const int tm = B.t[b];
                if (tm < 0 || tm > 4) continue;
                const int k = TripletTable::index(ti, tn, tm);
                if (!T.exists[k] || !(B.r[a] < T.a1[k] && B.r[b] < T.a2[k])) continue;
                s.angles.add(a, b, T, B.room, k);
            }
        }
    }
}

// The push q in whole steps of grid g, as TO_FIXED gives each value.
inline QuadU fixedQuad(const Quad& q, const FixedGrid& g) {
    const Quad a = q * g.scale + SUM_MAGIC;
    return std::bit_cast<QuadU>(a) - static_cast<unsigned long long>(SUM_MAGIC_BITS);
}

// The running sums of one centre's terms (see addTerms). A term pushes the
// neighbour of a bond with a force fn, the centre taking -fn; each push goes
// into the sums of the neighbour and is held for the centre until its terms
// are done. EXTRA: the step wants the energy, the particles' energies or the
// virial; STRESS (with EXTRA): the virial. (The virial's sums, rarely
// wanted, stay out of the other copies, whose running sums then keep to
// registers.)
template <bool RECORDS, bool EXTRA, bool STRESS, bool MEASURE>
struct CentrePushes {
    const ChunkBonds& B;
    const Sink& sink;
    // The centre's running sums: the reactions of its pushes, its energy.
    QuadU sum{}, overrun{}, largest{};
    // The centre's energy: its terms' energies one after the other, in the
    // order of its terms (one thread takes them), then one term of the sums.
    double energy = 0.0;

    // The centre's analysis volumes (with the volumes' shares).
    uint32_t centreVolumes = 0;

    CentrePushes(const ChunkBonds& bonds, const Sink& to, int centre) : B(bonds), sink(to) {
        if constexpr (STRESS) centreVolumes = sink.volumes ? sink.volumes[centre] : 0;
    }

    // The virial of the push fn of the neighbour of bond b, as `push` sums it.
    inline void virialOf(int b, const Quad& fn, double* v) const {
        const double d[3] = {B.x[b], B.y[b], B.z[b]};
        v[0] = d[0] * fn[0], v[1] = d[1] * fn[1], v[2] = d[2] * fn[2];
        v[3] = d[1] * fn[0], v[4] = d[2] * fn[1], v[5] = d[0] * fn[2];
    }

    // The share v of a term's virial into the sums of the volumes `bits`.
    inline void addShare(uint32_t bits, const double* v) const {
        for (; bits != 0; bits &= bits - 1) {
            ExactSum* to = sink.volumeW + 6 * std::countr_zero(bits);
            for (int c = 0; c < 6; ++c) to[c].add(v[c], sink.whole);
        }
    }

    // The volumes' shares of an angle term (pushes fn and fm of the
    // neighbours of bonds a and b): a third to the centre and to each
    // neighbour.
    inline void shareAngle(int a, int b, const Quad& fn, const Quad& fm) const {
        if constexpr (STRESS) {
            if (!sink.volumes) return;
            double va[6], vb[6];
            virialOf(a, fn, va);
            virialOf(b, fm, vb);
            for (int c = 0; c < 6; ++c) va[c] = (va[c] + vb[c]) / 3.0;
            addShare(centreVolumes, va);
            addShare(sink.volumes[B.j[a]], va);
            addShare(sink.volumes[B.j[b]], va);
        }
    }

    // The volumes' shares of a term of the centre and the neighbour of bond
    // b alone (push fn): a half to each.
    inline void sharePair(int b, const Quad& fn) const {
        if constexpr (STRESS) {
            if (!sink.volumes) return;
            double v[6];
            virialOf(b, fn, v);
            for (double& x : v) x *= 0.5;
            addShare(centreVolumes, v);
            addShare(sink.volumes[B.j[b]], v);
        }
    }

    // The push fn of the neighbour of bond b in whole steps, its size or
    // overrun and its virial noted; what `deliver` takes.
    inline __attribute__((always_inline)) QuadU push(int b, const Quad& fn) {
        const QuadU bias = QuadU{} + (1ULL << 51);
        const QuadU q = fixedQuad(fn, sink.grid);
        if constexpr (MEASURE) {
            const QuadU size = std::bit_cast<QuadU>(fn) & 0x7FFFFFFFFFFFFFFFULL;
            largest = size > largest ? size : largest;
        } else {
            overrun |= q + bias;
        }
        if constexpr (STRESS) {
            double v[6];
            virialOf(b, fn, v);
            for (int k = 0; k < 6; ++k) sink.w[k].add(v[k], sink.whole);
        }
        return q;
    }

    // The pushes q of the neighbour of bond b (summed: the sums are whole
    // numbers, which any order adds alike) into its record, the reaction
    // into the centre's.
    inline __attribute__((always_inline)) void deliver(int b, const QuadU& q) {
        const QuadU force = {~0ULL, ~0ULL, ~0ULL, 0};  // the lanes of a push the centre takes
        sum -= q & force;
        if constexpr (RECORDS) {
            uint64_t* to = B.held[b] ? sink.records.mine(B.j[b]) : sink.records.theirs(B.j[b]);
            *reinterpret_cast<QuadU*>(to) += q;
        }
    }

    // A term's energy u, the centre's and the sum's.
    inline void addEnergy(double u) {
        if constexpr (EXTRA) energy += u;
    }

    // The centre's sums into the sink once its terms are done: the size or
    // overrun of its pushes, its energy, its reactions.
    inline void finish(int i) {
        if constexpr (MEASURE) {
            for (int l = 0; l < 4; ++l) *sink.largest = std::max(*sink.largest, static_cast<long long>(largest[l]));
        } else {
            for (int l = 0; l < 4; ++l) *sink.overrun |= overrun[l];
        }
        if constexpr (EXTRA) {
            if (sink.energies) sum[3] += TO_FIXED(energy, sink.grid);
            if (sink.pot) sink.energy->add(energy, sink.whole);
        }
        if constexpr (RECORDS) *reinterpret_cast<QuadU*>(sink.records.mine(i)) += sum;
    }
};

// For each bond of the centre, the angle terms with the bonds before it,
// then its pair term; each term adds its energy to the centre and to each
// neighbour it involves (the push's fourth value). The pushes of each bond
// are summed in `pushed` (at the bond's index) until the centre's terms are
// done. `term` is the centre's first angle term and becomes the next
// centre's.
template <class Pushes>
inline __attribute__((always_inline)) void addBondTerms(const CentreState& c, const AngleTerms& A, const ChunkBonds& B,
                                                        int& term, Pushes& p, QuadU* pushed) {
    const int* first = A.first.data();
    const int* second = A.second.data();
    const double* fnAll = A.fn.data();
    const double* fmAll = A.fm.data();
    const int terms = A.count;
    int t = term;
    for (int a = c.firstBond; a < c.firstBond + c.bonds; ++a) {
        // (The bonds before a have their sums; a's are its terms' alone.)
        QuadU own{};
        for (; t < terms && first[t] == a; ++t) {
            Quad fn, fm;
            loadQuad(fnAll + 4 * t, fn);
            loadQuad(fmAll + 4 * t, fm);
            p.addEnergy(fn[3]);
            own += p.push(a, fn);
            pushed[second[t]] += p.push(second[t], fm);
            p.shareAngle(a, second[t], fn, fm);
        }
        if (B.pairOn[a]) {
            const double u = B.pairU[a], D = B.pairD[a];
            const Quad f{D * B.x[a], D * B.y[a], D * B.z[a], u};
            own += p.push(a, f);
            p.sharePair(a, f);
            p.addEnergy(u);
        }
        pushed[a] = own;
    }
    term = t;
}

// The coordination factor moves with every silicon neighbour of the
// oxygen: d(g v)/dx_k = g'(z) v dfc(r_k)/dr dr_k/dx_k for each of them.
template <class Pushes>
inline __attribute__((always_inline)) void addCoordinationPulls(const CentreState& c, const ChunkBonds& B, Pushes& p,
                                                                QuadU* pushed) {
    if (c.ti == OX && c.bondSum != 0.0 && c.dg != 0.0) {
        for (int k = c.firstBond; k < c.firstBond + c.bonds; ++k) {
            if (B.dfc[k] == 0.0) continue;
            const double C = c.dg * c.bondSum * B.dfc[k] / B.r[k];
            const Quad f{C * B.x[k], C * B.y[k], C * B.z[k], 0.0};
            pushed[k] += p.push(k, f);
            p.sharePair(k, f);
        }
    }
}

// The terms of a centre of the chunk: its bonds' angle and pair terms, then
// the pulls of an oxygen's coordination factor.
template <bool RECORDS, bool EXTRA, bool STRESS, bool MEASURE>
void addTerms(const CentreState& c, Scratch& s, int& term, const Sink& sink) {
    CentrePushes<RECORDS, EXTRA, STRESS, MEASURE> pushes(s.bonds, sink, c.i);
    QuadU* pushed = s.pushed.data();
    addBondTerms(c, s.angles, s.bonds, term, pushes, pushed);
    addCoordinationPulls(c, s.bonds, pushes, pushed);
    for (int b = c.firstBond; b < c.firstBond + c.bonds; ++b) pushes.deliver(b, pushed[b]);
    pushes.finish(c.i);
}

void addTerms(const CentreState& c, Scratch& s, int& term, const Sink& sink) {
    const auto go = [&]<bool RECORDS>() {
        const auto with = [&]<bool EXTRA, bool STRESS>() {
            if (sink.measure) addTerms<RECORDS, EXTRA, STRESS, true>(c, s, term, sink);
            else addTerms<RECORDS, EXTRA, STRESS, false>(c, s, term, sink);
        };
        if (sink.stress) with.template operator()<true, true>();
        else if (sink.pot || sink.energies) with.template operator()<true, false>();
        else with.template operator()<false, false>();
    };
    sink.perParticle ? go.template operator()<true>() : go.template operator()<false>();
}

// The terms of the centres centre[0 .. count - 1] into the sink.
template <bool AXES>
void addCentres(const int* centre, int count, const Candidates& cand, const Context& x, const Sink& sink, Scratch& s) {
    for (int c0 = 0; c0 < count; c0 += CHUNK) {
        const int size = std::min(CHUNK, count - c0);
        s.angles.reset();
        s.bonds.count = 0;
        for (int k = 0; k < size; ++k) {
            centreBonds<AXES>(centre[c0 + k], cand, x, s.bonds, s.centres[k]);
            *sink.mostNear = std::max(*sink.mostNear, s.centres[k].near);
        }
        bondLengths(s.bonds, x, sink);
        s.exps.fit(s.bonds.room);
        for (int k = 0; k < size; ++k) centreTerms(x, s, s.centres[k]);
        // The records the terms will add to, fetched while the exponentials
        // and angle terms are worked out (they lie all over the system).
        if (sink.perParticle)
            for (int b = 0; b < s.bonds.count; ++b)
                __builtin_prefetch(s.bonds.held[b] ? sink.records.mine(s.bonds.j[b]) : sink.records.theirs(s.bonds.j[b]), 1, 3);
        s.exps.run(s.bonds);
        s.angles.compute(s.bonds, x.triplets);
        if (s.pushed.size() < static_cast<size_t>(s.bonds.count)) s.pushed.resize(static_cast<size_t>(s.bonds.room));
        int term = 0;
        for (int k = 0; k < size; ++k) addTerms(s.centres[k], s, term, sink);
    }
}

void addCentres(const int* centre, int count, const Candidates& cand, const Context& x, const Sink& sink, Scratch& s) {
    if (x.frame.cell.axisAligned) addCentres<true>(centre, count, cand, x, sink, s);
    else addCentres<false>(centre, count, cand, x, sink, s);
}

// What an evaluation wants, and its sums (reduced units).
struct Request {
    bool pot = false, forces = false, stress = false, particleEnergies = false;
    // With the virial, the analysis volumes' shares of it: the volumes of
    // each particle (bits, as Sink::volumes).
    const uint32_t* volumes = nullptr;
};
struct Totals {
    double energy = 0.0;
    double w[6] = {0, 0, 0, 0, 0, 0};  // xx, yy, zz, xy, yz, zx of separation x force
    std::vector<double> volumeW;       // the same, six per analysis volume
};

// The most pushes one particle takes when at most `near` particles lie
// within 1.9 sigma of any centre: as a centre the reactions of that many
// bonds, each with its angle terms, its pair term and a pull of the
// coordination, and as many as a neighbour of that many centres. (Never
// below the count of a crystal's 32, so crowding alone changes the grid.)
double mostPushes(int near) {
    const double n = std::max(near, 32);
    return 2.0 * n * (n + 2);
}

// What one part summed.
struct PartTotals {
    ExactSum energy, w[6];
    std::vector<ExactSum> volumeW;  // six per analysis volume
    long long largest = 0;
    uint64_t overrun = 0;
    int mostNear = 0;
};

}  // namespace

struct StillingerWeberWorkspace {
    ParticleSums<4> records;
};

namespace {

// The sink of part t of a pass: its totals `mine`, and the part's records
// when forces or particle energies are wanted.
Sink partSink(const Request& q, const int* partOf, int t, const FixedGrid& grid, const SumGrid& whole,
              bool perParticle, ParticleSums<4>& records, bool measure, PartTotals& mine) {
    Sink sink;
    sink.pot = q.pot, sink.stress = q.stress;
    sink.partOf = partOf;
    sink.part = t;
    sink.grid = grid;
    sink.whole = whole;
    sink.perParticle = perParticle;
    sink.energies = q.particleEnergies;
    if (perParticle) sink.records = records.part(t);
    sink.energy = &mine.energy;
    sink.w = mine.w;
    if (q.stress && q.volumes) {
        mine.volumeW.assign(6 * static_cast<size_t>(G.N_VOLUMES), ExactSum{});
        sink.volumes = q.volumes;
        sink.volumeW = mine.volumeW.data();
    }
    sink.measure = measure;
    sink.largest = &mine.largest;
    sink.overrun = &mine.overrun;
    sink.mostNear = &mine.mostNear;
    return sink;
}

// The forces (times forceScale) added to FORCE_* and the particle energies
// (times energyScale) into PARTICLE_ENERGY, from the records of the last pass.
void addRecords(ParticleSums<4>& records, const FixedGrid& grid, const Request& q, double forceScale,
                double energyScale) {
    records.finish(grid, [&](int i, const double* v) {
        const size_t p = static_cast<size_t>(i);
        if (q.forces) {
            G.FORCE_X[p] += v[0] * forceScale;
            G.FORCE_Y[p] += v[1] * forceScale;
            G.FORCE_Z[p] += v[2] * forceScale;
        }
        if (q.particleEnergies) G.PARTICLE_ENERGY[p] = v[3] * energyScale;
    });
}

// The energy and virial of the parts, summed.
Totals wholeTotals(const std::vector<PartTotals>& sums, const SumGrid& whole) {
    Totals totals;
    ExactSum energy, w[6];
    for (const PartTotals& p : sums) {
        energy.add(p.energy);
        for (int k = 0; k < 6; ++k) w[k].add(p.w[k]);
    }
    totals.energy = energy.value(whole);
    for (int k = 0; k < 6; ++k) totals.w[k] = w[k].value(whole);
    if (!sums.empty() && !sums[0].volumeW.empty()) {
        std::vector<ExactSum> volumes(sums[0].volumeW.size());
        for (const PartTotals& p : sums)
            for (size_t k = 0; k < volumes.size(); ++k) volumes[k].add(p.volumeW[k]);
        for (const ExactSum& v : volumes) totals.volumeW.push_back(v.value(whole));
    }
    return totals;
}

// The centres centre[0 .. count - 1] of each of `parts` parts (part t's from
// centreStart[t]; `partOf` null for one part that owns every particle) on
// all threads: forces (times forceScale) added to FORCE_*, particle energies
// (times energyScale) into PARTICLE_ENERGY. A pass whose pushes overran the
// range of the sums is done again on a coarser grid.
Totals evaluate(const Candidates& cand, const Context& x, const int* partOf, int parts, const int* centres,
                const int* centreStart, const Request& q, double forceScale, double energyScale) {
    const int n = G.N_PARTICLES;
    ParticleSums<4>& records = KernelWorkspace::of<StillingerWeberWorkspace>(G.KERNEL_WORKSPACE.stillingerWeber).records;
    const bool perParticle = q.forces || q.particleEnergies;
    std::vector<PartTotals> sums;
    // Forces in reduced units: epsilon / sigma per eV/Å.
    FixedGrid grid = FixedGrid::FOR_FORCES(SIGMA / EPSILON);
    SumGrid whole;
    bool measure = false;
    // A virial is a push times a separation within the bond radius.
    const double widest = q.stress ? std::max(1.0, BOND_CUTOFF) : 1.0;
    for (;;) {
        if (perParticle) records.prepare(n, parts);
        sums.assign(static_cast<size_t>(parts), PartTotals{});
        FOR_BLOCKS(parts, [&](int t) {
            thread_local Scratch scratch;
            const Sink sink =
                partSink(q, partOf, t, grid, whole, perParticle, records, measure, sums[static_cast<size_t>(t)]);
            const int first = centreStart[t];
            addCentres(centres + first, centreStart[t + 1] - first, cand, x, sink, scratch);
        });
        long long largest = 0;
        uint64_t overrun = 0;
        int near = 0;
        for (const PartTotals& p : sums)
            largest = std::max(largest, p.largest), overrun |= p.overrun, near = std::max(near, p.mostNear);
        const double pushes = mostPushes(near);
        // A pass that does not measure its pushes knows only that each lies
        // within the grid's range, which 2^51 steps of fewer than 2^12 of them
        // keep within 64 bits, and that a virial of a push within it keeps
        // within the whole sums' range; one past it measures them (as it
        // does when a crowded centre gives a particle more pushes than that).
        if (!measure && (overrun >> 52) == 0 && pushes < 0x1p12 && whole.takes(0x1p51 * grid.step * widest)) break;
        const double push = std::bit_cast<double>(largest), bound = push * widest;
        if (measure && grid.takes(push, pushes) && whole.takes(bound)) break;
        if (perParticle) records.discard(grid);
        if (!measure) {
            measure = true;
            continue;
        }
        if (!std::isfinite(bound)) infiniteForce(0, 0);
        grid = grid.taking(push, pushes);
        whole = whole.taking(bound);
    }
    if (perParticle) addRecords(records, grid, q, forceScale, energyScale);
    return wholeTotals(sums, whole);
}

// The whole system, on all threads: forces (times forceScale) added to
// FORCE_*, particle energies (times energyScale) into PARTICLE_ENERGY.
Totals evaluateAll(const TripletTable& triplets, const Request& q, double forceScale, double energyScale) {
    const ScaledFrame frame(G.LENGTH_UNIT / SIGMA);
    Candidates cand;
    cand.rows = MANY_BODY_LIST(false, BOND_CUTOFF, frame, G.SW_LIST_STEP);
    const auto& parts = MANY_BODY_PARTS(cand.rows, frame);
    const Context x(frame, triplets);
    return evaluate(cand, x, parts.count > 1 ? parts.partOf.data() : nullptr, parts.count, parts.centres.data(),
                    parts.centreStart.data(), q, forceScale, energyScale);
}

}  // namespace

void WATANABE_COORDINATION(double r, double& fc, double& dfc) {
    const double R = COORDINATION_R, DELTA = COORDINATION_DELTA;
    const double PI = 3.14159265358979, TWO_PI = 6.28318530717958;
    if (r < R - DELTA) {
        fc = 1.0, dfc = 0.0;
    } else if (r < R + DELTA) {
        const double t = (r - R + DELTA) / DELTA;
        fc = 1.0 - t / 2.0 + std::sin(PI * t) / TWO_PI;
        dfc = (std::cos(PI * t) - 1.0) / static_cast<double>(0.2f);
    } else {
        fc = 0.0, dfc = 0.0;
    }
}

double SW_REACH() { return BOND_CUTOFF * SIGMA; }

double WATANABE_G(double z, double& dg) {
    const double z0 = static_cast<double>(6.4176f);
    const double E = std::exp(static_cast<double>(0.1344f) * (z - z0) * (z - z0));
    const double w = std::exp((static_cast<double>(1.6f) - z) / static_cast<double>(0.3654f));
    const double Q = w + 1.0;
    dg = (E / Q) * (0.026073599839353534 * (z - z0) + 0.26546252447538243 * w / Q);
    return static_cast<double>(0.097f) * E / Q;
}

namespace {

// PARTICLE_ENERGY from zero, as long as the particle count. (The entries of
// the particles 1 .. N are left: every evaluation writes each of them.)
void clearParticleEnergies() {
    const size_t need = static_cast<size_t>(G.N_PARTICLES) + 1;
    if (G.PARTICLE_ENERGY.size() < need) G.PARTICLE_ENERGY.resize(need);
    G.PARTICLE_ENERGY[0] = 0.0;
    std::fill(G.PARTICLE_ENERGY.begin() + static_cast<std::ptrdiff_t>(need), G.PARTICLE_ENERGY.end(), 0.0);
}

// The angle terms' table of the file's numbers, made again only when they
// change (each force evaluation reads the file; a step needs no new table).
const TripletTable& tripletsOf(const std::array<double, 34>& W) {
    static std::array<double, 34> keptNumbers{};
    static std::optional<TripletTable> kept;
    if (!kept || keptNumbers != W) kept.emplace(W), keptNumbers = W;
    return *kept;
}

}  // namespace

double SW_ENERGY(bool particleEnergies) {
    REQUIRE_FORCE_UNITS();
    const TripletTable& triplets = tripletsOf(READ_WATANABE());
    Request q;
    q.pot = true;
    q.particleEnergies = particleEnergies;
    if (particleEnergies) clearParticleEnergies();
    const double e = EPSILON / G.ENERGY_UNIT;
    return evaluateAll(triplets, q, 0.0, e).energy * e;
}

void ANALYTICSTILLINGERWEBER(int v, bool lPot, double& energy, bool lForces) {
    if (!lPot && !lForces) ERR_MSG("?????????????????????????????????????? ,   .NOT.(lPot .OR .lForces)");
    // The volumes' stress comes with the whole system's pass.
    if (v != 0) return;
    REQUIRE_FORCE_UNITS();
    const TripletTable& triplets = tripletsOf(READ_WATANABE());

    Request q;
    q.pot = lPot;
    q.forces = lForces;
    q.stress = STRESS_DUE();
    std::vector<uint32_t> volumes;
    if (q.stress && VOLUME_STRESS_DUE()) {
        static_assert(MAX_VOLUMES <= 32);
        for (int k = 1; k <= G.N_VOLUMES; ++k) CHECK_VOLUME_MEMBERS(k);
        volumes.assign(static_cast<size_t>(G.N_PARTICLES) + 1, 0);
        for (int k = 1; k <= G.N_VOLUMES; ++k) {
            const int first = GET_OFFSET(k);
            for (int m = 0; m < G.VOL_COUNT[static_cast<size_t>(k)]; ++m)
                volumes[static_cast<size_t>(G.VOL_MEMBERS[static_cast<size_t>(first + m)])] |= 1u << (k - 1);
        }
        q.volumes = volumes.data();
    }
    q.particleEnergies = lPot;
    if (lPot) {
        energy = 0.0;
        clearParticleEnergies();
    }
    // Back from reduced units.
    const double s = G.LENGTH_UNIT / SIGMA;
    const double e = EPSILON / G.ENERGY_UNIT;
    const Totals t = evaluateAll(triplets, q, s * e, e);
    if (lPot) energy = t.energy * e;
    if (q.stress) {
        for (size_t c = 0; c < 6; ++c) G.STRESS_SUM[c][0] -= t.w[c] * e;
        // In the convention STRESS_FROM_VIRIAL gives the whole system's.
        for (size_t k = 0; k < t.volumeW.size() / 6; ++k)
            for (size_t c = 0; c < 6; ++c) G.STRESS_SUM[c][k + 1] = t.volumeW[6 * k + c] * e;
    }
}

}  // namespace zuro::ZURO_KERNELS
