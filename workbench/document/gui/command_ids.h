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
};

// The numbers are part of the program's command vocabulary (menus, tool bar,
// panels and the document's message map agree on them); a toolkit whose
// viewer ids moved would break that silently.
static_assert(BASE == 94);
static_assert(ID_DISPLAY_SETTINGS == 94 && ID_CAPTURE_WINDOW == 95 && ID_CAPTURE_IMAGE == 96);
static_assert(ID_VIEWER == 98 && ID_BUILD_CRYSTAL == 99 && ID_COPY_ATOMS == 100);
static_assert(ID_SELECT_REGION == 101 && ID_MOVE_ATOMS == 102 && ID_SCALE_ATOMS == 103);
static_assert(ID_ADD_ATOMS == 104 && ID_EDIT_ATOMS == 105 && ID_SELECT_TYPE == 106);
static_assert(ID_SET_TYPE == 107 && ID_SELECT_PLANE == 108 && ID_SELECT_ALL == 109);
static_assert(ID_MEASURE == 110 && ID_SELECT_NONE == 111 && ID_SELECT_INVERT == 112);
static_assert(ID_SHOW_SELECTED_ONLY == 115 && ID_DELETE_ALL == 116 && ID_DELETE_SELECTED == 117);
static_assert(ID_SAVE_AS == 118 && ID_SAVE == 119 && ID_EXPORT == 120 && ID_CLOSE == 121);
static_assert(ID_COPY == 122 && ID_CUT == 123 && ID_PASTE == 124 && ID_REBUILD_UNIT_CELL == 125);
static_assert(ID_REMOVE_BONDS == 126 && ID_ADD_BONDS == 127 && ID_SHOW_ALL == 128);
static_assert(ID_UNDO == 129 && ID_REDO == 130 && ID_LOCAL_RDF == 131 && ID_RDF == 132);
static_assert(ID_SPHERE_QUALITY == 135 && ID_CPK_VIEW == 136 && ID_MSD == 137);
static_assert(ID_CREATE_TAG == 138 && ID_SELECT_BY_TAG == 139 && ID_DESELECT_BY_TAG == 140);
static_assert(ID_DELETE_TAG == 141 && ID_TEMPERATURE == 142);
static_assert(ID_CLEAVE_SURFACE == 143 && ID_ADD_ATOM_TO_SURFACE == 144 && ID_SURFACE_SUPER_CELL == 145);
static_assert(ID_STRAIN_GRAPH == 146 && ID_WALL_POTENTIAL == 147 && ID_SET_POTENTIAL == 148);
static_assert(ID_EWALD_SUM == 149 && ID_QEQ == 150 && ID_SET_VOLUMES == 151);
static_assert(ID_BOUNDARY_CONDITIONS == 152 && ID_ATOM_VELOCITIES == 153 && ID_RUN == 154);
static_assert(ID_RESET == 155 && ID_HARD_SPHERES == 156 && ID_UNFIX_ATOMS == 157);
static_assert(ID_ADD_FIXED_ATOMS == 158 && ID_REDUCED_UNITS == 159 && ID_SCAN_SURFACE == 160);
static_assert(ID_SELECT_FIXED_ATOMS == 161 && ID_SELECT_VOLUMES == 162);
static_assert(ID_LIVE_TOTAL_ENERGY == 164 && ID_LIVE_TEMPERATURE == 165);
static_assert(ID_RDF_GRAPH == 166 && ID_MSD_GRAPH == 167 && ID_TEMPERATURE_GRAPH == 168);
static_assert(ID_STRESS_GRAPH == 169 && ID_ATOM_PROPERTIES == 170 && ID_TOTAL_ENERGY_GRAPH == 171);
static_assert(ID_POTENTIAL_ENERGY_GRAPH == 172 && ID_KINETIC_ENERGY_GRAPH == 173);
static_assert(ID_VOLUME_TEMPERATURE_GRAPH == 174 && ID_VOLUME_VELOCITY_GRAPH == 175);
static_assert(ID_VOLUME_STRESS_GRAPH == 176 && ID_CENTRE_ATOMS == 177);
static_assert(ID_ATOM_FORCE == 178 && ID_ENUMERATE_CSL == 179);
static_assert(ID_BUILD_BICRYSTAL == 180 && ID_SHOW_SURFACE_PARAMETERS == 182);
static_assert(ID_MAKE_UNIT_CELL == 183 && ID_REDEFINE_LATTICE == 184);
static_assert(ID_STYLE_BALL == 185 && ID_STYLE_CROSS == 186 && ID_STYLE_POINTS == 187);
static_assert(ID_ATOM_SIZE == 188 && ID_CROSS_LINE_WIDTH == 189 && ID_POINT_SIZE == 190);
static_assert(ID_SHOCK_VELOCITY_GRAPH == 191 && ID_PARTICLE_VELOCITY_GRAPH == 192);
static_assert(ID_ANIMATION_LIST == 193 && ID_ANIMATION_OPEN_FILES == 194 && ID_ANIMATE == 195);
static_assert(ID_ANIMATION_CLEAR == 196 && ID_ANIMATION_PAUSE == 197 && ID_ANIMATION_STOP == 198);
static_assert(ID_ANIMATION_RESUME == 199 && ID_ANIMATION_FIELDS == 200 && ID_MAKE_MPEG == 201);
static_assert(ID_ANIMATION_CHECKS == 202 && ID_LATTICE_PROPERTIES == 203);
static_assert(ID_CONDUCTIVITY_GRAPH == 204 && ID_CALC_CONDUCTIVITY == 207);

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
