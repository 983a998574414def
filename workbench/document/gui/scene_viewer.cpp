#include "document/gui/scene_viewer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "document/gui/scene_objects.h"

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

SceneViewer* SceneViewer::of(FXGLViewer* viewer) {
    return viewer != nullptr && viewer->isMemberOf(FXMETACLASS(SceneViewer)) ? static_cast<SceneViewer*>(viewer)
                                                                              : nullptr;
}

namespace {

// Compiles a quadric shape into a new display list; 0 when GL gives none.
template <typename Shape>
FXuint compileQuadric(Shape shape) {
    GLuint list = glGenLists(1);
    if (list == 0) return 0;
    GLUquadricObj* quadric = gluNewQuadric();
    gluQuadricDrawStyle(quadric, GLU_FILL);
    glNewList(list, GL_COMPILE);
    shape(quadric);
    glEndList();
    gluDeleteQuadric(quadric);
    return list;
}

// Mesa's software renderer crashes when a display list is called in
// selection mode (picks and tool tips of the view), so objects are drawn
// directly then.
bool picking() {
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    return mode == GL_SELECT;
}

}  // namespace

FXuint SceneViewer::sphereList(FXint slices, FXint stacks) {
    if (picking()) return 0;
    auto key = std::make_pair(slices, stacks);
    auto found = spheres_.find(key);
    if (found != spheres_.end()) return found->second;
    FXuint list = compileQuadric([&](GLUquadricObj* q) { gluSphere(q, 1.0, slices, stacks); });
    if (list != 0) spheres_[key] = list;
    return list;
}

FXuint SceneViewer::cylinderList(FXint slices, FXint stacks) {
    if (picking()) return 0;
    auto key = std::make_pair(slices, stacks);
    auto found = cylinders_.find(key);
    if (found != cylinders_.end()) return found->second;
    FXuint list = compileQuadric([&](GLUquadricObj* q) { gluCylinder(q, 1.0, 1.0, 1.0, slices, stacks); });
    if (list != 0) cylinders_[key] = list;
    return list;
}

