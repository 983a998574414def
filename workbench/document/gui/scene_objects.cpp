#include "document/gui/scene_objects.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "document/gui/scene_viewer.h"
#include "document/scene.h"

using namespace FX;

FXIMPLEMENT(GLSphere, FXGLSphere, nullptr, 0)
FXIMPLEMENT(GLBond, FXGLShape, nullptr, 0)
FXIMPLEMENT(GLLine, FXGLLine, nullptr, 0)
FXIMPLEMENT(GLText, FXGLObject, nullptr, 0)

namespace {

void setColor(FXColor color) {
    glColor3f(FXREDVAL(color) / 255.0f, FXGREENVAL(color) / 255.0f, FXBLUEVAL(color) / 255.0f);
}

}  // namespace

// ---------------------------------------------------------------- GLSphere

GLSphere::GLSphere() {}

GLSphere::GLSphere(FXfloat x, FXfloat y, FXfloat z, FXfloat radius) : FXGLSphere(x, y, z, radius) {
    getMaterial(0, materialCopy);
}

GLSphere::GLSphere(FXfloat x, FXfloat y, FXfloat z, FXfloat radius, const FXMaterial& material)
    : FXGLSphere(x, y, z, radius, material), materialCopy(material) {}

GLSphere::~GLSphere() {}

void GLSphere::drawshape(FXGLViewer* viewer) {
    if (style == 1 || style == 2) {
        FXMaterial front;
        getMaterial(0, front);
        glDisable(GL_LIGHTING);
        glShadeModel(GL_FLAT);
        glColor3f(front.diffuse[0], front.diffuse[1], front.diffuse[2]);
        FXVec3f c = range.center();
        if (style == 1) {
            glEnable(GL_LINE_SMOOTH);
            glLineWidth(FXfloat(lineWidth));
            glBegin(GL_LINES);
            glVertex3f(range.lower.x, c.y, c.z);
            glVertex3f(range.upper.x, c.y, c.z);
            glVertex3f(c.x, range.lower.y, c.z);
            glVertex3f(c.x, range.upper.y, c.z);
            glVertex3f(c.x, c.y, range.lower.z);
            glVertex3f(c.x, c.y, range.upper.z);
            glEnd();
        } else {
            glPointSize(FXfloat(pointSize));
            glBegin(GL_POINTS);
            glVertex3f(c.x, c.y, c.z);
            glEnd();
        }
        return;
    }
    // One shared unit sphere per resolution, scaled; normals are renormalised.
    SceneViewer* scene = SceneViewer::of(viewer);
    FXuint list = scene != nullptr ? scene->sphereList(slices, stacks) : 0;
    if (list == 0) {
        FXGLSphere::drawshape(viewer);
        return;
    }
    glPushMatrix();
    glScalef(radius, radius, radius);
    glEnable(GL_NORMALIZE);
    glCallList(list);
    glDisable(GL_NORMALIZE);
    glPopMatrix();
}

// ---------------------------------------------------------------- GLBond

GLBond::GLBond() : FXGLShape(0, 0, 0, SHADING_SMOOTH | STYLE_SURFACE) {
    range = FXRangef(-1, 1, 0, 1, -1, 1);
}

GLBond::GLBond(const GLBond& other) : FXGLShape(other), length(other.length), radius(other.radius) {}

GLBond::GLBond(FXint atom1, FXint atom2, FXfloat x1, FXfloat y1, FXfloat z1, FXfloat x2, FXfloat y2, FXfloat z2,
               FXfloat length, FXfloat radius)
    : FXGLShape(x1, y1, z1, SHADING_SMOOTH | STYLE_SURFACE), length(length), radius(radius), atom1(atom1),
      atom2(atom2), x1(x1), y1(y1), z1(z1), x2(x2), y2(y2), z2(z2) {
    range = FXRangef(-radius, radius, 0, length, -radius, radius);
}

