// The document's OpenGL viewer: the toolkit viewer plus what keeps a large
// scene cheap to draw (one display list per sphere and cylinder resolution and
// per label font, made once in the viewer's own context and reused by every
// object on every frame), picks done by geometry, and the capture of a
// rendered frame.
//
// A pick (a click, a lasso, the tool tip under the resting pointer) projects
// the atom spheres and bond cylinders onto the window and takes what lies
// under the pointer or in the rectangle, the nearest first; it draws nothing
// and allocates nothing per object (the toolkit's pick draws the whole scene
// in the selection mode of OpenGL). The tool tip is picked once per pointer
// position and repaint, however often the tip is asked for.
#pragma once
#include <fx.h>
#include <fx3d.h>

#include <map>
#include <utility>
#include <vector>

class SceneViewer : public FX::FXGLViewer {
    FXDECLARE(SceneViewer)
protected:
    SceneViewer() {}

public:
    SceneViewer(FX::FXComposite* parent, FX::FXGLVisual* visual, FX::FXObject* target = nullptr,
                FX::FXSelector selector = 0, FX::FXuint options = 0);

    // Display lists of a unit sphere (radius 1) and a unit cylinder (radius
    // 1, from z = 0 to z = 1) of the given subdivision, and the 256 character
    // lists of a font (the first list is the character code 0). Only valid
    // while drawing, with the viewer's context current.
    FX::FXuint sphereList(FX::FXint slices, FX::FXint stacks);
    FX::FXuint cylinderList(FX::FXint slices, FX::FXint stacks);
    FX::FXuint fontLists(FX::FXFont* font);

    // Draws the scene now and reads the whole frame back, top row first, as
    // toolkit colours. False when the window or its context is missing.
    bool captureFrame(std::vector<FX::FXColor>& pixels, FX::FXint& width, FX::FXint& height);

    // The viewer a scene object draws into, when it is one of ours.
    static SceneViewer* of(FX::FXGLViewer* viewer);

    // The atom sphere or bond half nearest the eye within three pixels of
    // the window point; null when there is none.
    FX::FXGLObject* pick(FX::FXint x, FX::FXint y) override;
    // Every atom sphere and bond half that reaches into the rectangle, as a
    // null-terminated list the caller frees (FXFREE); null when none.
    FX::FXGLObject** select(FX::FXint x, FX::FXint y, FX::FXint w, FX::FXint h) override;

    long onPaint(FX::FXObject*, FX::FXSelector, void*);
    long onQueryTip(FX::FXObject*, FX::FXSelector, void*);

private:
    struct Rect {
        double x0, y0, x1, y1;
    };
    // How near the eye the object's part in the rectangle lies (eye z, larger
    // is nearer), or nothing when it does not reach into the rectangle.
    bool reaches(FX::FXGLObject* object, const FX::FXMetaClass* kind, const Rect& rect, double& depth) const;
    // A world point on the window, in pixels, with its eye z; false behind
    // the eye.
    bool project(const FX::FXVec3f& world, double& sx, double& sy, double& eyeZ) const;
    // Pixels per unit of length at eye z.
    double pixelsPerUnit(double eyeZ) const;
    template <typename Visit>
    void forEachObject(FX::FXGLObject* node, Visit&& visit) const;

    FX::FXuint paints_ = 0;
    struct ToolTip {
        bool valid = false;
        FX::FXint x = 0, y = 0;
        FX::FXuint paints = 0;
        FX::FXString text;
    } lastTip_;

    std::map<std::pair<FX::FXint, FX::FXint>, FX::FXuint> spheres_;
    std::map<std::pair<FX::FXint, FX::FXint>, FX::FXuint> cylinders_;
    std::map<const FX::FXFont*, FX::FXuint> fonts_;
};
