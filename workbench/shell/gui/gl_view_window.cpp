#include "shell/gui/gl_view_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include "document/gui/app_state.h"
#include "document/gui/long_work.h"
#include "shell/gui/gl_child.h"
#include "formats/start_folders.h"
#include "formats/structure_formats.h"
#include "platform/file_dialog.h"
#include "platform/gui/modal_dialog.h"
#include "platform/gui/toolkit_dialogs.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "shell/gui/about_dlg.h"
#include "document/gui/command_ids.h"
#include "shell/gui/control_panel.h"
#include "shell/gui/database_window.h"
#include "shell/gui/icons.h"
#include "shell/gui/tool_bar.h"
#include "tasks/task_settings.h"

using namespace FX;

// The tool bar sends these numbers too; a toolkit whose own ids moved would
// shift them silently.
static_assert(GLViewWindow::ID_ABOUT == 60 && GLViewWindow::ID_IMPORT == 61 && GLViewWindow::ID_OPEN == 62);
static_assert(GLViewWindow::ID_STATUSLINE == 63 && GLViewWindow::ID_NEW == 65 && GLViewWindow::ID_DATABASE == 67);
static_assert(GLViewWindow::ID_OPEN_RECENT == 84 && GLViewWindow::ID_EXIT == 86);
static_assert(GLViewWindow::ID_TEMPLATE == 87 && GLViewWindow::ID_HELP == 89);

// clang-format off
FXDEFMAP(GLViewWindow) GLViewWindowMap[] = {
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_ABOUT, GLViewWindow::onCmdAbout),
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_IMPORT, GLViewWindow::onCmdImport),
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_OPEN, GLViewWindow::onCmdOpen),
    FXMAPFUNC(SEL_UPDATE, GLViewWindow::ID_STATUSLINE, GLViewWindow::onUpdStatusLine),
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_NEW, GLViewWindow::onCmdNew),
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_DATABASE, GLViewWindow::onCmdDatabase),
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_OPEN_DATABASE_ENTRY, GLViewWindow::onCmdOpenDatabaseEntry),
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_OPEN_RECENT, GLViewWindow::onCmdOpenRecent),
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_EXIT, GLViewWindow::onCmdExit),
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_TEMPLATE, GLViewWindow::onCmdTemplate),
    FXMAPFUNC(SEL_COMMAND, GLViewWindow::ID_HELP, GLViewWindow::onCmdHelp),
};
// clang-format on

// Document ids are always qualified: the window's own base classes have ids
// of the same names (FXTopWindow::ID_CLOSE).
namespace doc = DocumentCommand;

FXIMPLEMENT(GLViewWindow, FXMainWindow, GLViewWindowMap, ARRAYNUMBER(GLViewWindowMap))

namespace {

constexpr int MAX_RECENT_FILES = 4;

const char* const TAVREL_PATTERN = "Tavrel Files (*.tvr)";

bool readableFile(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), R_OK) == 0;
}

std::string text(const FXString& s) { return std::string(s.text(), size_t(s.length())); }

}  // namespace

GLViewWindow::GLViewWindow() : recentFiles(std::make_unique<FXRecentFiles>()) {}

