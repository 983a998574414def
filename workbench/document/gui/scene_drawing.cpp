#include "document/gui/scene_drawing.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace FX;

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

}  // namespace

// Mesa's software renderer crashes when a display list is called in
// selection mode (picks and tool tips of the view), so objects are drawn
// directly then.
bool SceneDrawing::picking() {
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    return mode == GL_SELECT;
}

FXuint SceneDrawing::sphereList(FXint slices, FXint stacks) {
    if (picking()) return 0;
    auto key = std::make_pair(slices, stacks);
    auto found = spheres_.find(key);
    if (found != spheres_.end()) return found->second;
    FXuint list = compileQuadric([&](GLUquadricObj* q) { gluSphere(q, 1.0, slices, stacks); });
    if (list != 0) spheres_[key] = list;
    return list;
}

FXuint SceneDrawing::fontLists(FXFont* font) {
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

// ---------------------------------------------------------------- Sprites

namespace {

// A point per atom, as large as the sphere on the screen; each pixel casts a
// ray onto the sphere, is lit as the fixed pipeline lights a vertex (one
// light, the atom's colour as ambient and diffuse material) and writes the
// depth of the sphere's surface, so spheres and bonds cut each other as
// tessellated ones do.
const char* const SPRITE_VERTEX = R"(
#version 110
uniform vec4 viewport;
uniform float modelScale;
varying vec3 centre;
varying float radius;
void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    centre = eye.xyz / eye.w;
    radius = gl_MultiTexCoord0.x * modelScale;
    gl_FrontColor = gl_Color;
    gl_Position = gl_ProjectionMatrix * eye;
    float across = 2.0 * radius * gl_ProjectionMatrix[1][1] * 0.5 * viewport.w / gl_Position.w;
    gl_PointSize = 1.15 * across + 2.0;
}
)";

const char* const SPRITE_FRAGMENT = R"(
#version 110
uniform vec4 viewport;
uniform bool localViewer;
varying vec3 centre;
varying float radius;
void main() {
    vec2 ndc = (gl_FragCoord.xy - viewport.xy) / viewport.zw * 2.0 - 1.0;
    vec4 near = gl_ProjectionMatrixInverse * vec4(ndc, -1.0, 1.0);
    vec4 far = gl_ProjectionMatrixInverse * vec4(ndc, 1.0, 1.0);
    vec3 from = near.xyz / near.w;
    vec3 ray = normalize(far.xyz / far.w - from);
    vec3 offset = from - centre;
    float b = dot(offset, ray);
    float c = dot(offset, offset) - radius * radius;
    float d = b * b - c;
    if (d < 0.0) discard;
    vec3 surface = from + (-b - sqrt(d)) * ray;
    vec3 normal = (surface - centre) / radius;
    vec4 light = gl_LightSource[0].position;
    vec3 toLight = normalize(light.w == 0.0 ? light.xyz : light.xyz - surface);
    float diffuse = max(dot(normal, toLight), 0.0);
    vec4 colour = gl_FrontMaterial.emission + gl_LightModel.ambient * gl_Color +
                  gl_LightSource[0].ambient * gl_Color + diffuse * gl_LightSource[0].diffuse * gl_Color;
    if (diffuse > 0.0) {
        vec3 toEye = localViewer ? normalize(-surface) : vec3(0.0, 0.0, 1.0);
        float highlight = max(dot(normal, normalize(toLight + toEye)), 0.0);
        colour += pow(highlight, gl_FrontMaterial.shininess) * gl_FrontMaterial.specular * gl_LightSource[0].specular;
    }
    gl_FragColor = vec4(clamp(colour.rgb, 0.0, 1.0), gl_Color.a);
    vec4 clip = gl_ProjectionMatrix * vec4(surface, 1.0);
    gl_FragDepth = 0.5 * (gl_DepthRange.diff * clip.z / clip.w + gl_DepthRange.near + gl_DepthRange.far);
}
)";

GLuint compileShader(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    if (shader == 0) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The version of GL, times ten (GL 2.1: 21).
int glVersion() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) return 0;
    const char* dot = std::strchr(version, '.');
    return 10 * std::atoi(version) + (dot != nullptr ? std::atoi(dot + 1) % 10 : 0);
}

}  // namespace

FXuint SceneDrawing::spriteProgram() {
    if (!spritesAllowed_ || picking()) return 0;
    if (spritesTried_) return spriteProgram_;
    spritesTried_ = true;
    if (glVersion() < 20) return 0;  // shaders are core from GL 2.0
    GLfloat range[2] = {0, 0};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    GLuint vertex = compileShader(GL_VERTEX_SHADER, SPRITE_VERTEX);
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, SPRITE_FRAGMENT);
    GLuint program = vertex != 0 && fragment != 0 ? glCreateProgram() : 0;
    if (program != 0) {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex != 0) glDeleteShader(vertex);  // kept while attached
    if (fragment != 0) glDeleteShader(fragment);
    while (glGetError() != GL_NO_ERROR) {
    }
    spriteProgram_ = program;
    largestSprite_ = range[1];
    return spriteProgram_;
}

void SceneDrawing::beginSprites(FXuint program) {
    glUseProgram(program);
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    float modelScale = 0;
    for (int c = 0; c < 3; ++c)
        modelScale = std::max(modelScale, std::sqrt(modelview[4 * c] * modelview[4 * c] +
                                                    modelview[4 * c + 1] * modelview[4 * c + 1] +
                                                    modelview[4 * c + 2] * modelview[4 * c + 2]));
    GLboolean localViewer = GL_FALSE;
    glGetBooleanv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    glUniform4f(glGetUniformLocation(program, "viewport"), GLfloat(viewport[0]), GLfloat(viewport[1]),
                GLfloat(viewport[2]), GLfloat(viewport[3]));
    glUniform1f(glGetUniformLocation(program, "modelScale"), modelScale);
    glUniform1i(glGetUniformLocation(program, "localViewer"), localViewer == GL_TRUE ? 1 : 0);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glEnable(GL_POINT_SPRITE);
}

bool SceneDrawing::hasBufferObjects() const { return glVersion() >= 15; }

void SceneDrawing::endSprites() {
    glDisable(GL_POINT_SPRITE);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glUseProgram(0);
}
