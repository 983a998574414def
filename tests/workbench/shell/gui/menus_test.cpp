// The thirteen menus of the main window as the user sees them: every item's
// text (mnemonic, accelerator and help text), kind, id and target, the
// greying of document items while no document exists, and the keyboard
// accelerators; the document's menus as the features' tables give them.
#include <fx.h>
#include <fx3d.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/gui/command_ids.h"
#include "document/gui/menu_table.h"
#include "shell_fixture.h"

using namespace FX;

namespace {

// kindOf() maps a widget's exact class to one of these, and the row test maps the kinds of the
// document tables to the same four, so that widgets and both sorts of expectation can be compared
// directly.
enum class Kind { Command, Check, Radio, Separator };
// Document and Mdi both stand for the MDI client as target object; targetOf() tells them apart by
// the style bit MENU_AUTOGRAY. None covers a null target as well as an object that targetOf() does
// not know.
enum class Target { Main, Document, Recent, Mdi, ToolBar, Panel, None };

// One expected entry of a pane. For a separator the text is not compared, and the id counts just
// where a target is given: the 0 of sep() is not looked at, while the 1 and the 65400 of the list
// separators are.
struct Item {
    Kind kind;
    // An item with help but no accelerator keeps the empty middle field, hence the two tabs in a
    // row. An item with neither, such as "Toolbar", is the bare label. itemText() rebuilds exactly
    // this form.
    std::string text;  // as given to the toolkit: label\taccelerator\thelp
    FXuint id;
    Target target;
};

// The title keeps its ampersand, and the items stand in the order of the pane's child windows,
// because the test pairs both by position.
struct Menu {
    std::string title;
    std::vector<Item> items;
};

// Short builders for the tables below. cmd() takes the target because its items go to the main
// window, the recent files or the MDI client, whereas doc() fixes it to Document.
Item cmd(const std::string& text, FXuint id, Target target) { return {Kind::Command, text, id, target}; }
Item doc(const std::string& text, FXuint id) { return {Kind::Command, text, id, Target::Document}; }
Item sep() { return {Kind::Separator, "", 0, Target::None}; }

// The menus as the workbench's users know them.
std::vector<Menu> expectedMenus() {
    const Target M = Target::Main;
    std::vector<Menu> menus;

    Menu file{"&File", {}};
    // File is filled in steps and not in one braced list, since the ten recent entries come from a
    // loop and must stand between the two separators that belong to the list.
    file.items = {
        cmd("&New\tCtrl+N\tCreate new document.", GLViewWindow::ID_NEW, M),
        cmd("&Open...\tCtrl+O\tOpen document file.", GLViewWindow::ID_OPEN, M),
        doc("&Save\tCtrl+S\tSave document.", DocumentCommand::ID_SAVE),
        doc("&Close\t\tClose active document.", DocumentCommand::ID_CLOSE),
        doc("Save &As...\t\tSave document to another file.", DocumentCommand::ID_SAVE_AS),
        sep(),
        cmd("&Template...\t\tOpen template folder.", GLViewWindow::ID_TEMPLATE, M),
        cmd("&Import...\t\tImport files.", GLViewWindow::ID_IMPORT, M),
        doc("&Export...\t\tExport files.", DocumentCommand::ID_EXPORT),
        cmd("&Database...\t\tSearch structure in the database.", GLViewWindow::ID_DATABASE, M),
        sep(),
        doc("&Print...\tCtrl+P\tPrint snapshot image.", 90),
        {Kind::Separator, "", 1, Target::Recent},
    };
    // Ten entries with the ids 2 to 11. Their label is empty because no file is remembered yet;
    // the help text is there from the start, so the expected text begins with the two tabs.
    for (FXuint id = 2; id <= 11; ++id) file.items.push_back(cmd("\t\tOpen this document.", id, Target::Recent));
    file.items.push_back(cmd("&Clear Recent\t\tClear recent files list.", 0, Target::Recent));
    // The closing separator has the same id and target as the one before the entries, so that both
    // can be hidden and shown together with the list.
    file.items.push_back({Kind::Separator, "", 1, Target::Recent});
    file.items.push_back(cmd("&Exit\t\tClose application.", GLViewWindow::ID_EXIT, M));
    menus.push_back(file);

    // The order of these calls is the order of the menu bar. Some tests reach panes by number,
    // such as 3 for Display and 11 for Windows, so a menu added to the bar moves the numbers used
    // there too.
    menus.push_back({"&Edit",
                     {
                         doc("Undo\tCtrl+Z\tReverse previous editing operation.", DocumentCommand::ID_UNDO),
                         doc("Redo\tCtrl+Y\tReverse previous undo command action.", DocumentCommand::ID_REDO),
                         sep(),
                         doc("Copy\tCtrl+C\tCopy the selection and put on the Clipboard.", DocumentCommand::ID_COPY),
                         doc("Cut\tCtrl+X\tCut the selection and put on the Clipboard.", DocumentCommand::ID_CUT),
                         doc("Paste\tCtrl+V\tInsert Clipboard contents.", DocumentCommand::ID_PASTE),
                     }});

    // Radio and check items have the document as target just like doc() items; what differs is the
    // widget class, which kindOf() compares exactly.
    auto radio = [](const std::string& text, FXuint id) { return Item{Kind::Radio, text, id, Target::Document}; };
    // The viewer's own ids are written as numbers here, while the accelerator test compares the
    // items behind Ctrl+F, Ctrl+B and the like with the FXGLViewer names. The two tests together
    // tie each of those numbers to its name.
    menus.push_back({"&View",
                     {
                         radio("Parallel\t\tSwitch to parallel projection.", 55),
                         radio("Perspective\t\tSwitch to perspective projection.", 54),
                         sep(),
                         radio("&Front\tCtrl+F\tFront view.", 56),
                         radio("&Back\tCtrl+B\tBack view.", 57),
                         radio("&Left\tCtrl+L\tLeft view.", 58),
                         radio("&Right\tCtrl+R\tRight view.", 59),
                         radio("&Top\tCtrl+T\tTop view.", 60),
                         radio("&Bottom\tCtrl+K\tBottom view.", 61),
                         sep(),
                         doc("F&it\t\tFit to view.", 63),
                         doc("R&eset\tCtrl+G\tReset all viewing parameters", 62),
                         doc("Zoom\t\tZoom in on area", 92),
                     }});

    menus.push_back({"&Display",
                     {
                         doc("Parameters...\t\tChange display parameters.", DocumentCommand::ID_DISPLAY_SETTINGS),
                         doc("&Capture window...\t\tScreen shot of the current window.", DocumentCommand::ID_CAPTURE_WINDOW),
                         doc("Capture &Image...\t\tSelect the part of the screen to capture.", DocumentCommand::ID_CAPTURE_IMAGE),
                     }});

    menus.push_back({"&Lattice",
                     {
                         doc("&Build/Rebuild...\t\tBuild or rebuild crystal.", DocumentCommand::ID_BUILD_CRYSTAL),
                         doc("&Delete\t\tDelete all atoms.", DocumentCommand::ID_DELETE_ALL),
                         doc("&Rebuild as unit cell\t\tTransform current lattice to unit cell.", DocumentCommand::ID_REBUILD_UNIT_CELL),
                         doc("&Enumerate CSL...\t\tFinding CSL vectors.", DocumentCommand::ID_ENUMERATE_CSL),
                         doc("Bui&ld Bicrystal...\t\tCreate bicrystal.", DocumentCommand::ID_BUILD_BICRYSTAL),
                         doc("Redefine &Lattice...\t\tRedefine lattice.", DocumentCommand::ID_REDEFINE_LATTICE),
                         doc("Lattice &properties...\t\tLattice properties.", DocumentCommand::ID_LATTICE_PROPERTIES),
                     }});

    // Four of these labels end in a space before the first tab. The comparison is exact, so the
    // space is part of the expected text and must not be trimmed.
    menus.push_back({"&Surface",
                     {
                         doc("Cleave surface...\t\tCleave surface.", DocumentCommand::ID_CLEAVE_SURFACE),
                         doc("Add atom... \t\tAdd atoms to surface.", DocumentCommand::ID_ADD_ATOM_TO_SURFACE),
                         doc("Super cell... \t\tSuper cell surface.", DocumentCommand::ID_SURFACE_SUPER_CELL),
                         doc("&Make Unit Cell... \t\tMake unit cell.", DocumentCommand::ID_MAKE_UNIT_CELL),
                         doc("S&how surface parameters... \t\tShow surface.", DocumentCommand::ID_SHOW_SURFACE_PARAMETERS),
                     }});

    auto check = [](const std::string& text, FXuint id) { return Item{Kind::Check, text, id, Target::Document}; };
    menus.push_back({"&Operations",
                     {
                         doc("Select &geom...\t\tSelect atoms by region.", DocumentCommand::ID_SELECT_REGION),
                         doc("Select &all\tCtl+A\tSelect all atoms.", DocumentCommand::ID_SELECT_ALL),
                         doc("Select &none\tShift+A\tDeselect all atoms.", DocumentCommand::ID_SELECT_NONE),
                         doc("Select &type...\t\tType selection.", DocumentCommand::ID_SELECT_TYPE),
                         doc("Select &invert\tAlt+A\tInvert selection.", DocumentCommand::ID_SELECT_INVERT),
                         doc("Select volu&mes\t\tSelect volumes.", DocumentCommand::ID_SELECT_VOLUMES),
                         doc("Select &fixed atoms\t\tSelect fixed atoms.", DocumentCommand::ID_SELECT_FIXED_ATOMS),
                         doc("Select by plane...\t\tSelects atoms from one side of the plane.", DocumentCommand::ID_SELECT_PLANE),
                         sep(),
                         doc("Show selected &only\t\tShow only selected atoms.", DocumentCommand::ID_SHOW_SELECTED_ONLY),
                         doc("Show a&ll\t\tShow all atoms.", DocumentCommand::ID_SHOW_ALL),
                         sep(),
                         doc("&Scale...\t\tScale coordinates.", DocumentCommand::ID_SCALE_ATOMS),
                         doc("&Move...\t\tMove selected atoms.", DocumentCommand::ID_MOVE_ATOMS),
                         doc("&Copy...\t\tCopy selected atoms.", DocumentCommand::ID_COPY_ATOMS),
                         doc("Set t&ype...\t\tSet type for selected atoms.", DocumentCommand::ID_SET_TYPE),
                         doc("&Delete\tDel\tDelete selected atoms.", DocumentCommand::ID_DELETE_SELECTED),
                         doc("C&heck lattice...\t\tCheck distances and angles between atoms.", DocumentCommand::ID_MEASURE),
                         doc("Add atoms...\t\tAdd atoms to lattice.", DocumentCommand::ID_ADD_ATOMS),
                         doc("&Edit atoms...\t\tList and edit atoms position.", DocumentCommand::ID_EDIT_ATOMS),
                         check("Add &bonds\t\tClick two atoms to add bond manually.", DocumentCommand::ID_ADD_BONDS),
                         check("&Remove bonds\t\tClick on bond to remove.", DocumentCommand::ID_REMOVE_BONDS),
                         doc("Atoms &properties...\t\tAtoms properties.", DocumentCommand::ID_ATOM_PROPERTIES),
                     }});

    menus.push_back({"&Tags",
                     {
                         doc("Create tag...\t\tCreate tag.", DocumentCommand::ID_CREATE_TAG),
                         doc("Select by tag...\t\tSelect atoms by tag name.", DocumentCommand::ID_SELECT_BY_TAG),
                         doc("Deselect by tag...\t\tDeselect atoms by tag name.", DocumentCommand::ID_DESELECT_BY_TAG),
                         doc("Delete tag...\t\tDelete tag.", DocumentCommand::ID_DELETE_TAG),
                     }});

    menus.push_back({"&Tasks",
                     {
                         doc("&Wall potential...\t\tSet potential for wall.", DocumentCommand::ID_WALL_POTENTIAL),
                         doc("&Set potential...\t\tSet type potential for different types of atoms.", DocumentCommand::ID_SET_POTENTIAL),
                         doc("&Ewald sum...\t\tSet Ewald sum parameters.", DocumentCommand::ID_EWALD_SUM),
                         doc("&qEq...\t\tUse qEq for calculating charges.", DocumentCommand::ID_QEQ),
                         doc("Set &volumes...\t\tSet volumes and volume properties.", DocumentCommand::ID_SET_VOLUMES),
                         doc("&Boundary Cond...\t\tChange boundary condition.", DocumentCommand::ID_BOUNDARY_CONDITIONS),
                         doc("Set &atoms velocities...\t\tSet velocities for selected atoms.", DocumentCommand::ID_ATOM_VELOCITIES),
                         doc("&Run...\t\tRun simulation.", DocumentCommand::ID_RUN),
                         doc("Rese&t\t\tReset lattice and all parameters to saved values.", DocumentCommand::ID_RESET),
                         doc("&Hard Spheres...\t\tAllows you to set hard spheres properties.", DocumentCommand::ID_HARD_SPHERES),
                         doc("Add &fixed atoms\t\tAllows you to fix positions of the selected atoms.", DocumentCommand::ID_ADD_FIXED_ATOMS),
                         doc("&Unfix atoms\t\tUse this command to unfix all atoms.", DocumentCommand::ID_UNFIX_ATOMS),
                         doc("Re&duced units...\t\tSet reduced units.", DocumentCommand::ID_REDUCED_UNITS),
                         doc("S&can surface...\t\tRun scan surface dialog.", DocumentCommand::ID_SCAN_SURFACE),
                         doc("Atom force...\t\tApply force on selected atom.", DocumentCommand::ID_ATOM_FORCE),
                         doc("Calc conductivity...\t\tCalculate conductivity.", DocumentCommand::ID_CALC_CONDUCTIVITY),
                     }});

    menus.push_back({"&Results",
                     {
                         doc("&Local Rdf...\t\tCalculating local RDF.", DocumentCommand::ID_LOCAL_RDF),
                         doc("&Msd...\t\tCalculating MSD.", DocumentCommand::ID_MSD),
                         doc("&Temperature...\t\tCalculating temperature.", DocumentCommand::ID_TEMPERATURE),
                         sep(),
                         doc("&Tavrel RDF...\t\tShows the RDF graph.", DocumentCommand::ID_RDF_GRAPH),
                         doc("Tavre&l MSD...\t\tShows the MSD graph.", DocumentCommand::ID_MSD_GRAPH),
                         doc("T&avrel Temperature...\t\tShows the temperature graph.", DocumentCommand::ID_TEMPERATURE_GRAPH),
                         doc("Ta&vrel Stresses...\t\tShows the stresses graph.", DocumentCommand::ID_STRESS_GRAPH),
                         doc("Tavrel St&rain...\t\tShows the strain graph.", DocumentCommand::ID_STRAIN_GRAPH),
                         doc("Tavrel T&otal Energy...\t\tShows the total energy graph.", DocumentCommand::ID_TOTAL_ENERGY_GRAPH),
                         doc("Tavrel &Potential Energy...\t\tShows the potential energy graph.", DocumentCommand::ID_POTENTIAL_ENERGY_GRAPH),
                         doc("Tavrel &Kinetic Energy...\t\tShows the kinetic energy graph.", DocumentCommand::ID_KINETIC_ENERGY_GRAPH),
                         doc("Tavrel Temp in Volumes...\t\tShows the volumes temperature graph.", DocumentCommand::ID_VOLUME_TEMPERATURE_GRAPH),
                         doc("Tavrel Velocities in Volumes...\t\tShows the velocity of the volume center mass graph.", DocumentCommand::ID_VOLUME_VELOCITY_GRAPH),
                         doc("Tavrel Stresses in Volumes...\t\tShows the volume stresses graph.", DocumentCommand::ID_VOLUME_STRESS_GRAPH),
                         doc("Tavrel S&hock Velocity...\t\tDisplays the lammps shock velocity graph", DocumentCommand::ID_SHOCK_VELOCITY_GRAPH),
                         doc("Tavrel Particle &Velocity...\t\tDisplays the lammps particle velocity graph", DocumentCommand::ID_PARTICLE_VELOCITY_GRAPH),
                         doc("Tavrel &Conductivity...\t\tShows the conductivity graph.", DocumentCommand::ID_CONDUCTIVITY_GRAPH),
                     }});

    // The help texts repeat those of two items in Results. The ids differ, so it is the id
    // comparison that would catch an item here wired to the command of its namesake.
    menus.push_back({"&Graphs",
                     {
                         doc("&Total energy\t\tShows the total energy graph.", DocumentCommand::ID_LIVE_TOTAL_ENERGY),
                         doc("&Temperature\t\tShows the temperature graph.", DocumentCommand::ID_LIVE_TEMPERATURE),
                     }});

    // The two check items have no accelerator and no help, so their text has no tabs. Both carry
    // the id 3 and differ by target alone: one is sent to the tool bar, the other to the panel
    // frame.
    Menu windows{"&Windows",
                 {
                     cmd("Tile Horizontally\t\tTile windows horizontally.", 40, Target::Mdi),
                     cmd("Tile Vertically\t\tTile windows vertically.", 41, Target::Mdi),
                     cmd("Cascade\t\tCascade windows.", 42, Target::Mdi),
                     sep(),
                     {Kind::Check, "Toolbar", 3, Target::ToolBar},
                     {Kind::Check, "Control panel", 3, Target::Panel},
                     {Kind::Separator, "", 65400, Target::Mdi},
                 }};
    // Ten places for the list of open windows, with the ids 65401 to 65410. While no document
    // window exists they have no text at all, and itemText() gives an empty string for them.
    for (FXuint id = 65401; id <= 65410; ++id) windows.items.push_back({Kind::Radio, "", id, Target::Mdi});
    menus.push_back(windows);

    menus.push_back({"&Help",
                     {
                         cmd("&Help Topics\t\tList Help topics.", GLViewWindow::ID_HELP, M),
                         sep(),
                         cmd("&About Tavrel...\t\tDisplay program information,version number and copyright.", GLViewWindow::ID_ABOUT, M),
                     }});
    return menus;
}

// Where the mnemonic "&" stood in an item's text; the toolkit keeps only
// the stripped label.
struct CaptionPeek : FXMenuCaption {
    // hotoff is a protected member, which a derived class may name through its own type. The
    // expression &CaptionPeek::hotoff is nevertheless a pointer to a member of FXMenuCaption, so
    // it can be applied to any caption. No CaptionPeek object is ever made, and the caption is not
    // cast.
    static FXint hotOffset(const FXMenuCaption& caption) { return caption.*(&CaptionPeek::hotoff); }
};

// The text an item was made with, rebuilt from what the toolkit keeps.
std::string itemText(const FXMenuCommand& item) {
    std::string label = item.getText().text();
    FXint offset = CaptionPeek::hotOffset(item);
    // The offset counts in the stripped label: for "F&it" the toolkit keeps "Fit" and 1, and
    // inserting at 1 gives "F&it" back. An item without a mnemonic has a negative offset and is
    // left as it is; the upper bound keeps insert() from throwing.
    if (offset >= 0 && size_t(offset) <= label.size()) label.insert(size_t(offset), "&");
    std::string accel = item.getAccelText().text();
    std::string help = item.getHelpText().text();
    // Without this case a bare label would come back with two tabs behind it and "Toolbar" would
    // not match. If one of the two parts is present, both tabs are written: "&Close" with help
    // alone becomes label, tab, tab, help.
    if (accel.empty() && help.empty()) return label;
    return label + "\t" + accel + "\t" + help;
}

// The class is compared exactly and not with isMemberOf(), because FXMenuCheck and FXMenuRadio
// derive from FXMenuCommand and would pass as plain commands.
Kind kindOf(FXWindow* w) {
    if (w->getMetaClass() == FXMETACLASS(FXMenuCheck)) return Kind::Check;
    if (w->getMetaClass() == FXMETACLASS(FXMenuRadio)) return Kind::Radio;
    if (w->getMetaClass() == FXMETACLASS(FXMenuSeparator)) return Kind::Separator;
    // An unknown class is reported but does not stop the test: the function returns a value, where
    // the fatal ASSERT macros cannot be used. The caller goes on with Command.
    EXPECT_EQ(w->getMetaClass(), FXMETACLASS(FXMenuCommand)) << "unexpected kind of menu entry";
    return Kind::Command;
}

class Menus : public shelltest::ShellTest {
protected:
    // Finds out by pointer comparison which part of the main window an entry sends its messages
    // to. The order of the comparisons does not matter, as the objects are distinct; the MDI
    // client alone needs a second look at the entry itself.
    Target targetOf(FXWindow* w) {
        FXObject* t = w->getTarget();
        if (t == nullptr) return Target::None;
        if (t == window) return Target::Main;
        if (t == &window->getRecentFiles()) return Target::Recent;
        if (t == window->getToolBar()) return Target::ToolBar;
        if (t == window->getPanelFrame()) return Target::Panel;
        if (t == window->getMdiClient()) {
            // Document and viewer items grey themselves; the MDI client's own
            // items do not.
            bool autoGray = (w->getMetaClass() != FXMETACLASS(FXMenuSeparator)) &&
                            (static_cast<FXMenuCaption*>(w)->getMenuStyle() & MENU_AUTOGRAY) != 0;
            // The separator test stands first in the condition because FXMenuSeparator is no
            // FXMenuCaption, so the cast must not be reached for it. The separator of the window
            // list therefore counts as Mdi.
            return autoGray ? Target::Document : Target::Mdi;
        }
        return Target::None;
    }
};

// Walks the bar and the panes in step with expectedMenus(). Counts are asserted before anything is
// indexed, so a missing or extra entry ends the test there instead of reporting each later entry
// as wrong.
TEST_F(Menus, EveryItemHasItsTextKindIdAndTarget) {
    const std::vector<Menu> menus = expectedMenus();
    ASSERT_EQ(menus.size(), size_t(GLViewWindow::MENU_COUNT));

    // The titles on the menu bar, left to right, open the thirteen panes.
    std::vector<FXMenuTitle*> titles;
    // The bar may hold children other than titles, so they are filtered by class. The position in
    // this vector, not the position among the children, is the menu's number.
    for (FXWindow* w = window->getMenuBar()->getFirst(); w != nullptr; w = w->getNext())
        if (w->getMetaClass() == FXMETACLASS(FXMenuTitle)) titles.push_back(static_cast<FXMenuTitle*>(w));
    ASSERT_EQ(titles.size(), menus.size());

    for (size_t m = 0; m < menus.size(); ++m) {
        SCOPED_TRACE("menu " + menus[m].title);
        std::string title = titles[m]->getText().text();
        // This relies on each title having a mnemonic. The offset -1 of a title without one would
        // turn into a huge size_t, and insert() would throw.
        title.insert(size_t(CaptionPeek::hotOffset(*titles[m])), "&");
        EXPECT_EQ(title, menus[m].title);
        FXMenuPane* pane = window->getMenuPane(int(m));
        // The number that getMenuPane() takes and the place on the bar must mean the same pane,
        // since the other tests go by the number alone.
        EXPECT_EQ(titles[m]->getMenu(), pane);

        std::vector<FXWindow*> entries;
        for (FXWindow* w = pane->getFirst(); w != nullptr; w = w->getNext()) entries.push_back(w);
        ASSERT_EQ(entries.size(), menus[m].items.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const Item& want = menus[m].items[i];
            SCOPED_TRACE("item " + std::to_string(i) + " \"" + want.text + "\"");
            FXWindow* got = entries[i];
            EXPECT_EQ(kindOf(got), want.kind);
            EXPECT_EQ(targetOf(got), want.target);
            // A separator has neither text nor caption, so it must leave the loop before the cast
            // to FXMenuCommand below. Its id is checked just when it belongs to a list, because
            // the list's owner addresses it by that id.
            if (want.kind == Kind::Separator) {
                if (want.target != Target::None) {
                    EXPECT_EQ(got->getSelector(), want.id);
                }
                continue;
            }
            // The cast also holds for check and radio items, which derive from FXMenuCommand.
            EXPECT_EQ(itemText(*static_cast<FXMenuCommand*>(got)), want.text);
            EXPECT_EQ(got->getSelector(), want.id);
        }
    }
}

// The panes between File and Windows are the rows of the tables, the
// document window's own and then each feature's, in the order of the menu
// bar; and once a document is open someone in its window answers every row,
// so that no row stays grey for want of a handler.
TEST_F(Menus, DocumentMenusAreTheRowsOfTheTables) {
    // Each widget is kept with the row it was made from, for the second half of the test. The rows
    // are kept by pointer, so the tables must stay in place after the loops.
    std::vector<std::pair<FXWindow*, const MenuRow*>> built;
    int m = 1;  // after File
    for (const MenuTable* table : GLViewWindow::menuTables()) {
        for (const MenuPaneRows& pane : *table) {
            SCOPED_TRACE(pane.title);
            ASSERT_LT(m, GLViewWindow::MENU_COUNT);
            // The number moves on once for each pane of rows, across the borders of the tables,
            // while the widget pointer walks the pane in step with the rows.
            FXWindow* w = window->getMenuPane(m++)->getFirst();
            for (const MenuRow& row : pane.rows) {
                // A pane with fewer widgets than rows ends the test here, before kindOf() would
                // use the null pointer. The opposite case, widgets left over, is caught after the
                // loop.
                ASSERT_NE(w, nullptr) << "missing row \"" << row.text << "\"";
                const Kind kind = row.kind == MenuRowKind::Check       ? Kind::Check
                                  : row.kind == MenuRowKind::Radio     ? Kind::Radio
                                  : row.kind == MenuRowKind::Separator ? Kind::Separator
                                                                       : Kind::Command;
                EXPECT_EQ(kindOf(w), kind) << row.text;
                if (kind != Kind::Separator) {
                    EXPECT_EQ(itemText(*static_cast<FXMenuCommand*>(w)), row.text);
                    EXPECT_EQ(w->getSelector(), row.id) << row.text;
                    EXPECT_EQ(targetOf(w), Target::Document) << row.text;
                    // Separators are not collected: they send no command, so there is nothing for
                    // the document to answer.
                    built.emplace_back(w, &row);
                }
                w = w->getNext();
            }
            EXPECT_EQ(w, nullptr) << "a row that is in no table";
        }
    }
    // With thirteen menus m must end at 11: it starts at 1 and the tables supply the ten panes
    // from Edit to Graphs. A pane missing from the tables would go unnoticed without this check.
    EXPECT_EQ(m, GLViewWindow::MENU_COUNT - 2);  // Windows and Help follow

    // The document has to exist before the question is put, because the MDI client passes these
    // messages on to its active child.
    command(GLViewWindow::ID_NEW);
    for (const auto& [item, row] : built)
        EXPECT_NE(window->getMdiClient()->handle(item, FXSEL(SEL_UPDATE, row->id), nullptr), 0)
            << "no one answers \"" << row->text << "\"";
}

TEST_F(Menus, WithoutADocumentOnlyTheApplicationCommandsAreEnabled) {
    const std::vector<FXuint> alwaysEnabled = {GLViewWindow::ID_NEW,      GLViewWindow::ID_OPEN,
                                               GLViewWindow::ID_TEMPLATE, GLViewWindow::ID_IMPORT,
                                               GLViewWindow::ID_DATABASE, GLViewWindow::ID_EXIT,
                                               GLViewWindow::ID_HELP,     GLViewWindow::ID_ABOUT};
    int enabledMainItems = 0, greyedDocumentItems = 0;
    for (int m = 0; m < GLViewWindow::MENU_COUNT; ++m) {
        for (FXWindow* w = window->getMenuPane(m)->getFirst(); w != nullptr; w = w->getNext()) {
            if (w->getMetaClass() == FXMETACLASS(FXMenuSeparator)) continue;
            const bool enabled = enabledAfterUpdate(w);
            // Two checks work together here: each enabled item of the main window must be in the
            // list above, and the count after the loops shows that none of the eight is missing.
            // Items of the recent files, the MDI client, the tool bar and the panel fall through
            // both branches.
            if (targetOf(w) == Target::Main) {
                EXPECT_TRUE(enabled) << "item " << w->getSelector();
                EXPECT_NE(std::find(alwaysEnabled.begin(), alwaysEnabled.end(), w->getSelector()),
                          alwaysEnabled.end());
                ++enabledMainItems;
            } else if (targetOf(w) == Target::Document) {
                EXPECT_FALSE(enabled) << "document item " << w->getSelector() << " is not greyed";
                ++greyedDocumentItems;
            }
        }
    }
    // Six of them are in File (New, Open, Template, Import, Database, Exit) and two in Help. The
    // fixed number also keeps the test from passing when the loops visit nothing.
    EXPECT_EQ(enabledMainItems, 8);
    // Every item of Edit, View, Display, Lattice, Surface, Operations, Tags,
    // Tasks, Results and Graphs, and Save, Close, Save As, Export and Print.
    EXPECT_EQ(greyedDocumentItems, 6 - 1 + 11 + 3 + 7 + 5 + 21 + 4 + 16 + 17 + 2 + 5);
}

TEST_F(Menus, RecentFilesAndWindowListAreHiddenWhileEmpty) {
    FXMenuPane* file = window->getMenuPane(0);
    FXMenuPane* windows = window->getMenuPane(11);
    for (FXMenuPane* pane : {file, windows}) {
        for (FXWindow* w = pane->getFirst(); w != nullptr; w = w->getNext()) {
            FXuint id = w->getSelector();
            // Picks the entries that belong to one of the two lists. Clear Recent has the same
            // target as the file entries but is no part of the list, and the tile and cascade
            // commands have ids below ID_MDI_ANY.
            bool listEntry = (w->getTarget() == &window->getRecentFiles() && id != FXRecentFiles::ID_CLEAR) ||
                             (w->getTarget() == window->getMdiClient() && id >= FXMDIClient::ID_MDI_ANY);
            if (!listEntry) continue;
            // Visibility is decided during an update: the entry asks its target, which hides or
            // shows it in reply. Without this message shown() would give the state from before.
            w->handle(w, FXSEL(SEL_UPDATE, 0), nullptr);
            EXPECT_FALSE(w->shown()) << "entry " << id << " is shown with an empty list";
        }
    }

    // One remembered file shows its entry and both separators.
    window->getRecentFiles().appendFile("/data/quartz.tvr");
    std::vector<FXWindow*> shown;
    for (FXWindow* w = file->getFirst(); w != nullptr; w = w->getNext()) {
        if (w->getTarget() != &window->getRecentFiles() || w->getSelector() == FXRecentFiles::ID_CLEAR) continue;
        w->handle(w, FXSEL(SEL_UPDATE, 0), nullptr);
        if (w->shown()) shown.push_back(w);
    }
    // Three visible entries are the separator, the file and the second separator in pane order, so
    // the file is at index 1. The other nine places must stay hidden.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1]->getSelector(), FXuint(FXRecentFiles::ID_FILE_1));
    // The path is searched for and not compared, as the label may hold more than the path, such as
    // a number in front.
    EXPECT_NE(std::string(static_cast<FXMenuCommand*>(shown[1])->getText().text()).find("/data/quartz.tvr"),
              std::string::npos);
    // FOX keeps the recent files in the application's registry and not just in the menu, so the
    // test takes its entry out again.
    window->getRecentFiles().clear();
}

TEST_F(Menus, AcceleratorsReachTheirItems) {
    struct Key {
        const char* keys;
        FXuint id;
    };
    const Key keys[] = {
        {"Ctrl+N", GLViewWindow::ID_NEW},
        {"Ctrl+O", GLViewWindow::ID_OPEN},
        {"Ctrl+S", DocumentCommand::ID_SAVE},
        {"Ctrl+P", FXGLViewer::ID_PRINT_IMAGE},
        {"Ctrl+Z", DocumentCommand::ID_UNDO},
        {"Ctrl+Y", DocumentCommand::ID_REDO},
        {"Ctrl+C", DocumentCommand::ID_COPY},
        {"Ctrl+X", DocumentCommand::ID_CUT},
        {"Ctrl+V", DocumentCommand::ID_PASTE},
        {"Ctrl+F", FXGLViewer::ID_FRONT},
        {"Ctrl+B", FXGLViewer::ID_BACK},
        {"Ctrl+L", FXGLViewer::ID_LEFT},
        {"Ctrl+R", FXGLViewer::ID_RIGHT},
        {"Ctrl+T", FXGLViewer::ID_TOP},
        {"Ctrl+K", FXGLViewer::ID_BOTTOM},
        {"Ctrl+G", FXGLViewer::ID_RESETVIEW},
        {"Ctrl+A", DocumentCommand::ID_SELECT_ALL},
        {"Alt+A", DocumentCommand::ID_SELECT_INVERT},
        {"Del", DocumentCommand::ID_DELETE_SELECTED},
    };
    FXAccelTable* table = window->getAccelTable();
    ASSERT_NE(table, nullptr);
    for (const Key& key : keys) {
        SCOPED_TRACE(key.keys);
        // parseAccel() turns the text into the key code under which an item registers itself, and
        // the table gives back the object registered for it. A null result means that the keys are
        // shown in the menu at most but do nothing.
        FXObject* item = table->targetOfAccel(parseAccel(key.keys));
        ASSERT_NE(item, nullptr);
        // isMemberOf() is right here, unlike in kindOf(): the view items are radio items and have
        // to be accepted as commands too.
        ASSERT_TRUE(item->isMemberOf(FXMETACLASS(FXMenuCommand)));
        EXPECT_EQ(static_cast<FXWindow*>(item)->getSelector(), key.id);
    }
}

}  // namespace

