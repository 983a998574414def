#include "results/result_graphs.h"

#include <array>
#include <cmath>

#include "platform/number_text.h"
#include "results/result_files.h"

namespace {

// One curve: the y column (1-based) against column 1, or a derived value.
struct CurveColumns {
    int column;
    Color color;
};

struct ResultGraphRow {
    ResultGraph which;
    const char* file;
    int columns;  // numbers read per row
    int legend;
    const char* caption;
    const char* title;
    const char* yTitle;
    const char* openError;
};

const ResultGraphRow RESULT_GRAPHS[] = {
    {ResultGraph::TotalEnergy, "PARAM.RES", 2, LEGEND_NONE, "Total Energy Graph", "Total energy versus time",
     "Energy (eV/atom)", "Can't open param.res file"},
    {ResultGraph::PotentialEnergy, "PARAM.RES", 3, LEGEND_NONE, "Potential Energy Graph",
     "Potential energy versus time", "Energy (eV/atom)", "Can't open param.res file"},
    {ResultGraph::KineticEnergy, "PARAM.RES", 3, LEGEND_NONE, "Kinetic Energy Graph", "Kinetic energy versus time",
     "Energy (eV/atom)", "Can't open param.res file"},
    {ResultGraph::Temperature, "PARAM.RES", 4, LEGEND_NONE, "Temperature Graph", "Temperature versus time",
     "Temperature (K)", "Can't open param.res file"},
    {ResultGraph::Stresses, "STRESS.RES", 6, LEGEND_STRESS, "Stresses Graph", "Stresses versus time",
     "Stresses (Mbar)", "Can't open stress.res file"},
    {ResultGraph::Strain, "STRESSB.RES", 4, LEGEND_STRAIN, "Strain Graph", "Strains versus time", "Strain",
     "Can't open STRESSB.RES file"},
    {ResultGraph::ParticleVelocity, "STRESSB.RES", 7, LEGEND_NONE, "Particle velocity Graph",
     "Particle velocity versus time", "Particle velocity (km/s)", "Can't open STRESSB.RES file"},
    {ResultGraph::ShockVelocity, "STRESSB.RES", 7, LEGEND_NONE, "Shock velocity Graph", "Shock velocity versus time",
     "Shock velocity (km/s)", "Can't open STRESSB.RES file"},
    {ResultGraph::Conductivity, "conductivity.res", 2, LEGEND_NONE, "Conductivity Graph", "Conductivity versus time",
     "Conductivity (watt/m/K)", "Can't open CONDUCTIVITY.RES file"},
};

std::vector<CurveColumns> curveColumns(ResultGraph which) {
    switch (which) {
        case ResultGraph::TotalEnergy: return {{2, CURVE_RED}};
        case ResultGraph::PotentialEnergy: return {{3, CURVE_RED}};
        case ResultGraph::Temperature: return {{4, CURVE_RED}};
        case ResultGraph::Conductivity: return {{2, CURVE_RED}};
        case ResultGraph::Stresses:
            return {{3, CURVE_PURPLE}, {4, CURVE_RED}, {5, CURVE_GREEN}, {6, CURVE_BLUE}};
        case ResultGraph::Strain: return {{2, CURVE_RED}, {3, CURVE_GREEN}, {4, CURVE_BLUE}};
        default: return {};
    }
}

CurveData columnCurve(const std::vector<ResultRow>& rows, int xColumn, int yColumn, Color color) {
    CurveData curve;
    curve.color = color;
    curve.x.reserve(rows.size());
    curve.y.reserve(rows.size());
    for (const ResultRow& row : rows) {
        curve.x.push_back(row[size_t(xColumn - 1)]);
        curve.y.push_back(row[size_t(yColumn - 1)]);
    }
    return curve;
}

// The reports of the file that have no value, as marks of the graph and
// the note that names them.
void markUndefinedRows(const std::vector<UndefinedRow>& undefined, GraphContent& graph) {
    if (undefined.empty()) return;
    bool alike = true;
    for (const UndefinedRow& row : undefined) {
        graph.marks.push_back(row.time);
        alike = alike && row.why == undefined.front().why;
    }
    const std::string why = undefined.front().why + (alike ? "" : ", and others");
    if (undefined.size() == 1) {
        graph.note = "No point at time " + formatG(undefined.front().time, 6) + " (the dashed line): " + why + ".";
        return;
    }
    graph.note = "No point at " + std::to_string(undefined.size()) + " times (the dashed lines), from " +
                 formatG(undefined.front().time, 6) + " to " + formatG(undefined.back().time, 6) + ": " + why + ".";
}

}  // namespace

