// The print job: the quality and the confirmation, then the whole form sent
// to the printer stream, its attribute marks turned into printer codes.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "editor/form_model.h"
#include "editor/print_settings.h"

// The PRINT item of the PRINT menu; ends in the main loop. A printer that
// fails stops the job, which is reported on the message row, with the first
// line of a printer command's errors when it wrote some.
void printJob();

// The job of the PRINT item once it is confirmed, for any form and
// settings: "Now printing..." on the message row, the form sent as one job
// (sendFormToPrinter), and a printer that fails reported there as PRINT
// reports it, waiting for a key.
void runPrintJob(const FormLines& form, const PrintSettings& settings);

// Sends the form as one job of `copies` pages in the settings' quality and
// pitch: for each page the character set, line spacing, quality and pitch
// codes, the 55 lines, the attributes off, 10 cpi and draft again, and a
// form feed; so every job starts from the same settings at the top of its
// sheet and leaves the printer as plain as it found it. An ending signal
// stops the copies between two pages, and the job ends as always. Each page
// sent whole adds one to `sent`, so that the count holds however the job
// ends, by a printer's failure or a signal in a wait too.
void sendFormToPrinter(const FormLines& form, const PrintSettings& settings, std::size_t& sent);

// What every page of one job is made of, built once for the job: the bytes
// before the first form line and after the last, what each form character
// prints as at the job's pitch, and whether a line goes without its
// trailing blanks.
struct JobCodes {
    std::string head;
    std::string tail;
    std::array<std::string, 256> printed;
    bool trimmed = false;
};
JobCodes jobCodes(const PrintSettings& settings);

// Sends one page of the form as sendFormToPrinter does without ending the
// job, so that pages follow one another in one job. Where the settings ask
// for it, the paper is fed by paperFeed before the first form line (ESC J),
// and the form starts leftMargin columns in (ESC l after the pitch, lines
// sent without their trailing blanks, the margin put back at the end). The
// commands' parameters go out as they are, whatever their value.
void sendFormPage(const FormLines& form, const JobCodes& codes);
void sendFormPage(const FormLines& form, const PrintSettings& settings);

// The last column of the form that prints as more than a blank at the
// pitch; 0 for a form that prints blank.
int lastPrintedColumn(const FormLines& form, int pitchCode);

// The columns a line of an 8-inch carriage holds at the pitch.
int carriageColumns(int pitchCode);
