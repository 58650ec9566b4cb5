// The console: the editor's only way to the screen and the keyboard. Every
// operation works on the one screen model; the current backend shows it and
// supplies the keys.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/screen.h"

// The one screen model of the program.
extern ScreenModel Screen;

// Set-up.
void initTextMode();
void setTextWindow(int top, int bottom);
void setCursorShape(int first, int last);

// Colour and cursor.
void setColor(int foreground, int background);
void setColor(int foreground, int background, int border);
void locate(int row, int column);
void locate(int row, int column, bool visible);
int currentColumn();
// Whether the cursor is shown as locate last set it.
bool cursorShownByLocate();

// Output.
void printText(std::string_view text);
void printLine(std::string_view text);
// Writes the characters one by one, without first moving a text that does
// not fit in the rest of the row to the next row.
void printCharacters(std::string_view text);
// Writes the text as printText does, but every code as its glyph: form
// characters and names read from the disk may hold control codes, and they
// must never act on the screen.
void printGlyphs(std::string_view text);
void printFormatted(std::string_view format, std::initializer_list<int> numbers);
// Also lets go of the row kept in view: a cleared screen has none.
void clearScreen();
int charAt(int row, int column);

// Says that rows 1-24 hold a page in place of the form (a listing, the code
// list, the help) until the next clearScreen: a terminal too short for all
// 25 rows shows it from its first row, and the window keys of the waits
// move over it while the cursor is off it.
void showPage();
// How many of rows 1-24 the terminal shows at once: 24, or fewer on a
// short terminal.
int windowRows();
// The lines of every key guide, in the order of KeyGuide. What the keys do
// is the editor's to say, so it gives them at start-up, in texts that last
// as long as the program; until then every guide is blank.
using KeyGuideTexts = std::array<KeyGuideLines, KEY_GUIDES>;
void setKeyGuideTexts(const KeyGuideTexts& texts);
// Says which keys the key guide below the screen explains from now on: the
// model takes that guide's lines.
void showKeyGuide(KeyGuide guide);
// Keeps a copy of the whole screen (cells, cursor, colours, guide) and puts
// it back, so that a page shown over the screen for a while leaves it
// exactly as it was.
void saveScreen();
void restoreScreen();

// Fast video routines: characters only, colours of the cells kept.
void fastPrint(std::string_view text, int row, int column);
// fastPrint of one character code: a mark or a form character put into a
// cell as its glyph, keeping the cell's colour.
void fastPrintCharacter(int code, int row, int column);
void scrollUp();
void scrollDown();

// Keyboard and sound.
std::string pollKey();
// The keys that a wait leaves to the window over a page on a short
// terminal: PgUp and PgDn, which no wait over a page gives a meaning, and
// Up and Down too where the wait gives them none (all but a menu that
// scrolls the view).
enum class WindowKeys { Pages, PagesAndRows };
// Blocks until any key arrives and returns it as pollKey would: the wait of
// the menus and cursor routines, without polling in a loop. While a short
// terminal shows a page with the cursor off it, the window keys move the
// window instead (PgUp and PgDn by its height less one row, Up and Down by
// one row) and the wait goes on; everywhere else every key comes back.
std::string waitAnyKey(WindowKeys windowKeys = WindowKeys::PagesAndRows);
// Waits for an ordinary key; extended keys are dropped, but the window keys
// move the window as in waitAnyKey.
std::string waitKey();
void beep();
// Sends the screen to the device now, before work that may block.
void flushScreen();

// Puts the screen model and the key guides back to their state at program
// start (for tests).
void resetConsole();
