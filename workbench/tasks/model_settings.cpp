/*
 * Computes the values and texts that the interaction and box settings show and store. The Ewald
 * part derives its proposal from the cell and a cut-off and converts charges to and from list
 * items, while the rest reads a period and applies the boundary and wall rules. Each function
 * works only on its arguments, and just the periodicity and wall rules change what they are given.
 */
#include "tasks/model_settings.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/number_text.h"
#include "formats/format_support.h"
#include "tasks/job_text.h"

// --- Ewald summation

std::optional<EwaldProposal> proposeEwaldParameters(const DocumentData& doc, double cutoff) {
    if (!(cutoff > 0) || !std::isfinite(cutoff)) return std::nullopt;
    // For a cut-off of 10 this is 0.32, and the extra 5 % below makes alfa 0.336.
    const double c0 = 3.2 / cutoff;
    const int counts[3] = {doc.superCellN1, doc.superCellN2, doc.superCellN3};
    unsigned limits[3];
    for (int v = 0; v < 3; ++v) {
        const double length = vectorLength(doc.cellMatrix[size_t(v)]) * counts[v];
        const double quotient = 3.2 * length / cutoff;
        // A degenerate cell (negative count) gives no negative limit.
        const double whole = quotient > 0 ? std::floor(quotient) : 0.0;
        // A length of 26 with cut-off 10 gives 8.32, so 9. Converting a double beyond the unsigned
        // range is undefined, so large values are capped before the cast.
        limits[v] = whole >= double(std::numeric_limits<unsigned>::max()) ? std::numeric_limits<unsigned>::max()
                                                                          : unsigned(whole) + 1;
    }
    return EwaldProposal{c0 + 0.05 * c0, limits[0], limits[1], limits[2]};
}

std::string chargeItemText(const std::string& typeName, const std::string& chargeText) {
    return typeName + "   " + chargeText;
}

std::string chargeItemText(const std::string& typeName, double charge) {
    return chargeItemText(typeName, fmtLowerG(charge));
}

std::string chargeFieldText(const std::string& itemText, const std::string& typeName) {
    // The charge follows the whole name, however long it is.
    std::string_view text(itemText);
    // "Si   2.4" with the name "Si" leaves "2.4"; an item that does not start with the name is
    // read whole.
    if (text.starts_with(typeName)) text.remove_prefix(typeName.size());
    return trimText(text);
}

double chargeOfItem(const std::string& itemText, const std::string& typeName) {
    double value = 0;
    return scanDouble(chargeFieldText(itemText, typeName), value) ? value : 0.0;
}

// Exactly ±1e9 is still in range.
bool chargeOutOfRange(double charge) { return charge > 1000000000.0 || charge < -1000000000.0; }

// --- Charge equilibration

int32_t qeqPeriodOfText(const std::string& text) {
    size_t k = 0;
    while (k < text.size() && isBlankChar(text[k])) ++k;
    int64_t value = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
        value = value * 10 + (text[k] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however many digits
        // follow.
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return int32_t(value);
}

// --- Boundaries and walls

void clearPeriodicityWithoutCell(DocumentData& doc) {
    if (doc.nonPeriodic == 0) return;
    doc.periodicA = 0;
    doc.periodicB = 0;
    doc.periodicC = 0;
}

// Each end is handled on its own; an end that is not free keeps its values.
void enforceFreeSurfaces(WallRecord& wall) {
    if (wall.lowerFree) {
        wall.lowerOffset = -1000;
        wall.lowerVelocity = 0;
    }
    if (wall.upperFree) {
        wall.upperOffset = 1000;
        wall.upperVelocity = 0;
    }
}

// The far offsets must match those enforceFreeSurfaces stores.
WallEndTexts freeSurfaceTexts(bool lowEnd, bool freeSurface) {
    if (!freeSurface) return {fmtLowerG(0), fmtLowerG(0)};
    return {fmtLowerG(lowEnd ? -1000.0 : 1000.0), fmtLowerG(0)};
}

WallLabels wallFieldLabels(int axis) {
    // An axis outside 0 to 2 is clamped: -1 gives A, 5 gives C.
    const std::string letter(1, char('A' + (axis < 0 ? 0 : axis > 2 ? 2 : axis)));
    return {"D" + letter + "1", "D" + letter + "2", "V" + letter + "1", "V" + letter + "2"};
}
