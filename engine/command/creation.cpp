/*
 * Creates, copies, moves, scales, deletes and retypes particles for script commands, and rewrites
 * a coordinate file with the selected ones appended. Particles sit in 1-based slots of the global
 * state, and new ones enter through addParticle, which needs ALLOC called first with the count
 * from particlesAfterAdding. The selection flags link the commands: created particles are left
 * selected, so the next command can move, copy or retype them. Operands are taken from the command
 * line through a shared token and cursor, while the group and gen readers also consume the script
 * records that follow. Bad input ends in ERR_MSG, and the code after such a call relies on it not
 * returning.
 */
#include "command/creation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "command/commands.h"
#include "command/coordinate_files.h"
#include "command/script.h"
#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "core/selection.h"
#include "core/strings.h"
#include "interactions/box_changes.h"

namespace zuro {

namespace {

// The number is not shifted: particle i sits at index i, so these loops run from 1 and leave slot
// 0 alone.
size_t at(int i) { return static_cast<size_t>(i); }

// The next data line of "group" or "gen", prepared as the read loop prepares
// a command line: comment records, blank lines and lines that hold only a
// comment are passed over. Records are read through the script reader, so a
// repetition counts them. `echoRecord` echoes every record as read; `record`
// gets the line as written, for the place of an error in it.
std::string nextDataLine(bool echoRecord, const char* endOfScript, std::string& record) {
    for (;;) {
        if (!READ_SCRIPT_RECORD(record)) ERR_MSG(endOfScript);
        if (echoRecord) CONSOLE_LINE(record);
        // Tested on the record as read, before trimming. An empty record is no problem, because
        // element 0 of an empty std::string is the null character.
        if (record[0] == '!') continue;
        // Trimming and lower-casing work on a copy, so the caller still gets the record as
        // written.
        std::string line = record;
        TRIM_TO_C(line);
        TO_LOWER_CASE(line);
        if (line.empty()) continue;
        int cursor = 1;
        std::string token;
        // This is only a trial read with a local cursor; the caller starts again at position 1 and
        // can count on at least one token.
        if (GET_TOKEN(line, token, cursor) == 0) continue;
        return line;
    }
}

const char* const GROUP_SCRIPT_ENDS = "ERROR: GROUP - the script ends before the particle lines";

std::string typeRangeText() { return "type must be 1 to " + std::to_string(MAX_TYPES); }

// Reads up to three calculator operands; a missing one repeats the one before.
// False when not even the first is given.
bool readTriple(const std::string& line, std::string& token, int& cursor, double v[3]) {
    // One operand "2" gives 2, 2, 2 and two operands "1 3" give 1, 3, 3, because the third falls
    // back on the second, which may itself be a repeat of the first.
    if (GET_TOKEN(line, token, cursor) == 0) return false;
    v[0] = GET_DOUBLE(token);
    v[1] = GET_TOKEN(line, token, cursor) > 0 ? GET_DOUBLE(token) : v[0];
    v[2] = GET_TOKEN(line, token, cursor) > 0 ? GET_DOUBLE(token) : v[1];
    return true;
}

// Counts the flags themselves instead of using G.N_SELECTED, so the result matches what a loop
// over the same flags will copy.
int selectedCount(int last) {
    int n = 0;
    for (int i = 1; i <= last; ++i) n += G.SELECTED[at(i)] != 0 ? 1 : 0;
    return n;
}

}  // namespace

// Types read from the script are tested here before they are narrowed to int8_t for storage.
bool typeInTable(long long t) { return t >= 1 && t <= MAX_TYPES; }

int particlesAfterAdding(long long added) {
    // NEXT_PARTICLE - 1 slots are taken already, and a negative addition counts as none. The sum
    // is made in 64 bits so it cannot wrap before the test. The limit is INT_MAX - 1 because
    // NEXT_PARTICLE ends one above the count and must fit an int too. With NEXT_PARTICLE at 101,
    // adding 50 gives 150.
    const long long total = static_cast<long long>(G.NEXT_PARTICLE) - 1 + (added > 0 ? added : 0);
    if (total > INT_MAX - 1) ERR_MSG("ALLOC: Out of memory");
    return static_cast<int>(total);
}

// Neither the slot nor the type is checked here, so the caller must have done both. The selection
// count, NEXT_PARTICLE and N_PARTICLES are advanced together, which keeps N_PARTICLES equal to
// NEXT_PARTICLE - 1 after each call.
void addParticle(int type, double x, double y, double z) {
    const int i = G.NEXT_PARTICLE;
    POS_X(i) = x;
    POS_Y(i) = y;
    POS_Z(i) = z;
    G.PARTICLE_TYPE[at(i)] = static_cast<int8_t>(type);
    G.SELECTED[at(i)] = 1;
    CLEAR_PARTICLE(i);
    G.N_SELECTED += 1;
    G.NEXT_PARTICLE += 1;
    G.N_PARTICLES = G.NEXT_PARTICLE - 1;
    G.LIST_REBUILD = true;
}

void READ_GROUP(int count, const std::string&, std::string&, int&) {
    // A count beyond the lines left in the script can never be filled; it is
    // refused before room is made for it.
    const long long linesLeft = static_cast<long long>(G.SCRIPT_RECORDS.size()) - G.SCRIPT_NEXT_RECORD;
    // With 5 lines left a count of 6 is refused here. A count of 5 passes, but can still end in
    // nextDataLine if one of those lines is a comment.
    if (count > linesLeft) ERR_MSG(GROUP_SCRIPT_ENDS);
    ALLOC(particlesAfterAdding(count));
    // With the old flags cleared, the particles added below are the whole selection afterwards.
    SELECT_NONE();
    const int first = G.NEXT_PARTICLE;
    for (int k = 0; k < count; ++k) {
        std::string record;
        const std::string data = nextDataLine(true, GROUP_SCRIPT_ENDS, record);
        // Lives until the end of this pass, so the operand and type errors below are raised while
        // it holds the record.
        const DataLinePlace place(record);
        int cursor = 1;
        std::string token;
        // The result needs no test, since nextDataLine returns only lines that hold a token.
        GET_TOKEN(data, token, cursor);
        const int type = GET_INT(token);
        double xyz[3];
        for (double& v : xyz) {
            if (GET_TOKEN(data, token, cursor) == 0) ERR_MSG("ERROR: GROUP - missing operand");
            v = GET_DOUBLE(token);
        }
        if (!typeInTable(type)) ERR_MSG("ERROR: GROUP - " + typeRangeText());
        addParticle(type, xyz[0], xyz[1], xyz[2]);
    }
    // addParticle has done this for each new particle; the line matters when the count is zero or
    // negative and the loop did not run.
    G.N_PARTICLES = G.NEXT_PARTICLE - 1;
    CONSOLE_LINE(FreeLine().i32(G.NEXT_PARTICLE - first).text(" particles was created by GROUP command"));
}

// The copies are appended one whole shifted set after another: first all sources shifted by one
// step, then all by two steps, and so on. The sources stay selected beside their copies, which
// GENERATE builds on.
void COPY_PART(double dx, double dy, double dz, int n) {
    // Fixed before the loop: addParticle raises N_PARTICLES and selects each copy, so a moving
    // limit would make copies of copies.
    const int before = G.N_PARTICLES;
    // The flags decide what is copied, so room is made for what they hold.
    const int selected = selectedCount(before);
    // The product is formed in 64 bits. 100000 copies of 50000 particles are 5e9, which an int
    // would wrap but particlesAfterAdding refuses. A count of zero or less adds nothing.
    ALLOC(particlesAfterAdding(static_cast<long long>(n > 0 ? n : 0) * selected));
    for (int k = 1; k <= n; ++k) {
        for (int i = 1; i <= before; ++i) {
            if (G.SELECTED[at(i)] == 0) continue;
            addParticle(G.PARTICLE_TYPE[at(i)], POS_X(i) + k * dx, POS_Y(i) + k * dy, POS_Z(i) + k * dz);
        }
    }
    G.N_PARTICLES = G.NEXT_PARTICLE - 1;
}

// All four operands are required here; unlike in DO_MOVE, a missing shift does not repeat the one
// before.
void DO_COPY(const std::string& line, std::string& token, int& cursor) {
    double d[3];
    for (double& v : d) {
        if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in COPY: missing operand");
        v = GET_DOUBLE(token);
    }
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in COPY: missing operand");
    COPY_PART(d[0], d[1], d[2], GET_INT(token));
}

// Reads three counts from the command line and three vectors from the next data lines, then
// replicates the selection along each vector in turn.
void GENERATE(const std::string& line, std::string& token, int& cursor) {
    int counts[3] = {0, 0, 0};
    bool countsMissing = false;
    for (int& n : counts) {
        if (GET_TOKEN(line, token, cursor) == 0) {
            // Without a box a missing count stops the command at once. With a box set, the three
            // vector lines are still read and echoed before the error after the loop ends it.
            if (!G.BOX_SET) ERR_MSG("ERROR in GEN: missing operand");
            countsMissing = true;
            break;
        }
        n = GET_INT(token);
    }
    std::array<double, 3> vectors[3];
    for (auto& vec : vectors) {
        std::string record;
        // The raw record is not echoed; the prepared line is printed instead, so passed-over
        // comments do not show up.
        const std::string data = nextDataLine(false, "ERROR in GEN: the script ends before the vector lines", record);
        CONSOLE_LINE(" " + data);
        const DataLinePlace place(record);
        int c = 1;
        std::string t;
        for (double& v : vec) {
            if (GET_TOKEN(data, t, c) == 0) ERR_MSG("ERROR in GEN: missing vector");
            v = GET_DOUBLE(t);
        }
    }
    if (countsMissing) ERR_MSG("ERROR in GEN: missing operands. Must be: GEN nx ny nz");
    // Kept beyond this command: DO_MUL multiplies the box lengths by the lengths of these vectors.
    G.CELL_A = vectors[0];
    G.CELL_B = vectors[1];
    G.CELL_C = vectors[2];
    const int before = G.N_PARTICLES;
    // Each pass also copies what the passes before it made, and the counts are extra copies, not
    // totals. One selected particle with counts 1 2 3 grows to 2, then 6, then 24, so 23 are
    // reported.
    for (int k = 0; k < 3; ++k) COPY_PART(vectors[k][0], vectors[k][1], vectors[k][2], counts[k]);
    CONSOLE_LINE(FreeLine().i32(G.N_PARTICLES - before).text(" particles was generated by GEN commang"));
    MSG_SEL();
}

void DO_MOVE(const std::string& line, std::string& token, int& cursor) {
    double d[3];
    // A single operand shifts by the same amount along all three axes; to move along x alone, the
    // zeros must be written.
    if (!readTriple(line, token, cursor, d)) ERR_MSG("Error in MOVE: Missing operand");
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.SELECTED[at(i)] == 0) continue;
        POS_X(i) += d[0];
        POS_Y(i) += d[1];
        POS_Z(i) += d[2];
    }
    G.LIST_REBUILD = true;
}

