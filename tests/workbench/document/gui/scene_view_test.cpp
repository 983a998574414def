#include "document/gui/gl_child.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "document/bonds.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "support/fox_harness.h"
#include "workbench/document/gui/window_scene_fixture.h"

using namespace FX;

namespace {

constexpr Color SI_COLOR = makeColor(255, 40, 40);

int channelDistance(FXColor a, FXColor b) {
    return std::abs(int(FXREDVAL(a)) - int(FXREDVAL(b))) + std::abs(int(FXGREENVAL(a)) - int(FXGREENVAL(b))) +
           std::abs(int(FXBLUEVAL(a)) - int(FXBLUEVAL(b)));
}

struct Frame {
    std::vector<FXColor> pixels;
    FXint width = 0, height = 0;
    FXColor at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

}  // namespace

class SceneView : public WindowSceneTest {
protected:
    void SetUp() override {
        if (!testsupport::displayAvailable()) GTEST_SKIP() << "no X display";
        WindowSceneTest::SetUp();
        harness = std::make_unique<testsupport::MainWindowHarness>();
        child = new GLChild(harness->visual(), harness->client(), "Untitled", nullptr, nullptr, MDI_NORMAL, 0, 0,
                            400, 300);
    }
    void TearDown() override {
        harness.reset();  // deletes the document window with the main window
        WindowSceneTest::TearDown();
    }

    // Two Si atoms 3 Å apart along x.
    void twoAtoms() {
        DocumentData& d = child->doc;
        int si = addType(d, "Si", SI_COLOR, 0.5);
        addAtom(d, 0, 0, 0, si);
        addAtom(d, 3, 0, 0, si);
    }
    void show() {
        child->show();
        harness->client()->setActiveChild(child);
        testsupport::processEvents();
    }
    Frame capture() {
        Frame f;
        EXPECT_TRUE(child->getViewer()->captureFrame(f.pixels, f.width, f.height));
        return f;
    }
    void project(float x, float y, float z, int& sx, int& sy) {
        SceneViewer* viewer = child->getViewer();
        viewer->eyeToScreen(sx, sy, viewer->worldToEye(FXVec3f(x, y, z)));
    }

