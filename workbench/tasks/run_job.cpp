#include "tasks/run_job.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "document/job_box.h"
#include "formats/format_support.h"
#include "tasks/atom_groups.h"
#include "tasks/job_control.h"
#include "tasks/job_text.h"
#include "tasks/pair_potentials.h"
#include "tasks/task_settings.h"

namespace {

// Script number layouts: %g for lengths and units, G6 and G8 for operands,
// signed (D) and unsigned (U) decimal integers.
std::string G(double v) { return fmtLowerG(v); }
std::string D(long long v) { return std::to_string(v); }
std::string U(int32_t v) { return std::to_string(static_cast<uint32_t>(v)); }

// The stored type count, within the type table.
int storedTypes(const DocumentData& doc) { return std::clamp<int>(doc.numTypes, 0, MAX_TYPES); }

class ScriptText {
public:
    void line(const std::string& text) {
        text_ += text;
        text_ += '\n';
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

void writeCellAndUnits(const DocumentData& doc, ScriptText& s) {
    const double L = doc.lengthUnit;
    s.line("a=" + G(doc.cellA));
    s.line("b=" + G(doc.cellB));
    s.line("c=" + G(doc.cellC));
    s.line("L=" + G(L));
    static const char* const vectorCommands[3] = {"vec_a", "vec_b", "vec_c"};
    for (int r = 0; r < 3; ++r) {
        const Vec3& v = doc.cellMatrix[r];
        s.line(std::string(vectorCommands[r]) + " (" + G(v[0]) + ")/L (" + G(v[1]) + ")/L (" + G(v[2]) + ")/L");
    }
    s.line("AMX " + G(doc.massUnit));
    s.line("UX " + G(doc.energyUnit));
    s.line("RX L");
    if (!doc.timeReduced) s.line("output_time ps");
}

// An open system (no periodic direction) gets no box line: the engine's box
// starts open along every direction.
void writeBoxLine(const DocumentData& doc, ScriptText& s) {
    const std::array<bool, 3> periodic = periodicDirections(doc);
    if (!periodic[0] && !periodic[1] && !periodic[2]) return;
    std::string line = "box ";
    line += periodic[0] ? G(doc.boxA) : " 0";
    line += periodic[1] ? " " + G(doc.boxB) : " 0";
    line += periodic[2] ? " " + G(doc.boxC) : " 0";
    s.line(line);
}

std::string wallLine(const DocumentData& doc, int axis) {
    static const char* const commands[3] = {"wall x ", "wall y ", "wall z "};
    const WallRecord& w = doc.walls[size_t(axis)];
    return std::string(commands[axis]) + fmtG6(w.lowerOffset) + " " + fmtG6(w.upperOffset) + " " +
           fmtG6(w.lowerVelocity) + " " + fmtG6(w.upperVelocity) + " " + fmtG6(w.relaxTime1) + " " +
           fmtG6(w.relaxTime2);
}

void writeWallPotentialAndWalls(const DocumentData& doc, ScriptText& s) {
    s.line("u_wall " + fmtG6(doc.wallU));
    s.line("r0_wall " + fmtG6(doc.wallR0));
    s.line("u_wall " + fmtG6(doc.wallU));
    s.line("alfa_wall " + fmtG6(doc.wallAlfa));
    s.line("cutoff_wall " + fmtG6(doc.wallCutoff));
    const std::array<bool, 3> periodic = periodicDirections(doc);
    for (int axis = 0; axis < 3; ++axis)
        if (!periodic[size_t(axis)]) s.line(wallLine(doc, axis));
}

std::string pairTail(int i, int j) { return " " + D(i) + " " + D(j); }

void writePairsAndTypes(const DocumentData& doc, ScriptText& s) {
    const int n = storedTypes(doc);
    int k = 0;
    for (int i = 1; i <= n; ++i) {
        for (int j = i; j <= n; ++j, ++k) {
            const PairPotential& p = doc.pairPotentials[size_t(k)];
            const PairKindRow* row = pairKindRow(p.kind);
            const PairFamily family = row != nullptr ? row->family : PairFamily::None;
            std::string poten = "poten " + D(i) + " " + D(j) + " " + p.kind;
            if (row != nullptr && row->dialog == ParameterDialog::EamFile) poten += " " + p.file;
            if (row != nullptr && row->tabulable && p.tabulate) poten += " table " + p.file;
            s.line(poten);
            const std::string ij = pairTail(i, j);
            if (family == PairFamily::Morse) {
                s.line("u " + fmtG8(p.u) + ij);
                s.line("r0 " + fmtG8(p.r0) + ij);
                s.line("rc " + fmtG8(p.rc) + ij);
                s.line("alfa " + fmtG8(p.alfa) + ij);
                s.line("an " + fmtG8(p.an) + ij);
                s.line("c25 " + fmtG8(p.c25) + ij);
            } else if (family == PairFamily::BKS) {
                s.line("bksa " + fmtG8(p.bksA) + ij);
                s.line("bksb " + fmtG8(p.bksB) + ij);
                s.line("bksc " + fmtG8(p.c25) + ij);
                s.line("rc " + fmtG8(p.bksRc) + ij);
            } else if (family == PairFamily::LJ) {
                s.line("u " + fmtG8(p.ljU) + ij);
                s.line("rc " + fmtG8(p.ljRc) + ij);
                s.line("lj_sigma " + fmtG8(p.ljSigma) + ij);
                s.line("lj_n " + fmtG6(p.ljN) + ij);
                s.line("lj_m " + fmtG6(p.ljM) + ij);
            }
        }
        s.line("select type " + D(i));
        s.line("mass " + fmtG6(doc.typeMasses[size_t(i - 1)]));
        s.line("q " + fmtG6(doc.typeCharges[size_t(i - 1)]));
        if (doc.useHardSpheres) s.line("diam " + fmtG6(doc.hardSphereDiameter));
        s.line("select all");
    }
}

void writeQeqLine(const DocumentData& doc, ScriptText& s) {
    std::string line = "qeq " + U(doc.qeqPeriod);
    for (int t = 0; t < storedTypes(doc); ++t) line += " " + doc.typeNames[size_t(t)];
    s.line(line);
}

void writePressureClamp(const DocumentData& doc, ScriptText& s) {
    if (doc.constPressure) {
        std::string line = "clamp pressB " + fmtG6(doc.bulkModulus) + " " + fmtG6(doc.pressureRelaxTime);
        if (!doc.isotropicPressure) line += " orto";
        s.line(line);
        s.line("press " + fmtG6(doc.pressureX) + " " + fmtG6(doc.pressureY) + " " + fmtG6(doc.pressureZ));
    } else {
        s.line("clamp pressB off");
    }
}

void writeTemperatureClamp(const DocumentData& doc, ScriptText& s) {
    if (doc.constTemperature)
        s.line("clamp temp " + fmtG6(doc.clampTemperature) + " " + fmtG6(doc.temperatureRelaxTime));
    else
        s.line("clamp temp off");
}

void writeStressLines(const DocumentData& doc, ScriptText& s) {
    if (doc.writeStress) {
        s.line("stress on");
        if (doc.thermalStress) s.line("tstress on");
    } else {
        s.line("stress off");
    }
}

// Count, then one 1-based atom number a line. Member lists keep the numbers
// they were made with; one that no longer names an atom of the structure
// (atoms were deleted since) is left out, so that the engine never reads a
// particle that is not there.
std::string selectionText(const DocumentData& doc, int32_t count, const IntArray& atoms, int add) {
    std::string lines;
    int32_t kept = 0;
    for (int32_t m = 0; m < count; ++m) {
        const int64_t number = int64_t(atoms[uint32_t(m)]) + add;
        if (number < 1 || number > doc.atomCount) continue;
        lines += D(number) + "\n";
        ++kept;
    }
    return D(kept) + "\n" + lines;
}

void writeVolumeBlock(const DocumentData& doc, const AnalysisVolume& v, ScriptText& s, std::vector<JobFile>& files) {
    files.push_back({v.name + ".sel", selectionText(doc, v.atomCount, v.atoms, 1)});
    s.line("select_from_file " + v.name + ".sel");
    s.line("get_particles " + v.name);
    s.line("select all");
    // The record's first two integers and two reals are the RDF step window,
    // the bin width and the largest radius.
    if (v.rdf)
        s.line("rdf " + v.name + " " + D(v.rdfType1) + " " + D(v.rdfType2) + " " + G(v.rdfRmin) + " " + G(v.rdfRmax));
    if (v.msd) s.line("msd " + v.name + " " + D(v.msdFirst) + " " + D(v.msdLast) + " " + D(v.msdPeriod));
    // The engine has one stress switch for the run and every volume: the
    // run's line, written later, decides.
}

void writeShockBlock(const DocumentData& doc, int group, ScriptText& s, std::vector<JobFile>& files) {
    const ShockWaveGroup& g = doc.shockWaves[size_t(group)];
    files.push_back({g.name, selectionText(doc, g.atomCount, g.atoms, 0)});
    const Vec3 v = doc.shockVelocityVector(group);
    s.line("shock_wave " + g.name + " " + D(g.startStep) + " " + fmtG6(v[0]) + " " + fmtG6(v[1]) + " " +
           fmtG6(v[2]));
}

void writeTail(const DocumentData& doc, ScriptText& s, bool runJob) {
    if (doc.useHardSpheres) {
        s.line("emin  " + fmtG6(doc.hardSphereEmin));
        s.line("integrator hard_spheres");
    }
    std::string symbols = "type_symbols";
    for (int t = 0; t < storedTypes(doc); ++t) symbols += " " + doc.typeNames[size_t(t)];
    s.line(symbols);
    if (!runJob) return;
    if (doc.hugoniostat) s.line("const_deform ");
    if (doc.calcConductivity) {
        const auto& c = doc.conductivitySettings;  // divisions, first step, frequency, averaging, steps
        s.line("calc_cond " + U(c[0]) + " " + U(c[2]) + " " + U(c[1]) + " " + U(c[3]));
        s.line("run " + U(doc.stepCount));
        if (doc.conductivityRunNve) {
            s.line("clamp temp off");
            s.line("clamp press off");
            s.line("run " + U(c[4]));
        }
    } else {
        s.line("run " + U(doc.stepCount));
    }
}

bool invalidName(const std::string& name) { return !isSafeJobFileName(name); }

}  // namespace

double reducedTimeStep(const DocumentData& doc) {
    if (doc.timeReduced) return doc.timeStep;
    return doc.timeStep / reducedTimeUnitFs(doc.massUnit, doc.energyUnit, doc.lengthUnit);
}

std::string coordFileText(const DocumentData& doc) {
    const double L = doc.lengthUnit;
    std::string text = D(doc.atomCount) + "\n";
    for (int32_t i = 0; i < doc.atomCount; ++i) {
        const uint32_t k = uint32_t(i);
        text += fmtInt(doc.atomTypes[k], 10) + " " + fmtFixed(doc.atomX[k] / L, 16) + " " +
                fmtFixed(doc.atomY[k] / L, 16) + " " + fmtFixed(doc.atomZ[k] / L, 16) + "\n";
    }
    return text;
}

std::string scanCoordFileText(const DocumentData& doc) {
    const double L = doc.lengthUnit;
    std::string text = D(doc.atomCount) + "\n";
    for (int32_t i = 0; i < doc.atomCount; ++i) {
        const uint32_t k = uint32_t(i);
        text += fmtInt(doc.atomTypes[k], 10) + fmtFixed(doc.atomX[k] / L, 6, 20) + fmtFixed(doc.atomY[k] / L, 6, 20) +
                fmtFixed(doc.atomZ[k] / L, 6, 20) + "\n";
    }
    return text;
}

JobScript buildRunScript(DocumentData& doc) {
    JobScript job;
    ScriptText s;
    if (doc.restart) {
        s.line("read state");
        s.line("print " + U(doc.printPeriod));
        s.line("save " + U(doc.savePeriod));
        s.line("dtime " + fmtG6(reducedTimeStep(doc)));
        writePressureClamp(doc, s);
        writeTemperatureClamp(doc, s);
        writeStressLines(doc, s);
        for (int axis = 0; axis < 3; ++axis)
            if (doc.wallRestartOnly[size_t(axis)]) s.line(wallLine(doc, axis));
    } else {
        writeCellAndUnits(doc, s);
        if (doc.twoDimensional) doc.periodicC = 0;
        writeBoxLine(doc, s);
        s.line("read coord coord.lat");
        s.line("mem_free");
        for (int v = 0; v < doc.volumeCount && v < MAX_VOLUMES; ++v)
            if (doc.volumes[size_t(v)].used) writeVolumeBlock(doc, doc.volumes[size_t(v)], s, job.files);
        s.line("ac " + G(doc.lengthUnit));
        doc.numTypes = doc.typeCount();
        writePairsAndTypes(doc, s);
        if (doc.useEwald) {
            const auto& e = doc.ewaldParams;  // cut-off, alpha, kmax, kmay, kmaz
            s.line("ewald " + fmtG6(e[0]) + " " + fmtG6(e[1]) + " " + fmtG6(e[2]) + " " + fmtG6(e[3]) + " " +
                   fmtG6(e[4]));
        }
        if (doc.directCoulomb) s.line("direct_columb " + fmtG6(doc.ewaldParams[0]));
        if (doc.useQeq) writeQeqLine(doc, s);
        writeWallPotentialAndWalls(doc, s);
        s.line("temp " + fmtG6(doc.initialTemperature));
        s.line("dtime " + fmtG6(reducedTimeStep(doc)));
        s.line("print " + U(doc.printPeriod));
        s.line("save " + U(doc.savePeriod));
        if (neighbourListUsed(doc))
            s.line("rlist " + fmtG6(doc.listCutoffFactor) + " " + U(doc.listMaxNeighbours) + " " +
                   fmtG6(doc.listHmin) + " " + fmtG6(doc.listHmax));
        writePressureClamp(doc, s);
        writeTemperatureClamp(doc, s);
        writeStressLines(doc, s);
        for (int g = 0; g < doc.shockGroupCount && g < MAX_SHOCK_GROUPS; ++g) writeShockBlock(doc, g, s, job.files);
        if (doc.shockGroupCount > 0) s.line(std::string("keep_shock_vel_const ") + (doc.keepShockVelocity ? "1" : "0"));
        if (doc.fixedCount != 0) {
            job.files.push_back({"fixed.sel", selectionText(doc, doc.fixedCount, doc.fixedAtoms, 1)});
            s.line("select_from_file fixed.sel");
            s.line("fix_atoms");
            s.line("select all");
        }
        if (doc.applyForce)
            s.line("force_atom " + U(doc.forceAtom1) + " " + U(doc.forceAtom2) + " " + fmtG6(doc.forceValue) + " " +
                   fmtG6(doc.forceFrequency));
    }
    writeTail(doc, s, true);
    s.line("finish");
    job.script = s.text();
    return job;
}

JobScript buildScanSurfaceScript(DocumentData& doc) {
    JobScript job;
    ScriptText s;
    if (!doc.restart) {
        writeCellAndUnits(doc, s);
        writeBoxLine(doc, s);
        s.line("read coord coord.lat");
        s.line("mem_free");
        s.line("ac " + G(doc.lengthUnit));
        doc.numTypes = doc.typeCount();
        writePairsAndTypes(doc, s);
        if (doc.useQeq) writeQeqLine(doc, s);
        writeWallPotentialAndWalls(doc, s);
    }
    writeTail(doc, s, false);
    s.line("scan_surface " + U(doc.scanPoints[0]) + " " + U(doc.scanPoints[1]) + " " + U(doc.scanPoints[2]) + " " +
           U(doc.scanAtom));
    for (const Vec3* v : {&doc.scanOrigin, &doc.scanVectorA, &doc.scanVectorB, &doc.scanVectorC})
        s.line(fmtG6((*v)[0]) + " " + fmtG6((*v)[1]) + " " + fmtG6((*v)[2]));
    s.line("finish");
    job.script = s.text();
    return job;
}

namespace {

constexpr const char* JOB_NAME_RULE =
    "\nA name may hold 1 to 29 letters, digits, '_', '-' or '.' and must not be the name of a file of the job.";

}  // namespace

std::string volumeNameMessage(const std::string& name) {
    if (!invalidName(name) && !isReservedJobFileName(name + ".sel")) return "";
    return "Invalid volume name \"" + name + "\"." + JOB_NAME_RULE;
}

std::string volumeNameClashMessage(const std::vector<std::string>& names) {
    for (size_t second = 1; second < names.size(); ++second) {
        for (size_t first = 0; first < second; ++first) {
            const std::string file = sharedVolumeResultFile(names[first], names[second]);
            if (file.empty()) continue;
            return "The volumes \"" + names[first] + "\" and \"" + names[second] + "\" can't both be written: the result file " +
                   file + " of the volume " + names[second] + " is a result file of the volume " + names[first] +
                   " too.\nRename one of them in Tasks > Set volumes.";
        }
    }
    return "";
}

std::string shockGroupNameMessage(const std::string& name) {
    if (!invalidName(name)) return "";
    return "Invalid shock wave group name \"" + name + "\"." + JOB_NAME_RULE;
}

namespace {

// A file the job's script has the engine read, as the script names it, and
// what it is.
struct JobInput {
    std::string path, what;
};

std::vector<JobInput> jobInputs(const DocumentData& doc) {
    std::vector<JobInput> inputs;
    for (int v = 0; v < doc.volumeCount && v < MAX_VOLUMES; ++v) {
        const AnalysisVolume& volume = doc.volumes[size_t(v)];
        if (volume.used) inputs.push_back({volume.name + ".sel", "the selection file of the volume " + volume.name});
    }
    for (int g = 0; g < doc.shockGroupCount && g < MAX_SHOCK_GROUPS; ++g)
        inputs.push_back({doc.shockWaves[size_t(g)].name, "the file of the shock wave group " + doc.shockWaves[size_t(g)].name});
    const std::vector<std::string> pairs = pairListEntries(doc);
    for (size_t k = 0; k < pairs.size() && k < doc.pairPotentials.size(); ++k) {
        const PairPotential& p = doc.pairPotentials[k];
        const PairKindRow* row = pairKindRow(p.kind);
        if (row != nullptr && (row->dialog == ParameterDialog::EamFile || (row->tabulable && p.tabulate)))
            inputs.push_back({p.file, "the table of the potential of " + pairs[k]});
    }
    return inputs;
}

// Whether the engine, reading `path` in the job folder `folder`, reads the
// folder's file `name`: the engine takes a file of another letter case when
// the exact name is missing, so case is no difference.
bool readsJobFile(const std::string& folder, const std::string& path, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path read = (fs::path(folder) / path).lexically_normal();
    if (toLowerText(read.filename().string()) != toLowerText(name)) return false;
    if (path.find('/') == std::string::npos) return true;
    std::error_code ec;
    return read.parent_path() == fs::path(folder).lexically_normal() || fs::equivalent(read.parent_path(), folder, ec);
}

// The first result file of a used volume that is a file the job reads, as a
// message; "" when there is none.
std::string volumeOverInputMessage(const DocumentData& doc) {
    const std::string folder = folderOf(doc.documentPath);
    const std::vector<JobInput> inputs = jobInputs(doc);
    for (int v = 0; v < doc.volumeCount && v < MAX_VOLUMES; ++v) {
        const AnalysisVolume& volume = doc.volumes[size_t(v)];
        if (!volume.used) continue;
        for (const std::string& file : volumeResultFileNames(volume.name))
            for (const JobInput& input : inputs)
                if (readsJobFile(folder, input.path, file))
                    return "The volume \"" + volume.name + "\" can't be written: its result file " + file +
                           " would replace " + input.path + ", " + input.what +
                           ", which the job reads.\nRename the volume in Tasks > Set volumes.";
    }
    return "";
}

}  // namespace

std::string invalidJobNameMessage(const DocumentData& doc) {
    if (doc.restart) return "";
    std::vector<std::string> volumeNames;
    for (int v = 0; v < doc.volumeCount && v < MAX_VOLUMES; ++v) {
        const AnalysisVolume& volume = doc.volumes[size_t(v)];
        if (!volume.used) continue;
        if (std::string message = volumeNameMessage(volume.name); !message.empty()) return message;
        volumeNames.push_back(volume.name);
    }
    if (std::string message = volumeNameClashMessage(volumeNames); !message.empty()) return message;
    if (std::string message = volumeOverInputMessage(doc); !message.empty()) return message;
    for (int g = 0; g < doc.shockGroupCount && g < MAX_SHOCK_GROUPS; ++g) {
        const ShockWaveGroup& group = doc.shockWaves[size_t(g)];
        if (std::string message = shockGroupNameMessage(group.name); !message.empty()) return message;
        const Vec3 d = doc.fractionalToCartesian(group.direction[0], group.direction[1], group.direction[2]);
        if (group.velocity != 0 && d[0] == 0 && d[1] == 0 && d[2] == 0)
            return "Shock wave group \"" + group.name + "\" has no direction.";
    }
    return "";
}

std::string invalidTypeNameMessage(const DocumentData& doc) {
    // The job writes the types up to the first without a name: the atoms of
    // that type and of every later one would run without mass or potential.
    int highest = 0;
    for (int32_t i = 0; i < doc.atomCount; ++i) highest = std::max(highest, int(doc.atomTypes[uint32_t(i)]));
    if (const int named = doc.typeCount(); named < std::min(highest, int(MAX_TYPES)))
        return "Atom type " + std::to_string(named + 1) +
               " has no name, so the job can't write its mass, potential and symbol, nor those of the types after "
               "it.\nGive its atoms a named type (Operations > Set type).";
    const int n = std::min(doc.typeCount(), int(MAX_TYPES));
    for (int t = 0; t < n; ++t)
        if (std::string problem = typeNameProblem(doc.typeNames[size_t(t)]); !problem.empty()) return problem;
    return "";
}

std::string invalidPotentialFileMessage(const DocumentData& doc) {
    if (doc.restart) return "";
    const std::vector<std::string> pairs = pairListEntries(doc);
    for (size_t k = 0; k < pairs.size() && k < doc.pairPotentials.size(); ++k) {
        const PairPotential& p = doc.pairPotentials[k];
        // The kind is written into the script as it stands: a kind read from a
        // document that is none of the engine's words (a line end in it would
        // add script lines of its own) is refused.
        const PairKindRow* row = pairKindRow(p.kind);
        if (row == nullptr)
            return "Potential of " + pairs[k] + ": \"" + p.kind + "\" is no potential kind of the engine";
        if (row->dialog != ParameterDialog::EamFile && !(row->tabulable && p.tabulate)) continue;
        // The engine would stop on "poten" with "Missing file name".
        if (p.file.empty()) return "Potential of " + pairs[k] + ": no table file is chosen (Set potential, Poten file).";
        if (std::string problem = scriptFileNameProblem(p.file); !problem.empty())
            return "Potential of " + pairs[k] + ": " + problem;
    }
    return "";
}

std::string unsetPotentialMessage(const DocumentData& doc) {
    if (doc.restart || doc.useHardSpheres) return "";
    // The pairs of the types the writer will store, in the order of its records.
    const int n = std::min(doc.typeCount(), int(MAX_TYPES));
    const PairPotential unset;
    size_t k = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j, ++k) {
            if (k >= doc.pairPotentials.size() || !(doc.pairPotentials[k] == unset)) continue;
            return "The potential of " + doc.typeNames[size_t(i)] + " and " + doc.typeNames[size_t(j)] +
                   " was never set: the job would run these atoms without forces between them.\n"
                   "Choose it in Tasks > Set potential.";
        }
    }
    return "";
}

