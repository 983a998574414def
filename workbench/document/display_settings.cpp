#include "document/display_settings.h"

#include <cstdio>
#include <locale>
#include <sstream>

void setAllTypeRadii(DocumentData& doc, double radius) {
    for (int i = 0; i < doc.typeCount(); ++i) setTypeRadius(doc, i, radius);
}

void setTypeRadius(DocumentData& doc, int type, double radius) {
    if (type < 0 || type >= MAX_TYPES) return;
    doc.typeRadii[size_t(type)] = radius;
    doc.setElementRadius(doc.typeNames[size_t(type)], radius);
    doc.markChanged(DocumentChange::Structure);
}

void setTypeColor(DocumentData& doc, int type, Color color) {
    if (type < 0 || type >= MAX_TYPES) return;
    doc.typeColors[size_t(type)] = color;
    doc.setElementColor(doc.typeNames[size_t(type)], color);
    doc.markChanged(DocumentChange::Structure);  // bonds coloured by type change too
}

DisplayLook displayLookOf(const DocumentData& doc) {
    DisplayLook look;
    look.typeColors = doc.typeColors;
    look.typeRadii = doc.typeRadii;
    look.sphereSlices = doc.sphereSlices;
    look.sphereScale = doc.sphereScale;
    look.bondMin = doc.bondMin;
    look.bondMax = doc.bondMax;
    look.bondRadiusPercent = doc.bondRadiusPercent;
    look.cpkSpheres = doc.cpkSpheres;
    look.showBonds = doc.showBonds;
    look.autoBonds = doc.autoBonds;
    look.bondColorByType = doc.bondColorByType;
    look.hideAxisLabels = doc.hideAxisLabels;
    look.cellBoxMode = doc.cellBoxMode;
    look.bondColor = doc.bondColor;
    look.selectionColor = doc.selectionColor;
    look.labelColor = doc.labelColor;
    look.cellBoxColor = doc.cellBoxColor;
    look.backgroundColor = doc.backgroundColor;
    look.backgroundTop = doc.backgroundTop;
    look.backgroundBottom = doc.backgroundBottom;
    look.bondCount = doc.bondCount;
    return look;
}

std::optional<double> readLeadingReal(const std::string& text) {
    // The C locale whatever the program's: a stream imbued with it.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    if (!(in >> value)) return std::nullopt;
    return value;
}

std::string formatGeneral(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;  // the default float field is "%g" with 6 digits
    return out.str();
}
