// Potential kinds whose forces, energy and (for Abinit) stress come from an
// outside quantum program: at every force evaluation the geometry is
// appended to a copy of the user's template, a batch file in the working
// directory runs the program through /bin/sh, and small result files bring
// the numbers back.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/timers.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "qeq/force_entries.h"

extern char** environ;

namespace zuro {

namespace {

// Unit constants held in single precision; their widened values are used.
const double EV_PER_HARTREE = static_cast<double>(27.2116f);
const double ANGSTROM_PER_BOHR = static_cast<double>(0.52917725f);
const double EV_PER_A3_PER_GPA = static_cast<double>(0.0062418f);

// Runs `name` through /bin/sh with no arguments and waits for it; -1 when it
// cannot be started (missing or not a file), else its exit status.
int runBatchFile(const std::string& name) {
    const std::string path = RESOLVE_INPUT_NAME(name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    CONSOLE_FLUSH();
    std::cout.flush();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The engine's own input stays with the engine.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string shell = "sh", script = path;
    char* argv[] = {shell.data(), script.data(), nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void runOrStop(const std::string& batch) {
    if (runBatchFile(batch) == -1) ERR_MSG("RunQQ( " + batch + " )");
    END_CLOCK_PRINT();
}

// Copies the user's template over the program's input file and opens that
// for appending. A missing template would leave the previous input to be
// appended to, so it stops the engine instead.
std::ofstream inputFromTemplate(const std::string& templateName, const std::string& inputName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string source = RESOLVE_INPUT_NAME(templateName);
    if (!fs::is_regular_file(source, ec)) ERR_MSG("Can't open file: " + templateName);
    fs::copy_file(source, inputName, fs::copy_options::overwrite_existing, ec);
    std::ofstream out(inputName, std::ios::binary | std::ios::app);
    if (ec || !out) ERR_MSG("Can't create file: " + inputName);
    return out;
}

void closeInput(std::ofstream& out, const std::string& inputName) {
    out.close();
    if (!out) ERR_MSG("Can't create file: " + inputName);
}

std::ifstream openResult(const std::string& name) {
    std::ifstream in(INPUT_FILE_PATH(name), std::ios::binary);
    if (!in) ERR_MSG("Can't open file: " + name);
    return in;
}

[[noreturn]] void resultError(const std::string& name) { ERR_MSG("Error reading file: " + name); }

// The first value of the first line.
double readEnergy() {
    std::ifstream file = openResult("energy.txt");
    std::string line;
    double e = 0.0;
    if (!std::getline(file, line)) resultError("energy.txt");
    std::istringstream text(line);
    FreeReader items(text, "energy.txt");
    if (!items.readDouble(e)) resultError("energy.txt");
    return e;
}

// One line per particle after `skipLines` lines: `integers` whole numbers
// that are not used, then fx fy fz, each converted by `convert`.
template <class Convert>
void readForces(const std::string& name, int skipLines, int integers, Convert convert) {
    std::ifstream file = openResult(name);
    FreeReader items(file, name);
    std::string line;
    for (int k = 0; k < skipLines; ++k)
        if (!items.readLine(line)) resultError(name);
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        long long unused = 0;
        double f[3];
        for (int k = 0; k < integers; ++k)
            if (!items.readInt(unused)) resultError(name);
        for (double& c : f)
            if (!items.readDouble(c)) resultError(name);
        items.skipRestOfLine();
        const size_t s = static_cast<size_t>(i);
        G.FORCE_X[s] = convert(f[0]);
        G.FORCE_Y[s] = convert(f[1]);
        G.FORCE_Z[s] = convert(f[2]);
    }
}

// A fixed-column number: blanks ignored, a blank field is 0.
double fixedNumber(const std::string& line, size_t first, size_t width, const std::string& name) {
    std::string field = line.size() > first ? line.substr(first, width) : std::string();
    double v = 0.0;
    if (!readFixedReal(field, 0, v)) resultError(name);
    return v;
}

// Force in eV/Å to internal units.
double internalForce(double f) { return f * G.LENGTH_UNIT / G.ENERGY_UNIT; }

// Abinit's table of Cartesian stress components (GPa) into the stress sums.
void readStress() {
    const std::string name = "press.txt";
    std::ifstream file = openResult(name);
    std::string lines[4];
    for (std::string& l : lines) {
        if (!std::getline(file, l)) resultError(name);
        if (!l.empty() && l.back() == '\r') l.pop_back();
    }
    fixedNumber(lines[0], 64, 11, name);  // the pressure, not used
    double sigma[3][2];
    for (int k = 0; k < 3; ++k) {
        sigma[k][0] = fixedNumber(lines[k + 1], 14, 15, name);
        sigma[k][1] = fixedNumber(lines[k + 1], 43, 15, name);
    }
    // Rows: xx and yz, yy and zx, zz and xy. The sums take the virial, minus
    // the stress times the volume, like those of the force routines.
    const double V = BOX_VOLUME() * G.LENGTH_UNIT * G.LENGTH_UNIT * G.LENGTH_UNIT;
    const double k = EV_PER_A3_PER_GPA, eu = G.ENERGY_UNIT;
    auto& S = G.STRESS_SUM;
    S[0][0] = -sigma[0][0] * k * V / eu;
    S[1][0] = -sigma[1][0] * k * V / eu;
    S[2][0] = -sigma[2][0] * k * V / eu;
    S[3][0] = -sigma[2][1] * k * V / eu;
    S[4][0] = -sigma[0][1] * k * V / eu;
    S[5][0] = -sigma[1][1] * k * V / eu;
}

std::string freeVector(double x, double y, double z) { return FreeLine().f64(x).f64(y).f64(z).str(); }

std::string exponentVector(double x, double y, double z) { return fmtE(20, 10, x) + fmtE(20, 10, y) + fmtE(20, 10, z); }

// The cell and the positions, all in Å. Abinit scales the cell vectors of
// "rprim" by "acell", which is given here as 1 Å, so the template must not
// set it (without it Abinit would read the cell in bohr). The positions are
// Cartesian coordinates followed by their unit: Abinit 9 refuses "xangst".
void appendAbinitGeometry(std::ofstream& in) {
    const double lu = G.LENGTH_UNIT;
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const std::array<double, 3>* cell[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    in << FreeLine().text("acell 3*1.0 angstrom").str() << '\n';
    in << FreeLine().text("rprim").str() << '\n';
    for (int k = 0; k < 3; ++k) {
        const double s = box[k] * lu;
        in << freeVector((*cell[k])[0] * s, (*cell[k])[1] * s, (*cell[k])[2] * s) << '\n';
    }
    in << FreeLine().text("xcart").str() << '\n';
    for (int i = 1; i <= G.N_PARTICLES; ++i) in << freeVector(POS_X(i) * lu, POS_Y(i) * lu, POS_Z(i) * lu) << '\n';
    in << FreeLine().text("angstrom").str() << '\n';
}

}  // namespace

void ABINITFORCEPOTEN(int v, double& e) {
    if (v != 0) ERR_MSG("Abinit only for (n_vol=0)");
    RETURN_INTO_BOX();
    std::ofstream in = inputFromTemplate("Abinit.in_Template", "Abinit.in");
    if (!G.FRESH_START) {
        // The previous call's wave functions start this one.
        std::remove("Abinit_i_WFK");
        std::rename("Abinit_o_WFK", "Abinit_i_WFK");
        in << FreeLine().text(" irdwfk 1").str() << '\n';
    }
    appendAbinitGeometry(in);
    closeInput(in, "Abinit.in");

    runOrStop("r_Abinit.bat");
    e = readEnergy() / G.ENERGY_UNIT;
    readForces("forces.txt", 0, 0, internalForce);
    readStress();
}

void SIESTAFORCEPOTEN(int v, double& e) {
    if (v != 0) ERR_MSG("Siesta only for (n_vol=0)");
    RETURN_INTO_BOX();
    std::ofstream in = inputFromTemplate("fdf_stdin_Template", "fdf_stdin");
    const double lu = G.LENGTH_UNIT;
    in << FreeLine().text("AtomicCoordinatesFormat  Ang").str() << '\n';
    in << FreeLine().text("%block AtomicCoordinatesAndAtomicSpecies").str() << '\n';
    for (int i = 1; i <= G.N_PARTICLES; ++i)
        in << exponentVector(POS_X(i) * lu, POS_Y(i) * lu, POS_Z(i) * lu)
           << fmtI(5, G.PARTICLE_TYPE[static_cast<size_t>(i)]) << '\n';
    in << FreeLine().text("%endblock AtomicCoordinatesAndAtomicSpecies").str() << '\n';
    closeInput(in, "fdf_stdin");

    runOrStop("r_Siesta.bat");
    e = readEnergy() / G.ENERGY_UNIT;
    // Siesta names its force file after the system label of the template.
    readForces("ZrSiO4.FA", 1, 1, internalForce);
}

void GAUSSIANFORCEPOTEN(int v, double& e) {
    if (v != 0) ERR_MSG("Gaussian only for (n_vol=0)");
    std::ofstream in = inputFromTemplate("g98_Template.gjf", "g98.gjf");
    std::ifstream namesFile = openResult("g98_Names.gjf");
    FreeReader names(namesFile);
    const double lu = G.LENGTH_UNIT;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        std::string name;
        if (!names.next(name)) resultError("g98_Names.gjf");
        names.skipRestOfLine();
        name = name.substr(0, 2);
        if (name.size() < 2) name += ' ';
        in << name << exponentVector(POS_X(i) * lu, POS_Y(i) * lu, POS_Z(i) * lu) << '\n';
    }
    in << "\n\n";
    closeInput(in, "g98.gjf");

    runOrStop("r_Gaussian.bat");
    e = readEnergy() * EV_PER_HARTREE / G.ENERGY_UNIT;
    readForces("forces.txt", 3, 2, [](double f) { return internalForce(f * EV_PER_HARTREE / ANGSTROM_PER_BOHR); });
}

}  // namespace zuro
