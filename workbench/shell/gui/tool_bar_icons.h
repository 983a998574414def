// Pictures of the tool bar buttons, stored in the program as XPM; drawn by
// tools/make_toolbar_icons.py.
#pragma once

namespace icons {
extern const char* undoIcon[];
extern const char* redoIcon[];
extern const char* printIcon[];
extern const char* cutIcon[];
extern const char* copyIcon[];
extern const char* pasteIcon[];
extern const char* perspectiveIcon[];
extern const char* parallelIcon[];
extern const char* frontIcon[];
extern const char* backIcon[];
extern const char* leftIcon[];
extern const char* rightIcon[];
extern const char* topIcon[];
extern const char* bottomIcon[];
extern const char* resetViewIcon[];
extern const char* fitViewIcon[];
extern const char* addBondIcon[];
extern const char* removeBondIcon[];
extern const char* boundaryIcon[];
extern const char* runIcon[];
extern const char* resetIcon[];
extern const char* selectAllIcon[];
extern const char* selectNoneIcon[];
extern const char* selectInvertIcon[];
}  // namespace icons
