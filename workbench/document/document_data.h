// The data of one document: one atomic structure with everything that belongs
// to it (atoms, types, cell, symmetry operators, bonds, tags, display settings,
// every simulation-task setting and the editing state). The document window
// owns one of these; dialogs and commands read and write its fields directly.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/growable_array.h"
#include "document/lattice.h"
#include "document/temp_folder.h"

// Limits of the model.
constexpr int MAX_TYPES = 10;
constexpr int MAX_PAIR_RECORDS = 70;
constexpr int USED_PAIR_RECORDS = 55;  // the triangle of MAX_TYPES types
constexpr int MAX_VOLUMES = 20;
constexpr int MAX_SHOCK_GROUPS = 20;
constexpr int MAX_TAGS = 10;
constexpr int MAX_SYMOPS = 200;
constexpr int ELEMENT_COUNT = 105;
// The most atoms the builders and the copy command make in one step: far
// past it the memory (or the atom count's range) runs out and every open
// document would be lost with the program.
constexpr int64_t MAX_BUILT_ATOMS = 10000000;

// Builder marks carried in atomTags.
constexpr int32_t TAG_GRAIN_1 = 700;
constexpr int32_t TAG_GRAIN_2 = 701;
constexpr int32_t TAG_INTERFACE_1 = 710;
constexpr int32_t TAG_INTERFACE_2 = 711;
constexpr int32_t TAG_SURFACE = 777;

// 32-bit colours: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
using Color = uint32_t;
constexpr Color makeColor(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    return Color(r & 0xFF) | Color(g & 0xFF) << 8 | Color(b & 0xFF) << 16 | Color(a & 0xFF) << 24;
}

// The task record of one unordered pair of atom types.
struct PairPotential {
    std::string kind = "Morse";
    std::string file;
    double u = 0, alfa = 0, r0 = 0, rc = 0, an = 0;
    double bksA = 0, bksB = 0;
    double c25 = 0;  // also the BKS parameter c
    double bksRc = 0;
    double ljSigma = 0;
    double ljN = 12, ljM = 6;
    std::array<double, 6> extraParams{0.102988524, 1.178990788, 10.9093, 3.141, 2.889, 7.0};
    double ljRc = 0, ljU = 0;
    uint8_t tabulate = 0;
    int32_t tablePoints = 5000;
    bool operator==(const PairPotential&) const = default;
};

// One named group of atoms analysed during a run. The task dialog fills a
// record when it adds the volume; only the first volumeCount records count.
struct AnalysisVolume {
    std::string name;
    uint8_t used = 0, rdf = 0, stress = 0, msd = 0;
    int32_t atomCount = 0;
    IntArray atoms;
    int32_t rdfType1 = 1, rdfType2 = 1;
    double rdfRmin = 0.1, rdfRmax = 5;
    int32_t msdFirst = 1, msdLast = 1000, msdPeriod = 1;
};

// One group of atoms given an initial velocity (shock wave).
struct ShockWaveGroup {
    std::string name;
    double velocity = 0;
    int32_t startStep = 0;
    std::array<double, 3> direction{0, 0, 0};  // fractional
    int32_t atomCount = 0;
    IntArray atoms;
};

// Moving-wall settings of one axis.
struct WallRecord {
    uint8_t lowerFree = 1, upperFree = 1;
    double lowerOffset = -1000, lowerVelocity = 0;
    double upperOffset = 1000, upperVelocity = 0;
    double relaxTime1 = 0, relaxTime2 = 0;
};

// Settings of the external quantum engines' dialogs (the per-type
// pseudopotential files are typePseudoFiles).
struct ExternalEngineSettings {
    std::string reservedText;
    std::string abinitProgram;
    std::string abinitTemplate;
    std::string gaussianProgram;
    std::string gaussianMethod = "PM3";
    int32_t gaussianCharge = 0;
    uint8_t energyFromEnergyLine = 1;
    uint8_t energyFromScfDone = 0;
    uint8_t gaussian03 = 1;
    uint8_t gaussian98 = 0;
    int32_t spinIndex = 0;
};