    std::unique_ptr<testsupport::MainWindowHarness> harness;
    GLChild* child = nullptr;
};

TEST_F(SceneView, TwoAtomDocumentRendersItsSpheresAndCounts) {
    twoAtoms();
    child->createViewer();
    show();
    EXPECT_EQ(child->doc.noViewer, 0);
    EXPECT_DOUBLE_EQ(child->getViewer()->getZoom(), 0.8);
    EXPECT_EQ(harness->atomCountField()->getText(), "2");
    EXPECT_EQ(harness->selectedCountField()->getText(), "0");
    ASSERT_EQ(child->sphereGroup->no(), 2);
    ASSERT_EQ(child->bondGroup->no(), 0);  // 3 Å is beyond the Si-Si band

    Frame withAtoms = capture();
    ASSERT_GT(withAtoms.width, 50);
    ASSERT_GT(withAtoms.height, 50);
    // The same view without spheres is the background.
    child->doc.showSelectedOnly = 1;
    child->rebuildScene();
    EXPECT_EQ(child->sphereGroup->no(), 0);
    Frame background = capture();
    for (float x : {0.0f, 3.0f}) {
        int sx = -1, sy = -1;
        project(x, 0, 0, sx, sy);
        ASSERT_TRUE(sx >= 0 && sx < withAtoms.width && sy >= 0 && sy < withAtoms.height) << sx << "," << sy;
        EXPECT_GT(channelDistance(withAtoms.at(sx, sy), background.at(sx, sy)), 30) << "atom at x=" << x;
    }
    int mx = 0, my = 0;
    project(1.5f, 0, 0, mx, my);  // between the spheres
    EXPECT_LT(channelDistance(withAtoms.at(mx, my), background.at(mx, my)), 10);
}

TEST_F(SceneView, RebuildFillsTheGroupsFromTheDocument) {
    twoAtoms();
    DocumentData& d = child->doc;
    d.atomX[1] = 2.35;
    d.atomSelected[1] = 1;
    d.selectedCount = 1;
    d.cellBoxMode = 1;
    d.cellA = d.cellB = d.cellC = 5.43;
    d.cellVectorsFromParameters();
    buildBondsByDistance(d);  // as a builder does after making a structure
    child->createViewer();
    show();

    ASSERT_EQ(child->sphereGroup->no(), 2);
    GLSphere* second = static_cast<GLSphere*>(child->sphereGroup->child(1));
    ASSERT_TRUE(second->isMemberOf(FXMETACLASS(GLSphere)));
    EXPECT_EQ(second->atomIndex, 1);
    EXPECT_EQ(second->getTipText(), "Si    N=2 \n(2.35,0,0)");
    FXMaterial front;
    second->getMaterial(0, front);
    EXPECT_FLOAT_EQ(front.diffuse[0], 1.0f);  // selection colour: yellow
    EXPECT_FLOAT_EQ(front.diffuse[1], 1.0f);
    EXPECT_FLOAT_EQ(front.diffuse[2], 0.0f);
    EXPECT_FLOAT_EQ(front.shininess, 50.0f);
    EXPECT_EQ(harness->selectedCountField()->getText(), "1");

    ASSERT_EQ(child->bondGroup->no(), 2);
    GLBond* half = static_cast<GLBond*>(child->bondGroup->child(1));
    EXPECT_EQ(half->atom1, 1);
    EXPECT_EQ(half->atom2, 0);
    EXPECT_FLOAT_EQ(half->radius, 0.15f);
    EXPECT_EQ(half->slices, 12);
    EXPECT_EQ(child->cellGroup->no(), 12);
    ASSERT_EQ(child->labelGroup->no(), 4);
    EXPECT_EQ(child->labelGroup->child(1), child->axisLabels[1]);
    EXPECT_EQ(child->axisLabels[1]->text, "a");
    EXPECT_FLOAT_EQ(child->axisLabels[1]->x, 5.43f);
    EXPECT_EQ(child->sceneRoot->no(), 5);

    // Removing the picked bond (stored the other way round) rebuilds without it.
    d.autoBonds = 0;
    d.removeBondMode = 1;
    child->removeBond(1, 0);
    EXPECT_EQ(d.bondCount, 0);
    EXPECT_EQ(d.removeBondMode, 0);
    EXPECT_EQ(d.modified, 1);
    EXPECT_EQ(child->bondGroup->no(), 0);

    // Overlays: a surface box in the line group, emptied by refreshView and by
    // the next rebuild; the axis labels survive every rebuild.
    child->drawSurfaceVectors({1, 0, 0}, {0, 1, 0}, 0.0, 2.0, FXRGB(0, 255, 0), 1.0f);
    EXPECT_EQ(child->lineGroup->no(), 12);
    EXPECT_EQ(child->labelGroup->no(), 7);
    child->refreshView();
    EXPECT_EQ(child->lineGroup->no(), 0);
    child->drawLatticePlane(1, 1, 1);
    EXPECT_EQ(child->cellGroup->no(), 16);
    child->rebuildScene();
    EXPECT_EQ(child->cellGroup->no(), 12);
    EXPECT_EQ(child->labelGroup->no(), 4);
    EXPECT_EQ(child->axisLabels[0]->text, "o");
}

TEST_F(SceneView, SphereUpdateMovesAndRecoloursInPlace) {
    twoAtoms();
    child->createViewer();
    show();
    GLSphere* first = static_cast<GLSphere*>(child->sphereGroup->child(0));
    DocumentData& d = child->doc;
    d.atomX[0] = -1.25;
    d.atomSelected[0] = 1;
    d.selectedCount = 1;
    child->updateAtomSpheres();
    EXPECT_EQ(child->sphereGroup->child(0), first);
    EXPECT_FLOAT_EQ(first->getPosition().x, -1.25f);
    EXPECT_EQ(first->getTipText(), "Si    N=1 \n(-1.25,0,0)");
    FXMaterial back;
    first->getMaterial(1, back);
    EXPECT_FLOAT_EQ(back.ambient[2], 0.0f);  // yellow
    EXPECT_EQ(harness->selectedCountField()->getText(), "1");

    // During an animation the counters stay as they are.
    d.animationPlaying = 1;
    d.selectedCount = 0;
    child->updateAtomSpheres();
    EXPECT_EQ(harness->selectedCountField()->getText(), "1");

    // Atoms deleted behind the spheres' back do not reach past the arrays.
    d.atomCount = 1;
    child->updateAtomSpheres();
}

TEST_F(SceneView, PointAndCrossStylesDrawTheDiffuseColourUnlit) {
    twoAtoms();
    child->doc.sphereStyle = 2;
    child->doc.pointSize = 4;
    child->createViewer();
    show();
    Frame points = capture();
    int sx = 0, sy = 0;
    project(0, 0, 0, sx, sy);
    EXPECT_LT(channelDistance(points.at(sx, sy), FXRGB(255, 40, 40)), 6);

    child->doc.sphereStyle = 1;
    child->doc.lineWidth = 3;
    child->rebuildScene();
    Frame crosses = capture();
    EXPECT_LT(channelDistance(crosses.at(sx, sy), FXRGB(255, 40, 40)), 60);
}

TEST_F(SceneView, LabelsDrawEveryCharacter) {
    child->createViewerEmpty();
    show();
    EXPECT_EQ(child->doc.noViewer, 0);
    EXPECT_EQ(child->sceneRoot->no(), 0);
    child->rebuildScene();  // no atoms: empty groups under the root
    EXPECT_EQ(child->sceneRoot->no(), 5);
    Frame empty = capture();

    auto pixelsChanged = [&](const char* text) {
        GLText* label = new GLText(child->labelFont, text, FXRGB(255, 0, 255), 0, 0, 0);
        child->labelGroup->append(label);
        Frame f = capture();
        child->labelGroup->remove(label);
        delete label;
        int changed = 0;
        for (size_t i = 0; i < f.pixels.size(); ++i) changed += channelDistance(f.pixels[i], empty.pixels[i]) > 60;
        return changed;
    };
    int abc = pixelsChanged("abc");
    int xyz = pixelsChanged("xyz");
    EXPECT_GT(abc, 10);
    EXPECT_GT(xyz, 10);  // characters from code 120 up are drawn too
}

namespace {

// A scene object that counts how often a pick looks at it (every pick asks
// each object for its class) and how often it is drawn for the toolkit's
// OpenGL selection.
class ProbeObject : public FXGLObject {
public:
    const FXMetaClass* getMetaClass() const override {
        ++looks;
        return FXGLObject::getMetaClass();
    }
    void draw(FXGLViewer*) override {}
    void hit(FXGLViewer*) override { ++selectionDraws; }
    mutable int looks = 0;
    int selectionDraws = 0;
};

}  // namespace

// Picks and lassos take the objects under the pointer by their geometry,
// the nearest first, without drawing the scene for OpenGL's selection mode.
TEST_F(SceneView, PicksAreDoneByGeometryNearestFirst) {
    DocumentData& d = child->doc;
    int si = addType(d, "Si", SI_COLOR, 0.5);
    addAtom(d, 0, 0, 0, si);
    addAtom(d, 2.35, 0, 0, si);   // bonded to the first
    addAtom(d, 0, 0, -4.0, si);  // behind the first, seen from the front
    buildBondsByDistance(d);
    ASSERT_EQ(d.bondCount, 1);
    child->createViewer();
    show();
    auto* probe = new ProbeObject;  // deleted with the window's groups
    child->lineGroup->append(probe);
    SceneViewer* viewer = child->getViewer();

    int sx = 0, sy = 0;
    project(0, 0, 0, sx, sy);
    EXPECT_EQ(viewer->pick(sx, sy), child->sphereGroup->child(0));  // not the one behind it
    project(2.35f, 0, 0, sx, sy);
    EXPECT_EQ(viewer->pick(sx + 1, sy - 1), child->sphereGroup->child(1));
    project(0.8f, 0, 0, sx, sy);  // on the bond, outside the spheres
    FXGLObject* half = viewer->pick(sx, sy);
    ASSERT_NE(half, nullptr);
    ASSERT_TRUE(half->isMemberOf(FXMETACLASS(GLBond)));
    EXPECT_EQ(static_cast<GLBond*>(half)->atom1, 0);  // the half that starts at the first atom
    project(0, 3.0f, 0, sx, sy);
    EXPECT_EQ(viewer->pick(sx, sy), nullptr);

    // The lasso around the two front atoms holds their spheres and bond halves.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    project(-0.6f, 0.6f, 0, x0, y0);
    project(2.95f, -0.6f, 0, x1, y1);
    FXGLObject** lassoed = viewer->lasso(x0, y0, x1, y1);
    ASSERT_NE(lassoed, nullptr);
    std::vector<FXGLObject*> objects;
    for (int k = 0; lassoed[k] != nullptr; ++k) objects.push_back(lassoed[k]);
    FXFREE(&lassoed);
    EXPECT_EQ(objects.size(), 5u);  // three spheres (the third lies behind the first) and two halves
    EXPECT_EQ(probe->selectionDraws, 0);
    EXPECT_GT(probe->looks, 0);
}

// The tool tip of the object under the resting pointer: picked once per
// pointer position and repaint, however often the toolkit asks.
TEST_F(SceneView, ToolTipIsPickedOncePerPointerPosition) {
    twoAtoms();
    child->createViewer();
    show();
    auto* probe = new ProbeObject;
    child->lineGroup->append(probe);
    SceneViewer* viewer = child->getViewer();
    FXToolTip* tip = new FXToolTip(viewer->getApp(), 0);
    tip->create();

    int sx = 0, sy = 0;
    project(3.0f, 0, 0, sx, sy);
    viewer->setCursorPosition(sx, sy);
    testsupport::processEvents();
    viewer->handle(viewer, FXSEL(SEL_TIMEOUT, FXGLViewer::ID_TIPTIMER), nullptr);  // the pointer rests
    ASSERT_EQ(viewer->handle(tip, FXSEL(SEL_QUERY_TIP, 0), nullptr), 1);
    EXPECT_EQ(tip->getText(), "Si    N=2 \n(3,0,0)");
    const int looks = probe->looks;
    EXPECT_GT(looks, 0);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(viewer->handle(tip, FXSEL(SEL_QUERY_TIP, 0), nullptr), 1);
    EXPECT_EQ(probe->looks, looks);

    // A repaint may have changed what is under the pointer: one more pick.
    viewer->handle(viewer, FXSEL(SEL_PAINT, 0), nullptr);
    viewer->handle(tip, FXSEL(SEL_QUERY_TIP, 0), nullptr);
    EXPECT_GT(probe->looks, looks);

    // Over empty space there is no tip.
    project(1.5f, 2.0f, 0, sx, sy);
    viewer->setCursorPosition(sx, sy);
    testsupport::processEvents();
    viewer->handle(viewer, FXSEL(SEL_TIMEOUT, FXGLViewer::ID_TIPTIMER), nullptr);
    EXPECT_EQ(viewer->handle(tip, FXSEL(SEL_QUERY_TIP, 0), nullptr), 0);
    EXPECT_EQ(probe->selectionDraws, 0);
    delete tip;
}

TEST(SceneObjects, BondsCopyAndStreamTheirShapeLengthAndRadius) {
    FXMaterial material;
    material.ambient = material.diffuse = FXVec4f(0.25f, 0.5f, 0.75f, 1);
    material.specular = FXVec4f(1, 1, 1, 1);
    material.emission = FXVec4f(0, 0, 0, 1);
    material.shininess = 50;
    GLBond bond(3, 7, 1, 2, 3, 1, 2, 5, 1.0f, 0.25f, material);
    bond.slices = bond.stacks = 12;
    std::unique_ptr<GLBond> copy(static_cast<GLBond*>(bond.copy()));
    EXPECT_TRUE(copy->isMemberOf(FXMETACLASS(GLBond)));
    EXPECT_EQ(copy->length, 1.0f);
    EXPECT_EQ(copy->radius, 0.25f);
    EXPECT_EQ(copy->slices, 20);
    FXRangef box;
    bond.bounds(box);
    EXPECT_FLOAT_EQ(box.lower.x, 0.75f);
    EXPECT_FLOAT_EQ(box.upper.y, 3.0f);

    FXMemoryStream out;
    ASSERT_TRUE(out.open(FXStreamSave, nullptr));
    bond.save(out);
    FXuchar* buffer = nullptr;
    FXuval size = 0;
    out.takeBuffer(buffer, size);
    out.close();
    FXMemoryStream in;
    ASSERT_TRUE(in.open(FXStreamLoad, size, buffer));
    GLBond loaded;
    loaded.load(in);
    in.close();
    FXFREE(&buffer);
    EXPECT_EQ(loaded.length, 1.0f);
    EXPECT_EQ(loaded.radius, 0.25f);
    FXMaterial front;
    loaded.getMaterial(0, front);
    EXPECT_FLOAT_EQ(front.diffuse[2], 0.75f);

    GLLine line(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(line.width, 1.0f);
    EXPECT_EQ(line.color, FXRGB(255, 0, 0));
}
