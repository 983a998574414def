// The document's OpenGL viewer: the toolkit viewer plus the drawing services
// that keep a large scene cheap to draw (SceneDrawing), picks done by
// geometry, and the capture of a rendered frame.
//
// A pick (a click, a lasso, the tool tip under the resting pointer) projects
// the atoms and bond halves of the scene's batches onto the window and takes
// what lies under the pointer or in the rectangle, the nearest first; it draws
// nothing (the toolkit's pick draws the whole scene in the selection mode of
// OpenGL). What it found is handed on as ScenePick objects, which the viewer
// keeps until its next pick. The tool tip is picked once per pointer position
// and repaint, however often the tip is asked for.
//
// A frame is drawn with the scene brought up to its document first (a change
// waiting for the window's chore is shown in this frame, not in one more).
// The last frame drawn is kept: where the window system uncovers part of the
// view (a tool tip, a menu or a dialog gone) and nothing asked for a new
// frame, the kept one is shown again instead of drawing the scene anew.
#pragma once
#include <fx.h>
#include <fx3d.h>

#include <functional>
#include <vector>

#include "document/gui/scene_drawing.h"
#include "document/gui/scene_objects.h"

class SceneViewer : public FX::FXGLViewer, public SceneDrawing {
    FXDECLARE(SceneViewer)
protected:
    SceneViewer() {}

public:
    SceneViewer(FX::FXComposite* parent, FX::FXGLVisual* visual, FX::FXObject* target = nullptr,
                FX::FXSelector selector = 0, FX::FXuint options = 0);

    void create() override;

    // Draws the scene now and reads the whole frame back, top row first, as
    // toolkit colours. False when the window or its context is missing.
    bool captureFrame(std::vector<FX::FXColor>& pixels, FX::FXint& width, FX::FXint& height);

    // The atom or bond half nearest the eye within three pixels of the
    // window point, as a ScenePick; null when there is none.
    FX::FXGLObject* pick(FX::FXint x, FX::FXint y) override;
    // Every atom and bond half that reaches into the rectangle, as a
    // null-terminated list of ScenePicks the caller frees (FXFREE); null
    // when none.
    FX::FXGLObject** select(FX::FXint x, FX::FXint y, FX::FXint w, FX::FXint h) override;

    // How many frames the view has drawn, and how long the last one took
    // (seconds); how many times the window system's exposure was answered
    // with the kept frame.
    FX::FXuint paintCount() const { return paints_; }
    double lastPaintSeconds() const { return lastPaintSeconds_; }
    FX::FXuint restoredCount() const { return restores_; }

    // Called before each frame is drawn: brings the scene up to what it
    // shows; true when it changed the scene.
    void setBeforeFrame(std::function<bool()> bringUpToDate) { beforeFrame_ = std::move(bringUpToDate); }

    // Keeps the frame GL swaps to the screen (a frame of onPaint).
    void swapBuffers() override;

    long onPaint(FX::FXObject*, FX::FXSelector, void*);
    long onQueryTip(FX::FXObject*, FX::FXSelector, void*);

private:
    struct Rect {
        double x0, y0, x1, y1;
    };
    // Whether an atom or a bond half reaches into the rectangle, and how near
    // the eye its part there lies (eye z, larger is nearer).
    bool sphereReaches(const AtomBatch& batch, const SceneSphere& sphere, const Rect& rect, double& depth) const;
    // The same for a sphere or point (not crosses) whose centre lies at
    // (sx, sy) on the window, at eye z.
    bool placedSphereReaches(const AtomBatch& batch, double radius, double sx, double sy, double eyeZ, const Rect& rect,
                             double& depth) const;
    bool halfReaches(const FX::FXVec3f& start, const FX::FXVec3f& end, float length, float radius, const Rect& rect,
                     double& depth) const;
    // Calls visit(pick, depth) for every atom and bond half of the scene
    // that reaches into the rectangle.
    using Visit = std::function<void(const ScenePick&, double)>;
    void forEachReaching(const Rect& rect, const Visit& visit) const;
    // The atoms of a pick on the window, by atom number.
    struct AtomsOnScreen {
        struct Place {
            float x = 0, y = 0, z = 0;
            bool shown = false;
        };
        std::vector<Place> places;
        enum : uint8_t { LEFT = 1, RIGHT = 2, BELOW = 4, ABOVE = 8 };
        std::vector<uint8_t> sides;  // beyond which sides of the widened rectangle
    };
    void atomsReaching(const AtomBatch& atoms, const Rect& rect, const Visit& visit, float widestBond,
                       AtomsOnScreen* onScreen) const;
    void halvesReaching(const BondBatch& batch, const Rect& rect, const Visit& visit,
                        const AtomsOnScreen* ends) const;
    // The tip text of a pick, from the document of the scene's atoms.
    FX::FXString tipOf(const ScenePick& pick) const;
    // A world point on the window, in pixels, with its eye z; false behind
    // the eye.
    bool project(const FX::FXVec3f& world, double& sx, double& sy, double& eyeZ) const;
    // Pixels per unit of length at eye z.
    double pixelsPerUnit(double eyeZ) const;

    // The kept frame onto the screen; false when there is none of the
    // window's size.
    bool restoreFrame();

    static constexpr double SLOW_PAINT_SECONDS = 0.5;
    std::function<bool()> beforeFrame_;
    std::vector<FX::FXColor> keptFrame_;  // bottom row first, as GL reads it
    FX::FXint keptWidth_ = 0, keptHeight_ = 0;
    bool keepSwappedFrame_ = false;
    FX::FXuint restores_ = 0;
    FX::FXuint paints_ = 0;
    double lastPaintSeconds_ = 0;
    bool painting_ = false;
    struct ToolTip {
        bool valid = false;
        FX::FXint x = 0, y = 0;
        FX::FXuint paints = 0;
        FX::FXString text;
    } lastTip_;

    std::vector<ScenePick> picks_;
};
