// Measures what a large structure costs the workbench. Two modes:
//
//   scene_bench [cells]      diamond silicon, 8 * cells^3 atoms (default 19:
//                            54,872 atoms): bonds by distance, the scene
//                            description, the toolkit rebuild, the in-place
//                            sphere update and whole frames.
//   scene_bench file cells path [bonds]
//                            writes fcc copper of 4 * cells^3 atoms as a
//                            document, with bonds shown or not, for the
//                            launch measurements of view_bench.py.
//   scene_bench import path  a structure file imported into a new window, as
//                            File > Import does, until its first frame is
//                            drawn (wall time).
//   scene_bench cu [cells]   fcc copper, 4 * cells^3 atoms (default 63:
//                            1,000,188 atoms, six bonds per atom): a new
//                            document, bonds by distance, the scene
//                            description (time and heap), saving, opening,
//                            deleting half the atoms, undo snapshots, and
//                            with a display the tool tip of an atom under
//                            the resting pointer.
//
// Times are processor time of the measuring thread. The window parts need an
// X display (DISPLAY); without one they are skipped.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fx.h>
#include <fx3d.h>

#include "document/atom_deletion.h"
#include "document/bonds.h"
#include "document/document_data.h"
#include "document/gui/app_state.h"
#include "shell/gui/gl_child.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "document/scene.h"
#include "formats/document_format.h"

namespace {

// The processor time of this thread since a start: the operations measured
// run on one thread, and on a shared machine the wall time says more about
// the other jobs than about them.
struct Clock {
    static Clock now() { return Clock{}; }
    double cpu = threadSeconds();
    static double threadSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    }
};

double seconds(const Clock& since) { return Clock::threadSeconds() - since.cpu; }

// Bytes the allocator has handed out and not taken back.
double heapMegabytes() {
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1e6;
}

// Resident memory of the process.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1e3;
    return 0;
}

// n x n x n cubic cells of one element: the cell's basis in fractions.
template <size_t N>
void fillCrystal(DocumentData& d, int n, const char* element, Color color, double a, const double (&basis)[N][3]) {
    d.typeNames[0] = element;
    d.typeColors[0] = color;
    d.typeRadii[0] = 0.6;
    d.numTypes = 1;
    int count = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                for (const auto& b : basis) d.setAtom(count++, (i + b[0]) * a, (j + b[1]) * a, (k + b[2]) * a, 1, 0, 0);
    d.atomCount = count;
    d.cellA = d.cellB = d.cellC = a;
    d.cellVectorsFromParameters();
    d.superCellN1 = d.superCellN2 = d.superCellN3 = n;
    d.cellBoxMode = 2;
}

// Diamond-structure silicon, cells of 8 atoms.
void fillSilicon(DocumentData& d, int n) {
    const double basis[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},       {0.5, 0, 0.5},       {0.5, 0.5, 0},
                                {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
    fillCrystal(d, n, "Si", makeColor(240, 200, 160), 5.43, basis);
}

// Face-centred cubic copper, cells of 4 atoms.
void fillCopper(DocumentData& d, int n) {
    const double basis[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
    fillCrystal(d, n, "Cu", makeColor(200, 128, 51), 3.61, basis);
}

struct Display {
    FX::FXApp* app = nullptr;
    FX::FXMainWindow* window = nullptr;
    FX::FXMDIClient* client = nullptr;
    FX::FXGLVisual* visual = nullptr;
};

bool openDisplay(Display& display) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        std::printf("no DISPLAY: window measurements skipped\n");
        return false;
    }
    display.app = new FX::FXApp("Tavrel", "Ormikon");
    static int fxArgc = 1;
    static char program[] = "scene_bench";
    static char* fxArgv[] = {program, nullptr};
    display.app->init(fxArgc, fxArgv);
    display.window = new FX::FXMainWindow(display.app, "bench", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 800, 600);
    display.client = new FX::FXMDIClient(display.window, FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y);
    display.visual = new FX::FXGLVisual(display.app, FX::VISUAL_DOUBLEBUFFER);
    display.app->create();
    display.window->show(FX::PLACEMENT_DEFAULT);
    return true;
}

