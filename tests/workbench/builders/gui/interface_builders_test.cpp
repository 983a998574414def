// The coincidence-site-lattice builder and the bicrystal interface builder,
// driven through their dialogs.
#include <gtest/gtest.h>

#include <cmath>

#include "builder_gui_fixture.h"
#include "builders/gui/bicrystal_dialog.h"
#include "builders/gui/csl_dialog.h"
#include "platform/number_text.h"
#include "support/test_support.h"

using namespace FX;
namespace ids = DocumentCommand;

namespace {

// Fixture for the coincidence-site-lattice tests. Its helpers go through the menu command and the
// widgets' own messages, so enabling, refusal and message boxes are tested together with the
// build. None of them clears the recorded messages, so a test that counts messages again has to
// clear them itself.
class CslWindow : public BuilderWindowTest {
protected:
    // Gives null when the command opened no dialog for d, so callers assert on the result before
    // using it. Unlike openBicrystal it doesn't activate d first; it relies on d already being the
    // document that the command acts on.
    EnumerateCSLDialog* openCsl(GLChild* d) {
        doc(ids::ID_ENUMERATE_CSL);
        return dialogOf<EnumerateCSLDialog>(d);
    }
    // Clicks the list entry of that text.
    void click(EnumerateCSLDialog* c, FXList* list, FXuint id, const std::string& entry) {
        const FXint item = list->findItem(entry.c_str());
        // A fatal assertion leaves only this helper, not the test that called it. The check still
        // matters, because findItem returns -1 for an unknown text and that must not be sent on as
        // an item index.
        ASSERT_GE(item, 0) << entry;
        list->setCurrentItem(item);
        // Setting the current item doesn't notify the target by default, so the click message is
        // sent by hand. As in FOX itself, the item index travels in the pointer argument.
        send(c, SEL_CLICKED, id, reinterpret_cast<void*>(FXival(item)));
    }
    // The smallest distance between atoms of different grains.
    static double closestPairOfTwoGrains(const DocumentData& d) {
        // This start value is also the result when there are no two different grains. It then
        // passes every "at least this far apart" check, so callers must know by other means that
        // both grains exist.
        double best = 1e300;
        for (int i = 0; i < d.atomCount; ++i)
            for (int j = i + 1; j < d.atomCount; ++j) {
                const int gi = grainOfTag(d.atomTags[i]), gj = grainOfTag(d.atomTags[j]);
                // Grain 0 stands for atoms that belong to neither crystal, so they take no part.
                // The distances are taken between the stored positions only, without periodic
                // images.
                if (gi == 0 || gj == 0 || gi == gj) continue;
                const double dx = d.atomX[i] - d.atomX[j], dy = d.atomY[i] - d.atomY[j], dz = d.atomZ[i] - d.atomZ[j];
                best = std::min(best, std::sqrt(dx * dx + dy * dy + dz * dz));
            }
        return best;
    }
};

TEST_F(CslWindow, OnlyCubicAndHexagonalCrystalsOpenTheBuilder) {
    newDocument();
    EXPECT_FALSE(enabled(ids::ID_ENUMERATE_CSL));  // no atoms
    CrystalDescription tetragonal = cubic(1, 3.0, {{"Cu", "0", "0", "0"}});
    // The parameters are held as text. A third edge of 4 beside two of 3 makes the cell tetragonal
    // while its angles stay those of a cube.
    tetragonal.parameters[2] = "4";
    GLChild* d = crystalDocument(tetragonal);
    // The menu entry asks only for atoms. The crystal system is checked when the command runs,
    // which is why an enabled entry can still end in the message below.
    EXPECT_TRUE(enabled(ids::ID_ENUMERATE_CSL));
    doc(ids::ID_ENUMERATE_CSL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Info");
    EXPECT_EQ(messages[0].text, "This feature is implemented only for cubic and hexagonal crystal");
    EXPECT_EQ(dialogOf<EnumerateCSLDialog>(d), nullptr);
    // A refusal must leave the flag at 0, because an open dialog is recorded here as 1 and
    // disables its own menu entry.
    EXPECT_EQ(d->doc.openDialogFlags.coincidenceSiteLattice, 0);
}

// Walks one document through the whole life of a tilt build: enumerate, choose, build, show,
// translate, thin out and close. The steps build on each other, so the order matters: the later
// buttons need the interface made by the earlier ones.
TEST_F(CslWindow, ATiltBoundaryIsBuiltThinnedOutAndTheDialogRemembersItsChoices) {
    GLChild* d = crystalDocument(fcc());
    EnumerateCSLDialog* c = openCsl(d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(d->doc.openDialogFlags.coincidenceSiteLattice, 1);
    // While the dialog is open, its own command and those that would replace or delete the atoms
    // under it are disabled.
    EXPECT_FALSE(enabled(ids::ID_ENUMERATE_CSL));
    EXPECT_FALSE(enabled(ids::ID_BUILD_CRYSTAL));
    EXPECT_FALSE(enabled(ids::ID_DELETE_ALL));
    EXPECT_FALSE(enabled(ids::ID_REBUILD_UNIT_CELL));
    EXPECT_EQ(text(c->twistPlaneField), "1 1 1");
    EXPECT_EQ(text(c->twistNormalField), "1 1 1");
    EXPECT_EQ(text(c->separationField), "1.5");
    EXPECT_EQ(c->tiltSigma->getValue(), 7);
    // Build waits for a boundary chosen from a list, and Remove waits for a built interface.
    EXPECT_FALSE(c->buildButton->isEnabled());
    EXPECT_FALSE(c->removeButton->isEnabled());

    spin(c->tiltSigma, 3);
    press(c, EnumerateCSLDialog::ID_ENUMERATE_TILT);
    ASSERT_GT(c->tiltList->getNumItems(), 0);
    // The entry is looked up by its full text, so the column padding is part of the key. The last
    // number is the sigma value, here 3, and the first three are the indices.
    const std::string entry = " 1  1  1         3";
    click(c, c->tiltList, EnumerateCSLDialog::ID_TILT_LIST, entry);
    EXPECT_EQ(text(c->tiltPlaneField), "1 1 1");
    EXPECT_EQ(text(c->tiltNormalField), "1 1 1");
    EXPECT_EQ(std::string(c->tiltTable->getItemText(2, 2).text()), "1");  // w of [1 1 1]
    EXPECT_TRUE(c->buildButton->isEnabled());
    EXPECT_TRUE(c->tiltReady);

    const int before = d->doc.atomCount;
    press(c, EnumerateCSLDialog::ID_BUILD);
    EXPECT_EQ(d->doc.interfaceLabels, 1);
    EXPECT_GT(d->doc.atomCount, before);
    // Each atom carries a single tag, and those near the boundary have the interface tag in place
    // of the grain tag. Only the sum of both tells whether the crystal is present at all.
    EXPECT_GT(countTag(d->doc, TAG_GRAIN_1) + countTag(d->doc, TAG_INTERFACE_1), 0);
    EXPECT_GT(countTag(d->doc, TAG_GRAIN_2) + countTag(d->doc, TAG_INTERFACE_2), 0);
    // The whole build is one undo step.
    EXPECT_EQ(d->doc.undoCount, 1);
    EXPECT_FALSE(c->buildButton->isEnabled());
    EXPECT_TRUE(c->undoBuildButton->isEnabled());
    EXPECT_TRUE(c->removeButton->isEnabled());
    EXPECT_TRUE(c->translateButton->isEnabled());
    // The choices that led to the build are locked while it stands; taking the build back releases
    // them, as the twist test checks.
    EXPECT_FALSE(c->tiltList->isEnabled());
    EXPECT_FALSE(c->widthField->isEnabled());
    EXPECT_GT(d->doc.tagCount, 0);
    EXPECT_EQ(d->doc.tagNames[0], "Near_1 interface");

    // Show Interface selects the labelled atoms, then clears the selection.
    const int labelled = countTag(d->doc, TAG_INTERFACE_1) + countTag(d->doc, TAG_INTERFACE_2);
    ASSERT_GT(labelled, 0);
    press(c, EnumerateCSLDialog::ID_SHOW_INTERFACE);
    EXPECT_EQ(d->doc.selectedCount, labelled);
    EXPECT_EQ(std::string(c->showInterfaceButton->getText().text()), "Hide Interface");
    press(c, EnumerateCSLDialog::ID_SHOW_INTERFACE);
    EXPECT_EQ(d->doc.selectedCount, 0);
    EXPECT_EQ(std::string(c->showInterfaceButton->getText().text()), "Show Interface");

    // 100 is meant to be larger than the box. The message ends in the actual box size, so only its
    // beginning is compared: rfind with position 0 gives 0 exactly when the text starts that way.
    c->translation[0]->setText("100");
    press(c, EnumerateCSLDialog::ID_TRANSLATE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.rfind("The value of A must be less then the box size (", 0), 0u);

    // Remove says what it did, also when no pair is that close; the twin
    // boundary of copper has none at 1.5 A.
    messages.clear();
    struct Removal {
        const char* distance;
        bool removes;
    };
    // The nearest neighbours in copper are about 2.56 A apart, so 1.5 finds no pair and 2.6 does.
    // The distance that removes nothing comes first, so that both cases start from the complete
    // boundary.
    for (const Removal& r : {Removal{"1.5", false}, Removal{"2.6", true}}) {
        messages.clear();
        const int atoms = d->doc.atomCount;
        c->separationField->setText(r.distance);
        press(c, EnumerateCSLDialog::ID_REMOVE);
        ASSERT_EQ(messages.size(), 1u) << r.distance;
        EXPECT_EQ(messages[0].title, "Remove atoms");
        const int removed = atoms - d->doc.atomCount;
        EXPECT_EQ(removed > 0, r.removes) << r.distance;
        EXPECT_EQ(messages[0].text, r.removes ? "Removed " + countText(removed, "atom") + " closer than " +
                                                    r.distance + " Angstrom to the other crystal."
                                              : std::string("No atoms of the two crystals are closer than ") +
                                                    r.distance + " Angstrom: nothing was removed.");
        // Checks the atoms themselves and not just the message: after a removal no close pair may
        // be left, and for 1.5 it proves that there was none to begin with.
        EXPECT_GE(closestPairOfTwoGrains(d->doc), std::stod(r.distance));
    }

    // Close keeps what was built.
    messages.clear();
    spin(c->twistSigma, 9);
    press(c, EnumerateCSLDialog::ID_CLOSE_DIALOG);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(c->shown());
    EXPECT_EQ(d->doc.openDialogFlags.coincidenceSiteLattice, 0);
    // The tilt limit, 3, is kept in sigmaMax and the twist limit, 9, in sigmaMin. The two are
    // separate settings and not the ends of one range, so the "minimum" may be the larger.
    EXPECT_EQ(d->doc.cslSettings.sigmaMax, 3);
    EXPECT_EQ(d->doc.cslSettings.sigmaMin, 9);
    // A document holds one CSL build.
    EXPECT_FALSE(enabled(ids::ID_ENUMERATE_CSL));
    EXPECT_TRUE(enabled(ids::ID_BUILD_CRYSTAL));
}

// The tilt list starts with real boundaries; each cell table shows all its
// rows and columns without scrolling and no "-0"; Help opens the page.
TEST_F(CslWindow, TheListTableAndHelpShowWhatTheUserNeeds) {
    GLChild* d = crystalDocument(fcc());
    EnumerateCSLDialog* c = openCsl(d);
    ASSERT_NE(c, nullptr);
    // The layout has to run first, since the viewport sizes compared below are settled only then.
    testsupport::processEvents();
    for (FXTable* table : {c->tiltTable, c->twistTable}) {
        EXPECT_LE(table->getContentWidth(), table->getViewportWidth());
        EXPECT_LE(table->getContentHeight(), table->getViewportHeight());
    }
    auto str = [](const FXString& s) { return std::string(s.text()); };
    // Reads the number after the last space, so " 1  1  1         3" gives 3.
    auto sigma = [](const std::string& entry) { return std::stoi(entry.substr(entry.find_last_of(' ') + 1)); };
    spin(c->tiltSigma, 9);
    press(c, EnumerateCSLDialog::ID_ENUMERATE_TILT);
    ASSERT_GT(c->tiltList->getNumItems(), 0);
    // Sigma 1 would mean that all sites coincide, which is no boundary. With a limit of 9 the list
    // therefore has to begin at 3.
    EXPECT_EQ(sigma(str(c->tiltList->getItemText(0))), 3);
    for (FXint item = 0; item < c->tiltList->getNumItems(); ++item) {
        const std::string entry = str(c->tiltList->getItemText(item));
        EXPECT_GT(sigma(entry), 1) << entry;
        click(c, c->tiltList, EnumerateCSLDialog::ID_TILT_LIST, entry);
        // Each click refills the table, so all nine cells are read again for every entry. A
        // negative zero that reached the text formatting would show up here as "-0".
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NE(str(c->tiltTable->getItemText(r, k)), "-0") << entry;
    }
    // The dialog finds the program folder through its window, which the
    // shell handed the session when it made it, not through the shell's
    // program-wide object.
    AppState* const shell = appState;
    // With the global pointer null, a help handler that went through it would fail here instead of
    // passing unnoticed. It is restored right after the press because the next check reads it.
    appState = nullptr;
    press(c, EnumerateCSLDialog::ID_HELP);
    appState = shell;
    // Comparing the whole vector also proves that the page was opened exactly once.
    EXPECT_EQ(opened, std::vector<std::string>{appState->session.programFolder + "help/csldlg.htm"});
    EXPECT_TRUE(testsupport::fileExists(opened[0]));
}

// A width past the atom limit, or no whole number of cells, is refused
// before the build, with nothing changed or to undo.
TEST_F(CslWindow, AWidthPastTheAtomLimitIsRefused) {
    GLChild* d = crystalDocument(fcc());
    EnumerateCSLDialog* c = openCsl(d);
    ASSERT_NE(c, nullptr);
    spin(c->tiltSigma, 3);
    press(c, EnumerateCSLDialog::ID_ENUMERATE_TILT);
    click(c, c->tiltList, EnumerateCSLDialog::ID_TILT_LIST, " 1  1  1         3");
    const int before = d->doc.atomCount;
    const std::string widthName = text(c->widthLabel);
    // Each case pairs a typed width with its complete message. The first is a valid number that
    // fails on the size of the result; "3e9" and "2.5" fail as whole numbers, and "0" is a whole
    // number but out of range. The label is read from the dialog, so the messages must name the
    // field as the user sees it.
    const std::pair<const char*, std::string> cases[] = {
        {"2000000", "The grain boundary would hold more than 10000000 atoms: choose a smaller width"},
        {"3e9", widthName + ": \"3e9\" is not a whole number."},
        {"2.5", widthName + ": \"2.5\" is not a whole number."},
        {"0", widthName + ": 0 is out of range; it must be above 0."},
    };
    for (const auto& [width, message] : cases) {
        messages.clear();
        c->tabs->setCurrent(0, TRUE);  // Build is the tilt tab's
        c->widthField->setText(width);
        press(c, EnumerateCSLDialog::ID_BUILD);
        ASSERT_EQ(messages.size(), 1u) << width;
        EXPECT_EQ(messages[0].text, message);
        EXPECT_EQ(d->doc.atomCount, before);
        EXPECT_EQ(d->doc.undoCount, 0);
        // A width that is no number is shown where it is typed, on Options.
        const bool fieldRefused = message.rfind(widthName, 0) == 0;
        EXPECT_EQ(c->tabs->getCurrent(), fieldRefused ? 2 : 0) << width;
        c->tabs->setCurrent(0, TRUE);
        // A refusal keeps the chosen boundary, so the user can correct the width and press Build
        // again.
        EXPECT_TRUE(c->buildButton->isEnabled());
    }
}

TEST_F(CslWindow, ATwistBoundaryIsBuiltAndTakenBack) {
    GLChild* d = crystalDocument(fcc());
    EnumerateCSLDialog* c = openCsl(d);
    ASSERT_NE(c, nullptr);
    // TRUE makes the tab bar notify the dialog, which is how currentTab follows the change.
    c->tabs->setCurrent(1, TRUE);
    testsupport::processEvents();
    EXPECT_EQ(c->currentTab, 1);
    enter(c->twistPlaneField, "0 0 1");
    spin(c->twistSigma, 5);
    press(c, EnumerateCSLDialog::ID_ENUMERATE_TWIST);
    ASSERT_GT(c->twistList->getNumItems(), 0);
    // Any boundary will do for this test, so the first entry is taken instead of a fixed text.
    const std::string first = c->twistList->getItemText(0).text();
    click(c, c->twistList, EnumerateCSLDialog::ID_TWIST_LIST, first);
    EXPECT_TRUE(c->twistReady);
    EXPECT_FALSE(text(c->sigmaField).empty());
    ASSERT_TRUE(c->buildButton->isEnabled());

    const int before = d->doc.atomCount;
    press(c, EnumerateCSLDialog::ID_BUILD);
    EXPECT_EQ(d->doc.interfaceLabels, 1);
    // Only a change is asked for, since the direction doesn't matter here; the undo below must
    // then bring back the exact count.
    EXPECT_NE(d->doc.atomCount, before);
    press(c, EnumerateCSLDialog::ID_UNDO_BUILD);
    EXPECT_EQ(d->doc.atomCount, before);
    EXPECT_EQ(d->doc.interfaceLabels, 0);
    EXPECT_TRUE(c->buildButton->isEnabled());
    EXPECT_FALSE(c->undoBuildButton->isEnabled());
    EXPECT_FALSE(c->removeButton->isEnabled());
    EXPECT_TRUE(c->twistList->isEnabled());
    // With the build taken back the dialog closes without Remove.
    press(c, FXDialogBox::ID_CANCEL);
    EXPECT_FALSE(c->shown());
    EXPECT_TRUE(messages.empty());
}

TEST_F(CslWindow, FieldsRefuseWhatTheyCannotTakeAndTabsShowTheirButtons) {
    GLChild* d = crystalDocument(fcc());
    EnumerateCSLDialog* c = openCsl(d);
    ASSERT_NE(c, nullptr);
    // Anything can be typed; Enter and the buttons check it.
    EXPECT_TRUE(type(c->twistPlaneField, "1 a 0"));
    EXPECT_TRUE(type(c->twistPlaneField, "-1 1 0"));
    // Common factors are divided out on Enter, here 2, and the result is copied to the other
    // field, so plane and normal stay equal.
    enter(c->twistPlaneField, "2 4 6");
    EXPECT_EQ(text(c->twistPlaneField), "1 2 3");
    EXPECT_EQ(text(c->twistNormalField), "1 2 3");
    // Three zeros have no common divisor to divide by and must come through unchanged.
    enter(c->twistPlaneField, "0 0 0");
    EXPECT_EQ(text(c->twistPlaneField), "0 0 0");
    // The link works from the normal to the plane as well: 2 2 0 becomes 1 1 0 in both.
    enter(c->twistNormalField, "2 2 0");
    EXPECT_EQ(text(c->twistNormalField), "1 1 0");
    EXPECT_EQ(text(c->twistPlaneField), "1 1 0");
    enter(c->twistPlaneField, "  ");
    EXPECT_EQ(text(c->twistNormalField), " ");

    // Incomplete indices are refused by name, not read as (1 0 0).
    messages.clear();
    enter(c->twistNormalField, "1 1 1");
    // A refused entry stays as typed for the user to correct, and it isn't copied, so the normal
    // keeps 1 1 1.
    enter(c->twistPlaneField, "1 0");
    EXPECT_EQ(text(c->twistPlaneField), "1 0");
    EXPECT_EQ(text(c->twistNormalField), "1 1 1");
    press(c, EnumerateCSLDialog::ID_ENUMERATE_TWIST);
    EXPECT_EQ(c->twistList->getNumItems(), 0);
    enter(c->twistNormalField, "1 1 1 x");
    const std::string planeProblem = "Plane(h k l): three whole numbers are needed (such as 1 1 0); \"1 0\" is not that.";
    std::vector<std::string> said;
    for (const MessageRequest& m : messages) said.push_back(m.text);
    // The plane is reported twice, once on Enter and once by Enumerate, which checks the fields
    // again and lists nothing. The third message comes from Enter in the normal field.
    EXPECT_EQ(said, (std::vector<std::string>{
                                  planeProblem, planeProblem,
                                  "Normal[u v w]: three whole numbers are needed (such as 1 1 0); \"1 1 1 x\" is not that."}));
    EXPECT_EQ(messages[0].title, "Error");
    enter(c->twistNormalField, "1 1 1");
    messages.clear();
    EXPECT_TRUE(type(c->widthField, "0"));
    EXPECT_TRUE(type(c->labelDistanceField, "-4"));
    EXPECT_TRUE(type(c->labelDistanceField, "5"));

    // Switching the dimension also changes the unit of the width, so the typed number can't be
    // kept: the "0" from above gives way to a default of 4 in Angstroms or 1 in fractions. The
    // third translation field is offered in two dimensions only.
    press(c, EnumerateCSLDialog::ID_TWO_DIMENSIONAL);
    EXPECT_FALSE(c->threeDimensional->getCheck());
    EXPECT_EQ(text(c->widthLabel), "Width(Angstroms)");
    EXPECT_EQ(text(c->widthField), "4");
    EXPECT_TRUE(c->translation[2]->shown());
    press(c, EnumerateCSLDialog::ID_THREE_DIMENSIONAL);
    EXPECT_EQ(text(c->widthLabel), "Width(Fractional)");
    EXPECT_EQ(text(c->widthField), "1");
    EXPECT_FALSE(c->translation[2]->shown());
    press(c, EnumerateCSLDialog::ID_REMOVE_CRYSTAL_2);
    EXPECT_TRUE(c->removalMethod[2]->getCheck());
    EXPECT_FALSE(c->removalMethod[0]->getCheck());

    c->tabs->setCurrent(2, TRUE);
    testsupport::processEvents();
    EXPECT_FALSE(c->buildButton->shown());
    c->tabs->setCurrent(0, TRUE);
    testsupport::processEvents();
    EXPECT_TRUE(c->buildButton->shown());
    // Shown but disabled: the tab brings the button back, yet no boundary has been chosen.
    EXPECT_FALSE(c->buildButton->isEnabled());

    // The close box keeps nothing; Close keeps the choices.
    press(c, FXDialogBox::ID_CANCEL);
    // Still 0 although the method for crystal 2 was picked before the close box was used. The
    // reopened dialog confirms it by showing method 0 again.
    EXPECT_EQ(d->doc.cslSettings.choices[4], 0);
    c = openCsl(d);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->removalMethod[0]->getCheck());
    press(c, EnumerateCSLDialog::ID_TWO_DIMENSIONAL);
    press(c, EnumerateCSLDialog::ID_REMOVE_CRYSTAL_1);
    press(c, EnumerateCSLDialog::ID_CLOSE_DIALOG);
    c = openCsl(d);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->twoDimensional->getCheck());
    EXPECT_TRUE(c->removalMethod[1]->getCheck());
    EXPECT_EQ(text(c->widthLabel), "Width(Angstroms)");
    press(c, EnumerateCSLDialog::ID_CLOSE_DIALOG);
}

// Fixture for the bicrystal tests, which keep several documents open at once and so have to say
// which one the dialog belongs to.
class BicrystalWindow : public BuilderWindowTest {
protected:
    BiStructureDialog* openBicrystal(GLChild* d) {
        // The command acts on the active document, and that is usually the last one created, not
        // the one the test wants.
        window->getMdiClient()->setActiveChild(d);
        doc(ids::ID_BUILD_BICRYSTAL);
        return dialogOf<BiStructureDialog>(d);
    }
    void chooseCrystal(BiStructureDialog* b, int list, int item) {
        b->crystals[size_t(list)]->setCurrentItem(item);
        // The list alone doesn't notify the dialog, so its command is sent too. Adding the list
        // number, 0 or 1, relies on the two command ids being consecutive.
        press(b, BiStructureDialog::ID_CRYSTAL_1 + list);
    }
};

// Uses one-atom cells with edges 4.0 and 4.2, so that every expected length, mismatch and atom
// count can be worked out by hand.
TEST_F(BicrystalWindow, TwoCrystalsAreStackedIntoANewDocument) {
    GLChild* first = crystalDocument(cubic(1, 4.0, {{"Cu", "0", "0", "0"}}));
    GLChild* second = crystalDocument(cubic(1, 4.2, {{"Ni", "0", "0", "0"}}));
    newDocument();
    EXPECT_FALSE(enabled(ids::ID_BUILD_BICRYSTAL));  // an empty document
    BiStructureDialog* b = openBicrystal(first);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(b->getTitle().text()), "Build interface");
    // The two crystals and the empty document, in the order they were created; each entry carries
    // its window as item data.
    ASSERT_EQ(b->crystals[0]->getNumItems(), 3);
    EXPECT_EQ(b->crystals[0]->getItemData(0), first);
    EXPECT_EQ(text(b->vacuumGap), "1.5");
    EXPECT_EQ(text(b->separation), "1.5");
    EXPECT_EQ(text(b->translation[0]), "0.");
    EXPECT_TRUE(b->cellChoice[2]->getCheck());  // average
    EXPECT_FALSE(b->optionsTab->isEnabled());
    chooseCrystal(b, 1, 1);
    EXPECT_EQ(text(b->cellFields[0]), "4.1");
    // The mismatch is a percentage of the chosen cell edge. For the average it is 0.1 / 4.1 =
    // 2.43902 %, for the cell of crystal 1 it is 0.2 / 4 = 5 %, and for that of crystal 2 it is
    // 0.2 / 4.2 = 4.7619 %.
    EXPECT_EQ(text(b->cellFields[3]), "2.43902");
    press(b, BiStructureDialog::ID_CELL_CRYSTAL_1);
    EXPECT_EQ(text(b->cellFields[0]), "4");
    EXPECT_EQ(text(b->cellFields[3]), "5");
    press(b, BiStructureDialog::ID_CELL_CRYSTAL_2);
    EXPECT_EQ(text(b->cellFields[0]), "4.2");
    EXPECT_EQ(text(b->cellFields[3]), "4.7619");
    EXPECT_FALSE(b->cellChoice[0]->getCheck());

