// Display changes of a document made from the control panel and the display
// settings dialog: sizes and colours of atom types and their elements, and
// the text of the numbers those controls show. The windows only call these
// and redraw.
#pragma once
#include <optional>
#include <string>

#include "document/document_data.h"

// Every type gets the radius; so does the element of every type named by an
// element symbol.
void setAllTypeRadii(DocumentData& doc, double radius);
// One type (0-based) and its element, when its name is an element symbol.
void setTypeRadius(DocumentData& doc, int type, double radius);
void setTypeColor(DocumentData& doc, int type, Color color);

// A field's number read as "%le" does: the leading number of the text, none
// when the text does not start with one (an empty field).
std::optional<double> readLeadingReal(const std::string& text);
// "%g" in the C locale.
std::string formatGeneral(double value);
