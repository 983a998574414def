// The graph windows and analysis dialogs a document window opened. They are
// top-level windows owned by the document: closing only hides them, and they
// go with the document. A hidden graph window is never shown again, so it is
// deleted when the next one opens. The document's timers, a movie it began
// and its hold on the animation panel end with it too.
#pragma once
#include <fx.h>

#include <memory>
#include <string>
#include <vector>

#include "results/document_frames.h"
#include "results/result_graphs.h"

struct DocumentData;
struct SessionSettings;
class DocumentWindow;
class ResultTarget;
class GraphWindow;
class TemperatureDialog;
class LocalRdfDialog;

// The document whose frames the main window's animation panel lists, or
// null: the panel is one for the program, and a document holds it from the
// loading of its frames until Clear or its closing.
DocumentWindow*& animatingDocument();

class ResultWindows {
public:
    explicit ResultWindows(ResultTarget& results);
    ~ResultWindows();
    ResultWindows(const ResultWindows&) = delete;
    ResultWindows& operator=(const ResultWindows&) = delete;

    // A new graph window: created, captioned, shown centred on the screen
    // (stepped aside from a shown graph window at that place), titled and
    // given its curves.
    GraphWindow* openGraph(const GraphContent& content);

    // The graph windows of the document that still exist, in opening order.
    const std::vector<GraphWindow*>& graphs() const { return graphs_; }

    // The temperature dialog and the local RDF dialog last opened; a hidden
    // one is replaced by the next command.
    void replaceTemperatureDialog(TemperatureDialog* dialog);
    TemperatureDialog* temperatureDialog() const { return temperatureDialog_; }
    void replaceRdfDialog(LocalRdfDialog* dialog);
    LocalRdfDialog* rdfDialog() const { return rdfDialog_; }

    // Movies begun by this document's animation, and their files.
    bool aviBegun = false;
    bool mpegBegun = false;
    std::string aviPath, mpegPath;
    // A box telling where a finished movie was saved, or an error box naming
    // the file of a movie that could not be written.
    struct MovieNotice {
        std::string title;
        std::string text;
        bool failed = false;
    };
    // Ends the movies this document began: the "Mpeg saved" and "Avi saved"
    // boxes of the movies complete in their files, an error for one that is
    // not (a write failed, or its file went while it was recorded).
    std::vector<MovieNotice> finishMovies();
    // Ends one movie before the others, as after a frame it could not take.
    MovieNotice finishMpeg();
    MovieNotice finishAvi();

    // The structure the document had when the animation's play began: the
    // frames only show themselves, and the end of the play (or Stop) puts it
    // back. False when it could not be kept (reported); the play must then
    // not start.
    bool keepStructureForPlay();
    // Puts the kept structure back; true when one was kept (the caller
    // redraws). A document the user changed during a pause keeps what the
    // user made of it.
    bool restoreStructureAfterPlay();
    // A play began and has not ended: it stands paused when it is not playing.
    bool playBegun() const { return structureBeforePlay_ != nullptr; }

private:
    void dropHiddenGraphs();
    void cascade(GraphWindow* graph) const;
    std::unique_ptr<DocumentCopy> structureBeforePlay_;
    int32_t undoCountAtPlay_ = 0;
    uint64_t editStateAtPlay_ = 0;

    ResultTarget& results_;
    DocumentWindow& owner_;
    std::vector<GraphWindow*> graphs_;
    TemperatureDialog* temperatureDialog_ = nullptr;
    LocalRdfDialog* rdfDialog_ = nullptr;
};

// Asks for the frame files of an analysis over frames of the document
// ("Open files", PDB or CIF, several at once), starting in its job's
// snapshots and remembering the filter and folder chosen; empty when the
// user cancels.
std::vector<std::string> askFrameFiles(const DocumentData& doc, SessionSettings* session);

// The document's windows, made on first use.
ResultWindows& resultWindowsOf(ResultTarget& results);

// Arms one of the document's one-shot timers (removed with the document);
// the window hands it to the result commands when it fires.
void armDocumentTimer(ResultTarget& results, FX::FXuint id, FX::FXuint milliseconds);