void closeDisplay(Display& display) {
    delete display.window;
    delete display.visual;
}

int siliconBench(int n) {
    {
        DocumentData d(appReferenceData());
        fillSilicon(d, n);
        auto start = Clock::now();
        buildBondsByDistance(d);
        std::printf("%d atoms: %d bonds by distance in %.3f s\n", d.atomCount, d.bondCount, seconds(start));
        start = Clock::now();
        SceneDescription scene = describeScene(d);
        std::printf("scene description (bonds rebuilt): %zu spheres, %zu bond records in %.3f s\n",
                    scene.spheres.size(), scene.bonds.size(), seconds(start));
    }

    Display display;
    if (!openDisplay(display)) return 0;
    auto* child = new GLChild(display.visual, display.client, "bench", nullptr, nullptr, FX::MDI_MAXIMIZED, 0, 0,
                              780, 560);
    fillSilicon(child->doc, n);
    buildBondsByDistance(child->doc);

    auto start = Clock::now();
    child->createViewer();
    child->show();
    std::printf("viewer creation with the first rebuild: %.3f s\n", seconds(start));
    display.app->runWhileEvents();

    start = Clock::now();
    child->rebuildScene();
    std::printf("rebuild: %zu spheres, %zu bonds in %.3f s\n", child->atomBatch->spheres.size(),
                child->bondBatch->bonds.size(), seconds(start));
    start = Clock::now();
    child->updateAtomSpheres();
    std::printf("sphere update: %.3f s\n", seconds(start));

    std::vector<FX::FXColor> pixels;
    FX::FXint width = 0, height = 0;
    start = Clock::now();
    child->getViewer()->captureFrame(pixels, width, height);
    std::printf("first frame (display lists compiled): %.3f s\n", seconds(start));
    const int frames = 5;
    start = Clock::now();
    for (int i = 0; i < frames; ++i) child->getViewer()->captureFrame(pixels, width, height);
    std::printf("frame: %.3f s each (%dx%d)\n", seconds(start) / frames, width, height);

    // The same frame with coarse quadrics: what is left is the cost per object.
    child->doc.sphereSlices = 4;
    child->rebuildScene();
    child->getViewer()->captureFrame(pixels, width, height);
    start = Clock::now();
    for (int i = 0; i < frames; ++i) child->getViewer()->captureFrame(pixels, width, height);
    std::printf("frame with 4 slices: %.3f s each\n", seconds(start) / frames);

    closeDisplay(display);
    return 0;
}

// The tool tip the viewer gives while the pointer rests on the atom nearest
// to the centre of the view: the time of one query and the memory it leaves.
void toolTipBench(Display& display, GLChild* child) {
    SceneViewer* viewer = child->getViewer();
    FX::FXToolTip* tip = new FX::FXToolTip(display.app, 0);
    tip->create();
    const DocumentData& d = child->doc;
    // The atom nearest the middle of the box, on the screen.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int i = 0; i < d.atomCount; ++i) {
        const double p[3] = {d.atomX[i], d.atomY[i], d.atomZ[i]};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    int best = 0;
    double bestDistance = 1e300;
    for (int i = 0; i < d.atomCount; ++i) {
        double dx = d.atomX[i] - 0.5 * (lo[0] + hi[0]), dy = d.atomY[i] - 0.5 * (lo[1] + hi[1]);
        double dz = d.atomZ[i] - hi[2];
        double r = dx * dx + dy * dy + dz * dz;
        if (r < bestDistance) bestDistance = r, best = i;
    }
    FX::FXint sx = 0, sy = 0;
    viewer->eyeToScreen(sx, sy,
                        viewer->worldToEye(FX::FXVec3f(FX::FXfloat(d.atomX[best]), FX::FXfloat(d.atomY[best]),
                                                       FX::FXfloat(d.atomZ[best]))));
    viewer->setCursorPosition(sx, sy);
    display.app->runWhileEvents();
    viewer->handle(viewer, FXSEL(FX::SEL_TIMEOUT, FX::FXGLViewer::ID_TIPTIMER), nullptr);
    const double before = residentMegabytes();
    auto start = Clock::now();
    viewer->handle(tip, FXSEL(FX::SEL_QUERY_TIP, 0), nullptr);
    const double first = seconds(start);
    const int queries = 100;  // what the update cycle asks while the pointer rests
    start = Clock::now();
    for (int q = 0; q < queries; ++q) viewer->handle(tip, FXSEL(FX::SEL_QUERY_TIP, 0), nullptr);
    std::printf("tool tip at (%d,%d): first query %.3f s, then %.6f s each; resident memory %+.0f MB after %d "
                "queries: \"%s\"\n",
                sx, sy, first, seconds(start) / queries, residentMegabytes() - before, queries + 1,
                tip->getText().text());
    start = Clock::now();
    FX::FXGLObject* hit = viewer->pick(sx, sy);
    std::printf("one pick: %.3f s (%s)\n", seconds(start), hit != nullptr ? hit->getClassName() : "nothing");
}

