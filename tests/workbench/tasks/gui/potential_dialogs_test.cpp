// The pair potential table, its parameter dialogs with the potential
// databases, and the wall potential, driven through their widgets.
#include <gtest/gtest.h>

#include <algorithm>

#include "tasks/gui/pair_parameter_dialogs.h"
#include "tasks/gui/set_potential_dialog.h"
#include "tasks/gui/wall_potential_dialog.h"
#include "workbench/shell/gui/shell_fixture.h"
#include "workbench/tasks/gui/task_fixture.h"

using namespace FX;
namespace doc = DocumentCommand;

namespace tasktest {
namespace {

// Each test queues one callback in steps for each dialog it expects, in the order the dialogs
// open, and then issues a menu command. The command runs the dialogs to their end, so checks
// written after it see the document as OK or Cancel left it. Pressing a button that opens a nested
// dialog uses up the next callback before press returns. Callbacks return what accept or cancel
// gives; accept gives 0 when the dialog refuses and stays open, so a test must then correct the
// input or cancel.
class PotentialDialogs : public TaskWindowTest {
protected:
    // Three types A, B, C, in a box wide enough for the usual cut-offs.
    void threeTypes() {
        // Four argon cells of 5.26 A make an edge of about 21 A, so a cut-off is accepted up to
        // about 10.5 A.
        argonDocument(4);
        DocumentData& d = child->doc;
        setTypes(d, {"A", "B", "C"}, {1, 2, 3});
        // Type numbers in atomTypes count from 1, while the atom index counts from 0; the second
        // and third atoms become B and C, so both added types are in use.
        d.atomTypes[1] = 2;
        d.atomTypes[2] = 3;
        // Three types give 3 * 4 / 2 = 6 unordered pairs, held at 0 to 5. Resetting them gives
        // each the default record, whose kind the table shows as Morse.
        for (int k = 0; k < 6; ++k) d.pairPotentials[size_t(k)] = PairPotential{};
    }
    // The Set Properties button as the toolkit's update leaves it.
    static bool propertiesEnabled(SetPotentialDialog& dialog) {
        // FOX normally sends SEL_UPDATE when it is idle. Sending it by hand makes the button's
        // state current at once, so the result does not depend on the event loop having run.
        dialog.handle(dialog.setProperties, FXSEL(SEL_UPDATE, SetPotentialDialog::ID_SET_PROPERTIES), nullptr);
        return dialog.setProperties->isEnabled() != FALSE;
    }
    // The texts come in the order of dialog.fields, which differs from one potential kind to
    // another, so an expected list is valid for one kind only.
    static std::vector<std::string> fieldTexts(PairParameterDialog& dialog) {
        std::vector<std::string> texts;
        for (FXTextField* field : dialog.fields) texts.push_back(text(field));
        return texts;
    }
};

TEST_F(PotentialDialogs, PairsKindsAndTheSetPropertiesButton) {
    // No document has been made yet, so both commands must be grey; threeTypes below creates the
    // one that enables them.
    EXPECT_FALSE(enabled(doc::ID_SET_POTENTIAL));
    EXPECT_FALSE(enabled(doc::ID_WALL_POTENTIAL));
    threeTypes();
    EXPECT_TRUE(enabled(doc::ID_SET_POTENTIAL));
    // Pairs are numbered row by row with the second type not below the first: A-A 0, A-B 1, A-C 2,
    // B-B 3, B-C 4, C-C 5. Index 4 is therefore B and C, the row chosen further down.
    child->doc.pairPotentials[4].kind = "Tersoff B";
    // The callback has to be queued before the command is issued, because the dialog opens and
    // closes inside that call.
    steps.push_back([this](FXDialogBox& d) {
        SetPotentialDialog& dialog = as<SetPotentialDialog>(d);
        // The document is marked while the pair table is open and released after it closes, as the
        // check for 0 after the command shows.
        EXPECT_EQ(child->doc.dialogActive, 1);
        std::vector<std::string> pairs;
        for (int k = 0; k < dialog.pairBox->getNumItems(); ++k) pairs.push_back(dialog.pairBox->getItemText(k).text());
        EXPECT_EQ(pairs, (std::vector<std::string>{"A and A", "A and B", "A and C", "B and B", "B and C", "C and C"}));
        EXPECT_EQ(dialog.kindBox->getNumItems(), 14);
        EXPECT_EQ(dialog.kindBox->getNumVisible(), 14);  // every kind at once
        EXPECT_EQ(dialog.pairBox->getNumVisible(), 6);
        EXPECT_EQ(dialog.pairBox->getCurrentItem(), 0);
        EXPECT_EQ(dialog.currentKind(), "Morse");
        EXPECT_TRUE(propertiesEnabled(dialog));
        EXPECT_STREQ(dialog.setProperties->getText().text(), "Set Properties");
        // Pending events are handled first so that the window has had its chance to paint before
        // it is captured.
        testsupport::processEvents();
        EXPECT_TRUE(shelltest::saveScreenshot(&dialog, std::string(ARTIFACT_DIR) + "/set_potential_dialog.png"));

        choose(dialog.pairBox, 4);
        EXPECT_EQ(dialog.currentKind(), "Tersoff B");
        EXPECT_FALSE(propertiesEnabled(dialog));
        // These kinds have no parameters to edit here, so the button must go grey as soon as one
        // is chosen, not only when a pair that already has such a kind is shown.
        for (const char* kind : {"SW", "Tersoff C", "Maruyama", "Watanabe"}) {
            choose(dialog.kindBox, indexOf(dialog.kindBox, kind));
            EXPECT_FALSE(propertiesEnabled(dialog)) << kind;
        }
        choose(dialog.kindBox, indexOf(dialog.kindBox, "EAM"));
        EXPECT_TRUE(propertiesEnabled(dialog));
        // EAM takes its values from a table file, so the same button opens a file dialog and its
        // label changes. The BKS check that follows proves that the label changes back.
        EXPECT_STREQ(dialog.setProperties->getText().text(), "Poten file");
        choose(dialog.kindBox, indexOf(dialog.kindBox, "BKS"));
        EXPECT_TRUE(propertiesEnabled(dialog));
        EXPECT_STREQ(dialog.setProperties->getText().text(), "Set Properties");
        // "For all types" gives every pair the kind shown.
        click(dialog.forAllTypes, true);
        choose(dialog.kindBox, indexOf(dialog.kindBox, "LJ"));
        // The kind was chosen while pair 4 was current. Moving to pair 1 shows that the ticked box
        // spread it to the other rows of the working copy, before OK is pressed.
        choose(dialog.pairBox, 1);
        EXPECT_EQ(dialog.currentKind(), "LJ");
        return accept(d);
    });
    command(doc::ID_SET_POTENTIAL);
    EXPECT_EQ(child->doc.dialogActive, 0);
    EXPECT_TRUE(child->doc.modified());
    // Six pairs changed but one OK counts as a single undo step.
    EXPECT_EQ(child->doc.undoCount, 1);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(child->doc.pairPotentials[size_t(k)].kind, "LJ") << k;
    // Index 6 is the first record past the six pairs of three types. It keeps its kind, so "For
    // all types" covers just the pairs in use.
    EXPECT_EQ(child->doc.pairPotentials[6].kind, "Morse");

    // Cancel leaves the document and its modified flag as they were; a kind
    // outside the list shows nothing and ticking "For all types" then
    // empties every kind of the working copy.
    child->doc.markSaved();
    // Writing the record directly does not set the modified flag, so the flag can still show
    // whether Cancel touched the document.
    child->doc.pairPotentials[0].kind = "RGL";
    steps.push_back([](FXDialogBox& d) {
        SetPotentialDialog& dialog = as<SetPotentialDialog>(d);
        EXPECT_EQ(dialog.currentKind(), "");
        EXPECT_FALSE(propertiesEnabled(dialog));
        click(dialog.forAllTypes, true);
        choose(dialog.pairBox, 2);
        EXPECT_EQ(dialog.currentKind(), "");
        return cancel(d);
    });
    command(doc::ID_SET_POTENTIAL);
    EXPECT_EQ(child->doc.pairPotentials[0].kind, "RGL");
    // The working copy had its kinds emptied, pair 2 included, yet the document still holds the LJ
    // stored by the first OK.
    EXPECT_EQ(child->doc.pairPotentials[2].kind, "LJ");
    EXPECT_FALSE(child->doc.modified());
    EXPECT_EQ(child->doc.undoCount, 1);
}

TEST_F(PotentialDialogs, ParameterDialogsEditTheWorkingRecord) {
    threeTypes();
    // p refers to the record inside the document, not to a copy, so the checks after the command
    // read what OK stored there.
    PairPotential& p = child->doc.pairPotentials[1];
    // Both values have more digits than the boxes show, which makes the rounding of each box
    // visible: 1.2345678912 appears as 1.2345679 with eight digits and as 1.23457 with six.
    p.u = 1.2345678912;
    p.an = 2.123456789;
    // The table opens on pair 0, so the step has to move to pair 1, the record p refers to, before
    // it opens any parameter dialog.
    const auto pair1 = [](FXDialogBox& d) -> SetPotentialDialog& {
        SetPotentialDialog& dialog = as<SetPotentialDialog>(d);
        choose(dialog.pairBox, 1);
        return dialog;
    };
    std::vector<std::vector<std::string>> shown;
    steps.push_back([&](FXDialogBox& d) {
        SetPotentialDialog& dialog = pair1(d);
        // A new pair's Morse dialog shows its values; Morse_shift 6 digits.
        press(&dialog, SetPotentialDialog::ID_SET_PROPERTIES);
        // Each choice of kind and press opens one nested dialog and returns when that dialog
        // closes. The five presses use up the five callbacks queued below, so the order of kinds
        // here must match the order of those callbacks.
        choose(dialog.kindBox, indexOf(dialog.kindBox, "Morse_shift"));
        press(&dialog, SetPotentialDialog::ID_SET_PROPERTIES);
        choose(dialog.kindBox, indexOf(dialog.kindBox, "MorseM"));
        press(&dialog, SetPotentialDialog::ID_SET_PROPERTIES);
        choose(dialog.kindBox, indexOf(dialog.kindBox, "BKS"));
        press(&dialog, SetPotentialDialog::ID_SET_PROPERTIES);
        choose(dialog.kindBox, indexOf(dialog.kindBox, "Buckingham"));
        press(&dialog, SetPotentialDialog::ID_SET_PROPERTIES);
        return accept(d);
    });
    std::vector<std::string> titles;
    // One callback serves three dialogs: it records what is shown and cancels, so the values seen
    // by the next dialog have not been altered by this one.
    auto look = [&](FXDialogBox& d) {
        shown.push_back(fieldTexts(static_cast<PairParameterDialog&>(d)));
        titles.push_back(d.getTitle().text());
        return cancel(d);
    };
    steps.push_back(look);
    steps.push_back(look);
    steps.push_back(look);
    steps.push_back([&](FXDialogBox& d) {
        PairParameterDialog& bks = as<PairParameterDialog>(d);
        EXPECT_STREQ(bks.getTitle().text(), "Set parameters for BKS potential");
        bks.fields[0]->setText("1500.5");
        // The boxes of this dialog are, in order, bksA, bksB, c25 and bksRc, so the empty one is
        // c25. A zero typed afterwards is accepted, which separates "no number" from the number 0.
        bks.fields[2]->setText("");
        bks.fields[3]->setText("7");
        EXPECT_EQ(accept(d), 0u);  // an empty box is no number: the dialog stays
        bks.fields[2]->setText("0");
        return accept(d);
    });
    steps.push_back([&](FXDialogBox& d) {
        PairParameterDialog& buck = as<PairParameterDialog>(d);
        EXPECT_STREQ(buck.getTitle().text(), "Set parameters for Buckingham potentials");
        // The value is typed and then dropped by Cancel, to show that the nested dialog writes to
        // the working record on OK only.
        buck.fields[2]->setText("9");
        return cancel(d);
    });
    command(doc::ID_SET_POTENTIAL);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"SetPotentialDialog", "PairParameterDialog", "PairParameterDialog",
                                                 "PairParameterDialog", "PairParameterDialog", "PairParameterDialog"}));
    // Morse and Morse_shift share one title, so the list of titles alone cannot tell the first two
    // dialogs apart; the digits in their boxes do.
    EXPECT_EQ(titles, (std::vector<std::string>{"Set parameters for Morse potentials",
                                                "Set parameters for Morse potentials",
                                                "Set parameters for MorseM potentials"}));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"1.2345679", "0", "0", "0"}));
    EXPECT_EQ(shown[1], (std::vector<std::string>{"1.23457", "0", "0", "0"}));
    EXPECT_EQ(shown[2], (std::vector<std::string>{"1.2345679", "0", "2.12346", "0", "0"}));
    // The kind is the last one chosen in the table and is stored by its OK, even though the
    // Buckingham parameter dialog was cancelled. The BKS values accepted earlier survive the
    // change of kind.
    EXPECT_EQ(p.kind, "Buckingham");
    EXPECT_EQ(p.bksA, 1500.5);
    EXPECT_EQ(p.c25, 0);
    EXPECT_EQ(p.bksRc, 7);
    // MorseM displayed this value as 2.12346, so opening and cancelling a dialog must not write
    // the rounded text back.
    EXPECT_EQ(p.an, 2.123456789);  // the cancelled dialog stored nothing
}

