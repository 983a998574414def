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

enum : FX::FXuint {
    // Display
    ID_DISPLAY_SETTINGS = FX::FXGLViewer::ID_LAST,       // Display > Parameters...
    ID_CAPTURE_WINDOW,         // Display > Capture window...
    ID_CAPTURE_IMAGE,          // Display > Capture Image...
    ID_VIEWER,                 // the viewer's picks and lasso rectangles
    // Lattice and Operations
    ID_BUILD_CRYSTAL,
    ID_COPY_ATOMS,
    ID_SELECT_REGION,
    ID_MOVE_ATOMS,
    ID_SCALE_ATOMS,
    ID_ADD_ATOMS,
    ID_EDIT_ATOMS,
    ID_SELECT_TYPE,
    ID_SET_TYPE,
    ID_SELECT_PLANE,
    ID_SELECT_ALL,
    ID_MEASURE,
    ID_SELECT_NONE,
    ID_SELECT_INVERT,
    ID_SHOW_SELECTED_ONLY,
    ID_DELETE_ALL,
    ID_DELETE_SELECTED,
    // File and Edit
    ID_SAVE_AS,
    ID_SAVE,
    ID_EXPORT,
    ID_CLOSE,
    ID_COPY,
    ID_CUT,
    ID_PASTE,
    ID_REBUILD_UNIT_CELL,
    ID_REMOVE_BONDS,
    ID_ADD_BONDS,
    ID_SHOW_ALL,
    ID_UNDO,
    ID_REDO,
    // Results and panels
    ID_LOCAL_RDF,
    ID_RDF,
    ID_SPHERE_QUALITY,
    ID_CPK_VIEW,
    ID_MSD,
    // Tags
    ID_CREATE_TAG,
    ID_SELECT_BY_TAG,
    ID_DESELECT_BY_TAG,
    ID_DELETE_TAG,
    ID_TEMPERATURE,
    // Surface
    ID_CLEAVE_SURFACE,
    ID_ADD_ATOM_TO_SURFACE,
    ID_SURFACE_SUPER_CELL,
    ID_STRAIN_GRAPH,
    // Tasks
    ID_WALL_POTENTIAL,
    ID_SET_POTENTIAL,
    ID_EWALD_SUM,
    ID_QEQ,
    ID_SET_VOLUMES,
    ID_BOUNDARY_CONDITIONS,
    ID_ATOM_VELOCITIES,
    ID_RUN,
    ID_RESET,
    ID_HARD_SPHERES,
    ID_UNFIX_ATOMS,
    ID_ADD_FIXED_ATOMS,
    ID_REDUCED_UNITS,
    ID_SCAN_SURFACE,
    ID_SELECT_FIXED_ATOMS,
    ID_SELECT_VOLUMES,
    // Graphs
    ID_LIVE_TOTAL_ENERGY,
    ID_LIVE_TEMPERATURE,
    ID_RDF_GRAPH,
    ID_MSD_GRAPH,
    ID_TEMPERATURE_GRAPH,
    ID_STRESS_GRAPH,
    ID_ATOM_PROPERTIES,
    ID_TOTAL_ENERGY_GRAPH,
    ID_POTENTIAL_ENERGY_GRAPH,
    ID_KINETIC_ENERGY_GRAPH,
    ID_VOLUME_TEMPERATURE_GRAPH,
    ID_VOLUME_VELOCITY_GRAPH,
    ID_VOLUME_STRESS_GRAPH,
    ID_CENTRE_ATOMS,          // no menu item or button sends it
    ID_ATOM_FORCE,
    ID_ENUMERATE_CSL,
    ID_BUILD_BICRYSTAL,
    ID_SHOW_SURFACE_PARAMETERS,
    ID_MAKE_UNIT_CELL,
    ID_REDEFINE_LATTICE,
    // Display panel
    ID_STYLE_BALL,
    ID_STYLE_CROSS,
    ID_STYLE_POINTS,
    ID_ATOM_SIZE,
    ID_CROSS_LINE_WIDTH,
    ID_POINT_SIZE,
    ID_SHOCK_VELOCITY_GRAPH,
    ID_PARTICLE_VELOCITY_GRAPH,
    // Animation panel
    ID_ANIMATION_LIST,
    ID_ANIMATION_OPEN_FILES,
    ID_ANIMATE,
    ID_ANIMATION_CLEAR,
    ID_ANIMATION_PAUSE,
    ID_ANIMATION_STOP,
    ID_ANIMATION_RESUME,
    ID_ANIMATION_FIELDS,
    ID_MAKE_MPEG,
    ID_ANIMATION_CHECKS,
    ID_LATTICE_PROPERTIES,
    ID_CONDUCTIVITY_GRAPH,
    ID_CALC_CONDUCTIVITY,
    ID_SHOW_CHANGES,  // the window's chore that brings its view up to the document
    // The features' own timers and chores
    ID_CAPTURE_TIMER,    // the delayed capture of the window
    ID_ANIMATION_TIMER,  // the animation's next frame
    // The job monitor's timer, one-shot, re-armed by each tick that wants
    // another one; as a chore (another kind of message) its redraw of the
    // view with a new progress record, which the toolkit runs once the events
    // and repaints that wait are done.
    ID_JOB_POLL,
    // The scan dialog's OK, after it stored the grid: writes the scan job
    // and starts it.
    ID_START_SCAN,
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
