#include "document/scene.h"

#include <cmath>
#include <random>

#include "document/bonds.h"
#include "scene_fixture.h"

namespace {

constexpr Color SI_COLOR = makeColor(240, 200, 160);
constexpr Color O_COLOR = makeColor(255, 0, 0);

// Rotates v by `angle` degrees about `axis` (right-handed, as glRotate does).
std::array<double, 3> rotate(const BondRotation& r, std::array<double, 3> v) {
    if (!r.rotate) return v;
    double n = std::sqrt(r.axis[0] * r.axis[0] + r.axis[1] * r.axis[1] + r.axis[2] * r.axis[2]);
    double k[3] = {r.axis[0] / n, r.axis[1] / n, r.axis[2] / n};
    double t = r.angle * std::acos(-1.0) / 180.0, c = std::cos(t), s = std::sin(t);
    double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    double kx[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    std::array<double, 3> out;
    for (int i = 0; i < 3; ++i) out[i] = v[i] * c + kx[i] * s + k[i] * kv * (1 - c);
    return out;
}

bool hasLine(const std::vector<SceneLine>& lines, std::array<float, 3> p, std::array<float, 3> q) {
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-5f; };
    for (const SceneLine& l : lines) {
        bool forward = near(l.x1, p[0]) && near(l.y1, p[1]) && near(l.z1, p[2]) && near(l.x2, q[0]) &&
                       near(l.y2, q[1]) && near(l.z2, q[2]);
        bool backward = near(l.x1, q[0]) && near(l.y1, q[1]) && near(l.z1, q[2]) && near(l.x2, p[0]) &&
                        near(l.y2, p[1]) && near(l.z2, p[2]);
        if (forward || backward) return true;
    }
    return false;
}

std::string labelTexts(const std::vector<SceneLabel>& labels) {
    std::string texts;
    for (const SceneLabel& l : labels) texts += l.text;
    return texts;
}

}  // namespace

class Scene : public SceneTest {
protected:
    // Two Si atoms 2.35 Å apart and one O atom far away; atom 1 selected.
    void SetUp() override {
        SceneTest::SetUp();
        si = addType(d, "Si", SI_COLOR, 0.5);
        o = addType(d, "O", O_COLOR, 1.0);
        addAtom(d, 0, 0, 0, si);
        addAtom(d, 2.35, 0, 0, si, 1);
        addAtom(d, 10, 10.25, -3.125, o);
    }
    DocumentData d{&reference_};
    int si = 0, o = 0;
};

TEST_F(Scene, OneSpherePerAtomWithItsIndexTipAndColour) {
    SceneDescription scene = describeScene(d);
    ASSERT_EQ(scene.spheres.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.spheres[i].atomIndex, i);
    EXPECT_EQ(atomTipText(d, scene.spheres[0].atomIndex), "Si    N=1 \n(0,0,0)");
    EXPECT_EQ(atomTipText(d, scene.spheres[2].atomIndex), "O    N=3 \n(10,10.25,-3.125)");
    EXPECT_EQ(scene.spheres[0].color, SI_COLOR);
    EXPECT_EQ(scene.spheres[1].color, d.selectionColor);
    EXPECT_EQ(scene.spheres[2].color, O_COLOR);
    EXPECT_FLOAT_EQ(scene.spheres[1].x, 2.35f);
    EXPECT_FLOAT_EQ(scene.spheres[2].radius, 1.0f);
    EXPECT_EQ(scene.slices, 12);
    EXPECT_TRUE(scene.cellLines.empty());

    // Auto bonds: the Si pair only, also when the list held another pair.
    EXPECT_EQ(d.bondCount, 1);
    d.bondFirst.setAtGrow(0, 0);
    d.bondSecond.setAtGrow(0, 2);
    d.bondCount = 1;
    scene = describeScene(d);
    ASSERT_EQ(d.bondCount, 1);
    EXPECT_EQ(d.bondSecond[0], 1);
    EXPECT_EQ(scene.bonds.size(), 1u);
}

TEST_F(Scene, SpaceFillingSpheresUseTheElementBondRadius) {
    d.cpkSpheres = 1;
    d.sphereScale = 0.5;
    SceneDescription scene = describeScene(d);
    EXPECT_FLOAT_EQ(scene.spheres[0].radius, 0.585f);
    EXPECT_FLOAT_EQ(scene.spheres[2].radius, 0.33f);
}

