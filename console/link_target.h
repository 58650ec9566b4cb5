// Where a name leads once its symbolic links are followed: the file that
// saving replaces, or creates where a link names no file yet, so that the
// links themselves stay. Header-only and needing nothing but the C library,
// since formedit-pdf writes its PDFs the same way.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <string>

// The most links followed before a name counts as a loop, as the kernel's
// own limit.
inline constexpr int MOST_LINKS = 40;

// Follows the links of the name in place; 0, or ELOOP after MOST_LINKS. A
// name that is no link, or leads nowhere yet, is where the chain ends.
inline int followLinks(std::string& path) {
    for (int links = 0; links < MOST_LINKS; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        std::array<char, PATH_MAX> target{};
        const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
        if (length < 0) return 0;
        const std::string linked(target.data(), static_cast<std::size_t>(length));
        // A relative target counts from the link's own directory.
        const auto slash = path.rfind('/');
        const bool relative = !linked.empty() && linked[0] != '/' && slash != std::string::npos;
        path = relative ? path.substr(0, slash + 1) + linked : linked;
    }
    return ELOOP;
}
