#include "command/coordinate_files.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "command/commands.h"
#include "command/creation.h"
#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "core/selection.h"
#include "core/state_file.h"
#include "core/strings.h"

namespace zuro {

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

bool isSelected(int i) { return G.SELECTED[at(i)] != 0; }

// Writes the lines to an open file; false when the system could not write.
bool writeLines(std::FILE* f, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (std::fputs(line.c_str(), f) < 0 || std::fputc('\n', f) == EOF) return false;
    }
    return true;
}

// The lines of a "coord" file in the layout `format` (0, 1 or 2); nothing
// for any other value.
std::vector<std::string> coordLines(int format) {
    std::vector<std::string> lines;
    int count = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) count += isSelected(i) ? 1 : 0;
    if (format == 0) {
        lines.push_back(standardHeader(count));
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            if (isSelected(i)) lines.push_back(standardLine(i));
    } else if (format == 1) {
        lines.push_back(lentviewHeader(count));
        int number = 0;
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            if (isSelected(i)) lines.push_back(lentviewLine(++number, i));
    } else if (format == 2) {
        // Types 1, 2, ... while each has a selected particle.
        std::vector<int> perType;
        for (int t = 1; t <= 255; ++t) {
            int n = 0;
            for (int i = 1; i <= G.N_PARTICLES; ++i)
                if (isSelected(i) && G.PARTICLE_TYPE[at(i)] == t) ++n;
            if (n == 0) break;
            perType.push_back(n);
        }
        std::string header = " " + fmtF(5, 1, 0.0) + " ";
        for (int n : perType) header += fmtI(5, n);
        lines.push_back(header);
        int number = 0;
        for (size_t t = 1; t <= perType.size(); ++t)
            for (int i = 1; i <= G.N_PARTICLES; ++i)
                if (isSelected(i) && G.PARTICLE_TYPE[at(i)] == static_cast<int>(t))
                    lines.push_back(lentviewLine(++number, i));
    }
    return lines;
}

std::vector<std::string> coordvelLines() {
    std::vector<std::string> lines;
    int count = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) count += isSelected(i) ? 1 : 0;
    lines.push_back(" " + fmtF(15, 4, G.SIM_TIME * G.TIME_UNIT) + " " + fmtI(12, count));
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (!isSelected(i)) continue;
        lines.push_back(fmtI(4, G.PARTICLE_TYPE[at(i)]) + fmtE(12, 4, POS_X(i)) + fmtE(12, 4, POS_Y(i)) +
                        fmtE(12, 4, POS_Z(i)) + fmtE(12, 4, G.VEL_X[at(i)]) + fmtE(12, 4, G.VEL_Y[at(i)]) +
                        fmtE(12, 4, G.VEL_Z[at(i)]));
    }
    return lines;
}

void writeFile(const std::string& name, const std::string& createMessage, const std::vector<std::string>& lines) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) ERR_MSG(createMessage);
    const bool written = writeLines(f, lines);
    if (std::fclose(f) != 0 || !written) ERR_MSG("Error in WRITE: Can't write file: " + PAD80(name));
    CONSOLE_LINE(fmtI(12, G.N_SELECTED) + " particles was written to file.");
}

// The reader's place names the file's line (or its end) where the read failed.
[[noreturn]] void badData(const FreeReader& in) { ERR_MSG("Error in READ: invalid data format at " + in.place()); }

// The type column of a particle line: below 1 is a format error, above the
// type table is refused, since the per-type tables hold MAX_TYPES rows.
int checkedType(long long t, const FreeReader& in) {
    if (t < 1) badData(in);
    if (!typeInTable(t))
        ERR_MSG("Error in READ: particle type " + std::to_string(t) + " at " + in.place() +
                " is not one of the types 1 to " + std::to_string(MAX_TYPES));
    return static_cast<int>(t);
}

// The count of a header: a positive count whose particles the file can hold
// (every particle needs at least two characters per value), so a damaged
// count is refused before room is made for it.
int checkedCount(long long count, std::uintmax_t fileSize, int valuesPerParticle, const FreeReader& in) {
    if (count <= 0) badData(in);
    const std::uintmax_t minimum = static_cast<std::uintmax_t>(count) * 2u * static_cast<unsigned>(valuesPerParticle);
    if (count > INT_MAX - G.NEXT_PARTICLE || minimum > fileSize + 1) badData(in);
    return static_cast<int>(count);
}

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

void readStandard(FreeReader& in, std::uintmax_t fileSize, int& added) {
    long long count = 0;
    if (!in.readInt(count)) badData(in);
    const int n = checkedCount(count, fileSize, 4, in);
    ALLOC(G.NEXT_PARTICLE + n);
    for (int k = 0; k < n; ++k) {
        in.skipRestOfLine();
        long long t = 0;
        double x = 0, y = 0, z = 0;
        if (!in.readInt(t) || !in.readDouble(x) || !in.readDouble(y) || !in.readDouble(z)) badData(in);
        addParticle(checkedType(t, in), x, y, z);
        ++added;
    }
}

