// The line tool: horizontal lines, one after another, each marked by its
// start and its end on one row; single and double lines join the vertical
// lines they start or end on with junction characters.
#pragma once

// LINE: draws lines until the user leaves the type menu; Esc while marking
// a line drops that line through cancelCommand.
void lineTool();