TEST_F(Scene, VelocityColouringUsesTheAtomColours) {
    d.atomColors = {makeColor(1, 2, 3), makeColor(4, 5, 6), makeColor(7, 8, 9)};
    EXPECT_EQ(describeScene(d).spheres[1].color, d.selectionColor);
    SceneDescription scene = describeScene(d, SceneOptions{true});
    EXPECT_EQ(scene.spheres[1].color, makeColor(4, 5, 6));
    d.atomColors.resize(1);  // a short colour block leaves the other atoms alone
    scene = describeScene(d, SceneOptions{true});
    EXPECT_EQ(scene.spheres[0].color, makeColor(1, 2, 3));
    EXPECT_EQ(scene.spheres[2].color, O_COLOR);
}

TEST_F(Scene, BondsCarryTheirAtomsHalfColoursAndRadius) {
    addAtom(d, 10, 10.25, -1.5, si);  // 1.625 from the O atom
    d.autoBonds = 0;
    for (auto [a, b] : {std::pair{0, 1}, std::pair{2, 3}}) {
        d.bondFirst.setAtGrow(d.bondCount, a);
        d.bondSecond.setAtGrow(d.bondCount, b);
        ++d.bondCount;
    }
    SceneDescription scene = describeScene(d);
    ASSERT_EQ(scene.bonds.size(), 2u);
    const SceneBond& bond = scene.bonds[1];
    EXPECT_EQ(bond.atom1, 2);
    EXPECT_EQ(bond.atom2, 3);
    EXPECT_FLOAT_EQ(bond.radius, 0.15f);  // 30 % of the smaller type radius 0.5
    EXPECT_FLOAT_EQ(bond.length, 0.8125f);
    EXPECT_EQ(bond.color1, O_COLOR);  // the half at the O atom
    EXPECT_EQ(bond.color2, SI_COLOR);
    EXPECT_EQ(bondTipText(d, bond.atom1, bond.atom2), "length=1.625");
    EXPECT_EQ(bondTipText(d, scene.bonds[0].atom2, scene.bonds[0].atom1), "length=2.35");

    d.bondColorByType = 0;
    scene = describeScene(d);
    EXPECT_EQ(scene.bonds[1].color1, d.bondColor);
    EXPECT_EQ(scene.bonds[1].color2, d.bondColor);

    d.cpkSpheres = 1;  // the bond radius stays that of the type radii
    EXPECT_FLOAT_EQ(describeScene(d).bonds[0].radius, 0.15f);
}

// A large structure is described in a few dozen bytes per atom and bond:
// no texts, nothing repeated that all spheres share.
TEST(SceneRecords, AreSmall) {
    EXPECT_LE(sizeof(SceneSphere), 24u);
    EXPECT_LE(sizeof(SceneBond), 24u);
}

TEST_F(Scene, BondsOfAtomsThatDoNotExistAreSkipped) {
    d.autoBonds = 0;
    for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 7}, std::pair{-1, 2}, std::pair{3, 0}}) {
        d.bondFirst.setAtGrow(d.bondCount, a);
        d.bondSecond.setAtGrow(d.bondCount, b);
        ++d.bondCount;
    }
    SceneDescription scene = describeScene(d);
    ASSERT_EQ(scene.bonds.size(), 1u);
    EXPECT_EQ(scene.bonds[0].atom1, 0);
    EXPECT_EQ(scene.bonds[0].atom2, 1);
}

TEST_F(Scene, AutoRebuiltBondsFollowEveryChangeOfTheStructure) {
    // A new structure has no bond list yet; "Show bonds" and "Auto rebuild"
    // are on by default, so the first scene makes it.
    ASSERT_EQ(d.bondCount, 0);
    EXPECT_EQ(describeScene(d).bonds.size(), 1u);  // one record per bond, drawn as two halves
    EXPECT_EQ(d.bondCount, 1);
    // An atom moved apart loses its bond, one moved close gains one.
    d.atomX[1] = 5;
    EXPECT_TRUE(describeScene(d).bonds.empty());
    EXPECT_EQ(d.bondCount, 0);
    d.atomX[1] = 2.35;
    addAtom(d, 0, 2.35, 0, si);
    EXPECT_EQ(describeScene(d).bonds.size(), 2u);

    // Without auto rebuild the list stays as it is.
    d.autoBonds = 0;
    d.atomX[1] = 5;
    EXPECT_EQ(describeScene(d).bonds.size(), 2u);
    EXPECT_FALSE(bondsFollowStructure(d));
    d.autoBonds = 1;
    EXPECT_TRUE(bondsFollowStructure(d));
    d.showBonds = 0;
    EXPECT_FALSE(bondsFollowStructure(d));
}