double narrowestPeriodicWidth(const DocumentData& doc) {
    // A run job of a two-dimensional structure leaves c open.
    std::array<bool, 3> periodic = periodicDirections(doc);
    periodic[2] = periodic[2] && !doc.twoDimensional;
    const double box[3] = {doc.boxA, doc.boxB, doc.boxC};
    Vec3 edge[3];
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            edge[k][size_t(c)] = doc.cellMatrix[size_t(k)][size_t(c)] * (periodic[size_t(k)] ? box[k] : 1.0);
    auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    double narrowest = 0;
    for (int k = 0; k < 3; ++k) {
        if (!periodic[size_t(k)]) continue;
        const Vec3 n = cross(edge[(k + 1) % 3], edge[(k + 2) % 3]);
        const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(area > 0)) continue;
        const double width = std::fabs(edge[k][0] * n[0] + edge[k][1] * n[1] + edge[k][2] * n[2]) / area;
        if (narrowest == 0 || width < narrowest) narrowest = width;
    }
    return narrowest;
}

std::string cutoffProblem(const std::string& what, double cutoff, const DocumentData& doc, bool mustBePositive,
                          CutoffReach reach, const std::string& shorter) {
    if (mustBePositive && !(cutoff > 0)) return what + " must be > 0.";
    if (reach == CutoffReach::Any) return "";
    const double width = narrowestPeriodicWidth(doc);
    if (reach == CutoffReach::Width) {
        if (width == 0 || cutoff < width) return "";
        return what + " " + G(cutoff) + " A is not below the narrowest width of the periodic box (" + G(width) +
               " A): the real-space part of the Ewald sum would take image after image of every atom, where a shorter "
               "cut-off with a larger Alfa and more wave vectors gives the same accuracy for far less work.\nChoose a "
               "shorter cut-off (Calculate then proposes Alfa and the limits for it), or a larger box (Lattice > Super "
               "Cell).";
    }
    if (width == 0 || cutoff < width / 2) return "";
    return what + " " + G(cutoff) + " A is not below half the narrowest width of the periodic box (" + G(width) +
           " A / 2 = " + G(width / 2) + " A): the engine needs the box wider than twice every cut-off.\n"
           "Choose " + shorter + ", or a larger box (Lattice > Super Cell).";
}