void DO_MUL(const std::string& line, std::string& token, int& cursor) {
    double f[3];
    if (!readTriple(line, token, cursor, f)) ERR_MSG("ERROR in MUL: invalid operand");
    // A box or a cloud of particles scaled beyond the largest double has no
    // volume, stress or distance left to compute: refused before anything
    // moves. The volume is bounded by the product of the edges (the box
    // lengths, or the particles' extent along an open direction).
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const std::array<double, 3>* cell[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    double edges = 1.0;
    for (size_t a = 0; a < 3; ++a) {
        // Starting both at zero makes the extent include the origin: scaled coordinates from 5 to
        // 8 count as 8, not 3.
        double lo = 0.0, hi = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            if (G.SELECTED[at(i)] == 0) continue;
            // Positions are interleaved, three per particle, so a picks x, y or z. Only the scaled
            // value is tested here; nothing is stored.
            const double x = G.POSITIONS[3 * at(i) + a] * f[a];
            if (!std::isfinite(x)) ERR_MSG("ERROR in MUL: particle " + std::to_string(i) + " would leave the numbers");
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        const auto& v = *cell[a];
        // A box length of zero marks an open direction, for which the particle extent is used.
        // Otherwise a box length of 10, a factor of 2 and a cell vector (3, 4, 0) give 20 * 5 =
        // 100.
        const double length = box[a] != 0.0 ? std::fabs(box[a] * f[a]) * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
                                            : hi - lo;
        // A zero edge is left out, since it would turn the product to zero and hide an overflow
        // along the other axes.
        if (length > 0.0) edges *= length;
    }
    if (!std::isfinite(edges * G.LENGTH_UNIT * G.LENGTH_UNIT * G.LENGTH_UNIT))
        ERR_MSG("ERROR in MUL: the box would hold more than 1.8e308 A^3, beyond the largest number");
    // The first change of state in this command, so a refusal above leaves box and particles as
    // they were.
    SCALE_BOX({f[0], f[1], f[2]}, true);
}

void DELETE_SELECTED() {
    // Kept particles move down with everything they hold, velocities included.
    int kept = 0;
    // kept never runs ahead of i, so a move cannot overwrite a particle not yet visited. Of five
    // particles with 2 and 4 selected, 3 moves to 2 and 5 to 3, leaving three in their old order.
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.SELECTED[at(i)] != 0) continue;
        MOVE_PARTICLE(i, ++kept);
    }
    const int deleted = G.N_PARTICLES - kept;
    G.N_PARTICLES = kept;
    G.NEXT_PARTICLE = kept + 1;
    G.LIST_REBUILD = true;
    CONSOLE_OUT() << static_cast<const std::string&>(FreeLine().i32(deleted).text(" particles was deleted")) << '\n';
    // The selected particles are the ones just removed, so the selection starts afresh on those
    // that remain.
    SELECT_ALL();
}

