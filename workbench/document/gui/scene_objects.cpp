#include "document/gui/scene_objects.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "document/gui/scene_drawing.h"
#include "document/scene.h"

using namespace FX;

FXIMPLEMENT(ScenePick, FXGLObject, nullptr, 0)
FXIMPLEMENT(AtomBatch, FXGLObject, nullptr, 0)
FXIMPLEMENT(BondBatch, FXGLObject, nullptr, 0)
FXIMPLEMENT(GLLine, FXGLLine, nullptr, 0)
FXIMPLEMENT(GLText, FXGLObject, nullptr, 0)

namespace {

void setColor(FXColor color) {
    glColor3f(FXREDVAL(color) / 255.0f, FXGREENVAL(color) / 255.0f, FXBLUEVAL(color) / 255.0f);
}

}  // namespace

// ---------------------------------------------------------------- Batches

namespace {

// Sizes on the screen, from the matrices GL draws with: pixels per unit of
// length at a point of the scene.
class ScreenScale {
public:
    ScreenScale() {
        glGetFloatv(GL_MODELVIEW_MATRIX, m_);
        glGetFloatv(GL_PROJECTION_MATRIX, p_);
        GLint viewport[4] = {0, 0, 1, 1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        float columns = 0;
        for (int c = 0; c < 3; ++c)
            columns = std::max(columns, std::sqrt(m_[4 * c] * m_[4 * c] + m_[4 * c + 1] * m_[4 * c + 1] +
                                                  m_[4 * c + 2] * m_[4 * c + 2]));
        halfHeight_ = 0.5f * float(viewport[3]) * p_[5] * columns;
    }
    // Pixels per unit at (x, y, z); 0 behind the eye.
    float at(float x, float y, float z) const {
        const float eyeZ = m_[2] * x + m_[6] * y + m_[10] * z + m_[14];
        const float w = p_[11] * eyeZ + p_[15];
        return w > 0.0f ? halfHeight_ / w : 0.0f;
    }

private:
    float m_[16], p_[16];
    float halfHeight_ = 0;
};

// Below this many pixels across, a sphere is a point and a bond a line; a
// bond shorter than that on the screen is hidden by its atoms' points.
constexpr float SMALL_PIXELS = 3.0f;

// The lighting the atoms and bonds are drawn with: the material's ambient
// and diffuse colour is each vertex's colour; specular white, shininess 50.
void beginLitColours() {
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_AUTO_NORMAL);
    glShadeModel(GL_SMOOTH);
    const GLfloat white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);
}

// Unlit coloured points or lines from an interleaved array of three floats
// and a colour per vertex (or from offsets into the bound buffer).
void drawUnlit(GLenum mode, const void* vertices, const void* colours, GLsizei stride, GLsizei count,
               const GLuint* indices, GLsizei indexCount, GLenum shading = GL_FLAT) {
    glDisable(GL_LIGHTING);
    glShadeModel(shading);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, vertices);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, colours);
    if (indices != nullptr)
        glDrawElements(mode, indexCount, GL_UNSIGNED_INT, indices);
    else
        glDrawArrays(mode, 0, count);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void AtomBatch::bounds(FXRangef& box) {
    if (spheres.empty()) {
        box = FXRangef(0, 0, 0, 0, 0, 0);  // as an empty group: the origin
        return;
    }
    box = FXRangef(FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX);
    for (const SceneSphere& s : spheres) {
        box.include(s.x - s.radius, s.y - s.radius, s.z - s.radius);
        box.include(s.x + s.radius, s.y + s.radius, s.z + s.radius);
    }
}

void AtomBatch::draw(FXGLViewer* viewer) {
    if (spheres.empty() || viewer->doesTurbo()) return;
    if (style == 0) {
        drawSpheres(viewer);
        return;
    }
    drawMarks();
}

// Points, or three crossing lines as wide as the sphere, in the atom's
// colour without lighting.
void AtomBatch::drawMarks() {
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_ENABLE_BIT);
    if (style == 2) {
        glPointSize(FXfloat(pointSize));
        drawUnlit(GL_POINTS, &spheres[0].x, &spheres[0].color, sizeof(SceneSphere), GLsizei(spheres.size()), nullptr,
                  0);
    } else {
        std::vector<SceneVertex> lines;
        lines.reserve(6 * spheres.size());
        for (const SceneSphere& s : spheres) {
            lines.push_back({s.x - s.radius, s.y, s.z, s.color});
            lines.push_back({s.x + s.radius, s.y, s.z, s.color});
            lines.push_back({s.x, s.y - s.radius, s.z, s.color});
            lines.push_back({s.x, s.y + s.radius, s.z, s.color});
            lines.push_back({s.x, s.y, s.z - s.radius, s.color});
            lines.push_back({s.x, s.y, s.z + s.radius, s.color});
        }
        glEnable(GL_LINE_SMOOTH);
        glLineWidth(FXfloat(lineWidth));
        drawUnlit(GL_LINES, &lines[0].x, &lines[0].color, sizeof(SceneVertex), GLsizei(lines.size()), nullptr, 0);
    }
    glPopAttrib();
}

