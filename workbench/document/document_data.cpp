#include "document/document_data.h"

#include <algorithm>

#include "platform/number_text.h"
#include "document/reference_data.h"

bool OpenDialogFlags::anyOpen() const {
    uint8_t any = cleave | display | addAtoms | select | crystalBuilder | redefineLattice | surfaceParameters |
                  selectType | move | temperature | volumes | shockWaves | addAtomsToSurface |
                  coincidenceSiteLattice | applyForce | surfaceScan;
    for (uint8_t m : measurement) any |= m;
    return any != 0;
}

DocumentData::DocumentData(const ReferenceData* reference) : reference_(reference) {
    // Records 55..69 are never used and keep empty texts.
    for (int i = USED_PAIR_RECORDS; i < MAX_PAIR_RECORDS; ++i) pairPotentials[i].kind.clear();
    fixedAtoms.setSize(100);
    cellVectorsFromParameters();
    for (DoubleArray* a : {&atomX, &atomY, &atomZ, &unitX, &unitY, &unitZ, &liveTime, &liveEnergy, &liveTemperature})
        a->setSize(100);
    for (IntArray* a : {&atomTypes, &atomSelected, &atomTags, &unitTypes, &unitCellTags, &bondFirst, &bondSecond}) a->setSize(100);
    for (DoubleArray* a : {&asymX, &asymY, &asymZ}) a->setSize(20);
    asymTypes.setSize(20);
    if (reference_ != nullptr) elementColors = reference_->elementColorTable;
    elementRadii.fill(0.5);
}

void DocumentData::markChanged(DocumentChange change) {
    ++revision_;
    if (change == DocumentChange::Structure) ++structureRevision_;
    if (change == DocumentChange::Selection) ++selectionRevision_;
    if (changeListener_) changeListener_(change);
}

int DocumentData::typeCount() const {
    int n = 0;
    while (n < MAX_TYPES && !typeNames[n].empty() && typeNames[n] != " ") ++n;
    return n;
}

bool DocumentData::hasType(const std::string& name) const {
    return std::find(typeNames.begin(), typeNames.end(), name) != typeNames.end();
}

int DocumentData::findTypeIndex(const std::string& name) const {
    for (int i = 0; i < MAX_TYPES; ++i)
        if (typeNames[i] == name) return i;
    return -1;
}

bool DocumentData::typeInUse(int type) const {
    for (int i = 0; i < atomCount; ++i)
        if (atomTypes[i] == type) return true;
    return false;
}

int DocumentData::pairIndex(int i, int j) const {
    if (i > j) std::swap(i, j);
    const int n = typeCount();
    return (i - 1) * n - (i - 1) * (i - 2) / 2 + (j - i);
}

namespace {

// Index of the element in the periodic table, or -1 (never past the table).
int elementIndex(const ReferenceData* reference, const std::string& symbol) {
    if (reference == nullptr) return -1;
    int index = reference->elementIndexBySymbol(symbol);
    return index < ELEMENT_COUNT ? index : -1;
}

}  // namespace

double DocumentData::elementRadius(const std::string& symbol) const {
    int index = elementIndex(reference_, symbol);
    return index < 0 ? 0.5 : elementRadii[index];
}

void DocumentData::setElementRadius(const std::string& symbol, double radius) {
    int index = elementIndex(reference_, symbol);
    if (index >= 0) elementRadii[index] = radius;
}

Color DocumentData::elementColor(const std::string& symbol) const {
    int index = elementIndex(reference_, symbol);
    return index < 0 ? 0 : elementColors[index];
}

void DocumentData::setElementColor(const std::string& symbol, Color color) {
    int index = elementIndex(reference_, symbol);
    if (index >= 0) elementColors[index] = color;
}

int32_t DocumentData::liveAtomCount() const {
    if (animationPlaying != 0) return 0;
    return std::min(int32_t(livePositions.size() / 3), atomCount);
}

double DocumentData::elementBondRadius(const std::string& symbol) const {
    int index = elementIndex(reference_, symbol);
    return index < 0 ? 0.0 : reference_->bondRadii[index];
}

std::string DocumentData::padText(const std::string& text) {
    std::string padded = text;
    if (padded.size() < 36) padded.append(36 - padded.size(), ' ');
    return padded;
}

void DocumentData::setAtom(uint32_t i, double x, double y, double z, int32_t type, int32_t selected, int32_t tag) {
    atomX.setAtGrow(i, x);
    atomY.setAtGrow(i, y);
    atomZ.setAtGrow(i, z);
    atomTypes.setAtGrow(i, type);
    atomSelected.setAtGrow(i, selected);
    atomTags.setAtGrow(i, tag);
    markChanged(DocumentChange::Structure);
}

double parseFraction(const std::string& text) {
    size_t slash = text.find('/');
    double value = 0.0;
    if (slash == std::string::npos) {
        scanDouble(text, value);
        return value;
    }
    double numerator = 0.0, denominator = 0.0;
    scanDouble(text.substr(0, slash), numerator);
    scanDouble(text.substr(slash + 1), denominator);
    return numerator / denominator;
}
