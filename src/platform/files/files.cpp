// The game's files: their places, replacing a file whole where it really is (write beside it,
// sync, rename; or, where nothing may be made beside it, one write in place), and changing one
// under a lock that every copy of the game takes, so that none loses another's save.
#include "platform/files/files.h"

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

#include "platform/backend.h"
#include "platform/files/system.h"
#include "platform/sound/arrivals.h"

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

}  // namespace

std::string temporarySuffix() {
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix = ".tmp-";
    for (int i = 0; i < 6; ++i) suffix += LETTERS[random() % (sizeof LETTERS - 1)];
    return suffix;
}

namespace {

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

}  // namespace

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
#ifdef STAPELO_PER_USER_SCORES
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

std::string installedUserFolder() {
#ifdef STAPELO_PER_USER_SCORES
    static const std::string folder = userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return folder;
#else
    return {};
#endif
}

std::string userFilePath(const std::string& name) {
    const std::string folder = userFolder();
    return folder.empty() ? name : (fs::path(folder) / name).string();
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

FileSaved replaceFile(const std::string& path, const void* bytes, std::size_t size) {
    if (const std::error_code error = makeFolder(fs::path(path).parent_path())) return {false, error.message()};
    const FileSaved saved = replaceWhere(path, bytes, size);
    if (saved.saved) keepSavedFile(path);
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
    keepUpdatedFile(path, limit, change);
    return update;
}
