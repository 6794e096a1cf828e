// The game's files: their places, and replacing a file whole (write beside it, sync, rename).
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/backend.h"

namespace fs = std::filesystem;

namespace {

bool syncToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Makes the folders missing on the way to `folder`, each readable by its owner alone.
bool makeFolder(const fs::path& folder) {
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) return true;
    if (!makeFolder(folder.parent_path())) return false;
    if (!fs::create_directory(folder, error) && !fs::is_directory(folder, error)) return false;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    return true;
}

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
// started it from a terminal learns why.
void tellSoundMissing(const std::string& name, const std::vector<std::string>& folders) {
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

bool replaceFile(const std::string& path, const std::string& temporaryPath, const void* bytes, std::size_t size) {
    if (!makeFolder(fs::path(path).parent_path())) return false;
    std::FILE* file = std::fopen(temporaryPath.c_str(), "wb");
    if (!file) return false;
    const bool written = writeToDisk(file, bytes, size) == size && std::fflush(file) == 0 && syncToDisk(file);
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) {
        // Renaming over an existing file is atomic on POSIX, and std::filesystem replaces it on Windows too.
        fs::rename(temporaryPath, path, error);
#ifdef __EMSCRIPTEN__
        if (!error) keepUserFile(path.c_str());
#endif
        if (!error) return true;
    }
    fs::remove(temporaryPath, error);
    return false;
}