TEST_F(PotentialDialogs, DatabasesFillTheBoxesByTheElementNames) {
    argonDocument(4);  // 21 A, wider than twice 8.5 A
    // The names matter here: the lookup goes by the two element names of the pair, as the message
    // "ar-kr not found" below shows.
    setTypes(child->doc, {"Ar", "Kr"}, {39.948, 83.798});
    child->doc.pairPotentials[0].kind = "LJ";
    std::vector<std::string> found;
    steps.push_back([&](FXDialogBox& d) {
        SetPotentialDialog& dialog = as<SetPotentialDialog>(d);
        press(&dialog, SetPotentialDialog::ID_SET_PROPERTIES);  // Ar and Ar
        choose(dialog.pairBox, 1);                               // Ar and Kr
        choose(dialog.kindBox, indexOf(dialog.kindBox, "Morse"));
        press(&dialog, SetPotentialDialog::ID_SET_PROPERTIES);
        return accept(d);
    });
    steps.push_back([&](FXDialogBox& d) {
        PairParameterDialog& lj = as<PairParameterDialog>(d);
        press(&lj, PairParameterDialog::ID_DATABASE);
        found = fieldTexts(lj);
        return accept(d);
    });
    steps.push_back([&](FXDialogBox& d) {
        PairParameterDialog& morse = as<PairParameterDialog>(d);
        // A value is typed before the lookup so that a failed one can be seen to leave the boxes
        // alone.
        morse.fields[0]->setText("0.25");
        press(&morse, PairParameterDialog::ID_DATABASE);
        EXPECT_EQ(text(morse.fields[0]), "0.25");
        return cancel(d);
    });
    command(doc::ID_SET_POTENTIAL);
    // Argon: U, Sigma, Cutoff, n, m from lj.pot's U, Sigma, n, m, Cutoff.
    ASSERT_EQ(found.size(), 5u);
    // The expected cut-off is 2.5 times Sigma: 2.5 * 3.405 = 8.5125. It is below half the box,
    // about 10.5 A, so OK accepts it.
    EXPECT_EQ(found[1], "3.405");
    EXPECT_EQ(found[2], "8.5125");
    EXPECT_EQ(found[3], "12");
    EXPECT_EQ(found[4], "6");
    EXPECT_EQ(child->doc.pairPotentials[0].ljSigma, 3.405);
    EXPECT_EQ(child->doc.pairPotentials[0].ljRc, 8.5125);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().title, "Warning");
    EXPECT_EQ(messages.back().icon, MessageIcon::Warning);
    EXPECT_EQ(messages.back().text, "ar-kr not found for Morse potential");
    EXPECT_EQ(child->doc.pairPotentials[1].kind, "Morse");
    // The 0.25 typed into the first box was cancelled, so the record keeps its default of 0.
    EXPECT_EQ(child->doc.pairPotentials[1].u, 0);

    // A missing database file is an error and changes nothing.
    fs::remove(program->file("potentials/lj.pot"));
    messages.clear();
    // The table opens on pair 0, which the first half left as LJ, so the nested dialog is the one
    // that needs lj.pot.
    steps.push_back([](FXDialogBox& d) {
        press(&d, SetPotentialDialog::ID_SET_PROPERTIES);
        return cancel(d);
    });
    steps.push_back([](FXDialogBox& d) {
        press(&d, PairParameterDialog::ID_DATABASE);
        return cancel(d);
    });
    command(doc::ID_SET_POTENTIAL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].text, "can't open file lj.pot");
}