// How the crystal tables take the atoms (DocumentData::cellTablesFromAtoms).
struct CellTablesFromAtoms {
    // Both tables, or only the asymmetric cell (the unit cell is then
    // expanded from it by the space group).
    bool unitCell = true;
    // Fractions within 1e-6 of 0 are written as 0.
    bool snapToZero = false;
    // A non-periodic document's atoms keep their Cartesian coordinates.
    bool cartesianWithoutCell = false;
    // The unit-cell atoms' builder marks: kept, the atoms' tags, or none.
    enum class Tags { Keep, FromAtoms, Zero } tags = Tags::Keep;
};

// What changed in a document, as its views need to know it:
//   Structure   what the picture holds: the atoms, their places and types,
//               the bonds, the cell, the drawing style and sizes, what is
//               shown; a view builds its picture again.
//   Selection   which atoms are selected; a view recolours its atoms (and
//               builds its picture again only while it shows the selection
//               alone).
//   Appearance  only the colours of the atoms or the finish of their
//               spheres (an animation frame's colouring, the sphere
//               quality); a view recolours its atoms.
// A change that is none of these (a setting of the job, an open dialog)
// marks nothing.
enum class DocumentChange { Structure, Selection, Appearance };

// The current surface plane of the cleave box: the in-plane vectors U and V
// (Cartesian Å), the unit normal, the offset of the top face along the normal
// and the depth of the box.
struct SurfacePlane {
    Vec3 u{0, 0, 0};
    Vec3 v{0, 0, 0};
    Vec3 normal{0, 0, 1};
    double offset = 0;
    double depth = 0;
};

// Remembered inputs of the coincidence-site-lattice dialog.
struct CslSettings {
    std::array<uint8_t, 7> choices{0, 1, 1, 0, 0, 1, 0};
    double distance = 1.5;
    std::string direction = "1 1 1";
    int32_t sigmaMin = 7;
    int32_t sigmaMax = 7;
};

// The modeless dialogs and pick modes; while any is open the window refuses
// to close.
struct OpenDialogFlags {
    uint8_t cleave = 0, display = 0, addAtoms = 0, select = 0, crystalBuilder = 0,
            redefineLattice = 0, surfaceParameters = 0, selectType = 0, move = 0,
            temperature = 0, volumes = 0, shockWaves = 0;
    std::array<uint8_t, 4> measurement{0, 0, 0, 0};
    uint8_t addAtomsToSurface = 0, coincidenceSiteLattice = 0, applyForce = 0, surfaceScan = 0;

    bool anyOpen() const;
};

struct AnimationFlags {
    uint8_t play = 0, pause = 0, velocityColoring = 0, makeMpeg = 0, createAvi = 0;
};

struct CaptureState {
    uint8_t active = 0;
    int32_t frame = 0;
};

// What the view draws around the atoms: nothing, the unit cell or the
// lattice (the super cell). The numbers are those of the document file.
enum class CellBoxMode : int32_t { Hidden = 0, UnitCell = 1, Lattice = 2 };

// The running engine of this document (none while pid is 0).
struct EngineProcess {
    int pid = 0;
    int stdinFd = -1;
    // A run (not a surface scan, whose atoms only probe the surface): the
    // state its script ends in becomes the document's structure.
    bool endsInStructure = false;
    // The final coordinates file of the folder as it was before the engine
    // started (size, modification time in ns, file serial; zeros when there
    // was none): a file an earlier job left is never taken for this one's.
    std::array<int64_t, 3> finalFileBefore{};
};

class ReferenceData;

// The view kept at the end of the file: the viewer's zoom and its rotation
// quaternion (x, y, z, w). Files older than the view block give the defaults.
struct DocumentView {
    double zoom = 0.8;
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

struct DocumentData {
    // The periodic table gives the elements' colours, sphere and bond radii;
    // a document made without one knows no element.
    explicit DocumentData(const ReferenceData* reference = nullptr);
    DocumentData(const DocumentData&) = delete;
    DocumentData& operator=(const DocumentData&) = delete;

    // --- The change notice
    // Every change of the document moves its revision; the views compare it
    // with the revision they show, once per turn of the event loop, so a
    // command changes the document and never redraws. The document's own
    // mutators and the core's operations on it mark their changes with
    // what changed; code that writes the fields directly marks the change
    // itself.
    void markChanged(DocumentChange change);
    uint64_t revision() const { return revision_; }
    // Move with the Structure and the Selection changes only.
    uint64_t structureRevision() const { return structureRevision_; }
    uint64_t selectionRevision() const { return selectionRevision_; }

