// The pair potential table of a document as its dialogs see it: the kind
// list, the pairs of types, which parameter dialog a kind opens, and the
// potential databases that fill the Morse, MorseM and LJ dialogs.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "document/document_data.h"

// The kinds in the order of the "Potential" box.
extern const std::array<const char*, 14> PAIR_KINDS;

bool isMorseFamilyKind(const std::string& kind);

enum class ParameterDialog { None, EamFile, Morse, MorseM, MorseShift, Buckingham, LJ, BKS, Abinit, Gaussian };
// The dialog that "Set Properties" opens for a kind (exact, case-sensitive).
ParameterDialog parameterDialogFor(const std::string& kind);

struct SetPropertiesState {
    bool enabled = false;
    std::string text;  // the button's text; empty: left as it is
};
// The state of the "Set Properties" button for the kind shown.
SetPropertiesState setPropertiesState(const std::string& kind);

// The entries of the pair box, "A and B", for the stored type count; entry k
// belongs to pair record k.
std::vector<std::string> pairListEntries(const DocumentData& doc);

// The database key of a pair box entry: lower case, the first "and"
// replaced by "-", blanks removed ("Ar and Kr" gives "ar-kr").
std::string databaseKey(const std::string& pairText);

struct PotentialDatabase {
    const char* fileName;
    int valueCount;
    const char* kindWord;
};
extern const PotentialDatabase MORSE_DATABASE;   // U, R0, Alpha, Cutoff
extern const PotentialDatabase MORSEM_DATABASE;  // U, R0, Alfa, Cutoff, n
extern const PotentialDatabase LJ_DATABASE;      // U, Sigma, n, m, Cutoff

struct DatabaseResult {
    bool found = false;
    std::vector<double> values;  // in file order when found
    std::string title;           // of the message box when not found
    std::string message;
};

// Looks the pair up in programFolder + "potentials/" + the database's file:
// the first data line whose first word is the key gives the values.
DatabaseResult lookupPotentialDatabase(const std::string& programFolder, const PotentialDatabase& database,
                                       const std::string& pairText);