    press(b, BiStructureDialog::ID_CELL_CRYSTAL_1);
    // Without constant density the second crystal keeps its height of 4.2, which the expected cell
    // height of 4.0 + 4.2 + 1.5 = 9.7 below depends on.
    b->keepDensity->setCheck(FALSE);
    const int documentsBefore = int(documents().size());
    press(b, BiStructureDialog::ID_BUILD);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(int(documents().size()), documentsBefore + 1);
    GLChild* t = activeDocument();
    ASSERT_NE(t, first);
    // From here on the dialog works on the new document and no longer on the one it was opened
    // from.
    EXPECT_EQ(b->document, t);
    EXPECT_EQ(t->doc.atomCount, 2);
    EXPECT_EQ(countTag(t->doc, TAG_GRAIN_1), 1);
    EXPECT_EQ(countTag(t->doc, TAG_GRAIN_2), 1);
    EXPECT_NEAR(t->doc.cellC, 4.0 + 4.2 + 1.5, 1e-9);
    EXPECT_EQ(t->doc.cellBoxMode, CellBoxMode::Lattice);
    EXPECT_TRUE(t->doc.modified());
    // The choices go to the session already at Build, while the dialog is still open.
    EXPECT_EQ(appState->session.interfaceChoices.unitCellChoice, 1);
    EXPECT_EQ(appState->session.interfaceChoices.keepDensityConstant, 0);
    // The two crystals are left as they were.
    EXPECT_EQ(first->doc.atomCount, 1);
    EXPECT_EQ(second->doc.atomCount, 1);
    EXPECT_FALSE(second->doc.modified());
    // One build per dialog; then its options act on the interface.
    EXPECT_TRUE(b->optionsTab->isEnabled());
    // An update handler enables or disables whichever widget sent the message. A spare button as
    // sender therefore reveals the answer without waiting for the toolkit's own update round.
    FXButton probe(b, "probe");
    b->handle(&probe, FXSEL(SEL_UPDATE, BiStructureDialog::ID_BUILD), nullptr);
    EXPECT_FALSE(probe.isEnabled());
    b->handle(&probe, FXSEL(SEL_UPDATE, BiStructureDialog::ID_TRANSLATE), nullptr);
    EXPECT_TRUE(probe.isEnabled());