TEST_F(Scene, StylesAndSelectionFiltersHideBonds) {
    buildBondsByDistance(d);
    ASSERT_EQ(d.bondCount, 1);
    EXPECT_EQ(describeScene(d).bonds.size(), 1u);

    d.sphereStyle = 1;
    SceneDescription scene = describeScene(d);
    EXPECT_TRUE(scene.bonds.empty());
    EXPECT_EQ(scene.sphereStyle, 1);
    d.sphereStyle = 0;

    d.showBonds = 0;
    EXPECT_TRUE(describeScene(d).bonds.empty());
    d.showBonds = 1;

    d.showSelectedOnly = 1;
    scene = describeScene(d);
    EXPECT_TRUE(scene.bonds.empty());
    ASSERT_EQ(scene.spheres.size(), 1u);
    EXPECT_EQ(scene.spheres[0].atomIndex, 1);
    EXPECT_EQ(scene.spheres[0].color, SI_COLOR);  // no selection colour while only the selection shows
}

TEST_F(Scene, BondRotationTurnsTheCylinderAxisOntoTheBond) {
    std::vector<std::array<double, 3>> directions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0},
                                                     {0, 0, 1}, {0, 0, -1}, {0.3, -0.2, 0.9}, {1e-3, 0, -1}};
    std::mt19937 random(3);
    std::uniform_real_distribution<double> component(-1, 1);
    for (int i = 0; i < 20; ++i) directions.push_back({component(random), component(random), component(random)});
    for (const auto& d : directions) {
        float x1 = 1.5f, y1 = -2.0f, z1 = 0.25f;
        float x2 = x1 + float(d[0]), y2 = y1 + float(d[1]), z2 = z1 + float(d[2]);
        BondRotation r = bondRotation(x1, y1, z1, x2, y2, z2);
        std::array<double, 3> dir = {double(x2) - x1, double(y2) - y1, double(z2) - z1};
        double n = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        std::array<double, 3> turned = rotate(r, {0, 0, 1});
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(turned[k], dir[k] / n, 1e-6) << d[0] << " " << d[1] << " " << d[2];
    }
    BondRotation down = bondRotation(0, 0, 0, 0, 0, -1);
    EXPECT_TRUE(down.rotate);
    EXPECT_EQ(down.angle, 180.0);
    EXPECT_EQ(down.axis, (std::array<double, 3>{1, 0, 0}));
    EXPECT_FALSE(bondRotation(0, 0, 0, 0, 0, 1).rotate);
    BondRotation x = bondRotation(0, 0, 0, 1, 0, 0);
    EXPECT_NEAR(std::fabs(x.angle), 90.0, 1e-12);
}

TEST_F(Scene, CellBoxOfTheSuperCell) {
    d.cellA = 2, d.cellB = 3, d.cellC = 4, d.cellGamma = 60;
    d.cellVectorsFromParameters();
    d.superCellN1 = 2, d.superCellN2 = 2, d.superCellN3 = 1;
    d.cellBoxMode = CellBoxMode::Lattice;
    SceneDescription scene = describeScene(d);
    ASSERT_EQ(scene.cellLines.size(), 12u);
    auto v = [&](int row, float n) {
        return std::array<float, 3>{n * float(d.cellMatrix[row][0]), n * float(d.cellMatrix[row][1]),
                                    n * float(d.cellMatrix[row][2])};
    };
    auto sum = [](std::array<float, 3> p, std::array<float, 3> q) {
        return std::array<float, 3>{p[0] + q[0], p[1] + q[1], p[2] + q[2]};
    };
    std::array<float, 3> o{0, 0, 0}, a = v(0, 2), b = v(1, 2), c = v(2, 1);
    for (auto [p, q] : {std::pair{o, a}, std::pair{o, b}, std::pair{b, sum(a, b)}, std::pair{a, sum(a, b)},
                        std::pair{o, c}, std::pair{a, sum(a, c)}, std::pair{b, sum(b, c)},
                        std::pair{sum(a, b), sum(sum(a, b), c)}, std::pair{c, sum(a, c)}, std::pair{c, sum(b, c)},
                        std::pair{sum(a, c), sum(sum(a, b), c)}, std::pair{sum(b, c), sum(sum(a, b), c)}})
        EXPECT_TRUE(hasLine(scene.cellLines, p, q));
    for (const SceneLine& l : scene.cellLines) {
        EXPECT_EQ(l.color, d.cellBoxColor);
        EXPECT_EQ(l.width, 1.0f);
    }
    EXPECT_EQ(labelTexts(scene.axisLabels), "oabc");
    EXPECT_FLOAT_EQ(scene.axisLabels[1].x, a[0]);
    EXPECT_FLOAT_EQ(scene.axisLabels[2].y, b[1]);
    EXPECT_EQ(scene.axisLabels[3].color, d.labelColor);

    d.cellBoxMode = CellBoxMode::UnitCell;  // the unit cell
    scene = describeScene(d);
    EXPECT_TRUE(hasLine(scene.cellLines, o, v(0, 1)));
    EXPECT_FALSE(hasLine(scene.cellLines, o, a));

    d.hideAxisLabels = 1;
    EXPECT_TRUE(describeScene(d).axisLabels.empty());

    d.twoDimensional = 1;  // the base only, labelled o, u, v even with labels hidden
    scene = describeScene(d);
    EXPECT_EQ(scene.cellLines.size(), 4u);
    EXPECT_EQ(labelTexts(scene.axisLabels), "ouv");
    EXPECT_EQ(scene.axisLabels[0].color, OVERLAY_COLOR);

    DocumentData empty{&reference_};
    empty.cellBoxMode = CellBoxMode::UnitCell;
    EXPECT_TRUE(describeScene(empty).cellLines.empty());
}

