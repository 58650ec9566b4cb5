// The 14 menus as the program defines them: one line per menu, the names of
// each menu's items by the numbers menuChoice gives them, and the building
// of the MenuTable from the lines at start-up.
#pragma once

#include <array>
#include <string_view>

#include "editor/form_model.h"

// One line per menu, in menu id order: the item count, then the item texts,
// exactly as the menu bar shows them.
inline constexpr std::array<std::string_view, MENU_COUNT> MENU_DEFINITIONS = {
    "10,BOX,LINE,TEXT,DRAW,DISK,OOPS,BLOCK,PRINT,ERASE,QUIT",
    "3,SINGLE,DOUBLE,DRAW-CHARACTER",
    "4,PRINT,ATTRIBUTE,WIDTH,MAIN-MENU",
    "2,CENTER,RESPOSITON",
    "4,DRAW,CHARACTER,CODE-LIST,MAIN-MENU",
    "2,START PRINTING,CANCEL",
    "4,SAVE,LOAD,DIRECTORY,MAIN-MENU",
    "3,DRAFT,FINAL,MAIN-MENU",
    "2,YES,NO",
    "2,NO,YES",
    "3,COPY,PASTE,MAIN-MENU",
    "4,BOLD,SUPER-SCRIPT,UNDERLINE,PRINT-MENU",
    "4,10 CPI,12 CPI,CONDENSED,PRINT-MENU",
    "4,SINGLE,DOUBLE,DRAW-CHARACTER,MAIN-MENU",
};

// The items of each menu by number, counted from 1: the menu's name without
// MENU_, then the item's text.
enum MainItem {
    MAIN_BOX = 1, MAIN_LINE, MAIN_TEXT, MAIN_DRAW, MAIN_DISK, MAIN_OOPS, MAIN_BLOCK, MAIN_PRINT, MAIN_ERASE, MAIN_QUIT
};
enum BoxItem { BOX_SINGLE = 1, BOX_DOUBLE, BOX_DRAW_CHARACTER };
enum PrintItem { PRINT_PRINT = 1, PRINT_ATTRIBUTE, PRINT_WIDTH, PRINT_MAIN_MENU };
enum TextItem { TEXT_CENTER = 1, TEXT_RESPOSITON };
enum DrawItem { DRAW_DRAW = 1, DRAW_CHARACTER, DRAW_CODE_LIST, DRAW_MAIN_MENU };
enum PrintConfirmItem { PRINT_CONFIRM_START_PRINTING = 1, PRINT_CONFIRM_CANCEL };
enum DiskItem { DISK_SAVE = 1, DISK_LOAD, DISK_DIRECTORY, DISK_MAIN_MENU };
enum QualityItem { QUALITY_DRAFT = 1, QUALITY_FINAL, QUALITY_MAIN_MENU };
enum YesNoItem { YES_NO_YES = 1, YES_NO_NO };
enum NoYesItem { NO_YES_NO = 1, NO_YES_YES };
enum BlockItem { BLOCK_COPY = 1, BLOCK_PASTE, BLOCK_MAIN_MENU };
enum AttributeItem { ATTRIBUTE_BOLD = 1, ATTRIBUTE_SUPER_SCRIPT, ATTRIBUTE_UNDERLINE, ATTRIBUTE_PRINT_MENU };
enum PitchItem { PITCH_10_CPI = 1, PITCH_12_CPI, PITCH_CONDENSED, PITCH_PRINT_MENU };
enum LineItem { LINE_SINGLE = 1, LINE_DOUBLE, LINE_DRAW_CHARACTER, LINE_MAIN_MENU };

// True when the menu's definition line counts as many items as it lists,
// and its last item is the given one, so that the names above and the
// lines cannot drift apart unnoticed.
constexpr bool definedUpTo(int menuId, int lastItem) {
    const std::string_view line = MENU_DEFINITIONS[menuId - 1];
    int count = 0;
    std::size_t i = 0;
    for (; i < line.size() && line[i] != ','; ++i) count = count * 10 + (line[i] - '0');
    int fields = 0;
    for (; i < line.size(); ++i) fields += line[i] == ',' ? 1 : 0;
    return count == lastItem && fields == lastItem;
}
static_assert(definedUpTo(MENU_MAIN, MAIN_QUIT));
static_assert(definedUpTo(MENU_BOX, BOX_DRAW_CHARACTER));
static_assert(definedUpTo(MENU_PRINT, PRINT_MAIN_MENU));
static_assert(definedUpTo(MENU_TEXT, TEXT_RESPOSITON));
static_assert(definedUpTo(MENU_DRAW, DRAW_MAIN_MENU));
static_assert(definedUpTo(MENU_PRINT_CONFIRM, PRINT_CONFIRM_CANCEL));
static_assert(definedUpTo(MENU_DISK, DISK_MAIN_MENU));
static_assert(definedUpTo(MENU_QUALITY, QUALITY_MAIN_MENU));
static_assert(definedUpTo(MENU_YES_NO, YES_NO_NO));
static_assert(definedUpTo(MENU_NO_YES, NO_YES_YES));
static_assert(definedUpTo(MENU_BLOCK, BLOCK_MAIN_MENU));
static_assert(definedUpTo(MENU_ATTRIBUTE, ATTRIBUTE_PRINT_MENU));
static_assert(definedUpTo(MENU_PITCH, PITCH_PRINT_MENU));
static_assert(definedUpTo(MENU_LINE, LINE_MAIN_MENU));

// Reads every definition line into its menu of the MenuTable: the count
// first, then each item with its offset, a running column that leaves two
// blanks between items.
void buildMenuTable();

// The column where the menu's last item ends when the menu is drawn after
// a cursor on the given column.
int menuEnd(const Menu& menu, int base);
