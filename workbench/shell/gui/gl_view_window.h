// The workbench's one main window: menus, tool bar, panels, status bar and
// the MDI client that holds the document windows. It handles the
// application commands (New, Open, Open recent, Template, Import, Database,
// Exit, Help Topics, About); every document command goes through the MDI
// client to the active document window and from there to its 3-D viewer.
#pragma once
#include <fx.h>
#include <fx3d.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/gui/menu_table.h"

class GLChild;
class SearchStructure;

class GLViewWindow : public FX::FXMainWindow {
    FXDECLARE(GLViewWindow)
protected:
    GLViewWindow();

public:
    // Commands of the main window, numbered after the toolkit's own ids.
    enum : FX::FXuint {
        ID_ABOUT = FX::FXMainWindow::ID_LAST,
        ID_IMPORT,
        ID_OPEN,
        ID_STATUSLINE,
        ID_OPEN_DATABASE_ENTRY,  // from the structure database window
        ID_NEW,
        ID_DATABASE,
        ID_OPEN_RECENT,
        ID_EXIT,
        ID_TEMPLATE,
        ID_HELP,
    };

    explicit GLViewWindow(FX::FXApp* app);
    ~GLViewWindow() override;

    // Realises and shows the window centred on the screen, restores the
    // settings and opens the documents of the command line.
    void create() override;
    // Writes the settings, asks every document to close and closes the
    // program; false, with the program still running, when the user
    // cancelled a document's question or a document the user wanted saved
    // could not be saved.
    FX::FXbool close(FX::FXbool notify = FALSE) override;

    long onCmdAbout(FX::FXObject*, FX::FXSelector, void*);
    long onCmdImport(FX::FXObject*, FX::FXSelector, void*);
    // Opens the database entry whose path (a const FXString*) comes along.
    long onCmdOpenDatabaseEntry(FX::FXObject*, FX::FXSelector, void*);
    long onCmdOpen(FX::FXObject*, FX::FXSelector, void*);
    long onUpdStatusLine(FX::FXObject*, FX::FXSelector, void*);
    long onCmdNew(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDatabase(FX::FXObject*, FX::FXSelector, void*);
    long onCmdOpenRecent(FX::FXObject*, FX::FXSelector, void*);
    long onCmdExit(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTemplate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    // Opens a document file in a new window.
    void openFile(const FX::FXString& path);
    // Opens a template or a structure-database document in a new window as
    // an untitled copy (the structure database window uses it).
    void openTemplate(const FX::FXString& path);

    FX::FXMDIClient* getMdiClient() const { return mdiClient; }
    FX::FXMDIMenu* getWindowMenu() const { return windowMenu; }
    FX::FXGLVisual* getGlVisual() const { return glVisual; }
    FX::FXIcon* getDocumentIcon() const { return documentIcon; }
    FX::FXRecentFiles& getRecentFiles() { return *recentFiles; }
    FX::FXMenuBar* getMenuBar() const { return menuBar; }
    FX::FXToolBar* getToolBar() const { return toolBar; }
    FX::FXVerticalFrame* getPanelFrame() const { return panelFrame; }
    FX::FXStatusBar* getStatusBar() const { return statusBar; }
    // The menus between File and Windows, left to right: the document
    // window's own (Edit, View, Display), then each feature's table.
    static const MenuTable& documentWindowMenus();
    static const std::vector<const MenuTable*>& menuTables();
    // The thirteen menu panes, left to right.
    static constexpr int MENU_COUNT = 13;
    FX::FXMenuPane* getMenuPane(int index) const { return menuPanes[size_t(index)]; }

    FX::FXString openedPath;                  // path last given to openFile or openTemplate
    FX::FXSlider* qualitySlider = nullptr;    // the control panel's sphere quality
    SearchStructure* databaseWindow = nullptr;  // the structure database window last opened
    std::vector<SearchStructure*> databaseWindows;  // every one still kept, the last opened at the back

private:
    void buildMenus();
    void buildFileMenu();
    // One pane of a feature's table; its rows go to the active document.
    void buildDocumentMenu(const MenuPaneRows& rows);
    void buildWindowAndHelpMenus();
    void mainItem(FX::FXMenuPane* pane, const char* label, FX::FXuint id, FX::FXIcon* icon = nullptr);
    void documentItem(FX::FXMenuPane* pane, const char* label, FX::FXuint id, FX::FXIcon* icon = nullptr);
    static void separator(FX::FXMenuPane* pane);
    static void controlledSeparator(FX::FXMenuPane* pane, FX::FXObject* target, FX::FXSelector id);
    FX::FXMenuPane* menu(const char* title);
    void buildStatusBar();
    // The six remembered folders and filters.
    void restoreSettings();
    void saveSettings();
    // A new document window in the MDI client, made the active one.
    GLChild* newDocumentWindow(const FX::FXString& title, FX::FXIcon* icon);
    // A new window titled with the path's file title, filled from the
    // document file or by importing the structure file.
    void openDocumentWindow(const FX::FXString& path);
    void importDocumentWindow(const FX::FXString& path);

    FX::FXMenuBar* menuBar = nullptr;
    FX::FXToolBar* toolBar = nullptr;
    FX::FXStatusBar* statusBar = nullptr;
    FX::FXMDIClient* mdiClient = nullptr;
    FX::FXVerticalFrame* panelFrame = nullptr;
    FX::FXTabBook* panelTabs = nullptr;
    FX::FXIcon* programIcon = nullptr;
    FX::FXIcon* documentIcon = nullptr;
    FX::FXIcon* newIcon = nullptr;
    FX::FXIcon* openIcon = nullptr;
    FX::FXIcon* saveIcon = nullptr;
    FX::FXIcon* saveAsIcon = nullptr;
    std::vector<FX::FXIcon*> toolBarIcons;
    FX::FXMDIMenu* windowMenu = nullptr;
    FX::FXGLVisual* glVisual = nullptr;
    std::array<FX::FXMenuPane*, MENU_COUNT> menuPanes{};
    int builtMenus = 0;
    std::unique_ptr<FX::FXRecentFiles> recentFiles;
};
