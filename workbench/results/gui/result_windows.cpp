#include "results/gui/result_windows.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "document/gui/command_ids.h"
#include "document/gui/document_window.h"
#include "document/gui/long_work.h"
#include "results/gui/result_target.h"
#include "formats/start_folders.h"
#include "platform/file_dialog.h"
#include "results/avi_writer.h"
#include "results/gui/animation_panel.h"
#include "results/gui/graph_window.h"
#include "results/gui/rdf_dialog.h"
#include "results/gui/temperature_dialog.h"
#include "results/mpeg_writer.h"

using namespace FX;

std::vector<std::string> askFrameFiles(const DocumentData& doc, SessionSettings* session) {
    if (session == nullptr) return {};
    FileDialogRequest request;
    request.title = "Open files";
    request.patterns = "PDB Files (*.pdb)\nCIF Files (*.cif)";
    request.currentPattern = session->resultFilterIndex;
    request.folder = frameStartFolder(doc, *session);
    const FileDialogAnswer answer = runFileDialog(request, FileDialogMode::OpenMultiple);
    if (!answer.accepted || answer.paths.empty()) return {};
    session->resultFilterIndex = answer.pattern;
    session->frameFolder = answer.folder;
    return answer.paths;
}

ResultWindows& resultWindowsOf(ResultTarget& results) {
    if (!results.resultWindows) results.resultWindows = std::make_shared<ResultWindows>(results);
    return *results.resultWindows;
}

void armDocumentTimer(ResultTarget& results, FXuint id, FXuint milliseconds) {
    resultWindowsOf(results);  // it removes the timers when the document goes
    results.getApp()->addTimeout(&results.window, id, milliseconds);
}

DocumentWindow*& animatingDocument() {
    static DocumentWindow* holder = nullptr;
    return holder;
}

ResultWindows::ResultWindows(ResultTarget& results) : results_(results), owner_(results.window) {}

ResultWindows::~ResultWindows() {
    // The document is going (its data already gone): nothing to put back.
    if (structureBeforePlay_) structureBeforePlay_->discard();
    FXApp* app = owner_.getApp();
    app->removeTimeout(&owner_, DocumentCommand::ID_CAPTURE_TIMER);
    app->removeTimeout(&owner_, DocumentCommand::ID_ANIMATION_TIMER);
    finishMovies();
    if (animatingDocument() == &owner_) {
        animatingDocument() = nullptr;
        if (results_.animationPanel != nullptr && results_.animationPanel->frameList != nullptr)
            results_.animationPanel->frameList->clearItems();
    }
    // The dialogs must not reach back into the document while they go.
    if (temperatureDialog_ != nullptr) temperatureDialog_->owner = nullptr;
    if (rdfDialog_ != nullptr) rdfDialog_->owner = nullptr;
    delete temperatureDialog_;
    delete rdfDialog_;
    for (GraphWindow* graph : graphs_) {
        graph->liveOwner = nullptr;
        delete graph;
    }
}

namespace {

// What the user is told of a movie just closed: saved only when the writer
// completed it and its file is still where it was made.
ResultWindows::MovieNotice closedMovieNotice(bool completed, const std::string& path, const std::string& title,
                                             const std::string& text) {
    std::error_code ec;
    if (completed && std::filesystem::is_regular_file(path, ec)) return {title, text, false};
    return {"Error", "Couldn't write output file " + path + ": the movie is incomplete", true};
}

}  // namespace

ResultWindows::MovieNotice ResultWindows::finishMpeg() {
    mpegBegun = false;
    if (!aviBegun) setSteppedWorkStatus("");
    return closedMovieNotice(mpegFinish(), mpegPath, "Mpeg saved", "Path to mpeg is " + mpegPath);
}

ResultWindows::MovieNotice ResultWindows::finishAvi() {
    aviBegun = false;
    if (!mpegBegun) setSteppedWorkStatus("");
    return closedMovieNotice(aviClose(), aviPath, "Avi saved", "Path to avi is " + aviPath);
}