std::string jobCutoffMessage(const DocumentData& doc) {
    if (doc.restart) return "";
    if (doc.useEwald || doc.directCoulomb)
        return cutoffProblem("The cut-off of the Coulomb sum (Tasks > Ewald sum)", doc.ewaldParams[0], doc, true,
                             doc.directCoulomb != 0 ? CutoffReach::HalfWidth : CutoffReach::Width);
    return "";
}

namespace {

// The engine's splitting for a cut-off when none is given, and Calculate's
// (five percent more).
constexpr double ENGINE_ALPHA_TIMES_CUTOFF = 3.2;
constexpr double PROPOSED_ALPHA_TIMES_CUTOFF = 3.36;

double boxEdgeLength(const DocumentData& doc, int axis) {
    const double sizes[3] = {doc.boxA, doc.boxB, doc.boxC};
    return vectorLength(doc.cellMatrix[size_t(axis)]) * sizes[axis];
}

}  // namespace

std::array<int32_t, 3> ewaldLimitsForBox(const DocumentData& doc) {
    const double cutoff = doc.ewaldParams[0];
    const double alpha = doc.ewaldParams[1] > 0 ? doc.ewaldParams[1]
                         : cutoff > 0          ? ENGINE_ALPHA_TIMES_CUTOFF / cutoff
                                               : 0.0;
    std::array<int32_t, 3> limits{};
    for (int k = 0; k < 3; ++k) {
        // Calculate's numbers pass as they are, though the dialog keeps Alfa
        // to six digits.
        const double quotient =
            ENGINE_ALPHA_TIMES_CUTOFF / PROPOSED_ALPHA_TIMES_CUTOFF * alpha * boxEdgeLength(doc, k) * (1 - 1e-5);
        limits[size_t(k)] = quotient > 0 && quotient < 1e9 ? int32_t(std::floor(quotient)) + 1 : 1;
    }
    return limits;
}

