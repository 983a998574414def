// The message ids of the document commands: every menu item, tool bar button
// and panel control that acts on a document sends one of these through the
// MDI client to the active document window (`GLChild`), and the document's
// message map binds them to its handlers. A message the document does not
// handle goes on to its 3-D viewer, so the document's ids start after the
// viewer's own (FXGLViewer::ID_LAST) and never shadow a viewer command.
#pragma once
#include <fx.h>
#include <fx3d.h>

namespace DocumentCommand {

constexpr FX::FXuint BASE = FX::FXGLViewer::ID_LAST;

enum : FX::FXuint {
    // Display
    ID_DISPLAY_SETTINGS = BASE + 0,       // Display > Parameters...
    ID_CAPTURE_WINDOW = BASE + 1,         // Display > Capture window...
    ID_CAPTURE_IMAGE = BASE + 2,          // Display > Capture Image...
    ID_VIEWER = BASE + 4,                 // the viewer's picks and lasso rectangles
    // Lattice and Operations
    ID_BUILD_CRYSTAL = BASE + 5,
    ID_COPY_ATOMS = BASE + 6,
    ID_SELECT_REGION = BASE + 7,
    ID_MOVE_ATOMS = BASE + 8,
    ID_SCALE_ATOMS = BASE + 9,
    ID_ADD_ATOMS = BASE + 10,
    ID_EDIT_ATOMS = BASE + 11,
    ID_SELECT_TYPE = BASE + 12,
    ID_SET_TYPE = BASE + 13,
    ID_SELECT_PLANE = BASE + 14,
    ID_SELECT_ALL = BASE + 15,
    ID_MEASURE = BASE + 16,
    ID_SELECT_NONE = BASE + 17,
    ID_SELECT_INVERT = BASE + 18,
    ID_SHOW_SELECTED_ONLY = BASE + 21,
    ID_DELETE_ALL = BASE + 22,
    ID_DELETE_SELECTED = BASE + 23,
    // File and Edit
    ID_SAVE_AS = BASE + 24,
    ID_SAVE = BASE + 25,
    ID_EXPORT = BASE + 26,
    ID_CLOSE = BASE + 27,
    ID_COPY = BASE + 28,
    ID_CUT = BASE + 29,
    ID_PASTE = BASE + 30,
    ID_REBUILD_UNIT_CELL = BASE + 31,
    ID_REMOVE_BONDS = BASE + 32,
    ID_ADD_BONDS = BASE + 33,
    ID_SHOW_ALL = BASE + 34,
    ID_UNDO = BASE + 35,
    ID_REDO = BASE + 36,
    // Results and panels
    ID_LOCAL_RDF = BASE + 37,
    ID_RDF = BASE + 38,
    ID_SPHERE_QUALITY = BASE + 41,
    ID_CPK_VIEW = BASE + 42,
    ID_MSD = BASE + 43,
    // Tags
    ID_CREATE_TAG = BASE + 44,
    ID_SELECT_BY_TAG = BASE + 45,
    ID_DESELECT_BY_TAG = BASE + 46,
    ID_DELETE_TAG = BASE + 47,
    ID_TEMPERATURE = BASE + 48,
    // Surface
    ID_CLEAVE_SURFACE = BASE + 49,
    ID_ADD_ATOM_TO_SURFACE = BASE + 50,
    ID_SURFACE_SUPER_CELL = BASE + 51,
    ID_STRAIN_GRAPH = BASE + 52,
    // Tasks
    ID_WALL_POTENTIAL = BASE + 53,
    ID_SET_POTENTIAL = BASE + 54,
    ID_EWALD_SUM = BASE + 55,
    ID_QEQ = BASE + 56,
    ID_SET_VOLUMES = BASE + 57,
    ID_BOUNDARY_CONDITIONS = BASE + 58,
    ID_ATOM_VELOCITIES = BASE + 59,
    ID_RUN = BASE + 60,
    ID_RESET = BASE + 61,
    ID_HARD_SPHERES = BASE + 62,
    ID_UNFIX_ATOMS = BASE + 63,
    ID_ADD_FIXED_ATOMS = BASE + 64,
    ID_REDUCED_UNITS = BASE + 65,
    ID_SCAN_SURFACE = BASE + 66,
    ID_SELECT_FIXED_ATOMS = BASE + 67,
    ID_SELECT_VOLUMES = BASE + 68,
    // Graphs
    ID_LIVE_TOTAL_ENERGY = BASE + 70,
    ID_LIVE_TEMPERATURE = BASE + 71,
    ID_RDF_GRAPH = BASE + 72,
    ID_MSD_GRAPH = BASE + 73,
    ID_TEMPERATURE_GRAPH = BASE + 74,
    ID_STRESS_GRAPH = BASE + 75,
    ID_ATOM_PROPERTIES = BASE + 76,
    ID_TOTAL_ENERGY_GRAPH = BASE + 77,
    ID_POTENTIAL_ENERGY_GRAPH = BASE + 78,
    ID_KINETIC_ENERGY_GRAPH = BASE + 79,
    ID_VOLUME_TEMPERATURE_GRAPH = BASE + 80,
    ID_VOLUME_VELOCITY_GRAPH = BASE + 81,
    ID_VOLUME_STRESS_GRAPH = BASE + 82,
    ID_CENTRE_ATOMS = BASE + 83,          // no menu item or button sends it
    ID_ATOM_FORCE = BASE + 84,
    ID_ENUMERATE_CSL = BASE + 85,
    ID_BUILD_BICRYSTAL = BASE + 86,
    ID_SHOW_SURFACE_PARAMETERS = BASE + 88,
    ID_MAKE_UNIT_CELL = BASE + 89,
    ID_REDEFINE_LATTICE = BASE + 90,
    // Display panel
    ID_STYLE_BALL = BASE + 91,
    ID_STYLE_CROSS = BASE + 92,
    ID_STYLE_POINTS = BASE + 93,
    ID_ATOM_SIZE = BASE + 94,
    ID_CROSS_LINE_WIDTH = BASE + 95,
    ID_POINT_SIZE = BASE + 96,
    ID_SHOCK_VELOCITY_GRAPH = BASE + 97,
    ID_PARTICLE_VELOCITY_GRAPH = BASE + 98,
    // Animation panel
    ID_ANIMATION_LIST = BASE + 99,
    ID_ANIMATION_OPEN_FILES = BASE + 100,
    ID_ANIMATE = BASE + 101,
    ID_ANIMATION_CLEAR = BASE + 102,
    ID_ANIMATION_PAUSE = BASE + 103,
    ID_ANIMATION_STOP = BASE + 104,
    ID_ANIMATION_RESUME = BASE + 105,
    ID_ANIMATION_FIELDS = BASE + 106,
    ID_MAKE_MPEG = BASE + 107,
    ID_ANIMATION_CHECKS = BASE + 108,
    ID_LATTICE_PROPERTIES = BASE + 109,
    ID_CONDUCTIVITY_GRAPH = BASE + 110,
    ID_CALC_CONDUCTIVITY = BASE + 113,
    ID_SHOW_CHANGES = BASE + 114,  // the window's chore that brings its view up to the document
};

}  // namespace DocumentCommand

