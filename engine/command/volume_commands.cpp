// Volume and analysis commands: named particle groups ("volumes") and the
// analyses requested for them, the conductivity set-ups, the temperature of
// one volume and of the rest, the coordination histogram and the symbols of
// the types.

#include <climits>
#include <string>
#include <vector>

#include "command/commands.h"
#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/particles.h"
#include "core/selection.h"
#include "core/strings.h"
#include "output/volume_analyses.h"

namespace zuro {

namespace {

// Number of the first volume of that name, 0 when there is none.
int findVolume(const std::string& name) {
    for (int k = 1; k <= G.N_VOLUMES; ++k) {
        if (G.VOL_NAME[static_cast<size_t>(k)] == name) return k;
    }
    return 0;
}

// The volume named by the next operand; stops with `missing` or `notFound`.
int volumeOperand(const std::string& line, std::string& token, int& cursor, const char* missing,
                  const char* notFound) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG(missing);
    const int k = findVolume(token);
    if (k == 0) ERR_MSG(notFound);
    return k;
}

// The next operand, which must be present.
const std::string& required(const std::string& line, std::string& token, int& cursor, const char* missing) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG(missing);
    return token;
}

// The most samples an averaging window holds (as many as the shells of a
// distribution): each method keeps up to three histories of that length.
constexpr int MAX_AVERAGE_WINDOW = static_cast<int>(MAX_RDF_SHELLS);

// The slab count and averaging window of the conductivity set-ups: an
// uneven count is raised by one; fewer than two slabs have no cold and hot
// slab, and an empty window never gives a mean.
void slabsAndWindow(const std::string& command, int slabs, int window) {
    if (slabs % 2 != 0) {
        if (slabs == INT_MAX) ERR_MSG("Error in " + command + ": too many slabs");
        ++slabs;
    }
    if (slabs < 2) ERR_MSG("Error in " + command + ": at least 2 slabs are needed");
    if (window < 1) ERR_MSG("Error in " + command + ": the averaging window must be at least 1");
    // The window's samples are kept in memory, three histories of them.
    if (window > MAX_AVERAGE_WINDOW)
        ERR_MSG("Error in " + command + ": the averaging window can hold at most " +
                std::to_string(MAX_AVERAGE_WINDOW) + " samples");
    G.COND_SLABS = slabs;
    G.COND_AVERAGE_WINDOW = window;
}

// The three conductivity methods are different experiments on the same
// slabs: a second one is refused before any run starts. Giving the same
// method again only changes its settings.
void onlyOneConductivityMethod(const std::string& command, const bool& own) {
    const bool others = (G.COND_ON && &own != &G.COND_ON) || (G.HEAT_SOURCE_ON && &own != &G.HEAT_SOURCE_ON) ||
                        (G.HEAT_SOURCE2_ON && &own != &G.HEAT_SOURCE2_ON);
    if (others) {
        ERR_MSG("Error in " + command + ": only one of calc_cond, calc_cond_heat_source and calc_cond_heat can be on");
    }
}

// Slab count, averaging window and the rest of the heat-source set-ups,
// shared by "calc_cond_heat_source" and "calc_cond_heat".
void parseHeatSource(const std::string& command, const std::string& line, std::string& token, int& cursor) {
    const char* missing = "Error: Missing operand";
    int slabs = GET_INT(required(line, token, cursor, missing));
    G.HEAT_BATH_TAU = GET_DOUBLE(required(line, token, cursor, missing));
    G.HEAT_BATH_TEMP = GET_DOUBLE(required(line, token, cursor, missing));
    G.HEAT_SOURCE_PERIOD = GET_INT(required(line, token, cursor, missing));
    G.HEAT_KICK = GET_DOUBLE(required(line, token, cursor, missing));
    G.COND_START_STEP = GET_INT(required(line, token, cursor, missing));
    const int window = GET_INT(required(line, token, cursor, missing));
    slabsAndWindow(command, slabs, window);
    // The sink's relaxation time divides the rescaling.
    if (!(G.HEAT_BATH_TAU > 0.0)) ERR_MSG("Error in " + command + ": tau must be above 0");
}

}  // namespace