FXuint SceneViewer::fontLists(FXFont* font) {
    auto found = fonts_.find(font);
    if (found != fonts_.end()) return found->second;
    if (font == nullptr) return 0;
    if (!font->id()) font->create();
    GLuint base = glGenLists(256);
    if (base == 0) return 0;
    glUseFXFont(font, 0, 256, int(base));
    fonts_[font] = base;
    return base;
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

bool SceneViewer::reaches(FXGLObject* object, const FXMetaClass* kind, const Rect& r, double& depth) const {
    double sx, sy, z;
    if (kind->isSubClassOf(FXMETACLASS(GLSphere))) {
        GLSphere* sphere = static_cast<GLSphere*>(object);
        const FXVec3f& c = sphere->getPosition();
        const double radius = sphere->getRadius();
        if (sphere->style == 1) {
            // Three crossing lines through the centre, as wide as the sphere.
            bool hit = false;
            for (int axis = 0; axis < 3; ++axis) {
                FXVec3f from = c, to = c;
                from[axis] -= FXfloat(radius);
                to[axis] += FXfloat(radius);
                double ax0, ay0, az0, bx0, by0, bz0, t;
                if (!project(from, ax0, ay0, az0) || !project(to, bx0, by0, bz0)) continue;
                const double reach = 0.5 * sphere->lineWidth;
                if (segmentToRect({ax0, ay0}, {bx0, by0}, r.x0, r.y0, r.x1, r.y1, t) > reach) continue;
                const double at = az0 + t * (bz0 - az0);
                if (!hit || at > depth) depth = at;
                hit = true;
            }
            return hit;
        }
        if (!project(c, sx, sy, z)) return false;
        if (sphere->style == 2) {
            if (distanceToRect({sx, sy}, r.x0, r.y0, r.x1, r.y1) > 0.5 * sphere->pointSize) return false;
            depth = z;
            return true;
        }
        if (distanceToRect({sx, sy}, r.x0, r.y0, r.x1, r.y1) > radius * pixelsPerUnit(z)) return false;
        depth = z + radius * std::max({double(scale.x), double(scale.y), double(scale.z)});
        return true;
    }
    if (kind->isSubClassOf(FXMETACLASS(GLBond))) {
        // A cylinder from the start atom's centre, half-way to the other atom.
        GLBond* bond = static_cast<GLBond*>(object);
        const FXVec3f start(bond->x1, bond->y1, bond->z1);
        FXVec3f along(bond->x2 - bond->x1, bond->y2 - bond->y1, bond->z2 - bond->z1);
        const double length = std::sqrt(double(along.x) * along.x + double(along.y) * along.y +
                                        double(along.z) * along.z);
        along = length > 0.0 ? along * FXfloat(bond->length / length) : FXVec3f(0, 0, bond->length);
        double ax0, ay0, az0, bx0, by0, bz0, t;
        if (!project(start, ax0, ay0, az0) || !project(start + along, bx0, by0, bz0)) return false;
        const double d = segmentToRect({ax0, ay0}, {bx0, by0}, r.x0, r.y0, r.x1, r.y1, t);
        const double at = az0 + t * (bz0 - az0);
        if (d > bond->radius * pixelsPerUnit(at)) return false;
        depth = at + bond->radius * std::max({double(scale.x), double(scale.y), double(scale.z)});
        return true;
    }
    return false;
}

// Every object below a node with its class (asked once per object: a
// million-atom scene has millions of them).
template <typename Visit>
void SceneViewer::forEachObject(FXGLObject* node, Visit&& visit) const {
    if (node == nullptr) return;
    const FXMetaClass* kind = node->getMetaClass();
    if (kind->isSubClassOf(FXMETACLASS(FXGLGroup))) {
        FXGLGroup* group = static_cast<FXGLGroup*>(node);
        for (FXint i = 0; i < group->no(); ++i) forEachObject(group->child(i), visit);
        return;
    }
    visit(node, kind);
}

FXGLObject* SceneViewer::pick(FXint x, FXint y) {
    if (scene == nullptr || maxhits <= 0) return nullptr;
    const Rect r{x - PICK_TOLERANCE, y - PICK_TOLERANCE, x + PICK_TOLERANCE, y + PICK_TOLERANCE};
    FXGLObject* nearest = nullptr;
    double nearestDepth = -std::numeric_limits<double>::infinity();
    forEachObject(scene, [&](FXGLObject* object, const FXMetaClass* kind) {
        double depth;
        if (reaches(object, kind, r, depth) && depth > nearestDepth) nearest = object, nearestDepth = depth;
    });
    return nearest;
}

FXGLObject** SceneViewer::select(FXint x, FXint y, FXint w, FXint h) {
    if (scene == nullptr || maxhits <= 0) return nullptr;
    const Rect r{double(x), double(y), double(x + std::max(w, 1) - 1), double(y + std::max(h, 1) - 1)};
    std::vector<FXGLObject*> found;
    forEachObject(scene, [&](FXGLObject* object, const FXMetaClass* kind) {
        double depth;
        if (reaches(object, kind, r, depth)) found.push_back(object);
    });
    if (found.empty()) return nullptr;
    FXGLObject** list = nullptr;
    if (!FXMALLOC(&list, FXGLObject*, found.size() + 1)) return nullptr;
    std::copy(found.begin(), found.end(), list);
    list[found.size()] = nullptr;
    return list;
}

long SceneViewer::onPaint(FXObject* sender, FXSelector sel, void* ptr) {
    ++paints_;  // what is under the pointer may have changed
    return FXGLViewer::onPaint(sender, sel, ptr);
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
        lastTip_.text = hit != nullptr && hit->isMemberOf(FXMETACLASS(FXGLShape))
                            ? static_cast<FXGLShape*>(hit)->getTipText()
                            : FXString();
        lastTip_ = {true, x, y, paints_, lastTip_.text};
    }
    const FXString& text = !lastTip_.text.empty() ? lastTip_.text : tip;
    if (text.empty()) return 0;
    sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), (void*)&text);
    return 1;
}
