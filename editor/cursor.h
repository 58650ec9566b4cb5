// The cursor, the status line and the scrolling view: how the user points at
// the form, and how the 24 rows of the view follow the 55 lines of the form.
#pragma once

void showStatus();
void moveCursor();
void moveCursorInRow();
void scrollViewForward();
void scrollViewBack();
void redrawView();
// Writes form lines viewTop to viewTop + 23 on rows 1-24 with fastPrint.
void writeView();
