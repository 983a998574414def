/*
 * Fills the bar in one pass, in the order the buttons appear, with grips between the groups.
 * Nothing here handles a click: each button carries a command id and sends it to the main window
 * or to the document side. Four pictures arrive ready-made from the caller; the others are built
 * here from XPM data and recoloured before a button gets them. The bar owns its buttons as their
 * parent, but FOX buttons do not own their icons, so the new ones are collected and handed back.
 */
#include "shell/gui/tool_bar.h"

#include <fx3d.h>

#include "document/gui/command_ids.h"
#include "shell/gui/gl_view_window.h"
#include "shell/gui/tool_bar_icons.h"

using namespace FX;

std::vector<FXIcon*> buildToolBar(FXToolBar* bar, FXObject* mainWindow, FXObject* documents,
                                  const ToolBarPictures& shared) {
    FXApp* app = bar->getApp();
    // Lists only the icons made by the picture helper. The shared four are left out, so deleting
    // this list does not delete them a second time.
    std::vector<FXIcon*> made;
    // A disabled button shows its picture etched: every pixel darker than
    // the picture's middle brightness. The transparent pixels take the bar's
    // face colour (still transparent), so that middle is the face and the
    // whole drawing shows, not only its darkest lines.
    const FXColor face = app->getBaseColor();
    // The pixels can be changed here because the icon is not realised until its button is created.
    // For a drawing with brightness 0 to 120, a face of 212 puts the middle at 106 instead of 60,
    // so a stroke of 90 shows too.
    auto picture = [&](const char** xpm) {
        FXIcon* icon = new FXXPMIcon(app, xpm);
        FXColor* pixels = icon->getData();
        // An icon without pixel data skips the loop but is still listed and returned.
        for (FXint i = 0; pixels != nullptr && i < icon->getWidth() * icon->getHeight(); ++i)
            if (FXALPHAVAL(pixels[i]) == 0) pixels[i] = FXRGBA(FXREDVAL(face), FXGREENVAL(face), FXBLUEVAL(face), 0);
        made.push_back(icon);
        return icon;
    };
    // BUTTON_TOOLBAR draws the raised frame only under the mouse. Autogray is left out, so New and
    // Open stay usable with no document open.
    const FXuint flat = BUTTON_TOOLBAR | FRAME_RAISED | LAYOUT_TOP | LAYOUT_LEFT;
    // Buttons of the document and its viewer grey themselves while nothing
    // answers them, that is while there is no document window.
    auto documentButton = [&](const char* text, FXIcon* icon, FXuint id) {
        // FOX splits the text at the tabs into label, tip and status line help; the empty first
        // part leaves the picture alone on the button.
        new FXButton(bar, text, icon, documents, id, flat | BUTTON_AUTOGRAY);
    };
    // With no target the grip has nothing to drag and only divides the groups.
    auto grip = [&] { new FXToolBarGrip(bar, nullptr, 0, TOOLBARGRIP_SINGLE); };
    namespace doc = DocumentCommand;

    new FXButton(bar, "\tNew\tCreate new document.", shared.newIcon, mainWindow, GLViewWindow::ID_NEW, flat);
    new FXButton(bar, "\tOpen\tOpen document file.", shared.openIcon, mainWindow, GLViewWindow::ID_OPEN, flat);
    documentButton("\tSave\tSave document.", shared.saveIcon, doc::ID_SAVE);
    documentButton("\tSave As\tSave document to another file.", shared.saveAsIcon, doc::ID_SAVE_AS);
    grip();
    documentButton("\tUndo", picture(icons::undoIcon), doc::ID_UNDO);
    documentButton("\tRedo", picture(icons::redoIcon), doc::ID_REDO);
    grip();
    documentButton("\tPrint Image\tPrint snapshot image.", picture(icons::printIcon), FXGLViewer::ID_PRINT_IMAGE);
    grip();
    documentButton("\tCut", picture(icons::cutIcon), doc::ID_CUT);
    documentButton("\tCopy", picture(icons::copyIcon), doc::ID_COPY);
    documentButton("\tPaste", picture(icons::pasteIcon), doc::ID_PASTE);
    grip();
    documentButton("\tPerspective\tSwitch to perspective projection.", picture(icons::perspectiveIcon),
                   FXGLViewer::ID_PERSPECTIVE);
    documentButton("\tParallel\tSwitch to parallel projection.", picture(icons::parallelIcon),
                   FXGLViewer::ID_PARALLEL);
    grip();
    documentButton("\tFront View\tView objects from the front.", picture(icons::frontIcon), FXGLViewer::ID_FRONT);
    documentButton("\tBack View\tView objects from behind.", picture(icons::backIcon), FXGLViewer::ID_BACK);
    documentButton("\tLeft View\tView objects from the left.", picture(icons::leftIcon), FXGLViewer::ID_LEFT);
    documentButton("\tRight View\tView objects from the right.", picture(icons::rightIcon), FXGLViewer::ID_RIGHT);
    documentButton("\tTop View\tView objects from the top.", picture(icons::topIcon), FXGLViewer::ID_TOP);
    documentButton("\tBottom View\tView objects from below.", picture(icons::bottomIcon), FXGLViewer::ID_BOTTOM);
    grip();
    documentButton("\tReset View\tReset view.", picture(icons::resetViewIcon), FXGLViewer::ID_RESETVIEW);
    documentButton("\tFit View\tFit image to be visible.", picture(icons::fitViewIcon), FXGLViewer::ID_FITVIEW);
    grip();
    // Pressed while the document's pick mode is on; the document's update
    // handlers press and release them.
    const FXuint toggle = TOGGLEBUTTON_TOOLBAR | TOGGLEBUTTON_KEEPSTATE | TOGGLEBUTTON_AUTOGRAY | FRAME_RAISED;
    // One icon serves both the off and the on state, so it is made once and listed once; only the
    // sunken frame shows that the mode is on. The first text is the tip while off, the second
    // while on.
    FXIcon* addBond = picture(icons::addBondIcon);
    new FXToggleButton(bar, "\tClick to add bonds manually", "\tClick two atoms to add bond manually", addBond,
                       addBond, documents, doc::ID_ADD_BONDS, toggle);
    FXIcon* removeBond = picture(icons::removeBondIcon);
    new FXToggleButton(bar, "\tClick to remove bonds manually", "\tClick bond to remove", removeBond, removeBond,
                       documents, doc::ID_REMOVE_BONDS, toggle);
    grip();
    documentButton("\tBoundary condition...\tSet boundary condition", picture(icons::boundaryIcon),
                   doc::ID_BOUNDARY_CONDITIONS);
    documentButton("\tRun task...\tRun MD simulation.", picture(icons::runIcon), doc::ID_RUN);
    documentButton("\tReset\tRestore document from last save", picture(icons::resetIcon), doc::ID_RESET);
    grip();
    documentButton("\tSelect all\tSelect all atoms", picture(icons::selectAllIcon), doc::ID_SELECT_ALL);
    documentButton("\tSelect none\tUnselect all selected atoms", picture(icons::selectNoneIcon), doc::ID_SELECT_NONE);
    documentButton("\tSelect invert\tInvert selection", picture(icons::selectInvertIcon), doc::ID_SELECT_INVERT);
    // The buttons keep plain pointers to these icons, so they must outlive the buttons.
    return made;
}