// The view commands of the menus, tool bar and panel are the viewer's own.
static_assert(FX::FXGLViewer::ID_PERSPECTIVE == 54 && FX::FXGLViewer::ID_PARALLEL == 55);
static_assert(FX::FXGLViewer::ID_FRONT == 56 && FX::FXGLViewer::ID_BACK == 57);
static_assert(FX::FXGLViewer::ID_LEFT == 58 && FX::FXGLViewer::ID_RIGHT == 59);
static_assert(FX::FXGLViewer::ID_TOP == 60 && FX::FXGLViewer::ID_BOTTOM == 61);
static_assert(FX::FXGLViewer::ID_RESETVIEW == 62 && FX::FXGLViewer::ID_FITVIEW == 63);
static_assert(FX::FXGLViewer::ID_PRINT_IMAGE == 90 && FX::FXGLViewer::ID_LASSO_ZOOM == 92);
// So are the MDI client's, the recent-file list's and the show/hide command.
static_assert(FX::FXMDIClient::ID_MDI_TILEHORIZONTAL == 40 && FX::FXMDIClient::ID_MDI_TILEVERTICAL == 41);
static_assert(FX::FXMDIClient::ID_MDI_CASCADE == 42 && FX::FXMDIClient::ID_MDI_ANY == 65400);
static_assert(FX::FXMDIClient::ID_MDI_1 == 65401 && FX::FXMDIClient::ID_MDI_10 == 65410);
static_assert(FX::FXWindow::ID_MDI_MENUWINDOW == 48 && FX::FXWindow::ID_MDI_MENUMINIMIZE == 49);
static_assert(FX::FXWindow::ID_MDI_MENURESTORE == 50 && FX::FXWindow::ID_MDI_MENUCLOSE == 51);
static_assert(FX::FXRecentFiles::ID_CLEAR == 0 && FX::FXRecentFiles::ID_ANYFILES == 1);
static_assert(FX::FXRecentFiles::ID_FILE_1 == 2 && FX::FXRecentFiles::ID_FILE_10 == 11);
static_assert(FX::FXWindow::ID_TOGGLESHOWN == 3);
