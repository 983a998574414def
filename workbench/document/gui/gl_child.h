// The document window: one atomic structure (its DocumentData), its 3-D
// viewer and the scene groups the viewer shows. Every change of the document
// ends with rebuildScene or updateAtomSpheres.
#pragma once
#include <fx.h>
#include <fx3d.h>

#include <array>
#include <vector>

#include "document/document_data.h"
#include "document/scene.h"

class SceneViewer;
class GLText;

class GLChild : public FX::FXMDIChild {
    FXDECLARE(GLChild)
protected:
    GLChild();

public:
    enum {
        ID_VIEWER = 98,  // messages of the 3-D viewer
        ID_LAST
    };

    GLChild(FX::FXGLVisual* visual, FX::FXMDIClient* client, const FX::FXString& title, FX::FXIcon* icon = nullptr,
            FX::FXPopup* windowMenu = nullptr, FX::FXuint options = 0, FX::FXint x = 0, FX::FXint y = 0,
            FX::FXint width = 0, FX::FXint height = 0);
    virtual ~GLChild() override;

    // Viewer and scene groups of a document with atoms: the whole scene is
    // built, the view reset and zoomed to 0.8.
    void createViewer();
    // Viewer and empty scene groups of a new document.
    void createViewerEmpty();
    // Throws spheres, bonds and the cell box away and builds them again from
    // the document; writes the atom and selected counts to the main window.
    void rebuildScene();
    // Moves, recolours and relabels the existing spheres in place.
    void updateAtomSpheres();
    void drawCellBox(int mode);
    void drawLatticePlane(int h, int k, int l);
    void drawSurfaceVectors(const std::array<int, 3>& u, const std::array<int, 3>& v, double offset1, double offset2,
                            FX::FXColor color, FX::FXfloat width);
    void drawVectorBox(const Vec3& u, const Vec3& v, const Vec3& w, FX::FXColor color, FX::FXfloat width);
    // Empties the overlay line group and repaints.
    void refreshView();
    void resetView();
    void fitView();
    // A picked bond half: removes the bond and rebuilds when it was there.
    void removeBond(int atom1, int atom2);

    SceneViewer* getViewer() const { return viewer; }
    FX::FXGLVisual* getVisual() const { return visual; }

    DocumentData doc;
    FX::FXFont* labelFont = nullptr;
    std::array<GLText*, 4> axisLabels{};  // "o", "a", "b", "c"
    FX::FXGLGroup* sceneRoot = nullptr;
    FX::FXGLGroup* sphereGroup = nullptr;
    FX::FXGLGroup* bondGroup = nullptr;
    FX::FXGLGroup* cellGroup = nullptr;
    FX::FXGLGroup* lineGroup = nullptr;
    FX::FXGLGroup* labelGroup = nullptr;

private:
    void makeViewer();
    void fillRoot();
    void clearGroup(FX::FXGLGroup* group);
    void addLines(FX::FXGLGroup* group, const std::vector<SceneLine>& lines);
    void addLabels(const std::vector<SceneLabel>& labels);
    SceneOptions sceneOptions() const;
    void writeCounters();

    FX::FXGLVisual* visual = nullptr;
    SceneViewer* viewer = nullptr;
};
