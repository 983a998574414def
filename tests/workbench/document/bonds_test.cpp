#include "document/bonds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "document/scene.h"
#include "document/work_progress.h"
#include "scene_fixture.h"

namespace {

std::vector<std::pair<int, int>> bondList(const DocumentData& d) {
    std::vector<std::pair<int, int>> list;
    for (int k = 0; k < d.bondCount; ++k) list.emplace_back(d.bondFirst[k], d.bondSecond[k]);
    return list;
}

}  // namespace

using Bonds = SceneTest;

TEST_F(Bonds, DistanceBandOfTheBondRadii) {
    struct Case {
        double distance;
        bool bonded;
    } cases[] = {{2.35, true}, {2.6, false}, {1.41, true}, {1.40, false}, {2.57, true}, {2.58, false}};
    for (const Case& c : cases) {
        DocumentData d{&reference_};
        int si = addType(d, "Si", makeColor(240, 200, 160), 0.5);
        addAtom(d, 0, 0, 0, si);
        addAtom(d, 0, 0, c.distance, si);
        buildBondsByDistance(d);
        EXPECT_EQ(d.bondCount, c.bonded ? 1 : 0) << "distance " << c.distance;
        if (c.bonded) {
            EXPECT_EQ(bondList(d), (std::vector<std::pair<int, int>>{{0, 1}}));
        }
    }
}

TEST_F(Bonds, BothEndsOfTheBandAreIncluded) {
    reference_.bondRadii[13] = 1.0;  // s = 2: the band is [1.2, 2.2]
    for (double distance : {2.2, 1.2}) {
        DocumentData d{&reference_};
        int si = addType(d, "Si", 0, 0.5);
        addAtom(d, 0, 0, 0, si);
        addAtom(d, distance, 0, 0, si);
        buildBondsByDistance(d);
        EXPECT_EQ(d.bondCount, 1) << distance;
    }
}

TEST_F(Bonds, OneAtomOrNoneHasNoBonds) {
    DocumentData d{&reference_};
    int si = addType(d, "Si", 0, 0.5);
    d.bondFirst.setAtGrow(0, 3);
    d.bondSecond.setAtGrow(0, 4);
    d.bondCount = 1;
    buildBondsByDistance(d);
    EXPECT_EQ(d.bondCount, 0);
    addAtom(d, 0, 0, 0, si);
    buildBondsByDistance(d);
    EXPECT_EQ(d.bondCount, 0);
}

// Large structures are searched through a grid; the list must be the one the
// plain search over all pairs gives, in the same order.
TEST_F(Bonds, LargeStructuresGiveTheAllPairsList) {
    DocumentData d{&reference_};
    int si = addType(d, "Si", 0, 0.5);
    int o = addType(d, "O", 0, 0.5);
    int x = addType(d, "Xx", 0, 0.5);  // no element: bond radius 0
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-6.0, 9.0);
    for (int i = 0; i < 700; ++i) addAtom(d, coordinate(random), coordinate(random), coordinate(random), 1 + i % 3);
    addAtom(d, 1.5, 1.5, 1.5, x);
    addAtom(d, 1.5, 1.5, 1.5, x);  // coincident atoms of radius 0 are within [0, 0]
    (void)si;
    (void)o;

    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < d.atomCount; ++i)
        for (int j = i + 1; j < d.atomCount; ++j) {
            double dx = d.atomX[j] - d.atomX[i], dy = d.atomY[j] - d.atomY[i], dz = d.atomZ[j] - d.atomZ[i];
            double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            double s = d.elementBondRadius(d.typeNames[d.atomTypes[i] - 1]) +
                       d.elementBondRadius(d.typeNames[d.atomTypes[j] - 1]);
            if (d.bondMin * s <= dist && dist <= d.bondMax * s) expected.emplace_back(i, j);
        }
    ASSERT_GT(expected.size(), 100u);
    buildBondsByDistance(d);
    EXPECT_EQ(bondList(d), expected);

    // A wider band changes the grid; the answer still matches.
    d.bondMin = 0.0;
    d.bondMax = 2.5;
    expected.clear();
    for (int i = 0; i < d.atomCount; ++i)
        for (int j = i + 1; j < d.atomCount; ++j) {
            double dx = d.atomX[j] - d.atomX[i], dy = d.atomY[j] - d.atomY[i], dz = d.atomZ[j] - d.atomZ[i];
            double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            double s = d.elementBondRadius(d.typeNames[d.atomTypes[i] - 1]) +
                       d.elementBondRadius(d.typeNames[d.atomTypes[j] - 1]);
            if (d.bondMin * s <= dist && dist <= d.bondMax * s) expected.emplace_back(i, j);
        }
    buildBondsByDistance(d);
    EXPECT_EQ(bondList(d), expected);
}

