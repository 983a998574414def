// The engine's shared state owned by the analysis and result output: the
// result files that stay open between the runs of one script, the snapshot
// files that stay open to the end of the engine, and the per-volume analysis
// requests the run start reads. Every field starts at the value the engine
// has before a script is read.
#pragma once

#include <array>
#include <cstdio>
#include <memory>

#include "command/state_command.h"

namespace zuro {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Files of one analysis volume: [1] its stress file, [2]..[5] the files whose
// names carry that digit.
using VolumeFiles = std::array<FilePtr, 6>;

struct RdfSettings {
    int FIRST_STEP = -1;  // -1: no radial distribution requested
};
struct MsdSettings {
    int FIRST_STEP = -1;  // -1: no mean-square displacement requested
};
struct CondRequest {
    std::array<int, 5> VALUES{0, 0, -1, 0, 0};  // 1-based; the second is -1 until given
};

struct OutputState {
    // Result files, opened by the run start.
    FilePtr PARAM_RES, STRESS_RES, STRESSB_RES, PART_ENERG_RES, CHANGEBOX_RES, TRACE_ATOMS_RES;
    FilePtr THERMAL_STRESS_RES;  // kinetic part of the stress, with "tstress on"
    FilePtr LENT_BIN, LENT_Q;
    std::array<VolumeFiles, MAX_VOLUMES + 1> VOL_FILES{};
    // Snapshot side files, opened at the first snapshot.
    FilePtr DUMP_VEL, SNAPSHOT_XV;

    // Reports: the pairs inside their cut-offs (LINK_COUNT) at the first report.
    int PAIR_LINK_COUNT_REPORTED = 0;
    std::array<double, MAX_TYPES + 1> TEMP_BY_TYPE{};
    std::array<int, MAX_TYPES + 1> COUNT_BY_TYPE{};
    double STRESS_VOLUME_RATIO = 0.0;  // reference over current volume of the whole system

    // Analysis requests per volume and the traced particles.
    std::array<RdfSettings, MAX_VOLUMES + 1> RDF_SETTINGS{};
    std::array<MsdSettings, MAX_VOLUMES + 1> MSD_SETTINGS{};
    std::array<CondRequest, MAX_VOLUMES + 1> COND_REQUEST{};
    std::array<int, 11> TRACE_ATOMS{};  // 1-based
};

}  // namespace zuro
