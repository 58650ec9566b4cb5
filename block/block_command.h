// BLOCK: copies a rectangle of the form into the copy buffer and pastes it,
// as often as the user likes, at other places of the form. The block and
// the copy buffer outlive the command, so a later BLOCK can paste it again.
#pragma once

// The BLOCK menu: COPY and PASTE until Esc, MAIN-MENU, a cancelled corner,
// the end of the pasting or the empty-buffer message.
void blockCommand();
// Marks two corners and copies the rectangle between them; leaves keyCode
// 27 when the user cancelled and the command is over.
void copyBlock();
// Places the copied block at as many upper left corners as the user marks.
void pasteBlock();