    // --- Whether the document differs from its file
    // Each edit the user would want saved gives the document a state never
    // seen before; saving or reading the file records the state the file
    // holds. An undo snapshot keeps the state it was taken in, so Undo back
    // to the state saved leaves the document unmodified again.
    void markModified() { editState_ = ++lastEditState_; }
    void markSaved() { savedState_ = editState_; }
    bool modified() const { return editState_ != savedState_; }
    uint64_t editState() const { return editState_; }
    // The state of a snapshot read back in place of the document.
    void restoreEditState(uint64_t state) { editState_ = state; }
    // Told of every change (the window that shows the document schedules its
    // update); one listener at a time, none to stop.
    void setChangeListener(std::function<void(DocumentChange)> listener) { changeListener_ = std::move(listener); }

    // --- Atoms
    int32_t atomCount = 0;
    int32_t selectedCount = 0;
    int32_t copyCursor = 0;
    DoubleArray atomX, atomY, atomZ;  // Cartesian Å
    IntArray atomTypes;               // 1-based
    IntArray atomSelected;            // 0 or 1
    IntArray atomTags;
    std::vector<Color> atomColors;    // per-atom colours of an animation frame; empty when none

    // --- Types (entry t - 1 for type t)
    std::array<std::string, MAX_TYPES> typeNames;
    std::array<double, MAX_TYPES> typeMasses{};
    std::array<double, MAX_TYPES> typeElementValues{};
    int32_t numTypes = 0;
    std::array<Color, MAX_TYPES> typeColors{};
    std::array<double, MAX_TYPES> typeRadii{};
    std::array<double, MAX_TYPES> typeCharges{};
    std::array<std::string, MAX_TYPES> typePseudoFiles;

    // --- Cell, asymmetric and unit cells, symmetry operators
    double cellA = 1, cellB = 1, cellC = 1;
    double cellAlpha = 90, cellBeta = 90, cellGamma = 90;
    double reducedUnit = 1;
    int32_t spaceGroup = 1;
    std::string spaceGroupSetting;
    uint8_t nonPeriodic = 0;
    std::string spaceGroupSymbol = "P1";
    Mat3 cellMatrix{};  // rows: the cell vectors a, b, c
    uint8_t rebuildUnitCellOnOk = 1;
    int32_t asymCount = 0;
    DoubleArray asymX, asymY, asymZ;  // fractional
    IntArray asymTypes;
    std::array<std::string, MAX_TYPES> asymTypeNames;
    int32_t unitCount = 0;
    DoubleArray unitX, unitY, unitZ;
    IntArray unitTypes;
    IntArray unitCellTags;  // builder marks of the unit-cell atoms
    std::array<std::string, MAX_TYPES> unitTypeNames;
    // The atoms are the structure; the two tables above describe the crystal
    // it was built from or read as (the unit cell expanded from the
    // asymmetric cell by the space group, the atoms the unit cell repeated
    // superCellN1 x N2 x N3 times). Edits of the atoms leave the tables as
    // they were, as the document file keeps them. Whatever makes the current
    // atoms the crystal (a new unit cell of the whole, an import) derives
    // the tables from them here, and only here.
    void cellTablesFromAtoms(const CellTablesFromAtoms& how);
    // The other way, for a file that gives the crystal: the unit cell's atoms
    // (of the type of the same name, none selected or tagged) replace the
    // atoms.
    void atomsFromUnitCell();
    int32_t superCellN1 = 1, superCellN2 = 1, superCellN3 = 1;
    int32_t symopCount = 0;
    // Operator n maps fractional (u0, u1, u2) to
    // u'j = sum_i symopRotation[n][3*i + j] * ui + symopTranslation[n][j].
    std::array<std::array<double, 9>, MAX_SYMOPS> symopRotation{};
    std::array<std::array<double, 3>, MAX_SYMOPS> symopTranslation{};

    // --- Bonds
    double bondMax = 1.1;
    double bondMin = 0.6;
    int32_t bondRadiusPercent = 30;
    uint8_t cpkSpheres = 0;
    uint8_t showBonds = 1;
    uint8_t autoBonds = 1;
    int32_t bondCount = 0;
    IntArray bondFirst, bondSecond;  // 0-based atoms
    // Digests of the structures and bond lists of this document for which
    // the list is what a search by distance gives (bonds.h), the latest
    // last: a few are kept, so that Undo and Redo back to one of them need
    // no new search. Not stored in the file.
    std::vector<uint64_t> bondSearchDigests;
    uint8_t bondColorByType = 1;
    Color bondColor = makeColor(0, 0, 255);

