// The animation player: the animation panel's list of frame files, shown one
// after another by the document's one-shot animation timer, coloured by the
// atoms' temperatures on request, and recorded into an MPEG or AVI movie in
// the folder of the first frame. The frames only show themselves: the end of
// a play, also one that failed, gives the document back the structure it had
// before and the panel its idle state.
#include <filesystem>
#include <system_error>
#include <vector>

#include "document/gui/command_ids.h"
#include "document/gui/long_work.h"
#include "results/gui/result_target.h"
#include "document/gui/scene_viewer.h"
#include "document/scene.h"
#include "platform/gui/dialog_support.h"
#include "formats/format_support.h"
#include "formats/start_folders.h"
#include "formats/structure_file_io.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "results/avi_writer.h"
#include "results/document_frames.h"
#include "results/gui/animation_panel.h"
#include "results/gui/result_windows.h"
#include "results/mpeg_writer.h"

using namespace FX;

namespace {

// Every second tick is a short wait: each frame stays delay + 25 ms.
bool frameToggle = false;
constexpr FXuint TOGGLE_WAIT_MS = 25;
constexpr FXuint FIRST_TICK_MS = 200;
constexpr double MPEG_BIT_RATE = 8000000.0;

long enableSender(FXObject* sender, bool enabled) {
    sender->handle(nullptr, FXSEL(SEL_COMMAND, enabled ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

bool checked(FXCheckButton* check) { return check != nullptr && check->getCheck() == TRUE; }

bool listHasItems(const ResultTarget& child) {
    const AnimationWidgets* widgets = child.animationPanel;
    return widgets != nullptr && widgets->frameList != nullptr && widgets->frameList->getNumItems() > 0;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The list item of a frame file: its name without folder and extension.
std::string itemText(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string extension = pathExtension(name);
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

// The picture a movie records: the rendered view, rows from the top.
bool viewPixels(ResultTarget& child, std::vector<FXColor>& pixels, int& width, int& height) {
    SceneViewer* view = child.getViewer();
    return view != nullptr && view->captureFrame(pixels, width, height);
}

bool isAnimationOwner(const ResultTarget* child) {
    return animatingDocument() == &child->window;
}

// Loads one frame file into the document (the scene is the caller's), with
// the temperature colours of a PDB frame while "Show Temp" is ticked.
FrameLoad showAnimationFrame(ResultTarget& child, const std::string& path) {
    if (child.doc.referenceData() == nullptr) return FrameLoad::Unreadable;
    const FormatContext ctx = formatContextFor(child.window, *child.doc.referenceData());
    const FrameLoad loaded = loadFrameFile(child.doc, path, ctx);
    if (loaded == FrameLoad::CannotOpen) showMessage(MessageIcon::Error, "Error", "Can not open file " + path);
    if (loaded == FrameLoad::InvalidExtension) showMessage(MessageIcon::Error, "Error", "Invalid file extension");
    const AnimationWidgets* widgets = child.animationPanel;
    if (loaded == FrameLoad::Loaded && toLowerText(pathExtension(path)) == "pdb" && widgets != nullptr &&
        checked(widgets->showTempCheck)) {
        // Without velocities the atoms keep their type colours, this frame
        // and the next ones, until the user ticks the check again.
        if (!child.readFrameVelocities(replaceExtension(path, ".v"))) widgets->showTempCheck->setCheck(FALSE, TRUE);
    }
    return loaded;
}

// A movie begins with the first frame shown: its files go into the folder of
// the first frame file. A movie made before is replaced only when the user
// says so. False when the play must not go on: a replacement refused, or a
// movie that could not be begun (reported).
bool beginMovies(ResultTarget& child) {
    const DocumentData& doc = child.doc;
    ResultWindows& windows = resultWindowsOf(child);
    windows.finishMovies();
    const std::string folder = folderOf(doc.frameFiles.front());
    const bool avi = doc.animationFlags.createAvi != 0, mpeg = doc.animationFlags.makeMpeg != 0;
    const std::string aviPath = folder + "/output.avi", mpegPath = folder + "/mpg.mpg";
    for (const std::string& path : {avi ? aviPath : std::string(), mpeg ? mpegPath : std::string()}) {
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(path, ec)) continue;
        if (!askYesNo(MessageIcon::Question, "Movie",
                      "The movie " + path + " already exists.\nDo you want to replace it?"))
            return false;
    }
    if (avi) {
        windows.aviPath = aviPath;
        windows.aviBegun = aviOpen(aviPath);
        if (!windows.aviBegun) {
            showMessage(MessageIcon::Error, "Error", "Couldn't create output file " + aviPath);
            return false;
        }
    }
    if (mpeg) {
        std::vector<FXColor> pixels;
        int width = 0, height = 0;
        viewPixels(child, pixels, width, height);
        windows.mpegPath = mpegPath;
        windows.mpegBegun = mpegStart(int(doc.frameFiles.size()), mpegPictureSize(width), mpegPictureSize(height),
                                      MPEG_BIT_RATE, mpegPath);
        if (!windows.mpegBegun) {
            windows.finishMovies();  // an AVI begun without frames is no movie to announce
            showMessage(MessageIcon::Error, "Error", "Couldn't create output file " + mpegPath);
            return false;
        }
    }
    return true;
}

void showMovieNotice(const ResultWindows::MovieNotice& notice) {
    showMessage(notice.failed ? MessageIcon::Error : MessageIcon::Information, notice.title, notice.text);
}

// The frame just shown as the next picture of the movies begun.
void recordMovieFrames(ResultTarget& child) {
    ResultWindows& windows = resultWindowsOf(child);
    if (!windows.mpegBegun && !windows.aviBegun) return;
    std::vector<FXColor> pixels;
    int width = 0, height = 0;
    if (!viewPixels(child, pixels, width, height)) return;
    const int picture = child.doc.frameIndex - 1;
    if (windows.mpegBegun) {
        const int w = mpegPictureSize(width), h = mpegPictureSize(height);
        std::vector<uint8_t> rgb;
        rgb.reserve(size_t(w) * size_t(h) * 3);
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                const FXColor c = pixels[size_t(row) * size_t(width) + size_t(column)];
                rgb.push_back(FXREDVAL(c));
                rgb.push_back(FXGREENVAL(c));
                rgb.push_back(FXBLUEVAL(c));
            }
        }
        // A movie that cannot take the frame ends here, with what it holds.
        if (!mpegEncodePixels(picture, rgb.data(), w, h)) showMovieNotice(windows.finishMpeg());
    }
    if (windows.aviBegun && !aviAddFrame(picture, pixels.data(), width, height))
        showMovieNotice(windows.finishAvi());
    if (windows.mpegBegun || windows.aviBegun)
        setSteppedWorkStatus("Recording the movie: frame " + std::to_string(picture + 1) + " of " +
                             std::to_string(child.doc.frameFiles.size()));
}

// Closes the movies, saying where each was saved.
void closeMovies(ResultTarget& child) {
    for (const ResultWindows::MovieNotice& notice : resultWindowsOf(child).finishMovies()) showMovieNotice(notice);
}

// The end of a play: the movies close and the document gets back the
// structure it had before the frames.
void endPlay(ResultTarget& child) {
    closeMovies(child);
    child.doc.frameIndex = 0;
    child.doc.animationPlaying = 0;
    resultWindowsOf(child).restoreStructureAfterPlay();
    child.doc.markChanged(DocumentChange::Structure);  // the atoms leave the play's frames
}

}  // namespace

long ResultTarget::onCmdOpenFrames(FXObject*, FXSelector, void*) {
    const AnimationWidgets* widgets = animationPanel;
    SessionSettings* session = window.session();
    if (widgets == nullptr || widgets->frameList == nullptr || session == nullptr) return 1;
    FileDialogRequest request;
    request.title = "Open files";
    request.patterns = "PDB Files (*.pdb)\nCIF Files (*.cif)";
    request.folder = frameStartFolder(doc, *session);
    const FileDialogAnswer answer = runFileDialog(request, FileDialogMode::OpenMultiple);
    if (!answer.accepted || answer.paths.empty()) return 1;
    session->frameFolder = answer.folder;
    // A paused play of the old frames ends here.
    resultWindowsOf(*this).restoreStructureAfterPlay();
    FXList* list = widgets->frameList;
    list->clearItems();
    doc.frameFiles = answer.paths;
    doc.frameFolder = folderOf(answer.paths.front());
    for (const std::string& path : doc.frameFiles) list->appendItem(itemText(path).c_str());
    list->setCurrentItem(0);
    list->selectItem(0);
    doc.frameIndex = 0;
    resultWindowsOf(*this);  // it lets go of the panel when the document goes
    animatingDocument() = &window;
    doc.selectNone();
    return 1;
}

long ResultTarget::onUpdOpenFrames(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.animationPlaying == 0);
}

long ResultTarget::onCmdSelectFrame(FXObject*, FXSelector, void* ptr) {
    const AnimationWidgets* widgets = animationPanel;
    const int index = int(FXival(ptr));
    // The list shows the frames of its owner only.
    if (widgets == nullptr || widgets->frameList == nullptr || !isAnimationOwner(this)) return 1;
    if (index < 0 || index >= widgets->frameList->getNumItems() || size_t(index) >= doc.frameFiles.size()) return 1;
    widgets->frameList->setCurrentItem(index, FALSE);
    widgets->frameList->selectItem(index, FALSE);
    const std::string& path = doc.frameFiles[size_t(index)];
    const std::string extension = toLowerText(pathExtension(path));
    if (extension != "pdb" && extension != "cif") {
        showMessage(MessageIcon::Error, "Error", "Invalid file extension");
        return 1;
    }
    if (showAnimationFrame(*this, path) != FrameLoad::CannotOpen) doc.markChanged(DocumentChange::Structure);
    return 1;
}

long ResultTarget::onCmdAnimate(FXObject*, FXSelector, void*) {
    if (!resultWindowsOf(*this).keepStructureForPlay()) return 1;
    doc.frameIndex = 0;
    doc.animationPlaying = 1;
    armDocumentTimer(*this, DocumentCommand::ID_ANIMATION_TIMER, FIRST_TICK_MS);
    return 1;
}

long ResultTarget::onUpdAnimate(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, isAnimationOwner(this) && listHasItems(*this) && doc.animationPlaying == 0);
}