TEST_F(Scene, LatticePlaneOutlines) {
    d.cellA = 2, d.cellB = 3, d.cellC = 4;
    d.cellVectorsFromParameters();
    std::vector<SceneLine> lines = describeLatticePlane(d, 1, 1, 1);
    ASSERT_EQ(lines.size(), 4u);
    std::array<float, 3> a{2, 0, 0}, b{0, 3, 0}, c{0, 0, 4};
    EXPECT_TRUE(hasLine(lines, a, b));
    EXPECT_TRUE(hasLine(lines, b, c));
    EXPECT_TRUE(hasLine(lines, a, c));
    for (const SceneLine& l : lines) {
        EXPECT_EQ(l.width, 3.0f);
        EXPECT_EQ(l.color, OVERLAY_COLOR);
    }

    d.superCellN1 = 2, d.superCellN2 = 3, d.superCellN3 = 2;
    lines = describeLatticePlane(d, 0, 0, 2);  // at height (2/2) c, spanning 2a and 3b
    EXPECT_TRUE(hasLine(lines, {0, 0, 4}, {0, 9, 4}));
    EXPECT_TRUE(hasLine(lines, {0, 9, 4}, {4, 9, 4}));
    EXPECT_TRUE(hasLine(lines, {4, 9, 4}, {4, 0, 4}));
    EXPECT_TRUE(hasLine(lines, {0, 0, 4}, {4, 0, 4}));
    lines = describeLatticePlane(d, 1, 1, 0);
    EXPECT_TRUE(hasLine(lines, {4, 0, 0}, {0, 9, 0}));
    EXPECT_TRUE(hasLine(lines, {0, 9, 8}, {4, 0, 8}));
    EXPECT_TRUE(describeLatticePlane(d, 0, 0, 0).empty());
}