    // --- Display
    uint8_t sphereSlices = 12;
    int32_t sphereStyle = 0;  // 0 sphere, 1 three crossing lines, 2 point
    int32_t pointSize = 1;
    int32_t lineWidth = 1;
    uint8_t animationPlaying = 0;
    int32_t animationDelay = 100;  // ms
    double sphereScale = 1;
    Color backgroundColor = makeColor(84, 164, 255);
    Color backgroundTop = makeColor(92, 126, 255);
    Color backgroundBottom = makeColor(255, 255, 255);
    std::array<Color, ELEMENT_COUNT> elementColors{};
    std::array<double, ELEMENT_COUNT> elementRadii{};
    Color selectionColor = makeColor(255, 255, 0);
    Color labelColor = makeColor(255, 255, 0);
    Color cellBoxColor = makeColor(255, 0, 0);
    int32_t parallelProjection = 1;
    CellBoxMode cellBoxMode = CellBoxMode::Hidden;
    uint8_t showSelectedOnly = 0;
    uint8_t hideAxisLabels = 0;

    // --- Run settings
    uint8_t constPressure = 0;
    uint8_t constTemperature = 0;
    uint8_t isotropicPressure = 1;
    uint8_t restart = 0;
    double bulkModulus = 0.623;
    // A first run that shows something: 1 fs × 1000 steps is a picosecond,
    // short enough for a first look and long enough for atoms to move.
    double timeStep = 1;
    int32_t stepCount = 1000;
    double pressureRelaxTime = 0.1;
    int32_t printPeriod = 20;
    double pressureX = 0, pressureY = 0, pressureZ = 0;
    int32_t savePeriod = 20;
    double clampTemperature = 293;
    double initialTemperature = 293;
    double temperatureRelaxTime = 10;  // reduced units: about 100 fs in A, amu and eV
    uint8_t useNeighbourList = 1;
    double listCutoffFactor = 1.2;
    int32_t listMaxNeighbours = 300;
    double listHmin = 0.01, listHmax = 0.01;
    uint8_t writeStress = 0;
    uint8_t thermalStress = 0;
    double lengthUnit = 1, massUnit = 1, energyUnit = 1;
    uint8_t timeReduced = 0;
    uint8_t timeFemtoseconds = 1;
    uint8_t hugoniostat = 0;
    uint8_t useHardSpheres = 0;
    double hardSphereDiameter = 1.4;
    double hardSphereEmin = 1e19;

    // --- Interaction settings
    std::array<PairPotential, MAX_PAIR_RECORDS> pairPotentials;
    double wallU = 0.295, wallR0 = 3.321, wallAlfa = 1.062, wallCutoff = 2.2;
    int32_t qeqPeriod = 1;
    uint8_t useQeq = 0;
    std::array<double, 5> ewaldParams{};
    uint8_t directCoulomb = 0;
    uint8_t useEwald = 0;
    double ewaldChargeEntry = 0;

    // --- Boundary settings
    uint8_t periodicA = 1, periodicB = 1, periodicC = 1;
    std::array<WallRecord, 3> walls;
    std::array<uint8_t, 3> wallRestartOnly{0, 0, 0};
    double boxA = 1, boxB = 1, boxC = 1;  // in cell lengths
    uint8_t twoDimensional = 0;

    // --- Other task settings
    int32_t volumeCount = 0;
    std::array<AnalysisVolume, MAX_VOLUMES> volumes;
    std::array<ShockWaveGroup, MAX_SHOCK_GROUPS> shockWaves;
    int32_t shockGroupCount = 0;
    uint8_t keepShockVelocity = 0;
    IntArray fixedAtoms;  // 0-based
    int32_t fixedCount = 0;
    ExternalEngineSettings externalEngineSettings;
    int32_t forceAtom1 = 1, forceAtom2 = 2;  // 1-based
    double forceValue = 0, forceFrequency = 0;
    uint8_t applyForce = 0;
    std::array<int32_t, 3> scanPoints{1, 1, 1};
    int32_t scanAtom = 1;  // 1-based
    Vec3 scanOrigin{0, 0, 0};
    Vec3 scanVectorA{0, 0, 0}, scanVectorB{0, 0, 0}, scanVectorC{0, 0, 0};
    uint8_t scanStored = 0;
    // Divisions, first step, frequency, averaging steps, number of steps.
    std::array<int32_t, 5> conductivitySettings{20, 5000, 50, 100, 100000};
    uint8_t conductivityRunNve = 1;
    uint8_t calcConductivity = 0;

