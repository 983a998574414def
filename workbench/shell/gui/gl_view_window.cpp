#include "shell/gui/gl_view_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include "builders/gui/builder_target.h"
#include "shell/gui/app_state.h"
#include "editing/gui/editing_target.h"
#include "results/gui/result_target.h"
#include "tasks/gui/task_target.h"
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
    for (const MenuTable* table : menuTables())
        for (const MenuPaneRows& pane : *table) buildDocumentMenu(pane);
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

// The document window's own menus: Edit, View (its viewer's commands) and
// Display.
const MenuTable& GLViewWindow::documentWindowMenus() {
    static const MenuTable table = {
        {"&Edit",
         {
             menuCommand("Undo\tCtrl+Z\tReverse previous editing operation.", doc::ID_UNDO),
             menuCommand("Redo\tCtrl+Y\tReverse previous undo command action.", doc::ID_REDO),
             menuSeparator(),
             menuCommand("Copy\tCtrl+C\tCopy the selection and put on the Clipboard.", doc::ID_COPY),
             menuCommand("Cut\tCtrl+X\tCut the selection and put on the Clipboard.", doc::ID_CUT),
             menuCommand("Paste\tCtrl+V\tInsert Clipboard contents.", doc::ID_PASTE),
         }},
        {"&View",
         {
             menuRadio("Parallel\t\tSwitch to parallel projection.", FXGLViewer::ID_PARALLEL),
             menuRadio("Perspective\t\tSwitch to perspective projection.", FXGLViewer::ID_PERSPECTIVE),
             menuSeparator(),
             menuRadio("&Front\tCtrl+F\tFront view.", FXGLViewer::ID_FRONT),
             menuRadio("&Back\tCtrl+B\tBack view.", FXGLViewer::ID_BACK),
             menuRadio("&Left\tCtrl+L\tLeft view.", FXGLViewer::ID_LEFT),
             menuRadio("&Right\tCtrl+R\tRight view.", FXGLViewer::ID_RIGHT),
             menuRadio("&Top\tCtrl+T\tTop view.", FXGLViewer::ID_TOP),
             menuRadio("&Bottom\tCtrl+K\tBottom view.", FXGLViewer::ID_BOTTOM),
             menuSeparator(),
             menuCommand("F&it\t\tFit to view.", FXGLViewer::ID_FITVIEW),
             menuCommand("R&eset\tCtrl+G\tReset all viewing parameters", FXGLViewer::ID_RESETVIEW),
             menuCommand("Zoom\t\tZoom in on area", FXGLViewer::ID_LASSO_ZOOM),
         }},
        {"&Display",
         {
             menuCommand("Parameters...\t\tChange display parameters.", doc::ID_DISPLAY_SETTINGS),
             menuCommand("&Capture window...\t\tScreen shot of the current window.", doc::ID_CAPTURE_WINDOW),
             menuCommand("Capture &Image...\t\tSelect the part of the screen to capture.", doc::ID_CAPTURE_IMAGE),
         }},
    };
    return table;
}

const std::vector<const MenuTable*>& GLViewWindow::menuTables() {
    static const std::vector<const MenuTable*> tables = {&documentWindowMenus(), &BuilderTarget::menus(),
                                                         &EditingTarget::menus(), &TaskTarget::menus(),
                                                         &ResultTarget::menus()};
    return tables;
}

void GLViewWindow::buildDocumentMenu(const MenuPaneRows& rows) {
    FXMenuPane* pane = menu(rows.title);
    for (const MenuRow& row : rows.rows) {
        switch (row.kind) {
        case MenuRowKind::Command: documentItem(pane, row.text, row.id); break;
        case MenuRowKind::Check: new FXMenuCheck(pane, row.text, mdiClient, row.id, MENU_AUTOGRAY); break;
        case MenuRowKind::Radio: new FXMenuRadio(pane, row.text, mdiClient, row.id, MENU_AUTOGRAY); break;
        case MenuRowKind::Separator: separator(pane); break;
        }
    }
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
        if (d.modified() && !d.openDialogFlags.anyOpen() && d.dialogActive == 0) return FALSE;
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
