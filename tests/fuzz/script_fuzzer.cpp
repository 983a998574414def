// Runs the engine's script interpreter on arbitrary text, in-process: every
// input must end with success or through the fatal path, never crash,
// overrun, hang or compute with undefined behaviour. Each input is the
// script "lat.txt" of a temporary job folder that holds a few input files
// the script may name; the engine starts from its start-up state with its
// work limited, so that every input stays fast.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "command/floors.h"
#include "command/script.h"
#include "core/err_msg.h"
#include "core/globals.h"

namespace fs = std::filesystem;

namespace {

// The limits of one input: script lines read (repetitions included), steps
// of all runs, particles, and the wave vectors of an Ewald sum (each costs
// a sine and a cosine per particle and evaluation: a few hundred thousand
// took longer than an input may).
constexpr long long RECORD_LIMIT = 4000;
constexpr long long STEP_LIMIT = 200;
constexpr int PARTICLE_LIMIT = 256;
constexpr long long WAVE_VECTOR_LIMIT = 500;

std::string& jobFolder() {
    static std::string folder;
    return folder;
}

void writeText(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// A small table of f over [first, last] in the free layout of table files.
std::string section(const std::string& header, int points, double first, double last, double (*f)(double)) {
    std::ostringstream out;
    out.precision(10);
    out << header << ' ' << points << ' ' << first << ' ' << last << '\n';
    for (int k = 0; k < points; ++k) out << f(first + (last - first) * k / (points - 1)) << (k % 5 == 4 ? '\n' : ' ');
    out << '\n';
    return out.str();
}

// The input files a script of the seeds names: an embedded-atom table, a
// pair table, coordinates, selections and the parameter files of the
// program folder.
void writeInputFiles() {
    fs::create_directory("pdb_v");
    writeText("cu.eam", section("pair 1 1", 40, 1.5, 5.0, [](double r) { return 0.4 * std::pow(2.55 / r, 9); }) +
                            section("dens 1", 40, 1.5, 5.0, [](double r) { return std::pow(2.55 / r, 6); }) +
                            section("embed 1", 40, 0.0, 400.0, [](double rho) { return -0.4 * std::sqrt(rho); }));
    writeText("ar.pot", section("pair 1 1", 30, 2.5, 8.0, [](double r) {
                  const double s = std::pow(3.4 / r, 6);
                  return 4 * 0.0104 * (s * s - s);
              }));
    writeText("c.lat", "4\n1 0 0 0\n1 2.6 2.6 0\n1 2.6 0 2.6\n1 0 2.6 2.6\n");
    writeText("c.vel", " 0.0 2\n1 0 0 0 0.01 0 0\n1 2 2 2 0 -0.01 0\n");
    writeText("s.sel", "2\n1\n2\n");
    writeText("piston", "1\n1\n");
    for (const char* name : {"watanabe.dat", "qeq_params.dat"}) {
        std::error_code ec;
        fs::copy_file(std::string(DATA_DIR) + name, name, fs::copy_options::overwrite_existing, ec);
    }
}

// True when a number of the text file `name` (blank-separated items) is NaN
// or infinite: results a finished run must never hand out.
bool holdsLostNumbers(const char* name) {
    std::ifstream in(name, std::ios::binary);
    for (std::string item; in >> item;) {
        char* end = nullptr;
        const double v = std::strtod(item.c_str(), &end);
        if (end != item.c_str() && *end == '\0' && !std::isfinite(v)) return true;
    }
    return false;
}

void emptyJobFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(".", ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One thread: the inputs are many short jobs, and the threads' results
    // are the same anyway.
    setenv("OMP_NUM_THREADS", "1", 1);
    zuro::CONNECT_FLOORS();
    char pattern[] = "/tmp/zuro_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    jobFolder() = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(jobFolder(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emptyJobFolder();
    writeInputFiles();
    writeText("lat.txt", std::string(reinterpret_cast<const char*>(data), size));

    static std::ostream console(nullptr);  // the console goes nowhere
    std::istringstream input;               // Enter: at end of input at once
    zuro::SET_CONSOLE(&console, &input);
    zuro::SET_DEFAULTS();
    zuro::G.RECORD_LIMIT = RECORD_LIMIT;
    zuro::G.STEP_LIMIT = STEP_LIMIT;
    zuro::G.PARTICLE_LIMIT = PARTICLE_LIMIT;
    zuro::G.WAVE_VECTOR_LIMIT = WAVE_VECTOR_LIMIT;
    const int status = zuro::RUN_SCRIPT();
    if (status != 0 && status != 1) std::abort();
    // The step limit refuses a script by the steps its commands ask for, so
    // a loop that goes on past them (a step counter that wrapped round)
    // would hide behind it: every step a loop takes must have been asked.
    if (zuro::G.STEPS_TAKEN > zuro::G.STEPS_ASKED) std::abort();
    // A failed run leaves its message; a finished one leaves none.
    if ((status == 1) != fs::exists("error.txt")) std::abort();
    // A finished run reports finite numbers only.
    if (status == 0) {
        for (const char* name : {"PARAM.RES", "zuro.xyz", "zuro.v"})
            if (holdsLostNumbers(name)) std::abort();
    }
    return 0;
}
