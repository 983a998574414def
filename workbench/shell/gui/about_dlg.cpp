/*
 * Builds the About box and handles its web site button. The constructor lays out a text column
 * beside a button column, and both buttons target the dialog itself: OK sends ID_ACCEPT, which
 * FXDialogBox answers by closing, while the other reaches onCmdWebSite through the message map.
 */
#include "shell/gui/about_dlg.h"

#include "shell/gui/app_state.h"
#include "platform/shell_open.h"

using namespace FX;

FXDEFMAP(AboutDlg) AboutDlgMap[] = {
    FXMAPFUNC(SEL_COMMAND, AboutDlg::ID_WEB_SITE, AboutDlg::onCmdWebSite),
};

FXIMPLEMENT(AboutDlg, FXDialogBox, AboutDlgMap, ARRAYNUMBER(AboutDlgMap))

const char* const AboutDlg::WEB_SITE = "https://www.ormikon.com/";

AboutDlg::AboutDlg(FXWindow* owner) : FXDialogBox(owner, "About Tavrel", DECOR_TITLE | DECOR_BORDER) {
    FXHorizontalFrame* row = new FXHorizontalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXVerticalFrame* textColumn = new FXVerticalFrame(row, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    new FXLabel(textColumn,
                "Tavrel\n"
                "Molecular dynamics workbench\n"
                "Version 1.0\n"
                "\n"
                "Copyright (C) Ormikon. All rights reserved.\n"
                "\n"
                "Built with the FOX Toolkit 1.6, http://www.fox-toolkit.org",
                nullptr, JUSTIFY_LEFT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXVerticalFrame* buttons = new FXVerticalFrame(row, LAYOUT_RIGHT | LAYOUT_FILL_Y);
    new FXButton(buttons, "&OK", nullptr, this, FXDialogBox::ID_ACCEPT,
                                BUTTON_DEFAULT | BUTTON_INITIAL | FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X);
    new FXButton(buttons, "&Web Site", nullptr, this, ID_WEB_SITE, FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X);
}

// Does nothing before the program-wide object exists. Returning 1 marks the message as handled
// either way, and the dialog stays open.
long AboutDlg::onCmdWebSite(FXObject*, FXSelector, void*) {
    if (appState != nullptr) shellOpenOrReport(WEB_SITE);
    return 1;
}
