// The menu bar on the message row: drawing the items, moving the highlight
// and returning the choice through the editor state.
#include "editor/menu_bar.h"

#include "console/console.h"
#include "console/keys.h"
#include "editor/cursor.h"
#include "editor/form_model.h"
#include "editor/help.h"
#include "editor/menu_table.h"

namespace {

int codeOf(char c) { return static_cast<unsigned char>(c); }

// Column where a menu starts: the console cursor's column, moved left only
// when a long prompt leaves too little room, so that the last item still
// ends by column 80 and writing it never wraps or scrolls the screen.
int baseColumn(const Menu& menu) {
    int base = currentColumn();
    if (base > SCREEN_COLUMNS) base = 1;
    const int end = menuEnd(menu, base);
    if (end > SCREEN_COLUMNS) base -= end - SCREEN_COLUMNS;
    return base < 0 ? 0 : base;
}

void drawItem(const Menu& menu, int base, int item, bool highlighted) {
    locate(MESSAGE_ROW, base + menu.offsets[item - 1], false);
    if (highlighted) {
        setColor(0, 7);
    } else {
        setColor(7, 0);
    }
    printText(menu.items[item - 1]);
}

// The item that a typed first letter selects: the next one after the
// current item that begins with it, searching round from item 1; 0 if none.
int itemForLetter(const Menu& menu, int current, int code) {
    if (code > 96) code -= 32;
    auto startsWith = [&](int k) {
        const std::string& text = menu.items[k - 1];
        return !text.empty() && codeOf(text[0]) == code;
    };
    for (int k = current + 1; k <= menu.count; ++k) {
        if (startsWith(k)) return k;
    }
    for (int k = 1; k <= menu.count; ++k) {
        if (startsWith(k)) return k;
    }
    return 0;
}

}  // namespace

void selectFromMenu() {
    const Menu& menu = menuOf(EditorState.currentMenu);
    const int base = baseColumn(menu);
    const int count = menu.count;

    showKeyGuide(KeyGuide::Menu);
    setColor(7, 0);
    for (int k = 1; k <= count; ++k) drawItem(menu, base, k, false);
    drawItem(menu, base, 1, true);
    int current = 1;

    for (;;) {
        // Up and Down keep their meaning where they scroll the view; over a
        // page on a short terminal they move the window otherwise.
        EditorState.lastKey =
            waitAnyKey(EditorState.menuScrollDisabled ? WindowKeys::PagesAndRows : WindowKeys::Pages);
        if (EditorState.lastKey.empty()) continue;

        int previous = current;
        const int first = codeOf(EditorState.lastKey.front());
        if (first > 32 && first < 128) {
            // A printable character only ever selects by its first letter,
            // even when its code equals an arrow's.
            const int match = itemForLetter(menu, current, first);
            if (match == 0) continue;
            current = match;
        } else {
            EditorState.keyCode = codeOf(EditorState.lastKey.back());
            switch (EditorState.keyCode) {
            case CODE_ENTER:
                EditorState.menuChoice = current;
                setColor(7, 0);
                return;
            case CODE_ESC:
                setColor(7, 0);
                return;
            case EXT_RIGHT:
                current += 1;
                break;
            case EXT_LEFT:
                current -= 1;
                break;
            case EXT_UP:
                if (!EditorState.menuScrollDisabled) scrollViewBack();
                continue;
            case EXT_DOWN:
                if (!EditorState.menuScrollDisabled) scrollViewForward();
                continue;
            case EXT_F1:
                showHelp();
                continue;
            default:
                continue;
            }
        }

        if (current > count) current = 1;
        if (current < 1) current = count;
        drawItem(menu, base, previous, false);
        drawItem(menu, base, current, true);
    }
}
