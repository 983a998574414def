// The structure database: a folder of ready-made documents in the program
// folder, listed in "database.txt" one record a line as
//   file name;formula;display name
// The search finds records by the elements of their formula or by a part of
// their name; the window only shows what it returns.
#pragma once
#include <string>
#include <vector>

constexpr int MAX_SEARCH_TOKENS = 70;
// Lines are read in pieces of at most this many characters; the rest of a
// longer line is read as a line of its own.
constexpr int DATABASE_LINE_LENGTH = 198;

struct DatabaseRecord {
    std::string fileName;
    std::string formula;
    std::string name;
};

// A line without ";" is all name; with one ";" the formula is empty. The
// name loses its trailing white space (the line end included).
DatabaseRecord parseDatabaseLine(const std::string& line);

// The element tokens of a search text: stripped of leading and trailing
// white space and split at runs of blanks; a text of blanks only gives one
// empty token, which no formula contains. At most MAX_SEARCH_TOKENS are kept.
std::vector<std::string> searchTokens(const std::string& text);

// Every token occurs in the formula as an element symbol: a one-letter
// token counts only when its first occurrence is not the start of a
// two-letter symbol (C is in CO2, not in Cl2 or CaCO3).
bool formulaHasTokens(const std::string& formula, const std::vector<std::string>& tokens);
// "Only these elements": the formula without blanks, brackets and digits is
// as long as the element text without blanks and digits.
bool formulaHasOnlyElements(const std::string& formula, const std::string& elementText);
// The lower-cased name contains the lower-cased text as typed.
bool nameContains(const std::string& name, const std::string& text);

enum class DatabaseSearchMode { Formula, Name };

struct DatabaseQuery {
    std::string text;  // as typed
    DatabaseSearchMode mode = DatabaseSearchMode::Formula;
    bool onlyTheseElements = false;
};

enum class DatabaseSearchStatus { Ok, EmptyText, ListMissing };

// Reads the list at `listPath` and returns the hits in the order of its
// lines. On EmptyText or ListMissing `hits` is left as it was.
DatabaseSearchStatus searchDatabase(const std::string& listPath, const DatabaseQuery& query,
                                    std::vector<DatabaseRecord>& hits);

// The folder of the entries and their list; `programFolder` ends with "/".
std::string databaseFolder(const std::string& programFolder);
std::string databaseListPath(const std::string& programFolder);
// The document of a result row: what follows the last blank of its file
// name, in the database folder.
std::string databaseEntryPath(const std::string& programFolder, const std::string& fileName);
