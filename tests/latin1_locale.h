// A Latin-1 locale for tests, made by localedef in a scratch directory that
// LOCPATH names, so that no system locale is needed or changed.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/scratch_directory.h"

constexpr const char* LATIN1_LOCALE = "de_DE.ISO-8859-1";

// The directory that holds the locale, made on first use; empty when
// localedef could not make it (the locales package is missing).
inline const std::string& latin1LocaleDirectory() {
    static const ScratchDirectory directory(CurrentDirectory::Keep);
    static const std::string made = [] {
        const std::string command =
            "localedef -i de_DE -f ISO-8859-1 '" + directory.file(LATIN1_LOCALE) + "' >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
        const bool present = std::filesystem::exists(directory.path() / LATIN1_LOCALE / "LC_CTYPE");
        return present ? directory.path().string() : std::string();
    }();
    return made;
}

// The Latin-1 locale as this process's character type while it lives;
// afterwards the C locale and no LOCPATH again.
class Latin1CharacterType {
public:
    Latin1CharacterType() {
        const std::string& directory = latin1LocaleDirectory();
        if (directory.empty()) return;
        setenv("LOCPATH", directory.c_str(), 1);
        active_ = std::setlocale(LC_CTYPE, LATIN1_LOCALE) != nullptr;
    }
    ~Latin1CharacterType() {
        std::setlocale(LC_CTYPE, "C");
        unsetenv("LOCPATH");
    }
    Latin1CharacterType(const Latin1CharacterType&) = delete;
    Latin1CharacterType& operator=(const Latin1CharacterType&) = delete;

    bool active() const { return active_; }

private:
    bool active_ = false;
};
