// The settings of a print job as one record that travels with the form to
// be printed: the quality and pitch that PRINT asks for, and where the
// command line puts the form on the paper, which of it prints and how often.
#pragma once

#include "editor/form_model.h"
#include "editor/menu_table.h"

struct PrintSettings {
    // The item QUALITY_DRAFT or QUALITY_FINAL of MENU_QUALITY.
    int printQuality = QUALITY_DRAFT;
    // As pitchCode: CODE_10_CPI, CODE_12_CPI or CODE_CONDENSED.
    int pitchCode = CODE_10_CPI;
    // The feed before the first form line in ESC J steps, and the left
    // margin in columns; 0 sends neither.
    int paperFeed = 0;
    int leftMargin = 0;
    // Only the fields are printed, every other character as a blank.
    bool dataOnly = false;
    // How many times each page is sent.
    int copies = 1;
};
