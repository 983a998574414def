#include "formats/structure_text.h"

#include "document/cell_atoms.h"
#include "document/reference_data.h"

bool addAtom(DocumentData& doc, const FormatContext& ctx, const std::string& symbol, const Vec3& position,
             int& count) {
    const int type = typeForSymbol(doc, ctx.reference, symbol);
    if (type == 0) {
        doc.atomCount = count;
        ctx.ui.error("Error", TOO_MANY_TYPES);
        return false;
    }
    doc.setAtom(uint32_t(count), position[0], position[1], position[2], type, 0, 0);
    ++count;
    return true;
}

std::string importedTypeName(const ReferenceData& reference, const std::string& word) {
    if (word.empty()) return NO_ELEMENT_TYPE;
    const std::string symbol = capitalizeSymbol(word);
    if (isElementSymbol(reference, symbol)) return symbol;
    // A type number: digits alone, from 1, as the engine numbers its types.
    const bool number = word.size() <= 3 && word[0] != '0' &&
                        word.find_first_not_of("0123456789") == std::string::npos;
    return number ? word : std::string();
}

std::string invalidAtomLine(long lineNumber) { return "Invalid atom line " + std::to_string(lineNumber); }

std::string invalidSymbol(const std::string& symbol, long lineNumber) {
    std::string text = "Invalid atomic symbol \"" + symbol + "\"";
    if (lineNumber > 0) text += " in line " + std::to_string(lineNumber);
    return text;
}

void cellParametersFromMatrix(DocumentData& doc) {
    doc.cellA = vectorLength(doc.cellMatrix[0]);
    doc.cellB = vectorLength(doc.cellMatrix[1]);
    doc.cellC = vectorLength(doc.cellMatrix[2]);
    doc.cellParametersFromVectors();
}

bool cellIntoStandardOrientation(DocumentData& doc, int count) {
    if (!cellIsUsable(doc)) return false;
    const Mat3 inverse = invert3(doc.cellMatrix);
    doc.cellVectorsFromParameters();
    if (!cellIsUsable(doc)) return false;
    for (int i = 0; i < count; ++i)
        placeAtomAtFraction(doc, i, matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]}));
    return true;
}

void cellFromParameters(DocumentData& doc, const double (&parameters)[6]) {
    doc.cellA = parameters[0];
    doc.cellB = parameters[1];
    doc.cellC = parameters[2];
    doc.cellAlpha = parameters[3];
    doc.cellBeta = parameters[4];
    doc.cellGamma = parameters[5];
    doc.cellVectorsFromParameters();
}
