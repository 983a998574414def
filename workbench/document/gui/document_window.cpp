#include "document/gui/document_window.h"

using namespace FX;

DocumentWindow::DocumentWindow(MakeDocumentCommands makeCommands)
    : ownCommands_(makeCommands(doc, *this, appSessionSettings())), commands(*ownCommands_) {}

DocumentWindow::DocumentWindow(MakeDocumentCommands makeCommands, FXMDIClient* client, const FXString& title,
                               FXIcon* icon, FXPopup* windowMenu, FXuint options, FXint x, FXint y, FXint width,
                               FXint height)
    : FXMDIChild(client, title, icon, windowMenu, options, x, y, width, height),
      ownCommands_(makeCommands(doc, *this, appSessionSettings())),
      commands(*ownCommands_) {}

void DocumentWindow::servePlainText(const std::string& text) {
    const FXDragType types[2] = {stringType, textType};
    if (!acquireClipboard(types, 2)) return;
    doc.clipboardText = text;
    doc.clipboardText.push_back('\0');
    clipboardServed = true;
}

void DocumentWindow::addPickTaker(std::function<bool(int)> taker) { pickTakers_.push_back(std::move(taker)); }

bool DocumentWindow::pickTaken(int atom) const {
    for (const std::function<bool(int)>& taker : pickTakers_)
        if (taker(atom)) return true;
    return false;
}

void DocumentWindow::addLassoGuard(std::function<bool()> forbids) { lassoGuards_.push_back(std::move(forbids)); }

bool DocumentWindow::lassoForbidden() const {
    for (const std::function<bool()>& forbids : lassoGuards_)
        if (forbids()) return true;
    return false;
}

// The toolkit gives one name the same type on a display each time it is asked.
FXDragType privateClipboardFormat(FXApp* app) { return app->registerDragType("Tavrel2"); }