void SELECT_FRM_FILE(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in select_from_file: missing file name");
    const std::string name = token;
    std::vector<int> indices;
    switch (readSelectionFile(name, indices)) {
        case SelectionFile::CantOpen: ERR_MSG("Error in select_from_file: Can't open file");
        case SelectionFile::BadData:
            ERR_MSG("Error in select_from_file: bad count or particle index in file " + PAD80(name));
        case SelectionFile::Ok: break;
    }
    SELECT_NONE();
    // A particle listed twice is selected once and counted once, so the
    // count always agrees with the flags that "get_particles" collects.
    for (int p : indices) {
        uint8_t& flag = G.SELECTED[static_cast<size_t>(p)];
        if (flag == 0) ++G.N_SELECTED;
        flag = 1;
    }
    MSG_SEL();
}

void SET_PARTICLES(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0 || token.size() > 30) {
        ERR_MSG("ERROR in GET_PARTICLE: volume name is missed or >30 symbols");
    }
    const std::string name = token;
    // The name becomes the names of the volume's result files.
    CHECK_VOLUME_NAME(name);
    if (findVolume(name) != 0) ERR_MSG("ERROR in get_particles: volume " + name + " exists already");
    CHECK_VOLUME_FILES(name, G.N_VOLUMES);
    if (G.N_VOLUMES >= MAX_VOLUMES) ERR_MSG("ERROR in get_particles: at most 20 volumes");

    // Entries in use, from the counts, so a state file that brought its
    // volumes leaves them in place.
    const int total = GET_OFFSET(G.N_VOLUMES + 1) - 1;
    G.VOL_MEMBERS.resize(static_cast<size_t>(total) + 1);
    int count = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.SELECTED[static_cast<size_t>(i)] == 0) continue;
        G.VOL_MEMBERS.push_back(i);
        ++count;
    }
    G.N_VOLUMES += 1;
    G.VOL_COUNT[static_cast<size_t>(G.N_VOLUMES)] = count;
    G.VOL_NAME[static_cast<size_t>(G.N_VOLUMES)] = name;
}

void SET_RDF(const std::string& line, std::string& token, int& cursor) {
    const char* missing = "Error in RDF: Missing operand";
    const int k = volumeOperand(line, token, cursor, missing, "Error in RDF: volume not found");
    RdfSettings& r = G.RDF_SETTINGS[static_cast<size_t>(k)];
    r.FIRST_STEP = GET_INT(required(line, token, cursor, missing));
    r.LAST_STEP = GET_INT(required(line, token, cursor, missing));
    double dr = r.DR, rmax = r.RMAX;
    if (GET_TOKEN(line, token, cursor) > 0) {
        dr = GET_DOUBLE(token);
        if (GET_TOKEN(line, token, cursor) > 0) {
            rmax = GET_DOUBLE(token);
            if (GET_TOKEN(line, token, cursor) == 0) {
                r.GEOCENTER = false;
            } else if (CMP_STR(token, "fulleren")) {
                r.GEOCENTER = true;
            } else {
                ERR_MSG("Error in RDF: invalid operand");
            }
        }
    }
    // A shell width of 0 or less has no shells; a negative limit neither.
    if (!(dr > 0.0) || !(rmax >= 0.0)) ERR_MSG("Error in RDF: invalid operand");
    if (rmax / dr > MAX_RDF_SHELLS)
        ERR_MSG("Error in RDF: rmax/dr gives more than " + std::to_string(static_cast<long>(MAX_RDF_SHELLS)) +
                " shells");
    if (r.SAMPLE_COUNT > 0 && (dr != r.DR || rmax != r.RMAX)) {
        // Sums of other shells can't be continued: the window starts anew.
        r.SAMPLE_COUNT = 0;
        r.RADII.clear();
        r.SUMS.clear();
    }
    r.DR = dr;
    r.RMAX = rmax;
    r.START_PENDING = r.SAMPLE_COUNT == 0;
}

void SET_MSD(const std::string& line, std::string& token, int& cursor) {
    const char* missing = "Error in MSD: Missing operand";
    const int k = volumeOperand(line, token, cursor, missing, "Error in MSD: volume not found");
    MsdSettings& m = G.MSD_SETTINGS[static_cast<size_t>(k)];
    const int first = GET_INT(required(line, token, cursor, missing));
    const int last = GET_INT(required(line, token, cursor, missing));
    const int period = GET_INT(required(line, token, cursor, missing));
    const int chosen = GET_TOKEN(line, token, cursor) > 0 ? GET_INT(token) : 0;
    // The rows fall on multiples of the period.
    if (period < 1) ERR_MSG("Error in MSD: the period must be at least 1");
    m.FIRST_STEP = first;
    m.LAST_STEP = last;
    m.PERIOD = period;
    m.CHOSEN = chosen;
    m.START_PENDING = m.STARTED == 0;
}

