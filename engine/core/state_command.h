// The engine's shared state owned by the command language: particles, cell,
// types, run control, units, volumes, script reading and the calculator.
// Every field starts at the value the engine has before a script is read.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace zuro {

inline constexpr int MAX_TYPES = 4;
inline constexpr int MAX_VOLUMES = 20;
inline constexpr int N_PAIR_SLOTS = 10;
inline constexpr int N_CALC_VARIABLES = 100;
inline constexpr int CALC_NAME_MAX = 29;  // 30-character field with its "$"

// One shock-wave group of "shock_wave": the selection file named `name`
// gets the velocity increment at the group's start step.
struct ShockGroup {
    std::string name;
    int startStep = 0;
    double vx = 0.0, vy = 0.0, vz = 0.0;
};
inline constexpr int MAX_SHOCK_GROUPS = 20;
inline constexpr int MAX_DUMMY_TYPES = 20;

// The integrators the "integrator" command chooses, as INTEGRATOR_TYPE
// holds them.
enum IntegratorCode : int {
    INTEGRATOR_BEEMAN = 1,
    INTEGRATOR_VERLET = 2,
    INTEGRATOR_VELOCITY_VERLET = 3,
    INTEGRATOR_GEAR = 4,
    INTEGRATOR_NPH = 5,
    INTEGRATOR_NPT = 6,
    INTEGRATOR_HARD_SPHERES = 7,
    INTEGRATOR_FRICTION = 8,
    INTEGRATOR_SHOCK_COMPRESS = 9,
};
// The word of the "integrator" command for each code (element 0: none).
inline constexpr const char* INTEGRATOR_KEYWORDS[] = {
    "",      "beeman", "verlet",       "verlet_velocity", "gear", "nph",
    "npt",   "hard_spheres", "friction", "shock_compress",
};
inline constexpr int INTEGRATOR_CODES = 9;

// Values the state file carries that no other routine reads or writes: they
// are written as held and read back into the same place, so a state file
// read and written again keeps them.
struct StateFileReserved {
    std::array<double, 3> record1{};
    std::array<double, 6> CENTER_WINDOW{};
    std::array<double, 10> record3{};
    std::array<double, 4> record4a{};
    std::array<double, 16> record4b{};
    double MORSE_TABLE_R2_MIN = 0.0, MORSE_TABLE_R2_STEP = 0.0;
    bool MORSE_TABLE_FLAG = false;
    std::vector<double> MORSE_TABLE_U, MORSE_TABLE_DU;
    std::vector<int> record10;
    int VOL_UNIT_BASE = 0;
    std::array<double, 10> record12{};
    std::array<std::array<double, 10>, 3> record13{};
    std::array<std::array<double, MAX_VOLUMES>, 3> strainArrays{};
    double record16 = 0.0;
    // The three table channels of each pair slot beyond the first.
    struct SlotChannels {
        std::array<int, 3> count{};
        std::array<double, 4> reserved{};
        std::array<double, 3> step{};
        std::array<double, 6> range{};
        std::array<std::vector<double>, 3> values, derivatives;
    };
    std::array<SlotChannels, N_PAIR_SLOTS + 1> slots{};
};

struct CalcVariable {
    std::string name;  // empty: unused entry
    double value = 0.0;
};

struct CommandState {
    // --- Particle store. Per-particle arrays are 1-based: element 0 is unused.
    int N_PARTICLES = 0;
    int NEXT_PARTICLE = 1;
    int PARTICLE_CAPACITY = 0;
    int ALLOC_CHUNK = 10000;
    std::vector<double> POSITIONS;  // x, y, z of particle i at 3i, 3i+1, 3i+2
    std::vector<double> VEL_X, VEL_Y, VEL_Z;
    std::vector<double> FORCE_X, FORCE_Y, FORCE_Z;
    std::vector<int8_t> PARTICLE_TYPE;
    std::vector<uint8_t> SELECTED;
    int N_SELECTED = 0;
    std::vector<double> CHARGE;
    std::vector<uint8_t> FIXED_ATOM;
    std::vector<double> PARTICLE_ENERGY;
    bool MEM_FREED = false;

    // --- Cell and box.
    double BOX_LX = 0.0, BOX_LY = 0.0, BOX_LZ = 0.0;
    bool BOX_SET = false;
    std::array<double, 3> CELL_A{1.0, 0.0, 0.0};
    std::array<double, 3> CELL_B{0.0, 1.0, 0.0};
    std::array<double, 3> CELL_C{0.0, 0.0, 1.0};
    double CELL_LEN_A = 0.0, CELL_LEN_B = 0.0, CELL_LEN_C = 0.0;
    // Fractional = CELL_INV * Cartesian; row-major 3x3 (CELL_INV[3*r + c]).
    std::array<double, 9> CELL_INV{};
    bool PERIODIC_X = false, PERIODIC_Y = false, PERIODIC_Z = false;
    bool FULLY_PERIODIC = false, ANY_PERIODIC = false;

    // --- Particle types (per-type arrays are 1-based, element 0 unused).
    int CURRENT_TYPE = 1;
    int N_TYPES = 0;
    std::array<double, MAX_TYPES + 1> MASS_INPUT{};
    std::array<double, MAX_TYPES + 1> TYPE_MASS{};
    std::array<double, MAX_TYPES + 1> TYPE_CHARGE{};
    std::array<double, MAX_TYPES + 1> TYPE_DIAMETER{};
    std::array<double, MAX_TYPES + 1> TYPE_Z{};
    std::array<double, MAX_TYPES + 1> TYPE_AC{};
    std::array<double, MAX_TYPES + 1> TYPE_DENSITY{};
    std::array<std::string, MAX_TYPES + 1> TYPE_SYMBOL{"     ", "     ", "     ", "     ", "     "};