// The BKS dialog fills its boxes from the shipped database as the LJ one
// does: silica's Si-O pair.
TEST_F(PotentialDialogs, TheBksDialogFillsItsBoxesFromItsDatabase) {
    argonDocument(4);  // 21 A, wider than twice 5.5 A
    setTypes(child->doc, {"Si", "O"}, {28.0855, 15.999});
    // With two types the pairs are Si-Si 0, Si-O 1 and O-O 2, so index 1 is the silicon and oxygen
    // pair.
    child->doc.pairPotentials[1].kind = "BKS";
    std::vector<std::string> found;
    steps.push_back([&](FXDialogBox& d) {
        SetPotentialDialog& dialog = as<SetPotentialDialog>(d);
        choose(dialog.pairBox, 1);  // Si and O
        press(&dialog, SetPotentialDialog::ID_SET_PROPERTIES);
        return accept(d);
    });
    steps.push_back([&](FXDialogBox& d) {
        PairParameterDialog& bks = as<PairParameterDialog>(d);
        const std::vector<std::string> texts = testsupport::windowTexts(&d);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Database"), texts.end());
        press(&bks, PairParameterDialog::ID_DATABASE);
        found = fieldTexts(bks);
        return accept(d);
    });
    command(doc::ID_SET_POTENTIAL);
    EXPECT_EQ(found, (std::vector<std::string>{"18003.757", "4.87318", "133.5381", "5.5"}));
    const PairPotential& p = child->doc.pairPotentials[1];
    // The shown texts and the stored numbers are checked separately: the boxes could be filled
    // correctly and still be stored in the wrong members.
    EXPECT_EQ(p.bksA, 18003.757);
    EXPECT_EQ(p.bksB, 4.87318);
    EXPECT_EQ(p.c25, 133.5381);
    EXPECT_EQ(p.bksRc, 5.5);
}