void AtomBatch::drawSpheres(FXGLViewer* viewer) {
    SceneDrawing* scene = SceneDrawing::of(viewer);
    const FXuint program = scene != nullptr ? scene->spriteProgram() : 0;
    const float largestSprite = scene != nullptr ? scene->largestSprite() : 0.0f;
    points_.clear();
    sprites_.clear();
    solids_.clear();
    const ScreenScale screen;
    for (FXuint k = 0; k < spheres.size(); ++k) {
        const SceneSphere& s = spheres[k];
        const float across = 2.0f * s.radius * screen.at(s.x, s.y, s.z);
        if (across > 0.0f && across < SMALL_PIXELS)
            points_.push_back(k);
        else if (program != 0 && across > 0.0f && SceneDrawing::spriteSize(across) <= largestSprite)
            sprites_.push_back(k);
        else
            solids_.push_back(k);
    }
    drawn = {points_.size(), sprites_.size(), solids_.size()};
    beginLitColours();
    if (!sprites_.empty()) {
        scene->beginSprites(program);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(SceneSphere), &spheres[0].x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SceneSphere), &spheres[0].color);
        glTexCoordPointer(1, GL_FLOAT, sizeof(SceneSphere), &spheres[0].radius);
        if (sprites_.size() == spheres.size())
            glDrawArrays(GL_POINTS, 0, GLsizei(spheres.size()));
        else
            glDrawElements(GL_POINTS, GLsizei(sprites_.size()), GL_UNSIGNED_INT, sprites_.data());
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        scene->endSprites();
    }
    // One shared unit sphere per resolution, moved, scaled and coloured.
    const FXuint list = scene != nullptr && !solids_.empty() ? scene->sphereList(slices, slices) : 0;
    if (list != 0)
        for (FXuint k : solids_) {
            const SceneSphere& s = spheres[k];
            glColor4ubv(reinterpret_cast<const GLubyte*>(&s.color));
            glPushMatrix();
            glTranslatef(s.x, s.y, s.z);
            glScalef(s.radius, s.radius, s.radius);
            glCallList(list);
            glPopMatrix();
        }
    if (!points_.empty()) {
        glPointSize(2.0f);
        drawUnlit(GL_POINTS, &spheres[0].x, &spheres[0].color, sizeof(SceneSphere), GLsizei(spheres.size()),
                  points_.data(), GLsizei(points_.size()));
    }
    glPopAttrib();
}

void BondBatch::fill(const std::vector<SceneSphere>& spheres, const std::vector<SceneBond>& described) {
    bonds.clear();
    std::vector<SceneVertex>().swap(lines_);
    linesBuffered_ = false;
    bonds.reserve(described.size());
    for (const SceneBond& b : described) {
        if (size_t(b.atom1) >= spheres.size() || size_t(b.atom2) >= spheres.size()) continue;
        const SceneSphere &s1 = spheres[size_t(b.atom1)], &s2 = spheres[size_t(b.atom2)];
        const float bare = std::max(0.0f, 2.0f * b.length - s1.radius - s2.radius);
        Bond bond{s1.x, s1.y, s1.z, s2.x, s2.y, s2.z, b.length, b.radius, bare, 0, 0, 0, 0, b.color1, b.color2,
                  b.atom1, b.atom2};
        const BondRotation first = bondRotation(s1.x, s1.y, s1.z, s2.x, s2.y, s2.z);
        const BondRotation second = bondRotation(s2.x, s2.y, s2.z, s1.x, s1.y, s1.z);
        if (s1.x != s2.x || s1.y != s2.y) {
            bond.angle1 = float(first.angle);
            bond.angle2 = float(second.angle);
            bond.axisX = float(first.axis[0]);
            bond.axisY = float(first.axis[1]);
        }
        bonds.push_back(bond);
    }
}

