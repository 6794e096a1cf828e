// The game's files: their places, replacing a file whole where it really is (write beside it,
// sync, rename; or, where nothing may be made beside it, one write in place), and changing one
// under a lock that every copy of the game takes, so that none loses another's save.
#include "platform/files.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/arrivals.h"
#include "platform/backend.h"

namespace fs = std::filesystem;

namespace {

// Makes the folders missing on the way to `folder`, each readable by its owner alone.
std::error_code makeFolder(const fs::path& folder) {
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) return {};
    if (const std::error_code above = makeFolder(folder.parent_path())) return above;
    if (!fs::create_directory(folder, error) && !fs::is_directory(folder)) {
        return error ? error : std::make_error_code(std::errc::not_a_directory);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    return {};
}

// The end of a temporary file's name: no two saves, of this process or another, pick the same,
// and the file is made only where nothing has that name, so nothing planted there is followed.
std::string temporarySuffix() {
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix = ".tmp-";
    for (int i = 0; i < 6; ++i) suffix += LETTERS[random() % (sizeof LETTERS - 1)];
    return suffix;
}
constexpr int TEMPORARY_TRIES = 100;

#ifdef STAPELO_DATA_DIR
// The data folder of an installed game: found from the program's own place (so that a moved
// installation works), else the one it was built for.
fs::path installedDataFolder() {
    std::error_code error;
    const fs::path program = executableFolder();
    if (!program.empty()) {
        const fs::path beside = program.parent_path() / "share" / "games" / "stapelo";
        if (fs::is_directory(beside, error)) return beside;
    }
    return STAPELO_DATA_DIR;
}
#endif

bool readable(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return false;
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Tells once per file name that it was found nowhere: the game stays silent for it, and whoever
// started it from a terminal learns why. A file still on its way (the page's music) is not missing.
void tellSoundMissing(const std::string& name, const std::vector<std::string>& folders) {
    if (soundFileOnItsWay(name)) return;
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard lock(mutex);
    if (!told.insert(name).second) return;
    std::string searched;
    for (const std::string& folder : folders) {
        std::error_code error;
        const fs::path shown = folder.empty() ? fs::current_path(error) : fs::path(folder);
        searched += (searched.empty() ? "" : ", ") + (shown.empty() ? std::string(".") : shown.string());
    }
    std::fprintf(stderr, "stapelo: %s nicht lesbar / cannot be read (gesucht in / searched in: %s)\n", name.c_str(),
                 searched.c_str());
    std::fflush(stderr);
}

#ifdef __EMSCRIPTEN__
// In the browser the player's folder is kept in its storage (IndexedDB) by web/storage.js, which
// filled it before the game started. The storage is handed the new file here; the flow waits for
// it after a name entry (userFilesSettled). A refused or silent storage leaves the file in memory
// and the game going.
constexpr char WEB_USER_FOLDER[] = "/stapelo";
// clang-format off
EM_JS(void, keepUserFile, (const char* path), {
    stapeloKeepFile(UTF8ToString(path));
});
// clang-format on
#endif

}  // namespace

std::string executableFolder() {
#if defined(_WIN32)
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            try {
                return fs::path(path).parent_path().string();
            } catch (const std::exception&) {
                return {};  // a folder the narrow code page cannot name: nothing found beside it
            }
        }
        path.resize(path.size() * 2);  // cut off: a longer buffer
    }
#else
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
#endif
}

std::vector<std::string> soundFolders() {
#ifdef STAPELO_DATA_DIR
    static const std::string folder = installedDataFolder().string();
    return {folder};
#else
    std::vector<std::string> folders{""};
    const std::string program = programFolder();
    std::error_code error;
    if (!program.empty() && !fs::equivalent(program, fs::current_path(error), error)) folders.push_back(program);
    return folders;
#endif
}

std::string soundFilePath(const std::string& name) {
    const std::vector<std::string> folders = soundFolders();
    for (const std::string& folder : folders) {
        const std::string path = (fs::path(folder) / name).string();
        if (readable(path)) return path;
    }
    tellSoundMissing(name, folders);
    return (fs::path(folders.front()) / name).string();
}

bool userFilesPerUser() {
#if defined(STAPELO_PER_USER_SCORES) && !defined(__EMSCRIPTEN__)
    return true;
#else
    return false;
#endif
}

std::string userDataFolder(const char* xdgDataHome, const char* home) {
    // Only an absolute path counts; a relative one is ignored, as the XDG rules say.
    if (xdgDataHome && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "stapelo").string();
    if (home && home[0] == '/') return (fs::path(home) / ".local" / "share" / "stapelo").string();
    return {};
}

std::string userFilePath(const std::string& name) {
#if defined(__EMSCRIPTEN__)
    return (fs::path(WEB_USER_FOLDER) / name).string();
#elif defined(STAPELO_PER_USER_SCORES)
    static const std::string folder = userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return folder.empty() ? name : (fs::path(folder) / name).string();
#else
    return name;
#endif
}