TEST_F(PotentialDialogs, ALennardJonesDiameterOfZeroOrBelowIsRefused) {
    argonDocument(4);  // 21 A, wider than twice 8.5 A
    child->doc.pairPotentials[0].kind = "LJ";
    steps.push_back([](FXDialogBox& d) {
        press(&d, SetPotentialDialog::ID_SET_PROPERTIES);
        return accept(d);
    });
    steps.push_back([this](FXDialogBox& d) {
        PairParameterDialog& lj = as<PairParameterDialog>(d);
        // Zero is the edge of the allowed range and -3.4 lies beyond it. Messages are cleared on
        // each pass so that the count of one belongs to the current value.
        for (const char* sigma : {"-3.4", "0"}) {
            messages.clear();
            lj.fields[1]->setText(sigma);
            EXPECT_EQ(accept(d), 0u) << sigma;
            EXPECT_EQ(messages.size(), 1u);
            // EXPECT_EQ lets the callback go on after a failure, and ASSERT_EQ cannot be used in a
            // lambda that returns a value, so an empty list has to be guarded before it is
            // indexed.
            if (!messages.empty())
                EXPECT_EQ(messages[0].text, std::string("Sigma (A): ") + sigma + " is out of range; it must be above 0.");
        }
        lj.fields[1]->setText("3.4");
        return accept(d);
    });
    command(doc::ID_SET_POTENTIAL);
    EXPECT_EQ(child->doc.pairPotentials[0].ljSigma, 3.4);
}