std::vector<ResultWindows::MovieNotice> ResultWindows::finishMovies() {
    std::vector<MovieNotice> notices;
    if (mpegBegun) notices.push_back(finishMpeg());
    if (aviBegun) notices.push_back(finishAvi());
    return notices;
}

bool ResultWindows::keepStructureForPlay() {
    if (structureBeforePlay_) return true;  // a paused play goes on
    auto copy = std::make_unique<DocumentCopy>(owner_.commands, "kyqanim_play.tmp");
    if (!copy->saved()) return false;
    structureBeforePlay_ = std::move(copy);
    undoCountAtPlay_ = owner_.doc.undoCount;
    editStateAtPlay_ = owner_.doc.editState();
    return true;
}

bool ResultWindows::restoreStructureAfterPlay() {
    if (!structureBeforePlay_) return false;
    const DocumentData& doc = owner_.doc;
    if (doc.undoCount == undoCountAtPlay_ && doc.editState() == editStateAtPlay_)
        structureBeforePlay_->restore();
    else
        structureBeforePlay_->discard();  // edited during a pause: the edit stays
    structureBeforePlay_.reset();
    return true;
}

void ResultWindows::dropHiddenGraphs() {
    auto hidden = [this](GraphWindow* graph) {
        if (graph->shown()) return false;
        if (results_.totalEnergyWindow == graph) results_.totalEnergyWindow = nullptr;
        if (results_.temperatureWindow == graph) results_.temperatureWindow = nullptr;
        delete graph;
        return true;
    };
    graphs_.erase(std::remove_if(graphs_.begin(), graphs_.end(), hidden), graphs_.end());
}

void ResultWindows::cascade(GraphWindow* graph) const {
    // Windows of one size open at one place: each later one steps down and
    // to the right until no shown window of the document hides it exactly.
    constexpr FXint STEP = 32;
    bool covered = true;
    for (size_t guard = 0; covered && guard <= graphs_.size(); ++guard) {
        covered = false;
        for (const GraphWindow* other : graphs_)
            if (other != graph && other->shown() && other->getX() == graph->getX() && other->getY() == graph->getY())
                covered = true;
        if (covered) graph->move(graph->getX() + STEP, graph->getY() + STEP);
    }
}

GraphWindow* ResultWindows::openGraph(const GraphContent& content) {
    dropHiddenGraphs();
    GraphWindow* graph = new GraphWindow(&owner_, content.legendKind, owner_.session());
    graphs_.push_back(graph);
    graph->create();
    // Graphs of several documents may be open at once: each names its own.
    graph->FXTopWindow::setTitle(FXString((content.caption + " - " + owner_.windowTitle()).c_str()));
    graph->show(PLACEMENT_SCREEN);
    cascade(graph);
    graph->setTitle(FXString(content.title.c_str()));
    graph->setXTitle(FXString(content.xTitle.c_str()));
    graph->setYTitle(FXString(content.yTitle.c_str()));
    for (const CurveData& curve : content.curves)
        graph->addCurve(curve.x.data(), curve.y.data(), int(curve.x.size()), FXColor(curve.color));
    if (!content.marks.empty() || !content.note.empty()) graph->setMarks(content.marks, content.note);
    return graph;
}

void ResultWindows::replaceTemperatureDialog(TemperatureDialog* dialog) {
    if (temperatureDialog_ != nullptr) {
        temperatureDialog_->owner = nullptr;
        delete temperatureDialog_;
    }
    temperatureDialog_ = dialog;
}

void ResultWindows::replaceRdfDialog(LocalRdfDialog* dialog) {
    if (rdfDialog_ != nullptr) {
        rdfDialog_->owner = nullptr;
        delete rdfDialog_;
    }
    rdfDialog_ = dialog;
}