TEST_F(Scene, SurfaceBoxStoresThePlaneAndDrawsTwelveEdges) {
    d.cellA = 2, d.cellB = 2, d.cellC = 3;
    d.cellVectorsFromParameters();
    std::vector<SceneLine> lines;
    std::vector<SceneLabel> labels;
    describeSurfaceBox(d, {1, 0, 0}, {0, 1, 0}, -1.0, 2.0, makeColor(0, 255, 0), 2.0f, lines, labels);
    EXPECT_EQ(d.surfacePlane.u, (Vec3{2, 0, 0}));
    EXPECT_EQ(d.surfacePlane.v, (Vec3{0, 2, 0}));
    EXPECT_EQ(d.surfacePlane.normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(d.surfacePlane.offset, -1.0);
    EXPECT_EQ(d.surfacePlane.depth, 2.0);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_TRUE(hasLine(lines, {0, 0, -1}, {2, 0, -1}));
    EXPECT_TRUE(hasLine(lines, {2, 2, -1}, {2, 2, 2}));
    EXPECT_TRUE(hasLine(lines, {0, 2, 2}, {2, 2, 2}));
    EXPECT_EQ(lines[0].width, 2.0f);
    EXPECT_EQ(lines[0].color, makeColor(0, 255, 0));
    EXPECT_EQ(labelTexts(labels), "ouv");
    EXPECT_FLOAT_EQ(labels[1].x, 2.0f);
    EXPECT_FLOAT_EQ(labels[1].z, -1.0f);
}

TEST(ColorMaps, RedToBlueAndBack) {
    struct Case {
        double value;
        Color reversed;
    } cases[] = {
        {0.0, makeColor(255, 0, 0)},    {1.0, makeColor(255, 255, 0)},   {2.0, makeColor(0, 255, 0)},
        {3.0, makeColor(0, 255, 255)},  {4.0, makeColor(0, 0, 255)},     {-5.0, makeColor(255, 0, 0)},
        {9.0, makeColor(0, 0, 255)},    {0.5, makeColor(255, 127, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueToColorReversed(c.value, 0, 4), c.reversed) << c.value;
        Color swapped = makeColor((c.reversed >> 16) & 0xFF, (c.reversed >> 8) & 0xFF, c.reversed & 0xFF);
        EXPECT_EQ(valueToColor(c.value, 0, 4, false), swapped) << c.value;
        Color inverted = makeColor(255 - (swapped & 0xFF), 255 - ((swapped >> 8) & 0xFF), 255 - ((swapped >> 16) & 0xFF));
        EXPECT_EQ(valueToColor(c.value, 0, 4, true), inverted) << c.value;
    }
    EXPECT_EQ(valueToColorReversed(3.0, 3.0, 3.0), makeColor(255, 0, 0));  // empty range: no NaN
}

TEST_F(Scene, MoveToOriginShiftsBySmallestCoordinates) {
    moveToOrigin(d);
    EXPECT_EQ(d.atomX[1], 2.35);
    EXPECT_EQ(d.atomZ[0], 3.125);
    EXPECT_EQ(d.atomZ[2], 0.0);
}

// While the view follows a job, the atoms stand where the engine reported
// them, inside its periodic box: an atom that crossed a face is drawn at
// the other side. A bond between such atoms joins their nearest images
// (each atom shows its half towards the other's image), and the tips give
// the positions shown and the nearest images' distance.
TEST_F(Scene, BondsOfTheRunningJobJoinNearestImagesInItsBox) {
    d.atomCount = 2;  // the two Si atoms
    d.selectNone();
    d.cellA = d.cellB = d.cellC = 10;
    d.cellVectorsFromParameters();
    d.atomX[0] = 9.9, d.atomY[0] = 5, d.atomZ[0] = 5;  // near the upper x face
    d.atomX[1] = 2.0, d.atomY[1] = 5, d.atomZ[1] = 5;
    // The job's record: atom 0 went through the face, 1.9 Å from atom 1.
    d.livePositions = {0.1, 5, 5, 2.0, 5, 5};
    auto describeLive = [&] {
        // The window shows the record's positions while it describes the scene.
        const double own = d.atomX[0];
        d.atomX[0] = d.livePositions[0];
        SceneDescription scene = describeScene(d);
        d.atomX[0] = own;
        return scene;
    };
    SceneDescription scene = describeLive();  // bonds searched in the record's positions
    ASSERT_EQ(d.bondCount, 1);
    EXPECT_EQ(scene.bonds.size(), 1u);
    EXPECT_EQ(atomTipText(d, 0), "Si    N=1 \n(0.1,5,5)");
    EXPECT_EQ(bondTipText(d, 0, 1), "length=1.9");

    // Bonds kept from the document's own structure: its atoms 0 and 1 as
    // they were before atom 0 crossed (7.9 Å apart in the box, 2.1 Å as
    // nearest images).
    d.autoBonds = 0;
    d.livePositions = {9.9, 5, 5, 2.0, 5, 5};
    d.atomX[0] = 0.1;
    scene = describeLive();
    EXPECT_TRUE(scene.bonds.empty());
    ASSERT_EQ(scene.bondsAcross.size(), 1u);
    const SceneBondAcross& across = scene.bondsAcross[0];
    EXPECT_EQ(across.bond.atom1, 0);
    EXPECT_EQ(across.bond.atom2, 1);
    EXPECT_FLOAT_EQ(across.bond.length, 1.05f);
    EXPECT_NEAR(across.dx, 2.1f, 1e-5);  // from atom 0 through the face to atom 1's image
    EXPECT_EQ(across.dy, 0.0f);
    EXPECT_EQ(bondTipText(d, 1, 0), "length=2.1");

    // Along an open direction nothing is folded; nor is the document's own
    // structure, whatever its bonds' lengths.
    d.periodicA = 0;
    scene = describeLive();
    ASSERT_EQ(scene.bonds.size(), 1u);
    EXPECT_FLOAT_EQ(scene.bonds[0].length, 3.95f);
    EXPECT_EQ(bondTipText(d, 0, 1), "length=7.9");
    d.periodicA = 1;
    d.livePositions.clear();
    d.atomX[0] = 9.9;
    scene = describeScene(d);
    EXPECT_TRUE(scene.bondsAcross.empty());
    EXPECT_EQ(bondTipText(d, 0, 1), "length=7.9");
}
