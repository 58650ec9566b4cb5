// The PRINT command: its menu, the choice of pitch, and the marking of bold,
// superscript and underline spans on the form.
#pragma once

// Started by the main loop; ends in the main loop.
void printCommand();
// The WIDTH item: sets pitchCode from the pitch menu.
void setPitch();
// The ATTRIBUTE item: marks spans until the user leaves the attribute menu.
// True when the PRINT menu comes back; false when Esc while marking has
// cancelled the span and the main loop takes over.
bool markAttribute();