void readLentview(FreeReader& in, std::uintmax_t fileSize, int& added) {
    double time = 0;
    long long count = 0;
    if (!in.readDouble(time) || !in.readInt(count)) badData(in);
    const int n = checkedCount(count, fileSize, 4, in);
    ALLOC(G.NEXT_PARTICLE + n);
    in.skipRestOfLine();
    for (int k = 0; k < n; ++k) {
        std::string line;
        if (!in.readLine(line)) badData(in);
        if (line.size() < 69) line.resize(69, ' ');
        long long number = 0, t = 0;
        if (!readFixedInt(line.substr(1, 12), number) || !readFixedInt(line.substr(59, 10), t)) badData(in);
        double xyz[3];
        for (size_t c = 0; c < 3; ++c) {
            const std::string field = line.substr(14 + 15 * c, 15);
            if (!readFixedReal(field, 5, xyz[c])) badData(in);
            if (!std::isfinite(xyz[c])) in.notFinite(withoutBlanks(field));
        }
        addParticle(checkedType(t, in), xyz[0], xyz[1], xyz[2]);
        ++added;
    }
}

void readCoordvel(FreeReader& in, std::uintmax_t fileSize, int& added) {
    double time = 0;
    long long count = 0;
    if (!in.readDouble(time) || !in.readInt(count)) badData(in);
    const int n = checkedCount(count, fileSize, 7, in);
    ALLOC(G.NEXT_PARTICLE + n);
    for (int k = 0; k < n; ++k) {
        in.skipRestOfLine();
        long long t = 0;
        double v[6];
        if (!in.readInt(t)) badData(in);
        for (double& value : v)
            if (!in.readDouble(value)) badData(in);
        const int type = checkedType(t, in);
        addParticle(type, v[0], v[1], v[2]);
        const size_t i = at(G.NEXT_PARTICLE - 1);
        G.VEL_X[i] = v[3];
        G.VEL_Y[i] = v[4];
        G.VEL_Z[i] = v[5];
        ++added;
    }
}

}  // namespace

std::string standardHeader(int count) { return "     " + fmtI(12, count); }

std::string standardLine(int i) {
    return FreeLine().i8(G.PARTICLE_TYPE[at(i)]).f64(POS_X(i)).f64(POS_Y(i)).f64(POS_Z(i));
}

std::string lentviewHeader(int count) {
    return " " + fmtF(10, 2, 0.0) + " " + fmtI(12, count) + fmtI(12, 0) + fmtI(12, 0);
}

std::string lentviewLine(int number, int i) {
    return " " + fmtI(12, number) + " " + fmtE(15, 5, POS_X(i)) + fmtE(15, 5, POS_Y(i)) + fmtE(15, 5, POS_Z(i)) +
           fmtI(10, G.PARTICLE_TYPE[at(i)]);
}

void DO_WRITE(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("Error in WRITE: missing operand");
    if (CMP_STR(token, "coord")) {
        if (GET_TOKEN(line, token, cursor) > 0) {
            const std::string name = token;
            CHECK_SCRIPT_FILE_NAME(name, "written", "coord.txt");
            writeFile(name, "Error in WRITE: Can't create file: " + PAD80(name), coordLines(G.OUTPUT_FORMAT));
        } else {
            writeFile("coord.txt", "Error in WRITE: Can't create file", coordLines(G.OUTPUT_FORMAT));
        }
    } else if (CMP_STR(token, "coordvel")) {
        if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("Error in WRITE: file name missing");
        const std::string name = token;
        CHECK_SCRIPT_FILE_NAME(name, "written");
        writeFile(name, "Error in WRITE: Can't create file: " + PAD80(name), coordvelLines());
    } else if (CMP_STR(token, "state")) {
        WRITE_STATE_COMMAND(line, token, cursor);
    } else {
        ERR_MSG("Error in WRITE: Invalid operand");
    }
}

void READ_FILE(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in READ: missing operand");
    const bool coord = CMP_STR(token, "coord");
    const bool coordvel = CMP_STR(token, "coordvel");
    if (CMP_STR(token, "state")) {
        READ_STATE_COMMAND(line, token, cursor);
        return;
    }
    if (!coord && !coordvel) ERR_MSG("ERROR in READ: invalid operand");
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in READ: missing file name");
    const std::string name = token;
    // The by-type layout is written only; reading it would add nothing and
    // still look like success.
    if (coord && G.OUTPUT_FORMAT != 0 && G.OUTPUT_FORMAT != 1)
        ERR_MSG("ERROR in READ: the by-type layout can't be read");
    const std::string path = INPUT_FILE_PATH(name);
    std::ifstream file(path, std::ios::binary);
    if (!file) ERR_MSG("Error in READ: Can't open file");
    const std::uintmax_t size = sizeOf(path);
    FreeReader in(file, name);
    int added = 0;
    if (coordvel) readCoordvel(in, size, added);
    else if (G.OUTPUT_FORMAT == 0) readStandard(in, size, added);
    else readLentview(in, size, added);
    CONSOLE_LINE(FreeLine().i32(added).text(" particles was added from file: ").text(PAD80(name)));
    MSG_SEL();
}

}  // namespace zuro
