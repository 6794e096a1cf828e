// The files of a POSIX system, and of the page's file system: the program's folder, a file replaced
// through its links, beside it or in place, and the lock of a file that is changed (flock, not
// fcntl, whose locks go when the process closes any descriptor of the file, as reading it does).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/backend.h"
#include "platform/files/system.h"

namespace fs = std::filesystem;

namespace {

FileSaved failed(int error) { return {false, std::strerror(error)}; }

// The file a save of `path` replaces: where its links end, which need not exist yet. Empty, with
// `error`, for a loop of links or a link that cannot be read.
constexpr int MOST_LINKS = 40;
fs::path linkTarget(const fs::path& path, int& error) {
    fs::path at = path;
    for (int link = 0; link <= MOST_LINKS; ++link) {
        struct stat info{};
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        std::error_code unread;
        const fs::path next = fs::read_symlink(at, unread);
        if (unread) {
            error = unread.value();
            return {};
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    error = ELOOP;
    return {};
}

// The old table was read before, so only this one write is at risk; it lands whole or not at all
// where the file keeps its blocks, and what follows the bytes goes only once they are synced.
FileSaved writeInPlace(const fs::path& target, const void* bytes, std::size_t size) {
    const int file = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) return failed(errno);
    const ssize_t written = pwrite(file, bytes, size, 0);
    int error = written == static_cast<ssize_t>(size) ? 0 : written < 0 ? errno : ENOSPC;
    if (!error && fsync(file) != 0) error = errno;
    if (!error && ftruncate(file, static_cast<off_t>(size)) != 0) error = errno;
    if (!error && fsync(file) != 0) error = errno;
    if (close(file) != 0 && !error) error = errno;
    return error ? failed(error) : FileSaved{true, {}};
}

bool sameFile(int held, const std::string& path) {
    struct stat a{}, b{};
    return fstat(held, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string executableFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

FileSaved replaceWhere(const std::string& path, const void* bytes, std::size_t size) {
    int error = 0;
    const fs::path target = linkTarget(path, error);
    if (error) return failed(error);
    struct stat old{};
    const bool replacing = stat(target.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT) return failed(errno);
    // What the player may not write is not replaced either, though the folder would allow it.
    if (replacing && access(target.c_str(), W_OK) != 0) return failed(errno);

    std::string temporary;
    int made = -1;
    for (int attempt = 0; attempt < TEMPORARY_TRIES && made < 0; ++attempt) {
        temporary = target.string() + temporarySuffix();
        made = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // 0666 less the umask
        if (made < 0 && errno != EEXIST) break;
    }
    if (made < 0) return replacing ? writeInPlace(target, bytes, size) : failed(errno);
    if (replacing) {
        // The new file takes the old one's place, and so its owner, group and mode, as far as this
        // process may give them (the owner first: a change of owner clears the set-id bits).
        if (fchown(made, old.st_uid, old.st_gid) != 0 && fchown(made, static_cast<uid_t>(-1), old.st_gid) != 0) {}
        fchmod(made, old.st_mode & 07777);
    }

    std::FILE* file = fdopen(made, "wb");
    if (!file) {
        error = errno;
        close(made);
        unlink(temporary.c_str());
        return failed(error);
    }
    errno = 0;
    if (writeToDisk(file, bytes, size) != size || std::fflush(file) != 0 || fsync(fileno(file)) != 0)
        error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !error) error = errno;
    // Renaming over the old file is atomic: the table is the old one or the new one, whole.
    if (!error && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return failed(error);
    }
    return {true, {}};
}

FileLock lockFile(const std::string& path, double wait) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    FileLock lock;
    int error = 0;
    const fs::path target = linkTarget(path, error);  // made where a link leads, not over the link
    if (error) return lock;
    for (;;) {
        bool made = false;
        int descriptor = open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0 && errno == ENOENT) {
            descriptor = open(target.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // 0666 less the umask
            made = descriptor >= 0;
            if (!made && errno == EEXIST) continue;  // made by another copy just now
        }
        if (descriptor < 0) return lock;  // neither opened nor made: no lock
        while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            const bool held = errno == EWOULDBLOCK;
            if (!held || std::chrono::steady_clock::now() >= deadline) {
                lock.waitedOut = held;  // otherwise the file system has no locks
                lock.made = made;
                close(descriptor);
                return lock;
            }
            std::this_thread::sleep_for(LOCK_RETRY);
        }
        if (sameFile(descriptor, target)) {
            lock.held = descriptor;
            lock.made = made;
            return lock;
        }
        close(descriptor);  // replaced or removed while it was waited for
    }
}

void unlockFile(FileLock& lock, const std::string& path, bool written) {
    if (lock.made && !written) {
        int error = 0;
        const fs::path target = linkTarget(path, error);
        struct stat info{};
        if (!error && stat(target.c_str(), &info) == 0 && info.st_size == 0 &&
            (lock.held < 0 || sameFile(static_cast<int>(lock.held), target)))
            unlink(target.c_str());
    }
    if (lock.held >= 0) close(static_cast<int>(lock.held));  // which ends the lock
    lock.held = -1;
}
