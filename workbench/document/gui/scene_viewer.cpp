#include "document/gui/scene_viewer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "document/gui/long_work.h"
#include "document/scene.h"

using namespace FX;

// clang-format off
FXDEFMAP(SceneViewer) SceneViewerMap[] = {
    FXMAPFUNC(SEL_PAINT, 0, SceneViewer::onPaint),
    FXMAPFUNC(SEL_QUERY_TIP, 0, SceneViewer::onQueryTip),
};
// clang-format on

FXIMPLEMENT(SceneViewer, FXGLViewer, SceneViewerMap, ARRAYNUMBER(SceneViewerMap))

SceneViewer::SceneViewer(FXComposite* parent, FXGLVisual* visual, FXObject* target, FXSelector selector,
                         FXuint options)
    : FXGLViewer(parent, visual, target, selector, options) {}

// Mesa's software GLX shows nothing of the first buffer swap of a window (the
// first frame of an opened document stayed black until something covered
// the view and went); a swap of nothing while the window is new takes it.
void SceneViewer::create() {
    FXGLViewer::create();
    if (makeCurrent()) {
        swapBuffers();
        makeNonCurrent();
    }
}

bool SceneViewer::captureFrame(std::vector<FXColor>& pixels, FXint& width, FXint& height) {
    width = getWidth();
    height = getHeight();
    if (!id() || width < 1 || height < 1 || !makeCurrent()) return false;
    // Draw into the buffer GL draws to by default and read that same buffer,
    // so the frame does not depend on what the window system shows.
    drawWorld(wvt);
    glFinish();
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    pixels.assign(size_t(width) * size_t(height), 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    makeNonCurrent();
    for (FXint row = 0; row < height / 2; ++row)
        std::swap_ranges(pixels.begin() + size_t(row) * width, pixels.begin() + size_t(row + 1) * width,
                         pixels.begin() + size_t(height - 1 - row) * width);
    return true;
}

// ---------------------------------------------------------------- Picking

namespace {

// The pick region of the toolkit: three pixels on each side of the pointer.
constexpr double PICK_TOLERANCE = 3.0;

struct Point2 {
    double x, y;
};

// Distance from a point to a rectangle (0 inside).
double distanceToRect(Point2 p, double x0, double y0, double x1, double y1) {
    const double dx = std::max({x0 - p.x, 0.0, p.x - x1});
    const double dy = std::max({y0 - p.y, 0.0, p.y - y1});
    return std::hypot(dx, dy);
}

// Distance from a point to the segment a-b, and the segment's parameter of
// the nearest point.
double distanceToSegment(Point2 p, Point2 a, Point2 b, double& t) {
    const double ux = b.x - a.x, uy = b.y - a.y;
    const double length2 = ux * ux + uy * uy;
    t = length2 > 0.0 ? std::clamp(((p.x - a.x) * ux + (p.y - a.y) * uy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + t * ux - p.x, a.y + t * uy - p.y);
}

bool segmentsCross(Point2 a, Point2 b, Point2 c, Point2 d) {
    auto side = [](Point2 p, Point2 q, Point2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Distance from the segment a-b to a rectangle (0 when they meet), and the
// segment's parameter where it comes nearest.
double segmentToRect(Point2 a, Point2 b, double x0, double y0, double x1, double y1, double& t) {
    const Point2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    double best = distanceToRect(a, x0, y0, x1, y1);
    t = 0.0;
    const double atB = distanceToRect(b, x0, y0, x1, y1);
    if (atB < best) best = atB, t = 1.0;
    if (best == 0.0) return 0.0;
    for (int k = 0; k < 4; ++k) {
        double s = 0.0;
        if (segmentsCross(a, b, corners[k], corners[(k + 1) % 4])) {
            distanceToSegment({0.5 * (x0 + x1), 0.5 * (y0 + y1)}, a, b, t);
            return 0.0;
        }
        const double d = distanceToSegment(corners[k], a, b, s);
        if (d < best) best = d, t = s;
    }
    return best;
}

}  // namespace

bool SceneViewer::project(const FXVec3f& world, double& sx, double& sy, double& eyeZ) const {
    const FXVec3f e = world * transform;
    double xp = e.x, yp = e.y;
    if (projection == PERSPECTIVE) {
        if (!(e.z < 0.0f)) return false;  // at or behind the eye
        xp = -distance * e.x / e.z;
        yp = -distance * e.y / e.z;
    }
    if (!(worldpx > 0.0)) return false;
    sx = (xp - ax) / worldpx;
    sy = (ay - yp) / worldpx;
    eyeZ = e.z;
    return std::isfinite(sx) && std::isfinite(sy);
}

double SceneViewer::pixelsPerUnit(double eyeZ) const {
    const double modelScale = std::max({double(scale.x), double(scale.y), double(scale.z)});
    const double perspective = projection == PERSPECTIVE ? distance / -eyeZ : 1.0;
    return modelScale * perspective / worldpx;
}

bool SceneViewer::sphereReaches(const AtomBatch& batch, const SceneSphere& sphere, const Rect& r,
                                double& depth) const {
    double sx, sy, z;
    const FXVec3f c(sphere.x, sphere.y, sphere.z);
    const double radius = sphere.radius;
    if (batch.style == 1) {
        // Three crossing lines through the centre, as wide as the sphere.
        bool hit = false;
        for (int axis = 0; axis < 3; ++axis) {
            FXVec3f from = c, to = c;
            from[axis] -= FXfloat(radius);
            to[axis] += FXfloat(radius);
            double ax0, ay0, az0, bx0, by0, bz0, t;
            if (!project(from, ax0, ay0, az0) || !project(to, bx0, by0, bz0)) continue;
            const double reach = 0.5 * batch.lineWidth;
            if (segmentToRect({ax0, ay0}, {bx0, by0}, r.x0, r.y0, r.x1, r.y1, t) > reach) continue;
            const double at = az0 + t * (bz0 - az0);
            if (!hit || at > depth) depth = at;
            hit = true;
        }
        return hit;
    }
    return project(c, sx, sy, z) && placedSphereReaches(batch, radius, sx, sy, z, r, depth);
}

bool SceneViewer::placedSphereReaches(const AtomBatch& batch, double radius, double sx, double sy, double eyeZ,
                                      const Rect& r, double& depth) const {
    const double reach = batch.style == 2 ? 0.5 * batch.pointSize : radius * pixelsPerUnit(eyeZ);
    // Farther along x or y alone than the reach: no need of the distance.
    if (std::max(r.x0 - sx, sx - r.x1) > reach || std::max(r.y0 - sy, sy - r.y1) > reach) return false;
    if (distanceToRect({sx, sy}, r.x0, r.y0, r.x1, r.y1) > reach) return false;
    depth = batch.style == 2 ? eyeZ : eyeZ + radius * std::max({double(scale.x), double(scale.y), double(scale.z)});
    return true;
}

// A cylinder from the start atom's centre, half-way to the other atom.
bool SceneViewer::halfReaches(const FXVec3f& start, const FXVec3f& end, float length, float radius, const Rect& r,
                              double& depth) const {
    FXVec3f along = end - start;
    const double distance =
        std::sqrt(double(along.x) * along.x + double(along.y) * along.y + double(along.z) * along.z);
    along = distance > 0.0 ? along * FXfloat(length / distance) : FXVec3f(0, 0, length);
    double ax0, ay0, az0, bx0, by0, bz0, t;
    if (!project(start, ax0, ay0, az0) || !project(start + along, bx0, by0, bz0)) return false;
    const double d = segmentToRect({ax0, ay0}, {bx0, by0}, r.x0, r.y0, r.x1, r.y1, t);
    const double at = az0 + t * (bz0 - az0);
    if (d > radius * pixelsPerUnit(at)) return false;
    depth = at + radius * std::max({double(scale.x), double(scale.y), double(scale.z)});
    return true;
}

namespace {

// Every batch below a node (groups are walked; other objects are not picked).
template <typename Visit>
void forEachBatch(FXGLObject* node, Visit&& visit) {
    if (node == nullptr) return;
    const FXMetaClass* kind = node->getMetaClass();
    if (kind->isSubClassOf(FXMETACLASS(FXGLGroup))) {
        FXGLGroup* group = static_cast<FXGLGroup*>(node);
        for (FXint i = 0; i < group->no(); ++i) forEachBatch(group->child(i), visit);
    } else if (kind == FXMETACLASS(AtomBatch) || kind == FXMETACLASS(BondBatch)) {
        visit(node, kind);
    }
}

}  // namespace

// The atoms that reach into the rectangle; with `onScreen`, each atom's
// place on the window too, and on which sides of the rectangle, widened by
// the widest bond's reach, it lies.
void SceneViewer::atomsReaching(const AtomBatch& atoms, const Rect& r, const Visit& visit, float widestBond,
                                AtomsOnScreen* onScreen) const {
    double depth = 0;
    double nearest = -std::numeric_limits<double>::infinity();
    if (onScreen != nullptr) onScreen->places.resize(atoms.spheres.size());
    for (const SceneSphere& s : atoms.spheres) {
        if (onScreen == nullptr || size_t(s.atomIndex) >= onScreen->places.size()) {
            if (sphereReaches(atoms, s, r, depth)) visit(ScenePick(s.atomIndex), depth);
            continue;
        }
        // The centre's place serves the sphere and the bonds' ends.
        double x = 0, y = 0, z = 0;
        AtomsOnScreen::Place& p = onScreen->places[size_t(s.atomIndex)];
        p.shown = project(FXVec3f(s.x, s.y, s.z), x, y, z);
        p.x = float(x), p.y = float(y), p.z = float(z);
        if (p.shown) nearest = std::max(nearest, z);
        const bool reaches = atoms.style == 1 ? sphereReaches(atoms, s, r, depth)
                                              : p.shown && placedSphereReaches(atoms, s.radius, x, y, z, r, depth);
        if (reaches) visit(ScenePick(s.atomIndex), depth);
    }
    if (onScreen == nullptr || nearest == -std::numeric_limits<double>::infinity()) return;
    // As the bond loop reckons a bond's reach, at the nearest atom.
    const float reach = float(widestBond * pixelsPerUnit(nearest)) + 2.0f;
    std::vector<uint8_t>& sides = onScreen->sides;
    sides.assign(onScreen->places.size(), 0);
    for (size_t k = 0; k < sides.size(); ++k) {
        const AtomsOnScreen::Place& p = onScreen->places[k];
        if (!p.shown) continue;
        sides[k] = uint8_t((p.x + reach < r.x0 ? AtomsOnScreen::LEFT : 0) | (p.x - reach > r.x1 ? AtomsOnScreen::RIGHT : 0) |
                           (p.y + reach < r.y0 ? AtomsOnScreen::BELOW : 0) | (p.y - reach > r.y1 ? AtomsOnScreen::ABOVE : 0));
    }
}

// The bond halves of a batch that reach into the rectangle. With the places
// of the bonds' ends on the screen, a bond whose two atoms lie beyond the
// same side does not come near it, which a look at two bytes tells, and a
// half is measured only when the rectangle comes near the box of its two
// atoms.
void SceneViewer::halvesReaching(const BondBatch& batch, const Rect& r, const Visit& visit,
                                 const AtomsOnScreen* ends) const {
    double depth = 0;
    const size_t sided = ends != nullptr ? ends->sides.size() : 0;
    const size_t placed = ends != nullptr ? ends->places.size() : 0;
    for (const SceneBond& b : batch.bonds) {
        const SceneSphere &s1 = batch.sphereOf(b.atom1), &s2 = batch.sphereOf(b.atom2);
        if (size_t(b.atom1) < sided && size_t(b.atom2) < sided &&
            (ends->sides[size_t(b.atom1)] & ends->sides[size_t(b.atom2)]) != 0)
            continue;
        if (size_t(b.atom1) < placed && size_t(b.atom2) < placed) {
            const AtomsOnScreen::Place &p1 = ends->places[size_t(b.atom1)], &p2 = ends->places[size_t(b.atom2)];
            if (p1.shown && p2.shown) {
                const float reach = float(b.radius * pixelsPerUnit(std::max(p1.z, p2.z))) + 1.0f;
                if (std::min(p1.x, p2.x) - reach > r.x1 || std::max(p1.x, p2.x) + reach < r.x0 ||
                    std::min(p1.y, p2.y) - reach > r.y1 || std::max(p1.y, p2.y) + reach < r.y0)
                    continue;
            }
        }
        const FXVec3f first(s1.x, s1.y, s1.z), second(s2.x, s2.y, s2.z);
        if (halfReaches(first, second, b.length, b.radius, r, depth)) visit(ScenePick::bondHalf(b.atom1, b.atom2), depth);
        if (halfReaches(second, first, b.length, b.radius, r, depth)) visit(ScenePick::bondHalf(b.atom2, b.atom1), depth);
    }
    // Across the job's box each atom's half points at the other's image.
    for (const SceneBondAcross& a : batch.across) {
        const SceneBond& b = a.bond;
        const SceneSphere &s1 = batch.sphereOf(b.atom1), &s2 = batch.sphereOf(b.atom2);
        const FXVec3f first(s1.x, s1.y, s1.z), second(s2.x, s2.y, s2.z), d(a.dx, a.dy, a.dz);
        if (halfReaches(first, first + d, b.length, b.radius, r, depth))
            visit(ScenePick::bondHalf(b.atom1, b.atom2), depth);
        if (halfReaches(second, second - d, b.length, b.radius, r, depth))
            visit(ScenePick::bondHalf(b.atom2, b.atom1), depth);
    }
}

// Each atom is projected once, and its place stands for the bonds' ends
// where the bonds end at the atom batch's spheres: a pick among millions of
// bonds stays quick.
void SceneViewer::forEachReaching(const Rect& r, const Visit& visit) const {
    const AtomBatch* atoms = nullptr;
    std::vector<const BondBatch*> bondBatches;
    forEachBatch(scene, [&](FXGLObject* node, const FXMetaClass* kind) {
        if (kind == FXMETACLASS(AtomBatch))
            atoms = static_cast<const AtomBatch*>(node);
        else
            bondBatches.push_back(static_cast<const BondBatch*>(node));
    });
    AtomsOnScreen onScreen;
    if (atoms != nullptr) {
        const bool bonds = std::any_of(bondBatches.begin(), bondBatches.end(),
                                       [](const BondBatch* batch) { return !batch->bonds.empty(); });
        float widest = 0;
        for (const BondBatch* batch : bondBatches) widest = std::max(widest, batch->widest());
        atomsReaching(*atoms, r, visit, widest, bonds ? &onScreen : nullptr);
    }
    for (const BondBatch* batch : bondBatches) {
        const bool projected = atoms != nullptr && batch->endSpheres() == &atoms->spheres;
        halvesReaching(*batch, r, visit, projected ? &onScreen : nullptr);
    }
}

FXGLObject* SceneViewer::pick(FXint x, FXint y) {
    if (scene == nullptr || maxhits <= 0) return nullptr;
    const Rect r{x - PICK_TOLERANCE, y - PICK_TOLERANCE, x + PICK_TOLERANCE, y + PICK_TOLERANCE};
    bool found = false;
    ScenePick nearest;
    double nearestDepth = -std::numeric_limits<double>::infinity();
    forEachReaching(r, [&](const ScenePick& hit, double depth) {
        if (depth > nearestDepth) nearest = hit, nearestDepth = depth, found = true;
    });
    if (!found) return nullptr;
    picks_.assign(1, nearest);
    return &picks_[0];
}

FXGLObject** SceneViewer::select(FXint x, FXint y, FXint w, FXint h) {
    if (scene == nullptr || maxhits <= 0) return nullptr;
    const Rect r{double(x), double(y), double(x + std::max(w, 1) - 1), double(y + std::max(h, 1) - 1)};
    std::vector<ScenePick> found;
    forEachReaching(r, [&](const ScenePick& hit, double) { found.push_back(hit); });
    if (found.empty()) return nullptr;
    FXGLObject** list = nullptr;
    if (!FXMALLOC(&list, FXGLObject*, found.size() + 1)) return nullptr;
    picks_ = std::move(found);
    for (size_t k = 0; k < picks_.size(); ++k) list[k] = &picks_[k];
    list[picks_.size()] = nullptr;
    return list;
}

FXString SceneViewer::tipOf(const ScenePick& hit) const {
    const DocumentData* doc = nullptr;
    forEachBatch(scene, [&](FXGLObject* node, const FXMetaClass* kind) {
        if (kind == FXMETACLASS(AtomBatch)) doc = static_cast<const AtomBatch*>(node)->document;
    });
    if (doc == nullptr || hit.atom < 0 || hit.atom >= doc->atomCount || hit.otherAtom >= doc->atomCount)
        return FXString();
    return FXString(hit.isBond() ? bondTipText(*doc, hit.atom, hit.otherAtom).c_str()
                                 : atomTipText(*doc, hit.atom).c_str());
}

long SceneViewer::onPaint(FXObject* sender, FXSelector sel, void* ptr) {
    // The status line's repaint below may ask for this view's: the frame
    // being drawn covers it.
    if (painting_) return 1;
    painting_ = true;
    struct Painting {
        bool& flag;
        ~Painting() { flag = false; }
    } painting{painting_};
    // A change of the document waiting for its chore is shown in this frame;
    // the repaint it asked for is this one (handed back here and dropped).
    if (beforeFrame_ && beforeFrame_()) {
        repaint();  // the window's waiting repaints, each handed back here
    } else {
        // Part of the view uncovered by the window system alone (a tool
        // tip, a menu gone; the view asks for itself whole): the last frame
        // is shown again. (The toolkit's own repaints of waiting rectangles
        // do not say whether the view asked for one; only the window system
        // exposes a part.)
        const FXEvent* event = static_cast<const FXEvent*>(ptr);
        const bool part = event != nullptr && !event->synthetic &&
                          (event->rect.x > 0 || event->rect.y > 0 || event->rect.w < getWidth() ||
                           event->rect.h < getHeight());
        if (part && restoreFrame()) {
            ++restores_;
            return 1;
        }
    }
    ++paints_;  // what is under the pointer may have changed
    // Set, each frame is told on standard error (how many a benchmark's
    // launch draws).
    static const bool logFrames = std::getenv("TAVREL_FRAMES") != nullptr;
    if (logFrames) std::fprintf(stderr, "frame %u %dx%d\n", paints_, getWidth(), getHeight());
    // A view that took more than half a second to draw (a million atoms
    // with their bonds) is drawn again under the busy cursor, with the
    // status line saying so.
    long handled = 0;
    auto draw = [&] {
        const auto start = std::chrono::steady_clock::now();
        keepSwappedFrame_ = true;
        handled = FXGLViewer::onPaint(sender, sel, ptr);
        keepSwappedFrame_ = false;
        lastPaintSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    if (lastPaintSeconds_ > SLOW_PAINT_SECONDS)
        runLongWork(this, "Drawing the view...", [&](WorkProgress&) {
            draw();
            return true;
        });
    else
        draw();
    return handled;
}

void SceneViewer::swapBuffers() {
    if (keepSwappedFrame_) {
        keptWidth_ = getWidth();
        keptHeight_ = getHeight();
        keptFrame_.resize(size_t(keptWidth_) * size_t(keptHeight_));
        GLint readBuffer = GL_BACK;
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        glReadBuffer(GL_BACK);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glReadPixels(0, 0, keptWidth_, keptHeight_, GL_RGBA, GL_UNSIGNED_BYTE, keptFrame_.data());
        glPopClientAttrib();
        glReadBuffer(GLenum(readBuffer));
        if (glGetError() != GL_NO_ERROR) keptWidth_ = keptHeight_ = 0;  // nothing kept
    }
    FXGLViewer::swapBuffers();
}

bool SceneViewer::restoreFrame() {
    if (keptWidth_ < 1 || keptWidth_ != getWidth() || keptHeight_ != getHeight() || !makeCurrent()) return false;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glViewport(0, 0, keptWidth_, keptHeight_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawBuffer(GL_BACK);
    glPixelZoom(1.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glWindowPos2i(0, 0);
    glDrawPixels(keptWidth_, keptHeight_, GL_RGBA, GL_UNSIGNED_BYTE, keptFrame_.data());
    glPopClientAttrib();
    glPopAttrib();
    const bool drawn = glGetError() == GL_NO_ERROR;
    FXGLViewer::swapBuffers();  // not kept again: it is the kept one
    makeNonCurrent();
    return drawn;
}

// The tip of the object under the resting pointer. The toolkit asks for it
// at every pass of its update cycle; it is picked again only after the
// pointer moved or the view was repainted.
long SceneViewer::onQueryTip(FXObject* sender, FXSelector sel, void* ptr) {
    if (FXWindow::onQueryTip(sender, sel, ptr)) return 1;
    if (!(flags & FLAG_TIP)) return 0;
    FXint x = 0, y = 0;
    FXuint state = 0;
    getCursorPosition(x, y, state);
    if (!lastTip_.valid || lastTip_.x != x || lastTip_.y != y || lastTip_.paints != paints_) {
        FXGLObject* hit = pick(x, y);
        lastTip_.text = hit != nullptr ? tipOf(*static_cast<ScenePick*>(hit)) : FXString();
        lastTip_ = {true, x, y, paints_, lastTip_.text};
    }
    const FXString& text = !lastTip_.text.empty() ? lastTip_.text : tip;
    if (text.empty()) return 0;
    sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), (void*)&text);
    return 1;
}
