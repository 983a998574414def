// The dialogs of the selection and geometry commands: select by plane and by
// type, set type, and shifted copies, moves and scaling of selected atoms.
// The modeless ones (plane, move) and the modal editing ones raise the
// document's editing flag while they exist and lower it in their hide.
#pragma once
#include <fx.h>

#include "platform/gui/choice_box.h"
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
    // Opens a page of the program's help through the document window.
    void openHelpPage(const std::string& page) const;

protected:
    DocumentWindow* owner_ = nullptr;
};

class SelectPlaneDialog : public EditingDialog {
    FXDECLARE(SelectPlaneDialog)
protected:
    SelectPlaneDialog() = default;

public:
    enum { ID_SELECT = FX::FXDialogBox::ID_LAST, ID_HELP, ID_LAST };
    explicit SelectPlaneDialog(DocumentWindow* owner);
    void hide() override;
    long onCmdSelect(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    FX::FXTextField* fields[3] = {};

protected:
    std::vector<NumberField> numberFields() const override;
};

// A list box of names the user may also type into (Select type, Set type).
class SelectTypeDialog : public EditingDialog {
    FXDECLARE(SelectTypeDialog)
protected:
    SelectTypeDialog() = default;

public:
    enum { ID_HELP = FX::FXDialogBox::ID_LAST, ID_LAST };
    // `helpPage` names the page Help opens.
    SelectTypeDialog(DocumentWindow* owner, const FX::FXString& title, const char* helpPage, int visibleItems);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    ChoiceBox* combo = nullptr;

private:
    const char* helpPage_ = "";
};

class CopyAtomsDialog : public EditingDialog {
    FXDECLARE(CopyAtomsDialog)
protected:
    CopyAtomsDialog() = default;

public:
    enum { ID_HELP = FX::FXDialogBox::ID_LAST, ID_LAST };
    explicit CopyAtomsDialog(DocumentWindow* owner);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    FX::FXTextField* fields[4] = {};  // A, B, C, Rep

protected:
    std::vector<NumberField> numberFields() const override;
};

// Shared by the move and the scale dialog: three fields with a "same for
// all directions" check box.
class MoveAtomsDialog : public EditingDialog {
    FXDECLARE(MoveAtomsDialog)
protected:
    MoveAtomsDialog() = default;

public:
    enum { ID_SAME = FX::FXDialogBox::ID_LAST, ID_FIELD_X, ID_HELP, ID_MOVE, ID_CLOSE_MOVE, ID_LAST };
    explicit MoveAtomsDialog(DocumentWindow* owner);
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

class ScaleAtomsDialog : public EditingDialog {
    FXDECLARE(ScaleAtomsDialog)
protected:
    ScaleAtomsDialog() = default;

public:
    enum { ID_SAME = FX::FXDialogBox::ID_LAST, ID_FIELD_X, ID_HELP, ID_LAST };
    explicit ScaleAtomsDialog(DocumentWindow* owner);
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

// Of a position's three fields, the one holding the number farthest from 0:
// where a position refused for its distance went wrong.
int farthestField(FX::FXTextField* const (&fields)[3]);