std::string staleEwaldLimitsQuestion(const DocumentData& doc, std::array<int32_t, 3>& raised) {
    if (doc.restart || !doc.useEwald || !(doc.ewaldParams[0] > 0)) return "";
    const std::array<int32_t, 3> needed = ewaldLimitsForBox(doc);
    bool short_ = false;
    for (int k = 0; k < 3; ++k) {
        const double stored = doc.ewaldParams[size_t(2 + k)];
        // 0 has the engine derive the limit from the box itself.
        const bool below = stored > 0 && stored < needed[size_t(k)];
        raised[size_t(k)] = below ? needed[size_t(k)] : int32_t(std::min(stored, 1e9));
        short_ = short_ || below;
    }
    if (!short_) return "";
    auto three = [](auto a, auto b, auto c) { return G(double(a)) + ", " + G(double(b)) + ", " + G(double(c)); };
    const double alpha = doc.ewaldParams[1] > 0 ? doc.ewaldParams[1] : ENGINE_ALPHA_TIMES_CUTOFF / doc.ewaldParams[0];
    const std::string stored = three(doc.ewaldParams[2], doc.ewaldParams[3], doc.ewaldParams[4]);
    return "The limits of the Ewald sum (Tasks > Ewald sum: KMAX, KMAY, KMAZ = " + stored +
           ") are below what the box of this job needs with Alfa " + G(alpha) + " 1/A: the box is " +
           G(boxEdgeLength(doc, 0)) + " x " + G(boxEdgeLength(doc, 1)) + " x " + G(boxEdgeLength(doc, 2)) +
           " A, for which Calculate proposes " + three(needed[0], needed[1], needed[2]) +
           ". Limits set for a smaller box leave the reciprocal sum short of its accuracy, and the engine refuses a "
           "run whose error is too large.\nRun with KMAX, KMAY, KMAZ = " + three(raised[0], raised[1], raised[2]) +
           ", kept in the document? No runs with " + stored + ".";
}

