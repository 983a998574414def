// The pair potential table of a document as its dialogs see it: the kinds
// (pair_kind_list.h), the pairs of types, the parameter dialogs' boxes, and
// the potential databases that fill them.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "document/document_data.h"
#include "platform/number_text.h"
#include "tasks/pair_kind_list.h"

struct SetPropertiesState {
    bool enabled = false;
    std::string text;  // the button's text; empty: left as it is
};
// The state of the "Set Properties" button for the kind shown.
SetPropertiesState setPropertiesState(const std::string& kind);

// The dialog "Set Properties" opens for a kind: its row's (None for a word
// no row has).
ParameterDialog parameterDialogOf(const std::string& kind);

// One number box of a parameter dialog: its label, the record's field it
// shows and the significant digits it is shown with.
struct ParameterBox {
    const char* label;
    double PairPotential::*field;
    int digits;
    NumberRule rule = NumberRule::real();  // what OK takes
};
// The record's field that keeps a number.
double PairPotential::*pairNumberField(PairNumber number);
// The boxes of a kind's pair parameter dialog (its row's) in creation order;
// none for a kind without one.
std::vector<ParameterBox> parameterBoxes(const PairKindRow& row);
std::vector<ParameterBox> parameterBoxes(const std::string& kind);
// Whether a box holds the pair's cut-off radius, which the periodic box must
// be wider than twice.
bool isCutoffBox(const ParameterBox& box);

// The kinds' working copy in the Set potential dialog: the records of the
// listed pairs, changed there and copied back to the document only on OK.
class PairTableEditor {
public:
    explicit PairTableEditor(const DocumentData& doc);

    // The pair box's entries, "A and B"; entry k is record k.
    const std::vector<std::string>& entries() const { return entries_; }
    int pairCount() const { return int(entries_.size()); }
    PairPotential& record(int pair) { return working_[size_t(pair)]; }
    const PairPotential& record(int pair) const { return working_[size_t(pair)]; }

    // A kind chosen for one pair, or for every listed pair at once.
    void setKind(int pair, const std::string& kind);
    void setKindForAll(const std::string& kind);

    // Copies the listed pairs' records whole into the document.
    void commit(DocumentData& doc) const;

private:
    std::vector<std::string> entries_;
    std::array<PairPotential, MAX_PAIR_RECORDS> working_;
};

// The embedded-atom table chosen in the EAM dialog, checked when its OK is
// pressed: the problem that would stop the engine later ("" when none): no
// file, a file that is not there or cannot be read, or a name the script
// cannot hold.
std::string eamTableFileProblem(const std::string& path);
// How far the pairs of an embedded-atom table reach (Å): the largest last
// distance of its "pair" and "dens" sections, every one of which the engine
// reads. 0 when the file names none it can read.
double eamTableReach(const std::string& path);

// The entries of the pair box, "A and B", for the stored type count; entry k
// belongs to pair record k.
std::vector<std::string> pairListEntries(const DocumentData& doc);

// The database key of a pair box entry: lower case, the first "and"
// replaced by "-", blanks removed ("Ar and Kr" gives "ar-kr").
std::string databaseKey(const std::string& pairText);

// A potential database as a dialog's row gives it: the file, the kind it
// names in its messages, and the numbers its values fill in file order.
struct PotentialDatabase {
    const char* fileName;
    int valueCount;
    const char* kindWord;
    std::array<PairNumber, 5> columns;
};
// The database of a kind's parameter dialog; none for a dialog without one.
std::optional<PotentialDatabase> potentialDatabaseOf(const PairKindRow& row);
std::optional<PotentialDatabase> potentialDatabaseOf(const std::string& kind);
// The record fields that a database's values fill, in file order.
std::vector<double PairPotential::*> databaseFields(const PotentialDatabase& database);

struct DatabaseResult {
    bool found = false;
    std::vector<double> values;  // in file order when found
    std::string title;           // of the message box when not found: "Warning", or "Error" for a bad file
    std::string message;
};

// Looks the pair up in programFolder + "potentials/" + the database's file:
// the first data line whose first word is the key gives the values.
DatabaseResult lookupPotentialDatabase(const std::string& programFolder, const PotentialDatabase& database,
                                       const std::string& pairText);