// A cut-off the periodic box cannot hold is refused with the numbers, in
// every parameter dialog; the dialog stays with the typed values.
TEST_F(PotentialDialogs, ACutoffOfHalfTheBoxOrMoreIsRefusedWithTheNumbers) {
    argonDocument(1);  // a cube of 5.26 A
    for (const char* kind : {"LJ", "BKS", "Morse"}) {
        child->doc.pairPotentials[0].kind = kind;
        messages.clear();
        steps.push_back([](FXDialogBox& d) {
            press(&d, SetPotentialDialog::ID_SET_PROPERTIES);
            return accept(d);
        });
        steps.push_back([this, kind](FXDialogBox& d) {
            PairParameterDialog& dialog = as<PairParameterDialog>(d);
            FXTextField* cutoff = nullptr;
            // The cut-off box sits at a different place in each kind, for example index 2 for LJ
            // and 3 for BKS. It is found by its label, which relies on parameterBoxes and fields
            // having the same order.
            for (size_t k = 0; k < dialog.fields.size(); ++k)
                if (std::string(parameterBoxes(kind)[k].label) == "Cutoff (A):")
                    cutoff = dialog.fields[k];
            EXPECT_NE(cutoff, nullptr) << kind;
            // Without the box the callback cannot go on, and the dialog must still be closed or
            // the command would not return.
            if (cutoff == nullptr) return cancel(d);
            // Half of 5.26 is exactly 2.63, so this is the limit itself: the rule is strictly
            // below, and 2.63 is refused while 2.6 passes.
            cutoff->setText("2.63");
            EXPECT_EQ(accept(d), 0u) << kind;
            EXPECT_EQ(messages.size(), 1u) << kind;
            if (!messages.empty())
                EXPECT_EQ(messages[0].text,
                          "Cutoff 2.63 A is not below half the narrowest width of the periodic box (5.26 A / 2 = 2.63 A): "
                          "the engine needs the box wider than twice every cut-off.\n"
                          "Choose a shorter cut-off, or a larger box (Lattice > Super Cell).");
            EXPECT_EQ(text(cutoff), "2.63");
            cutoff->setText("2.6");
            return accept(d);
        });
        command(doc::ID_SET_POTENTIAL);
        // The count is still one after the command, so accepting 2.6 raised no further message.
        EXPECT_EQ(messages.size(), 1u) << kind;
        const PairPotential& p = child->doc.pairPotentials[0];
        // The cut-off is kept in a different member for each kind: ljRc for LJ, bksRc for BKS and
        // rc for Morse.
        EXPECT_EQ(std::string(kind) == "LJ" ? p.ljRc : std::string(kind) == "BKS" ? p.bksRc : p.rc, 2.6) << kind;
    }
}

