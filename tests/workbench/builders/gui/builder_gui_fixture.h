// The main window with the program's own data, documents made as the user
// makes them, and the small steps the builder window tests take: sending a
// command to the active document, asking whether it is enabled, finding a
// builder dialog of a document, pressing buttons, typing into fields.
#pragma once
#include <fx.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/gui/builder_target.h"
#include "builders/unit_cell.h"
#include "shell/gui/app_state.h"
#include "shell/gui/gl_child.h"
#include "platform/number_text.h"
#include "document/gui/command_ids.h"
#include "support/fox_harness.h"
#include "workbench/shell/gui/shell_fixture.h"

class BuilderWindowTest : public shelltest::ShellTest {
protected:
    // A new empty document, the active one.
    GLChild* newDocument() {
        command(GLViewWindow::ID_NEW);
        testsupport::processEvents();
        return activeDocument();
    }
    // A document holding the crystal, made by the builder's core and shown.
    GLChild* crystalDocument(const CrystalDescription& crystal) {
        GLChild* d = newDocument();
        CrystalApply result = applyCrystal(d->doc, crystal, appState->session.programFolder);
        EXPECT_TRUE(result.outcome.ok()) << result.outcome.text;
        d->doc.markSaved();
        d->rebuildScene();
        testsupport::processEvents();
        return d;
    }
    static CrystalDescription cubic(int group, double a, std::vector<CrystalAtomRow> atoms,
                                    std::array<int, 3> counts = {1, 1, 1}) {
        CrystalDescription c;
        c.group = group;
        const std::string length = formatG(a, 10);
        c.parameters = {length, length, length, "90", "90", "90"};
        c.asymmetricRows = std::move(atoms);
        c.counts = counts;
        for (size_t k = 0; k < 3; ++k) c.boxSizes[k] = std::to_string(counts[k]);
        return c;
    }
    static CrystalDescription fcc(double a = 3.61, std::array<int, 3> counts = {1, 1, 1}) {
        return cubic(225, a, {{"Cu", "0", "0", "0"}}, counts);
    }

    long send(FX::FXObject* target, FX::FXuint type, FX::FXuint id, void* data = nullptr) {
        long handled = target->handle(nullptr, FXSEL(type, id), data);
        testsupport::processEvents();
        return handled;
    }
    // A document command through the MDI client, as its menu item sends it.
    long doc(FX::FXuint id) {
        long handled = documentCommand(id);
        testsupport::processEvents();
        return handled;
    }
    // Whether the active document's update handler enables a widget sending `id`.
    bool enabled(FX::FXuint id) {
        GLChild* d = activeDocument();
        FX::FXButton probe(window, "probe");
        d->handle(&probe, FXSEL(FX::SEL_UPDATE, id), nullptr);
        return probe.isEnabled() != FALSE;
    }
    // The newest builder dialog of that class kept by the document.
    template <typename Dialog>
    static Dialog* dialogOf(GLChild* d) {
        const std::vector<FX::FXTopWindow*>& windows = d->builders().builderDialogs.windows;
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if ((*it)->isMemberOf(FXMETACLASS(Dialog))) return static_cast<Dialog*>(*it);
        return nullptr;
    }
    // Whether a widget's update handler leaves it enabled.
    static bool updatedEnabled(FX::FXWindow* w) {
        if (w->getTarget() != nullptr) w->getTarget()->handle(w, FXSEL(FX::SEL_UPDATE, w->getSelector()), nullptr);
        return w->isEnabled() != FALSE;
    }
    // Replaces a field's text as typing does: the target may refuse it;
    // the field then reports the change. False when it was refused.
    static bool type(FX::FXTextField* field, const std::string& text) {
        const FX::FXString before = field->getText();
        field->handle(field, FXSEL(FX::SEL_COMMAND, FX::FXTextField::ID_SELECT_ALL), nullptr);
        field->handle(field, FXSEL(FX::SEL_COMMAND, FX::FXTextField::ID_INSERT_STRING),
                      const_cast<char*>(text.c_str()));
        testsupport::processEvents();
        return field->getText() != before || text == before.text();
    }
    // Enter in a field: its command with the text.
    void enter(FX::FXTextField* field, const std::string& text) {
        field->setText(text.c_str());
        if (field->getTarget() != nullptr)
            field->getTarget()->handle(field, FXSEL(FX::SEL_COMMAND, field->getSelector()),
                                       const_cast<char*>(text.c_str()));
        testsupport::processEvents();
    }
    // A list box's choice as the user makes it.
    void choose(FX::FXComboBox* combo, const std::string& text) {
        int item = -1;
        for (FX::FXint i = 0; i < combo->getNumItems(); ++i)
            if (combo->getItemText(i) == text.c_str()) item = i;
        ASSERT_GE(item, 0) << text;
        combo->setCurrentItem(item);
        if (combo->getTarget() != nullptr)
            combo->getTarget()->handle(combo, FXSEL(FX::SEL_COMMAND, combo->getSelector()),
                                       const_cast<char*>(text.c_str()));
        testsupport::processEvents();
    }
    // A spinner set and reported as the user does it.
    void spin(FX::FXSpinner* spinner, int value) {
        spinner->setValue(value);
        if (spinner->getTarget() != nullptr)
            spinner->getTarget()->handle(spinner, FXSEL(FX::SEL_COMMAND, spinner->getSelector()),
                                         reinterpret_cast<void*>(FX::FXival(value)));
        testsupport::processEvents();
    }
    void spin(FX::FXRealSpinner* spinner, double value) {
        spinner->setValue(value);
        double v = spinner->getValue();
        if (spinner->getTarget() != nullptr)
            spinner->getTarget()->handle(spinner, FXSEL(FX::SEL_COMMAND, spinner->getSelector()), &v);
        testsupport::processEvents();
    }
    void press(FX::FXObject* dialog, FX::FXuint id) { send(dialog, FX::SEL_COMMAND, id); }
    // The texts of the messages shown so far.
    std::vector<std::string> texts() const {
        std::vector<std::string> list;
        for (const MessageRequest& m : messages) list.push_back(m.text);
        return list;
    }
    static std::string text(const FX::FXTextField* field) { return field->getText().text(); }
    static std::string text(const FX::FXLabel* label) { return label->getText().text(); }
    static std::string text(const FX::FXComboBox* combo) { return combo->getText().text(); }
    // A picture of the dialog as it stands, for a person to look at:
    // build/artifacts/<name>.png.
    static bool keepPicture(FX::FXTopWindow* dialog, const std::string& name) {
        dialog->layout();
        dialog->repaint();
        shelltest::application().flush(TRUE);
        testsupport::processEvents();
        return shelltest::saveScreenshot(dialog, std::string(ARTIFACT_DIR) + "/" + name + ".png");
    }
    static int countTag(const DocumentData& d, int32_t tag) {
        int n = 0;
        for (int i = 0; i < d.atomCount; ++i) n += d.atomTags[i] == tag;
        return n;
    }
};
