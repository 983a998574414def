// The result graphs of a job: which file each Results command reads, which
// columns become which curves, and the texts of the window it opens. The
// document window turns a GraphContent into a graph window or shows the message.
#pragma once
#include <string>
#include <vector>

#include "document/document_data.h"  // Color

// The commands on the job's own tables (their command identifiers).
enum class ResultGraph {
    TotalEnergy = 171,
    PotentialEnergy = 172,
    KineticEnergy = 173,
    Temperature = 168,
    Stresses = 169,
    Strain = 146,
    ParticleVelocity = 192,
    ShockVelocity = 191,
    Conductivity = 204,
};

// The commands on the files of the analysis volumes.
enum class VolumeGraph {
    Temperature = 174,
    Velocity = 175,
    Stresses = 176,
    Rdf = 166,
    Msd = 167,
};

// Legend kinds of a graph window: none, the stress legend, the strain legend.
constexpr int LEGEND_NONE = 0;
constexpr int LEGEND_STRESS = 1;
constexpr int LEGEND_STRAIN = 2;

constexpr Color CURVE_RED = makeColor(255, 0, 0);
constexpr Color CURVE_GREEN = makeColor(0, 255, 0);
constexpr Color CURVE_BLUE = makeColor(0, 0, 255);
constexpr Color CURVE_PURPLE = makeColor(128, 0, 128);

struct CurveData {
    std::vector<double> x, y;
    Color color = CURVE_RED;
};

// Everything a graph window is opened with. `marks`: the times (x) of the
// file's reports that have no value, drawn as dashed lines across the plot,
// and `note` says what they are.
struct GraphContent {
    int legendKind = LEGEND_NONE;
    std::string caption, title, xTitle, yTitle;
    std::vector<CurveData> curves;
    std::vector<double> marks;
    std::string note;
};

// "time (reduced)" or "time (ps)".
std::string timeAxisTitle(bool reducedTime);

// The reference state of the shock relations, from the document's cell and
// atoms: box lengths (Å), the angle factor of the cell volume and the total
// mass (g).
struct ShockReference {
    double boxA = 0, boxB = 0, boxC = 0;
    double angleFactor = 1;
    double mass = 0;
    double volume() const { return boxA * boxB * boxC * angleFactor * 1e-24; }  // cm³
};
ShockReference shockReference(const DocumentData& document);

// Shock velocity Us and particle velocity up (km/s) of one "STRESSB.RES" row
// (time, da/a, db/b, dc/c, S_XX, S_YY, S_ZZ). False when the row has no real
// solution: no compression, or a stress of the wrong sign for it.
bool shockVelocities(const ShockReference& reference, const std::vector<double>& row, double& shock,
                     double& particle);

struct ResultGraphOutcome {
    bool opened = false;   // false: `message` is the error to show
    std::string message;
    GraphContent graph;
};

// Reads the command's file from the job folder of `documentPath` and builds
// its graph. `shock` is needed by the two velocity commands only.
ResultGraphOutcome makeResultGraph(ResultGraph which, const std::string& documentPath, bool reducedTime,
                                   const ShockReference& shock = {});

// The volume fields the volume graphs look at.
struct VolumeEntry {
    std::string name;
    bool used = false, rdf = false, msd = false;
};

struct VolumeGraphOutcome {
    std::vector<GraphContent> graphs;  // one per qualifying volume, in table order
    enum class Message { None, Info, Error } messageKind = Message::None;
    std::string message;  // caption "Info" or "Error"
};

// One graph per qualifying volume; stops at the first file that cannot be
// opened (the graphs before it stay). No volumes: the information text.
VolumeGraphOutcome makeVolumeGraphs(VolumeGraph which, const std::vector<VolumeEntry>& volumes,
                                    const std::string& documentPath, bool reducedTime);

// The document's volumes in table order.
std::vector<VolumeEntry> volumeEntries(const DocumentData& document);