// Whole frames of the view (wall time: GL draws on threads of its own), with
// and without bonds, then with the view turned a little.
void frameBench(GLChild* child) {
    std::vector<FX::FXColor> pixels;
    FX::FXint width = 0, height = 0;
    SceneViewer* viewer = child->getViewer();
    for (int bonds : {0, 1}) {
        child->doc.showBonds = child->doc.autoBonds = FX::FXuchar(bonds);
        auto start = std::chrono::steady_clock::now();
        child->rebuildScene();
        const double rebuild = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double frame[3];
        for (double& f : frame) {
            viewer->setOrientation(viewer->getOrientation() * FX::FXQuatf(FX::FXVec3f(0, 1, 0), 0.05f));
            start = std::chrono::steady_clock::now();
            viewer->captureFrame(pixels, width, height);
            f = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const AtomBatch::Drawn& a = child->atomBatch->drawn;
        const BondBatch::Drawn& b = child->bondBatch->drawn;
        std::printf("%s: rebuild %.3f s, frames %.3f %.3f %.3f s (%dx%d; atoms as %zu points, %zu sprites, %zu "
                    "spheres; bonds as %zu cylinders, %zu lines, %zu hidden)\n",
                    bonds != 0 ? "with bonds" : "without bonds", rebuild, frame[0], frame[1], frame[2], width, height,
                    a.points, a.sprites, a.solids, b.cylinders, b.lines, b.hidden);
    }
}

int copperBench(int n, bool window) {
    const std::string folder = std::filesystem::temp_directory_path() / ("scene_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/copper.tvr";
    {
        double heap = heapMegabytes();
        auto start = Clock::now();
        {
            DocumentData d(appReferenceData());
            fillCopper(d, 3);  // 108 atoms: past the arrays' first size
            std::printf("a new document with 108 atoms: %.3f s, %.1f MB\n", seconds(start), heapMegabytes() - heap);
        }

        DocumentData d(appReferenceData());
        fillCopper(d, n);
        start = Clock::now();
        buildBondsByDistance(d);
        std::printf("%d atoms: %d bonds by distance in %.3f s\n", d.atomCount, d.bondCount, seconds(start));

        heap = heapMegabytes();
        start = Clock::now();
        {
            SceneDescription scene = describeScene(d);
            std::printf("scene description (bonds rebuilt): %zu spheres, %zu bond records in %.3f s, %.0f MB\n",
                        scene.spheres.size(), scene.bonds.size(), seconds(start), heapMegabytes() - heap);
        }

        heap = heapMegabytes();
        d.autoBonds = 0;
        start = Clock::now();
        {
            SceneDescription scene = describeScene(d);
            std::printf("scene description (bonds kept): %zu spheres, %zu bond records in %.3f s, %.0f MB\n",
                        scene.spheres.size(), scene.bonds.size(), seconds(start), heapMegabytes() - heap);
        }
        d.autoBonds = 1;

        start = Clock::now();
        writeDocumentFile(path, d, DocumentView{});
        std::printf("save: %.3f s, %.0f MB\n", seconds(start), std::filesystem::file_size(path) / 1e6);
    }
    {
        DocumentData d(appReferenceData());
        DocumentView view;
        auto start = Clock::now();
        DocumentReadResult read = readDocumentFile(path, d, view);
        std::printf("open: %.3f s (%s, %d atoms, %d bonds)\n", seconds(start), read.ok() ? "ok" : read.message.c_str(),
                    d.atomCount, d.bondCount);
        for (int i = 0; i < d.atomCount; i += 2) d.atomSelected[i] = 1;
        d.selectedCount = (d.atomCount + 1) / 2;
        start = Clock::now();
        const int removed = deleteSelectedAtoms(d);
        std::printf("delete every other atom: %.3f s (%d atoms gone, %d bonds left)\n", seconds(start), removed,
                    d.bondCount);
    }

    if (window) {
        Display display;
        if (openDisplay(display)) {
            auto* child = new GLChild(display.visual, display.client, "bench", nullptr, nullptr, FX::MDI_MAXIMIZED, 0,
                                      0, 780, 560);
            child->create();
            auto start = Clock::now();
            child->commands.openDocument(path);
            child->show();
            display.app->runWhileEvents();
            std::printf("open in a window with the first rebuild: %.3f s (%zu spheres, %zu bonds)\n",
                        seconds(start), child->atomBatch->spheres.size(), child->bondBatch->bonds.size());

            // Ten changes and what the undo history keeps of them.
            start = Clock::now();
            for (int k = 0; k < 10; ++k) {
                child->saveUndoSnapshot();
                child->doc.atomSelected[k] = 1;
            }
            std::uintmax_t bytes = 0;
            for (const auto& entry : std::filesystem::directory_iterator(child->doc.tempFolder.path()))
                bytes += entry.file_size();
            std::printf("ten undo snapshots: %.3f s, %.0f MB of snapshot files\n", seconds(start), bytes / 1e6);

            toolTipBench(display, child);
            frameBench(child);
            closeDisplay(display);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    AppState state;
    state.reference.elements[13].symbol = "Si";
    state.reference.bondRadii[13] = 1.17;
    state.reference.elements[28].symbol = "Cu";
    state.reference.bondRadii[28] = 1.32;
    appState = &state;

    if (argc > 3 && std::strcmp(argv[1], "file") == 0) {
        DocumentData d;
        fillCopper(d, std::max(1, std::atoi(argv[2])));
        d.showBonds = d.autoBonds = argc > 4 && std::strcmp(argv[4], "bonds") == 0 ? 1 : 0;
        return writeDocumentFile(argv[3], d, DocumentView{}) ? 0 : 1;
    }
    if (argc > 2 && std::strcmp(argv[1], "import") == 0) {
        Display display;
        if (!openDisplay(display)) return 1;
        auto* child = new GLChild(display.visual, display.client, "bench", nullptr, nullptr, FX::MDI_MAXIMIZED, 0, 0,
                                  780, 560);
        child->create();
        const auto start = std::chrono::steady_clock::now();
        const bool imported = child->importFile(argv[2]);
        child->show();
        display.app->runWhileEvents();
        std::vector<FX::FXColor> pixels;
        FX::FXint width = 0, height = 0;
        child->getViewer()->captureFrame(pixels, width, height);
        std::printf("import and first frame: %.3f s (%s, %d atoms, %d bonds)\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    imported ? "ok" : "failed", child->doc.atomCount, child->doc.bondCount);
        closeDisplay(display);
        return imported ? 0 : 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "cu") == 0) {
        int n = argc > 2 ? std::atoi(argv[2]) : 63;
        bool window = !(argc > 3 && std::strcmp(argv[3], "nowindow") == 0);
        return copperBench(n < 1 ? 63 : n, window);
    }
    int n = argc > 1 ? std::atoi(argv[1]) : 19;
    return siliconBench(n < 1 ? 19 : n);
}