TEST_F(PotentialDialogs, EamFileIsChosenWithBrowse) {
    argonDocument(1);
    child->doc.pairPotentials[0].kind = "EAM";
    child->doc.pairPotentials[0].file = "/old/ar.pot";
    state_.session.documentFolder = "/start";
    const std::string copper = job.file("cu.pot");
    // The content is no real table, yet OK takes the file further down, so at this point the
    // dialog does not refuse a file for being unreadable as a table.
    testsupport::writeFile(copper, "a table\n");
    auto openEam = [](FXDialogBox& d) {
        press(&d, SetPotentialDialog::ID_SET_PROPERTIES);
        return accept(d);
    };
    steps.push_back(openEam);
    steps.push_back([&](FXDialogBox& d) {
        SetEAMBrowseDialog& eam = as<SetEAMBrowseDialog>(d);
        EXPECT_EQ(text(eam.path), "/old/ar.pot");
        // No entry is queued in fileChoices, so the file dialog counts as cancelled. The request
        // is recorded all the same, which is why two requests are expected below.
        press(&eam, SetEAMBrowseDialog::ID_BROWSE);  // cancelled
        EXPECT_EQ(text(eam.path), "/old/ar.pot");
        // A table that is not there would stop the run: OK says so and stays.
        EXPECT_EQ(accept(d), 0u);
        EXPECT_EQ(messages.back().title, "Error");
        EXPECT_EQ(messages.back().text, "The table file /old/ar.pot does not exist.");
        // The queued choice answers the next Browse only, so it is added after the cancelled one
        // and just before the press that needs it.
        fileChoices.push_back({true, copper, job.path(), 0, {}});
        press(&eam, SetEAMBrowseDialog::ID_BROWSE);
        return accept(d);
    });
    command(doc::ID_SET_POTENTIAL);
    ASSERT_EQ(fileRequests.size(), 2u);
    EXPECT_EQ(fileRequests[0].title, "Open file");
    EXPECT_EQ(fileRequests[0].patterns, "EAM Files (*.eam)\nPotential Files (*.pot)\nAll Files (*)");
    // The tables that ship with the program are listed first.
    EXPECT_EQ(fileRequests[0].folder, state_.session.programFolder + "potentials");
    for (const char* table : {"cu_sc.eam", "cu_u3.eam", "ni_u3.eam", "al_jnp.eam"})
        EXPECT_TRUE(fs::is_regular_file(fileRequests[0].folder + "/" + table)) << table;
    EXPECT_EQ(child->doc.pairPotentials[0].file, copper);
    // Browse went to the job folder, but choosing a table must not move the folder that documents
    // are opened from.
    EXPECT_EQ(state_.session.documentFolder, "/start");  // where documents are
    // A table of the user's: the next Browse starts beside it. The field
    // says what it holds.
    testsupport::writeFile(job.file("my.eam"), "");
    child->doc.pairPotentials[0].file = job.file("my.eam");
    steps.push_back(openEam);
    steps.push_back([this](FXDialogBox& d) {
        const std::vector<std::string> texts = testsupport::windowTexts(&d);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Embedded-atom table file"), texts.end());
        press(&d, SetEAMBrowseDialog::ID_BROWSE);  // cancelled
        // Without a table the run would end in "Missing file name".
        as<SetEAMBrowseDialog>(d).path->setText("");
        EXPECT_EQ(accept(d), 0u);
        EXPECT_EQ(messages.back().text, "No embedded-atom table file is chosen: choose one with Browse...");
        // A folder is no table.
        as<SetEAMBrowseDialog>(d).path->setText(job.path().c_str());
        EXPECT_EQ(accept(d), 0u);
        EXPECT_EQ(messages.back().text, "The table file " + job.path() + " is not a file.");
        return cancel(d);
    });
    command(doc::ID_SET_POTENTIAL);
    ASSERT_EQ(fileRequests.size(), 3u);
    // Requests are counted over the whole test: 0 and 1 came from the first dialog, so index 2 is
    // the Browse of the second.
    EXPECT_EQ(fileRequests[2].folder, job.path());
    EXPECT_EQ(child->doc.pairPotentials[0].file, job.file("my.eam"));
}