GLBond::GLBond(FXint atom1, FXint atom2, FXfloat x1, FXfloat y1, FXfloat z1, FXfloat x2, FXfloat y2, FXfloat z2,
               FXfloat length, FXfloat radius, const FXMaterial& material)
    : FXGLShape(x1, y1, z1, SHADING_SMOOTH | STYLE_SURFACE, material, material), length(length), radius(radius),
      atom1(atom1), atom2(atom2), x1(x1), y1(y1), z1(z1), x2(x2), y2(y2), z2(z2) {
    range = FXRangef(-radius, radius, 0, length, -radius, radius);
}

GLBond::~GLBond() {}

FXGLObject* GLBond::copy() { return new GLBond(*this); }

void GLBond::save(FXStream& store) const {
    FXGLShape::save(store);
    store << length << radius;
}

void GLBond::load(FXStream& store) {
    FXGLShape::load(store);
    store >> length >> radius;
}

void GLBond::drawshape(FXGLViewer* viewer) {
    glPushMatrix();
    BondRotation turn = bondRotation(x1, y1, z1, x2, y2, z2);
    if (turn.rotate) glRotated(turn.angle, turn.axis[0], turn.axis[1], turn.axis[2]);
    SceneViewer* scene = SceneViewer::of(viewer);
    FXuint list = scene != nullptr ? scene->cylinderList(slices, stacks) : 0;
    if (list != 0) {
        glScalef(radius, radius, length);
        glEnable(GL_NORMALIZE);
        glCallList(list);
        glDisable(GL_NORMALIZE);
    } else {
        GLUquadricObj* quadric = gluNewQuadric();
        gluQuadricDrawStyle(quadric, GLU_FILL);
        gluCylinder(quadric, radius, radius, length, slices, stacks);
        gluDeleteQuadric(quadric);
    }
    glPopMatrix();
}

// ---------------------------------------------------------------- GLLine

GLLine::GLLine() {}

GLLine::GLLine(const GLLine& other) : FXGLLine(other), width(other.width), color(other.color) {}

GLLine::GLLine(FXfloat x1, FXfloat y1, FXfloat z1, FXfloat x2, FXfloat y2, FXfloat z2)
    : FXGLLine(x1, y1, z1, x2, y2, z2) {}

GLLine::~GLLine() {}

void GLLine::draw(FXGLViewer*) {
    glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    setColor(color);
    glLineWidth(width);
    glEnable(GL_LINE_SMOOTH);
    glBegin(GL_LINES);
    glVertex3f(fm.pos.x, fm.pos.y, fm.pos.z);
    glVertex3f(to.pos.x, to.pos.y, to.pos.z);
    glEnd();
    glPopAttrib();
}

// ---------------------------------------------------------------- GLText

GLText::GLText() {}

GLText::GLText(FXFont* font, const FXString& text, FXColor color, FXfloat x, FXfloat y, FXfloat z)
    : font(font), x(x), y(y), z(z), text(text), color(color) {}

GLText::~GLText() {}

void GLText::set(FXFont* font, const FXString& text, FXColor color, FXfloat x, FXfloat y, FXfloat z) {
    this->font = font;
    this->text = text;
    this->color = color;
    this->x = x;
    this->y = y;
    this->z = z;
}

void GLText::bounds(FXRangef& box) { box = FXRangef(0, 0.5f, 0, 0.5f, 0, 0.5f); }

// Every character of the label is drawn, through one list per character
// code made once per font in the viewer.
void GLText::drawText(FXGLViewer* viewer) {
    SceneViewer* scene = SceneViewer::of(viewer);
    if (scene == nullptr || font == nullptr || text.empty()) return;
    FXuint base = scene->fontLists(font);
    if (base == 0) return;
    glRasterPos3f(x, y, z);
    glListBase(base);
    glCallLists(text.length(), GL_UNSIGNED_BYTE, text.text());
}

void GLText::draw(FXGLViewer* viewer) {
    glPushAttrib(GL_CURRENT_BIT | GL_LIST_BIT | GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    setColor(color);
    drawText(viewer);
    glPopAttrib();
}

void GLText::hit(FXGLViewer* viewer) {
    glPushAttrib(GL_LIST_BIT);
    drawText(viewer);
    glPopAttrib();
}