// The thin bonds of the frame as lines. Where GL has buffer objects the
// lines of all bonds are handed to it once, not on every frame.
void BondBatch::drawThin(SceneDrawing* scene) {
    const bool buffered = scene != nullptr && scene->hasBufferObjects();
    if (lines_.empty() && !(buffered && linesBuffered_)) {
        lines_.reserve(2 * bonds.size());
        for (const Bond& b : bonds) {
            lines_.push_back({b.x1, b.y1, b.z1, b.color1});
            lines_.push_back({b.x2, b.y2, b.z2, b.color2});
        }
    }
    const void* vertices = lines_.data();
    const void* colours = lines_.empty() ? nullptr : &lines_[0].color;
    if (buffered) {
        if (lineBuffer_ == 0) glGenBuffers(1, &lineBuffer_);
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
        if (!linesBuffered_) {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(lines_.size() * sizeof(SceneVertex)), lines_.data(),
                         GL_STATIC_DRAW);
            linesBuffered_ = true;
            std::vector<SceneVertex>().swap(lines_);
        }
        vertices = nullptr;  // offsets into the buffer
        colours = reinterpret_cast<const void*>(offsetof(SceneVertex, color));
    }
    glLineWidth(1.0f);
    const GLsizei count = GLsizei(2 * bonds.size());
    const bool all = thin_.size() == size_t(count);
    drawUnlit(GL_LINES, vertices, colours, sizeof(SceneVertex), count, all ? nullptr : thin_.data(),
              GLsizei(thin_.size()), GL_SMOOTH);
    if (buffered) glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Each half's box is that of its cylinder standing upright at its atom, as
// the view is fitted to it.
void BondBatch::bounds(FXRangef& box) {
    if (bonds.empty()) {
        box = FXRangef(0, 0, 0, 0, 0, 0);
        return;
    }
    box = FXRangef(FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX);
    for (const Bond& b : bonds)
        for (const FXVec3f& start : {FXVec3f(b.x1, b.y1, b.z1), FXVec3f(b.x2, b.y2, b.z2)}) {
            box.include(start.x - b.radius, start.y, start.z - b.radius);
            box.include(start.x + b.radius, start.y + b.length, start.z + b.radius);
        }
}

void BondBatch::draw(FXGLViewer* viewer) {
    if (bonds.empty() || viewer->doesTurbo()) return;
    SceneDrawing* scene = SceneDrawing::of(viewer);
    const FXuint list = scene != nullptr ? scene->cylinderList(slices, slices) : 0;
    if (list == 0) return;
    const ScreenScale screen;
    thin_.clear();
    drawn = {};
    beginLitColours();
    for (FXuint k = 0; k < bonds.size(); ++k) {
        const Bond& b = bonds[k];
        const float perUnit = screen.at(0.5f * (b.x1 + b.x2), 0.5f * (b.y1 + b.y2), 0.5f * (b.z1 + b.z2));
        if (perUnit > 0.0f && 2.0f * b.length * perUnit < SMALL_PIXELS) {
            ++drawn.hidden;
            continue;
        }
        if (perUnit > 0.0f && 2.0f * b.radius * perUnit < 1.5f) {
            if (b.bare * perUnit < SMALL_PIXELS) {
                ++drawn.hidden;
                continue;
            }
            thin_.push_back(2 * k);
            thin_.push_back(2 * k + 1);
            ++drawn.lines;
            continue;
        }
        ++drawn.cylinders;
        const bool turned = b.axisX != 0.0f || b.axisY != 0.0f;
        for (int half = 0; half < 2; ++half) {
            const bool first = half == 0;
            glColor4ubv(reinterpret_cast<const GLubyte*>(first ? &b.color1 : &b.color2));
            glPushMatrix();
            if (first)
                glTranslatef(b.x1, b.y1, b.z1);
            else
                glTranslatef(b.x2, b.y2, b.z2);
            if (turned)
                glRotatef(first ? b.angle1 : b.angle2, first ? b.axisX : -b.axisX, first ? b.axisY : -b.axisY, 0.0f);
            else if (first ? b.z1 > b.z2 : b.z2 > b.z1)
                glRotatef(180.0f, 1.0f, 0.0f, 0.0f);  // along -z
            glScalef(b.radius, b.radius, b.length);
            glCallList(list);
            glPopMatrix();
        }
    }
    if (!thin_.empty()) drawThin(scene);
    glPopAttrib();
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
    SceneDrawing* scene = SceneDrawing::of(viewer);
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
