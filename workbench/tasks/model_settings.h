// The logic behind the dialogs of the interaction and box settings: the
// Ewald parameters proposed for a cut-off, the type-charge list items of the
// Ewald dialog, the charge-equilibration period, and the boundary and
// moving-wall rules.
#pragma once
#include <optional>
#include <string>

#include "document/document_data.h"

// --- Ewald summation

// Parameters proposed for a real-space cut-off rc (Å): alfa = 1.05 · 3.2 / rc
// and, per cell vector, floor(3.2 · L / rc) + 1 with L the length of the
// vector times its super-cell count.
struct EwaldProposal {
    double alfa = 0;
    unsigned kmax = 0, kmay = 0, kmaz = 0;
};
// Nothing for a cut-off that is not a positive number: no limits follow
// from it.
std::optional<EwaldProposal> proposeEwaldParameters(const DocumentData& doc, double cutoff);
constexpr const char* EWALD_CUTOFF_MESSAGE = "The cutoff must be a positive number.";

// The type list of the Ewald dialog: the name, three blanks and the charge
// ("%g"), or the text typed for it.
std::string chargeItemText(const std::string& typeName, const std::string& chargeText);
std::string chargeItemText(const std::string& typeName, double charge);
// What the "Charge" field shows of the item of a type: its text after the
// type's name, blanks trimmed.
std::string chargeFieldText(const std::string& itemText, const std::string& typeName);
// The charge stored from the item of a type on OK: the same text read as a
// number (0 when it is none).
double chargeOfItem(const std::string& itemText, const std::string& typeName);
// Charges beyond ±1e9 earn a warning (they are kept as typed).
bool chargeOutOfRange(double charge);
constexpr const char* CHARGE_RANGE_TITLE = "Tavrel";
constexpr const char* CHARGE_RANGE_MESSAGE = "Please enter a number -1000000000 and 10000000000.";

// --- Charge equilibration

// The period field read as an unsigned decimal number: its leading digits
// after blanks, 0 when it starts with none (a minus sign too); capped at the
// largest period the document stores.
int32_t qeqPeriodOfText(const std::string& text);

// --- Boundaries and walls

// A structure without a cell has no periodic axis: opening the boundary
// settings clears the three periodic flags of such a document.
void clearPeriodicityWithoutCell(DocumentData& doc);

// A free surface keeps its wall out of reach and at rest: -1000 for the
// first, 1000 for the second, velocity 0.
void enforceFreeSurfaces(WallRecord& wall);

// The texts the offset and velocity fields of one wall end take when its
// "free surface" box is ticked (the far offset, 0) or cleared (0, 0).
struct WallEndTexts {
    std::string offset;
    std::string velocity;
};
WallEndTexts freeSurfaceTexts(bool lowEnd, bool freeSurface);

// The labels of the four offset and velocity fields of axis 0, 1, 2:
// "DA1", "DA2", "VA1", "VA2" and the same with B and C.
struct WallLabels {
    std::string offsetLow, offsetHigh, velocityLow, velocityHigh;
};
WallLabels wallFieldLabels(int axis);
