#include "formats/mopac_file.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "formats/structure_text.h"

namespace {

bool isInteger(const std::string& word) {
    int value = 0;
    size_t used = 0;
    return readInt(word, value, &used) && used == word.size();
}

// The coordinates of an atom or Tv line: "symbol x flag y flag z flag", or
// "symbol x y z" when the line carries no flags.
bool readCoordinates(const std::vector<std::string>& words, Vec3& p) {
    std::vector<double> numbers;
    for (size_t k = 1; k < words.size(); ++k) {
        double value = 0;
        size_t used = 0;
        if (!readDouble(words[k], value, &used) || used != words[k].size()) break;
        numbers.push_back(value);
    }
    if (numbers.size() >= 6 && isInteger(words[2]) && isInteger(words[4]) && isInteger(words[6])) {
        p = {numbers[0], numbers[2], numbers[4]};
        return true;
    }
    if (numbers.size() >= 3) {
        p = {numbers[0], numbers[1], numbers[2]};
        return true;
    }
    return false;
}

std::string mopacLine(const std::string& name, const Vec3& p) {
    return cformat("%-7s%-15g%-1s%-4s%-15g%-1s%-4s%-15g%-1s%-1s\n", name.c_str(), p[0], " ", "1   ", p[1], " ",
                   "1   ", p[2], " ", "1");
}

}  // namespace

bool importMopac(std::istream& in, DocumentData& doc, const FormatContext& ctx) {
    LineReader reader(in, TEXT_BUFFER);
    std::string line;
    int count = 0;
    auto fail = [&](const std::string& text) {
        doc.atomCount = count;
        ctx.ui.error("Error", text);
        return false;
    };
    doc.reducedUnit = 1;
    doc.cellA = doc.cellB = doc.cellC = 1;
    doc.cellAlpha = doc.cellBeta = doc.cellGamma = 90;
    doc.spaceGroup = 1;
    doc.nonPeriodic = 1;
    doc.cellVectorsFromParameters();
    for (int k = 0; k < 3; ++k)
        if (!reader.next(line)) return fail(unexpectedEnd(reader.lineNumber()));

    while (reader.next(line)) {
        std::vector<std::string> words = splitBlank(line);
        if (words.empty()) continue;
        if (words[0] == "Tv") {
            for (int k = 0; k < 3; ++k) {
                if (k > 0) {
                    if (!reader.next(line)) return fail(unexpectedEnd(reader.lineNumber()));
                    words = splitBlank(line);
                }
                Vec3 v;
                if (words.empty() || words[0] != "Tv" || !readCoordinates(words, v))
                    return fail("Invalid translation vector in line " + std::to_string(reader.lineNumber()));
                doc.cellMatrix[k] = v;
            }
            cellParametersFromMatrix(doc);
            if (!cellIsUsable(doc)) return fail(INVALID_CELL);
            doc.nonPeriodic = 0;
            continue;
        }
        Vec3 p;
        if (!readCoordinates(words, p)) return fail(invalidAtomLine(reader.lineNumber()));
        // MOPAC itself reads symbols in any letter case.
        std::string symbol = words[0];
        if (!isElementSymbol(ctx.reference, symbol)) symbol = capitalizeSymbol(symbol);
        if (!isElementSymbol(ctx.reference, symbol)) return fail(invalidSymbol(words[0], reader.lineNumber()));
        if (!addAtom(doc, ctx, symbol, p, count)) return false;
    }
    doc.atomCount = count;
    finishImport(doc, ctx.reference, true);
    return true;
}

void exportMopac(std::ostream& out, const DocumentData& doc, const std::string& title) {
    out << "Insert keywords line\n" << title << " coment line 1\n" << "Insert comment line 2\n";
    for (int i = 0; i < doc.atomCount; ++i)
        out << mopacLine(typeNameOf(doc.typeNames, doc.atomTypes[i]), {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
    if (!(std::fabs(doc.cellA - 1.0) < 1e-6)) {
        for (const Vec3& v : superCellMatrix(doc)) out << mopacLine("Tv", v);
    }
}
