// Pictures of the main window and its menus, stored in the program as XPM.
#pragma once

namespace icons {
extern const char* programIcon[];   // the program: an atom with its bonds
extern const char* documentIcon[];  // a document window: a small crystal
extern const char* newIcon[];
extern const char* openIcon[];
extern const char* saveIcon[];
extern const char* saveAsIcon[];
}  // namespace icons