// A rebuild of the same structure writes the lists into the room they had;
// after most atoms are gone the room goes back.
TEST_F(Bonds, RebuildKeepsTheRoomOnlyForAStructureOfAboutTheSameSize) {
    DocumentData d{&reference_};
    int si = addType(d, "Si", 0, 0.5);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 10; ++k) addAtom(d, 2.35 * i, 2.35 * j, 2.35 * k, si);
    buildBondsByDistance(d);
    const auto bonds = bondList(d);
    ASSERT_EQ(bonds.size(), 2700u);
    const int* block = d.bondFirst.data();
    buildBondsByDistance(d);
    EXPECT_EQ(d.bondFirst.data(), block);
    EXPECT_EQ(bondList(d), bonds);

    d.atomCount = 64;
    buildBondsByDistance(d);
    EXPECT_LT(d.bondFirst.capacity(), 64u * 16u);
    EXPECT_EQ(d.bondCount, int(d.bondFirst.size()));
}

// A search the user may cancel finds the same bonds without touching the
// document; stopped at any report, it leaves the document's list as it was.
TEST_F(Bonds, ACancelledSearchLeavesTheListAsItWas) {
    DocumentData d{&reference_};
    int si = addType(d, "Si", 0, 0.5);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            for (int k = 0; k < 40; ++k) addAtom(d, 2.35 * i, 2.35 * j, 2.35 * k, si);
    const std::vector<std::pair<int, int>> before = {{0, 1}, {5, 9}};
    for (int k = 0; k < 2; ++k) {
        d.bondFirst.setAtGrow(uint32_t(k), before[size_t(k)].first);
        d.bondSecond.setAtGrow(uint32_t(k), before[size_t(k)].second);
    }
    d.bondCount = 2;

    struct Stopper : WorkProgress {
        int answers = 0;  // reports answered "go on" before the stop
        std::vector<int64_t> done;
        bool report(int64_t n, int64_t total) override {
            EXPECT_EQ(total, 64000);
            done.push_back(n);
            return int(done.size()) <= answers;
        }
    };
    for (int answers : {0, 1, 1000}) {
        SCOPED_TRACE(answers);
        Stopper stopper;
        stopper.answers = answers;
        BondLists found;
        const bool finished = findBondsByDistance(d, found, stopper);
        EXPECT_EQ(bondList(d), before);
        EXPECT_TRUE(std::is_sorted(stopper.done.begin(), stopper.done.end()));
        if (answers < 3) {
            EXPECT_FALSE(finished);
            EXPECT_EQ(found.count, 0);
            EXPECT_EQ(stopper.done.size(), size_t(answers + 1));
            continue;
        }
        ASSERT_TRUE(finished);
        EXPECT_EQ(stopper.done.size(), 3u);  // every 16,384 atoms
        takeBonds(d, found);
        EXPECT_EQ(d.bondCount, 3 * 39 * 40 * 40);
        const auto taken = bondList(d);
        buildBondsByDistance(d);
        EXPECT_EQ(taken, bondList(d));
    }
}