    // --- Window, job and editing state (not stored in the document file)
    uint8_t jobIdle = 1;
    EngineProcess engineProcess;
    std::array<uint8_t, 2> liveGraphFlags{0, 0};  // energy, temperature graphs open
    DoubleArray liveTime, liveEnergy, liveTemperature;
    int32_t liveCount = 0;
    // x, y, z of each atom in the running job's last progress record, for
    // the view only: the document keeps its own positions. Empty when no job
    // runs.
    std::vector<double> livePositions;
    // How many atoms (the first ones) the view shows where the running job
    // last reported them: none without a job's positions or while frames
    // are played, which show themselves.
    int32_t liveAtomCount() const;
    std::array<std::string, MAX_TAGS> tagNames;
    std::array<int32_t, MAX_TAGS> tagValues{};
    int32_t tagCount = 0;
    int32_t undoCount = 0;
    int32_t undoMax = 0;
    int32_t redoCount = 0;
    uint8_t loading = 0;
    uint8_t dialogActive = 0;
    TempFolder tempFolder;  // undo and redo snapshots
    std::string clipboardText;  // ends with its terminating zero character
    std::string documentName;
    std::string documentPath;
    std::string openedFilePath;  // path last used to open, import or save as
    std::string frameFolder;
    std::vector<std::string> frameFiles;
    int32_t frameIndex = 0;
    AnimationFlags animationFlags;
    CaptureState captureState;
    SurfacePlane surfacePlane;
    Vec3 moveShift{0, 0, 0};
    uint8_t moveFractional = 1;
    CslSettings cslSettings;
    uint8_t interfaceLabels = 0;
    OpenDialogFlags openDialogFlags;
    uint8_t removeBondMode = 0;  // picks in the view remove bonds
    uint8_t addBondMode = 0;     // two picked atoms get a bond
    int32_t bondFirstAtom = -1;  // the add-bond mode's first picked atom, -1 for none
    Vec3 planeIntercepts{1, 1, 1};  // last intercepts of Select by plane
    uint8_t moveSameForAll = 1;     // the move dialog's "same for all directions"
    // Coordinates of the region dialog's box (also the add-atoms dialog's),
    // sphere and cylinder: 0 Cartesian Å, 1 Cartesian reduced, 2 fractional.
    int32_t coordinateSystem = 0;
    int32_t sphereCoordinateSystem = 0;
    int32_t cylinderCoordinateSystem = 0;
    int32_t editAtomsSystem = 0;  // the atom table's coordinates, as above
    uint8_t editAtomsMode = 0;    // picks choose the atom table's row
    // The Paste item keeps its state instead of asking the clipboard: from a
    // document's making or import until its window is shown or focused.
    bool pasteCheckSuspended = true;

    // --- Types and elements
    int typeCount() const;
    bool hasType(const std::string& name) const;
    int findTypeIndex(const std::string& name) const;
    bool typeInUse(int type) const;
    // Record of the pair of types i and j (1-based, either order) for the
    // current number of types.
    int pairIndex(int i, int j) const;
    double elementRadius(const std::string& symbol) const;
    void setElementRadius(const std::string& symbol, double radius);
    Color elementColor(const std::string& symbol) const;
    void setElementColor(const std::string& symbol, Color color);
    double elementBondRadius(const std::string& symbol) const;
    // The periodic table the document was made with, or null.
    const ReferenceData* referenceData() const { return reference_; }
    static std::string padText(const std::string& text);

