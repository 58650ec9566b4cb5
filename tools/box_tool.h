// The box tool: the user marks the upper-left and the lower-right corner of
// a rectangle with the cursor and picks a style, and its frame is drawn on
// the screen and into the form.
#pragma once

// BOX: draws one frame, or leaves through cancelCommand on Esc.
void boxTool();
