#include "formats/xtl_file.h"

#include <istream>
#include <ostream>

#include "document/cell_atoms.h"
#include "formats/structure_text.h"

bool importXtl(std::istream& in, DocumentData& doc, const FormatContext& ctx, std::string* title) {
    LineReader reader(in, TEXT_BUFFER);
    std::string line;
    int count = 0;
    bool haveTitle = false;
    auto fail = [&](const std::string& text) {
        doc.atomCount = count;
        ctx.ui.error("Error", text);
        return false;
    };
    doc.spaceGroup = 1;
    while (true) {
        if (!reader.next(line)) return fail(unexpectedEnd(reader.lineNumber()) + ": the line EOF is missing");
        if (trimText(line) == "EOF") break;
        if (line.compare(0, 5, "TITLE") == 0) {
            if (!haveTitle && title != nullptr) *title = line;
            haveTitle = true;
        } else if (line.compare(0, 4, "CELL") == 0) {
            std::string text = trimRight(line.substr(4));
            if (trimText(text).empty() && !reader.next(text)) return fail(unexpectedEnd(reader.lineNumber()));
            double v[6];
            if (!readDoubles(text, v, 6))
                return fail("Invalid cell parameters in line " + std::to_string(reader.lineNumber()));
            cellFromParameters(doc, v);
            if (!cellIsUsable(doc)) return fail(INVALID_CELL);
            doc.nonPeriodic = 0;
        } else if (line.compare(0, 8, "SYMMETRY") == 0) {
            const size_t number = line.find("NUMBER");
            if (number != std::string::npos) {
                int group = 0;
                if (number + 7 > line.size() || !readInt(line.substr(number + 7), group) || group < 1 ||
                    group > 230)
                    return fail("Invalid SYMMETRY string format");
                doc.spaceGroup = group;
            } else if (line.find("LABEL") == std::string::npos) {
                return fail("Invalid SYMMETRY string format");
            }
        } else if (line.compare(0, 5, "ATOMS") == 0) {
            if (!reader.next(line)) return fail(unexpectedEnd(reader.lineNumber()));  // the column header
            while (true) {
                if (!reader.next(line))
                    return fail(unexpectedEnd(reader.lineNumber()) + ": the line EOF is missing");
                const std::string text = trimText(line);
                if (text == "EOF") break;
                if (text.empty()) continue;
                std::string symbol = trimRight(capitalizeSymbol(text.substr(0, 2)));
                if (!isElementSymbol(ctx.reference, symbol) && symbol.size() == 2) symbol.resize(1);
                if (!isElementSymbol(ctx.reference, symbol)) return fail("Invalid element name");
                const size_t blank = text.find_first_of(" \t");
                double f[3];
                if (blank == std::string::npos || !readDoubles(text.substr(blank), f, 3))
                    return fail(invalidAtomLine(reader.lineNumber()));
                if (!addAtom(doc, ctx, symbol, {f[0], f[1], f[2]}, count)) return false;
            }
            break;
        }
    }
    doc.atomCount = count;
    for (int i = 0; i < count; ++i) placeAtomAtFraction(doc, i, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
    finishImport(doc, ctx.reference, true);
    return true;
}

void exportXtl(std::ostream& out, const DocumentData& doc, const std::string& title) {
    out << "TITLE " << title << "\n";
    out << "DIMENSION 3\n";
    out << "CELL " << cformat("%12.5f %12.5f %12.5f %12.5f %12.5f %12.5f", doc.superCellN1 * doc.cellA,
                              doc.superCellN2 * doc.cellB, doc.superCellN3 * doc.cellC, doc.cellAlpha,
                              doc.cellBeta, doc.cellGamma)
        << "\n";
    out << "SYMMETRY NUMBER 1 LABEL P1\n";
    out << "SYM MAT 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n\n";
    out << "ATOMS\n" << "NAME       X         Y         Z\n";
    const Mat3 inverse = invert3(superCellMatrix(doc));
    for (int i = 0; i < doc.atomCount; ++i) {
        const std::string& name = typeNameOf(doc.typeNames, doc.atomTypes[i]);
        const Vec3 f = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
        out << "  " << name << (name.size() == 1 ? " " : "") << cformat(" %10.5f%10.5f%10.5f", f[0], f[1], f[2])
            << "\n";
    }
    out << "EOF";
}
