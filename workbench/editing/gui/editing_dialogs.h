// The dialogs of the selection and geometry commands: select by plane and by
// type, set type, and shifted copies, moves and scaling of selected atoms.
// The modeless ones (plane, move) and the modal editing ones raise the
// document's editing flag while they exist and lower it in their hide.
#pragma once
#include <fx.h>

#include "editing/gui/choice_box.h"
#include "platform/gui/dialog_support.h"

class DocumentWindow;

// Editing dialogs raise `dialogActive` of their document when made and
// lower it when hidden.
class EditingDialog : public CheckedDialog {
    FXDECLARE_ABSTRACT(EditingDialog)
protected:
    EditingDialog() = default;
    EditingDialog(DocumentWindow* owner, const FX::FXString& title);

public:
    void hide() override;
    DocumentWindow* document() const { return owner_; }

protected:
    DocumentWindow* owner_ = nullptr;
};

class FXDialogSelPlane : public EditingDialog {
    FXDECLARE(FXDialogSelPlane)
protected:
    FXDialogSelPlane() = default;

public:
    enum { ID_SELECT = 95, ID_HELP = 96, ID_LAST };
    explicit FXDialogSelPlane(DocumentWindow* owner);
    void hide() override;
    long onCmdSelect(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    FX::FXTextField* fields[3] = {};

protected:
    std::vector<NumberField> numberFields() const override;
};

// A list box of names the user may also type into (Select type, Set type).
class FXDialogSelectType : public EditingDialog {
    FXDECLARE(FXDialogSelectType)
protected:
    FXDialogSelectType() = default;

public:
    enum { ID_HELP = 95, ID_LAST };
    // `helpPage` names the page Help opens.
    FXDialogSelectType(DocumentWindow* owner, const FX::FXString& title, const char* helpPage, int visibleItems);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    ChoiceBox* combo = nullptr;

private:
    const char* helpPage_ = "";
};

class FXDialogCopy : public EditingDialog {
    FXDECLARE(FXDialogCopy)
protected:
    FXDialogCopy() = default;

public:
    enum { ID_HELP = 95, ID_LAST };
    explicit FXDialogCopy(DocumentWindow* owner);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    FX::FXTextField* fields[4] = {};  // A, B, C, Rep

protected:
    std::vector<NumberField> numberFields() const override;
};

// Shared by the move and the scale dialog: three fields with a "same for
// all directions" check box.
class FXDialogMove : public EditingDialog {
    FXDECLARE(FXDialogMove)
protected:
    FXDialogMove() = default;

public:
    enum { ID_SAME = 62, ID_FIELD_X = 63, ID_HELP = 64, ID_MOVE = 65, ID_CLOSE_MOVE = 66, ID_LAST };
    explicit FXDialogMove(DocumentWindow* owner);
    void hide() override;
    long onCmdSame(FX::FXObject*, FX::FXSelector, void*);
    long onCmdFieldX(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMove(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCloseMove(FX::FXObject*, FX::FXSelector, void*);
    FX::FXTextField* fields[3] = {};
    FX::FXCheckButton* same = nullptr;

protected:
    std::vector<NumberField> numberFields() const override;
};

class FXDialogScaleVector : public EditingDialog {
    FXDECLARE(FXDialogScaleVector)
protected:
    FXDialogScaleVector() = default;

public:
    enum { ID_SAME = 62, ID_FIELD_X = 63, ID_HELP = 64, ID_LAST };
    explicit FXDialogScaleVector(DocumentWindow* owner);
    long onCmdSame(FX::FXObject*, FX::FXSelector, void*);
    long onCmdFieldX(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    FX::FXTextField* fields[3] = {};
    FX::FXCheckButton* same = nullptr;

protected:
    std::vector<NumberField> numberFields() const override;
};

// The values the copy and scale dialogs remember for the program's run.
struct CopyShift {
    double a = 1.0, b = 0, c = 0;
    int rep = 1;
};
struct ScaleFactors {
    double x = 1.0, y = 1.0, z = 1.0;
    unsigned char same = 1;
};
CopyShift& copyShift();
ScaleFactors& scaleFactors();
