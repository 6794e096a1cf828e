// What files.cpp asks of the system's own half (files_posix.cpp, also the page's; files_windows.cpp):
// where the program lies, a file replaced whole where it really is, and the lock that every copy
// of the game takes to change one.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/files.h"

// The end of a temporary file's name: no two saves, of this process or another, pick the same,
// and the file is made only where nothing has that name, so nothing planted there is followed.
std::string temporarySuffix();
inline constexpr int TEMPORARY_TRIES = 100;

// replaceFile once the folder is there: the system's own way of replacing a file whole.
FileSaved replaceWhere(const std::string& path, const void* bytes, std::size_t size);

// An exclusive lock of the file a change replaces, held by an open handle of it. A save puts a new
// file in the old one's place, so a lock taken on a file that the path no longer names protects
// nothing: it is taken again on the one there now.
struct FileLock {
    std::intptr_t held = -1;  // the system's handle of the locked file, -1 when none is held
    bool made = false;        // the file was missing and was made, empty, to be locked
    bool waitedOut = false;   // another program held it too long
};
// How long a copy of the game waits between two tries of a lock another copy holds.
inline constexpr std::chrono::milliseconds LOCK_RETRY{5};
// Takes the lock of the file at `path`, waiting for it at most `wait` seconds; none where the file
// can be neither opened nor made, or the file system has no locks.
FileLock lockFile(const std::string& path, double wait);
// Ends the lock; a file made only to be locked and left empty goes again, unless `written`.
void unlockFile(FileLock& lock, const std::string& path, bool written);
