// The directory listing on Linux: masks, the entry layout and free space.
#include "console/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/file_names.h"
#include "console/service_error.h"

namespace {

constexpr std::string_view WHERE = "listing a directory";
constexpr std::string_view EVERY_NAME = "*.*";

// Every entry is 18 characters, so a row holds four, at columns 1, 19, 37
// and 55; after one that leaves the cursor this close to the edge, the
// next starts a row of its own.
constexpr int ENTRY_WIDTH = 18;
constexpr int ENTRY_ROOM = 17;
// The columns before a directory's "<DIR> " mark.
constexpr std::size_t DIRECTORY_NAME_WIDTH = 12;

struct Entry {
    std::string diskName;
    std::string shown;
    bool directory = false;
};

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool globMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerCase(pattern[p]) == lowerCase(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // The last star takes one more character, and matching goes on.
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool isDotEntry(std::string_view name) { return name == "." || name == ".."; }

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// The name in exactly the width, so that the entries after it keep their
// columns: whole when it fits, else its first characters and "~".
std::string cutToWidth(const std::string& name, std::size_t width) {
    if (name.size() <= width) return padded(name, width);
    return name.substr(0, width - 1) + "~";
}

// A name of the 8 + 3 layout: at most 8 characters, then at most a dot and
// 3 more.
bool fitsEightThree(const std::string& base, const std::string& extension) {
    return !base.empty() && base.size() <= 8 && base.find('.') == std::string::npos && extension.size() <= 4;
}

// The 18 characters of an entry. A name of the 8 + 3 layout has its part
// before the dot in 8 columns and the extension with its dot in 4; "." and
// ".." stand after 8 blanks. Any other name goes left-aligned: a file's in
// 17 columns and a blank, a directory's in the 12 before its mark, cut with
// "~" when it is longer.
std::string entryText(const Entry& entry) {
    const std::string mark = entry.directory ? "<DIR> " : "      ";
    if (isDotEntry(entry.shown)) return std::string(8, ' ') + padded(entry.shown, 4) + mark;
    const auto dot = entry.shown.rfind('.');
    const std::string base = dot == std::string::npos ? entry.shown : entry.shown.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : entry.shown.substr(dot);
    if (fitsEightThree(base, extension)) return padded(base, 8) + padded(extension, 4) + mark;
    if (entry.directory) return cutToWidth(entry.shown, DIRECTORY_NAME_WIDTH) + mark;
    return cutToWidth(entry.shown, ENTRY_WIDTH - 1) + " ";
}

// Names in alphabetical order, letters of either case together.
bool alphabeticallyBefore(const std::string& a, const std::string& b) {
    const auto folded = [](char x, char y) {
        return static_cast<unsigned char>(lowerCase(x)) < static_cast<unsigned char>(lowerCase(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
    return a < b;
}

// The matching entries of the directory, "." and ".." first and the rest in
// alphabetical order. Hidden files (a name beginning with ".") are left out.
std::vector<Entry> matchingEntries(const std::string& directory, std::string_view pattern) {
    std::unique_ptr<DIR, int (*)(DIR*)> listed(opendir(directory.c_str()), closedir);
    if (!listed) failFromErrno(errno, FileOperation::Listing, directory, WHERE);
    std::vector<Entry> entries;
    while (const dirent* found = readdir(listed.get())) {
        const std::string name = found->d_name;
        if (name[0] == '.' && !isDotEntry(name)) continue;
        Entry entry{name, shownName(name), false};
        if (!maskMatches(pattern, entry.shown)) continue;
        struct stat status {};
        entry.directory = fstatat(dirfd(listed.get()), name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (isDotEntry(a.diskName) != isDotEntry(b.diskName)) return isDotEntry(a.diskName);
        return alphabeticallyBefore(a.diskName, b.diskName);
    });
    return entries;
}

std::string currentDirectory() {
    std::vector<char> path(4096);
    while (getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE) failFromErrno(errno, FileOperation::Listing, ".", WHERE);
        path.resize(path.size() * 2);
    }
    return path.data();
}

}  // namespace

bool maskMatches(std::string_view pattern, std::string_view name) {
    if (globMatches(pattern, name)) return true;
    const bool endsInAnyExtension = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
    return endsInAnyExtension && name.find('.') == std::string_view::npos &&
           globMatches(pattern.substr(0, pattern.size() - 2), name);
}

void listFiles(std::string_view mask) {
    checkFileName(mask, NameUse::Mask, WHERE);
    // Names from the disk may hold control codes: they show as glyphs.
    printGlyphs(shownName(currentDirectory()));
    printLine("");

    const auto slash = mask.rfind('/');
    const std::string directory = slash == std::string_view::npos ? "." : diskName(mask.substr(0, slash + 1));
    std::string_view pattern = slash == std::string_view::npos ? mask : mask.substr(slash + 1);
    if (pattern.empty()) pattern = EVERY_NAME;

    const std::vector<Entry> entries = matchingEntries(directory, pattern);
    if (entries.empty()) failService(FILE_NOT_FOUND, WHERE);
    for (const Entry& entry : entries) {
        printGlyphs(entryText(entry));
        if (Screen.cursorColumn + ENTRY_ROOM >= SCREEN_COLUMNS) printLine("");
    }
    printLine("");

    struct statvfs space {};
    if (statvfs(directory.c_str(), &space) != 0) failFromErrno(errno, FileOperation::Listing, directory, WHERE);
    const std::uint64_t freeBytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    printLine(" " + std::to_string(freeBytes) + " Bytes free");
}