FileStart readFileStart(const std::string& path, std::size_t limit) {
    FileStart start;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        start.found = errno == ENOENT ? FileFound::Missing : FileFound::Unreadable;
        start.reason = std::strerror(errno);
        return start;
    }
    start.bytes.resize(limit);
    // A folder by that name opens but does not read: it is there, so it counts as unreadable.
    const std::optional<std::size_t> count = readFromDisk(file, start.bytes.data(), limit);
    if (count) {
        start.found = FileFound::Read;
        start.bytes.resize(*count);
    } else {
        start.found = FileFound::Unreadable;
        start.reason = std::strerror(errno);
        start.bytes.clear();
    }
    std::fclose(file);
    return start;
}

namespace {

#ifdef _WIN32

std::string windowsReason(DWORD code) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!reason.empty() && std::strchr("\r\n. ", reason.back())) reason.pop_back();
    return reason;
}

FileSaved failed(DWORD code) { return {false, windowsReason(code)}; }

// ReplaceFileW wants whole paths: Wine refuses a relative one ("the directory name is invalid").
std::wstring wholePath(const std::string& path) {
    std::error_code unresolved;
    const fs::path whole = fs::absolute(fs::path(path), unresolved);
    return (unresolved ? fs::path(path) : whole).wstring();
}

// The path of the file an open handle names, links followed; empty when it cannot be had.
std::wstring finalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);  // too short: `length` is the room it needs
    }
}

FileSaved writeInPlace(const std::wstring& target, const void* bytes, std::size_t size) {
    const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed(GetLastError());
    DWORD written = 0;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    bool whole = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
    DWORD error = whole ? 0 : GetLastError();
    if (whole && written != size) error = ERROR_DISK_FULL;
    whole = whole && FlushFileBuffers(file) && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    if (!whole && error == 0) error = GetLastError();
    CloseHandle(file);
    return whole ? FileSaved{true, {}} : failed(error);
}

FileSaved replaceWhere(const std::string& path, const void* bytes, std::size_t size) {
    std::wstring target = wholePath(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());  // of a link itself, not its target
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // A link: the save goes to the file at its end, and the link stays.
        const HANDLE linked = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (linked == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return {false, "the link leads to no file"};
            return failed(error);  // a loop of links among them
        }
        target = finalPath(linked);
        const DWORD error = GetLastError();
        CloseHandle(linked);
        if (target.empty()) return failed(error);
    }
    if (replacing) {
        // What the player may not write is not replaced either: neither a read-only file nor one
        // whose permissions refuse writing.
        const DWORD final = GetFileAttributesW(target.c_str());
        if (final != INVALID_FILE_ATTRIBUTES && (final & FILE_ATTRIBUTE_READONLY)) return failed(ERROR_ACCESS_DENIED);
        const HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return failed(GetLastError());
        CloseHandle(probe);
    }

    std::wstring temporary;
    HANDLE made = INVALID_HANDLE_VALUE;
    DWORD cause = 0;
    for (int attempt = 0; attempt < TEMPORARY_TRIES && made == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + fs::path(temporarySuffix()).wstring();
        made = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        cause = GetLastError();
        if (made == INVALID_HANDLE_VALUE && cause != ERROR_FILE_EXISTS && cause != ERROR_ALREADY_EXISTS) break;
    }
    if (made == INVALID_HANDLE_VALUE) return replacing ? writeInPlace(target, bytes, size) : failed(cause);

    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(made), _O_WRONLY | _O_BINARY);
    std::FILE* file = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
    if (!file) {
        if (descriptor < 0)
            CloseHandle(made);
        else
            _close(descriptor);
        DeleteFileW(temporary.c_str());
        return {false, std::strerror(errno)};
    }
    errno = 0;
    const bool written =
        writeToDisk(file, bytes, size) == size && std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
    const int error = errno ? errno : ENOSPC;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        DeleteFileW(temporary.c_str());
        return {false, std::strerror(written ? errno : error)};
    }
    // ReplaceFileW keeps the replaced file's attributes, owner and permissions.
    const BOOL moved = replacing ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                 : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (moved) return {true, {}};
    const DWORD refused = GetLastError();
    DeleteFileW(temporary.c_str());
    return failed(refused);
}

#else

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

#endif

// How long a copy of the game waits between two tries of a lock another copy holds.
constexpr std::chrono::milliseconds LOCK_RETRY{5};

#ifdef _WIN32

// An exclusive lock of the file a change replaces, held by an open handle of it. ReplaceFileW puts a
// new file in the old one's place, so the handle lets others delete the file, and a lock taken on a
// file that the path no longer names protects nothing: it is taken again on the one there now.
struct FileLock {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool made = false;       // the file was missing and was made, empty, to be locked
    bool waitedOut = false;  // another program held it too long
};