    // The interface took the cell of crystal 1, so the limit along B is 4, and a shift of 5 is
    // refused before any atom moves.
    b->translation[1]->setText("5");
    press(b, BiStructureDialog::ID_TRANSLATE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The value of B must be less then the box size (4)");
    // Finds the single atom of crystal 1, the one that moves by default. Its index stays valid
    // over the translation, which changes positions but not the order.
    int top = 0;
    for (int i = 0; i < t->doc.atomCount; ++i)
        if (t->doc.atomTags[i] == TAG_GRAIN_1) top = i;
    const double x = t->doc.atomX[top];
    b->translation[1]->setText("0");
    b->translation[0]->setText("1");
    press(b, BiStructureDialog::ID_TRANSLATE);
    EXPECT_NEAR(t->doc.atomX[top], x + 1.0, 1e-9);

    // Everything closer than 10 Å loses its crystal-2 atom.
    b->separation->setText("10");
    press(b, BiStructureDialog::ID_REMOVE_CRYSTAL_2);
    press(b, BiStructureDialog::ID_REMOVE);
    EXPECT_EQ(t->doc.atomCount, 1);
    EXPECT_EQ(countTag(t->doc, TAG_GRAIN_2), 0);
    press(b, BiStructureDialog::ID_MOVE_CRYSTAL_2);
    // Here the close box keeps the last choices in the session, unlike that of the
    // coincidence-site-lattice dialog, which drops them.
    press(b, FXDialogBox::ID_CANCEL);
    EXPECT_FALSE(b->shown());
    EXPECT_EQ(appState->session.interfaceChoices.minimumSeparation, 10.0);
    EXPECT_EQ(appState->session.interfaceChoices.removalMethod, 2);
    EXPECT_EQ(appState->session.interfaceChoices.translatedCrystal, 2);
}

TEST_F(BicrystalWindow, HelpOpensTheDialogsPageOnEitherTab) {
    GLChild* first = crystalDocument(cubic(1, 4.0, {{"Cu", "0", "0", "0"}}));
    BiStructureDialog* b = openBicrystal(first);
    ASSERT_NE(b, nullptr);
    press(b, BiStructureDialog::ID_HELP);
    // The second tab is disabled until an interface exists, so a build has to come before
    // switching to it.
    press(b, BiStructureDialog::ID_BUILD);
    b->tabs->setCurrent(1, TRUE);
    press(b, BiStructureDialog::ID_HELP);
    const std::string page = appState->session.programFolder + "help/bicrystaldlg.htm";
    EXPECT_EQ(opened, (std::vector<std::string>{page, page}));
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(BicrystalWindow, ClosedDocumentsLeaveTheListsAndTheInterfaceOptions) {
    GLChild* first = crystalDocument(cubic(1, 4.0, {{"Cu", "0", "0", "0"}}));
    GLChild* second = crystalDocument(cubic(1, 4.2, {{"Ni", "0", "0", "0"}}));
    BiStructureDialog* b = openBicrystal(first);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->crystals[1]->getNumItems(), 2);
    second->close();
    // Lets the closing finish before the documents are counted. The pointer to the second document
    // must not be used after this.
    testsupport::processEvents();
    ASSERT_EQ(documents().size(), 1u);
    // A command handled after the close must work with lists that no longer offer the closed
    // document.
    press(b, BiStructureDialog::ID_CELL_AVERAGE);
    EXPECT_EQ(b->crystals[1]->getNumItems(), 1);
    // The same document as both crystals: twice its atoms, one of each grain.
    press(b, BiStructureDialog::ID_BUILD);
    GLChild* t = activeDocument();
    ASSERT_NE(t, first);
    EXPECT_EQ(t->doc.atomCount, 2);
    // Marked as saved so that closing the freshly built, modified document doesn't ask about
    // unsaved changes.
    t->doc.markSaved();
    t->close();
    testsupport::processEvents();
    FXButton probe(b, "probe");
    b->handle(&probe, FXSEL(SEL_UPDATE, BiStructureDialog::ID_REMOVE), nullptr);
    EXPECT_FALSE(probe.isEnabled());
    // Sent directly, past the disabled state, to show that the handler itself copes with an
    // interface whose document has been closed.
    press(b, BiStructureDialog::ID_REMOVE);  // nothing left to act on
    press(b, FXDialogBox::ID_CANCEL);
    EXPECT_EQ(first->doc.atomCount, 1);
}

}  // namespace