// An embedded-atom table reaching past half the periodic box is refused as
// a pair cut-off is, with the numbers: the shipped copper table reaches
// 4.95 A, more than half of one argon cell (5.26 A), less than half of two.
TEST_F(PotentialDialogs, AnEamTableThatReachesPastHalfTheBoxIsRefused) {
    const std::string table = program->file("potentials/cu_u3.eam");
    argonDocument(1);
    for (int cells : {1, 2}) {
        // Only the cell changes between passes. One cell gives a half width of 2.63 A, below the
        // reach of 4.95 A; two give 10.52 / 2 = 5.26 A, which is enough.
        setCubicCell(child->doc, cells * 5.26);
        child->doc.pairPotentials[0].kind = "EAM";
        child->doc.pairPotentials[0].file = table;
        messages.clear();
        steps.push_back([](FXDialogBox& d) {
            press(&d, SetPotentialDialog::ID_SET_PROPERTIES);
            return accept(d);
        });
        // Capturing cells by reference is sound because the callback runs inside the command of
        // the same pass, while the loop variable still exists.
        steps.push_back([&](FXDialogBox& d) {
            if (cells == 2) return accept(d);
            EXPECT_EQ(accept(d), 0u);
            return cancel(d);
        });
        command(doc::ID_SET_POTENTIAL);
        if (cells == 2) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Error");
        EXPECT_EQ(messages[0].text,
                  "The cut-off of the table cu_u3.eam 4.95 A is not below half the narrowest width of the periodic box "
                  "(5.26 A / 2 = 2.63 A): the engine needs the box wider than twice every cut-off.\n"
                  "Choose a table of a shorter reach, or a larger box (Lattice > Super Cell).");
    }
}

