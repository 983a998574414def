// What the objects of a 3-D view ask of the viewer they are drawn into:
// shared display lists, the sphere sprite shader and what its GL can do.
// The document's viewer provides them; the objects know the viewer only
// through this interface, so they can be drawn by any toolkit viewer (one
// without these services gets tessellated shapes or nothing).
#pragma once
#include <fx.h>
#include <fx3d.h>

class SceneDrawing {
public:
    // The services of the viewer an object draws into; null when it has none.
    static SceneDrawing* of(FX::FXGLViewer* viewer) { return dynamic_cast<SceneDrawing*>(viewer); }

    // Display lists of a unit sphere (radius 1) and a unit cylinder (radius
    // 1, from z = 0 to z = 1) of the given subdivision, and the 256 character
    // lists of a font (the first list is the character code 0). Only valid
    // while drawing, with the viewer's context current.
    virtual FX::FXuint sphereList(FX::FXint slices, FX::FXint stacks) = 0;
    virtual FX::FXuint cylinderList(FX::FXint slices, FX::FXint stacks) = 0;
    virtual FX::FXuint fontLists(FX::FXFont* font) = 0;

    // The program that draws sphere sprites (a point per atom, shaded as a
    // sphere), or 0 where GL has no shaders or they are switched off.
    virtual FX::FXuint spriteProgram() = 0;
    // The widest sprite GL draws, in pixels, and the sprite a sphere of
    // `across` pixels needs (a margin for the perspective).
    virtual float largestSprite() const = 0;
    static float spriteSize(float across) { return 1.15f * across + 2.0f; }
    virtual void beginSprites(FX::FXuint program) = 0;
    virtual void endSprites() = 0;
    // Whether GL keeps vertex arrays in buffer objects (GL 1.5 and later).
    virtual bool hasBufferObjects() const = 0;

protected:
    ~SceneDrawing() = default;
};
