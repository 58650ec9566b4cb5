// The DIRECTORY dialogue: asks for a mask, clears the screen and lists the
// matching entries, which stay on the screen under the prompt that follows.
#pragma once

// Asks "Dir Mask [" + dirMask + "] " for a new mask (Enter keeps it) and
// lists it from row 2, under "Directory of " + dirMask. True when the
// listing was shown; false when it failed and the failure was reported, so
// that the caller goes on where a failure leads its dialogue.
bool listDirectory();
