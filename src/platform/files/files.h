// The game's files: where they live, and writing them whole or not at all.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where the game reads a sound file and keeps a file of its own ("stapelo.hsc"). A build that is
// not installed (./play.sh, the Windows zip) keeps its own files in the working directory and
// looks for its sounds there and then beside the program, so that `build/stapelo` started from
// anywhere has its music. An installed game reads its sounds from its data folder (beside the
// program as installed, else the one it was built for) and keeps its own files per user under
// $XDG_DATA_HOME/stapelo. In the browser the sounds lie in the root of its in-memory file system
// and the game's own files in /stapelo, which the browser's storage keeps.
// A sound file found in no folder is named on standard error, once, with the folders searched;
// the path returned then is the first folder's, and the sound stays silent.
std::string soundFilePath(const std::string& name);
std::string userFilePath(const std::string& name);

// The folders soundFilePath searches, in order; "" is the working directory.
std::vector<std::string> soundFolders();
// Whether the game's own files are kept per user (an installed game) rather than in the working
// directory.
bool userFilesPerUser();

// The per-user folder by the XDG rules: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share, each followed by "stapelo"; empty when neither can be known.
std::string userDataFolder(const char* xdgDataHome, const char* home);

// What reading the start of a file found: nothing by that name; something there that could not be
// opened or read (a file without read permission, a failing disk, a folder), with the reason; or
// its first bytes, fewer when it is shorter.
enum class FileFound { Missing, Unreadable, Read };
struct FileStart {
    FileFound found = FileFound::Missing;
    std::string bytes;
    std::string reason;  // why it could not be read
};
FileStart readFileStart(const std::string& path, std::size_t limit);

// What a save did: the file is whole on the disk, or why not, as the system said.
struct FileSaved {
    bool saved = false;
    std::string reason;
};
// Replaces the file at `path` with `size` bytes where the file really is: through symbolic links
// to their target, which keeps its links, mode, and owner and group where the process may set
// them (a new file gets 0666 less the umask). The bytes go to a temporary file of a name no one
// else uses, made beside the target (`<target>.tmp-` and six characters), are flushed and synced
// to the disk, and only then is it renamed over the target: a crash, a kill or a full disk never
// leaves a cut or empty file. Where no file can be made beside it (a shared folder that refuses
// new files) but the target may be written, the bytes go into it in one write from its start,
// are synced, and the file is cut after them. A target the process may not write is never
// replaced, and a loop of links saves nothing. A missing folder on the way is made first
// (private to the user). On failure the old file is as it was and no temporary file is left.
// In the browser its storage is then given the new file too (userFilesSettled says when it has it).
FileSaved replaceFile(const std::string& path, const void* bytes, std::size_t size);
// Whether every file replaced so far is kept where the platform keeps it: in the browser once its
// storage has it, refused it or its time-out passed; elsewhere as soon as replaceFile returned.
// Defined by each backend.
bool userFilesSettled();

// A change of a file: given what it holds now (its first bytes, as readFileStart reads them), the
// bytes it is to hold from now on, or nothing to leave it as it is. In the browser it runs twice,
// on the file in memory and then, later, on the one the browser's storage keeps, so it holds what
// it needs by value.
using FileChange = std::function<std::optional<std::string>(const FileStart& now)>;

// What updateFile did: what the file held when the change read it, and when the change asked for
// new bytes, whether they were saved.
struct FileUpdated {
    FileStart before;
    bool changed = false;
    FileSaved save;
    bool lockWaitedOut = false;  // another program held the lock too long: changed without it
};
inline constexpr double FILE_LOCK_WAIT_SECONDS = 2.0;
// Reads the first `limit` bytes of the file at `path`, hands them to `change` and replaces the file
// with what it returns (replaceFile), under an exclusive lock of the file that every copy of the
// game takes for the same, so that no copy's change is lost to another's. The lock is held for the
// read, the change and the write alone, and waited for at most `lockWait` seconds: then the change
// is made without it rather than freeze the window. Where the file system has no locks (some
// network shares), or the file can be neither opened nor made, the change is made without one.
// In the browser the storage applies the same change to the file it keeps, and the page's other
// tabs are given the result.
FileUpdated updateFile(const std::string& path, std::size_t limit, const FileChange& change,
                       double lockWait = FILE_LOCK_WAIT_SECONDS);
