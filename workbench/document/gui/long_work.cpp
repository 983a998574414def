#include "document/gui/long_work.h"

#include <chrono>
#include <memory>
#include <utility>

using namespace FX;

namespace {

// Work that ends sooner shows no dialog.
constexpr double SHOW_AFTER_SECONDS = 0.5;

std::string running;
std::string stepping;
std::function<void(FXProgressDialog&)> dialogHandler;

// The progress dialog, made when the work has run half a second. Each report
// lets the dialog take its events (a click on Cancel, a repaint); the other
// windows wait.
class DialogProgress : public WorkProgress {
public:
    DialogProgress(FXWindow* owner, const std::string& what)
        : owner_(owner), what_(what), start_(std::chrono::steady_clock::now()) {}

    bool report(int64_t done, int64_t total) override {
        if (dialog_ == nullptr) {
            const std::chrono::duration<double> ran = std::chrono::steady_clock::now() - start_;
            if (!dialogHandler && ran.count() < SHOW_AFTER_SECONDS) return true;
            dialog_ = std::make_unique<FXProgressDialog>(owner_, "Please wait", what_.c_str(),
                                                         PROGRESSDIALOG_NORMAL | PROGRESSDIALOG_CANCEL);
            dialog_->setTotal(1000);
            dialog_->create();
            dialog_->show(PLACEMENT_OWNER);
        }
        dialog_->setProgress(total > 0 ? FXuint(std::min<int64_t>(1000, done * 1000 / total)) : 0);
        owner_->getApp()->runModalWhileEvents(dialog_.get());
        if (dialogHandler) dialogHandler(*dialog_);
        return !dialog_->isCancelled();
    }

private:
    FXWindow* owner_;
    std::string what_;
    std::chrono::steady_clock::time_point start_;
    std::unique_ptr<FXProgressDialog> dialog_;
};

// The busy cursor and the status text for as long as the work runs, also
// when it throws.
class Busy {
public:
    Busy(FXApp* app, const std::string& what) : app_(app), before_(std::exchange(running, what)) {
        app_->beginWaitCursor();
        app_->forceRefresh();  // the status line says what runs, now
        app_->repaint();
    }
    ~Busy() {
        running = before_;
        app_->endWaitCursor();
    }

private:
    FXApp* app_;
    std::string before_;
};

}  // namespace

bool runLongWork(FXWindow* owner, const std::string& what, const std::function<bool(WorkProgress&)>& work) {
    Busy busy(owner->getApp(), what);
    DialogProgress progress(owner, what);
    return work(progress);
}

const std::string& longWorkRunning() { return running.empty() ? stepping : running; }

bool longWorkRuns() { return !running.empty(); }

void setSteppedWorkStatus(const std::string& what) { stepping = what; }

void setProgressDialogHandler(std::function<void(FXProgressDialog&)> handler) { dialogHandler = std::move(handler); }
