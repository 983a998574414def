// The menus of a feature as the feature lays them out: a table of panes,
// each a title and its rows. The main window builds its menu bar from the
// features' tables; every row sends its command through the MDI client to
// the active document window and greys itself while no one there answers.
#pragma once
#include <fx.h>

#include <vector>

enum class MenuRowKind { Command, Check, Radio, Separator };

struct MenuRow {
    MenuRowKind kind;
    const char* text;  // "label\taccelerator\thelp", as the toolkit takes it
    FX::FXuint id;     // the document command the row sends
};

struct MenuPaneRows {
    const char* title;  // "&Lattice"
    std::vector<MenuRow> rows;
};
using MenuTable = std::vector<MenuPaneRows>;

inline MenuRow menuCommand(const char* text, FX::FXuint id) { return {MenuRowKind::Command, text, id}; }
inline MenuRow menuCheck(const char* text, FX::FXuint id) { return {MenuRowKind::Check, text, id}; }
inline MenuRow menuRadio(const char* text, FX::FXuint id) { return {MenuRowKind::Radio, text, id}; }
inline MenuRow menuSeparator() { return {MenuRowKind::Separator, "", 0}; }
