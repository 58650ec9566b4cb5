// The command line of formedit-pdf, read by GNU rules, and the name of its
// output file: "%n" in it stands for the smallest number from 1 up that gives
// a name no file has yet, so that every print job keeps a PDF of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/escp_interpreter.h"

enum class RunMode { Render, Help, Version };

struct Invocation {
    RunMode mode = RunMode::Render;
    std::string output;               // empty for standard output
    std::optional<PaperSize> paper;   // --paper; the system's paper when not given
    bool fit = false;                 // --fit
    PrintHead head = PrintHead::TwentyFourPin;  // --pins
    std::vector<std::string> inputs;  // empty, or "-", for standard input
    std::string usageError;           // what is wrong with the command line
};

// Reads the arguments after the program's name. Options may come before,
// between and after the files; "--" ends them, and long options may be cut
// to any prefix that names only one.
Invocation parseCommandLine(const std::vector<std::string>& arguments);

// The paper the system prints on, as libpaper names it: PAPERSIZE, else
// the file PAPERCONF names or /etc/papersize, else libpaper's default. A
// name formedit-pdf does not know gives Letter, and `warning` says so.
PaperSize systemPaper(std::string& warning);

// The name with every "%n" replaced by the number and every "%%" by "%".
std::string expandOutputName(std::string_view pattern, int number);