void SET_CONDUCTIVITY(const std::string& line, std::string& token, int& cursor) {
    const char* missing = "Error in COND: Missing operand";
    const int k = volumeOperand(line, token, cursor, missing, "Error in COND: volume not found");
    CondRequest& c = G.COND_REQUEST[static_cast<size_t>(k)];
    c.A = GET_INT(required(line, token, cursor, missing));
    c.B = GET_INT(required(line, token, cursor, missing));
    c.C = GET_INT(required(line, token, cursor, missing));
    if (GET_TOKEN(line, token, cursor) > 0) c.D = GET_INT(token);
}

void PARSE_CALC_COND(const std::string& line, std::string& token, int& cursor) {
    const char* missing = "Error: Missing operand";
    onlyOneConductivityMethod("calc_cond", G.COND_ON);
    const int slabs = GET_INT(required(line, token, cursor, missing));
    G.COND_ON = true;
    G.COND_EXCHANGE_PERIOD = GET_INT(required(line, token, cursor, missing));
    G.COND_START_STEP = GET_INT(required(line, token, cursor, missing));
    const int window = GET_INT(required(line, token, cursor, missing));
    slabsAndWindow("calc_cond", slabs, window);
}

void PARSE_CALC_COND_HEAT_SOURCE(const std::string& line, std::string& token, int& cursor) {
    onlyOneConductivityMethod("calc_cond_heat_source", G.HEAT_SOURCE_ON);
    G.HEAT_SOURCE_ON = true;
    parseHeatSource("calc_cond_heat_source", line, token, cursor);
}

void PARSE_CALC_COND_HEAT(const std::string& line, std::string& token, int& cursor) {
    onlyOneConductivityMethod("calc_cond_heat", G.HEAT_SOURCE2_ON);
    G.HEAT_SOURCE2_ON = true;
    parseHeatSource("calc_cond_heat", line, token, cursor);
}

void PARSE_SET_VOL_TEMP(const std::string& line, std::string& token, int& cursor) {
    const char* missing = "Error: Missing operand";
    G.VOLTEMP_VOLUME = volumeOperand(line, token, cursor, missing, "Error in SET_VOL_TEMP: volume not found");
    G.VOLTEMP_TEMP = GET_DOUBLE(required(line, token, cursor, missing));
    G.REST_CLAMP_ON = GET_TOKEN(line, token, cursor) > 0;
    G.REST_TEMP = G.REST_CLAMP_ON ? GET_DOUBLE(token) : G.VOLTEMP_TEMP;
    if (G.REST_CLAMP_ON) G.REST_CLAMP_PERIOD = GET_TOKEN(line, token, cursor) > 0 ? GET_INT(token) : 1;
}

void CALC_CORD_NUM(const std::string& line, std::string& token, int& cursor) {
    const char* missing = "ERROR: missing operand";
    const int type = GET_INT(required(line, token, cursor, missing));
    const double step = GET_DOUBLE(required(line, token, cursor, missing));
    const int n = GET_INT(required(line, token, cursor, missing));
    // The type names the file "coordnum<type>.txt".
    if (type < 1 || type > MAX_TYPES) ERR_MSG("ERROR in cord_num: the type must be 1 to 4");
    if (n < 0) ERR_MSG("ERROR in cord_num: the number of shells can't be negative");
    // Every shell is a row of the file, whether particles reach it or not.
    if (n > MAX_RDF_SHELLS)
        ERR_MSG("ERROR in cord_num: more than " + std::to_string(static_cast<long>(MAX_RDF_SHELLS)) + " shells");
    GETCOORDNUMBER(step, n, type);
}

void TYPE_SYMBOLS(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in type_symbols: missing operand");
    for (int k = 1; k <= MAX_TYPES; ++k) {
        if (k > 1 && GET_TOKEN(line, token, cursor) == 0) return;
        if (token.size() > 5) ERR_MSG("ERROR in type_symbols: an element symbol has at most 5 characters");
        std::string symbol = token;
        if (symbol[0] >= 'a' && symbol[0] <= 'z') symbol[0] = static_cast<char>(symbol[0] - 32);
        // The whole field is replaced, so no letter of a longer old symbol stays.
        G.TYPE_SYMBOL[static_cast<size_t>(k)] = symbol + std::string(5 - symbol.size(), ' ');
    }
}

}  // namespace zuro
