// Reading the engine's result tables: one header line, then one row of
// blank-separated numbers per report. Files are read afresh on every call, so
// rows the engine appended a moment ago are included.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// One row of a table, always `columns` numbers wide.
using ResultRow = std::vector<double>;

// The job folder of a document (the folder of its path) joined with the file
// name; empty when the document has never been saved and so has no job folder.
std::string resultFilePath(const std::string& documentPath, const std::string& fileName);

// The name of a volume's result file: the digit inserted just before the
// first '.' of the name, or appended when it has none ('\0' gives the plain
// name). The engine stores volume names in lower case and names its files so.
std::string volumeResultFileName(const std::string& volumeName, char digit);

// A report the engine could not give a row of numbers for (a stress with
// no volume to take it over): it writes "! Time <t>: <why>" in its place.
struct UndefinedRow {
    double time = 0;
    std::string why;
};

// Reads the rows after the header line. Each line gives its numbers in order
// up to `columns`; reading a line stops at the first word that is no number,
// and the columns it leaves out keep the previous row's values (0 before the
// first row). Lines that hold no number at all (blank lines, the end of a
// file) add no row; those of a report without a value go to `undefined`
// when it is given. Accepts LF and CRLF.
std::vector<ResultRow> readResultRows(std::istream& in, int columns, std::vector<UndefinedRow>* undefined = nullptr);

// As above from a file; false when it cannot be opened.
bool readResultFile(const std::string& path, int columns, std::vector<ResultRow>& rows,
                    std::vector<UndefinedRow>* undefined = nullptr);
