// The cursor, the status line and the scrolling view: how the user points at
// the form, and how the 24 rows of the view follow the 55 lines of the form.
#pragma once

// Writes "Y=## X=## " and the copy-buffer mark in columns 70-80 of row 25,
// in 7 on 0; the cursor is left where it was, hidden.
void showStatus();

// The position prompt: moves the cursor over the whole form on the arrows,
// Ctrl+Left/Right (8 columns), Home, End and Ctrl+End (the column a tool
// remembered) until Enter or Esc, scrolling the view a line at a time past
// rows 1 and 24 and rewriting the status line after every move. keyCode
// tells which key ended it; cursorLine, cursorRow and cursorColumn give
// the place. F1 shows the help and leaves everything as it was. Every
// entry marks the form edited, even when the user leaves with Esc at once:
// a command that let the user point at the form counts as a change for
// QUIT and LOAD, which then ask before losing anything.
void moveCursor();

// The position prompt along one row: Left, Right and Ctrl+Left/Right move
// the cursor between anchorColumn + 1 and column 80, wrapping at both ends,
// Home goes to anchorColumn + 1, F1 shows the help, until Enter or Esc.
// The line, the row and formEdited stay as they are.
void moveCursorInRow();

// Scrolls the view one line towards the end (or the start) of the form,
// with the cursor keeping its screen row, and rewrites the status line;
// nothing happens at the last (or first) view.
void scrollViewForward();
void scrollViewBack();

// Clears the screen in 7 on 0 and writes the view again.
void redrawView();
// Writes form lines viewTop to viewTop + 23 on rows 1-24 with fastPrint.
void writeView();