long ResultTarget::onCmdPauseAnimation(FXObject*, FXSelector, void*) {
    doc.animationPlaying = 0;
    return 1;
}

long ResultTarget::onUpdPauseAnimation(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, isAnimationOwner(this) && doc.animationPlaying != 0);
}

long ResultTarget::onCmdResumeAnimation(FXObject*, FXSelector, void*) {
    const AnimationWidgets* widgets = animationPanel;
    const int current = widgets != nullptr && widgets->frameList != nullptr ? widgets->frameList->getCurrentItem() : 0;
    if (!resultWindowsOf(*this).keepStructureForPlay()) return 1;
    doc.frameIndex = std::max(current, 0);
    doc.animationPlaying = 1;
    armDocumentTimer(*this, DocumentCommand::ID_ANIMATION_TIMER, FIRST_TICK_MS);
    return 1;
}

long ResultTarget::onUpdResumeAnimation(FXObject* sender, FXSelector, void*) {
    // Only a paused play can be resumed; a new one starts with Animate.
    return enableSender(sender, isAnimationOwner(this) && listHasItems(*this) && doc.animationPlaying == 0 &&
                                    resultWindowsOf(*this).playBegun());
}

long ResultTarget::onCmdStopAnimation(FXObject*, FXSelector, void*) {
    endPlay(*this);
    return 1;
}

