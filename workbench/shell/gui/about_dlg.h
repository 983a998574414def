// The About box: program name, version and rights, the toolkit it is built
// on, and a button that opens the maker's web site.
#pragma once
#include <fx.h>

class AboutDlg : public FX::FXDialogBox {
    FXDECLARE(AboutDlg)
protected:
    AboutDlg() {}

public:
    enum : FX::FXuint {
        ID_WEB_SITE = FX::FXDialogBox::ID_LAST,
    };

    // The maker's web site, opened by "&Web Site".
    static const char* const WEB_SITE;

    explicit AboutDlg(FX::FXWindow* owner);

    long onCmdWebSite(FX::FXObject*, FX::FXSelector, void*);
};
