#include "formats/xyz_file.h"

#include <istream>
#include <ostream>

#include "formats/structure_text.h"
#include "platform/number_text.h"

bool importXyz(std::istream& in, DocumentData& doc, const FormatContext& ctx) {
    LineReader reader(in, TEXT_BUFFER);
    std::string line;
    auto fail = [&](const std::string& text) {
        ctx.ui.error("Error", text);
        return false;
    };
    int expected = 0;
    if (!reader.next(line)) return fail(unexpectedEnd(reader.lineNumber()));
    if (!readInt(line, expected) || expected < 0) return fail("Invalid atom count in line 1");
    if (!reader.next(line)) return fail(unexpectedEnd(reader.lineNumber()));

    doc.cellA = doc.cellB = doc.cellC = 1;
    doc.cellAlpha = doc.cellBeta = doc.cellGamma = 90;
    doc.spaceGroup = 1;
    doc.spaceGroupSymbol = "P1";
    doc.nonPeriodic = 1;
    doc.cellVectorsFromParameters();

    int count = 0;
    while (count < expected) {
        if (!reader.next(line)) {
            doc.atomCount = count;
            return fail("The file holds " + countText(count, "atom") + ", its first line announces " +
                        std::to_string(expected));
        }
        std::vector<std::string> words = splitBlank(line);
        double p[3];
        // The symbol and the position, or the position alone where a file
        // names no element.
        std::string word;
        if (!words.empty() && readDoubles(line.substr(line.find(words[0]) + words[0].size()), p, 3)) {
            word = words[0];
        } else if (words.size() != 3 || !readDoubles(line, p, 3)) {
            doc.atomCount = count;
            return fail(invalidAtomLine(reader.lineNumber()));
        }
        const std::string symbol = importedTypeName(ctx.reference, word);
        if (symbol.empty()) {
            doc.atomCount = count;
            return fail(invalidSymbol(words[0], reader.lineNumber()));
        }
        if (!addAtom(doc, ctx, symbol, {p[0], p[1], p[2]}, count)) return false;
    }
    doc.atomCount = count;
    doc.cellVectorsFromParameters();
    finishImport(doc, ctx.reference, false);
    return true;
}

void exportXyz(std::ostream& out, const DocumentData& doc, const std::string& title) {
    out << doc.atomCount << "\n";
    out << "data_" << title << "\n";
    const std::string gap(8, ' ');
    for (int i = 0; i < doc.atomCount; ++i)
        out << typeNameOf(doc.typeNames, doc.atomTypes[i]) << gap << cformat("%.5g", doc.atomX[i]) << gap
            << cformat("%.5g", doc.atomY[i]) << gap << cformat("%.5g", doc.atomZ[i]) << "\n";
}