void DO_SET(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in SET: missing operand");
    if (CMP_STR(token, "type")) {
        if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in SET: missing operand");
        const int t = GET_INT(token);
        // Must come before the cast below: 257 narrowed to int8_t would become 1 and pass as a
        // valid type.
        if (!typeInTable(t)) ERR_MSG("ERROR in SET: " + typeRangeText());
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            if (G.SELECTED[at(i)] != 0) G.PARTICLE_TYPE[at(i)] = static_cast<int8_t>(t);
    } else if (CMP_STR(token, "velocity")) {
        // Replaces the velocity and needs all three components, whereas SET_LINVEL adds to it and
        // lets the last two be left out.
        double v[3];
        for (double& c : v) {
            if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in SET: missing operand");
            c = GET_DOUBLE(token);
        }
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            if (G.SELECTED[at(i)] == 0) continue;
            G.VEL_X[at(i)] = v[0];
            G.VEL_Y[at(i)] = v[1];
            G.VEL_Z[at(i)] = v[2];
        }
    } else {
        ERR_MSG("ERROR in SET: invalid operand");
    }
}

void DO_BOX(const std::string& line, std::string& token, int& cursor) {
    double l[3];
    if (!readTriple(line, token, cursor, l)) ERR_MSG("ERROR in BOX: missing operand");
    G.BOX_LX = l[0];
    G.BOX_LY = l[1];
    G.BOX_LZ = l[2];
    // GENERATE looks at this flag to decide when missing counts are reported.
    G.BOX_SET = true;
}

