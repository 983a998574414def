// The drop-down list of the dialogs' long choices (elements, potentials,
// pairs of types): it shows up to ROWS entries at once, letters typed on the
// closed list jump to the first entry that starts with them ("S", "i"
// reaches "Si"), and Escape closes the open list without closing the
// dialog, as desktop lists do.
#pragma once
#include <fx.h>

#include <string>

class ChoiceBox : public FX::FXComboBox {
    FXDECLARE(ChoiceBox)
protected:
    ChoiceBox() = default;

public:
    static constexpr int ROWS = 15;
    enum { ID_LOOKUP_RESET = FX::FXComboBox::ID_LAST, ID_LAST };

    ChoiceBox(FX::FXComposite* parent, FX::FXint columns, FX::FXObject* target = nullptr, FX::FXSelector selector = 0,
              FX::FXuint options = FX::COMBOBOX_STATIC | FX::FRAME_SUNKEN | FX::FRAME_THICK);
    ~ChoiceBox() override;

    // Shows as many rows as there are entries, at most ROWS.
    void showRows();

    long onKeyPress(FX::FXObject*, FX::FXSelector, void*);
    long onLookupReset(FX::FXObject*, FX::FXSelector, void*);

private:
    // The letters typed so far; forgotten a moment after the last one.
    std::string lookup_;
};
