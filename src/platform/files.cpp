// Replacing a file whole: write beside it, sync, rename.
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/backend.h"

namespace {

bool syncToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

}  // namespace

bool replaceFile(const char* path, const char* temporaryPath, const void* bytes, std::size_t size) {
    std::FILE* file = std::fopen(temporaryPath, "wb");
    if (!file) return false;
    const bool written = writeToDisk(file, bytes, size) == size && std::fflush(file) == 0 && syncToDisk(file);
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) {
        // Renaming over an existing file is atomic on POSIX, and std::filesystem replaces it on Windows too.
        std::filesystem::rename(temporaryPath, path, error);
        if (!error) return true;
    }
    std::filesystem::remove(temporaryPath, error);
    return false;
}
