// What the objects of a 3-D view need from the viewer they are drawn into:
// one display list per sphere resolution and per label font,
// and the sphere sprite shader, made once in the viewer's own context and
// reused on every frame. The document's viewer is one (it derives from this
// class); an object drawn by any other toolkit viewer gets none of them and
// draws tessellated shapes or nothing.
#pragma once
#include <fx.h>
#include <fx3d.h>

#include <map>
#include <utility>

class SceneDrawing {
public:
    // The services of the viewer an object draws into; null when it has none.
    static SceneDrawing* of(FX::FXGLViewer* viewer) { return dynamic_cast<SceneDrawing*>(viewer); }

    // The display list of a unit sphere (radius 1) of the given subdivision,
    // and the 256 character lists of a font (the first list is the character
    // code 0). Only valid while drawing, with the viewer's context current.
    FX::FXuint sphereList(FX::FXint slices, FX::FXint stacks);
    FX::FXuint fontLists(FX::FXFont* font);
    // Whether GL draws for its selection mode (picks and tool tips of the
    // toolkit), where the batches draw nothing: picks go by geometry.
    static bool picking();

    // The program that draws sphere sprites (a point per atom, shaded as a
    // sphere), or 0 where GL has no shaders or they are switched off.
    FX::FXuint spriteProgram();
    void setSpritesAllowed(bool allowed) { spritesAllowed_ = allowed; }
    // The widest sprite GL draws, in pixels, and the sprite a sphere of
    // `across` pixels needs (a margin for the perspective).
    float largestSprite() const { return largestSprite_; }
    static float spriteSize(float across) { return 1.15f * across + 2.0f; }
    void beginSprites(FX::FXuint program);
    void endSprites();
    // Whether GL keeps vertex arrays in buffer objects (GL 1.5 and later).
    bool hasBufferObjects() const;

protected:
    SceneDrawing() = default;
    ~SceneDrawing() = default;

private:
    std::map<std::pair<FX::FXint, FX::FXint>, FX::FXuint> spheres_;
    std::map<const FX::FXFont*, FX::FXuint> fonts_;
    FX::FXuint spriteProgram_ = 0;
    bool spritesTried_ = false, spritesAllowed_ = true;
    float largestSprite_ = 0;
};
