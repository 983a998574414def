// Display changes of a document made from the control panel and the display
// settings dialog: sizes and colours of atom types and their elements, and
// the text of the numbers those controls show. The windows only call these
// and redraw.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "document/document_data.h"

// Every type gets the radius; so does the element of every type named by an
// element symbol.
void setAllTypeRadii(DocumentData& doc, double radius);
// One type (0-based) and its element, when its name is an element symbol.
void setTypeRadius(DocumentData& doc, int type, double radius);
void setTypeColor(DocumentData& doc, int type, Color color);

// What the display settings dialog edits of a document and saves with it:
// the state when the dialog opened against the state at its Close tells
// whether the document was changed (looking changes nothing). The
// projection is the view's and marks nothing.
struct DisplayLook {
    std::array<Color, MAX_TYPES> typeColors{};
    std::array<double, MAX_TYPES> typeRadii{};
    int sphereSlices = 0;
    double sphereScale = 0;
    double bondMin = 0, bondMax = 0;
    int bondRadiusPercent = 0;
    int cpkSpheres = 0, showBonds = 0, autoBonds = 0, bondColorByType = 0, hideAxisLabels = 0;
    CellBoxMode cellBoxMode = CellBoxMode::Hidden;
    Color bondColor = 0, selectionColor = 0, labelColor = 0, cellBoxColor = 0;
    Color backgroundColor = 0, backgroundTop = 0, backgroundBottom = 0;
    int bondCount = 0;
    bool operator==(const DisplayLook&) const = default;
};
DisplayLook displayLookOf(const DocumentData& doc);

// A field's number read as "%le" does: the leading number of the text, none
// when the text does not start with one (an empty field).
std::optional<double> readLeadingReal(const std::string& text);
// "%g" in the C locale.
std::string formatGeneral(double value);