GLViewWindow::GLViewWindow(FXApp* app)
    : FXMainWindow(app, "Tavrel", nullptr, nullptr, DECOR_ALL, 0, 0, 900, 700),
      recentFiles(std::make_unique<FXRecentFiles>()) {
    programIcon = new FXXPMIcon(app, icons::programIcon);
    setIcon(programIcon);
    setMiniIcon(programIcon);
    if (appState != nullptr) {
        appState->mainWindow = this;
        appState->recentFiles = recentFiles.get();
    }

    menuBar = new FXMenuBar(this, LAYOUT_SIDE_TOP | LAYOUT_FILL_X);
    new FXHorizontalSeparator(this, LAYOUT_SIDE_TOP | LAYOUT_FILL_X | SEPARATOR_GROOVE);
    toolBar = new FXToolBar(this, LAYOUT_SIDE_TOP | LAYOUT_FILL_X);
    buildStatusBar();

    FXHorizontalFrame* workArea =
        new FXHorizontalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    FXVerticalFrame* clientFrame =
        new FXVerticalFrame(workArea, FRAME_SUNKEN | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0);
    mdiClient = new FXMDIClient(clientFrame, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    panelFrame = new FXVerticalFrame(workArea, FRAME_SUNKEN | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0);
    panelTabs = new FXTabBook(panelFrame, nullptr, 0, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    new FXTabItem(panelTabs, "Control panel\tControl panel\tUse Windows menu to hide/show control panel.");
    qualitySlider =
        buildControlPanel(new FXVerticalFrame(panelTabs, FRAME_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y), mdiClient);
    new FXTabItem(panelTabs, "Animation\tAnimation panel\tUse Windows menu to hide/show control panel.");
    buildAnimationPanel(new FXVerticalFrame(panelTabs, FRAME_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y), mdiClient);

    // The window menu of the documents and, on the menu bar, the controls of
    // a maximised document.
    windowMenu = new FXMDIMenu(this, mdiClient);
    new FXMDIWindowButton(menuBar, windowMenu, mdiClient, FXMDIClient::ID_MDI_MENUWINDOW, LAYOUT_LEFT);
    new FXMDIDeleteButton(menuBar, mdiClient, FXMDIClient::ID_MDI_MENUCLOSE, FRAME_RAISED | LAYOUT_RIGHT);
    new FXMDIRestoreButton(menuBar, mdiClient, FXMDIClient::ID_MDI_MENURESTORE, FRAME_RAISED | LAYOUT_RIGHT);
    new FXMDIMinimizeButton(menuBar, mdiClient, FXMDIClient::ID_MDI_MENUMINIMIZE, FRAME_RAISED | LAYOUT_RIGHT);

    documentIcon = new FXXPMIcon(app, icons::documentIcon);
    glVisual = new FXGLVisual(app, VISUAL_DOUBLEBUFFER);

    buildMenus();
    toolBarIcons = buildToolBar(toolBar, this, mdiClient, {newIcon, openIcon, saveIcon, saveAsIcon});

    new FXToolTip(app);

    if (appState != nullptr) appState->clipboardFormat = app->registerDragType("Tavrel2");

    statusBar->getStatusLine()->setTarget(this);
    statusBar->getStatusLine()->setSelector(ID_STATUSLINE);
    recentFiles->setTarget(this);
    recentFiles->setSelector(ID_OPEN_RECENT);
    recentFiles->setMaxFiles(MAX_RECENT_FILES);

    installToolkitDialogs(this);
}

GLViewWindow::~GLViewWindow() {
    removeToolkitDialogs();
    for (SearchStructure* w : databaseWindows) delete w;
    if (appState != nullptr && appState->mainWindow == this) {
        appState->mainWindow = nullptr;
        appState->recentFiles = nullptr;
        appState->atomCountField = nullptr;
        appState->selectedCountField = nullptr;
        appState->animationWidgets = AnimationWidgets{};
    }
    // The document windows go first: their viewers use the shared visual.
    if (mdiClient != nullptr) {
        while (mdiClient->getFirst() != nullptr) delete mdiClient->getFirst();
    }
    for (FXMenuPane*& pane : menuPanes) {
        delete pane;
        pane = nullptr;
    }
    delete windowMenu;
    delete glVisual;
    delete documentIcon;
    delete newIcon;
    delete openIcon;
    delete saveIcon;
    delete saveAsIcon;
    for (FXIcon* icon : toolBarIcons) delete icon;
    delete programIcon;
}

void GLViewWindow::buildStatusBar() {
    statusBar = new FXStatusBar(this, LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X | STATUSBAR_WITH_DRAGCORNER);
    // Right-justified parts, from the right end inwards.
    new FXButton(statusBar, "\tTavrel.", programIcon, nullptr, 0, BUTTON_TOOLBAR | LAYOUT_RIGHT | LAYOUT_CENTER_Y);
    const FXuint fieldOptions =
        JUSTIFY_RIGHT | FRAME_SUNKEN | FRAME_THICK | LAYOUT_RIGHT | LAYOUT_CENTER_Y;
    // Wide enough for every digit of any atom count (ten: the counts are
    // 32-bit), so that a million atoms do not read as "000000".
    const FXint countColumns = 10;
    FXTextField* atomCount = new FXTextField(statusBar, countColumns, nullptr, 0, fieldOptions);
    new FXLabel(statusBar, "Num:", nullptr, LAYOUT_RIGHT | LAYOUT_CENTER_Y);
    FXTextField* selectedCount = new FXTextField(statusBar, countColumns, nullptr, 0, fieldOptions);
    new FXLabel(statusBar, "Sel:", nullptr, LAYOUT_RIGHT | LAYOUT_CENTER_Y);
    for (FXTextField* field : {atomCount, selectedCount}) {
        field->setText("0");
        field->disable();
    }
    if (appState != nullptr) {
        appState->atomCountField = atomCount;
        appState->selectedCountField = selectedCount;
    }
}

void GLViewWindow::buildMenus() {
    FXApp* app = getApp();
    newIcon = new FXXPMIcon(app, icons::newIcon);
    openIcon = new FXXPMIcon(app, icons::openIcon);
    saveIcon = new FXXPMIcon(app, icons::saveIcon);
    saveAsIcon = new FXXPMIcon(app, icons::saveAsIcon);
    builtMenus = 0;
    buildFileMenu();
    buildEditAndViewMenus();
    buildStructureMenus();
    buildOperationMenus();
    buildTaskMenu();
    buildResultMenus();
    buildWindowAndHelpMenus();
}

// Items of the main window are always enabled; items of the document and its
// viewer grey themselves while nothing answers their update message, that is
// while there is no document window.
void GLViewWindow::mainItem(FXMenuPane* pane, const char* label, FXuint id, FXIcon* icon) {
    new FXMenuCommand(pane, label, icon, this, id);
}

void GLViewWindow::documentItem(FXMenuPane* pane, const char* label, FXuint id, FXIcon* icon) {
    new FXMenuCommand(pane, label, icon, mdiClient, id, MENU_AUTOGRAY);
}

void GLViewWindow::documentCheck(FXMenuPane* pane, const char* label, FXuint id) {
    new FXMenuCheck(pane, label, mdiClient, id, MENU_AUTOGRAY);
}

void GLViewWindow::documentRadio(FXMenuPane* pane, const char* label, FXuint id) {
    new FXMenuRadio(pane, label, mdiClient, id, MENU_AUTOGRAY);
}

void GLViewWindow::separator(FXMenuPane* pane) { new FXMenuSeparator(pane); }

// A line shown only while its target says so.
void GLViewWindow::controlledSeparator(FXMenuPane* pane, FXObject* target, FXSelector id) {
    FXMenuSeparator* line = new FXMenuSeparator(pane);
    line->setTarget(target);
    line->setSelector(id);
}

// The next pane of the menu bar, left to right.
FXMenuPane* GLViewWindow::menu(const char* title) {
    FXMenuPane* pane = new FXMenuPane(this);
    new FXMenuTitle(menuBar, title, nullptr, pane);
    menuPanes[size_t(builtMenus++)] = pane;
    return pane;
}

void GLViewWindow::buildFileMenu() {
    FXMenuPane* file = menu("&File");
    mainItem(file, "&New\tCtrl+N\tCreate new document.", ID_NEW, newIcon);
    mainItem(file, "&Open...\tCtrl+O\tOpen document file.", ID_OPEN, openIcon);
    documentItem(file, "&Save\tCtrl+S\tSave document.", doc::ID_SAVE, saveIcon);
    documentItem(file, "&Close\t\tClose active document.", doc::ID_CLOSE);
    documentItem(file, "Save &As...\t\tSave document to another file.", doc::ID_SAVE_AS, saveAsIcon);
    separator(file);
    mainItem(file, "&Template...\t\tOpen template folder.", ID_TEMPLATE);
    mainItem(file, "&Import...\t\tImport files.", ID_IMPORT);
    documentItem(file, "&Export...\t\tExport files.", doc::ID_EXPORT);
    mainItem(file, "&Database...\t\tSearch structure in the database.", ID_DATABASE);
    separator(file);
    documentItem(file, "&Print...\tCtrl+P\tPrint snapshot image.", FXGLViewer::ID_PRINT_IMAGE);
    controlledSeparator(file, recentFiles.get(), FXRecentFiles::ID_ANYFILES);
    for (FXuint i = 0; i < 10; ++i)
        new FXMenuCommand(file, "\t\tOpen this document.", nullptr, recentFiles.get(), FXRecentFiles::ID_FILE_1 + i);
    new FXMenuCommand(file, "&Clear Recent\t\tClear recent files list.", nullptr, recentFiles.get(),
                      FXRecentFiles::ID_CLEAR);
    controlledSeparator(file, recentFiles.get(), FXRecentFiles::ID_ANYFILES);
    mainItem(file, "&Exit\t\tClose application.", ID_EXIT);
}

void GLViewWindow::buildEditAndViewMenus() {
    FXMenuPane* edit = menu("&Edit");
    documentItem(edit, "Undo\tCtrl+Z\tReverse previous editing operation.", doc::ID_UNDO);
    documentItem(edit, "Redo\tCtrl+Y\tReverse previous undo command action.", doc::ID_REDO);
    separator(edit);
    documentItem(edit, "Copy\tCtrl+C\tCopy the selection and put on the Clipboard.", doc::ID_COPY);
    documentItem(edit, "Cut\tCtrl+X\tCut the selection and put on the Clipboard.", doc::ID_CUT);
    documentItem(edit, "Paste\tCtrl+V\tInsert Clipboard contents.", doc::ID_PASTE);

    FXMenuPane* view = menu("&View");
    documentRadio(view, "Parallel\t\tSwitch to parallel projection.", FXGLViewer::ID_PARALLEL);
    documentRadio(view, "Perspective\t\tSwitch to perspective projection.", FXGLViewer::ID_PERSPECTIVE);
    separator(view);
    documentRadio(view, "&Front\tCtrl+F\tFront view.", FXGLViewer::ID_FRONT);
    documentRadio(view, "&Back\tCtrl+B\tBack view.", FXGLViewer::ID_BACK);
    documentRadio(view, "&Left\tCtrl+L\tLeft view.", FXGLViewer::ID_LEFT);
    documentRadio(view, "&Right\tCtrl+R\tRight view.", FXGLViewer::ID_RIGHT);
    documentRadio(view, "&Top\tCtrl+T\tTop view.", FXGLViewer::ID_TOP);
    documentRadio(view, "&Bottom\tCtrl+K\tBottom view.", FXGLViewer::ID_BOTTOM);
    separator(view);
    documentItem(view, "F&it\t\tFit to view.", FXGLViewer::ID_FITVIEW);
    documentItem(view, "R&eset\tCtrl+G\tReset all viewing parameters", FXGLViewer::ID_RESETVIEW);
    documentItem(view, "Zoom\t\tZoom in on area", FXGLViewer::ID_LASSO_ZOOM);
}

// Display, Lattice and Surface.
void GLViewWindow::buildStructureMenus() {
    FXMenuPane* display = menu("&Display");
    documentItem(display, "Parameters...\t\tChange display parameters.", doc::ID_DISPLAY_SETTINGS);
    documentItem(display, "&Capture window...\t\tScreen shot of the current window.", doc::ID_CAPTURE_WINDOW);
    documentItem(display, "Capture &Image...\t\tSelect the part of the screen to capture.", doc::ID_CAPTURE_IMAGE);

    FXMenuPane* lattice = menu("&Lattice");
    documentItem(lattice, "&Build/Rebuild...\t\tBuild or rebuild crystal.", doc::ID_BUILD_CRYSTAL);
    documentItem(lattice, "&Delete\t\tDelete all atoms.", doc::ID_DELETE_ALL);
    documentItem(lattice, "&Rebuild as unit cell\t\tTransform current lattice to unit cell.", doc::ID_REBUILD_UNIT_CELL);
    documentItem(lattice, "&Enumerate CSL...\t\tFinding CSL vectors.", doc::ID_ENUMERATE_CSL);
    documentItem(lattice, "Bui&ld Bicrystal...\t\tCreate bicrystal.", doc::ID_BUILD_BICRYSTAL);
    documentItem(lattice, "Redefine &Lattice...\t\tRedefine lattice.", doc::ID_REDEFINE_LATTICE);
    documentItem(lattice, "Lattice &properties...\t\tLattice properties.", doc::ID_LATTICE_PROPERTIES);

    FXMenuPane* surface = menu("&Surface");
    documentItem(surface, "Cleave surface...\t\tCleave surface.", doc::ID_CLEAVE_SURFACE);
    documentItem(surface, "Add atom... \t\tAdd atoms to surface.", doc::ID_ADD_ATOM_TO_SURFACE);
    documentItem(surface, "Super cell... \t\tSuper cell surface.", doc::ID_SURFACE_SUPER_CELL);
    documentItem(surface, "&Make Unit Cell... \t\tMake uint cell.", doc::ID_MAKE_UNIT_CELL);
    documentItem(surface, "S&how surface parameters... \t\tShow surface.", doc::ID_SHOW_SURFACE_PARAMETERS);
}

// Operations and Tags.
void GLViewWindow::buildOperationMenus() {
    FXMenuPane* operations = menu("&Operations");
    documentItem(operations, "Select &geom...\t\tSelect atoms by region.", doc::ID_SELECT_REGION);
    documentItem(operations, "Select &all\tCtl+A\tSelect all atoms.", doc::ID_SELECT_ALL);
    documentItem(operations, "Select &none\tShift+A...\tDeselect all atoms.", doc::ID_SELECT_NONE);
    documentItem(operations, "Select &type...\t\tType selection.", doc::ID_SELECT_TYPE);
    documentItem(operations, "Select &invert\tAlt+A\tInvert selection.", doc::ID_SELECT_INVERT);
    documentItem(operations, "Select volu&mes\t\tSelect volumes.", doc::ID_SELECT_VOLUMES);
    documentItem(operations, "Select &fixed atoms\t\tSelect fixed atoms.", doc::ID_SELECT_FIXED_ATOMS);
    documentItem(operations, "Select by plane...\t\tSelects atoms from one side of the plane.", doc::ID_SELECT_PLANE);
    separator(operations);
    documentItem(operations, "Show selected &only\t\tShow only selected atoms.", doc::ID_SHOW_SELECTED_ONLY);
    documentItem(operations, "Show a&ll\t\tShow all atoms.", doc::ID_SHOW_ALL);
    separator(operations);
    documentItem(operations, "&Scale...\t\tScale coordinates.", doc::ID_SCALE_ATOMS);
    documentItem(operations, "&Move...\t\tMove selected atoms.", doc::ID_MOVE_ATOMS);
    documentItem(operations, "&Copy...\t\tCopy selected atoms.", doc::ID_COPY_ATOMS);
    documentItem(operations, "Set t&ype...\t\tSet type for selected atoms.", doc::ID_SET_TYPE);
    documentItem(operations, "&Delete\tDel\tDelete selected atoms.", doc::ID_DELETE_SELECTED);
    documentItem(operations, "C&heck lattice...\t\tCheck distances and angles between atoms.", doc::ID_MEASURE);
    documentItem(operations, "Add atoms...\t\tAdd atoms to lattice.", doc::ID_ADD_ATOMS);
    documentItem(operations, "&Edit atoms...\t\tList and edit atoms position.", doc::ID_EDIT_ATOMS);
    documentCheck(operations, "Add &bonds\t\tClick two atoms to add bond manually.", doc::ID_ADD_BONDS);
    documentCheck(operations, "&Remove bonds\t\tClick on bond to remove.", doc::ID_REMOVE_BONDS);
    documentItem(operations, "Atoms &properties...\t\tAtoms properties.", doc::ID_ATOM_PROPERTIES);

    FXMenuPane* tags = menu("&Tags");
    documentItem(tags, "Create tag...\t\tCreate tag.", doc::ID_CREATE_TAG);
    documentItem(tags, "Select by tag...\t\tSelect atoms by tag name.", doc::ID_SELECT_BY_TAG);
    documentItem(tags, "Deselect by tag...\t\tDeselect atoms by tag name.", doc::ID_DESELECT_BY_TAG);
    documentItem(tags, "Delete tag...\t\tDelete tag.", doc::ID_DELETE_TAG);
}

void GLViewWindow::buildTaskMenu() {
    FXMenuPane* tasks = menu("&Tasks");
    documentItem(tasks, "&Wall potential...\t\tSet potential for wall.", doc::ID_WALL_POTENTIAL);
    documentItem(tasks, "&Set potential...\t\tSet type potential for different types of atoms.", doc::ID_SET_POTENTIAL);
    documentItem(tasks, "&Ewald sum...\t\tSet Ewald sum parameters.", doc::ID_EWALD_SUM);
    documentItem(tasks, "&qEq...\t\tUse qEq for calculating charges.", doc::ID_QEQ);
    documentItem(tasks, "Set &volumes...\t\tSet volumes and volume properties.", doc::ID_SET_VOLUMES);
    documentItem(tasks, "&Boundary Cond...\t\tChange boundary condition.", doc::ID_BOUNDARY_CONDITIONS);
    documentItem(tasks, "Set &atoms velocities...\t\tSet velocities for selected atoms.", doc::ID_ATOM_VELOCITIES);
    documentItem(tasks, "&Run...\t\tRun simulation.", doc::ID_RUN);
    documentItem(tasks, "Rese&t\t\tReset lattice and all parameters to saved values.", doc::ID_RESET);
    documentItem(tasks, "&Hard Spheres...\t\tAllows you to set hard spheres properties.", doc::ID_HARD_SPHERES);
    documentItem(tasks, "Add &fixed atoms\t\tAllows you to fix positions of the selected atoms.", doc::ID_ADD_FIXED_ATOMS);
    documentItem(tasks, "&Unfix atoms\t\tUse this command to unfix all atoms.", doc::ID_UNFIX_ATOMS);
    documentItem(tasks, "Re&duced units...\t\tSet reduced units.", doc::ID_REDUCED_UNITS);
    documentItem(tasks, "S&can surface...\t\tRun scan surface dialog.", doc::ID_SCAN_SURFACE);
    documentItem(tasks, "Atom force...\t\tApply force on selected atom.", doc::ID_ATOM_FORCE);
    documentItem(tasks, "Calc conductivity...\t\tCalculation conductivity.", doc::ID_CALC_CONDUCTIVITY);
}

// Results and Graphs.
void GLViewWindow::buildResultMenus() {
    FXMenuPane* results = menu("&Results");
    documentItem(results, "&Local Rdf...\t\tCalculating local RDF.", doc::ID_LOCAL_RDF);
    documentItem(results, "&Msd...\t\tCalculating MSD.", doc::ID_MSD);
    documentItem(results, "&Temperature...\t\tCalculating temperature.", doc::ID_TEMPERATURE);
    separator(results);
    documentItem(results, "&Tavrel RDF...\t\tShows the RDF graph.", doc::ID_RDF_GRAPH);
    documentItem(results, "Tavre&l MSD...\t\tShows the MSD graph.", doc::ID_MSD_GRAPH);
    documentItem(results, "T&avrel Temperature...\t\tShows the temperature graph.", doc::ID_TEMPERATURE_GRAPH);
    documentItem(results, "Ta&vrel Stresses...\t\tShows the stresses graph.", doc::ID_STRESS_GRAPH);
    documentItem(results, "Tavrel St&rain...\t\tShows the strain graph.", doc::ID_STRAIN_GRAPH);
    documentItem(results, "Tavrel T&otal Energy...\t\tShows the total energy graph.", doc::ID_TOTAL_ENERGY_GRAPH);
    documentItem(results, "Tavrel &Potential Energy...\t\tShows the potential energy graph.",
                 doc::ID_POTENTIAL_ENERGY_GRAPH);
    documentItem(results, "Tavrel &Kinetic Energy...\t\tShows the kinetic energy graph.", doc::ID_KINETIC_ENERGY_GRAPH);
    documentItem(results, "Tavrel Temp in Volumes...\t\tShows the volumes temperature graph.",
                 doc::ID_VOLUME_TEMPERATURE_GRAPH);
    documentItem(results, "Tavrel Velocities in Volumes...\t\tShows the velocity of the volume center mass graph.",
                 doc::ID_VOLUME_VELOCITY_GRAPH);
    documentItem(results, "Tavrel Stresses in Volumes...\t\tShows the volume stresses graph.",
                 doc::ID_VOLUME_STRESS_GRAPH);
    documentItem(results, "Tavrel S&hock Velocity...\t\tDisplays the lammps shock velocity graph",
                 doc::ID_SHOCK_VELOCITY_GRAPH);
    documentItem(results, "Tavrel Particle &Velocity...\t\tDisplays the lammps particle velocity graph",
                 doc::ID_PARTICLE_VELOCITY_GRAPH);
    documentItem(results, "Tavrel &Conductivity...\t\tShows the conductivity graph.", doc::ID_CONDUCTIVITY_GRAPH);

    FXMenuPane* graphs = menu("&Graphs");
    documentItem(graphs, "&Total energy\t\tShows the total energy graph.", doc::ID_LIVE_TOTAL_ENERGY);
    documentItem(graphs, "&Temperature\t\tShows the temperature graph.", doc::ID_LIVE_TEMPERATURE);
}

void GLViewWindow::buildWindowAndHelpMenus() {
    FXMenuPane* windows = menu("&Windows");
    new FXMenuCommand(windows, "Tile Horizontally\t\tTile windows horizontally.", nullptr, mdiClient,
                      FXMDIClient::ID_MDI_TILEHORIZONTAL);
    new FXMenuCommand(windows, "Tile Vertically\t\tTile windows vertically.", nullptr, mdiClient,
                      FXMDIClient::ID_MDI_TILEVERTICAL);
    new FXMenuCommand(windows, "Cascade\t\tCascade windows.", nullptr, mdiClient, FXMDIClient::ID_MDI_CASCADE);
    separator(windows);
    new FXMenuCheck(windows, "Toolbar", toolBar, FXWindow::ID_TOGGLESHOWN);
    new FXMenuCheck(windows, "Control panel", panelFrame, FXWindow::ID_TOGGLESHOWN);
    controlledSeparator(windows, mdiClient, FXMDIClient::ID_MDI_ANY);
    for (FXuint i = 0; i < 10; ++i) new FXMenuRadio(windows, FXString::null, mdiClient, FXMDIClient::ID_MDI_1 + i);

    FXMenuPane* help = menu("&Help");
    mainItem(help, "&Help Topics\t\tList Help topics.", ID_HELP);
    separator(help);
    mainItem(help, "&About Tavrel...\t\tDisplay program information,version number and copyright.", ID_ABOUT);
}

void GLViewWindow::create() {
    FXMainWindow::create();
    // Document windows and the menu bar's window button show it; none of
    // them exists yet to create it.
    documentIcon->create();
    show(PLACEMENT_SCREEN);
    restoreSettings();
    if (appState == nullptr) return;
    for (int i = 0; i < appState->session.argumentCount && i < MAX_ARGUMENTS; ++i)
        openDocumentWindow(appState->session.commandLine[size_t(i)].c_str());
}

void GLViewWindow::restoreSettings() {
    if (appState == nullptr) return;
    FXRegistry& registry = getApp()->reg();
    SessionSettings& g = appState->session;
    // A section that is absent keeps the start-up value; one without its
    // key gives an empty folder or the first filter.
    if (registry.existingSection("ImportPath")) g.importFolder = registry.readStringEntry("ImportPath", "Path", "");
    if (registry.existingSection("FileFilter")) g.importFilterIndex = registry.readIntEntry("FileFilter", "Filter", 0);
    if (registry.existingSection("DocPath")) g.documentFolder = registry.readStringEntry("DocPath", "Path", "");
    if (registry.existingSection("ImagePath")) g.imageFolder = registry.readStringEntry("ImagePath", "Path", "");
    if (registry.existingSection("ImageFilter")) g.imageFilterIndex = registry.readIntEntry("ImageFilter", "Filter", 0);
    if (registry.existingSection("RezultFilter"))
        g.resultFilterIndex = registry.readIntEntry("RezultFilter", "Filter", 0);
}

void GLViewWindow::saveSettings() {
    if (appState == nullptr) return;
    FXRegistry& registry = getApp()->reg();
    const SessionSettings& g = appState->session;
    registry.writeStringEntry("ImportPath", "Path", g.importFolder.c_str());
    registry.writeIntEntry("FileFilter", "Filter", g.importFilterIndex);
    registry.writeStringEntry("DocPath", "Path", g.documentFolder.c_str());
    registry.writeStringEntry("ImagePath", "Path", g.imageFolder.c_str());
    registry.writeIntEntry("ImageFilter", "Filter", g.imageFilterIndex);
    registry.writeIntEntry("RezultFilter", "Filter", g.resultFilterIndex);
}

FXbool GLViewWindow::close(FXbool notify) {
    saveSettings();
    // Every document is asked in turn; one that refuses (an open dialog)
    // stays and goes with the main window. Cancel ends the Exit there.
    FXWindow* next = nullptr;
    for (FXWindow* w = mdiClient->getFirst(); w != nullptr; w = next) {
        next = w->getNext();
        GLChild* child = dynamic_cast<GLChild*>(w);
        if (child == nullptr || child->commands.close()) continue;  // a closed one is gone
        if (child->commands.closeCancelled()) return FALSE;
    }
    // A document whose changes the user chose to keep but which could not be
    // saved (a failed write, a cancelled Save As) would be lost with the main
    // window: the workbench stays open so that it can be saved elsewhere.
    for (FXWindow* w = mdiClient->getFirst(); w != nullptr; w = w->getNext()) {
        GLChild* child = dynamic_cast<GLChild*>(w);
        if (child == nullptr) continue;
        const DocumentData& d = child->doc;
        if (d.modified != 0 && !d.openDialogFlags.anyOpen() && d.dialogActive == 0) return FALSE;
    }
    // The only main window: the toolkit ends the event loop and deletes this
    // window with everything in it.
    FXMainWindow::close(notify);
    return TRUE;
}

long GLViewWindow::onUpdStatusLine(FXObject* sender, FXSelector, void*) {
    // Long work says what runs until it ends.
    const std::string& working = longWorkRunning();
    static_cast<FXStatusLine*>(sender)->setNormalText(working.empty() ? "Ready." : working.c_str());
    return 1;
}

long GLViewWindow::onCmdNew(FXObject*, FXSelector, void*) {
    GLChild* child = newDocumentWindow("Untitled", documentIcon);
    if (appState != nullptr) applyLastRunSettings(appState->session.lastRun, child->doc);
    child->createViewerEmpty();
    return 1;
}

long GLViewWindow::onCmdOpen(FXObject*, FXSelector, void*) {
    if (appState == nullptr) return 1;
    FileDialogRequest request;
    request.title = "Open file";
    request.patterns = TAVREL_PATTERN;
    request.fileName = "*.tvr";
    request.folder = appState->session.documentFolder;
    FileDialogAnswer result = runFileDialog(request, FileDialogMode::Open);
    if (!result.accepted) return 1;
    appState->session.documentFolder = result.folder;
    openDocumentWindow(result.path.c_str());
    return 1;
}

long GLViewWindow::onCmdTemplate(FXObject*, FXSelector, void*) {
    if (appState == nullptr) return 1;
    FileDialogRequest request;
    request.title = "Open file";
    request.patterns = TAVREL_PATTERN;
    request.fileName = "*.tvr";
    request.folder = appState->session.programFolder + "Template";
    FileDialogAnswer result = runFileDialog(request, FileDialogMode::Open);
    if (!result.accepted) return 1;
    openTemplate(result.path.c_str());
    return 1;
}

long GLViewWindow::onCmdOpenRecent(FXObject*, FXSelector, void* data) {
    if (data == nullptr) return 1;
    openDocumentWindow(static_cast<const char*>(data));
    return 1;
}

void GLViewWindow::openFile(const FXString& path) {
    openedPath = path;
    openDocumentWindow(openedPath);
}

void GLViewWindow::openTemplate(const FXString& path) {
    openedPath = path;
    const std::string file = text(path);
    GLChild* child = newDocumentWindow(fileTitle(file).c_str(), documentIcon);
    child->commands.openAsUntitled(file);  // a failure closes the window
}

long GLViewWindow::onCmdImport(FXObject*, FXSelector, void*) {
    if (appState == nullptr) return 1;
    FileDialogRequest request;
    request.title = "Open file";
    request.patterns = importPatterns();
    request.currentPattern = appState->session.importFilterIndex;
    request.folder = importStartFolder(appState->session);
    FileDialogAnswer result = runFileDialog(request, FileDialogMode::Open);
    if (!result.accepted) return 1;
    // A folder or a file that cannot be read would fail later without a
    // word; it is refused here like a missing one.
    if (!readableFile(result.path)) {
        showMessage(MessageIcon::Error, "Error", "Can't open file: " + result.path);
        return 1;
    }
    appState->session.importFilterIndex = result.pattern;
    appState->session.importFolder = result.folder;
    importDocumentWindow(result.path.c_str());
    return 1;
}

long GLViewWindow::onCmdDatabase(FXObject*, FXSelector, void*) {
    // Each command makes a further window beside those still shown; the
    // ones the user has closed are no longer needed.
    std::vector<SearchStructure*> kept;
    for (SearchStructure* w : databaseWindows) {
        if (w->shown())
            kept.push_back(w);
        else
            delete w;
    }
    databaseWindow = new SearchStructure(this, this, ID_OPEN_DATABASE_ENTRY);
    kept.push_back(databaseWindow);
    databaseWindows = kept;
    databaseWindow->setupResultTable();
    databaseWindow->create();
    databaseWindow->show(PLACEMENT_SCREEN);
    return 1;
}

long GLViewWindow::onCmdOpenDatabaseEntry(FXObject*, FXSelector, void* data) {
    if (data != nullptr) openTemplate(*static_cast<const FXString*>(data));
    return 1;
}

long GLViewWindow::onCmdExit(FXObject*, FXSelector, void*) {
    close(TRUE);  // this window is gone afterwards, unless a wanted save failed
    return 1;
}

long GLViewWindow::onCmdHelp(FXObject*, FXSelector, void*) {
    if (appState != nullptr) shellOpenOrReport(appState->session.programFolder + "Doc/UserManual.htm");
    return 1;
}

long GLViewWindow::onCmdAbout(FXObject*, FXSelector, void*) {
    AboutDlg about(this);
    runModalDialog(about, PLACEMENT_CURSOR);
    return 1;
}

// --- Document windows -----------------------------------------------------

GLChild* GLViewWindow::newDocumentWindow(const FXString& title, FXIcon* icon) {
    // Maximised in the client; restored it stands at (30, 30), 400 x 300.
    GLChild* child = new GLChild(glVisual, mdiClient, title, icon, windowMenu, MDI_MAXIMIZED, 30, 30, 400, 300);
    mdiClient->setActiveChild(child, TRUE);
    return child;
}

void GLViewWindow::openDocumentWindow(const FXString& path) {
    const std::string file = text(path);
    runLongWork(this, "Opening " + file + "...", [&](WorkProgress&) {
        GLChild* child = newDocumentWindow(fileTitle(file).c_str(), documentIcon);
        // A file that cannot be read is reported there and the window closes.
        child->openDocument(file);
        return true;
    });
}

void GLViewWindow::importDocumentWindow(const FXString& path) {
    const std::string file = text(path);
    runLongWork(this, "Importing " + file + "...", [&](WorkProgress& progress) {
        GLChild* child = newDocumentWindow(fileTitle(file).c_str(), nullptr);
        if (appState != nullptr) applyLastRunSettings(appState->session.lastRun, child->doc);
        if (child->importFile(file, &progress)) return true;
        // The reason has been shown, or the import was cancelled; a window
        // without a structure or a view is of no use to anyone.
        child->clearStatusCounts();
        child->closeWindow();
        return true;
    });
}
