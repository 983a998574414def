#include "formats/poscar_file.h"

#include <istream>
#include <ostream>

#include "formats/structure_text.h"

bool importPoscar(std::istream& in, DocumentData& doc, const FormatContext& ctx) {
    LineReader reader(in, TEXT_BUFFER);
    std::string line;
    int count = 0;
    auto fail = [&](const std::string& text) {
        doc.atomCount = count;
        ctx.ui.error("Error", text);
        return false;
    };
    auto nextLine = [&] { return reader.next(line); };
    doc.spaceGroup = 1;

    if (!nextLine()) return fail(unexpectedEnd(reader.lineNumber()));
    const std::vector<std::string> symbols = splitBlank(line);
    double scale = 0;
    if (!nextLine()) return fail(unexpectedEnd(reader.lineNumber()));
    if (!readDouble(line, scale)) return fail("Invalid scale factor in line 2");
    for (int k = 0; k < 3; ++k) {
        double v[3];
        if (!nextLine()) return fail(unexpectedEnd(reader.lineNumber()));
        if (!readDoubles(line, v, 3)) return fail("Invalid cell vector in line " + std::to_string(k + 3));
        doc.cellMatrix[k] = {v[0] * scale, v[1] * scale, v[2] * scale};
    }
    cellParametersFromMatrix(doc);
    if (!cellIsUsable(doc)) return fail(INVALID_CELL);
    doc.nonPeriodic = 0;

    if (!nextLine()) return fail(unexpectedEnd(reader.lineNumber()));
    std::vector<int> counts;
    {
        size_t pos = 0;
        int n = 0;
        size_t used = 0;
        while (pos < line.size() && readInt(std::string_view(line).substr(pos), n, &used)) {
            if (n < 0) return fail("Invalid atom count in line 6");
            counts.push_back(n);
            pos += used;
        }
    }
    if (counts.size() > symbols.size()) return fail("First line must be elements symbols separated by space");
    if (counts.size() > size_t(MAX_TYPES)) return fail(TOO_MANY_TYPES);
    std::vector<int> types;
    for (size_t k = 0; k < counts.size(); ++k) {
        if (!isElementSymbol(ctx.reference, symbols[k]))
            return fail("First line must be elements symbols separated by space");
        const int type = typeForSymbol(doc, ctx.reference, symbols[k]);
        if (type == 0) return fail(TOO_MANY_TYPES);
        types.push_back(type);
    }

    if (!nextLine()) return fail(unexpectedEnd(reader.lineNumber()));
    std::string mode = trimLeft(line);
    if (!mode.empty() && (mode[0] == 's' || mode[0] == 'S')) {
        if (!nextLine()) return fail(unexpectedEnd(reader.lineNumber()));
        mode = trimLeft(line);
    }
    const bool direct = !mode.empty() && (mode[0] == 'd' || mode[0] == 'D');

    for (size_t k = 0; k < counts.size(); ++k) {
        for (int j = 0; j < counts[k]; ++j) {
            double v[3];
            if (!nextLine()) return fail(unexpectedEnd(reader.lineNumber()));
            if (!readDoubles(line, v, 3)) return fail(invalidAtomLine(reader.lineNumber()));
            const Vec3 p = direct ? doc.fractionalToCartesian(v[0], v[1], v[2])
                                  : Vec3{v[0] * scale, v[1] * scale, v[2] * scale};
            doc.setAtom(uint32_t(count), p[0], p[1], p[2], types[k], 0, 0);
            ++count;
        }
    }
    doc.atomCount = count;
    finishImport(doc, ctx.reference, true);
    return true;
}

void exportPoscar(std::ostream& out, const DocumentData& doc) {
    const int types = std::clamp(doc.numTypes, 0, MAX_TYPES);
    for (int t = 0; t < types; ++t) out << doc.typeNames[size_t(t)] << " ";
    out << "\n" << " 1.0\n";
    for (const Vec3& v : superCellMatrix(doc)) out << cformat("%-6s%-15g%-15g%-15g\n", "", v[0], v[1], v[2]);
    for (int t = 1; t <= types; ++t) {
        int n = 0;
        for (int i = 0; i < doc.atomCount; ++i) n += doc.atomTypes[i] == t;
        out << n << "    ";
    }
    out << "\n" << "Selective dynamics\n" << "Cartesian\n";
    for (int t = 1; t <= types; ++t)
        for (int i = 0; i < doc.atomCount; ++i)
            if (doc.atomTypes[i] == t)
                out << cformat("%-6s%-15g%-15g%-15g%-8s\n", "", doc.atomX[i], doc.atomY[i], doc.atomZ[i], "   T T T");
}
