// Long work of a window (bonds of a large structure, an analysis over many
// frames): the busy cursor at once, the status line saying what runs, and
// after half a second a progress dialog with a Cancel button, which the work
// learns of through its WorkProgress.
#pragma once
#include <fx.h>

#include <functional>
#include <string>

#include "document/work_progress.h"

// Runs the work and returns what it returned: false when it was cancelled
// (it then left the document as it was).
bool runLongWork(FX::FXWindow* owner, const std::string& what, const std::function<bool(WorkProgress&)>& work);

// What runs now, for the status line; empty when nothing does.
const std::string& longWorkRunning();
// True while work of runLongWork runs: its progress dialog takes its events
// with the document perhaps half made.
bool longWorkRuns();

// Long work that runs a step at a time between the user's events (a movie
// recorded frame by frame) says what runs while no work of runLongWork
// does; an empty text once it ended.
void setSteppedWorkStatus(const std::string& what);

// Tests: the handler sees the progress dialog after each of its updates (it
// is then shown from the first report on) and may press its Cancel; an
// empty function restores the delay.
void setProgressDialogHandler(std::function<void(FX::FXProgressDialog&)> handler);
