// The files of Windows: the program's folder, a file replaced whole (ReplaceFileW, which keeps its
// attributes, owner and permissions), beside it or in place, and the lock of a file that is
// changed (LockFileEx on a handle that lets ReplaceFileW put a new file in the old one's place).
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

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

}  // namespace

std::string executableFolder() {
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
            lock.held = reinterpret_cast<std::intptr_t>(handle);
            lock.made = made;
            return lock;
        }
        CloseHandle(handle);  // replaced while it was waited for
    }
}

void unlockFile(FileLock& lock, const std::string& path, bool written) {
    if (lock.made && !written) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const std::wstring target = wholePath(path);
        if (GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeHigh == 0 &&
            data.nFileSizeLow == 0 && (lock.held == -1 || sameFile(reinterpret_cast<HANDLE>(lock.held), target)))
            DeleteFileW(target.c_str());
    }
    if (lock.held != -1) CloseHandle(reinterpret_cast<HANDLE>(lock.held));  // which ends the lock
    lock.held = -1;
}
