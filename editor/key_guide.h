// The key guide: the two lines below the screen, on a terminal tall enough,
// that say which keys each kind of wait takes. The console draws whichever
// guide a wait names; these are the words it draws.
#pragma once

#include "console/console.h"

// The guides' lines in code page 437 (24-27 are the arrows), in the order
// of KeyGuide; start-up hands them to the console with setKeyGuideTexts.
extern const KeyGuideTexts KEY_GUIDE_TEXTS;
