#include "document/gui/scene_viewer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

using namespace FX;

FXIMPLEMENT(SceneViewer, FXGLViewer, nullptr, 0)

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