    // --- Lattice mathematics (lattice.cpp)
    void cellVectorsFromParameters();
    void computeCellVectors(Vec3& a, Vec3& b, Vec3& c) const;
    void cellParametersFromVectors();
    Vec3 fractionalToCartesian(double u, double v, double w) const;
    Vec3 cartesianToFractional(double x, double y, double z) const;
    void minimumImage(double& x, double& y, double& z) const;
    Mat3 cellTimesMatrix(const Mat3& m) const;
    Mat3 metricTensor() const;
    double latticeVectorLength2(int p, int q, int r) const;
    double latticeVectorAngle(const std::array<int, 3>& first, const std::array<int, 3>& second) const;
    double supercellVolume() const;
    int crystalSystem() const;
    bool planeIndicesOfDirection(double u, double v, double w, int& h, int& k, int& l) const;
    void shortestVectorsInPlane(int h, int k, int l, std::array<int, 3>& first, std::array<int, 3>& second) const;
    using IndexTriple = std::array<int, 3>;
    int findSurfaceVectorPairs(int h, int k, int l, double maxLength2, double minAngle, double maxAngle,
                               std::vector<IndexTriple>& firsts, std::vector<IndexTriple>& seconds) const;
    double planeDistance(int atom) const;
    double maxPlaneDistance() const;
    double minPlaneDistance(bool negativeSide) const;
    void boundingBox(double& xmin, double& xmax, double& ymin, double& ymax, double& zmin, double& zmax) const;
    Vec3 shockVelocityVector(int group) const;

    // --- Selection primitives and atom-set operations (selection.cpp)
    void selectAll();
    void selectNone();
    void selectInBox(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax);
    void selectInFractionalBox(double umin, double umax, double vmin, double vmax, double wmin, double wmax);
    void selectInSphere(double x0, double y0, double z0, double radius);
    int selectInCylinder(int axis, double x0, double y0, double z0, double radius, double height);
    void selectByTag(int32_t tag);
    // Surround the atoms with the tag (all atoms) with their copies shifted
    // along the three vectors: r + 1 copies along the first, then the second
    // and the third (each step copies the block built so far), then one copy
    // of the block shifted back by r + 2 along each. The block covers the
    // offsets -(r + 2) .. r + 1 along each vector: r is trunc(x + 0.5) for
    // the group, the reach for all atoms. The copies of all atoms keep their
    // tags or have them cleared. The selection is empty afterwards.
    void selectGroupAndShift(const Mat3& shifts, double x, int32_t tag);
    void selectAllAndShift(const Mat3& shifts, int reach, bool zeroTags);
    void copySelectedShifted(double dx, double dy, double dz, int n);
    void copySelectedShifted2(double dx, double dy, double dz, int n);
    void copySelectedShiftedAppend(double dx, double dy, double dz, int n);
    void copySelectedShiftedFractional(double da, double db, double dc, int n);
    void replicateSupercell();
    void transformAllAtoms(const Mat3& m);
    void appendTransformedCopy(const Mat3& m);
    void wrapIntoSupercell();
    void removeUnusedTypes();
    // Adds a type of that name after the others, the pair records moving
    // with their types (the new pairs get the default record); its number,
    // or 0 when the table is full. The caller fills the type's other data.
    int appendType(const std::string& name);
    // Moves the pair records from the layout of `oldCount` types to that of
    // `newCount`, type t becoming type newNumber[t] (0: gone).
    void remapPairRecords(const std::array<int, MAX_TYPES + 1>& newNumber, int oldCount, int newCount);
    // The copied-atoms text of the selection, terminating zero included.
    std::string selectionClipboardText() const;
    void rebuildClipboardText() { clipboardText = selectionClipboardText(); }

    // Stores an atom at index i, growing the per-atom arrays when needed.
    void setAtom(uint32_t i, double x, double y, double z, int32_t type, int32_t selected, int32_t tag);

private:
    const ReferenceData* reference_ = nullptr;
    uint64_t revision_ = 0;
    uint64_t structureRevision_ = 0;
    uint64_t selectionRevision_ = 0;
    uint64_t editState_ = 0, savedState_ = 0, lastEditState_ = 0;
    std::function<void(DocumentChange)> changeListener_;

    enum class CopyTag { Keep, Zero, One };
    void copyShifted(double dx, double dy, double dz, int n, CopyTag tagMode, bool continueAtCursor);
    void surroundSelectionWithCopies(const Mat3& shifts, int reach, CopyTag tags);
    void recountSelected();
};

// A number written as "%le" or as numerator/denominator; 0 when unreadable.
double parseFraction(const std::string& text);