std::string timeAxisTitle(bool reducedTime) {
    return std::string("time") + (reducedTime ? " (reduced)" : " (ps)");
}

ShockReference shockReference(const DocumentData& document) {
    ShockReference reference;
    reference.boxA = document.superCellN1 * document.cellA;
    reference.boxB = document.superCellN2 * document.cellB;
    reference.boxC = document.superCellN3 * document.cellC;
    const double pi = std::acos(-1.0);
    double ca = std::cos(document.cellAlpha * pi / 180), cb = std::cos(document.cellBeta * pi / 180),
           cg = std::cos(document.cellGamma * pi / 180);
    reference.angleFactor = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    double mass = 0;
    for (int i = 0; i < document.atomCount; ++i) {
        int type = document.atomTypes[uint32_t(i)];
        if (type >= 1 && type <= MAX_TYPES) mass += document.typeMasses[size_t(type - 1)];
    }
    reference.mass = mass * 1.660565586e-24;
    return reference;
}

bool shockVelocities(const ShockReference& reference, const std::vector<double>& row, double& shock,
                     double& particle) {
    shock = particle = 0;
    if (row.size() < 7) return false;
    double v0 = reference.volume();
    if (!(v0 > 0) || !(reference.mass > 0)) return false;
    double rho0 = reference.mass / v0;
    double v = (1 + row[1]) * reference.boxA * (1 + row[2]) * reference.boxB * (1 + row[3]) * reference.boxC *
               reference.angleFactor * 1e-24;
    double rho = reference.mass / v;
    double compression = 1 - rho0 / rho;
    if (compression == 0 || !std::isfinite(compression)) return false;
    double square = -row[6] * 100 / (compression * rho0);
    if (!(square >= 0) || !std::isfinite(square)) return false;
    shock = std::sqrt(square);
    particle = compression * shock;
    return true;
}

ResultGraphOutcome makeResultGraph(ResultGraph which, const std::string& documentPath, bool reducedTime,
                                   const ShockReference& shock) {
    ResultGraphOutcome outcome;
    const ResultGraphRow* command = nullptr;
    for (const ResultGraphRow& row : RESULT_GRAPHS) {
        if (row.which == which) command = &row;
    }
    if (command == nullptr) return outcome;

    std::vector<ResultRow> rows;
    std::vector<UndefinedRow> undefined;
    if (!readResultFile(resultFilePath(documentPath, command->file), command->columns, rows, &undefined)) {
        outcome.message = command->openError;
        return outcome;
    }
    outcome.opened = true;
    GraphContent& graph = outcome.graph;
    markUndefinedRows(undefined, graph);
    graph.legendKind = command->legend;
    graph.caption = command->caption;
    graph.title = command->title;
    graph.xTitle = which == ResultGraph::Conductivity ? timeAxisTitle(false) : timeAxisTitle(reducedTime);
    graph.yTitle = command->yTitle;

    if (which == ResultGraph::KineticEnergy) {
        CurveData curve = columnCurve(rows, 1, 2, CURVE_RED);
        for (size_t i = 0; i < rows.size(); ++i) curve.y[i] = rows[i][1] - rows[i][2];
        graph.curves.push_back(std::move(curve));
    } else if (which == ResultGraph::ParticleVelocity || which == ResultGraph::ShockVelocity) {
        // Rows without a real solution (the undeformed box at the start of a
        // run, above all) have no point on the curve.
        CurveData curve;
        for (const ResultRow& row : rows) {
            double us, up;
            if (!shockVelocities(shock, row, us, up)) continue;
            curve.x.push_back(row[0]);
            curve.y.push_back(which == ResultGraph::ShockVelocity ? us : up);
        }
        graph.curves.push_back(std::move(curve));
    } else {
        for (const CurveColumns& c : curveColumns(which)) graph.curves.push_back(columnCurve(rows, 1, c.column, c.color));
    }
    return outcome;
}