void SET_FORMAT(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in OUTPUT: missing operand");
    // DO_APPEND takes 0 as the standard layout and any other value as the lentview layout.
    if (CMP_STR(token, "lentview")) G.OUTPUT_FORMAT = 1;
    else if (CMP_STR(token, "standart")) G.OUTPUT_FORMAT = 0;
    else ERR_MSG("ERROR in OUTPUT: invalid operand");
}

void DO_APPEND(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0 || !CMP_STR(token, "coord")) ERR_MSG("ERROR in APPEND: missing operand");
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in APPEND COORD: missing file name");
    // The file is rewritten: a file of the job folder, never one of the engine's.
    CHECK_SCRIPT_FILE_NAME(token, "written", "coord.txt");
    const std::string target = INPUT_FILE_PATH(token);
    std::ifstream in(target, std::ios::binary);
    if (!in) ERR_MSG("Error in APPEND: Can't open file");
    std::vector<std::string> saved;
    std::string text;
    bool first = true;
    while (std::getline(in, text)) {
        // The file is opened in binary, so a carriage return before the line end arrives as text.
        // Dropping it means the rewritten file has plain newline endings throughout.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // The first line is the old header; it is dropped because its count no longer holds.
        if (first) first = false;
        else saved.push_back(text);
    }
    in.close();
    const int kept = static_cast<int>(saved.size());
    int selected = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) selected += G.SELECTED[at(i)] != 0 ? 1 : 0;

    // The standard layout, or the lentview layout for the layouts that
    // number their particle lines.
    const bool standard = G.OUTPUT_FORMAT == 0;
    std::vector<std::string> lines;
    // 100 saved lines and 20 selected particles give a header for 120. In the lentview layout the
    // new lines are then numbered 101 to 120, and the saved ones stay as they were.
    lines.push_back(standard ? standardHeader(kept + selected) : lentviewHeader(kept + selected));
    lines.insert(lines.end(), saved.begin(), saved.end());
    int number = kept;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.SELECTED[at(i)] == 0) continue;
        lines.push_back(standard ? standardLine(i) : lentviewLine(++number, i));
    }

    // The new contents go to a temporary file beside the target, which then
    // replaces it, so a failed write never damages the file.
    const size_t slash = target.find_last_of('/');
    // Placed in the target's own folder because rename cannot move a file between file systems.
    // mkstemp writes the final name over the X characters, so the string must stay modifiable.
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".append_XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) ERR_MSG("Error in APPEND: Can't write file");
    struct stat old {};
    // mkstemp creates the file for its owner alone; this gives it the permission bits of the file
    // it replaces. The mask removes the file-type bits.
    if (stat(target.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
    std::FILE* out = fdopen(fd, "w");
    bool ok = out != nullptr;
    for (size_t k = 0; ok && k < lines.size(); ++k)
        ok = std::fputs(lines[k].c_str(), out) >= 0 && std::fputc('\n', out) != EOF;
    // fclose stands first so that it runs even after a failed write. Its result counts because
    // buffered text may reach the disk only here. It also closes fd, which is closed by hand only
    // when fdopen failed.
    if (out) ok = std::fclose(out) == 0 && ok;
    else close(fd);
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        ERR_MSG("Error in APPEND: Can't write file");
    }
}

}  // namespace zuro