long ResultTarget::onUpdStopAnimation(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, isAnimationOwner(this) && doc.animationPlaying != 0);
}

long ResultTarget::onCmdClearFrames(FXObject*, FXSelector, void*) {
    // A paused play ends here.
    resultWindowsOf(*this).restoreStructureAfterPlay();
    const AnimationWidgets* widgets = animationPanel;
    if (widgets != nullptr && widgets->frameList != nullptr) widgets->frameList->clearItems();
    animatingDocument() = nullptr;
    return 1;
}

long ResultTarget::onUpdClearFrames(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, isAnimationOwner(this) && listHasItems(*this) && doc.animationPlaying == 0);
}

long ResultTarget::onCmdAnimationDelay(FXObject*, FXSelector, void*) {
    const AnimationWidgets* widgets = animationPanel;
    if (widgets == nullptr || widgets->delayField == nullptr) return 1;
    // The field's number: while the user is still typing something that is
    // not a delay, the one it held before.
    FXint delay = 0;
    widgets->delayField->handle(this, FXSEL(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &delay);
    doc.animationDelay = delay;
    return 1;
}

long ResultTarget::onUpdAnimationDelay(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, isAnimationOwner(this) && doc.animationPlaying == 0);
}

long ResultTarget::onCmdMakeMpeg(FXObject*, FXSelector, void*) {
    const AnimationWidgets* widgets = animationPanel;
    doc.animationFlags.makeMpeg = widgets != nullptr && checked(widgets->makeMpegCheck) ? 1 : 0;
    return 1;
}

