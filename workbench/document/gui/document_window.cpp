/*
 * Sets up the part of a document window that features share and carries out its small services.
 * Both constructors make the file commands for the window's own document; later, features hand in
 * pick takers and lasso guards, which are asked in turn until one answers true. Help pages and the
 * program folder come from the session settings; without a session no page opens and the folder is
 * empty.
 */
#include "document/gui/document_window.h"

#include "platform/shell_open.h"

using namespace FX;

// The factory gets a window whose derived part does not exist yet, so it may keep the references
// but must call no virtual method of the host.
DocumentWindow::DocumentWindow(MakeDocumentCommands makeCommands)
    : ownCommands_(makeCommands(doc, *this, nullptr)), commands(*ownCommands_) {}

// Members are set up in their declared order: doc before the commands made for it, ownCommands_
// before the reference into it.
DocumentWindow::DocumentWindow(MakeDocumentCommands makeCommands, const WindowContext& context,
                               FXMDIClient* client, const FXString& title, FXIcon* icon, FXPopup* windowMenu,
                               FXuint options, FXint x, FXint y, FXint width, FXint height)
    : FXMDIChild(client, title, icon, windowMenu, options, x, y, width, height),
      session_(context.session),
      doc(context.reference),
      ownCommands_(makeCommands(doc, *this, context.session)),
      commands(*ownCommands_) {}

void DocumentWindow::openHelpPage(const std::string& page) const { ::openHelpPage(session_, page); }

std::string DocumentWindow::programFolder() const {
    return session_ != nullptr ? session_->programFolder : std::string();
}

void openHelpPage(const SessionSettings* session, const std::string& page) {
    if (session != nullptr) shellOpenOrReport(session->programFolder + "help/" + page);
}

void openHelpPage(const DocumentWindow* window, const std::string& page) {
    if (window != nullptr) window->openHelpPage(page);
}

void DocumentWindow::servePlainText(const std::string& text) {
    const FXDragType types[2] = {stringType, textType};
    if (!acquireClipboard(types, 2)) return;
    // Reached only when the clipboard was acquired; a refusal leaves the earlier text in place.
    // The added zero byte counts in the stored length.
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

const DocumentWindow* documentWindowOf(const FXWindow* window) {
    for (; window != nullptr; window = window->getOwner())
        if (const auto* document = dynamic_cast<const DocumentWindow*>(window)) return document;
    return nullptr;
}

// The toolkit gives one name the same type on a display each time it is asked.
FXDragType privateClipboardFormat(FXApp* app) { return app->registerDragType("Tavrel2"); }