    // --- Run control.
    int ISTEP = 1;
    int ISTEP_END = 0;
    double TIME_STEP = 0.0;
    double SIM_TIME = 0.0;
    int INTEGRATOR_TYPE = INTEGRATOR_VELOCITY_VERLET;
    int POTENTIAL_KIND = 0;
    int PRINT_PERIOD = 10;
    int SAVE_PERIOD = 10;
    double SAVE_T_BEGIN = -1.0;
    double SAVE_T_END = 1.0e300;
    int VELPER_PERIOD = 0;
    int REVERSE_STEP = 2147483647;
    bool FRESH_START = true;
    bool REWIND_RESULTS = true;
    bool VELPER_PENDING = true;
    bool STATE_LOADED = false;
    double TARGET_TEMP = 0.0;
    int OUTPUT_FORMAT = 0;
    bool OUTPUT_TIME_PS = false;
    bool STRESS_ON = false, TSTRESS_ON = false, STRESS_MAP = false;
    double EMIN = 1.0e20;

    // --- Units.
    double LENGTH_UNIT = 0.0;
    double MASS_UNIT = 0.0;
    double ENERGY_UNIT = 0.0;
    double BOLTZMANN_EV = 8.61732168e-5;

    // --- Volumes (1-based, element 0 unused).
    int N_VOLUMES = 0;
    std::array<std::string, MAX_VOLUMES + 1> VOL_NAME{};
    std::array<int, MAX_VOLUMES + 1> VOL_COUNT{};
    std::vector<int> VOL_MEMBERS;
    int VOLTEMP_VOLUME = 0;
    // Files the script has had written under names of its own ("write
    // coord name", ...): no volume's result file may take such a name.
    std::vector<std::string> SCRIPT_WRITTEN_FILES;
    // Files the script's lines read, wherever in the script they stand
    // (tables, coordinates, selections, shock groups, states), with the
    // command that reads them: no volume's result file may take such a
    // name, or the next run of the job would read the result instead.
    struct ScriptInput {
        std::string path;     // as the line names it
        std::string command;  // "poten", "read", "select_from_file", "shock_wave"
    };
    std::vector<ScriptInput> SCRIPT_READ_FILES;

    // --- Threads of the particle loops: 0 until the first loop reads them
    // from OMP_NUM_THREADS, or else takes the CPUs the process may run on.
    int THREADS = 0;
    // What starting a loop costs for each thread it wakes (seconds), when
    // set (by tests): in place of the costs measured as they start.
    double LOOP_START_COST = 0.0;

    // --- Script reading and repetition.
    std::string SCRIPT_FILE_NAME = "lat.txt";
    std::vector<std::string> SCRIPT_RECORDS;  // the script, one record per line
    int SCRIPT_NEXT_RECORD = 0;              // index of the next record to read
    std::string COMMAND_WORD;                // word of the command being executed, for messages
    // The script line being executed (its 1-based number, 0 between lines,
    // and its text as read), which every fatal message names.
    int EXECUTING_LINE = 0;
    std::string EXECUTING_TEXT;
    int CYCLE_COUNT = 0;
    bool CYCLE_RECORDING = false;
    int CYCLE_LINES = 0;

    // --- Limits a host program may set on the work of one script (the
    // fuzzing harness keeps its inputs short); a script beyond one stops
    // through ERR_MSG. The start-up values stop no script.
    long long RECORD_LIMIT = LLONG_MAX;  // script records read, repeated ones included
    long long STEP_LIMIT = LLONG_MAX;    // steps, iterations and points of all runs
    int PARTICLE_LIMIT = INT_MAX;        // particles the store makes room for
    long long WAVE_VECTOR_LIMIT = LLONG_MAX;  // wave vectors the limits of an Ewald sum span
    long long RECORDS_READ = 0, STEPS_ASKED = 0;
    long long STEPS_TAKEN = 0;  // steps the loops took; never more than asked

    // --- Wall clock of the current run: year, month, day, UTC offset in
    // minutes, hour, minute, second, millisecond.
    std::array<int, 8> CLOCK_START{};
    std::array<int, 8> CLOCK_END{};

    // --- Walls, shock groups and dummy atoms set by their commands.
    int CRACK_STOP_LINKS = 0;
    double Y_WALL_AMPLITUDE = 0.0, Y_WALL_OMEGA = 0.0;
    std::array<ShockGroup, MAX_SHOCK_GROUPS + 1> SHOCK_GROUPS{};  // 1-based
    int SHOCK_FIRST_PARTICLE = 0;
    int DUMMY_BATCH = 0;
    std::array<int, MAX_DUMMY_TYPES + 1> DUMMY_TYPES{};  // 1-based
    double DUMMY_SPEED = 0.0;
    std::array<double, 3> DUMMY_DIRECTION{};

    // --- State file.
    StateFileReserved STATE_RESERVED;

    // --- Calculator variables.
    std::array<CalcVariable, N_CALC_VARIABLES> CALC_VARIABLES{};
    int CALC_VARIABLE_COUNT = 0;
};

// Fixed mapping of an unordered type pair to its pair-parameter slot.
inline int PAIR_SLOT(int t1, int t2) {
    static constexpr int slot[4][4] = {{1, 2, 3, 4}, {2, 5, 6, 7}, {3, 6, 8, 9}, {4, 7, 9, 10}};
    return slot[t1 - 1][t2 - 1];
}

}  // namespace zuro
