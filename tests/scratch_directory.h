// A fresh directory for a test, removed with all it holds at the end, and
// the helpers that write, read and list files byte for byte or run a step
// in a child process (to drop privileges or limit file sizes). It needs
// nothing of the program, so tests of every layer and of formedit-pdf use it.
#pragma once

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

// Whether a scratch directory is the current directory while it lives.
enum class CurrentDirectory { Enter, Keep };

class ScratchDirectory {
public:
    // Makes the directory under the system's temporary directory; by default
    // it is the current directory until the object ends.
    explicit ScratchDirectory(CurrentDirectory current = CurrentDirectory::Enter) {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "formedit-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        if (current == CurrentDirectory::Enter) {
            previous_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The full name of a file or directory inside, as a string.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;  // empty when the current directory was kept
};

// A small file system of its own on a new directory, so that a disk fills
// for real; only where this process may mount one (mounted() tells).
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& directory, const std::string& size) : directory_(directory) {
        std::filesystem::create_directory(directory);
        mounted_ = mount("tmpfs", directory.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::string directory_;
    bool mounted_ = false;
};

inline void writeBytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The permission bits of the file itself (not of a link's target); 0 when
// there is no such file.
inline mode_t modeOf(const std::filesystem::path& file) {
    struct stat status {};
    if (lstat(file.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

// Every name in the directory, hidden ones included.
inline std::set<std::string> namesIn(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Runs the step in a child process; its exit status (the step's result),
// or -1 when it did not end normally.
template <class Step>
int exitStatusInChild(Step step) {
    const pid_t child = fork();
    if (child == 0) _exit(step());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs the step in a child process that may write at most the bytes into a
// file; a write past them fails (EFBIG), as SIGXFSZ is ignored. Its exit
// status as exitStatusInChild gives it.
template <class Step>
int exitStatusUnderFileSizeLimit(rlim_t bytes, Step step) {
    return exitStatusInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        return step();
    });
}