namespace {

TEST_F(Menus, WindowsMenuShowsAndHidesTheToolBarAndThePanel) {
    FXMenuPane* windows = window->getMenuPane(11);
    for (FXWindow* target : {static_cast<FXWindow*>(window->getToolBar()), static_cast<FXWindow*>(window->getPanelFrame())}) {
        FXMenuCheck* check = nullptr;
        // The item is found by its target, since both check items have the same id and could not
        // be told apart by it.
        for (FXWindow* w = windows->getFirst(); w != nullptr; w = w->getNext())
            if (w->getTarget() == target) check = static_cast<FXMenuCheck*>(w);
        ASSERT_NE(check, nullptr);
        check->handle(check, FXSEL(SEL_UPDATE, 0), nullptr);
        EXPECT_TRUE(target->shown());
        EXPECT_EQ(check->getCheck(), TRUE);
        // The command goes straight to the target with the check item as sender, as a click would
        // deliver it. It changes the target alone; the mark of the item follows with the next
        // update, which is why one is sent before the mark is read.
        target->handle(check, FXSEL(SEL_COMMAND, check->getSelector()), nullptr);
        check->handle(check, FXSEL(SEL_UPDATE, 0), nullptr);
        EXPECT_FALSE(target->shown());
        EXPECT_EQ(check->getCheck(), FALSE);
        // The second command shows that the message toggles and does not merely hide, and it
        // leaves the window as it was found.
        target->handle(check, FXSEL(SEL_COMMAND, check->getSelector()), nullptr);
        EXPECT_TRUE(target->shown());
    }
}

// The toolkit knows every window class of the shell by its name.
TEST_F(Menus, WindowClassesAreRegisteredByName) {
    for (const char* name : {"GLViewWindow", "GLChild", "AboutDlg"}) {
        // A class enters FOX's table of names through its FXIMPLEMENT macro. The lookup returns
        // null for a name that was never registered, so the pointer is asserted before use.
        const FXMetaClass* meta = FXMetaClass::getMetaClassFromName(name);
        ASSERT_NE(meta, nullptr) << name;
        EXPECT_STREQ(meta->getClassName(), name);
    }
    // isMemberOf() follows these base links, so a class declared with the wrong base would fail
    // class tests although it compiles.
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("GLViewWindow")->getBaseClass(), FXMETACLASS(FXMainWindow));
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("GLChild")->getBaseClass(), FXMETACLASS(FXMDIChild));
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("AboutDlg")->getBaseClass(), FXMETACLASS(FXDialogBox));
}

}  // namespace
