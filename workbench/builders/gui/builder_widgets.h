// Small pieces the builder dialogs share: enabling a widget from an update
// handler, exact lookups in list boxes, the element list and the error box
// of a builder outcome.
#pragma once
#include <fx.h>

#include <string>

#include "builders/builder_text.h"
#include "document/reference_data.h"
#include "platform/gui/choice_box.h"

class DocumentWindow;

// Kept in a namespace of their own: other windows have helpers of these names.
namespace builder_ui {

// Answers an update message: enables or disables the sender.
long enableSender(FX::FXObject* sender, bool enabled);
// Index of the item whose text is exactly `text`; -1 when none is.
int exactItem(const FX::FXComboBox* combo, const std::string& text);
// Makes the item of that text current; with none, the list shows no item.
void chooseItem(FX::FXComboBox* combo, const std::string& text);
// Fills a list with the element symbols of the document's periodic table
// (none without one), sorted, with the first element current.
void fillElementList(ChoiceBox* combo, const ReferenceData* reference);
// The text of a field as a standard string.
std::string fieldText(const FX::FXTextField* field);
// Shows the outcome's error box (nothing for a success); false for an error.
bool reportOutcome(const BuilderOutcome& outcome);
// Shows and hides a widget with its label and lays the dialog out again.
void showWithLabel(FX::FXWindow* label, FX::FXWindow* widget, bool shown);
// Whether the window is one of the document windows of the MDI client (a
// document closed since a dialog took note of it is not).
bool documentStillOpen(FX::FXMDIClient* client, const DocumentWindow* document);
// The styles of the dialogs' push buttons, group boxes, sunken fields and
// window decorations.
constexpr FX::FXuint BUILDER_BUTTON =
    FX::FXuint(FX::FRAME_RAISED) | FX::FXuint(FX::FRAME_THICK) | FX::FXuint(FX::LAYOUT_FILL_X);
constexpr FX::FXuint BUILDER_GROUP =
    FX::FXuint(FX::GROUPBOX_TITLE_LEFT) | FX::FXuint(FX::FRAME_GROOVE) | FX::FXuint(FX::LAYOUT_FILL_X);
constexpr FX::FXuint BUILDER_FIELD = FX::FXuint(FX::FRAME_SUNKEN) | FX::FXuint(FX::FRAME_THICK);
constexpr FX::FXuint BUILDER_DECOR = FX::FXuint(FX::DECOR_TITLE) | FX::FXuint(FX::DECOR_BORDER) | FX::FXuint(FX::DECOR_CLOSE);
// A sunken text field of the columns, reporting to the target.
FX::FXTextField* textField(FX::FXComposite* parent, int columns, FX::FXObject* target = nullptr,
                           FX::FXSelector id = 0);
// A row of buttons of equal width under a dialog's content.
FX::FXHorizontalFrame* buttonRow(FX::FXComposite* parent);

}  // namespace builder_ui
