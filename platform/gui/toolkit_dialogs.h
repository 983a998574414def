// The toolkit's message boxes and file dialog as the defaults of the
// message-box and file-dialog seams, owned by a window of the program; and
// the report, in a box of the user-interface thread, of a desktop opener
// that failed after it was started.
#pragma once
#include <fx.h>

// Installs them with `owner` as the owner of every box and dialog.
void installToolkitDialogs(FX::FXWindow* owner);
// Removes them again (the owner is going away).
void removeToolkitDialogs();