long ResultTarget::onUpdMakeMpeg(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, isAnimationOwner(this) && doc.animationPlaying == 0);
}

long ResultTarget::onCmdCreateAvi(FXObject*, FXSelector, void*) {
    const AnimationWidgets* widgets = animationPanel;
    doc.animationFlags.createAvi = widgets != nullptr && checked(widgets->createAviCheck) ? 1 : 0;
    return 1;
}

long ResultTarget::onUpdCreateAvi(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, isAnimationOwner(this) && doc.animationPlaying == 0);
}

long ResultTarget::onTimeoutAnimationFrame(FXObject*, FXSelector, void*) {
    if (doc.animationPlaying == 0) return 1;
    if (frameToggle) {
        frameToggle = false;
        armDocumentTimer(*this, DocumentCommand::ID_ANIMATION_TIMER, TOGGLE_WAIT_MS);
        return 1;
    }
    if (doc.frameIndex == 0 && !doc.frameFiles.empty() &&
        (doc.animationFlags.makeMpeg != 0 || doc.animationFlags.createAvi != 0) && !beginMovies(*this)) {
        endPlay(*this);
        return 1;
    }
    if (doc.frameIndex < 0 || size_t(doc.frameIndex) >= doc.frameFiles.size()) {
        endPlay(*this);
        return 1;
    }
    const std::string path = doc.frameFiles[size_t(doc.frameIndex)];
    const int atomsBefore = doc.atomCount;
    const FrameLoad loaded = showAnimationFrame(*this, path);
    // A frame that cannot be shown (reported) ends the play; a movie keeps
    // the frames shown before it.
    if (loaded == FrameLoad::CannotOpen || loaded == FrameLoad::InvalidExtension) {
        endPlay(*this);
        return 1;
    }
    doc.frameIndex += 1;
    // The spheres are moved in place unless bonds are drawn (or follow the
    // atoms) or the frame brought another number of atoms; either way the
    // frame is drawn now, for the movie.
    window.showFrame(!bondsShown(doc) && !bondsFollowStructure(doc) && doc.atomCount == atomsBefore);
    frameToggle = true;
    recordMovieFrames(*this);
    const AnimationWidgets* widgets = animationPanel;
    if (isAnimationOwner(this) && widgets != nullptr && widgets->frameList != nullptr) {
        const int item = doc.frameIndex - 1;
        if (item < widgets->frameList->getNumItems()) {
            widgets->frameList->setCurrentItem(item, FALSE);
            widgets->frameList->selectItem(item, FALSE);
            widgets->frameList->makeItemVisible(item);
        }
    }
    armDocumentTimer(*this, DocumentCommand::ID_ANIMATION_TIMER, FXuint(std::max(doc.animationDelay, 0)));
    return 1;
}
