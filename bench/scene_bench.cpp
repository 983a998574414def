// Rebuilds and draws the scene of a 50,000-atom silicon crystal and reports
// the times: bonds by distance, the scene description, the toolkit rebuild,
// the in-place sphere update and whole frames. The window part needs an X
// display (DISPLAY); without one only the first two are measured.
//
//   scene_bench [cells per edge, default 19: 8 * 19^3 = 54,872 atoms;
//                24 gives 110,592]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fx.h>
#include <fx3d.h>

#include "document/app_globals.h"
#include "document/bonds.h"
#include "document/document_data.h"
#include "document/gui/gl_child.h"
#include "document/gui/scene_viewer.h"
#include "document/scene.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Diamond-structure silicon, n x n x n cubic cells of 8 atoms.
void fillCrystal(DocumentData& d, int n) {
    const double a = 5.43;
    const double basis[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},       {0.5, 0, 0.5},       {0.5, 0.5, 0},
                                {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
    d.typeNames[0] = "Si";
    d.typeColors[0] = makeColor(240, 200, 160);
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

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 19;
    if (n < 1) n = 19;
    AppGlobals globals;
    globals.elements[13].symbol = "Si";
    globals.bondRadii[13] = 1.17;
    appGlobals = &globals;

    {
        DocumentData d;
        fillCrystal(d, n);
        auto start = std::chrono::steady_clock::now();
        buildBondsByDistance(d);
        std::printf("%d atoms: %d bonds by distance in %.3f s\n", d.atomCount, d.bondCount, seconds(start));
        start = std::chrono::steady_clock::now();
        SceneDescription scene = describeScene(d);
        std::printf("scene description (bonds rebuilt): %zu spheres, %zu bond halves in %.3f s\n",
                    scene.spheres.size(), scene.bonds.size(), seconds(start));
    }

    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::printf("no DISPLAY: window measurements skipped\n");
        return 0;
    }
    FX::FXApp app("Tavrel", "Ormikon");
    int fxArgc = 1;
    char name[] = "scene_bench";
    char* fxArgv[] = {name, nullptr};
    app.init(fxArgc, fxArgv);
    auto* window = new FX::FXMainWindow(&app, "bench", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 800, 600);
    auto* client = new FX::FXMDIClient(window, FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y);
    auto* visual = new FX::FXGLVisual(&app, FX::VISUAL_DOUBLEBUFFER);
    app.create();
    window->show(FX::PLACEMENT_DEFAULT);
    auto* child = new GLChild(visual, client, "bench", nullptr, nullptr, FX::MDI_MAXIMIZED, 0, 0, 780, 560);
    fillCrystal(child->doc, n);
    buildBondsByDistance(child->doc);

    auto start = std::chrono::steady_clock::now();
    child->createViewer();
    child->show();
    std::printf("viewer creation with the first rebuild: %.3f s\n", seconds(start));
    app.runWhileEvents();

    start = std::chrono::steady_clock::now();
    child->rebuildScene();
    std::printf("rebuild: %d spheres, %d bond halves in %.3f s\n", child->sphereGroup->no(), child->bondGroup->no(),
                seconds(start));
    start = std::chrono::steady_clock::now();
    child->updateAtomSpheres();
    std::printf("sphere update: %.3f s\n", seconds(start));

    std::vector<FX::FXColor> pixels;
    FX::FXint width = 0, height = 0;
    start = std::chrono::steady_clock::now();
    child->getViewer()->captureFrame(pixels, width, height);
    std::printf("first frame (display lists compiled): %.3f s\n", seconds(start));
    const int frames = 5;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) child->getViewer()->captureFrame(pixels, width, height);
    std::printf("frame: %.3f s each (%dx%d)\n", seconds(start) / frames, width, height);

    // The same frame with coarse quadrics: what is left is the cost per object.
    child->doc.sphereSlices = 4;
    child->rebuildScene();
    child->getViewer()->captureFrame(pixels, width, height);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) child->getViewer()->captureFrame(pixels, width, height);
    std::printf("frame with 4 slices: %.3f s each\n", seconds(start) / frames);

    delete window;
    delete visual;
    return 0;
}