// Windows' locks bind the reads and writes of the bytes they cover, so the lock covers one byte far
// past the end of any table, where nobody reads: the table itself stays readable and writable.
constexpr DWORD LOCKED_BYTE_HIGH = 1;  // the byte at 4 GiB

bool sameFile(HANDLE held, const std::wstring& path) {
    const HANDLE named =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    const bool same = GetFileInformationByHandle(held, &a) && GetFileInformationByHandle(named, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

FileLock lockFile(const std::string& path, double wait) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    const std::wstring target = wholePath(path);
    constexpr DWORD SHARED = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    FileLock lock;
    for (;;) {
        bool made = false;
        HANDLE handle =
            CreateFileW(target.c_str(), GENERIC_READ, SHARED, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
            handle =
                CreateFileW(target.c_str(), GENERIC_READ, SHARED, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            made = handle != INVALID_HANDLE_VALUE;
            if (!made && GetLastError() == ERROR_FILE_EXISTS) continue;  // made by another copy just now
        }
        if (handle == INVALID_HANDLE_VALUE) return lock;  // neither opened nor made: no lock
        OVERLAPPED at{};
        at.OffsetHigh = LOCKED_BYTE_HIGH;
        while (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            const DWORD error = GetLastError();
            const bool held = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
            if (!held || std::chrono::steady_clock::now() >= deadline) {
                lock.waitedOut = held;  // otherwise the file system has no locks
                lock.made = made;
                CloseHandle(handle);
                return lock;
            }
            std::this_thread::sleep_for(LOCK_RETRY);
        }
        if (sameFile(handle, target)) {
            lock.handle = handle;
            lock.made = made;
            return lock;
        }
        CloseHandle(handle);  // replaced while it was waited for
    }
}

// A file made only to be locked, and left empty, goes again.
void unlockFile(FileLock& lock, const std::string& path, bool written) {
    if (lock.made && !written) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const std::wstring target = wholePath(path);
        if (GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeHigh == 0 &&
            data.nFileSizeLow == 0 && (lock.handle == INVALID_HANDLE_VALUE || sameFile(lock.handle, target)))
            DeleteFileW(target.c_str());
    }
    if (lock.handle != INVALID_HANDLE_VALUE) CloseHandle(lock.handle);  // which ends the lock
    lock.handle = INVALID_HANDLE_VALUE;
}

#else

// An exclusive lock of the file a change replaces, held by an open descriptor of it: flock, not
// fcntl, whose locks go when the process closes any descriptor of the file, as reading it does.
// A save renames a new file over the old one, so a lock taken on a file that the path no longer
// names protects nothing: it is taken again on the one there now.
struct FileLock {
    int descriptor = -1;
    bool made = false;       // the file was missing and was made, empty, to be locked
    bool waitedOut = false;  // another program held it too long
};

bool sameFile(int held, const std::string& path) {
    struct stat a{}, b{};
    return fstat(held, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
            lock.descriptor = descriptor;
            lock.made = made;
            return lock;
        }
        close(descriptor);  // replaced or removed while it was waited for
    }
}

// A file made only to be locked, and left empty, goes again.
void unlockFile(FileLock& lock, const std::string& path, bool written) {
    if (lock.made && !written) {
        int error = 0;
        const fs::path target = linkTarget(path, error);
        struct stat info{};
        if (!error && stat(target.c_str(), &info) == 0 && info.st_size == 0 &&
            (lock.descriptor < 0 || sameFile(lock.descriptor, target)))
            unlink(target.c_str());
    }
    if (lock.descriptor >= 0) close(lock.descriptor);  // which ends the lock
    lock.descriptor = -1;
}

#endif

}  // namespace

FileSaved replaceFile(const std::string& path, const void* bytes, std::size_t size) {
    if (const std::error_code error = makeFolder(fs::path(path).parent_path())) return {false, error.message()};
    const FileSaved saved = replaceWhere(path, bytes, size);
#ifdef __EMSCRIPTEN__
    if (saved.saved) keepUserFile(path.c_str());
#endif
    return saved;
}

FileUpdated updateFile(const std::string& path, std::size_t limit, const FileChange& change, double lockWait) {
    const std::error_code folderError = makeFolder(fs::path(path).parent_path());
    FileLock lock = folderError ? FileLock{} : lockFile(path, lockWait);
    FileUpdated update;
    update.lockWaitedOut = lock.waitedOut;
    update.before = readFileStart(path, limit);
    // A file made only to hold the lock was missing as far as the change is concerned.
    if (lock.made && update.before.found == FileFound::Read && update.before.bytes.empty())
        update.before = FileStart{FileFound::Missing, {}, std::strerror(ENOENT)};
    if (const std::optional<std::string> bytes = change(update.before)) {
        update.changed = true;
        update.save =
            folderError ? FileSaved{false, folderError.message()} : replaceWhere(path, bytes->data(), bytes->size());
    }
    unlockFile(lock, path, update.save.saved);
#ifdef __EMSCRIPTEN__
    keepUpdatedFile(path, limit, change);
#endif
    return update;
}