std::string netChargeQuestion(const DocumentData& doc) {
    if (doc.restart || !(doc.useEwald || doc.directCoulomb) || doc.useQeq) return "";
    const int types = std::min(doc.typeCount(), int(MAX_TYPES));
    std::vector<int64_t> counts(size_t(std::max(types, 0)), 0);
    for (int32_t i = 0; i < doc.atomCount; ++i) {
        const int32_t t = doc.atomTypes[uint32_t(i)];
        if (t >= 1 && t <= types) ++counts[size_t(t - 1)];
    }
    double total = 0, size = 0;
    std::string parts;
    for (int t = 0; t < types; ++t) {
        const double q = doc.typeCharges[size_t(t)];
        if (q == 0 || counts[size_t(t)] == 0) continue;
        total += double(counts[size_t(t)]) * q;
        size += double(counts[size_t(t)]) * std::fabs(q);
        parts += std::string(parts.empty() ? "" : ", ") + std::to_string(counts[size_t(t)]) + " " +
                 doc.typeNames[size_t(t)] + " of " + (q > 0 ? "+" : "") + G(q);
    }
    // What the sum of a neutral structure's charges leaves of their rounding.
    if (std::fabs(total) <= 1e-9 * size) return "";
    const std::string sum = doc.useEwald ? "The Ewald sum runs such a cell in a uniform background of the opposite "
                                           "charge: its energy and pressure are those of the charged cell in that "
                                           "background."
                                         : "The direct Coulomb sum takes the charged structure as it is.";
    return "The charges of the structure add up to " + std::string(total > 0 ? "+" : "") + G(total) + " e (" + parts +
           "), not to 0.\n" + sum +
           "\nThe charges are set in Tasks > Ewald sum (Charge) and Operations > Atoms properties.\nRun with this net "
           "charge?";
}

