// The draw tool: choosing the drawing character by key or by code, from the
// code list screen too, and placing it on the form cell by cell.
#pragma once

// DRAW: the draw menu, until the user leaves it.
void drawTool();
