// The PDB export options: which of the four kinds of PDB file to write.
#pragma once
#include <fox-1.6/fx.h>

#include <optional>
#include <string>

struct SessionSettings;

class ExportPdbDialog : public FX::FXDialogBox {
    FXDECLARE(ExportPdbDialog)

public:
    enum {
        ID_KIND_0 = FX::FXDialogBox::ID_LAST,
        ID_KIND_1,
        ID_KIND_2,
        ID_KIND_3,
        ID_HELP,
        ID_LAST
    };

    // `session` names the program folder of the help page; may be null.
    ExportPdbDialog(FX::FXWindow* owner, const SessionSettings* session);

    // The chosen kind (PdbExportKind), 0 when the dialog is made.
    int kind = 0;

    long onCmdKind(FX::FXObject*, FX::FXSelector, void*);
    long onUpdKind(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXRadioButton* kindButton(int k) const { return kindButtons_[k]; }

protected:
    ExportPdbDialog() = default;

private:
    FX::FXRadioButton* kindButtons_[4] = {};
    const SessionSettings* session_ = nullptr;
};

// Runs the dialog modally under the mouse cursor: the kind, or nullopt on Cancel.
std::optional<int> runExportPdbDialog(FX::FXWindow* owner, const SessionSettings* session);

// The toolkit's integer input dialog for the readers' questions.
std::optional<int> askIntegerWithToolkit(FX::FXWindow* owner, const std::string& title, const std::string& text,
                                         int low, int high, int initial);