std::string invalidUnitsMessage(const DocumentData& doc) {
    // Coordinates are divided by RX and the time step by the reduced time
    // unit; a zero, negative or non-numeric unit would write infinities or
    // NaN into the job files.
    for (double unit : {doc.energyUnit, doc.lengthUnit, doc.massUnit})
        if (!(unit > 0) || !std::isfinite(unit))
            return "The reduced units UX, RX and AMX must be greater than 0.";
    return "";
}

std::string tooManyTypesMessage(const DocumentData& doc) {
    const int types = doc.typeCount();
    if (types <= ENGINE_MAX_TYPES) return "";
    return "The structure has " + std::to_string(types) + " atom types; the engine takes at most " +
           std::to_string(ENGINE_MAX_TYPES) + ".";
}

std::string overlongLineMessage(const std::string& script) {
    size_t start = 0;
    for (int number = 1; start < script.size(); ++number) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        if (end - start > ENGINE_LINE_WIDTH) {
            return "Line " + std::to_string(number) + " of the script is longer than the " +
                   std::to_string(ENGINE_LINE_WIDTH) + " characters the engine reads:\n" +
                   script.substr(start, end - start);
        }
        start = end + 1;
    }
    return "";
}

std::string cellDynamicsLimitMessage(const std::string& script, int32_t particles) {
    if (particles <= ENGINE_CELL_DYNAMICS_MAX_PARTICLES) return "";
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        // The engine reads a line in lower case, its words between blanks.
        std::vector<std::string> words;
        std::string word;
        for (char c : toLowerText(script.substr(start, end - start)) + " ") {
            if (c == '!' || c == '$') break;
            if (c != ' ') {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        if (words.size() >= 2 && words[0] == "integrator" && (words[1] == "nph" || words[1] == "npt"))
            return "The script runs integrator " + words[1] + ", which takes at most " +
                   std::to_string(ENGINE_CELL_DYNAMICS_MAX_PARTICLES) + " particles; the structure has " +
                   std::to_string(particles) + ".\nUse \"Const pressure\" of the run dialog instead (it takes any "
                   "number), or a smaller structure.";
        start = end + 1;
    }
    return "";
}

std::string otherJobInFolder(const std::string& documentPath) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(documentPath).parent_path();
    std::error_code ec;
    bool results = fs::exists(folder / "PARAM.RES", ec);
    for (fs::directory_iterator it(folder / "pdb_v", ec), end; !results && !ec && it != end; it.increment(ec))
        results = isEngineSnapshot(it->path().filename().string());
    if (!results) return "";
    const fs::path own = fs::path(documentPath).filename();
    if (FILE* note = std::fopen((folder / JOB_DOCUMENT_NOTE).c_str(), "rb")) {
        char line[4096] = "";
        const bool read = std::fgets(line, sizeof line, note) != nullptr;
        std::fclose(note);
        std::string owner = read ? line : "";
        while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\r')) owner.pop_back();
        if (!owner.empty()) return owner == own.string() ? std::string() : owner;
    }
    std::string other;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (name != own && toLowerText(name.extension().string()) == ".tvr" && (other.empty() || name < other))
            other = name.string();
    }
    return other;
}

