// The objects of a document's 3-D view: an atom sphere with its display
// style, one half of a bond as a cylinder, a coloured line and a text label.
// Each is registered with the toolkit's meta-classes; their message maps are
// empty, so every message goes to the toolkit base class.
#pragma once
#include <fx.h>
#include <fx3d.h>

class GLSphere : public FX::FXGLSphere {
    FXDECLARE(GLSphere)
protected:
    virtual void drawshape(FX::FXGLViewer* viewer) override;

public:
    GLSphere();
    GLSphere(FX::FXfloat x, FX::FXfloat y, FX::FXfloat z, FX::FXfloat radius);
    GLSphere(FX::FXfloat x, FX::FXfloat y, FX::FXfloat z, FX::FXfloat radius, const FX::FXMaterial& material);
    virtual ~GLSphere() override;

    virtual FX::FXbool canDrag() const override { return FALSE; }

    void setStyle(FX::FXint style) { this->style = style; }
    // Moves the centre; nothing else changes.
    void setPosition(FX::FXfloat x, FX::FXfloat y, FX::FXfloat z) { position = FX::FXVec3f(x, y, z); }
    const FX::FXVec3f& getPosition() const { return position; }

    FX::FXMaterial materialCopy;
    FX::FXint style = 0;  // 0 sphere, 1 three crossing lines, 2 point
    FX::FXint lineWidth = 1;
    FX::FXint pointSize = 1;
    FX::FXint atomIndex = -1;
};

class GLBond : public FX::FXGLShape {
    FXDECLARE(GLBond)
protected:
    virtual void drawshape(FX::FXGLViewer* viewer) override;

public:
    GLBond();
    GLBond(const GLBond& other);
    GLBond(FX::FXint atom1, FX::FXint atom2, FX::FXfloat x1, FX::FXfloat y1, FX::FXfloat z1, FX::FXfloat x2,
           FX::FXfloat y2, FX::FXfloat z2, FX::FXfloat length, FX::FXfloat radius);
    GLBond(FX::FXint atom1, FX::FXint atom2, FX::FXfloat x1, FX::FXfloat y1, FX::FXfloat z1, FX::FXfloat x2,
           FX::FXfloat y2, FX::FXfloat z2, FX::FXfloat length, FX::FXfloat radius, const FX::FXMaterial& material);
    virtual ~GLBond() override;

    virtual FX::FXGLObject* copy() override;
    virtual FX::FXbool canDrag() const override { return FALSE; }
    virtual void save(FX::FXStream& store) const override;
    virtual void load(FX::FXStream& store) override;

    FX::FXfloat length = 1;  // height of the cylinder: half the bond
    FX::FXfloat radius = 1;
    FX::FXint atom1 = -1, atom2 = -1;  // the atom this half starts at and the one it points to
    FX::FXint slices = 20, stacks = 20;
    FX::FXfloat x1 = 0, y1 = 0, z1 = 0;
    FX::FXfloat x2 = 0, y2 = 0, z2 = 0;
};

class GLLine : public FX::FXGLLine {
    FXDECLARE(GLLine)
public:
    GLLine();
    GLLine(const GLLine& other);
    GLLine(FX::FXfloat x1, FX::FXfloat y1, FX::FXfloat z1, FX::FXfloat x2, FX::FXfloat y2, FX::FXfloat z2);
    virtual ~GLLine() override;

    virtual void draw(FX::FXGLViewer* viewer) override;

    FX::FXfloat width = 1;
    FX::FXColor color = FXRGB(255, 0, 0);
};

class GLText : public FX::FXGLObject {
    FXDECLARE(GLText)
public:
    GLText();
    GLText(FX::FXFont* font, const FX::FXString& text, FX::FXColor color, FX::FXfloat x, FX::FXfloat y,
           FX::FXfloat z);
    virtual ~GLText() override;

    void set(FX::FXFont* font, const FX::FXString& text, FX::FXColor color, FX::FXfloat x, FX::FXfloat y,
             FX::FXfloat z);

    virtual void bounds(FX::FXRangef& box) override;
    virtual void draw(FX::FXGLViewer* viewer) override;
    virtual void hit(FX::FXGLViewer* viewer) override;

    FX::FXFont* font = nullptr;  // not owned
    FX::FXfloat x = 0, y = 0, z = 0;
    FX::FXString text;
    FX::FXColor color = 0;

private:
    void drawText(FX::FXGLViewer* viewer);
};