TEST_F(Bonds, RemoveBondInEitherOrderAndLeaveThePickModeWithTheLast) {
    DocumentData d{&reference_};
    for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 1}}) {
        d.bondFirst.setAtGrow(d.bondCount, a);
        d.bondSecond.setAtGrow(d.bondCount, b);
        ++d.bondCount;
    }
    d.removeBondMode = 1;

    EXPECT_FALSE(removeBond(d, 0, 2));
    EXPECT_EQ(d.bondCount, 3);
    EXPECT_FALSE(d.modified());

    EXPECT_TRUE(removeBond(d, 2, 1));  // stored as (1, 2)
    EXPECT_EQ(bondList(d), (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}}));
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.removeBondMode, 1);

    EXPECT_TRUE(removeBond(d, 1, 0));  // only the first of two equal bonds
    EXPECT_EQ(d.bondCount, 1);
    EXPECT_EQ(d.removeBondMode, 1);
    EXPECT_TRUE(removeBond(d, 0, 1));
    EXPECT_EQ(d.bondCount, 0);
    EXPECT_EQ(d.removeBondMode, 0);
}

TEST_F(Bonds, RemovingTheBondsOfAnAtomRenumbersTheRest) {
    DocumentData d{&reference_};
    for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}, std::pair{0, 3}}) {
        d.bondFirst.setAtGrow(d.bondCount, a);
        d.bondSecond.setAtGrow(d.bondCount, b);
        ++d.bondCount;
    }
    removeBondsOfAtom(d, 1);
    EXPECT_EQ(bondList(d), (std::vector<std::pair<int, int>>{{1, 2}, {0, 2}}));
}

// A list the search made is known to match its structure while nothing it
// was made from changes; a change of the atoms, their bond radii, the
// distance limits or the list takes that away, and going back to what was
// searched (Undo) brings it back. A described scene searches only then.
TEST_F(Bonds, AListMatchesItsStructureUntilAnythingItWasMadeFromChanges) {
    DocumentData d{&reference_};
    int si = addType(d, "Si", 0, 0.5);
    int o = addType(d, "O", 0, 0.5);
    for (int i = 0; i < 4; ++i) addAtom(d, 2.35 * i, 0, 0, si);
    EXPECT_FALSE(bondsMatchStructure(d));  // never searched
    buildBondsByDistance(d);
    ASSERT_EQ(d.bondCount, 3);
    EXPECT_TRUE(bondsMatchStructure(d));

    const double siRadius = reference_.bondRadii[13];
    struct Change {
        const char* what;
        std::function<void()> make, undo;
    } changes[] = {
        {"an atom moved", [&] { d.atomX[2] += 1e-9; }, [&] { d.atomX[2] -= 1e-9; }},
        {"an atom of another element", [&] { d.atomTypes[3] = o; }, [&] { d.atomTypes[3] = si; }},
        {"the element's bond radius", [&] { reference_.bondRadii[13] = 1.3; }, [&] { reference_.bondRadii[13] = siRadius; }},
        {"the longest bond", [&] { d.bondMax = 1.2; }, [&] { d.bondMax = 1.1; }},
        {"a picked bond", [&] { d.bondSecond[1] = 3; }, [&] { d.bondSecond[1] = 2; }},
        {"an atom more", [&] { addAtom(d, 20, 0, 0, si); }, [&] { --d.atomCount; }},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_FALSE(bondsMatchStructure(d)) << c.what;
        c.undo();
        EXPECT_TRUE(bondsMatchStructure(d)) << c.what;
    }

    // The last structures searched are all known: back from a later one.
    const auto firstList = bondList(d);
    d.atomX[3] = 30;
    buildBondsByDistance(d);
    EXPECT_EQ(d.bondCount, 2);
    d.atomX[3] = 3 * 2.35;
    d.bondCount = 3;
    d.bondFirst[2] = 2, d.bondSecond[2] = 3;
    EXPECT_TRUE(bondsMatchStructure(d));

    d.atomX[0] = -1;  // a change the next scene shows with a search
    const int64_t searches = bondSearchCount();
    describeScene(d);
    describeScene(d);
    EXPECT_EQ(bondSearchCount(), searches + 1);
    EXPECT_NE(bondList(d), firstList);
}