bool readReviewText(const std::string& path, std::string& text) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    text.clear();
    char buffer[500];
    while (std::fgets(buffer, sizeof buffer, f)) {
        std::string piece(buffer);
        if (!piece.empty() && piece.back() == '\n') piece.pop_back();
        text += trimText(piece);
        text += '\n';
    }
    std::fclose(f);
    return true;
}

namespace {

// How long a stopped engine may take to end: the end of its current step,
// which a large structure makes long.
constexpr double ENGINE_STOP_SECONDS = 60;

// An engine runs in the job folder that no window of this program follows
// (one job at a time: Run is off while a job of this program runs); its
// workbench was closed or crashed, or it was started by hand. A job written
// there would replace its script and coordinates under it. It is offered to
// stop it; once it has ended, the job goes on.
bool stopUnfollowedEngine(const std::string& folder, JobUi& ui) {
    if (!ui.askYesNo("Engine running",
                     "An engine is running in the folder\n" + folder +
                         "\nthat no window of this program follows (its workbench was closed, or it was started by "
                         "hand).\nStop it at the end of its current step, and start this job when it has ended?\n"
                         "No: wait until it has ended, or save this document in a folder of its own."))
        return false;
    const std::string stopFile = joinPath(folder, "abort.txt");
    if (!requestStopInFolder(folder)) {
        ui.showError("Can't create " + stopFile + ": the engine in the folder\n" + folder + "\ncan't be asked to stop.");
        return false;
    }
    const bool ended = ui.runLong("Stopping the engine in " + folder + "...", [&](WorkProgress* progress) {
        return waitUntilNoEngineIn(folder, ENGINE_STOP_SECONDS, progress);
    });
    if (ended) return true;
    ui.showError("The engine in the folder\n" + folder +
                 "\nwas asked to stop at the end of its current step and has not ended yet.\nStart the job again "
                 "once it has ended.");
    return false;
}

// What the box and the charges make of the Coulomb sum, said before the
// run: limits of the Ewald sum set for a smaller box (raised when the user
// agrees), and a net charge. False when the user would rather change the
// charges.
bool settingsForTheBoxAccepted(DocumentData& doc, JobUi& ui) {
    std::array<int32_t, 3> raised{};
    if (const std::string question = staleEwaldLimitsQuestion(doc, raised);
        !question.empty() && ui.askYesNo("Ewald sum", question)) {
        for (size_t k = 0; k < 3; ++k) doc.ewaldParams[2 + k] = raised[k];
        doc.markModified();
    }
    const std::string charge = netChargeQuestion(doc);
    return charge.empty() || ui.askYesNo("Net charge", charge);
}

// The document may become a job: nothing in its types, names and
// potentials (and for a run its cut-off) is refused, the user accepts what
// the box makes of a run's Coulomb sum, it is saved under a name, and its
// units (and a run's name) are valid. A scan job sums no Coulomb term: the
// run's Ewald settings are not its own.
bool documentReadyForJob(DocumentData& doc, JobUi& ui, bool runJob) {
    for (const std::string& refusal : {tooManyTypesMessage(doc), invalidTypeNameMessage(doc),
                                       unsetPotentialMessage(doc), runJob ? jobCutoffMessage(doc) : std::string()}) {
        if (refusal.empty()) continue;
        ui.showError(refusal);
        return false;
    }
    if (runJob && !settingsForTheBoxAccepted(doc, ui)) return false;
    if (doc.documentPath.empty() && !ui.saveAs()) return false;
    if (doc.documentPath.empty()) return false;
    std::string message = invalidUnitsMessage(doc);
    if (message.empty() && runJob) message = invalidJobNameMessage(doc);
    if (!message.empty()) {
        ui.showError(message);
        return false;
    }
    return true;
}

// The job folder may take the job: no engine that no window follows runs
// there (or it has been stopped), and a job run in another job's folder,
// which would replace that job's script, results and snapshots, is asked
// about before anything is written there; then that is the one question
// about the folder. `other` names that job (empty when there is none).
bool folderReadyForJob(const std::string& folder, const std::string& documentPath, JobUi& ui, std::string& other) {
    if (engineRunsInFolder(folder) && !stopUnfollowedEngine(folder, ui)) return false;
    other = otherJobInFolder(documentPath);
    return other.empty() || ui.askYesNo("Job folder", "The folder\n" + folder + "\nholds the results of another job (" +
                                                          other + "), which this job would replace.\nStart the job in "
                                                                  "this folder?");
}

// The coordinates, the script and the selection files it names, written
// into the folder.
bool writeJobFiles(DocumentData& doc, JobUi& ui, const std::string& folder, bool runJob) {
    const std::string coordPath = joinPath(folder, "coord.lat");
    if (!writeTextFile(coordPath, runJob ? coordFileText(doc) : scanCoordFileText(doc))) {
        ui.showError(cantWriteMessage(coordPath));
        return false;
    }
    const JobScript job = runJob ? buildRunScript(doc) : buildScanSurfaceScript(doc);
    // The engine would cut such a line and run the rest of it (a file path
    // cut short, a wall without its last values), or read more than one
    // command into it.
    std::string lineProblem = invalidPotentialFileMessage(doc);
    if (lineProblem.empty()) lineProblem = overlongLineMessage(job.script);
    if (!lineProblem.empty()) {
        ui.showError(lineProblem);
        return false;
    }
    const std::string scriptPath = joinPath(folder, "lat.txt");
    FILE* script = std::fopen(scriptPath.c_str(), "wb");
    if (!script) {
        ui.showError(cantWriteMessage(scriptPath));
        return false;
    }
    // A selection file that cannot be written is reported; the script still
    // names it and the engine stops there with its own message.
    for (const JobFile& file : job.files) {
        const std::string path = joinPath(folder, file.name);
        if (!writeTextFile(path, file.text)) ui.showError(cantWriteMessage(path));
    }
    bool written = std::fwrite(job.script.data(), 1, job.script.size(), script) == job.script.size();
    written = (std::fclose(script) == 0) && written;
    if (!written) {
        ui.showError(cantWriteMessage(scriptPath));
        return false;
    }
    return true;
}

// The user reviews the script (and edits it), a run's cell dynamics are
// checked against the atom count, the working directory is confirmed
// unless the folder question was asked already, and the reviewed script
// and the note of the document whose results the folder now holds are
// written.
bool reviewedAndConfirmed(const DocumentData& doc, JobUi& ui, const std::string& folder, bool folderAsked,
                          bool runJob) {
    const std::string scriptPath = joinPath(folder, "lat.txt");
    std::string text;
    if (!readReviewText(scriptPath, text)) {
        ui.showError("Can't open lat.txt file");
        return false;
    }
    if (!ui.reviewScript(text)) return false;
    if (const std::string limit = cellDynamicsLimitMessage(text, doc.atomCount); runJob && !limit.empty()) {
        ui.showError(limit);
        return false;
    }
    if (!folderAsked && !ui.askYesNo("Confirm working directory",
                                     "The working directory is\n" + folder + "\n" + "Start MD simulation?"))
        return false;
    if (!writeTextFile(scriptPath, text)) {
        ui.showError(cantWriteMessage(scriptPath));
        return false;
    }
    // From here on the folder's results are this document's.
    const std::string notePath = joinPath(folder, JOB_DOCUMENT_NOTE);
    if (!writeTextFile(notePath, std::filesystem::path(doc.documentPath).filename().string() + "\n")) {
        ui.showError(cantWriteMessage(notePath));
        return false;
    }
    return true;
}

// Steps shared by both writers: save an untitled document, write the
// coordinates, the selection files and the script, then review and confirm.
bool writeJob(DocumentData& doc, JobUi& ui, bool runJob) {
    if (!documentReadyForJob(doc, ui, runJob)) return false;
    const std::string folder = folderOf(doc.documentPath);
    std::string other;
    if (!folderReadyForJob(folder, doc.documentPath, ui, other)) return false;
    if (!writeJobFiles(doc, ui, folder, runJob)) return false;
    return reviewedAndConfirmed(doc, ui, folder, !other.empty(), runJob);
}

}  // namespace

bool writeRunJob(DocumentData& doc, JobUi& ui) { return writeJob(doc, ui, true); }

bool writeScanSurfaceJob(DocumentData& doc, JobUi& ui) { return writeJob(doc, ui, false); }
