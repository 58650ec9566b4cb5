// The words of the key guides.
#include "editor/key_guide.h"

// Holds no logic, only one pair of lines per kind of wait, upper line first. Position alone ties a
// pair to its KeyGuide value, so inserting or moving one means changing the enum alike. A hex
// escape swallows hex digits after it, so keep a blank or colon behind each arrow.
const KeyGuideTexts KEY_GUIDE_TEXTS = {{
    {"", ""},
    {"\x1b \x1a or letter, then Enter: choose   Esc: back   F1: help",
     "A letter only moves the highlight.   \x18 \x19: scroll the form (most menus)"},
    {"\x18 \x19 \x1b \x1a: move   Ctrl+\x1b \x1a: 8 columns   Home: line 1   End: line 55",
     "Ctrl+End: the remembered column   Enter: this place   Esc: cancel   F1: help"},
    {"\x1b \x1a: move along the row   Ctrl+\x1b \x1a: 8 columns   Home: next to the mark",
     "Enter: this place   Esc: cancel   F1: help"},
    {"Type, then Enter   \x1b \x1a Home End: move   Backspace Del: delete   Ins: insert",
     "Ctrl+\x1b \x1a: a word   Ctrl+End: erase to the end   Esc: erase the line"},
    {"Any key: go on", "F1 at a menu or a place prompt: help   man formedit: the whole manual"},
    {"Tab Enter: next field   Shift+Tab: back   \x18 \x19: field above, below   F3: ditto",
     "PgUp PgDn: kept records   F2: print   F10 Ctrl+S: keep   Esc: end   F1: help"},
}};