TEST_F(PotentialDialogs, EamFileThatCantStandInTheScriptIsRefused) {
    argonDocument(1);
    child->doc.pairPotentials[0].kind = "EAM";
    child->doc.pairPotentials[0].file = "/old/ar.pot";
    steps.push_back([](FXDialogBox& d) {
        press(&d, SetPotentialDialog::ID_SET_PROPERTIES);
        return accept(d);
    });
    steps.push_back([&](FXDialogBox& d) {
        SetEAMBrowseDialog& eam = as<SetEAMBrowseDialog>(d);
        // Each name breaks one rule: a line end, a blank, an exclamation mark and a dollar sign.
        // None is taken into the path box, so the refusal comes at Browse and not first at OK.
        for (const char* bad : {"/data/cu\nrun 5.pot", "/my data/cu.pot", "/data/cu!.pot", "/data/a$b.pot"}) {
            fileChoices.push_back({true, bad, "/data", 0, {}});
            press(&eam, SetEAMBrowseDialog::ID_BROWSE);
            EXPECT_EQ(text(eam.path), "/old/ar.pot") << bad;
        }
        return cancel(d);
    });
    command(doc::ID_SET_POTENTIAL);
    EXPECT_EQ(child->doc.pairPotentials[0].file, "/old/ar.pot");
    // One message for each refused name, in the order tried, so index 1 belongs to the name with
    // the blank.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].title, "Error");
    EXPECT_EQ(messages[1].text, "The file name \"/my data/cu.pot\" can't be written into the engine's script: it may "
                                "not hold blanks, line ends, '!' or '$'.");
}

TEST_F(PotentialDialogs, WallPotentialStoresSixDigitValuesOnOk) {
    argonDocument(1);
    EXPECT_TRUE(enabled(doc::ID_WALL_POTENTIAL));
    // More digits than the box shows are stored, so that OK can be seen to write back the text of
    // the box: 1.2345678912 is shown as 1.23457 and ends up as 1.23457 in the document.
    child->doc.wallR0 = 1.2345678912;
    steps.push_back([this](FXDialogBox& d) {
        WallPotentialDialog& wall = as<WallPotentialDialog>(d);
        EXPECT_EQ(child->doc.dialogActive, 0);  // the wall dialog leaves Undo alone
        EXPECT_EQ(text(wall.u), "0.295");
        EXPECT_EQ(text(wall.alfa), "1.062");
        EXPECT_EQ(text(wall.r0), "1.23457");
        EXPECT_EQ(text(wall.cutoff), "2.2");
        press(&wall, WallPotentialDialog::ID_HELP);
        return accept(d);
    });
    command(doc::ID_WALL_POTENTIAL);
    EXPECT_EQ(opened, (std::vector<std::string>{state_.session.programFolder + "help/wallpotentialdlg.htm"}));
    EXPECT_EQ(child->doc.wallR0, 1.23457);
    EXPECT_EQ(child->doc.wallU, 0.295);
    // The wall dialog does not mark the document while it is open, but its OK still adds an undo
    // step and sets the modified flag.
    EXPECT_EQ(child->doc.undoCount, 1);
    EXPECT_TRUE(child->doc.modified());
    steps.push_back([](FXDialogBox& d) {
        WallPotentialDialog& wall = as<WallPotentialDialog>(d);
        // Cancel must close the dialog even though a box holds no number; the check applies to OK
        // only.
        wall.u->setText("");
        wall.cutoff->setText("-3");
        return cancel(d);
    });
    command(doc::ID_WALL_POTENTIAL);
    EXPECT_EQ(child->doc.wallU, 0.295);
    steps.push_back([this](FXDialogBox& d) {
        WallPotentialDialog& wall = as<WallPotentialDialog>(d);
        wall.u->setText("");
        wall.cutoff->setText("-3");
        EXPECT_EQ(accept(d), 0u);
        EXPECT_EQ(messages.back().text, "U(eV): a number is needed.");
        // Only the empty box is corrected. The cut-off of -3 stays and is stored, so this dialog
        // asks for a number but sets no lower limit on the cut-off.
        wall.u->setText("0");
        return accept(d);
    });
    command(doc::ID_WALL_POTENTIAL);
    EXPECT_EQ(child->doc.wallU, 0);
    EXPECT_EQ(child->doc.wallCutoff, -3);
    // Two steps for three openings: the cancelled dialog added none, and neither did the refused
    // OK of the last one.
    EXPECT_EQ(child->doc.undoCount, 2);
}

}  // namespace
}  // namespace tasktest
