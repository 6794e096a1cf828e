// The disk of the game itself, on the desktop and in the page: reads and writes go straight to the
// files (the headless backend has its own, which can fill up and fail).
#include <cstdio>

#include "platform/backend.h"

std::size_t writeToDisk(std::FILE* file, const void* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, file);
}

std::optional<std::size_t> readFromDisk(std::FILE* file, void* bytes, std::size_t size) {
    const std::size_t count = std::fread(bytes, 1, size, file);
    if (std::ferror(file)) return std::nullopt;
    return count;
}