std::vector<VolumeEntry> volumeEntries(const DocumentData& document) {
    std::vector<VolumeEntry> entries;
    for (int i = 0; i < document.volumeCount && i < MAX_VOLUMES; ++i) {
        const AnalysisVolume& volume = document.volumes[size_t(i)];
        entries.push_back({volume.name, volume.used != 0, volume.rdf != 0, volume.msd != 0});
    }
    return entries;
}

namespace {

// What each kind of volume graph reads and shows: the message when the
// document has no volumes, the result file's digit and column count, the
// captions, and the columns drawn (red, green, blue in that order).
struct VolumeGraphRow {
    VolumeGraph which;
    const char* missing;
    char digit;
    int columns;
    const char* caption;
    const char* title;   // followed by " (file NAME)"
    const char* xTitle;  // null: the time axis
    const char* yTitle;
    std::array<int, 3> curves;  // the y columns; 0 ends the list
};

constexpr VolumeGraphRow VOLUME_GRAPH_ROWS[] = {
    {VolumeGraph::Temperature, "Volume temperature is not available", '2', 2, "Volume Temperature Graph",
     "Temperature in volume", nullptr, "temperature (K)", {2, 0, 0}},
    {VolumeGraph::Velocity, "Volume velocity is not available", '2', 8, "Volume velocity Graph",
     "Velocity of the volume center mass", nullptr, "velocity", {6, 7, 8}},
    {VolumeGraph::Stresses, "Volume stresses are not available", '\0', 6, "Volume stresses Graph",
     "Stresses in volume", nullptr, "stress (Mbar)", {4, 5, 6}},
    {VolumeGraph::Rdf, "RDF is not available", '3', 2, "RDF Graph", "Radial distribution function", "R (A)", "RDF",
     {2, 0, 0}},
    {VolumeGraph::Msd, "MSD is not available", '4', 2, "MSD Graph", "Mean square displacement", nullptr, "MSD",
     {2, 0, 0}},
};

const VolumeGraphRow& volumeGraphRow(VolumeGraph which) {
    for (const VolumeGraphRow& row : VOLUME_GRAPH_ROWS)
        if (row.which == which) return row;
    return VOLUME_GRAPH_ROWS[0];
}

}  // namespace

VolumeGraphOutcome makeVolumeGraphs(VolumeGraph which, const std::vector<VolumeEntry>& volumes,
                                    const std::string& documentPath, bool reducedTime) {
    const VolumeGraphRow& kind = volumeGraphRow(which);
    VolumeGraphOutcome outcome;
    if (volumes.empty()) {
        outcome.messageKind = VolumeGraphOutcome::Message::Info;
        outcome.message = kind.missing;
        return outcome;
    }
    const Color colors[3] = {CURVE_RED, CURVE_GREEN, CURVE_BLUE};
    for (const VolumeEntry& volume : volumes) {
        if (!volume.used) continue;
        if (which == VolumeGraph::Rdf && !volume.rdf) continue;
        if (which == VolumeGraph::Msd && !volume.msd) continue;

        const std::string fileName = volumeResultFileName(volume.name, kind.digit);
        const std::string path = resultFilePath(documentPath, fileName);
        std::vector<ResultRow> rows;
        std::vector<UndefinedRow> undefined;
        if (!readResultFile(path, kind.columns, rows, &undefined)) {
            outcome.messageKind = VolumeGraphOutcome::Message::Error;
            outcome.message = "Can't open " + (path.empty() ? fileName : path);
            return outcome;
        }
        GraphContent graph;
        markUndefinedRows(undefined, graph);
        graph.caption = kind.caption;
        graph.title = std::string(kind.title) + " (file " + fileName + ")";
        graph.xTitle = kind.xTitle != nullptr ? std::string(kind.xTitle) : timeAxisTitle(reducedTime);
        graph.yTitle = kind.yTitle;
        for (size_t c = 0; c < kind.curves.size() && kind.curves[c] != 0; ++c)
            graph.curves.push_back(columnCurve(rows, 1, kind.curves[c], colors[c]));
        outcome.graphs.push_back(std::move(graph));
    }
    return outcome;
}
