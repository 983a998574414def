#include "document/bonds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/document_data.h"
#include "document/work_progress.h"

namespace {

int64_t searches = 0;

// The bond radius of each type number (0: none).
std::array<double, MAX_TYPES + 1> typeBondRadii(const DocumentData& doc) {
    std::array<double, MAX_TYPES + 1> radius{};
    for (int t = 1; t <= MAX_TYPES; ++t) radius[size_t(t)] = doc.elementBondRadius(doc.typeNames[size_t(t - 1)]);
    return radius;
}

double atomBondRadius(const std::array<double, MAX_TYPES + 1>& typeRadius, int32_t type) {
    return (type >= 1 && type <= MAX_TYPES) ? typeRadius[size_t(type)] : 0.0;
}

// The bond radius of every atom, looked up once per type.
std::vector<double> atomBondRadii(const DocumentData& doc) {
    const std::array<double, MAX_TYPES + 1> typeRadius = typeBondRadii(doc);
    std::vector<double> radii(doc.atomCount, 0.0);
    for (int i = 0; i < doc.atomCount; ++i) radii[i] = atomBondRadius(typeRadius, doc.atomTypes[i]);
    return radii;
}

// A 64-bit digest of words, in four independent lanes so that it runs at the
// speed of reading the arrays.
class Digest {
public:
    void add(uint64_t word) {
        uint64_t& lane = lanes_[next_++ & 3];
        lane = (lane ^ word) * 0x9E3779B97F4A7C15ull;
        lane ^= lane >> 29;
    }
    void add(double value) {
        uint64_t word;
        std::memcpy(&word, &value, sizeof word);
        add(word);
    }
    uint64_t value() const {
        uint64_t h = uint64_t(next_);
        for (uint64_t lane : lanes_) h = (h ^ lane) * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
        return h == 0 ? 1 : h;  // 0 stands for no digest
    }

private:
    std::array<uint64_t, 4> lanes_{1, 2, 3, 4};
    uint64_t next_ = 0;
};

// Everything a search by distance reads, and the list it would leave.
uint64_t structureDigest(const DocumentData& doc) {
    const int n = std::max(doc.atomCount, 0), bonds = std::max(doc.bondCount, 0);
    const std::array<double, MAX_TYPES + 1> typeRadius = typeBondRadii(doc);
    Digest digest;
    digest.add(uint64_t(n));
    digest.add(doc.bondMin);
    digest.add(doc.bondMax);
    for (int i = 0; i < n; ++i) {
        digest.add(doc.atomX[i]);
        digest.add(doc.atomY[i]);
        digest.add(doc.atomZ[i]);
        digest.add(atomBondRadius(typeRadius, doc.atomTypes[i]));
    }
    digest.add(uint64_t(bonds));
    for (int k = 0; k < bonds; ++k)
        digest.add(uint64_t(uint32_t(doc.bondFirst[k])) << 32 | uint64_t(uint32_t(doc.bondSecond[k])));
    return digest.value();
}

// bondMin * s <= d <= bondMax * s. A pair clearly beyond its longest bond
// (most pairs a search looks at) is dropped by its squared distance, without
// the square root; the rest take the exact test.
inline bool bonded(const DocumentData& doc, const std::vector<double>& radii, int i, int j) {
    const double dx = doc.atomX[j] - doc.atomX[i];
    const double dy = doc.atomY[j] - doc.atomY[i];
    const double dz = doc.atomZ[j] - doc.atomZ[i];
    const double d2 = dx * dx + dy * dy + dz * dz;
    const double s = radii[size_t(i)] + radii[size_t(j)];
    const double longest = doc.bondMax * s;
    if (d2 > longest * longest * (1.0 + 1e-9)) return false;
    const double d = std::sqrt(d2);
    return doc.bondMin * s <= d && d <= longest;
}

void appendBond(BondLists& out, int i, int j) {
    out.first.setAtGrow(uint32_t(out.count), i);
    out.second.setAtGrow(uint32_t(out.count), j);
    ++out.count;
}

// Each search ticks once per atom; false when the progress stopped it.
bool buildAllPairs(const DocumentData& doc, const std::vector<double>& radii, BondLists& out, ProgressTicker& ticker) {
    for (int i = 0; i < doc.atomCount; ++i) {
        for (int j = i + 1; j < doc.atomCount; ++j)
            if (bonded(doc, radii, i, j)) appendBond(out, i, j);
        if (!ticker.tick()) return false;
    }
    return true;
}

// The same pairs in the same order as the all-pairs search, found through a
// grid of cells at least as wide as the longest possible bond, so large
// structures do not cost the square of their atom count.
bool buildWithGrid(const DocumentData& doc, const std::vector<double>& radii, double reach, BondLists& out,
                   ProgressTicker& ticker) {
    const int n = doc.atomCount;
    double lo[3] = {doc.atomX[0], doc.atomY[0], doc.atomZ[0]};
    double hi[3] = {lo[0], lo[1], lo[2]};
    for (int i = 1; i < n; ++i) {
        double p[3] = {doc.atomX[i], doc.atomY[i], doc.atomZ[i]};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    // A cell a little wider than the reach; widened further when the grid
    // would have far more cells than atoms.
    double cell = reach * (1.0 + 1e-9) + 1e-12;
    int dims[3];
    for (;;) {
        double cells = 1.0;
        for (int k = 0; k < 3; ++k) {
            double count = std::floor((hi[k] - lo[k]) / cell) + 1.0;
            dims[k] = int(std::min(count, 1.0e6));
            cells *= count;
        }
        if (cells <= 4.0 * n + 64.0) break;
        cell *= 2.0;
    }
    auto cellOf = [&](int i, int k) {
        double p = k == 0 ? doc.atomX[i] : k == 1 ? doc.atomY[i] : doc.atomZ[i];
        return std::min(int((p - lo[k]) / cell), dims[k] - 1);
    };
    const size_t cellCount = size_t(dims[0]) * dims[1] * dims[2];
    // Each cell's atoms in a list through `next`, in increasing order.
    std::vector<int> head(cellCount, -1), next(n, -1);
    std::vector<size_t> cellIndex(n);
    for (int i = n - 1; i >= 0; --i) {
        size_t c = (size_t(cellOf(i, 2)) * dims[1] + cellOf(i, 1)) * dims[0] + cellOf(i, 0);
        cellIndex[i] = c;
        next[i] = head[c];
        head[c] = i;
    }
    // Most lists hold a few bonds per atom: room for them at once, so the
    // lists are not copied while they fill (room not used costs nothing).
    out.first.reserve(uint32_t(std::min<int64_t>(int64_t(n) * 8, INT32_MAX)));
    out.second.reserve(uint32_t(std::min<int64_t>(int64_t(n) * 8, INT32_MAX)));
    std::vector<int> partners;
    for (int i = 0; i < n; ++i) {
        partners.clear();
        const int ci = int(cellIndex[i] % size_t(dims[0]));
        const int cj = int(cellIndex[i] / size_t(dims[0]) % size_t(dims[1]));
        const int ck = int(cellIndex[i] / (size_t(dims[0]) * size_t(dims[1])));
        for (int z = std::max(ck - 1, 0); z <= std::min(ck + 1, dims[2] - 1); ++z)
            for (int y = std::max(cj - 1, 0); y <= std::min(cj + 1, dims[1] - 1); ++y)
                for (int x = std::max(ci - 1, 0); x <= std::min(ci + 1, dims[0] - 1); ++x)
                    for (int j = head[(size_t(z) * dims[1] + y) * dims[0] + x]; j >= 0; j = next[j])
                        if (j > i && bonded(doc, radii, i, j)) partners.push_back(j);
        std::sort(partners.begin(), partners.end());
        for (int j : partners) appendBond(out, i, j);
        if (!ticker.tick()) return false;
    }
    return true;
}

// Every bonded pair of the document's atoms appended to `out`; false when
// the progress stopped the search.
bool findBonds(const DocumentData& doc, BondLists& out, WorkProgress* progress) {
    ++searches;
    if (doc.atomCount < 2) return true;
    std::vector<double> radii = atomBondRadii(doc);
    double maxRadius = *std::max_element(radii.begin(), radii.end());
    double minRadius = *std::min_element(radii.begin(), radii.end());
    double reach = doc.bondMax * 2.0 * maxRadius;
    // The grid needs a bounded reach and finite positions; anything odd takes
    // the plain search, which gives the same answer.
    bool gridUsable = std::isfinite(reach) && doc.bondMax >= 0.0 && minRadius >= 0.0;
    for (int i = 0; gridUsable && i < doc.atomCount; ++i)
        gridUsable = std::isfinite(doc.atomX[i]) && std::isfinite(doc.atomY[i]) && std::isfinite(doc.atomZ[i]);
    ProgressTicker ticker(progress, doc.atomCount, gridUsable ? 16384 : 64);
    if (doc.atomCount < 64 || !gridUsable) return buildAllPairs(doc, radii, out, ticker);
    return buildWithGrid(doc, radii, reach, out, ticker);
}

}  // namespace

void buildBondsByDistance(DocumentData& doc) {
    // A rebuild of about the same structure (every change with auto rebuild)
    // refills the lists in place; a much smaller one gives the room back.
    const bool keepRoom = doc.bondFirst.capacity() <= uint64_t(std::max(doc.atomCount, 0)) * 16;
    BondLists lists;
    lists.first = std::move(doc.bondFirst);
    lists.second = std::move(doc.bondSecond);
    for (IntArray* list : {&lists.first, &lists.second}) {
        if (keepRoom)
            list->clearKeepingRoom();
        else
            list->removeAll();
    }
    findBonds(doc, lists, nullptr);
    takeBonds(doc, lists);
}

bool bondsMatchStructure(const DocumentData& doc) {
    if (doc.bondSearchDigests.empty()) return false;
    const uint64_t digest = structureDigest(doc);
    return std::find(doc.bondSearchDigests.begin(), doc.bondSearchDigests.end(), digest) !=
           doc.bondSearchDigests.end();
}

void markBondsMatchStructure(DocumentData& doc) {
    // As many as the states a person steps through with Undo and Redo.
    constexpr size_t KEPT = 32;
    const uint64_t digest = structureDigest(doc);
    std::vector<uint64_t>& kept = doc.bondSearchDigests;
    std::erase(kept, digest);
    if (kept.size() >= KEPT) kept.erase(kept.begin());
    kept.push_back(digest);
}

int64_t bondSearchCount() { return searches; }

bool findBondsByDistance(const DocumentData& doc, BondLists& found, WorkProgress& progress) {
    found = BondLists();
    if (findBonds(doc, found, &progress)) return true;
    found = BondLists();
    return false;
}

void takeBonds(DocumentData& doc, BondLists& found) {
    doc.bondFirst = std::move(found.first);
    doc.bondSecond = std::move(found.second);
    doc.bondCount = found.count;
    found.count = 0;
    markBondsMatchStructure(doc);
}

bool removeBond(DocumentData& doc, int a, int b) {
    for (int k = 0; k < doc.bondCount; ++k) {
        int first = doc.bondFirst[k], second = doc.bondSecond[k];
        if ((first == a && second == b) || (first == b && second == a)) {
            doc.bondFirst.removeAt(k);
            doc.bondSecond.removeAt(k);
            --doc.bondCount;
            if (doc.bondCount == 0) doc.removeBondMode = 0;
            doc.markModified();
            doc.markChanged(DocumentChange::Structure);
            return true;
        }
    }
    return false;
}

void removeBondsOfAtom(DocumentData& doc, int a) {
    int kept = 0;
    for (int k = 0; k < doc.bondCount; ++k) {
        int first = doc.bondFirst[k], second = doc.bondSecond[k];
        if (first == a || second == a) continue;
        doc.bondFirst[kept] = first > a ? first - 1 : first;
        doc.bondSecond[kept] = second > a ? second - 1 : second;
        ++kept;
    }
    doc.bondCount = kept;
}
