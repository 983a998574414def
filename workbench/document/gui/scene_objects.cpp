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

namespace {

// The sides of a cylinder `across` pixels wide on the screen: all `slices`
// where facets would show, fewer where it is a few pixels across.
int cylinderSides(float across, int slices) {
    if (across >= 8.0f) return slices;
    return std::min(slices, across >= 4.0f ? 6 : 4);
}

// Corners gathered before they are handed to GL, so that the arrays of a
// large document stay a few megabytes.
constexpr size_t CORNERS_PER_DRAW = size_t(1) << 17;

}  // namespace

// One half as a unit cylinder's side (radius 1, z from 0 to 1, corner i at
// (sin, cos) of 2 pi i / sides, as the quadric draws it), scaled to the
// half, turned as GL turns it by the half's angle and axis, and moved to its
// atom.
void BondBatch::addHalf(const Bond& b, bool first, int sides, int stacks) {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // columns: where x, y and z go
    if (b.axisX != 0.0f || b.axisY != 0.0f) {
        const float degrees = first ? b.angle1 : b.angle2;
        const float norm = std::sqrt(b.axisX * b.axisX + b.axisY * b.axisY);
        const float x = (first ? b.axisX : -b.axisX) / norm, y = (first ? b.axisY : -b.axisY) / norm;
        const float radians = degrees * float(M_PI / 180.0), c = std::cos(radians), s = std::sin(radians);
        const float t = 1.0f - c;
        m[0][0] = x * x * t + c, m[0][1] = x * y * t, m[0][2] = -y * s;
        m[1][0] = x * y * t, m[1][1] = y * y * t + c, m[1][2] = x * s;
        m[2][0] = y * s, m[2][1] = -x * s, m[2][2] = c;
    } else if (first ? b.z1 > b.z2 : b.z2 > b.z1) {
        m[1][1] = m[2][2] = -1;  // half a turn about x: along -z
    }
    const float x0 = first ? b.x1 : b.x2, y0 = first ? b.y1 : b.y2, z0 = first ? b.z1 : b.z2;
    const Color color = first ? b.color1 : b.color2;
    const FXuint base = FXuint(corners_.size());
    if (circles_.size() <= size_t(sides)) circles_.resize(size_t(sides) + 1);
    std::vector<float>& circle = circles_[size_t(sides)];
    for (int i = int(circle.size()) / 2; i < sides; ++i) {
        const double angle = 2.0 * M_PI * i / sides;
        circle.insert(circle.end(), {float(std::sin(angle)), float(std::cos(angle))});
    }
    for (int j = 0; j <= stacks; ++j) {
        const float along = b.length * float(j) / float(stacks);
        for (int i = 0; i < sides; ++i) {
            const float sine = circle[size_t(2 * i)], cosine = circle[size_t(2 * i + 1)];
            const float nx = sine * m[0][0] + cosine * m[1][0], ny = sine * m[0][1] + cosine * m[1][1],
                        nz = sine * m[0][2] + cosine * m[1][2];
            corners_.push_back({x0 + b.radius * nx + along * m[2][0], y0 + b.radius * ny + along * m[2][1],
                                z0 + b.radius * nz + along * m[2][2], nx, ny, nz, color});
        }
    }
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < sides; ++i) {
            const FXuint a = base + FXuint(j * sides + i), next = base + FXuint(j * sides + (i + 1) % sides);
            const FXuint up = FXuint(sides);
            // wound as the quadric's strips, whose outside faces front for two-sided lighting
            triangles_.insert(triangles_.end(), {a, a + up, next, next, a + up, next + up});
        }
}

void BondBatch::drawCylinders() {
    if (triangles_.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Corner), &corners_[0].x);
    glNormalPointer(GL_FLOAT, sizeof(Corner), &corners_[0].nx);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Corner), &corners_[0].color);
    glDrawElements(GL_TRIANGLES, GLsizei(triangles_.size()), GL_UNSIGNED_INT, triangles_.data());
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    corners_.clear();
    triangles_.clear();
}

void BondBatch::draw(FXGLViewer* viewer) {
    if (bonds.empty() || viewer->doesTurbo()) return;
    SceneDrawing* scene = SceneDrawing::of(viewer);
    if (scene == nullptr || SceneDrawing::picking()) return;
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
        // Close to the eye (or behind it) a cylinder keeps all its sides.
        const int sides = perUnit > 0.0f ? cylinderSides(2.0f * b.radius * perUnit, slices) : slices;
        const int stacks = sides == slices ? slices : 1;  // lit alike along a thin one
        if (sides < slices) ++drawn.coarse;
        addHalf(b, true, sides, stacks);
        addHalf(b, false, sides, stacks);
        if (corners_.size() >= CORNERS_PER_DRAW) drawCylinders();
    }
    drawCylinders();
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
