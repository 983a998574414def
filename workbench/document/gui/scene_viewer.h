// The document's OpenGL viewer: the toolkit viewer plus what keeps a large
// scene cheap to draw (one display list per sphere and cylinder resolution and
// per label font, made once in the viewer's own context and reused by every
// object on every frame) and the capture of a rendered frame.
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

private:
    std::map<std::pair<FX::FXint, FX::FXint>, FX::FXuint> spheres_;
    std::map<std::pair<FX::FXint, FX::FXint>, FX::FXuint> cylinders_;
    std::map<const FX::FXFont*, FX::FXuint> fonts_;
};
